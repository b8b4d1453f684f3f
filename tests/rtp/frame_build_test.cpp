// Frame assembly from hand-made packets: one case per payload rule, with the
// exact bytes the builder must deliver.
#include <gtest/gtest.h>

#include <chrono>

#include "frame_build.h"
#include "frame_build_internal.h"
#include "rtp_test_util.h"

using vs_test::Bytes;
using vs_test::Collector;
using vs_test::make_rtp;
using vs_test::RtpHeader;

namespace {

Bytes sc(std::initializer_list<uint8_t> unit) {
    Bytes b{0, 0, 0, 1};
    b.insert(b.end(), unit.begin(), unit.end());
    return b;
}

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes filled(size_t n, uint8_t first) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i * 7);
    return b;
}

RtpHeader hdr(uint16_t seq, uint32_t ts, bool marker) {
    RtpHeader h;
    h.seq = seq;
    h.timestamp = ts;
    h.marker = marker;
    return h;
}

// A damaged payload, named for the trace.
struct Damaged {
    const char* name;
    Bytes payload;
};

// Each payload alone in a packet (seq 1, time 0) to a fresh builder: none is delivered.
template <size_t N>
void expect_dropped(int media_type, bool marker, const Damaged (&cases)[N]) {
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Collector c(media_type);
        c.feed(make_rtp(hdr(1, 0, marker), k.payload));
        EXPECT_TRUE(c.frames.empty());
    }
}

// ---- H.264 ----------------------------------------------------------------

TEST(FrameBuildH264, FuAIdrBecomesOneKeyFrame) {
    Collector c(MEDIA_TYPE_H264, 1920);
    const Bytes body = filled(3000, 1);
    c.feed(make_rtp(hdr(1, 9000, false), cat({{0x7C, 0x85}, Bytes(body.begin(), body.begin() + 1000)})));
    c.feed(make_rtp(hdr(2, 9000, false), cat({{0x7C, 0x05}, Bytes(body.begin() + 1000, body.begin() + 2000)})));
    c.feed(make_rtp(hdr(3, 9000, true), cat({{0x7C, 0x45}, Bytes(body.begin() + 2000, body.end())})));
    ASSERT_EQ(1u, c.frames.size());
    EXPECT_EQ(RTSP_FRAME_VIDEO_KEY, c.frames[0].type);
    EXPECT_EQ(cat({sc({0x65}), body}), c.frames[0].data);
    EXPECT_EQ(1, frame_build_frames(c.builder()));
}

TEST(FrameBuildH264, StapAWithSpsAndPpsIsOneSpsFrame) {
    Collector c(MEDIA_TYPE_H264);
    const Bytes sps = {0x67, 0x42, 0x00, 0x1f, 0xab};
    const Bytes pps = {0x68, 0xce, 0x3c, 0x80};
    c.feed(make_rtp(hdr(1, 0, false), cat({{0x78, 0, 5}, sps, {0, 4}, pps})));
    ASSERT_EQ(1u, c.frames.size());
    EXPECT_EQ(RTSP_FRAME_H264_SPS, c.frames[0].type);
    EXPECT_EQ(cat({{0, 0, 0, 1}, sps, {0, 0, 0, 1}, pps}), c.frames[0].data);
}

TEST(FrameBuildH264, StapAUnitOf300BytesIsCopiedWhole) {
    Collector c(MEDIA_TYPE_H264);
    Bytes slice = filled(300, 9);
    slice[0] = 0x41;
    c.feed(make_rtp(hdr(1, 0, false), cat({{0x78, 0x01, 0x2C}, slice})));
    ASSERT_EQ(1u, c.frames.size());
    EXPECT_EQ(cat({{0, 0, 0, 1}, slice}), c.frames[0].data);
}

// Aggregated parameter sets and picture: the picture keeps its own key-frame
// type instead of hiding inside a parameter-set frame.
TEST(FrameBuildH264, StapAWithParameterSetsAndIdrIsSplitByType) {
    Collector c(MEDIA_TYPE_H264);
    const Bytes sps = {0x67, 0x42, 0x00, 0x1f};
    const Bytes pps = {0x68, 0xce, 0x3c, 0x80};
    const Bytes sei = {0x06, 0x05, 0x01, 0x80};
    const Bytes idr = {0x65, 0x88, 0x84, 0x00, 0x33};
    c.feed(make_rtp(hdr(1, 0, true), cat({{0x78, 0, 4}, sps, {0, 4}, pps, {0, 4}, sei, {0, 5}, idr})));
    ASSERT_EQ(2u, c.frames.size());
    EXPECT_EQ(RTSP_FRAME_H264_SPS, c.frames[0].type);
    EXPECT_EQ(cat({{0, 0, 0, 1}, sps, {0, 0, 0, 1}, pps, {0, 0, 0, 1}, sei}), c.frames[0].data);
    EXPECT_EQ(RTSP_FRAME_VIDEO_KEY, c.frames[1].type);
    EXPECT_EQ(cat({{0, 0, 0, 1}, idr}), c.frames[1].data);
    EXPECT_EQ(1, frame_build_frames(c.builder()));
}

