// G.711 against two references: FFmpeg's pcm_alaw / pcm_mulaw decoders for all 256
// codes, and a table of the ITU-T G.711 decision levels built here, for all 65,536
// samples. The conversions between the laws are checked against the standard's rule
// that a converted code reproduces the nearest level of the other law.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "g711.h"
#include "media_tools.h"

namespace {

std::string tmp_path(const char *name) {
    const char *dir = getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/g711_" + std::to_string(getpid()) + "_" + name;
}

// All 256 codes through FFmpeg's decoder of the given raw format.
std::vector<int16_t> ffmpeg_decode_all(const char *fmt) {
    std::string in = tmp_path("codes.raw"), out = tmp_path("pcm.raw");
    FILE *f = fopen(in.c_str(), "wb");
    for (int c = 0; c < 256; c++) fputc(c, f);
    fclose(f);
    std::string cmd = vs::test::ffmpeg_command(std::string("-f ") + fmt + " -ar 8000 -ac 1 -i " + in,
                                               "-f s16le -acodec pcm_s16le " + out);
    std::vector<int16_t> pcm;
    if (system(cmd.c_str()) != 0) return pcm;
    f = fopen(out.c_str(), "rb");
    pcm.resize(256);
    size_t n = fread(pcm.data(), 2, 256, f);
    fclose(f);
    pcm.resize(n);
    remove(in.c_str());
    remove(out.c_str());
    return pcm;
}

TEST(G711, DecodingMatchesFfmpegForAll256Codes) {
    auto a = ffmpeg_decode_all("alaw");
    auto u = ffmpeg_decode_all("mulaw");
    ASSERT_EQ(a.size(), 256u) << "ffmpeg missing?";
    ASSERT_EQ(u.size(), 256u);
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(g711_alaw2linear((uint8_t)c), a[(size_t)c]) << "A-law code " << c;
        EXPECT_EQ(g711_ulaw2linear((uint8_t)c), u[(size_t)c]) << "mu-law code " << c;
    }
}

// Reference encoder from the standard's quantisation: an input magnitude (in the
// law's own resolution, 12 bits A-law, 13 bits mu-law) falls in the interval of the
// reconstruction level whose lower decision value it reaches; decision values lie
// half-way between successive reconstruction levels. Negative inputs are quantised
// symmetrically (one's complement of the truncated value, as the ITU reference does).
struct LawTable {
    std::vector<int> levels;      // positive reconstruction magnitudes, ascending
    std::vector<uint8_t> pos_code, neg_code;  // code for each level
};

LawTable build_table(bool alaw) {
    LawTable t;
    std::vector<std::pair<int, int>> lv;  // (magnitude, code of positive sign)
    for (int c = 0; c < 256; c++) {
        int v = alaw ? g711_alaw2linear((uint8_t)c) : g711_ulaw2linear((uint8_t)c);
        bool positive = alaw ? (c & 0x80) : (c & 0x80);
        if (!positive || v < 0) continue;
        lv.push_back({v, c});
    }
    std::sort(lv.begin(), lv.end());
    for (auto &p : lv) {
        t.levels.push_back(p.first);
        t.pos_code.push_back((uint8_t)p.second);
        t.neg_code.push_back((uint8_t)(p.second & 0x7F));
    }
    return t;
}

// Each reconstruction level is the middle of its quantisation interval and the intervals
// touch, so the decision values follow from the levels: b[i+1] = 2 * level[i] - b[i].
// A-law's first interval starts at 0; mu-law's level 0 sits in the middle of an interval
// shared by both signs, so its first decision value is half a step below level 1.
std::vector<int> decision_values(const LawTable &t, bool alaw) {
    std::vector<int> b(t.levels.size() + 1, 0);
    if (!alaw) b[1] = t.levels[1] - (t.levels[2] - t.levels[1]) / 2;
    for (size_t i = alaw ? 0 : 1; i < t.levels.size(); i++) b[i + 1] = 2 * t.levels[i] - b[i];
    return b;
}

uint8_t reference_encode(const LawTable &t, const std::vector<int> &b, bool alaw, int sample) {
    int shift = alaw ? 3 : 2;  // the law's input resolution: 13 bits A-law, 14 bits mu-law
    int v = sample >> shift;
    bool neg = v < 0;
    long mag = (long)(neg ? ~v : v) << shift;
    size_t k = 0;
    for (size_t i = 1; i < t.levels.size(); i++)
        if (mag >= b[i]) k = i;
    return neg ? t.neg_code[k] : t.pos_code[k];
}

TEST(G711, EncodingMatchesDecisionLevelsForAll65536Samples) {
    for (bool alaw : {true, false}) {
        LawTable t = build_table(alaw);
        ASSERT_EQ(t.levels.size(), 128u);
        std::vector<int> b = decision_values(t, alaw);
        int mismatches = 0;
        for (int s = -32768; s <= 32767; s++) {
            uint8_t want = reference_encode(t, b, alaw, s);
            uint8_t got = alaw ? g711_linear2alaw((int16_t)s) : g711_linear2ulaw((int16_t)s);
            if (got != want && mismatches++ < 5)
                ADD_FAILURE() << (alaw ? "A-law" : "mu-law") << " sample " << s << " got " << int(got) << " want "
                              << int(want);
        }
        EXPECT_EQ(mismatches, 0) << (alaw ? "A-law" : "mu-law");
    }
}

