// Sequence parameter set readers: hand-written sets that isolate one syntax
// path each, and sets made by x264 and x265 through ffmpeg whose size and rate
// must equal what ffprobe reports.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bit_writer.h"
#include "media_tools.h"
#include "param_sets.h"
#include "tools.h"

using vs_test::BitWriter;

namespace {

// The fields hold decoded values and write_h264 turns them into syntax. The defaults make a
// progressive 4:2:0 set without VUI, so a case edits just the fields of the path it is after.
struct H264Sps {
    int profile = 66;
    // Written for profiles 100 and 244 only; with the default 66 a change here has no effect on
    // the bytes.
    int chroma_format_idc = 1;
    bool scaling_matrix = false;
    int poc_type = 0;
    int ref_frames = 1;
    int width_mbs = 120;         // 1920
    // A map unit is one macroblock row in a progressive set and two in an interlaced one, so 34
    // with frame_mbs_only off is again 34 * 2 * 16 = 1088 lines.
    int height_map_units = 68;   // 1088
    bool frame_mbs_only = true;
    // Counted in crop units, not pixels. In progressive 4:2:0 a unit is two samples, so a bottom
    // crop of 4 takes 8 lines off 1088 and leaves 1080.
    int crop[4] = {0, 0, 0, 0};  // left, right, top, bottom
    bool vui = false;
    // Timing sits inside the VUI, so this does nothing unless vui is set as well.
    bool timing = false;
    // H.264 counts two ticks to a frame: 50 / (2 * 1) is 25 frames per second.
    uint32_t num_units_in_tick = 1, time_scale = 50;
    bool fixed_frame_rate = true;
};

// The bytes after the one-byte NAL header, escaped as on the wire.
std::vector<uint8_t> write_h264(const H264Sps& s) {
    // The syntax has no field markers, so a value's meaning rests on its position alone. One field
    // left out or written at the wrong width shifts everything after it.
    BitWriter w;
    w.bits(s.profile, 8);
    w.bits(0, 8);
    w.bits(40, 8);
    w.ue(0);
    // Just the high profiles carry chroma format, bit depths and scaling lists; a baseline or main
    // set goes straight on to the frame number field. A further high profile has to be added to
    // this condition before a case can use it.
    if (s.profile == 100 || s.profile == 244) {
        w.ue(s.chroma_format_idc);
        // The separate colour plane flag exists for 4:4:4 alone.
        if (s.chroma_format_idc == 3) w.bit(0);
        w.ue(0);
        w.ue(0);
        w.bit(0);
        w.bit(s.scaling_matrix);
        if (s.scaling_matrix) {
            // There are six 4x4 lists in either case, followed by two 8x8 lists, or by six when
            // chroma is 4:4:4.
            const int lists = s.chroma_format_idc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i) {
                w.bit(1);
                // From the starting scale of 8 the deltas give 13, 10, 15, 12 and so on, a net
                // rise of 2 per pair. A list of 64 entries therefore ends at 72.
                const int n = i < 6 ? 16 : 64;
                // Deltas that wander but never reach a next scale of 0, so
                // every entry is present and must be skipped.
                for (int j = 0; j < n; ++j) w.se(j % 2 ? -3 : 5);
            }
        }
    }
    w.ue(0);  // log2_max_frame_num_minus4
    w.ue(s.poc_type);
    if (s.poc_type == 0) w.ue(2);
    // Type 1 carries a flag, two signed offsets and then a counted cycle. The 3 below must equal
    // the number of signed values after it, because a reader uses that count to find where the
    // cycle ends.
    if (s.poc_type == 1) {
        w.bit(0);
        w.se(-2);
        w.se(1);
        w.ue(3);
        w.se(4);
        w.se(-7);
        w.se(9);
    }
    w.ue(s.ref_frames);
    w.bit(0);
    // Width and height are coded minus one, so 120 macroblocks are written as 119.
    w.ue(s.width_mbs - 1);
    w.ue(s.height_map_units - 1);
    w.bit(s.frame_mbs_only);
    // The macroblock-adaptive flag is present only when the set allows field coding.
    if (!s.frame_mbs_only) w.bit(0);
    w.bit(1);
    // The flag is derived from the offsets: one nonzero offset brings in all four, in array order,
    // while all zeros leave the window out of the set.
    const bool crop = s.crop[0] || s.crop[1] || s.crop[2] || s.crop[3];
    w.bit(crop);
    if (crop)
        for (int c : s.crop) w.ue(c);
    w.bit(s.vui);
    if (s.vui) {
        w.bit(1);  // aspect ratio: extended SAR
        // 255 announces an explicit ratio, which is why two 16-bit numbers follow. Other codes
        // have none.
        w.bits(255, 8);
        w.bits(4, 16);
        w.bits(3, 16);
        w.bit(0);
        w.bit(1);  // video signal type with colour description
        w.bits(5, 3);
        w.bit(0);
        w.bit(1);
        w.bits(0x010101, 24);
        w.bit(1);  // chroma location
        w.ue(0);
        w.ue(1);
        w.bit(s.timing);
        if (s.timing) {
            // Both numbers are full 32-bit fields, so small values bring long zero runs, and these
            // make emulation-prevention bytes necessary.
            w.bits(s.num_units_in_tick, 32);
            w.bits(s.time_scale, 32);
            w.bit(s.fixed_frame_rate);
        }
        w.bit(0);
        w.bit(0);
        w.bit(0);
        w.bit(0);
    }
    // Escaping looks for byte patterns that can span neighbouring fields, so it comes last, over
    // the finished and padded set.
    w.trailing();
    return w.escaped();
}