TEST(FrameBuildH264, PictureBehindDelimiterAndSeiIsKept) {
    Collector c(MEDIA_TYPE_H264);
    const Bytes aud = {0x09, 0x10}, sei = {0x06, 0x05, 0x01}, idr = {0x65, 0x88, 0x80};
    c.feed(make_rtp(hdr(1, 0, true), cat({{0x18, 0, 2}, aud, {0, 3}, sei, {0, 3}, idr})));
    ASSERT_EQ(1u, c.frames.size());
    EXPECT_EQ(RTSP_FRAME_VIDEO_KEY, c.frames[0].type);
    EXPECT_EQ(cat({{0, 0, 0, 1}, idr}), c.frames[0].data);
}

TEST(FrameBuildH264, DamagedAggregatesAndFragmentsAreDropped) {
    const Damaged cases[] = {
        {"STAP-A unit size past the packet", {0x78, 0x00, 0x09, 0x67, 0x42}},
        {"STAP-A size field cut", {0x78, 0x00, 0x02, 0x67, 0x42, 0x00}},
        {"STAP-A unit of size 0", {0x78, 0x00, 0x00}},
        {"FU-A without FU header", {0x7C}},
        {"FU-A continuation without start", {0x7C, 0x05, 0x11, 0x22}},
        {"STAP-B is not of this mode", {0x79, 0x00, 0x01, 0x00, 0x01, 0x41}},
        {"empty payload", {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Collector c(MEDIA_TYPE_H264);
        c.feed(make_rtp(hdr(1, 0, true), k.payload));
        EXPECT_TRUE(c.frames.empty());
        // The builder goes on with the next good packet.
        c.feed(make_rtp(hdr(2, 3600, true), {0x41, 0x9a, 0x01}));
        ASSERT_EQ(1u, c.frames.size());
        EXPECT_EQ(sc({0x41, 0x9a, 0x01}), c.frames[0].data);
    }
}

TEST(FrameBuildH264, SingleUnitTypes) {
    struct Case {
        Bytes unit;
        int type;
        bool delivered;
        bool slice;  // waits for the rest of its picture
    };
    const Case cases[] = {
        {{0x06, 0x05, 0x10}, RTSP_FRAME_H264_SEI, false, false},
        {{0x09, 0xF0}, RTSP_FRAME_H264_AUD, false, false},
        {{0x41, 0x88, 0x80}, RTSP_FRAME_VIDEO_KEY, true, true},  // first slice of an intra picture
        {{0x41, 0x9a, 0x80}, RTSP_FRAME_VIDEO, true, true},
        {{0x65, 0x88, 0x80}, RTSP_FRAME_VIDEO_KEY, true, true},
        {{0x67, 0x4d, 0x00}, RTSP_FRAME_H264_SPS, true, false},
        {{0x68, 0xee}, RTSP_FRAME_H264_PPS, true, false},
    };
    for (const auto& k : cases) {
        Collector c(MEDIA_TYPE_H264);
        c.feed(make_rtp(hdr(1, 0, false), k.unit));
        // A unit that is no slice finishes its frame although the marker is clear; a slice
        // waits for its picture's marker, or for a packet of the next picture.
        EXPECT_EQ(k.slice ? 0 : 1, frame_build_frames(c.builder()));
        if (k.slice) {
            EXPECT_TRUE(c.frames.empty());
            c.feed(make_rtp(hdr(2, 3600, true), {0x09, 0xF0}));  // the next picture's delimiter
        }
        ASSERT_EQ(k.delivered ? 1u : 0u, c.frames.size());
        if (k.delivered) {
            EXPECT_EQ(k.type, c.frames[0].type);
            EXPECT_EQ(cat({{0, 0, 0, 1}, k.unit}), c.frames[0].data);
        }
    }
}

// A picture sent as several slices, each in a packet of its own (as encoders with sliced
// threads send it), is one frame: a decoder or a recording that took each slice for a
// picture would lose the picture's other slices and its references.
TEST(FrameBuildH264, SlicesOfOnePictureAreOneFrame) {
    Collector c(MEDIA_TYPE_H264);
    const Bytes idr1 = {0x65, 0x88, 0x84}, idr2 = {0x65, 0x01, 0x22}, idr3 = {0x65, 0x03, 0x33};
    const Bytes p1 = {0x41, 0x9a, 0x01}, p2 = {0x41, 0x03, 0x02};
    const Bytes q1 = {0x41, 0x9a, 0x05};
    c.feed(make_rtp(hdr(1, 3600, false), {0x67, 0x42, 0xc0}));
    c.feed(make_rtp(hdr(2, 3600, false), {0x68, 0xce}));
    c.feed(make_rtp(hdr(3, 3600, false), idr1));
    c.feed(make_rtp(hdr(4, 3600, false), idr2));
    c.feed(make_rtp(hdr(5, 3600, true), idr3));
    // The next picture's last slice comes without its marker: the picture after it ends it.
    c.feed(make_rtp(hdr(6, 7200, false), p1));
    c.feed(make_rtp(hdr(7, 7200, false), p2));
    c.feed(make_rtp(hdr(8, 10800, true), q1));
    ASSERT_EQ(5u, c.frames.size());
    EXPECT_EQ(RTSP_FRAME_H264_SPS, c.frames[0].type);
    EXPECT_EQ(RTSP_FRAME_H264_PPS, c.frames[1].type);
    EXPECT_EQ(RTSP_FRAME_VIDEO_KEY, c.frames[2].type);
    EXPECT_EQ(cat({{0, 0, 0, 1}, idr1, {0, 0, 0, 1}, idr2, {0, 0, 0, 1}, idr3}), c.frames[2].data);
    EXPECT_EQ(RTSP_FRAME_VIDEO, c.frames[3].type);
    EXPECT_EQ(cat({{0, 0, 0, 1}, p1, {0, 0, 0, 1}, p2}), c.frames[3].data);
    EXPECT_EQ(sc({0x41, 0x9a, 0x05}), c.frames[4].data);
    // One picture period between the pictures, as their RTP times say.
    EXPECT_NEAR(c.frames[3].time - c.frames[2].time, 0.04, 1e-6);
    EXPECT_NEAR(c.frames[4].time - c.frames[3].time, 0.04, 1e-6);
}

TEST(FrameBuild, HeaderLengthsAreChecked) {
    struct Case {
        const char* name;
        RtpHeader h;
        Bytes payload;
        Bytes expect;  // empty: packet dropped
        Bytes raw_tail = {};  // bytes appended after building (lying lengths)
    };
    RtpHeader pad = hdr(1, 0, true);
    pad.padding = 4;
    RtpHeader ext = hdr(1, 0, true);
    ext.extension_words = 1;
    RtpHeader csrc = hdr(1, 0, true);
    csrc.csrc_count = 2;
    Case cases[] = {
        {"padding of 4 is removed", pad, {0x41, 0x01, 0x02}, sc({0x41, 0x01, 0x02})},
        {"extension of one word is skipped", ext, {0x41, 0x03}, sc({0x41, 0x03})},
        {"contributing sources are skipped", csrc, {0x41, 0x04}, sc({0x41, 0x04})},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Collector c(MEDIA_TYPE_H264);
        c.feed(make_rtp(k.h, k.payload));
        ASSERT_EQ(1u, c.frames.size());
        EXPECT_EQ(k.expect, c.frames[0].data);
    }
    // Lengths that claim more than the packet holds.
    struct Bad {
        const char* name;
        Bytes packet;
    };
    Bytes ext_long = make_rtp(hdr(1, 0, true), {0x00, 0x10, 0x41, 0x01});
    ext_long[0] |= 0x10;  // "extension" header says 16 words, 0 present
    Bytes csrc_long = make_rtp(hdr(1, 0, true), {0x41, 0x01});
    csrc_long[0] |= 0x0F;  // 15 contributing sources in a 14-byte packet
    Bytes pad_long = make_rtp(hdr(1, 0, true), {0x41, 0x01, 0x40});
    pad_long[0] |= 0x20;  // padding count 0x40 larger than the payload
    Bytes pad_zero = make_rtp(hdr(1, 0, true), {0x41, 0x01, 0x00});
    pad_zero[0] |= 0x20;
    Bytes short_packet = {0x80, 0xE0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    Bytes version1 = make_rtp(hdr(1, 0, true), {0x41, 0x01});
    version1[0] = 0x40;
    const Bad bad[] = {{"extension past the end", ext_long}, {"CSRC list past the end", csrc_long},
                       {"padding past the payload", pad_long}, {"padding count 0", pad_zero},
                       {"shorter than the fixed header", short_packet}, {"RTP version 1", version1}};
    for (const auto& k : bad) {
        SCOPED_TRACE(k.name);
        Collector c(MEDIA_TYPE_H264);
        c.feed(k.packet);
        EXPECT_TRUE(c.frames.empty());
    }
}

// ---- H.265 ----------------------------------------------------------------

TEST(FrameBuildH265, ParameterSetsFinishTheirOwnFrames) {
    Collector c(MEDIA_TYPE_H265);
    c.feed(make_rtp(hdr(1, 0, false), {0x40, 0x01, 0x0c}));
    c.feed(make_rtp(hdr(2, 0, false), {0x42, 0x01, 0x01}));
    c.feed(make_rtp(hdr(3, 0, false), {0x44, 0x01, 0xc1}));
    c.feed(make_rtp(hdr(4, 0, false), {0x4e, 0x01, 0x05}));  // prefix SEI
    ASSERT_EQ(4u, c.frames.size());
    EXPECT_EQ(RTSP_FRAME_H265_VPS, c.frames[0].type);
    EXPECT_EQ(RTSP_FRAME_H265_SPS, c.frames[1].type);
    EXPECT_EQ(RTSP_FRAME_H265_PPS, c.frames[2].type);
    EXPECT_EQ(RTSP_FRAME_H265_SEI, c.frames[3].type);
}

TEST(FrameBuildH265, SuffixSeiIsNotAVideoFrame) {
    Collector c(MEDIA_TYPE_H265);
    c.feed(make_rtp(hdr(1, 0, false), {0x50, 0x01, 0x05, 0x04}));
    ASSERT_EQ(1u, c.frames.size());
    EXPECT_EQ(RTSP_FRAME_H265_SEI, c.frames[0].type);
}

TEST(FrameBuildH265, FragmentedIdrRebuildsItsHeader) {
    Collector c(MEDIA_TYPE_H265);
    c.feed(make_rtp(hdr(1, 0, false), {0x62, 0x01, 0x93, 0xAF, 0x01}));  // start, type 19
    c.feed(make_rtp(hdr(2, 0, false), {0x62, 0x01, 0x13, 0x02}));
    c.feed(make_rtp(hdr(3, 0, true), {0x62, 0x01, 0x53, 0x03}));
    ASSERT_EQ(1u, c.frames.size());
    EXPECT_EQ(RTSP_FRAME_VIDEO_KEY, c.frames[0].type);
    EXPECT_EQ(sc({0x26, 0x01, 0xAF, 0x01, 0x02, 0x03}), c.frames[0].data);
}

TEST(FrameBuildH265, AggregationPacketIsSplitIntoUnits) {
    Collector c(MEDIA_TYPE_H265);
    const Bytes vps = {0x40, 0x01, 0x0c, 0x01}, sps = {0x42, 0x01, 0x01, 0x60}, pps = {0x44, 0x01, 0xc1};
    c.feed(make_rtp(hdr(1, 0, false), cat({{0x60, 0x01, 0, 4}, vps, {0, 4}, sps, {0, 3}, pps})));
    // An IDR picture aggregated with nothing else finishes on its marker.
    c.feed(make_rtp(hdr(2, 0, true), {0x60, 0x01, 0, 3, 0x26, 0x01, 0xAF}));
    ASSERT_EQ(2u, c.frames.size());
    EXPECT_EQ(cat({{0, 0, 0, 1}, vps, {0, 0, 0, 1}, sps, {0, 0, 0, 1}, pps}), c.frames[0].data);
    EXPECT_EQ(RTSP_FRAME_H265_VPS, c.frames[0].type);
    EXPECT_EQ(RTSP_FRAME_VIDEO_KEY, c.frames[1].type);
    EXPECT_EQ(sc({0x26, 0x01, 0xAF}), c.frames[1].data);

    Collector bad(MEDIA_TYPE_H265);
    bad.feed(make_rtp(hdr(1, 0, true), {0x60, 0x01, 0, 9, 0x40, 0x01}));  // unit past the end
    bad.feed(make_rtp(hdr(2, 0, true), {0x62, 0x01}));                      // FU without FU header
    EXPECT_TRUE(bad.frames.empty());
}

// ---- JPEG -------------------------------------------------------------------

Bytes jpeg_main(int offset, int type, int q, int w8, int h8) {
    return {0, static_cast<uint8_t>(offset >> 16), static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset),
            static_cast<uint8_t>(type), static_cast<uint8_t>(q), static_cast<uint8_t>(w8), static_cast<uint8_t>(h8)};
}

size_t find(const Bytes& hay, const Bytes& needle) {
    auto it = std::search(hay.begin(), hay.end(), needle.begin(), needle.end());
    return it == hay.end() ? std::string::npos : static_cast<size_t>(it - hay.begin());
}

TEST(FrameBuildJpeg, Q255InThreeFragments) {
    Collector c(MEDIA_TYPE_MJPEG);
    Bytes tables(128);
    for (int i = 0; i < 128; ++i) tables[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    const Bytes s1 = filled(100, 3), s2 = filled(100, 5), s3 = filled(50, 7);
    c.feed(make_rtp(hdr(1, 0, false), cat({jpeg_main(0, 1, 255, 40, 30), {0, 0, 0, 128}, tables, s1})));
    c.feed(make_rtp(hdr(2, 0, false), cat({jpeg_main(100, 1, 255, 40, 30), s2})));
    c.feed(make_rtp(hdr(3, 0, true), cat({jpeg_main(200, 1, 255, 40, 30), s3})));
    ASSERT_EQ(1u, c.frames.size());
    const Bytes& img = c.frames[0].data;
    EXPECT_EQ(RTSP_FRAME_VIDEO_KEY, c.frames[0].type);
    EXPECT_EQ(cat({{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00}, Bytes(tables.begin(), tables.begin() + 64),
                   {0xFF, 0xDB, 0x00, 0x43, 0x01}, Bytes(tables.begin() + 64, tables.end())}),
              Bytes(img.begin(), img.begin() + 2 + 2 * 69));
    // SOF0: 240 lines of 320, luminance sampled 2x2
    EXPECT_NE(std::string::npos, find(img, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0xF0, 0x01, 0x40, 0x03, 0x00, 0x22}));
    EXPECT_EQ(std::string::npos, find(img, {0xFF, 0xDD}));
    // Scan data in order, then the end-of-image marker that RTP does not carry.
    EXPECT_EQ(cat({s1, s2, s3, {0xFF, 0xD9}}), Bytes(img.end() - 252, img.end()));
}

TEST(FrameBuildJpeg, RestartIntervalGivesDri) {
    Collector c(MEDIA_TYPE_MJPEG);
    Bytes tables(128, 9);
    c.feed(make_rtp(hdr(1, 0, true), cat({jpeg_main(0, 64, 255, 2, 2), {0x01, 0x2C, 0xFF, 0xFF}, {0, 0, 0, 128},
                                          tables, {0x12, 0x34}})));
    ASSERT_EQ(1u, c.frames.size());
    const Bytes& img = c.frames[0].data;
    EXPECT_NE(std::string::npos, find(img, {0xFF, 0xDD, 0x00, 0x04, 0x01, 0x2C}));
    EXPECT_NE(std::string::npos, find(img, {0x03, 0x00, 0x21, 0x00}));  // 4:2:2 sampling
}

TEST(FrameBuildJpeg, QBelow128GetsTablesMadeFromQ) {
    // Q 50 is the standard table itself; Q 75 halves it.
    uint8_t t50[128], t75[128];
    frame_build_jpeg_make_tables(50, t50);
    frame_build_jpeg_make_tables(75, t75);
    const uint8_t luma_zigzag_head[8] = {16, 11, 12, 14, 12, 10, 16, 14};
    EXPECT_EQ(0, memcmp(luma_zigzag_head, t50, 8));
    EXPECT_EQ(17, t50[64]);
    EXPECT_EQ(99, t50[127]);
    EXPECT_EQ(8, t75[0]);

    Collector c(MEDIA_TYPE_MJPEG);
    c.feed(make_rtp(hdr(1, 0, true), cat({jpeg_main(0, 1, 50, 2, 2), {0xAB, 0xCD}})));
    ASSERT_EQ(1u, c.frames.size());
    const Bytes& img = c.frames[0].data;
    EXPECT_EQ(cat({{0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00}, Bytes(t50, t50 + 64)}), Bytes(img.begin(), img.begin() + 71));
    EXPECT_EQ(Bytes({0xAB, 0xCD, 0xFF, 0xD9}), Bytes(img.end() - 4, img.end()));
}

TEST(FrameBuildJpeg, ImageWithoutItsLastPacketIsDropped) {
    Collector c(MEDIA_TYPE_MJPEG);
    c.feed(make_rtp(hdr(1, 0, false), cat({jpeg_main(0, 1, 50, 2, 2), {0x11, 0x11}})));
    // its final packet is lost; the next image starts
    c.feed(make_rtp(hdr(3, 3600, false), cat({jpeg_main(0, 1, 50, 2, 2), {0x22, 0x22}})));
    c.feed(make_rtp(hdr(4, 3600, true), cat({jpeg_main(2, 1, 50, 2, 2), {0x33}})));
    ASSERT_EQ(1u, c.frames.size());
    const Bytes& img = c.frames[0].data;
    int soi = 0;
    for (size_t i = 0; i + 1 < img.size(); ++i) soi += img[i] == 0xFF && img[i + 1] == 0xD8;
    EXPECT_EQ(1, soi);  // one start-of-image marker
    EXPECT_EQ(Bytes({0x22, 0x22, 0x33, 0xFF, 0xD9}), Bytes(img.end() - 5, img.end()));
}

TEST(FrameBuildJpeg, DamagedHeadersAreDropped) {
    const Damaged cases[] = {
        {"main header cut", {0, 0, 0, 0, 1, 255}},
        {"restart header cut", cat({jpeg_main(0, 65, 255, 2, 2), {0x00}})},
        {"table header cut", cat({jpeg_main(0, 1, 255, 2, 2), {0, 0}})},
        {"tables shorter than announced", cat({jpeg_main(0, 1, 255, 2, 2), {0, 0, 0, 128}, Bytes(60, 1)})},
        {"table length below two tables", cat({jpeg_main(0, 1, 255, 2, 2), {0, 0, 0, 64}, Bytes(64, 1), {1}})},
        {"16-bit tables", cat({jpeg_main(0, 1, 255, 2, 2), {0, 1, 0, 128}, Bytes(128, 1), {1}})},
        {"omitted tables never sent", cat({jpeg_main(0, 1, 255, 2, 2), {0, 0, 0, 0}, {1, 2}})},
        {"later fragment without the first", cat({jpeg_main(100, 1, 255, 2, 2), {1, 2}})},
        {"width 0", cat({jpeg_main(0, 1, 50, 0, 2), {1, 2}})},
    };
    expect_dropped(MEDIA_TYPE_MJPEG, true, cases);
}

// ---- audio ------------------------------------------------------------------

TEST(FrameBuildAudio, G711IsDeliveredIn800BytePieces) {
    Collector c(MEDIA_TYPE_G711A);
    Bytes all;
    for (int i = 0; i < 11; ++i) {
        const Bytes b = filled(160, static_cast<uint8_t>(i));
        all.insert(all.end(), b.begin(), b.end());
        c.feed(make_rtp(hdr(static_cast<uint16_t>(i), static_cast<uint32_t>(160 * i), false), b));
        EXPECT_EQ(static_cast<size_t>((i + 1) / 5), c.frames.size());
    }
    EXPECT_EQ(2, frame_build_frames(c.builder()));
    for (const auto& f : c.frames) EXPECT_EQ(RTSP_FRAME_AUDIO, f.type);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + 1600), c.joined());
}

