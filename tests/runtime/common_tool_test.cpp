// Reply cutters, time helpers and base64 (checked against coreutils' base64).
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_tool.h"

namespace {

// One call and its outcome. The value is null where rc is not 0, because the output is then not
// compared.
struct Cut {
    const char *text;
    const char *key;
    const char *term;
    int rc;
    const char *value;  // expected text when rc is 0
};

TEST(CommonToolGetStr, Table) {
    // Two failures are kept apart: -2 means that the key was not found at a word boundary, -1 that
    // the terminator is missing or an argument is empty. An empty value between key and terminator
    // is a success.
    const Cut cases[] = {
        {"a=1;b=2;", "b=", ";", 0, "2"},
        {"a=1;b=2;", "a=", ";", 0, "1"},
        {"a=1;b=2;", "c=", ";", -2, nullptr},
        {"a=1", "a=", ";", -1, nullptr},
        {"a=;b=2;", "a=", ";", 0, ""},
        // The key must start the text or follow a non-word character.
        {"ethip=1.2.3.4;ip=5.6.7.8;", "ip=", ";", 0, "5.6.7.8"},
        {"ethip=1.2.3.4;", "ip=", ";", -2, nullptr},
        {"my_ip=1;", "ip=", ";", -2, nullptr},
        {"eth-ip=1;", "ip=", ";", 0, "1"},
        {"x9ip=1; ip=2;", "ip=", ";", 0, "2"},
        {"NVR-Name:box\r\nNVR-IP:10.0.0.2\r\n", "NVR-IP:", "\r\n", 0, "10.0.0.2"},
        {"NVR-Name:box\r\n", "Name:", "\r\n", 0, "box"},  // '-' is no word character
        // The first boundary match wins; the value is copied unchanged.
        {"k= a b ;k=2;", "k=", ";", 0, " a b "},
        {"", "a=", ";", -1, nullptr},
        {"a=1;", "", ";", -1, nullptr},
        {"a=1;", "a=", "", -1, nullptr},
        // A key that begins with a separator matches anywhere.
        {"xx;ip=4;", ";ip=", ";", 0, "4"},
    };
    for (const Cut &c : cases) {
        char out[64];
        // If the call returned 0 without writing a value, this text would still be there and the
        // comparison would fail.
        strcpy(out, "untouched");
        EXPECT_EQ(common_tool_get_str(c.text, c.key, c.term, out, sizeof out), c.rc)
            << c.text << " / " << c.key;
        if (c.rc == 0) {
            EXPECT_STREQ(out, c.value) << c.text << " / " << c.key;
        }
    }
    char out[8];
    EXPECT_EQ(common_tool_get_str(nullptr, "a", ";", out, sizeof out), -1);
    EXPECT_EQ(common_tool_get_str("a=1;", nullptr, ";", out, sizeof out), -1);
    EXPECT_EQ(common_tool_get_str("a=1;", "a=", nullptr, out, sizeof out), -1);
    EXPECT_EQ(common_tool_get_str("a=1;", "a=", ";", nullptr, 8), -1);
    EXPECT_EQ(common_tool_get_str("a=1;", "a=", ";", out, 0), -1);
}

// Six bytes hold "01234" and the terminator. A cut value still returns 0, so the caller is not
// told that something is missing.
TEST(CommonToolGetStr, ValueIsCutToTheOutputSize) {
    char out[6];
    memset(out, 'x', sizeof out);
    char guard = 'G';
    EXPECT_EQ(common_tool_get_str("name=0123456789;", "name=", ";", out, sizeof out), 0);
    EXPECT_STREQ(out, "01234");
    EXPECT_EQ(guard, 'G');
    // With room for the terminator alone the result is an empty string, and still a success.
    char one[1];
    EXPECT_EQ(common_tool_get_str("name=0123456789;", "name=", ";", one, 1), 0);
    EXPECT_EQ(one[0], 0);
}

// The number is read leniently: text without digits gives 0 with rc 0, so a 0 does not prove that
// a number was there. Of 000000000000001234 the first 15 digits are 14 zeros and the 1, hence 1.
// Values beyond the int range stop at its ends.
TEST(CommonToolGetInt, Table) {
    struct IntCase {
        const char *text;
        const char *key;
        int rc;
        int value;
    } cases[] = {
        {"v=42;", "v=", 0, 42},
        {"v=-17;", "v=", 0, -17},
        {"v=  +8x;", "v=", 0, 8},
        {"v=abc;", "v=", 0, 0},
        {"v=;", "v=", 0, 0},
        {"w=1;", "v=", -2, 0},
        {"v=5", "v=", -1, 0},
        // 20 digits: only the first 15 are read.
        {"v=12345678901234567890;", "v=", 0, 2147483647},
        {"v=000000000000001234;", "v=", 0, 1},
        {"v=-99999999999999999;", "v=", 0, -2147483647 - 1},
    };
    for (const auto &c : cases) {
        // A start value that differs from the expected results shows that the output is set to 0
        // on failure too.
        int out = 12345;
        EXPECT_EQ(common_tool_get_int(c.text, c.key, ";", &out), c.rc) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

// The strict counterpart of common_tool_get_int. The count returned includes leading blanks and
// the sign, so "  \t17" gives 5 and the caller can go on behind the number. Leading zeros do not
// count as overflow.
TEST(CommonToolReadInt, RefusesWhatIsNoNumberOrDoesNotFit) {
    struct ReadCase {
        const char *text;
        int read;  // characters read, -1 refused
        int value;
    } cases[] = {
        {"200 OK", 3, 200},
        {"  \t17\r\n", 5, 17},
        {"+8x", 2, 8},
        {"-2147483648", 11, -2147483647 - 1},
        {"2147483647", 10, 2147483647},
        {"0000000000000000000042", 22, 42},
        // Past the int range: refused, never wrapped (atoi gives 1 for the first).
        {"4294967297", -1, 0},
        {"2147483648", -1, 0},
        {"-2147483649", -1, 0},
        {"99999999999999999999999", -1, 0},
        {"", -1, 0},
        {"-", -1, 0},
        {" + 5", -1, 0},
        {"x12", -1, 0},
    };
    for (const auto &c : cases) {
        int out = 12345;
        EXPECT_EQ(common_tool_read_int(c.text, &out), c.read) << c.text;
        // On refusal the output keeps its old value, unlike common_tool_get_int, which sets it to
        // 0.
        EXPECT_EQ(out, c.read < 0 ? 12345 : c.value) << c.text;
    }
    int out = 0;
    EXPECT_EQ(common_tool_read_int(nullptr, &out), -1);
    EXPECT_EQ(common_tool_read_int("5", nullptr), -1);
}

TEST(CommonToolTime, WallClockHelpersAgree) {
    common_tool_timeval_t tv;
    ASSERT_EQ(common_tool_gettimeofday(&tv), 0);
    double now = common_tool_now_seconds();
    // The clocks are read one after the other, so they may differ a little; two seconds leave room
    // for a slow machine.
    EXPECT_NEAR(now, (double)tv.tv_sec + tv.tv_usec / 1e6, 2.0);
    EXPECT_EQ(tv.tv_usec % 1000, 0) << "milliseconds x 1000";
    EXPECT_GE(tv.tv_usec, 0);
    EXPECT_LT(tv.tv_usec, 1000000);
    EXPECT_NEAR((double)time(nullptr), now, 2.0);
    struct tm cal;
    time_t t = (time_t)tv.tv_sec;
    localtime_r(&t, &cal);
    // Going to local calendar time and back must give the same second. localtime_r also fills in
    // the daylight-saving flag.
    EXPECT_EQ(common_tool_mktime(&cal), (int64_t)t);
}

// ---- base64 -------------------------------------------------------------------------

std::string coreutils_base64(const std::vector<unsigned char> &data) {
    // mkstemp replaces the X characters in place, so this has to be a writable array. The finished
    // name is then used for the command and for unlink.
    char path[] = "/tmp/vs_b64_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    if (!data.empty()) {
        EXPECT_EQ(write(fd, data.data(), data.size()), (ssize_t)data.size());
    }
    close(fd);
    // -w0 turns off line wrapping; otherwise the output would contain newlines that base64_encode
    // does not write.
    std::string cmd = std::string("base64 -w0 ") + path;
    FILE *p = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    unlink(path);
    return out;
}

TEST(Base64, RoundTripsAgainstCoreutils) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::vector<size_t> sizes;
    // Lengths 0 to 40 meet the three possible remainders modulo 3, and so the three forms of
    // padding. The 4097 bytes added below become 5464 characters, more than one read of the
    // helper's 4096-byte buffer.
    for (size_t n = 0; n <= 40; ++n)
        sizes.push_back(n);
    sizes.insert(sizes.end(), {255, 256, 1000, 4097});
    for (size_t n : sizes) {
        std::vector<unsigned char> data(n);
        for (auto &b : data)
            b = (unsigned char)rng();
        std::string reference = coreutils_base64(data);
        char *text = nullptr;
        int text_len = -1;
        ASSERT_EQ(base64_encode(data.data(), (int)n, &text, &text_len), 1);
        EXPECT_EQ(std::string(text, (size_t)text_len), reference) << n;
        // The text is zero-terminated, and text_len does not count the terminator.
        EXPECT_EQ(text[text_len], 0);
        base64_free(text);
        // Encoding nothing succeeds with an empty text, but base64_decode refuses an empty text,
        // so there is no way back to test for length 0.
        if (reference.empty()) {
            continue;
        }
        unsigned char *bytes = nullptr;
        int len = -1;
        ASSERT_EQ(base64_decode(reference.data(), (int)reference.size(), &bytes, &len), 1) << reference;
        EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + len), data) << n;
        EXPECT_EQ(bytes[len], 0);
        base64_free(bytes);
    }
}