// The info starts zeroed, so a rate the set does not signal comes back as 0. The return code is
// checked with EXPECT, which lets the remaining cases run after a failure.
tSpsInfo parse264(const std::vector<uint8_t>& b) {
    tSpsInfo info{};
    EXPECT_EQ(0, h264_parse_sps(b.data(), static_cast<int>(b.size()), &info));
    return info;
}

// A hand-written set: an edit of the default one, and what the reader must find in it.
template <class Sps>
struct SpsCase {
    const char* name;
    std::function<void(Sps&)> edit;
    // The rate is a whole number, rounded down, and 0 stands for a set without timing.
    int width, height, fps, refs;
};

// Writes each case's set, reads it back and compares the fields.
template <class Sps, size_t N>
void expect_fields(const SpsCase<Sps> (&cases)[N], std::vector<uint8_t> (*write)(const Sps&),
                   tSpsInfo (*parse)(const std::vector<uint8_t>&)) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh default set for each case keeps one case's edits out of the next.
        Sps s;
        c.edit(s);
        tSpsInfo info = parse(write(s));
        EXPECT_EQ(c.width, info.width);
        EXPECT_EQ(c.height, info.height);
        EXPECT_EQ(c.fps, info.fps);
        EXPECT_EQ(c.refs, info.ref_frames);
    }
}

using H264Case = SpsCase<H264Sps>;

TEST(H264Sps, FieldsOfHandWrittenSets) {
    const H264Case cases[] = {
        {"baseline without VUI", [](H264Sps&) {}, 1920, 1088, 0, 1},
        {"cropped to 1080", [](H264Sps& s) { s.crop[3] = 4; }, 1920, 1080, 0, 1},
        {"high with scaling matrix",
         [](H264Sps& s) {
             // The scaling matrix is written only for a high profile, so the profile has to change
             // along with the flag.
             s.profile = 100;
             s.scaling_matrix = true;
             s.crop[3] = 4;
             s.ref_frames = 4;
         },
         1920, 1080, 0, 4},
        {"high 4:4:4 crops by one sample",
         [](H264Sps& s) {
             s.profile = 244;
             s.chroma_format_idc = 3;
             s.scaling_matrix = true;
             s.width_mbs = 80;
             s.height_map_units = 45;
             // In 4:4:4 a crop unit is a single sample: 80 * 16 - 2 = 1278 wide and 45 * 16 - 2 =
             // 718 high.
             s.crop[1] = 2;
             s.crop[3] = 2;
         },
         1278, 718, 0, 1},
        {"interlaced doubles map units",
         [](H264Sps& s) {
             s.frame_mbs_only = false;
             s.height_map_units = 34;
         },
         1920, 1088, 0, 1},
        {"interlaced crop counts four lines",
         [](H264Sps& s) {
             s.frame_mbs_only = false;
             s.height_map_units = 34;
             // With field coding and 4:2:0 a vertical unit is 2 * 2 = 4 lines, so 2 units take 8
             // lines off 1088. A reader that ignored the field factor would give 1084.
             s.crop[3] = 2;
         },
         1920, 1080, 0, 1},
        {"poc type 1 cycle skipped",
         [](H264Sps& s) {
             // The reference frame count comes right after the cycle, so a cycle skipped by the
             // wrong length shows up in the expected 3.
             s.poc_type = 1;
             s.ref_frames = 3;
         },
         1920, 1088, 0, 3},
        {"fixed rate 50/1", [](H264Sps& s) { s.vui = s.timing = true; }, 1920, 1088, 25, 1},
        {"variable rate 50/1 is still 25 frames",
         [](H264Sps& s) {
             s.vui = s.timing = true;
             // The flag does not enter the calculation, so the result equals that of the
             // fixed-rate case.
             s.fixed_frame_rate = false;
         },
         1920, 1088, 25, 1},
        {"NTSC rate",
         [](H264Sps& s) {
             s.vui = s.timing = true;
             // 60000 / (2 * 1001) is 29.97, which the integer field holds as 29.
             s.num_units_in_tick = 1001;
             s.time_scale = 60000;
         },
         1920, 1088, 29, 1},
        {"VUI without timing", [](H264Sps& s) { s.vui = true; }, 1920, 1088, 0, 1},
    };
    expect_fields(cases, write_h264, parse264);
}