TEST(FrameBuildAudio, AmrTwoFramesInStorageFormat) {
    Collector c(MEDIA_TYPE_AMR);
    const Bytes f1 = filled(31, 1), f2 = filled(31, 2);
    c.feed(make_rtp(hdr(1, 0, false), cat({{0xF0, 0xBC, 0x3C}, f1, f2})));
    ASSERT_EQ(1u, c.frames.size());
    EXPECT_EQ(cat({{0x3C}, f1, {0x3C}, f2}), c.frames[0].data);
    EXPECT_EQ(64u, c.frames[0].data.size());

    const Damaged bad[] = {
        {"table of contents never ends", {0xF0, 0xBC, 0xBC}},
        {"speech shorter than the table says", cat({{0xF0, 0xBC, 0x3C}, f1})},
        {"only the mode request", {0xF0}},
    };
    expect_dropped(MEDIA_TYPE_AMR, false, bad);
}

TEST(FrameBuildAudio, AacDropsItsAuHeaders) {
    Collector c(MEDIA_TYPE_AAC);
    frame_build_set_clock_rate(c.builder(), 16000);
    c.feed(make_rtp(hdr(1, 0, false), {0x00, 0x10, 0x00, 0x18, 0x21, 0x10, 0x05}));
    c.feed(make_rtp(hdr(2, 1024, false), {0x00, 0x10, 0x00, 0x18, 0x21, 0x10, 0x06}));
    for (const Bytes& bad : {Bytes{0x00, 0x10, 0x00}, Bytes{0x00, 0x10, 0x00, 0x18}, Bytes{0x00, 0x40, 0, 0, 0, 0x18}})
        c.feed(make_rtp(hdr(3, 2048, false), bad));
    ASSERT_EQ(2u, c.frames.size());
    EXPECT_EQ(Bytes({0x21, 0x10, 0x05}), c.frames[0].data);
    // The step comes from the description's clock, not 8000 Hz.
    EXPECT_NEAR(0.064, c.frames[1].time - c.frames[0].time, 1e-6);
}

