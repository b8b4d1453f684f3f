// The masking of secrets in texts that log lines copy: each form in which the SDK sends or
// receives a secret, exactly as a log line then shows it, and texts that hold none left
// exactly as they came.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "log_mask.h"

namespace {

struct Case {
    const char *name;
    const char *text;
    const char *shown;
};

const Case kCases[] = {
    // VXP command parameters: quoted texts as the configuration writer builds them, bare
    // words as the dialogs type them, anywhere in the command or its datagram.
    {"quoted parameter", "userpasswd -act set -user 'admin' -passwd 'n3w pass' -group 1",
     "userpasswd -act set -user 'admin' -passwd '******' -group 1"},
    {"bare parameter last in the datagram",
     "VXPMETHOD * HDS/1.0\r\nID=CAM-1#VxpCmd=userpasswd -act set -user root -password Ladder-2024!#",
     "VXPMETHOD * HDS/1.0\r\nID=CAM-1#VxpCmd=userpasswd -act set -user root -password ******#"},
    {"bare parameter with quotes inside", "guobiaocfg -act set -password ab'c\"d -username gb",
     "guobiaocfg -act set -password ****** -username gb"},
    {"parameter names in any case", "wificfg -act set -WepPasswd 'k3y' -SMTPPASSWD x -appSecret y",
     "wificfg -act set -WepPasswd '******' -SMTPPASSWD ****** -appSecret ******"},
    {"unclosed quoted value", "emailcfg -act set -smtppasswd 'mail pw", "emailcfg -act set -smtppasswd '******"},
    {"value that looks like the next name", "guobiaocfg -act set -password  -username gb",
     "guobiaocfg -act set -password  ****** gb"},
    {"parameter inside a JSON string", "{\"vxpParams\": \"userpasswd -act set -passwd x\\\"y z\"}",
     "{\"vxpParams\": \"userpasswd -act set -passwd ****** z\"}"},
    // Reply fields: values end at ";" (blanks and quotes belong to them), at "#" and at a line end.
    {"reply fields", "[Success]enable=1;username=gbuser;password=gb \"pass'1;port=5060;",
     "[Success]enable=1;username=gbuser;password=******;port=5060;"},
    {"reply fields of every secret kind",
     "[Success]ssid=Shop floor;weppasswd=secret123;smtppasswd=mailpw;device_secret=s3cr3t;#id=1;password=x\r\nend",
     "[Success]ssid=Shop floor;weppasswd=******;smtppasswd=******;device_secret=******;#id=1;password=******\r\nend"},
    {"reply inside a JSON string", "{\"code\":200,\"data\":{\"result\":\"[Success]password=p\\\"w;user=a\"}}",
     "{\"code\":200,\"data\":{\"result\":\"[Success]password=******;user=a\"}}"},
    {"names holding a secret word", "userpasswd=1;tokens_left=2;mypwdx=3;",
     "userpasswd=******;tokens_left=******;mypwdx=******;"},
    // JSON members.
    {"JSON members", "{\"user\": \"a\", \"password\" : \"p\\\"w\", \"appSecret\":1234,\"token\":null}",
     "{\"user\": \"a\", \"password\" : \"******\", \"appSecret\":******,\"token\":******}"},
    {"JSON name with blanks", "{\"Wi-Fi Password\":\"x y\"}", "{\"Wi-Fi Password\":\"******\"}"},
    {"JSON object and array values",
     "{\"data\":{\"WifiPassword\":{\"time\":1,\"value\":\"p}w\"},\"tokens\":[\"a\",[\"b\"]],\"On\":1}}",
     "{\"data\":{\"WifiPassword\":******,\"tokens\":******,\"On\":1}}"},
    // URLs: the password of the user part, and secret query fields.
    {"URL user part", "url:rtsp://admin:12345@192.168.1.30:554/stream1, user:admin",
     "url:rtsp://admin:******@192.168.1.30:554/stream1, user:admin"},
    {"URL password holding @ and /", "rtsp://admin:p@ss/w0rd@10.0.0.2/live", "rtsp://admin:******@10.0.0.2/live"},
    {"URL query fields", "GetSnapshotUri: http://10.0.0.2/snap.jpg?usr=admin&pwd=12345&size=1 ok",
     "GetSnapshotUri: http://10.0.0.2/snap.jpg?usr=admin&pwd=******&size=1 ok"},
    {"download address with its token", "url:http://ota.example.com/fw?fileName=fw.bin&token=Ab12Cd, fileName:fw.bin",
     "url:http://ota.example.com/fw?fileName=fw.bin&token=****** fileName:fw.bin"},
    {"URL in a quoted parameter", "otaUpgradeUrl -act set -url 'http://h/fw?fileName=a.bin&token=T0k'#",
     "otaUpgradeUrl -act set -url 'http://h/fw?fileName=a.bin&token=******'#"},
    // Texts without secrets stay as they are.
    {"no secret", "sysctrl -act list", "sysctrl -act list"},
    {"user only", "rtsp://admin@10.0.0.2/live -user admin user=admin;",
     "rtsp://admin@10.0.0.2/live -user admin user=admin;"},
    {"names without a value", "password token -passwd", "password token -passwd"},
    {"reply without secret", "[Success]gnum=1;id=0;user=admin;group=0;#", "[Success]gnum=1;id=0;user=admin;group=0;#"},
    {"dashes that start no parameter", "a-password x - -1 --", "a-password x - -1 --"},
    {"empty", "", ""},
};

class MaskedText : public ::testing::TestWithParam<Case> {};

TEST_P(MaskedText, ShowsNoSecret) {
    const Case &c = GetParam();
    EXPECT_EQ(c.shown, log_mask_text(c.text));
}

INSTANTIATE_TEST_SUITE_P(Forms, MaskedText, ::testing::ValuesIn(kCases), [](const ::testing::TestParamInfo<Case> &c) {
    std::string name;
    for (const char *p = c.param.name; *p; ++p)
        name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(MaskedText, ReadsOnlyTheGivenLength) {
    const char text[] = "-passwd abc -user x";
    EXPECT_EQ("-passwd ******", log_mask_text(text, 10));
    EXPECT_EQ("-pa", log_mask_text(text, 3));
    EXPECT_EQ("", log_mask_text(nullptr));
    EXPECT_EQ("", log_mask_text(nullptr, 5));
}

TEST(MaskedHeader, AuthorizationKeepsOnlyItsScheme) {
    const char digest[] =
        "Digest username=\"admin\", realm=\"cam\", nonce=\"n0\", uri=\"rtsp://h/\", response=\"9f1c\"";
    EXPECT_EQ("Digest ******", log_mask_header_value("Authorization", digest, sizeof digest));
    EXPECT_EQ("Basic ******", log_mask_header_value("authorization", "Basic YWRtaW46MTIzNDU2", 64));
    EXPECT_EQ("******", log_mask_header_value("Authorization", "YWRtaW46MTIzNDU2", 64));
    EXPECT_EQ("Basic YWRt", log_mask_header_value("WWW-Authenticate", "Basic YWRtaW46MTIzNDU2", 10));
    EXPECT_EQ("", log_mask_header_value("Authorization", nullptr, 4));
}

TEST(SecretName, NamesHoldingASecretWord) {
    for (const char *name :
         {"passwd", "Password", "weppasswd", "smtppasswd", "device_secret", "appSecret", "pwd", "token"})
        EXPECT_TRUE(log_mask_is_secret_name(name, strlen(name))) << name;
    for (const char *name : {"user", "username", "authname", "pass", "ssid", "url", ""})
        EXPECT_FALSE(log_mask_is_secret_name(name, strlen(name))) << name;
    EXPECT_FALSE(log_mask_is_secret_name("passwd", 5));
    EXPECT_FALSE(log_mask_is_secret_name(nullptr, 3));
}

}  // namespace