TEST(H264Sps, FrameRateLeftAsCallerSetWithoutTiming) {
    tSpsInfo info{};
    // Calls the parser directly because parse264 zeroes the info first. 17 is neither the zero
    // start nor a rate the set could produce, so finding it again proves that the field was left
    // untouched.
    info.fps = 17;
    auto b = write_h264(H264Sps{});
    ASSERT_EQ(0, h264_parse_sps(b.data(), static_cast<int>(b.size()), &info));
    EXPECT_EQ(1920, info.width);
    EXPECT_EQ(17, info.fps);
}

TEST(H264Sps, EmulationPreventionInsideTimingIsRemoved) {
    H264Sps s;
    s.vui = s.timing = true;
    // In 32 bits the value 1 starts with 31 zero bits. At whatever bit position they begin, they
    // cover three whole zero bytes, so an escape is bound to appear.
    s.num_units_in_tick = 1;
    s.time_scale = 0x00000300;  // 768 ticks: its bytes 00 00 03 00 need escaping too
    BitWriter probe;
    auto escaped = write_h264(s);
    // The written set must really contain an emulation-prevention byte.
    std::vector<uint8_t> raw(escaped.size());
    // Both lengths are passed by pointer: dst_len goes in as the room available and comes back as
    // the bytes written. Unescaping only removes bytes, so a buffer of the escaped size is large
    // enough.
    int src_len = static_cast<int>(escaped.size()), dst_len = static_cast<int>(raw.size());
    ASSERT_GT(nal_unescape(0, escaped.data(), &src_len, raw.data(), &dst_len), 0);
    ASSERT_LT(dst_len, static_cast<int>(escaped.size()));
    // 768 / (2 * 1) = 384. An escape byte left in the data would shift the bits of the time scale
    // and change this number.
    EXPECT_EQ(384, parse264(escaped).fps);
}

TEST(H264Sps, OnlyTheFirst512BytesCount) {
    H264Sps s;
    s.vui = s.timing = true;
    auto b = write_h264(s);
    std::vector<uint8_t> a(b), c(b);
    a.resize(600, 0x11);
    c.resize(600, 0xEE);
    std::vector<uint8_t> long1(a), long2(a);
    long1.resize(100000, 0x55);
    long2.resize(100000, 0xAA);
    // Rewrites everything from byte 512 on, including the filler up to byte 600 that both copies
    // had in common. The two inputs now share their first 512 bytes and differ from there, yet
    // must give the same fields.
    for (size_t i = 512; i < long1.size(); ++i) long1[i] = static_cast<uint8_t>(i * 7);
    tSpsInfo x = parse264(long1), y = parse264(long2);
    EXPECT_EQ(1920, x.width);
    EXPECT_EQ(x.width, y.width);
    EXPECT_EQ(x.height, y.height);
    EXPECT_EQ(x.fps, y.fps);
}