// ffmpeg's RTP muxer puts up to five AUs into one packet, one 16-bit AU header each.
TEST(FrameBuildAudio, AacPacketOfSeveralAccessUnitsYieldsOneFrameEach) {
    Collector c(MEDIA_TYPE_AAC);
    frame_build_set_clock_rate(c.builder(), 16000);
    const Bytes au1 = {0x21, 0x10, 0x05}, au2 = {0x21, 0x20, 0x06, 0x07}, au3 = {0x21};
    // 48 bits of headers: sizes 3, 4 and 1 (13-bit size, 3-bit index).
    c.feed(make_rtp(hdr(1, 0, true), cat({{0x00, 0x30, 0x00, 0x18, 0x00, 0x20, 0x00, 0x08}, au1, au2, au3})));
    ASSERT_EQ(3u, c.frames.size());
    EXPECT_EQ(au1, c.frames[0].data);
    EXPECT_EQ(au2, c.frames[1].data);
    EXPECT_EQ(au3, c.frames[2].data);
    EXPECT_NEAR(0.064, c.frames[1].time - c.frames[0].time, 1e-6);
    EXPECT_NEAR(0.064, c.frames[2].time - c.frames[1].time, 1e-6);
    // Sizes that do not account for the data: passed on as carried, as one frame.
    c.feed(make_rtp(hdr(2, 3072, true), cat({{0x00, 0x20, 0x00, 0x18, 0x00, 0x18}, au1, au2})));
    ASSERT_EQ(4u, c.frames.size());
    EXPECT_EQ(cat({au1, au2}), c.frames[3].data);
    // A later single-unit packet is one frame again.
    c.feed(make_rtp(hdr(3, 4096, true), cat({{0x00, 0x10, 0x00, 0x20}, au2})));
    ASSERT_EQ(5u, c.frames.size());
    EXPECT_EQ(au2, c.frames[4].data);
}