// One byte fills two characters and needs two pads, two bytes fill three and need one. For 'a'
// (0x61) the six-bit groups are 24 and 16, which are Y and Q.
TEST(Base64, Padding) {
    char *text = nullptr;
    int len = 0;
    ASSERT_EQ(base64_encode((const unsigned char *)"a", 1, &text, &len), 1);
    EXPECT_STREQ(text, "YQ==");
    base64_free(text);
    ASSERT_EQ(base64_encode((const unsigned char *)"ab", 2, &text, &len), 1);
    EXPECT_STREQ(text, "YWI=");
    base64_free(text);
    unsigned char *bytes = nullptr;
    ASSERT_EQ(base64_decode("YQ==", 4, &bytes, &len), 1);
    EXPECT_EQ(len, 1);
    EXPECT_EQ(bytes[0], 'a');
    base64_free(bytes);
}

TEST(Base64, InvalidInputIsRefused) {
    const char *bad[] = {
        "YQ=",        // length not a multiple of 4
        "",           // empty
        "YQ=a",       // padding before data
        "Y===",       // three pads
        "====",
        "=QQQ",
        "YQ==YQ==",   // padding inside, not only at the end
        "Y!Q=",       // outside the alphabet
        "YW I",
        "YWI\n",
        "YW-_",       // URL alphabet is not the standard one
        "\x80\x81\x82\x83",
    };
    for (const char *t : bad) {
        // A marker address that is compared but not dereferenced. Together with the -7 it shows
        // that a refused input leaves both outputs as they were, so the caller has nothing to
        // free.
        unsigned char *bytes = reinterpret_cast<unsigned char *>(0x1);
        int len = -7;
        EXPECT_EQ(base64_decode(t, (int)strlen(t), &bytes, &len), 0) << t;
        EXPECT_EQ(bytes, reinterpret_cast<unsigned char *>(0x1)) << "nothing allocated for " << t;
        EXPECT_EQ(len, -7);
    }
    unsigned char *bytes = nullptr;
    int len = 0;
    // Null data and negative lengths are refused by both directions.
    EXPECT_EQ(base64_decode(nullptr, 4, &bytes, &len), 0);
    EXPECT_EQ(base64_decode("YQ==", -4, &bytes, &len), 0);
    char *text = nullptr;
    EXPECT_EQ(base64_encode(nullptr, 3, &text, &len), 0);
    EXPECT_EQ(base64_encode((const unsigned char *)"a", -1, &text, &len), 0);
}

}  // namespace