TEST(H264Sps, TruncatedAndHostileSetsStayInBounds) {
    auto b = write_h264(H264Sps{});
    // The upper bound is inclusive, so the last round parses the whole set and can check its real
    // size.
    for (size_t n = 0; n <= b.size(); ++n) {
        tSpsInfo info{};
        // Heap copy of exactly n bytes, so a read past the end is caught by ASan.
        std::vector<uint8_t> part(b.begin(), b.begin() + static_cast<long>(n));
        // Any bytes are parsed (-1 is only for null arguments); a cut set yields sizes
        // callers can check, never negative ones, and the whole set its real size.
        // An empty vector may hold no buffer at all: null, refused.
        EXPECT_EQ(part.data() ? 0 : -1, h264_parse_sps(part.data(), static_cast<int>(n), &info))
            << n << " bytes";
        EXPECT_GE(info.width, 0);
        EXPECT_GE(info.height, 0);
        if (n == b.size()) {
            EXPECT_EQ(1920, info.width);
            EXPECT_EQ(1088, info.height);
        }
    }
    // Huge Exp-Golomb values: 32 leading zeros in every field.
    std::vector<uint8_t> zeros(64, 0);
    // Profile 100 leads the reader through the chroma and scaling fields, which the baseline set
    // cut up above does not contain.
    zeros[0] = 100;
    for (size_t i = 4; i < zeros.size(); i += 5) zeros[i] = 1;
    tSpsInfo info{};
    EXPECT_EQ(0, h264_parse_sps(zeros.data(), static_cast<int>(zeros.size()), &info));
    EXPECT_GE(info.width, 0);
    EXPECT_EQ(-1, h264_parse_sps(nullptr, 4, &info));
}

// --- H.265 -----------------------------------------------------------------

struct H265Sps {
    // H.265 codes the size directly in samples, with no minus one and no macroblock units.
    int width = 1920, height = 1088;
    // In chroma units: two samples for 4:2:0, one for 4:4:4.
    int conf[4] = {0, 0, 0, 0};  // left, right, top, bottom
    int chroma_format_idc = 1;
    // A value of 2 means three sub-layers. It also sets the length of the profile, ordering and
    // HRD loops in write_h265, so those must agree with it.
    int max_sub_layers_minus1 = 0;
    bool ordering_info = true;
    // One value per sub-layer, falling from 4 so that the reported reference count tells which
    // sub-layer was read.
    int dec_buffering_minus1[8] = {4, 3, 2, 1, 1, 1, 1, 1};
    bool scaling = false;
    // When left empty, the writer puts a count of zero instead.
    std::function<void(BitWriter&)> st_rps;  // writes num_short_term_ref_pic_sets and the sets
    bool long_term = false;
    // These nest: timing is written only inside the VUI, and hrd only inside timing.
    bool vui = false, timing = false, hrd = false;
    // Unlike H.264 there is no factor of two: 25 / 1 is 25 pictures per second.
    uint32_t num_units_in_tick = 1, time_scale = 25;
};