// ---- times, buffer ------------------------------------------------------------

TEST(FrameBuild, FrameTimesFollowRtpSteps) {
    Collector c(MEDIA_TYPE_H264);
    const uint32_t ts[] = {0xFFFFF000u, 0xFFFFF000u + 3600, 0xFFFFF000u + 7200 /* wraps */, 0x00000100u /* back */};
    for (size_t i = 0; i < 4; ++i) c.feed(make_rtp(hdr(static_cast<uint16_t>(i), ts[i], true), {0x41, 0x9a}));
    ASSERT_EQ(4u, c.frames.size());
    EXPECT_NEAR(0.04, c.frames[1].time - c.frames[0].time, 1e-6);
    EXPECT_NEAR(0.04, c.frames[2].time - c.frames[1].time, 1e-6);
    EXPECT_NEAR(0.05, c.frames[3].time - c.frames[2].time, 1e-6);
}

// Pictures whose access units bring delimiters, parameter sets or SEI, each unit in a
// packet of its own and the picture's slice with the marker, as cameras send them.
struct AccessUnitCase {
    const char* name;
    int media;
    std::vector<Bytes> before_each;  // units ahead of every picture
    std::vector<Bytes> before_key;   // units ahead of every key picture
    Bytes first_key, key, other;     // slices: the first key picture, later key pictures, the rest
};

