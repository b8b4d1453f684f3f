// Message records: parsing replies as cameras send them, the header list and its
// cap, and the wire text of requests and data frames.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log_catcher.h"
#include "rtsp_msg.h"

namespace {

struct Msg {
    rtsp_msg_t m{};
    Msg() = default;
    explicit Msg(const std::string &text) { parse(text); }
    ~Msg() { rtsp_msg_clear(&m); }
    void parse(const std::string &text) { EXPECT_EQ(0, rtsp_msg_parse(&m, text.c_str(), (int)text.size())); }
    std::vector<std::string> values(int code) const
    {
        std::vector<std::string> out;
        const char *v;
        for (int i = 0; rtsp_msg_get_header(&m, code, i, &v) == 0; i++)
            out.push_back(v);
        return out;
    }
    std::string first(int code) const
    {
        const char *v = nullptr;
        return rtsp_msg_get_header(&m, code, 0, &v) == 0 ? v : "<none>";
    }
};

using V = std::vector<std::string>;

TEST(MsgParse, SetupReplyWithBodyAndListHeaders)
{
    Msg r("RTSP/1.0 200 OK\r\n"
          "cseq: 3\r\n"
          "Session : 1234ABCD;timeout=60\r\n"
          "Transport: RTP/AVP/TCP;unicast;interleaved=0-1, RTP/AVP;unicast;client_port=5000-5001\r\n"
          "Public: DESCRIBE, SETUP\r\n"
          "X-Unknown: whatever\r\n"
          "RTP-Info: url=\"rtsp://a/b,c\";seq=1, url=(x,y);seq=2\r\n"
          "Content-Length: 5\r\n"
          "\r\n"
          "hello");
    int code, version, len;
    const char *reason;
    ASSERT_EQ(0, rtsp_msg_get_response(&r.m, &code, &reason, &len, &version));
    EXPECT_EQ(code, 200);
    EXPECT_STREQ(reason, "OK");
    EXPECT_EQ(len, 3);
    EXPECT_EQ(version, RTSP_VERSION_1_0);
    EXPECT_EQ(r.values(RTSP_HDR_CSEQ), V{"3"});
    EXPECT_EQ(r.values(RTSP_HDR_SESSION), V{"1234ABCD;timeout=60"});
    EXPECT_EQ(r.values(RTSP_HDR_TRANSPORT),
              (V{"RTP/AVP/TCP;unicast;interleaved=0-1", "RTP/AVP;unicast;client_port=5000-5001"}));
    EXPECT_EQ(r.values(RTSP_HDR_PUBLIC), (V{"DESCRIBE", "SETUP"}));
    EXPECT_EQ(r.values(RTSP_HDR_RTP_INFO), (V{"url=\"rtsp://a/b,c\";seq=1", "url=(x,y);seq=2"}));
    const char *body;
    int body_len;
    ASSERT_EQ(0, rtsp_msg_get_body(&r.m, &body, &body_len));
    EXPECT_EQ(std::string(body, body_len), "hello");
    EXPECT_EQ(r.m.key_values->key_value_sum, 9u);  // the unknown header added nothing
}

TEST(MsgParse, WwwAuthenticateKeepsOneChallengePerValue)
{
    Msg two("RTSP/1.0 401 Unauthorized\r\n"
            "WWW-Authenticate: Digest realm=\"a\", nonce=\"b\", Basic realm=\"c\"\r\n\r\n");
    EXPECT_EQ(two.values(RTSP_HDR_WWW_AUTHENTICATE), (V{"Digest realm=\"a\", nonce=\"b\",", "Basic realm=\"c\""}));
    Msg one("RTSP/1.0 401 Unauthorized\r\n"
            "WWW-Authenticate: Digest realm=\"x, y\", nonce=\"b\", algorithm=MD5, qop=\"auth\"\r\n\r\n");
    EXPECT_EQ(one.values(RTSP_HDR_WWW_AUTHENTICATE), (V{"Digest realm=\"x, y\", nonce=\"b\", algorithm=MD5, qop=\"auth\""}));
}

TEST(MsgParse, StatusAndRequestLines)
{
    struct {
        const char *text;
        int type, code, version;
        const char *text_field;
    } cases[] = {
        {"RTSP/1.1 200 OK\r\n\r\n", RTSP_MSG_RESPONSE, 200, 0, "OK"},
        {"RTSP/1.0 404\r\n\r\n", RTSP_MSG_RESPONSE, 404, RTSP_VERSION_1_0, ""},
        {"RTSP/1.0   454   Session   Not Found\r\n\r\n", RTSP_MSG_RESPONSE, 454, RTSP_VERSION_1_0, "Session Not Found"},
        // A code is its whole token or nothing: never the digits before a stray
        // character, nor the first three of a longer number.
        {"RTSP/1.0 2x0 OK\r\n\r\n", RTSP_MSG_RESPONSE, 0, RTSP_VERSION_1_0, "OK"},
        {"RTSP/1.0 2000 OK\r\n\r\n", RTSP_MSG_RESPONSE, 0, RTSP_VERSION_1_0, "OK"},
        {"RTSP/1.0 600 OK\r\n\r\n", RTSP_MSG_RESPONSE, 0, RTSP_VERSION_1_0, "OK"},
        {"rtsp/1.0 200 OK\r\n\r\n", RTSP_MSG_REQUEST, 0, RTSP_VERSION_1_0, "200"},
        {"GET / HTTP/1.1\r\n\r\n", RTSP_MSG_REQUEST, 0, RTSP_VERSION_1_0, "/"},
        {"OPTIONS * RTSP/1.0\r\n\r\n", RTSP_MSG_REQUEST, RTSP_OPTIONS, RTSP_VERSION_1_0, "*"},
        {"ANNOUNCE rtsp://x RTSP/2.0\r\n\r\n", RTSP_MSG_REQUEST, RTSP_ANNOUNCE, 0, "rtsp://x"},
    };
    for (auto &c : cases) {
        Msg m(c.text);
        EXPECT_EQ(m.m.type, c.type) << c.text;
        EXPECT_EQ(m.m.code, c.code) << c.text;
        EXPECT_EQ(m.m.version, c.version) << c.text;
        EXPECT_STREQ(m.m.text, c.text_field) << c.text;
    }
}

TEST(MsgParse, LongLinesAreCutAndInterleavedDataIsLeftAlone)
{
    std::string value(2000, 'x');
    Msg m("RTSP/1.0 200 OK\r\nServer: " + value + "\r\nCSeq: 9\r\n\r\n");
    std::string server = m.first(RTSP_HDR_SERVER);
    EXPECT_EQ(server.size(), 1023u - strlen("Server: "));
    EXPECT_EQ(m.first(RTSP_HDR_CSEQ), "9");

    Msg d;
    const char frame[] = "$\x01\x00\x02xy";
    EXPECT_EQ(0, rtsp_msg_parse(&d.m, frame, 6));
    EXPECT_EQ(d.m.type, RTSP_MSG_EMPTY);
}

TEST(MsgParse, BodyEndsAtGivenLengthEvenWithoutTerminatorInside)
{
    // The session cuts the unit to its Content-Length; bytes past it are not body.
    std::string text = "RTSP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcNEXT";
    Msg m;
    ASSERT_EQ(0, rtsp_msg_parse(&m.m, text.c_str(), (int)text.size() - 4));
    EXPECT_EQ(m.m.body_len, 3);
    EXPECT_STREQ(m.m.body, "abc");
}

// A 200 reply that opens with 40 numbered headers "<filler>0" .. "<filler>39",
// more than the header list holds, then the rest.
std::string reply_after_40(const std::string &filler, const std::string &rest)
{
    std::string text = "RTSP/1.0 200 OK\r\n";
    for (int i = 0; i < 40; i++)
        text += filler + std::to_string(i) + "\r\n";
    return text + rest;
}

// A reply with more headers than the list holds must not lose the ones the
// client acts on.
TEST(MsgHeaders, CSeqAndSessionSurviveAFullList)
{
    std::string text = reply_after_40("Server: filler",
                                      "CSeq: 7\r\nSession: 99;timeout=30\r\nTransport: RTP/AVP;unicast\r\n\r\n");
    Msg m(text);
    EXPECT_EQ(m.first(RTSP_HDR_CSEQ), "7");
    EXPECT_EQ(m.first(RTSP_HDR_SESSION), "99;timeout=30");
    EXPECT_EQ(m.first(RTSP_HDR_TRANSPORT), "RTP/AVP;unicast");
    EXPECT_EQ(m.m.key_values->key_value_sum, (uint32_t)KEY_VALUE_MAX_NUMS);
}

TEST(MsgHeaders, FullListOfReadHeadersStillTakesAMissingOne)
{
    std::string text = reply_after_40("Transport: t", "CSeq: 5\r\n\r\n");
    Msg m(text);
    EXPECT_EQ(m.first(RTSP_HDR_CSEQ), "5");
    EXPECT_EQ(m.first(RTSP_HDR_TRANSPORT), "t0");
}

TEST(MsgHeaders, UnreadHeadersAreRefusedPastTheCap)
{
    Msg m;
    rtsp_msg_set_request(&m.m, RTSP_OPTIONS, "rtsp://x");
    for (int i = 0; i < KEY_VALUE_MAX_NUMS; i++)
        ASSERT_EQ(0, rtsp_msg_add_header(&m.m, RTSP_HDR_SERVER, "s"));
    EXPECT_EQ(-1, rtsp_msg_add_header(&m.m, RTSP_HDR_SERVER, "s"));
    EXPECT_EQ(-2, rtsp_msg_add_header(&m.m, RTSP_HDR_SERVER, nullptr));
}

TEST(MsgHeaders, InnerAndOwnValuesSurviveGrowthAndRemoval)
{
    Msg m;
    rtsp_msg_set_request(&m.m, RTSP_OPTIONS, "rtsp://x");
    std::string v64(63, 'a');  // 64 bytes with terminator: inside the entry
    std::string v65(64, 'b');  // 65 bytes: own allocation
    ASSERT_EQ(0, rtsp_msg_add_header(&m.m, RTSP_HDR_SERVER, v64.c_str()));
    ASSERT_EQ(0, rtsp_msg_add_header(&m.m, RTSP_HDR_USER_AGENT, v65.c_str()));
    for (int i = 0; i < 10; i++)
        rtsp_msg_add_header(&m.m, RTSP_HDR_CSEQ, std::to_string(i).c_str());
    EXPECT_EQ(m.first(RTSP_HDR_SERVER), v64);
    EXPECT_EQ(m.first(RTSP_HDR_USER_AGENT), v65);
    EXPECT_EQ(0, rtsp_msg_remove_header(&m.m, RTSP_HDR_CSEQ, 3));
    EXPECT_EQ(0, rtsp_msg_remove_header(&m.m, RTSP_HDR_SERVER, -1));
    EXPECT_EQ(-6, rtsp_msg_remove_header(&m.m, RTSP_HDR_SERVER, 0));
    V cseqs = m.values(RTSP_HDR_CSEQ);
    std::sort(cseqs.begin(), cseqs.end());
    EXPECT_EQ(cseqs, (V{"0", "1", "2", "4", "5", "6", "7", "8", "9"}));
    EXPECT_EQ(m.first(RTSP_HDR_USER_AGENT), v65);
}

TEST(MsgWrite, RequestWithAndWithoutBody)
{
    Msg m;
    rtsp_msg_set_request(&m.m, RTSP_SET_PARAMETER, "rtsp://10.0.0.2/av0_0");
    rtsp_msg_add_header(&m.m, RTSP_HDR_CSEQ, "4");
    std::string body(25, 'z');
    rtsp_msg_set_body(&m.m, body.data(), (int)body.size());
    char buf[1024];
    int n = rtsp_msg_to_string(&m.m, buf, sizeof(buf));
    ASSERT_GT(n, 0);
    std::string s(buf, n);
    EXPECT_EQ(s.rfind("SET_PARAMETER rtsp://10.0.0.2/av0_0 RTSP/1.0\r\nCSeq: 4\r\nDate: ", 0), 0u) << s;
    EXPECT_NE(s.find(" GMT\r\nContent-Length: 25\r\n\r\n" + body), std::string::npos) << s;
    EXPECT_EQ(s.size(), (size_t)n);
    // Writing again keeps one Date and one Content-Length.
    n = rtsp_msg_to_string(&m.m, buf, sizeof(buf));
    EXPECT_EQ(m.values(RTSP_HDR_DATE).size(), 1u);
    EXPECT_EQ(m.values(RTSP_HDR_CONTENT_LENGTH), V{"25"});

    Msg plain;
    rtsp_msg_set_request(&plain.m, RTSP_PLAY, "rtsp://x");
    n = rtsp_msg_to_string(&plain.m, buf, sizeof(buf));
    s.assign(buf, n);
    EXPECT_EQ(s.substr(s.size() - 7), "GMT\r\n\r\n") << s;
    EXPECT_EQ(s.find("Content-Length"), std::string::npos);
}

// A dump of a request shows its credentials masked: the Authorization value, a password in
// the address, a password in a VXP command of the body.
TEST(MsgDump, ShowsNoCredentials)
{
    vs::test::LogCatcher log("rtsp-proto-test");
    Msg m;
    rtsp_msg_set_request(&m.m, RTSP_DESCRIBE, "rtsp://admin:Ur1-pw@10.0.0.2/av0_0");
    rtsp_msg_add_header(&m.m, RTSP_HDR_CSEQ, "4");
    rtsp_msg_add_header(&m.m, RTSP_HDR_AUTHORIZATION, "Basic YWRtaW46QjRzaWMtcHc=");
    const std::string body = "userpasswd -act set -user admin -passwd 'B0dy pw'";
    rtsp_msg_set_body(&m.m, body.data(), (int)body.size());
    ASSERT_EQ(0, rtsp_msg_dump(&m.m));
    for (const char *shown : {"uri:    'rtsp://admin:******@10.0.0.2/av0_0'", "key:'CSeq', value:'4'",
                              "key:'Authorization', value:'Basic ******'",
                              "body:userpasswd -act set -user admin -passwd '******'"})
        EXPECT_TRUE(log.any_contains(shown)) << shown;
    for (const std::string &line : log.lines()) {
        for (const char *secret : {"Ur1-pw", "YWRtaW46QjRzaWMtcHc", "B0dy pw"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST(MsgWrite, SmallBuffersFailTerminated)
{
    Msg m;
    rtsp_msg_set_request(&m.m, RTSP_DESCRIBE, "rtsp://192.168.1.10:554/av0_0");
    char buf[64];
    memset(buf, 'q', sizeof(buf));
    EXPECT_EQ(-1, rtsp_msg_to_string(&m.m, buf, 31));
    EXPECT_EQ(-1, rtsp_msg_to_string(&m.m, buf, 40));
    EXPECT_EQ(buf[39], 0);
    EXPECT_LT(strlen(buf), 40u);
}

TEST(MsgWrite, DataFrame)
{
    Msg m;
    const uint8_t data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    rtsp_msg_set_data(&m.m, 1, data, 10);
    char buf[64];
    ASSERT_EQ(14, rtsp_msg_to_string(&m.m, buf, sizeof(buf)));
    EXPECT_EQ(0, memcmp(buf, "$\x01\x00\x0a", 4));
    EXPECT_EQ(0, memcmp(buf + 4, data, 10));
    Msg big;
    std::vector<uint8_t> many(40, 7);
    rtsp_msg_set_data(&big.m, 0, many.data(), 40);
    EXPECT_EQ(-1, rtsp_msg_to_string(&big.m, buf, 44));
}

TEST(MsgWrite, ResponseCopiesCSeqAndSessionOfRequest)
{
    Msg req("OPTIONS rtsp://x RTSP/1.0\r\nCSeq: 12\r\nSession: abc\r\n\r\n");
    Msg resp;
    rtsp_msg_set_response(&resp.m, 200, nullptr, &req.m);
    EXPECT_STREQ(resp.m.text, "OK");
    EXPECT_EQ(resp.first(RTSP_HDR_CSEQ), "12");
    EXPECT_EQ(resp.first(RTSP_HDR_SESSION), "abc");
}

TEST(MsgTables, NamesCodesAndPhrases)
{
    EXPECT_EQ(rtsp_header_find("cseq"), RTSP_HDR_CSEQ);
    EXPECT_EQ(rtsp_header_find("X-Sessioncookie"), 48);
    EXPECT_EQ(rtsp_header_find("nope"), 0);
    EXPECT_STREQ(rtsp_header_name(39), "WWW-Authenticate");
    EXPECT_EQ(rtsp_header_name(0), nullptr);
    EXPECT_EQ(rtsp_header_is_list(RTSP_HDR_TRANSPORT), 1);
    EXPECT_EQ(rtsp_header_is_list(RTSP_HDR_SESSION), 0);
    EXPECT_EQ(rtsp_method_find("teardown"), RTSP_TEARDOWN);
    EXPECT_STREQ(rtsp_method_name(RTSP_CMD | RTSP_POST), "POST");
    EXPECT_STREQ(rtsp_status_reason(302), "Move Temporarily");
    EXPECT_STREQ(rtsp_status_reason(299), "Unknown Method");
    EXPECT_STREQ(rtsp_version_name(17), "1.1");
    EXPECT_STREQ(rtsp_version_name(3), "0.0");
    char buf[128];
    EXPECT_EQ(rtsp_public_list(RTSP_SETUP | RTSP_DESCRIBE | RTSP_CMD, buf, sizeof(buf)), 15);
    EXPECT_STREQ(buf, "DESCRIBE, SETUP");
}

TEST(MsgArgs, NullsAndWrongTypes)
{
    EXPECT_EQ(-2, rtsp_msg_parse(nullptr, "x", 1));
    EXPECT_EQ(-2, rtsp_msg_set_request(nullptr, 1, "x"));
    rtsp_msg_t *m = nullptr;
    EXPECT_EQ(-2, rtsp_msg_new_request(&m, RTSP_PLAY, nullptr));
    ASSERT_EQ(0, rtsp_msg_new_request(&m, RTSP_PLAY, "rtsp://x"));
    EXPECT_EQ(-2, rtsp_msg_get_response(m, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(-2, rtsp_msg_set_body(m, nullptr, 3));
    EXPECT_EQ(0, rtsp_msg_set_body(m, nullptr, 0));
    EXPECT_EQ(-6, rtsp_msg_get_header(m, RTSP_HDR_CSEQ, 0, nullptr));
    m->type = 7;
    EXPECT_EQ(-2, rtsp_msg_release_contents(m));
    m->type = RTSP_MSG_REQUEST;
    rtsp_msg_free(m);
}

}  // namespace