std::vector<uint8_t> write_h265(const H265Sps& s) {
    BitWriter w;
    w.bits(0x01, 8);  // second NAL header byte, skipped by the parser
    w.bits(0, 4);
    w.bits(s.max_sub_layers_minus1, 3);
    w.bit(1);
    // profile_tier_level
    w.bits(0x01, 8);
    // The general part has a fixed length: 8 + 32 + 4 + 43 + 1 bits of profile, then 8 bits of
    // level.
    w.bits(0x60000000, 32);
    w.bits(0xB, 4);
    w.bits(0, 43);
    w.bit(0);
    w.bits(93, 8);
    // The presence flags of all sub-layers come before any of their data, hence two separate
    // loops.
    for (int i = 0; i < s.max_sub_layers_minus1; ++i) {
        w.bit(1);  // profile present
        w.bit(1);  // level present
    }
    // Once there is any extra sub-layer, the flag pairs are padded to eight. With 2 of them, two
    // real pairs and six padding pairs make 16 bits.
    if (s.max_sub_layers_minus1 > 0)
        for (int i = s.max_sub_layers_minus1; i < 8; ++i) w.bits(0, 2);
    for (int i = 0; i < s.max_sub_layers_minus1; ++i) {
        w.bits(0x01, 8);
        w.bits(0x60000000, 32);
        w.bits(0xB, 4);
        // All 43 bits are ones here, where the general part has zeros, so this data cannot pass
        // for the same padding.
        w.bits(0x7FFFFFFFFFFull, 43);
        w.bit(1);
        w.bits(90, 8);
    }
    w.ue(0);
    w.ue(s.chroma_format_idc);
    if (s.chroma_format_idc == 3) w.bit(0);
    w.ue(s.width);
    w.ue(s.height);
    const bool conf = s.conf[0] || s.conf[1] || s.conf[2] || s.conf[3];
    w.bit(conf);
    if (conf)
        for (int c : s.conf) w.ue(c);
    w.ue(0);
    w.ue(0);
    w.ue(4);  // log2_max_pic_order_cnt_lsb_minus4: 8-bit long-term lsbs
    w.bit(s.ordering_info);
    // Without ordering info just the highest sub-layer is written: with max_sub_layers_minus1 of 2
    // the loop runs once, for index 2.
    for (int i = s.ordering_info ? 0 : s.max_sub_layers_minus1; i <= s.max_sub_layers_minus1; ++i) {
        w.ue(s.dec_buffering_minus1[i]);
        w.ue(2);
        w.ue(0);
    }
    w.ue(0);
    w.ue(3);
    w.ue(0);
    w.ue(3);
    w.ue(1);
    w.ue(1);
    w.bit(s.scaling);
    if (s.scaling) {
        w.bit(1);
        // The largest size has two matrices, 0 and 3, so its index moves in steps of three.
        for (int size = 0; size < 4; ++size)
            for (int m = 0; m < 6; m += size == 3 ? 3 : 1) {
                // Alternates copied and explicit lists so that both forms occur. For size 0,
                // matrix 0 is explicit and matrix 1 is predicted from the one before; a delta of 0
                // selects the default list.
                if ((size + m) % 2) {
                    w.bit(0);
                    w.ue(m > 0 ? 1 : 0);
                    continue;
                }
                w.bit(1);
                // Sizes 0 to 3 give 16, 64, 64 and 64 coefficients, as larger matrices are coded
                // subsampled. The two largest also carry a separate DC value first.
                const int n = std::min(64, 1 << (4 + 2 * size));
                if (size > 1) w.se(8);
                for (int i = 0; i < n; ++i) w.se(i % 3 - 1);
            }
    }
    w.bit(1);
    w.bit(1);
    w.bit(1);  // pcm
    w.bits(0x77, 8);
    w.ue(0);
    w.ue(2);
    w.bit(1);
    if (s.st_rps)
        s.st_rps(w);
    else
        w.ue(0);
    w.bit(s.long_term);
    if (s.long_term) {
        // Two pictures, each with 8 lsb bits and a flag. The 8 comes from the order count length
        // written earlier, so the two must change together.
        w.ue(2);
        w.bits(0xA5, 8);
        w.bit(1);
        w.bits(0x5A, 8);
        w.bit(0);
    }
    w.bit(1);
    w.bit(1);
    w.bit(s.vui);
    if (s.vui) {
        w.bit(1);
        w.bits(255, 8);
        w.bits(16, 16);
        w.bits(11, 16);
        w.bit(0);
        w.bit(1);
        w.bits(5, 3);
        w.bit(0);
        w.bit(1);
        w.bits(0x010101, 24);
        w.bit(0);
        w.bits(0, 3);
        w.bit(1);  // default display window: not applied
        // Applied, these offsets would take 16 samples off each side in 4:2:0. The cases with VUI
        // still expect the size from the conformance window alone.
        w.ue(8);
        w.ue(8);
        w.ue(8);
        w.ue(8);
        w.bit(s.timing);
        if (s.timing) {
            w.bits(s.num_units_in_tick, 32);
            w.bits(s.time_scale, 32);
            w.bit(1);
            w.ue(0);
            w.bit(s.hrd);
            if (s.hrd) {
                // With only NAL parameters on and no sub-picture ones, the header is two 4-bit
                // scales and three 5-bit lengths, the 8 and 15 bits below.
                w.bit(1);  // nal
                w.bit(0);
                w.bit(0);
                w.bits(0, 8);
                w.bits(0, 15);
                for (int i = 0; i <= s.max_sub_layers_minus1; ++i) {
                    // A fixed general rate means that a duration follows and the low-delay flag is
                    // absent, so the CPB count comes next.
                    w.bit(1);
                    w.ue(0);
                    w.ue(1);  // two CPBs
                    for (int c = 0; c < 2; ++c) {
                        w.ue(1000);
                        w.ue(2000);
                        w.bit(0);
                    }
                }
            }
        }
        w.bit(0);
    }
    w.bit(0);
    w.trailing();
    return w.escaped();
}

tSpsInfo parse265(const std::vector<uint8_t>& b) {
    tSpsInfo info{};
    EXPECT_EQ(0, h265_parse_sps(b.data(), static_cast<int>(b.size()), &info));
    return info;
}