void PrintTo(const AccessUnitCase& c, std::ostream* os) { *os << c.name; }

class PictureTimes : public testing::TestWithParam<AccessUnitCase> {};

// Returns once the wall clock the builder reads (whole milliseconds) has moved on, so a
// picture never comes in the same millisecond as the units ahead of it.
void WaitForTheNextMillisecond() {
    using namespace std::chrono;
    const auto now = [] { return time_point_cast<milliseconds>(system_clock::now()); };
    const auto start = now();
    while (now() == start) {
    }
}

// Every picture's time lies as far after the first picture's as its RTP time does, and
// a unit that comes with a picture gets that picture's time, the first picture's too,
// though the wall clock moves on between them: a unit that is no picture never moves the
// clock on. Steps vary, so a clock that counts frames instead fails too.
TEST_P(PictureTimes, FollowTheirRtpTimes) {
    const AccessUnitCase& k = GetParam();
    const uint32_t steps[] = {3600, 3000, 4200, 3600, 3600, 1800, 5400, 3600, 3600, 3600};
    const size_t kPictures = 10, kKeyEvery = 5;
    Collector c(k.media);
    std::vector<uint32_t> picture_rtp;
    uint32_t rtp = 0xFFFF0000u;  // runs across the 32-bit wrap
    uint16_t seq = 0;
    for (size_t i = 0; i < kPictures; ++i) {
        const bool key = i % kKeyEvery == 0;
        for (const Bytes& unit : k.before_each) c.feed(make_rtp(hdr(seq++, rtp, false), unit));
        if (key)
            for (const Bytes& unit : k.before_key) c.feed(make_rtp(hdr(seq++, rtp, false), unit));
        WaitForTheNextMillisecond();
        c.feed(make_rtp(hdr(seq++, rtp, true), i == 0 ? k.first_key : key ? k.key : k.other));
        picture_rtp.push_back(rtp);
        rtp += steps[i];
    }
    std::vector<const vs_test::Frame*> pictures;
    for (const auto& f : c.frames) {
        if (f.type == RTSP_FRAME_VIDEO || f.type == RTSP_FRAME_VIDEO_KEY) pictures.push_back(&f);
    }
    ASSERT_EQ(kPictures, pictures.size());
    for (size_t i = 0; i < kPictures; ++i) {
        SCOPED_TRACE("picture " + std::to_string(i));
        EXPECT_EQ(i % kKeyEvery == 0 ? RTSP_FRAME_VIDEO_KEY : RTSP_FRAME_VIDEO, pictures[i]->type);
        EXPECT_NEAR((picture_rtp[i] - picture_rtp[0]) / 90000.0, pictures[i]->time - pictures[0]->time, 1e-3);
    }
    // Parameter sets (and H.265 SEI) are delivered with the time of their picture.
    for (size_t f = 0, picture = 0; f < c.frames.size(); ++f) {
        if (&c.frames[f] == pictures[picture]) {
            ++picture;
            continue;
        }
        EXPECT_EQ(pictures[picture]->time, c.frames[f].time) << "frame " << f << " type " << c.frames[f].type;
    }
}

