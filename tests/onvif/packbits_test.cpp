// PackBits: the coder's own vectors, overflow handling and random round trips. Reports go
// to the log, never to the standard output.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "debug_log.h"
#include "log_catcher.h"
#include "packbits.h"

using vs::test::LogCatcher;

namespace {

// Whether the decoder logged text before the marker that follows it in the log.
bool logged_before_marker(const LogCatcher &log, const std::string &text)
{
    static int serial = 0;
    std::string marker = "packbits-test-marker-" + std::to_string(++serial);
    VS_LOG_DBG("%s\n", marker.c_str());
    EXPECT_TRUE(log.wait_contains(marker));
    for (const auto &line : log.lines()) {
        if (line.find(marker) != std::string::npos)
            return false;
        if (line.find(text) != std::string::npos)
            return true;
    }
    return false;
}

std::vector<uint8_t> enc(const std::vector<uint8_t> &in)
{
    std::vector<uint8_t> out(in.size() + (in.size() + 127) / 128 + 1);
    int n = packbits_encode(in.data(), (int)in.size(), out.data());
    out.resize((size_t)n);
    return out;
}

}  // namespace

TEST(PackBits, EncodeVectors)
{
    struct Case {
        std::vector<uint8_t> in, out;
    } cases[] = {
        {std::vector<uint8_t>(50, 0), {0xCF, 0x00}},
        {{1, 2, 2, 2, 3}, {0x00, 0x01, 0xFE, 0x02, 0x00, 0x03}},
        {std::vector<uint8_t>(128, 9), {0x81, 9}},
        {{7}, {0x00, 7}},
        {{5, 5}, {0x01, 5, 5}},
        {{5, 5, 5}, {0xFE, 5}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(enc(c.in), c.out);

    // 130 equal bytes: a run of 128, then a literal of 2.
    auto two = enc(std::vector<uint8_t>(130, 4));
    EXPECT_EQ(two, (std::vector<uint8_t>{0x81, 4, 0x01, 4, 4}));
}

TEST(PackBits, DecodeVectors)
{
    LogCatcher log("packbits-test");
    ASSERT_TRUE(log.ok());
    std::vector<uint8_t> row(50, 0xAA);
    testing::internal::CaptureStdout();
    const uint8_t in[] = {0xCF, 0x00};
    EXPECT_EQ(packbits_decode(row.data(), in, 50, 2), 50);
    EXPECT_FALSE(logged_before_marker(log, "RLE"));
    EXPECT_EQ(row, std::vector<uint8_t>(50, 0));

    // 0x80 is a no-op header; a lone trailing header byte is left unread.
    const uint8_t in2[] = {0x80, 0x01, 7, 8, 0x02};
    std::vector<uint8_t> r2(3, 0);
    EXPECT_EQ(packbits_decode(r2.data(), in2, 3, 5), 2);
    EXPECT_TRUE(logged_before_marker(log, "not enough RLE data for row"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing goes to the standard output";
    EXPECT_EQ(r2[0], 7);
    EXPECT_EQ(r2[1], 8);
}

TEST(PackBits, OverflowStopsAtTheRowEnd)
{
    struct Case {
        std::vector<uint8_t> in;
        const char *message;
    } cases[] = {
        // run of 10 into a row of 4
        {{0xF7, 0x11, 0x00, 0x99}, "unpacked RLE data would overflow row (run)"},
        // literal of 6 into a row of 4; the bytes after it must not be read as headers
        {{0x05, 1, 2, 3, 4, 5, 6, 0x00, 0x99}, "unpacked RLE data would overflow row (copy)"},
    };
    LogCatcher log("packbits-test");
    ASSERT_TRUE(log.ok());
    for (const auto &c : cases) {
        std::vector<uint8_t> row(4, 0);
        int n = packbits_decode(row.data(), c.in.data(), 4, (int)c.in.size());
        EXPECT_TRUE(logged_before_marker(log, c.message));
        EXPECT_EQ(n, 4);
        EXPECT_NE(row[3], 0x99);
    }
    // A literal shorter than its header promises ends decoding.
    const uint8_t cut[] = {0x05, 1, 2};
    std::vector<uint8_t> row(8, 0);
    EXPECT_EQ(packbits_decode(row.data(), cut, 8, 3), 0);
}

TEST(PackBits, RandomRoundTrips)
{
    std::mt19937 gen(12345);
    for (int iter = 0; iter < 2000; ++iter) {
        size_t n = gen() % 600 + 1;
        std::vector<uint8_t> in(n);
        int alphabet = 1 + (int)(gen() % 4);  // few values: many runs
        for (auto &b : in)
            b = (uint8_t)(gen() % (unsigned)alphabet * 60);
        auto packed = enc(in);
        ASSERT_LE(packed.size(), n + (n + 127) / 128);
        std::vector<uint8_t> out(n, 0xEE);
        int got = packbits_decode(out.data(), packed.data(), (int)n, (int)packed.size());
        ASSERT_EQ(got, (int)n);
        ASSERT_EQ(out, in);
    }
}