// Three sets: explicit, one predicted from it and one predicted from that. The
// second keeps a single entry, so the third reads exactly two flag groups; a
// reader that guesses NumDeltaPocs reads the wrong number of bits and the
// frame rate after it comes out wrong.
void three_chained_sets(BitWriter& w) {
    w.ue(3);
    // set 0: two negative pictures (-1, -3), one positive (+2)
    w.ue(2);
    w.ue(1);
    // Distances are coded minus one and relative to the previous picture: 0 gives -1, then 1 gives
    // -1 - 2 = -3. The positive side starts again from zero, so its 1 gives +2.
    w.ue(0);
    w.bit(1);
    w.ue(1);
    w.bit(1);
    w.ue(1);
    w.bit(0);
    // set 1: predicted, deltaRps = -1; keeps only ref's +2 -> +1
    w.bit(1);
    // A sign of 1 and a magnitude coded minus one of 0 give -(0 + 1) = -1. Set 0 has three
    // entries, so four flag groups follow, the last for deltaRps itself.
    w.bit(1);
    w.ue(0);
    w.bit(0);  // j0 (-1 -> -2): not used ...
    w.bit(0);  // ... and dropped
    w.bit(0);  // j1 (-3 -> -4)
    w.bit(0);
    // A used entry has a single bit; the second bit, keep or drop, is present only after a 0.
    w.bit(1);  // j2 (+2 -> +1): used
    w.bit(0);  // j3 (deltaRps itself)
    w.bit(0);
    // set 2: predicted from set 1 (one entry), deltaRps = +2
    w.bit(1);
    // Sign 0 and magnitude 1 + 1 give +2. The one entry left in set 1 means two flag groups here.
    w.bit(0);
    w.ue(1);
    w.bit(1);  // j0 (+1 -> +3)
    w.bit(0);  // j1 (deltaRps): unused but kept
    w.bit(1);
}

using H265Case = SpsCase<H265Sps>;

TEST(H265Sps, FieldsOfHandWrittenSets) {
    const H265Case cases[] = {
        {"plain", [](H265Sps&) {}, 1920, 1088, 0, 4},
        {"conformance window 4:2:0", [](H265Sps& s) { s.conf[3] = 4; }, 1920, 1080, 0, 4},
        {"conformance window 4:4:4",
         [](H265Sps& s) {
             s.chroma_format_idc = 3;
             s.conf[1] = 2;
             // Units are single samples in 4:4:4: 1920 - 2 = 1918 and 1088 - 8 = 1080.
             s.conf[3] = 8;
         },
         1918, 1080, 0, 4},
        {"rate is time_scale over ticks",
         [](H265Sps& s) { s.vui = s.timing = true; }, 1920, 1088, 25, 4},
        {"50 over 1 is 50 pictures",
         [](H265Sps& s) {
             s.vui = s.timing = true;
             // The same numbers mean 25 frames in H.264, so this case catches a reader that shares
             // the halving.
             s.time_scale = 50;
         },
         1920, 1088, 50, 4},
        {"scaling lists and long-term pictures",
         [](H265Sps& s) {
             s.scaling = true;
             s.long_term = true;
             s.vui = s.timing = true;
             s.time_scale = 30;
         },
         1920, 1088, 30, 4},
        {"chained predicted reference sets",
         [](H265Sps& s) {
             // The sets lie before the VUI, so the rate of 30000 / 1001, rounded down to 29, comes
             // out right only if each set was read to its exact length.
             s.st_rps = three_chained_sets;
             s.conf[3] = 4;
             s.vui = s.timing = true;
             s.num_units_in_tick = 1001;
             s.time_scale = 30000;
         },
         1920, 1080, 29, 4},
        {"sub-layers with ordering info take the lowest",
         [](H265Sps& s) {
             // Three sub-layers signal 4, 3 and 2, and the expected count is the first of them.
             s.max_sub_layers_minus1 = 2;
             s.vui = s.timing = s.hrd = true;
         },
         1920, 1088, 25, 4},
        {"sub-layers without ordering info take the one signalled",
         [](H265Sps& s) {
             s.max_sub_layers_minus1 = 2;
             // Only index 2 is written now, so its value of 2 is the one the reader can report.
             s.ordering_info = false;
             s.vui = s.timing = true;
         },
         1920, 1088, 25, 2},
    };
    expect_fields(cases, write_h265, parse265);
}