const Bytes kH264Aud = {0x09, 0xF0}, kH264Sei = {0x06, 0x05, 0x10}, kH264Sps = {0x67, 0x4d, 0x00},
            kH264Pps = {0x68, 0xee}, kH264Idr = {0x65, 0x88, 0x80}, kH264P = {0x41, 0x9a, 0x80};
const Bytes kH265Aud = {0x46, 0x01, 0x50}, kH265Sei = {0x4e, 0x01, 0x05}, kH265Vps = {0x40, 0x01, 0x0c},
            kH265Sps = {0x42, 0x01, 0x01}, kH265Pps = {0x44, 0x01, 0xc1}, kH265Idr = {0x26, 0x01, 0xAF},
            kH265Cra = {0x2A, 0x01, 0xAF}, kH265Trail = {0x02, 0x01, 0xD0};

INSTANTIATE_TEST_SUITE_P(
    Units, PictureTimes,
    testing::Values(
        AccessUnitCase{"h264_plain", MEDIA_TYPE_H264, {}, {}, kH264Idr, kH264Idr, kH264P},
        AccessUnitCase{"h264_delimiters", MEDIA_TYPE_H264, {kH264Aud}, {}, kH264Idr, kH264Idr, kH264P},
        AccessUnitCase{"h264_sets_before_keys", MEDIA_TYPE_H264, {}, {kH264Sps, kH264Pps}, kH264Idr, kH264Idr, kH264P},
        AccessUnitCase{"h264_delimiters_sei_sets", MEDIA_TYPE_H264, {kH264Aud, kH264Sei}, {kH264Sps, kH264Pps},
                       kH264Idr, kH264Idr, kH264P},
        AccessUnitCase{"h265_plain_cra", MEDIA_TYPE_H265, {}, {}, kH265Idr, kH265Cra, kH265Trail},
        AccessUnitCase{"h265_delimiters", MEDIA_TYPE_H265, {kH265Aud}, {}, kH265Idr, kH265Cra, kH265Trail},
        AccessUnitCase{"h265_sets_before_cra", MEDIA_TYPE_H265, {}, {kH265Vps, kH265Sps, kH265Pps, kH265Sei},
                       kH265Idr, kH265Cra, kH265Trail},
        AccessUnitCase{"h265_sets_before_idr", MEDIA_TYPE_H265, {kH265Aud}, {kH265Vps, kH265Sps, kH265Pps},
                       kH265Idr, kH265Idr, kH265Trail}),
    [](const testing::TestParamInfo<AccessUnitCase>& i) { return std::string(i.param.name); });