TEST(G711, KnownValues) {
    EXPECT_EQ(g711_alaw2linear(0xD5), 8);
    EXPECT_EQ(g711_ulaw2linear(0xFF), 0);
    EXPECT_EQ(g711_linear2alaw(0), 0xD5);
    EXPECT_EQ(g711_linear2ulaw(0), 0xFF);
    EXPECT_EQ(g711_linear2alaw(32767), 0xAA);
    EXPECT_EQ(g711_linear2ulaw(32767), 0x80);
    EXPECT_EQ(g711_linear2alaw(-32768), 0x2A);
    EXPECT_EQ(g711_linear2ulaw(-32768), 0x00);
}

TEST(G711, EveryCodeSurvivesDecodeThenEncode) {
    for (int c = 0; c < 256; c++) {
        EXPECT_EQ(g711_linear2alaw(g711_alaw2linear((uint8_t)c)), c);
        if (c != 0x7F) {  // negative zero encodes as positive zero
            EXPECT_EQ(g711_linear2ulaw(g711_ulaw2linear((uint8_t)c)), c);
        }
    }
    EXPECT_EQ(g711_linear2ulaw(g711_ulaw2linear(0x7F)), 0xFF);
}

// The conversion tables keep the sign, keep the order of the levels (a louder code
// never converts to a quieter one) and land within one step of the other law's levels.
TEST(G711, ConversionsKeepSignOrderAndStayWithinOneStep) {
    struct Dir { const char *name; int16_t (*from)(uint8_t); uint8_t (*conv)(uint8_t); int16_t (*to)(uint8_t); };
    Dir dirs[] = {{"A to mu", g711_alaw2linear, g711_alaw_to_ulaw, g711_ulaw2linear},
                  {"mu to A", g711_ulaw2linear, g711_ulaw2alaw, g711_alaw2linear}};
    for (auto &d : dirs) {
        std::vector<std::pair<int, int>> pairs;  // (input level, converted level)
        for (int c = 0; c < 256; c++) pairs.push_back({d.from((uint8_t)c), d.to(d.conv((uint8_t)c))});
        std::sort(pairs.begin(), pairs.end());
        std::vector<int> out_levels;
        for (int c = 0; c < 256; c++) out_levels.push_back(d.to((uint8_t)c));
        std::sort(out_levels.begin(), out_levels.end());
        for (size_t i = 0; i < pairs.size(); i++) {
            int in = pairs[i].first, out = pairs[i].second;
            if (in != 0) {
                EXPECT_EQ(in < 0, out < 0) << d.name << " " << in;
            }
            if (i > 0) {
                EXPECT_LE(pairs[i - 1].second, out) << d.name << " " << in;
            }
            auto hi = std::lower_bound(out_levels.begin(), out_levels.end(), in);
            int step = 0;
            if (hi != out_levels.end() && hi != out_levels.begin()) step = *hi - *(hi - 1);
            else step = 1 << 12;
            EXPECT_LE(abs(out - in), step) << d.name << " " << in;
        }
    }
    EXPECT_EQ(g711_alaw_to_ulaw(0xD5), 0xFE);  // +8 is a level of both laws
    EXPECT_EQ(g711_ulaw2alaw(0xFF), 0xD5);
}

TEST(G711, BufferConversionsCountSamplesAndIgnoreAnOddByte) {
    int16_t pcm[3] = {1000, -1000, 5};
    uint8_t codes[3] = {9, 9, 9};
    EXPECT_EQ(g711_pcm_to_alaw(pcm, 5, codes), 2);
    EXPECT_EQ(codes[0], g711_linear2alaw(1000));
    EXPECT_EQ(codes[1], g711_linear2alaw(-1000));
    EXPECT_EQ(codes[2], 9);
    EXPECT_EQ(g711_pcm_to_ulaw(pcm, 6, codes), 3);
    int16_t back[3];
    EXPECT_EQ(g711_alaw_to_pcm(codes, 3, back), 6);
    EXPECT_EQ(g711_ulaw_to_pcm(codes, 3, back), 6);
    EXPECT_EQ(back[2], g711_ulaw2linear(codes[2]));
    EXPECT_EQ(g711_alaw_to_pcm(nullptr, 3, back), 0);
    EXPECT_EQ(g711_pcm_to_ulaw(pcm, -2, codes), 0);
}

TEST(G711, SearchSegmentGivesFirstEntryNotBelow) {
    const int16_t t[3] = {10, 20, 30};
    EXPECT_EQ(g711_search_segment(5, t, 3), 0);
    EXPECT_EQ(g711_search_segment(20, t, 3), 1);
    EXPECT_EQ(g711_search_segment(31, t, 3), 3);
}

}  // namespace