TEST(H265Sps, TruncatedAndHostileSetsStayInBounds) {
    H265Sps s;
    s.st_rps = three_chained_sets;
    s.vui = s.timing = s.hrd = true;
    auto b = write_h265(s);
    for (size_t n = 0; n <= b.size(); ++n) {
        std::vector<uint8_t> part(b.begin(), b.begin() + static_cast<long>(n));
        tSpsInfo info{};
        // An empty vector may hold no buffer at all: null, refused.
        EXPECT_EQ(part.data() ? 0 : -1, h265_parse_sps(part.data(), static_cast<int>(n), &info))
            << n << " bytes";
        EXPECT_GE(info.width, 0);
        EXPECT_GE(info.height, 0);
        if (n == b.size()) {
            EXPECT_EQ(1920, info.width);
            EXPECT_EQ(1088, info.height);
        }
    }
    // All ones: every count at its largest, every set predicted.
    std::vector<uint8_t> ones(512, 0xFF);
    tSpsInfo info{};
    EXPECT_EQ(0, h265_parse_sps(ones.data(), static_cast<int>(ones.size()), &info));
    EXPECT_GE(info.width, 0);
    std::vector<uint8_t> sparse(512, 0);
    // One set bit in every 56 leaves runs of 55 zeros, longer than the prefix of any 32-bit
    // Exp-Golomb value.
    for (size_t i = 0; i < sparse.size(); i += 7) sparse[i] = 0x10;
    EXPECT_EQ(0, h265_parse_sps(sparse.data(), static_cast<int>(sparse.size()), &info));
    EXPECT_GE(info.width, 0);
}

TEST(NalUnescape, DropsEmulationBytesAndStopsOnIllegalOnes) {
    struct Case {
        std::vector<uint8_t> in;
        // Input bytes to skip before unescaping; the second case uses 1 to pass over 0xAA.
        int offset;
        int room;
        int result;
        std::vector<uint8_t> out;
    };
    // The result is the number of bytes written, or -1 for 00 00 02, for 00 00 03 followed by a
    // byte above 3, and for a full output. A 00 00 03 at the very end is legal and loses its 03.
    const Case cases[] = {
        {{0x11, 0x00, 0x00, 0x03, 0x01, 0x22}, 0, 16, 5, {0x11, 0x00, 0x00, 0x01, 0x22}},
        {{0xAA, 0x00, 0x00, 0x03, 0x00, 0x00, 0x03}, 1, 16, 4, {0x00, 0x00, 0x00, 0x00}},
        {{0x00, 0x00, 0x02, 0x33}, 0, 16, -1, {0x00, 0x00}},
        {{0x00, 0x00, 0x03, 0x04}, 0, 16, -1, {0x00, 0x00}},
        {{0x01, 0x02, 0x03, 0x04}, 0, 2, -1, {0x01, 0x02}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> dst(static_cast<size_t>(c.room));
        int src_len = static_cast<int>(c.in.size()), dst_len = c.room;
        EXPECT_EQ(c.result, nal_unescape(c.offset, c.in.data(), &src_len, dst.data(), &dst_len));
        // dst_len is set on failure too, so the prefix written before the stop is compared as
        // well.
        dst.resize(static_cast<size_t>(dst_len));
        EXPECT_EQ(c.out, dst);
    }
}

TEST(BitReader, ExpGolombAndEnd) {
    BitWriter w;
    // The codes take 1, 7, 7 and 7 bits, so the 12-bit value starts in the middle of a byte and
    // the reader has to join bytes to get it.
    w.ue(0);
    w.ue(7);
    w.se(-5);
    w.se(6);
    w.bits(0xABC, 12);
    auto b = w.raw();
    bits_reader_t r;
    bits_init(&r, b.data(), static_cast<int>(b.size()));
    EXPECT_EQ(0u, bits_read_ue(&r));
    EXPECT_EQ(7u, bits_read_ue(&r));
    EXPECT_EQ(-5, bits_read_se(&r));
    EXPECT_EQ(6, bits_read_se(&r));
    EXPECT_EQ(0xABCu, bits_read(&r, 12));
    while (!bits_eof(&r)) bits_read1(&r);
    // Past the end, reads give 0 instead of failing, so a parser can run on through a cut set.
    EXPECT_EQ(0u, bits_read(&r, 32));
    EXPECT_EQ(0u, bits_read_ue(&r));
    EXPECT_EQ(0u, bits_read_byte(&r));
}

// --- sets made by real encoders --------------------------------------------

int probe_int(const std::string& text, const char* key) {
    const std::string::size_type at = text.find(key);
    // A missing key gives -1, which no valid size equals. atoi stops at the first character that
    // is not a digit, so the rest of the text does no harm.
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + strlen(key));
}

struct EncodedCase {
    const char* codec;  // ffmpeg encoder
    const char* extra;  // profile and pixel format
    int width, height;
    // Kept as text because it goes into the ffmpeg source unchanged, fractions included.
    const char* rate;
};

std::vector<uint8_t> first_sps(const std::vector<uint8_t>& stream, bool hevc) {
    for (const auto& u : vs_test::split_annexb(stream)) {
        if (u.empty()) continue;
        // The type is the low five bits of the first byte in H.264, but the six bits below the top
        // one in H.265: 0x67 & 0x1F is 7, and 0x42 >> 1 is 33.
        if (!hevc && (u[0] & 0x1F) == 7) return u;
        if (hevc && ((u[0] >> 1) & 0x3F) == 33) return u;
    }
    return {};
}

