/*
 * Exercises reading and writing single bits in a byte buffer, telling MPEG-4 frame kinds apart,
 * and parsing the MPEG-4 header on top of the bit reader. A stream is first filled from hex text
 * or attached to a buffer, then read from its current position. The stream calls return 1 for
 * success and 0 for failure, while the file writer and the header parser return 0 for success.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "bit_stream.h"
#include "media_util.h"
#include "mp4_write.h"

namespace {

TEST(BitStream, ReadsBitsMostSignificantFirstAndStopsAtTheEnd) {
    CBitStream b;
    ASSERT_EQ(b.SetHexString("A5F00F", -1), 1);
    EXPECT_EQ(b.BitLength(), 24u);
    // Peeking must not move the position: the next read returns the same four bits.
    EXPECT_EQ(b.PeekBits(4), 0xAu);
    EXPECT_EQ(b.GetBits(4), 0xAu);
    EXPECT_EQ(b.GetBits(12), 0x5F0u);
    // The position goes 0, 4, 16 and now 20 of 24, which leaves the last F.
    EXPECT_EQ(b.Skip(4), 1);
    EXPECT_EQ(b.GetBits(5), 0u);  // only 4 bits are left: nothing read, no move
    EXPECT_EQ(b.BitPosition(), 20u);
    EXPECT_EQ(b.GetBits(4), 0xFu);
    EXPECT_EQ(b.Skip(1), 0);
    EXPECT_EQ(b.GetBits(33), 0u);
}

TEST(BitStream, RefusesBadHexText) {
    CBitStream b;
    EXPECT_EQ(b.SetHexString("abc", -1), 0);
    EXPECT_EQ(b.SetHexString("zz", -1), 0);
    EXPECT_EQ(b.SetHexString(std::string(4096, '0').c_str(), -1), 0);
    // The second argument counts hex digits, so two of the four give 8 bits; -1 takes the whole
    // text.
    EXPECT_EQ(b.SetHexString("00ff", 2), 1);
    EXPECT_EQ(b.BitLength(), 8u);
}

TEST(BitStream, PutsBitsOnlyInsideTheData) {
    uint8_t data[2] = {0, 0};
    CBitStream b;
    EXPECT_EQ(b.Attach(data, 16, 0), 1);
    // Thirteen ones from bit 3 to bit 15 leave the top three bits of the first byte clear: 0x1F,
    // 0xFF.
    EXPECT_EQ(b.PutBits(3, 0x1FFF, 13), 1);
    EXPECT_EQ(data[0], 0x1F);
    EXPECT_EQ(data[1], 0xFF);
    EXPECT_EQ(b.PutBits(12, 0x0, 8), 0);  // the last 4 bits fall outside and are skipped
    EXPECT_EQ(data[1], 0xF0);
    EXPECT_EQ(b.PutBit(16, 1), 0);
    EXPECT_EQ(b.Attach(data, 16, 16), 0);
}

TEST(Mpeg4FrameType, NamesPictureKinds) {
    // After the start code 00 00 01 B6 the top two bits of the next byte decide: 0x10 is 00 (I),
    // 0x40 is 01 (P), 0x80 is 10 (B). Without that byte the frame is invalid.
    struct Case { std::vector<uint8_t> frame; int type; const char *text; };
    const Case cases[] = {
        {{0, 0, 1, 0xB0, 0x01}, 1, "I Frame"},  {{0, 0, 1, 0xB3, 0x00}, 1, "I Frame"},
        {{0, 0, 1, 0xB6, 0x10}, 1, "I Frame"},  {{0, 0, 1, 0xB6, 0x40}, 2, "P Frame"},
        {{0, 0, 1, 0xB6, 0x80}, 3, "B Frame"},  {{0, 0, 1, 0xB6, 0xC0}, 0, "invalid mpeg4 frame"},
        {{0, 0, 1, 0xB6}, 0, "invalid mpeg4 frame"}, {{0, 0, 2, 0xB0}, 0, "invalid mpeg4 frame"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(mpeg4_frame_type(c.frame.data(), (int)c.frame.size()), c.type);
        EXPECT_STREQ(mpeg4_frame_type_text(c.frame.data(), (int)c.frame.size()), c.text);
    }
}

}  // namespace

namespace {

// The decoder information the writer puts into an mp4v entry carries the track's size.
TEST(Mpeg4BitStream, ReadsThePictureSizeOfTheWritersHeader) {
    media_test::TempDir dir;
    std::string file = dir.file("m4v.mp4");
    CMP4Write w;
    ASSERT_EQ(w.Open(file.c_str(), 0), 0);
    ASSERT_EQ(w.AddVideoTrak(96, 1280, 720, ""), 0);
    const uint8_t key[] = {0, 0, 1, 0xB6, 0x10, 0x20, 0x30};
    ASSERT_EQ(w.WriteFrame(1, key, sizeof key, 0), 0);
    ASSERT_EQ(w.Close(), 0);
    std::vector<uint8_t> bytes = media_test::read_file(file);
    // Descriptor tag 5, then the length 32 spread over four bytes, the first three carrying only
    // the continuation bit.
    const uint8_t dsi[] = {0x05, 0x80, 0x80, 0x80, 32};
    auto at = std::search(bytes.begin(), bytes.end(), dsi, dsi + sizeof dsi);
    ASSERT_NE(at, bytes.end());
    std::vector<uint8_t> header(at + 5, at + 5 + 32);
    CMpeg4BitStream bits;
    // The length is in bits. The stream works on the caller's bytes, so header must outlive it.
    bits.Attach(header.data(), 32 * 8, 0);
    ASSERT_EQ(bits.ParseVisualObjectSequence(), 0);
    EXPECT_EQ(bits.Width(), 1280u);
    EXPECT_EQ(bits.Height(), 720u);
    EXPECT_EQ(bits.TimeResolution(), 1000u);
}

TEST(Mpeg4BitStream, StopsAtUserDataAndBrokenHeaders) {
    const char *cases[] = {
        "000001B0F3000001B2",               // user data after the profile
        "000001B1",                         // no sequence start
        "000001B0F3000001B50E",             // ends inside the visual object
        "000001B0F3000001B5",               // ends right after the start code
    };
    // The hex text itself must load, so that the -1 can only come from the parser.
    for (const char *hex : cases) {
        CMpeg4BitStream bits;
        ASSERT_EQ(bits.SetHexString(hex, -1), 1) << hex;
        EXPECT_EQ(bits.ParseVisualObjectSequence(), -1) << hex;
    }
}

}  // namespace