// A camera that stamps several pictures with one RTP time still sees them a frame
// interval apart (the measured rate, 25 until measured), each once: the delimiter
// before each picture takes no interval of its own.
TEST(FrameBuild, PicturesOfOneRtpTimeStepByOneFrameInterval) {
    Collector c(MEDIA_TYPE_H264);
    uint16_t seq = 0;
    for (int i = 0; i < 4; ++i) {
        c.feed(make_rtp(hdr(seq++, 9000, false), kH264Aud));
        c.feed(make_rtp(hdr(seq++, 9000, true), i == 0 ? kH264Idr : kH264P));
    }
    ASSERT_EQ(4u, c.frames.size());
    for (size_t i = 1; i < c.frames.size(); ++i) EXPECT_NEAR(0.04, c.frames[i].time - c.frames[i - 1].time, 1e-6) << i;
}

// Every H.265 random access picture (BLA, IDR, CRA) is a key frame; the reserved
// types after them and every other picture are not.
TEST(FrameBuildH265, RandomAccessPicturesAreKeyFrames) {
    for (int nal_type = 0; nal_type <= 31; ++nal_type) {
        SCOPED_TRACE("NAL unit type " + std::to_string(nal_type));
        Collector c(MEDIA_TYPE_H265);
        c.feed(make_rtp(hdr(1, 0, true), {static_cast<uint8_t>(nal_type << 1), 0x01, 0xAF}));
        ASSERT_EQ(1u, c.frames.size());
        EXPECT_EQ(nal_type >= 16 && nal_type <= 21 ? RTSP_FRAME_VIDEO_KEY : RTSP_FRAME_VIDEO, c.frames[0].type);
    }
}

TEST(FrameBuild, BufferGrowsForLargeFramesAndShrinksBack) {
    Collector c(MEDIA_TYPE_H264, 1920);
    EXPECT_EQ(0x40000, frame_build_buffer_size(c.builder()));
    uint16_t seq = 0;
    auto frame = [&](size_t bytes, bool key) {
        const size_t chunk = 1400;
        for (size_t done = 0; done < bytes; done += chunk) {
            const bool first = done == 0, last = done + chunk >= bytes;
            const uint8_t fu = static_cast<uint8_t>((first ? 0x80 : 0) | (last ? 0x40 : 0) | (key ? 5 : 1));
            c.feed(make_rtp(hdr(seq++, 0, last), cat({{0x7C, fu}, Bytes(std::min(chunk, bytes - done), 0x5A)})));
        }
    };
    frame(0x90000, true);
    EXPECT_EQ(0xC0000, frame_build_buffer_size(c.builder()));
    ASSERT_EQ(1u, c.frames.size());
    EXPECT_EQ(static_cast<size_t>(0x90000 + 5), c.frames[0].data.size());
    frame(20000, false);
    EXPECT_EQ(0x40000, frame_build_buffer_size(c.builder()));
    // Beyond the cap the packets that do not fit are lost, the frame still comes.
    frame(0x150000, true);
    ASSERT_EQ(3u, c.frames.size());
    EXPECT_LE(c.frames[2].data.size(), static_cast<size_t>(FRAME_BUILD_MAX_BUFFER));
    EXPECT_GT(c.frames[2].data.size(), static_cast<size_t>(FRAME_BUILD_MAX_BUFFER - 1400));
}

TEST(FrameBuild, CreationSettings) {
    struct Case {
        int media, width, buffer, clock, fps;
    };
    const Case cases[] = {
        {MEDIA_TYPE_G711U, 1920, 4096, 8000, 20}, {MEDIA_TYPE_AMR, 0, 4096, 8000, 50},
        {MEDIA_TYPE_AAC, 0, 4096, 8000, 20},      {MEDIA_TYPE_MJPEG, 640, 0x10000, 90000, 25},
        {MEDIA_TYPE_H264, 1280, 0x20000, 90000, 25}, {MEDIA_TYPE_H265, 3840, 0x60000, 90000, 25},
        {MEDIA_TYPE_NONE, 1920, 4096, 90000, 25},
    };
    for (const auto& k : cases) {
        frame_build_t* b = frame_build_create(k.media, k.width, 0, 0);
        EXPECT_EQ(k.buffer, frame_build_buffer_size(b));
        EXPECT_EQ(k.clock, frame_build_clock_rate(b));
        EXPECT_EQ(k.fps, frame_build_fps(b));
        frame_build_free(b);
    }
    EXPECT_EQ(-1, frame_build_input(nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, frame_build_frames(nullptr));
}

TEST(FrameBuild, MediaTypeNoneDeliversNothing) {
    Collector c(MEDIA_TYPE_NONE);
    c.feed(make_rtp(hdr(1, 0, true), {0x41, 0x01}));
    EXPECT_TRUE(c.frames.empty());
}

}  // namespace