TEST(EncodedSps, SizeAndRateMatchFfprobe) {
    if (!vs_test::have_tool("ffmpeg") || !vs_test::have_tool("ffprobe")) GTEST_SKIP() << "ffmpeg missing";
    // Sizes such as 1278x718 and 642x362 are not whole coding blocks, so the encoder must signal
    // cropping and the reader must apply it in the right units for each chroma format.
    const EncodedCase cases[] = {
        {"libx264", "-profile:v baseline -pix_fmt yuv420p", 1920, 1080, "25"},
        {"libx264", "-profile:v main -pix_fmt yuv420p", 1278, 718, "30000/1001"},
        {"libx264", "-profile:v high -pix_fmt yuv420p", 1280, 720, "30"},
        {"libx264", "-profile:v high -pix_fmt yuv420p -flags +ildct+ilme -x264opts tff=1", 720, 576, "25"},
        {"libx264", "-profile:v high444 -pix_fmt yuv444p", 1278, 718, "25"},
        {"libx264", "-profile:v high422 -pix_fmt yuv422p", 642, 362, "15"},
        {"libx265", "-pix_fmt yuv420p", 1920, 1080, "25"},
        {"libx265", "-pix_fmt yuv420p", 1278, 718, "30000/1001"},
        {"libx265", "-pix_fmt yuv444p", 642, 362, "20"},
    };
    vs_test::ScratchDir dir;
    auto is_hevc = [](const EncodedCase& c) { return std::string(c.codec) == "libx265"; };
    auto file_of = [&](size_t i) { return dir.file("s" + std::to_string(i) + (is_hevc(cases[i]) ? ".265" : ".264")); };
    // All pictures in one ffmpeg run: its start costs more than a picture.
    std::vector<std::string> inputs, outputs;
    // The index ties an input to its -map number and its file name, so both lists have to grow
    // together in case order.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const EncodedCase& c = cases[i];
        inputs.push_back("-f lavfi -i testsrc=size=" + std::to_string(c.width) + "x" + std::to_string(c.height) +
                         ":rate=" + c.rate);
        outputs.push_back("-map " + std::to_string(i) + ":v -frames:v 1 -c:v " + c.codec + " " + c.extra +
                          " -preset ultrafast" + (is_hevc(c) ? " -x265-params log-level=none -f hevc " : " -f h264 ") +
                          file_of(i));
    }
    auto enc = vs_test::run_command(vs::test::ffmpeg_command_many(inputs, outputs) + " 2>&1");
    ASSERT_EQ(0, enc.status) << enc.out;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const EncodedCase& c = cases[i];
        const bool hevc = is_hevc(c);
        const std::string out = file_of(i);
        SCOPED_TRACE(std::string(c.codec) + " " + c.extra + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        auto probe = vs_test::run_command(vs::test::ffprobe_command(
            "-select_streams v:0 -show_entries stream=width,height,r_frame_rate -of default=nw=1 " + out));
        ASSERT_EQ(0, probe.status);
        const int w = probe_int(probe.out, "width="), h = probe_int(probe.out, "height=");
        const std::string::size_type at = probe.out.find("r_frame_rate=");
        ASSERT_NE(std::string::npos, at);
        int num = 0, den = 1;
        ASSERT_EQ(2, sscanf(probe.out.c_str() + at, "r_frame_rate=%d/%d", &num, &den));
        // Integer division rounds down as the reader does, so 30000/1001 becomes 29 on both sides.
        const int fps = num / den;

        auto sps = first_sps(vs_test::read_file(out), hevc);
        ASSERT_FALSE(sps.empty());
        tSpsInfo info{};
        // Both parsers start after the first header byte. H.264 has just that one, and the H.265
        // parser skips the second itself.
        if (hevc)
            ASSERT_EQ(0, h265_parse_sps(sps.data() + 1, static_cast<int>(sps.size()) - 1, &info));
        else
            ASSERT_EQ(0, h264_parse_sps(sps.data() + 1, static_cast<int>(sps.size()) - 1, &info));
        EXPECT_EQ(w, info.width);
        EXPECT_EQ(h, info.height);
        EXPECT_EQ(fps, info.fps);
        // ffprobe is not asked for a reference count, so this checks only that one was found.
        EXPECT_GT(info.ref_frames, 0);
    }
}

}  // namespace
