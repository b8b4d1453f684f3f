// Reading the update server's answers: where an HTTP answer ends however it is framed, and
// the values the query takes from its body.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>

#include "ota_answer.h"

namespace {

// One answer as read so far and the verdict expected for it. The body is compared only when the
// result is OTA_ANSWER_COMPLETE, so rows with another result leave it empty.
struct FrameCase {
    const char* what;
    std::string bytes;
    // True when the peer has closed the connection, so no more bytes can follow: the same short
    // body is then bad instead of needing more.
    bool closed;
    int result;
    std::string body;
};

// GoogleTest prints a failing parameter through this operator, which keeps raw answer bytes out of
// the report.
std::ostream& operator<<(std::ostream& os, const FrameCase& c)
{
    return os << c.what;
}

class OtaAnswerFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(OtaAnswerFrame, EndsWhereItsFramingSays)
{
    const FrameCase& c = GetParam();
    // The parameter is const and the call gets a writable pointer, so it works on a copy; c.bytes
    // stays intact for the cuts below.
    std::string data = c.bytes;
    const char* body = nullptr;
    size_t len = 0;
    EXPECT_EQ(c.result, ota_answer_frame(&data[0], data.size(), c.closed, &body, &len));
    if (c.result == OTA_ANSWER_COMPLETE) {
        // Compared before the loop, whose calls are handed the same body and len again.
        EXPECT_EQ(c.body, std::string(body, len));
        // Never taken for complete before its last byte: an answer arrives in any number
        // of reads.
        for (size_t cut = 0; !c.closed && cut < c.bytes.size(); ++cut) {
            // Cut 0 tries an empty buffer. The first row has 43 bytes, so its cuts 0 to 42 must
            // each ask for more. Closed rows skip this, as a close can itself complete an answer.
            std::string part = c.bytes.substr(0, cut);
            EXPECT_EQ(OTA_ANSWER_NEED_MORE, ota_answer_frame(&part[0], part.size(), false, &body, &len)) << cut;
        }
    }
}

const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// In the chunked row, sizes 5 and 6 (the part after the semicolon is not data) join to the 11
// bytes of "hello world". In "chunk longer than said", size 2 takes "he" and then finds "ll" where
// the line end must be, which is bad, not incomplete.
INSTANTIATE_TEST_SUITE_P(
    Answers, OtaAnswerFrame,
    ::testing::Values(
        FrameCase{"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false, OTA_ANSWER_COMPLETE, "hello"},
        FrameCase{"length in lower case, blanks", "HTTP/1.1 200 OK\r\ncontent-length:  2 \r\n\r\nhi", false,
                  OTA_ANSWER_COMPLETE, "hi"},
        FrameCase{"body short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", false,
                  OTA_ANSWER_NEED_MORE, ""},
        FrameCase{"body short of its length, closed", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhel", true,
                  OTA_ANSWER_BAD, ""},
        FrameCase{"chunked", kChunked + "5\r\nhello\r\n6;x=1\r\n world\r\n0\r\n\r\n", false, OTA_ANSWER_COMPLETE,
                  "hello world"},
        FrameCase{"chunked with a trailer", kChunked + "2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n", false,
                  OTA_ANSWER_COMPLETE, "ok"},
        FrameCase{"chunked without its last chunk", kChunked + "5\r\nhello\r\n", false, OTA_ANSWER_NEED_MORE, ""},
        FrameCase{"chunk size not hexadecimal", kChunked + "zz\r\nhello\r\n0\r\n\r\n", false, OTA_ANSWER_BAD, ""},
        FrameCase{"chunk longer than said", kChunked + "2\r\nhello\r\n0\r\n\r\n", false, OTA_ANSWER_BAD, ""},
        FrameCase{"chunk size past any answer", kChunked + "fffffffffffffffff\r\n", false, OTA_ANSWER_BAD, ""},
        FrameCase{"until close, open", "HTTP/1.1 200 OK\r\n\r\n{\"a\":1}", false, OTA_ANSWER_NEED_MORE, ""},
        FrameCase{"until close, closed", "HTTP/1.1 200 OK\r\n\r\n{\"a\":1}", true, OTA_ANSWER_COMPLETE, "{\"a\":1}"},
        FrameCase{"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, OTA_ANSWER_COMPLETE, ""},
        FrameCase{"length past any answer", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false,
                  OTA_ANSWER_BAD, ""},
        FrameCase{"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", false,
                  OTA_ANSWER_BAD, ""},
        FrameCase{"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, OTA_ANSWER_BAD, ""},
        FrameCase{"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, OTA_ANSWER_BAD, ""},
        FrameCase{"header cut by the close", "HTTP/1.1 200 OK\r\nContent-Le", true, OTA_ANSWER_BAD, ""}),
    [](const ::testing::TestParamInfo<FrameCase>& param) {
        // GoogleTest allows only letters, digits and underscores here and needs unique names, so
        // two labels must differ in more than punctuation.
        std::string name;
        for (const char* p = param.param.what; *p; ++p) {
            // The cast matters because isalnum is undefined for a negative char.
            name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        }
        return name;
    });

TEST(OtaAnswerValue, TakesTheQuotedTextAfterTheKeyAndItsColon)
{
    const std::string overlong(300, 'x');
    // The longest text that fits, leaving one byte of the output for the terminator.
    const std::string longest(OTA_TEXT_LEN - 1, 'y');
    struct Case {
        std::string body;
        const char* key;
        // Length of the value, or -1 when the key has no quoted value, or -2 when the value is too
        // long, has no closing quote or contains a zero byte.
        int result;
        std::string value;
    } cases[] = {
        {R"({"code":0,"upgradeURL":"http://dl/fw?fileName=a.bin"})", "upgradeURL", 27, "http://dl/fw?fileName=a.bin"},
        {"{\"token\" :\r\n \"t-1\"}", "token", 3, "t-1"},
        {R"({"note":"token","token":"real"})", "token", 4, "real"},  // the key's text as a value first
        {R"({"token":null,"other":"not-it"})", "token", -1, ""},
        {R"({"tokens":"x"})", "token", -1, ""},
        {R"({"code":0})", "token", -1, ""},
        {R"({"token":")" + overlong + R"("})", "token", -2, ""},
        {R"({"token":")" + longest + R"("})", "token", OTA_TEXT_LEN - 1, longest},
        {R"({"token":"no end)", "token", -2, ""},
        {std::string("{\"token\":\"a\0b\"}", 15), "token", -2, ""},
        {R"({"token":""})", "token", 0, ""},
    };
    for (const auto& c : cases) {
        char out[OTA_TEXT_LEN];
        // The filler exposes a missing terminator: the empty value passes only if the call writes
        // a zero to out[0].
        memset(out, 'Z', sizeof(out));
        EXPECT_EQ(c.result, ota_answer_value(c.body.data(), c.body.size(), c.key, out)) << c.body;
        if (c.result >= 0) {
            EXPECT_EQ(c.value, std::string(out)) << c.body;
        }
    }
}

TEST(OtaAnswerValue, LatestVersionIsRecognisedAnywhereInTheBody)
{
    std::string latest = R"({"code":10,"msg":"current version is latest version"})";
    std::string newer = R"({"code":0,"upgradeURL":"http://dl/fw?fileName=a.bin"})";
    EXPECT_TRUE(ota_answer_is_latest(latest.data(), latest.size()));
    EXPECT_FALSE(ota_answer_is_latest(newer.data(), newer.size()));
    // The first 20 bytes end after "cu" of "current", while the rest still follows in memory, so a
    // search that ignored the length would find it.
    EXPECT_FALSE(ota_answer_is_latest(latest.data(), 20)) << "only within the body's length";
}

}  // namespace
