/*
 * Checks a ring buffer of media frames through its C interface: frames go in with a write call and
 * come back through a callback, addressed by serial, as the newest frame, or by key-frame group.
 * The Ring fixture owns one ring per test; a test calls make before anything else, and the
 * teardown destroys whatever r still points to. Frame content is computed from the serial, so a
 * reader's bytes can be rebuilt and compared without keeping the originals. The Learn fixture adds
 * the parameter sets (VPS, SPS, PPS) that the ring collects from typed items or from the head of
 * key frames.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "media_types.h"
#include "shm_buf.h"
#include "shm_buf_testing.h"

namespace {

// What one read delivered. calls separates a read that made no callback from one that reported an
// error. f keeps only the frame_data pointer, so content is compared through bytes, which is a
// copy taken inside the callback.
struct Got {
    int calls = 0;
    shm_frame_t f{};
    std::vector<uint8_t> bytes;
};

void on_frame(void *user, const shm_frame_t *f) {
    Got *g = static_cast<Got *>(user);
    g->calls++;
    g->f = *f;
    // With a null frame_data both ends of the range are null, so bytes becomes empty whatever
    // frame_size says.
    g->bytes.assign(f->frame_data, f->frame_data + (f->frame_data ? f->frame_size : 0));
}

// Passes null for the count it does not want. The start value of -1 would show up in a test if the
// call wrote nothing.
int total_blocks(shm_buf_t *r) {
    int n = -1;
    shm_buf_get_blocks(r, &n, nullptr);
    return n;
}

int free_blocks(shm_buf_t *r) {
    int n = -1;
    shm_buf_get_blocks(r, nullptr, &n);
    return n;
}

// f starts zeroed, so after a read without a callback its result is also 0. Where that matters,
// check calls or the bytes too.
Got read_at(shm_buf_t *r, int pos) {
    Got g;
    shm_buf_read_frame(r, pos, on_frame, &g);
    return g;
}

// Byte i is serial * 31 + i modulo 256, so serial 2 starts 62, 63, 64. As 31 is odd, two serials
// share content only when they differ by a multiple of 256, and a mix-up of nearby frames shows in
// the bytes.
std::vector<uint8_t> pattern(int serial, int len) {
    std::vector<uint8_t> v((size_t)len);
    for (int i = 0; i < len; i++) v[(size_t)i] = (uint8_t)(serial * 31 + i);
    return v;
}

struct Ring : ::testing::Test {
    shm_buf_t *r = nullptr;
    // Overwrites r without destroying an earlier ring, so a test that loops over cases destroys
    // the ring and clears r before the next call.
    void make(int size) { r = shm_buf_create(size); ASSERT_NE(r, nullptr); }
    // r is null here when a looping test has already destroyed its last ring, so destroy has to
    // accept null.
    void TearDown() override { shm_buf_destroy(r); }
    // serial only selects the content. The ring numbers frames itself, so callers pass the serial
    // they expect the frame to get. Returns the result of the write unchanged.
    int put(int serial, int len, int type = SHM_FRAME_VIDEO, double ts = 0) {
        auto v = pattern(serial, len);
        return shm_buf_write(r, v.data(), len, type, ts);
    }
};

TEST_F(Ring, EmptyRingReadsNotYetAtEveryPosition) {
    make(8 * 1024);
    // Covers the three kinds of position: 0 is the newest frame, negative values address groups,
    // positive values are serials.
    for (int pos : {0, -1, -2, 1, 5}) {
        Got g = read_at(r, pos);
        // The callback runs even when no frame is found; the outcome is in result and frame_serial
        // stays -1.
        ASSERT_EQ(g.calls, 1) << pos;
        EXPECT_EQ(g.f.result, SHM_ERR_NOT_YET) << pos;
        EXPECT_EQ(g.f.curframe_serial, 0);
        EXPECT_EQ(g.f.frame_serial, -1);
        EXPECT_EQ(g.f.frame_data, nullptr);
        // No audio info was set, so these are the defaults that a reader sees.
        EXPECT_EQ(g.f.audio.samplerate, 8000);
        EXPECT_EQ(g.f.audio.bits, 16);
        EXPECT_EQ(g.f.audio.channels, 1);
    }
}

TEST_F(Ring, RejectsBadArgumentsAndTinyAreas) {
    // One byte less than a single 1024-byte block, so the area could not hold even one.
    EXPECT_EQ(shm_buf_create(1023), nullptr);
    EXPECT_EQ(shm_buf_create(-5), nullptr);
    EXPECT_EQ(shm_buf_write(nullptr, nullptr, 0, SHM_FRAME_VIDEO, 0), -1);
    EXPECT_EQ(shm_buf_reset(nullptr), -1);
    EXPECT_EQ(shm_buf_set_video_info(nullptr, 12, 0, 0, 0, 0), -1);
    make(4096);
    EXPECT_EQ(shm_buf_write(r, nullptr, 10, SHM_FRAME_VIDEO, 0), -1);
    // A valid pointer, so that only the negative length can cause the refusal below.
    uint8_t b = 0;
    EXPECT_EQ(shm_buf_write(r, &b, -1, SHM_FRAME_VIDEO, 0), -1);
    EXPECT_EQ(shm_buf_get_newest_serial(r), 0);
    shm_buf_read_frame(nullptr, 0, on_frame, nullptr);  // returns without calling
}

TEST_F(Ring, FramesReadBackWholeBySerialNewestAndGroups) {
    make(64 * 1024);
    ASSERT_EQ(shm_buf_set_video_info(r, MEDIA_TYPE_H264, 1000, 25, 640, 480), 0);
    ASSERT_EQ(put(1, 3000, SHM_FRAME_VIDEO_KEY, 0.04), 0);
    ASSERT_EQ(put(2, 700, SHM_FRAME_VIDEO, 0.08), 0);
    ASSERT_EQ(put(3, 2500, SHM_FRAME_VIDEO_KEY, 0.12), 0);
    ASSERT_EQ(put(4, 10, SHM_FRAME_VIDEO, 0.16), 0);
    // Position -1 is the newest key frame, here 3, and -2 the oldest group still kept, here the
    // one opened by 1. The one-block, many-block and 10-byte lengths show that the exact size is
    // returned, not the size rounded up to blocks.
    struct { int pos, serial, len; } cases[] = {{1, 1, 3000}, {2, 2, 700}, {3, 3, 2500}, {4, 4, 10},
                                                {0, 4, 10},   {-1, 3, 2500}, {-2, 1, 3000}};
    for (auto c : cases) {
        Got g = read_at(r, c.pos);
        ASSERT_EQ(g.f.result, 0) << c.pos;
        EXPECT_EQ(g.f.frame_serial, c.serial) << c.pos;
        EXPECT_EQ(g.bytes, pattern(c.serial, c.len)) << c.pos;
        // curframe_serial is the newest serial in the ring, whichever frame was asked for.
        EXPECT_EQ(g.f.curframe_serial, 4);
        EXPECT_EQ(g.f.video.width, 640);
        EXPECT_EQ(g.f.video.fps, 25);
    }
    EXPECT_DOUBLE_EQ(read_at(r, 2).f.frame_timestamp, 0.08);
    // One past the newest serial may still arrive, hence "not yet". A position below -2 names no
    // group and gets the overwrite code.
    EXPECT_EQ(read_at(r, 5).f.result, SHM_ERR_NOT_YET);
    EXPECT_EQ(read_at(r, -3).f.result, SHM_ERR_OVER_WRITE);
}

TEST_F(Ring, ExactFitTakesWholeAreaAndOneByteMoreIsRefused) {
    make(8 * 1024 + 100);  // the remainder under one block is never used
    EXPECT_EQ(total_blocks(r), 8);
    ASSERT_EQ(put(1, 1000, SHM_FRAME_VIDEO_KEY), 0);
    // Needs all 8 blocks, so frame 1 has to be released although it fills only one.
    ASSERT_EQ(put(2, 8 * 1024, SHM_FRAME_VIDEO_KEY), 0);
    EXPECT_EQ(read_at(r, 1).f.result, SHM_ERR_OVER_WRITE);
    EXPECT_EQ(read_at(r, 2).bytes, pattern(2, 8 * 1024));
    // 8193 bytes would fit in the 8292 bytes asked for, but they need 9 blocks and there are 8.
    EXPECT_EQ(put(3, 8 * 1024 + 1), SHM_ERR_TOO_BIG);
    EXPECT_EQ(shm_buf_get_newest_serial(r), 2);  // no serial used
    // The refused write must also leave the held frames alone, so frame 2 is still found as the
    // newest.
    EXPECT_EQ(read_at(r, 0).f.frame_serial, 2);
}

TEST_F(Ring, EmptyFrameTakesSlotButNoBlock) {
    make(4 * 1024);
    ASSERT_EQ(put(1, 0, SHM_FRAME_VIDEO_KEY), 0);
    EXPECT_EQ(free_blocks(r), 4);
    Got g = read_at(r, 1);
    ASSERT_EQ(g.f.result, 0);
    EXPECT_EQ(g.f.frame_size, 0);
    // Fills all 4 blocks, so any block charged to the empty frame would have forced it out.
    ASSERT_EQ(put(2, 4096), 0);
    EXPECT_EQ(read_at(r, 2).bytes, pattern(2, 4096));
    EXPECT_EQ(read_at(r, 1).f.result, 0);  // took no block, so nothing pushed it out
}

TEST_F(Ring, FrameCrossingTheEndIsPrecededByDummyThatNoReaderSees) {
    make(10 * 1024);
    ASSERT_EQ(put(1, 3 * 1024, SHM_FRAME_VIDEO_KEY), 0);  // blocks 0-2
    ASSERT_EQ(put(2, 3 * 1024), 0);                       // 3-5
    ASSERT_EQ(put(3, 3 * 1024), 0);                       // 6-8
    // 2053 bytes round up to 3 blocks, while only block 9 is left before the end. A frame is kept
    // in one piece, so it starts again at block 0 and pushes out frame 1 alone.
    ASSERT_EQ(put(4, 2 * 1024 + 5), 0);                   // would cross: dummy on 9, then 0-2
    EXPECT_EQ(read_at(r, 1).f.result, SHM_ERR_OVER_WRITE);
    for (int s = 2; s <= 4; s++) {
        Got g = read_at(r, s);
        ASSERT_EQ(g.f.result, 0) << s;
        EXPECT_EQ(g.bytes, pattern(s, s == 4 ? 2 * 1024 + 5 : 3 * 1024)) << s;
    }
    EXPECT_EQ(shm_buf_get_newest_serial(r), 4);  // the dummy used no serial
    EXPECT_EQ(read_at(r, 0).f.frame_serial, 4);
}

TEST_F(Ring, The361stFrameReleasesTheFirstEvenWithFreeBlocks) {
    make(1024 * 1024);
    // 361 frames of one block each use 361 of 1024 blocks. Space is plentiful, so what releases
    // frame 1 is the limit of 360 frame slots.
    for (int s = 1; s <= 361; s++) ASSERT_EQ(put(s, 10, s == 1 ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO), 0);
    EXPECT_EQ(read_at(r, 1).f.result, SHM_ERR_OVER_WRITE);
    EXPECT_EQ(read_at(r, 361).bytes, pattern(361, 10));
    EXPECT_EQ(read_at(r, 2).bytes, pattern(2, 10));
    // The only key frame is gone: its group cannot be read, the newest frame still can.
    EXPECT_EQ(read_at(r, -1).f.result, SHM_ERR_OVER_WRITE);
    EXPECT_EQ(read_at(r, -2).f.result, SHM_ERR_OVER_WRITE);
    EXPECT_EQ(read_at(r, 0).f.frame_serial, 361);
    // The next key frame opens a group that can be read again.
    ASSERT_EQ(put(362, 10, SHM_FRAME_VIDEO_KEY), 0);
    EXPECT_EQ(read_at(r, -1).f.frame_serial, 362);
}

TEST_F(Ring, LongWrapAroundKeepsEveryHeldFrameIntact) {
    make(50 * 1024);
    int last_ok = 0;
    for (int s = 1; s <= 3000; s++) {
        // Serial 1 gives 7919 bytes (8 blocks) and serial 2 gives 6838 (7 blocks). The largest
        // product, 3000 * 7919, still fits in an int.
        int len = (s * 7919) % 9000;  // sizes from 0 to ~9 KB cross the end often
        ASSERT_EQ(put(s, len, s % 5 == 1 ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO), 0);
        // Every frame still held reads back whole; released ones give -5.
        for (int back = 0; back < 20 && s - back >= 1; back++) {
            int q = s - back;
            Got g = read_at(r, q);
            if (g.f.result == 0) {
                ASSERT_EQ(g.bytes, pattern(q, (q * 7919) % 9000)) << q;
                last_ok = q;
            } else {
                // These serials have all been written, so "not yet" would be a wrong answer for
                // them.
                ASSERT_EQ(g.f.result, SHM_ERR_OVER_WRITE);
            }
        }
        // Block accounting has to stay in range after each write; a block released twice or never
        // would drift out of it over 3000 rounds.
        ASSERT_LE(free_blocks(r), total_blocks(r));
        ASSERT_GE(free_blocks(r), 0);
    }
    // Without this the loop would also pass if each read were refused.
    EXPECT_GT(last_ok, 0);
    Got key = read_at(r, -1);
    ASSERT_EQ(key.f.result, 0);
    EXPECT_EQ(key.f.frame_type, SHM_FRAME_VIDEO_KEY);
    // Key frames are the serials with s % 5 == 1, so the last one is 2996. Frames 2996 to 3000
    // take 2 + 1 + 8 + 7 + 6 = 24 of 50 blocks, so it is still held.
    EXPECT_EQ(key.f.frame_serial, 2996);
}

TEST_F(Ring, AudioRingEveryFrameOpensAGroup) {
    make(64 * 1024);
    // A bit depth of 0 is read back as 16 below.
    ASSERT_EQ(shm_buf_set_audio_info(r, MEDIA_TYPE_G711A, 16000, 0), 0);
    for (int s = 1; s <= 20; s++) ASSERT_EQ(put(s, 800, SHM_FRAME_AUDIO), 0);
    Got newest = read_at(r, -1);
    EXPECT_EQ(newest.f.frame_serial, 20);
    EXPECT_EQ(newest.f.audio.samplerate, 16000);
    EXPECT_EQ(newest.f.audio.bits, 16);
    // 20 - 12 + 1 = 9. Frames 1 to 8 still have their blocks, as 20 of 64 are in use, but -2 does
    // not reach back to them.
    EXPECT_EQ(read_at(r, -2).f.frame_serial, 9);  // oldest of the last 12 groups
}

TEST_F(Ring, ResetEmptiesFramesInfoAndSetsButKeepsAudioRate) {
    make(16 * 1024);
    shm_buf_set_video_info(r, MEDIA_TYPE_H264, 1, 2, 3, 4);
    shm_buf_set_audio_info(r, MEDIA_TYPE_H264, 8000, 16);
    uint8_t sps[] = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xAA};
    uint8_t pps[] = {0, 0, 0, 1, 0x68, 0xCE};
    shm_buf_set_spspps(r, 0, sps, sizeof sps, pps, sizeof pps);
    // The three bytes that follow the 0x67 header byte, 42 C0 1E, packed into one number.
    EXPECT_EQ(shm_buf_get_profile_level(r), 0x42C01E);
    put(1, 100, SHM_FRAME_VIDEO_KEY);
    ASSERT_EQ(shm_buf_reset(r), 0);
    // Serial 1 existed before the reset, yet the answer is "not yet" and not "overwritten": the
    // old serials are forgotten.
    EXPECT_EQ(read_at(r, 1).f.result, SHM_ERR_NOT_YET);
    EXPECT_EQ(read_at(r, 0).f.curframe_serial, 0);
    // The video fields start at -1, so a getter that wrote nothing would make the sum -5 instead
    // of 0.
    int mt = -1, bps = -1, fps = -1, w = -1, h = -1, rate = 0, bits = 0;
    shm_buf_get_video_info(r, &mt, &bps, &fps, &w, &h);
    EXPECT_EQ(mt + bps + fps + w + h, 0);
    shm_buf_get_audio_info(r, &mt, &rate, &bits);
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(bits, 16);
    uint8_t a[SHM_BUF_SET_MAX], b[SHM_BUF_SET_MAX], c[SHM_BUF_SET_MAX];
    int la = -1, lb = -1, lc = -1;
    shm_buf_get_vpsspspps(r, a, &la, b, &lb, c, &lc);
    EXPECT_EQ(la + lb + lc, 0);
    EXPECT_EQ(shm_buf_get_profile_level(r), 0);
    ASSERT_EQ(put(1, 50, SHM_FRAME_VIDEO_KEY), 0);  // serials start again at 1
    EXPECT_EQ(read_at(r, 1).f.frame_serial, 1);
    // Readers tell the new stream from the old one by the reset count, whatever the serials.
    EXPECT_EQ(read_at(r, 1).f.reset_count, 1);
    // The reset count is filled in even when the frame is not found, so a reader waiting on an old
    // serial can notice the new stream.
    EXPECT_EQ(read_at(r, 9).f.reset_count, 1);
    EXPECT_EQ(shm_buf_get_reset_count(r), 1);
    EXPECT_EQ(shm_buf_get_reset_count(nullptr), -1);
}

TEST_F(Ring, ParameterSetItemsAreCutToTheRingAndNeverStoredAsFrames) {
    make(16 * 1024);
    std::vector<uint8_t> big(700, 0x5A);
    // Items of these types return success but go to the parameter-set areas or are dropped, so the
    // newest serial stays 0.
    EXPECT_EQ(shm_buf_write(r, big.data(), 700, SHM_FRAME_H264_SPS, 0), 0);
    EXPECT_EQ(shm_buf_write(r, big.data(), 20, SHM_FRAME_H265_PPS, 0), 0);
    EXPECT_EQ(shm_buf_write(r, big.data(), 30, SHM_FRAME_H265_VPS, 0), 0);
    EXPECT_EQ(shm_buf_write(r, big.data(), 30, SHM_FRAME_H264_DROP, 0), 0);
    EXPECT_EQ(shm_buf_get_newest_serial(r), 0);
    std::vector<uint8_t> v(SHM_BUF_SET_MAX), s(SHM_BUF_SET_MAX), p(SHM_BUF_SET_MAX);
    int lv, ls, lp;
    shm_buf_get_vpsspspps(r, v.data(), &lv, s.data(), &ls, p.data(), &lp);
    EXPECT_EQ(lv, 30);
    EXPECT_EQ(ls, SHM_BUF_SET_MAX);
    EXPECT_EQ(lp, 20);
    // The setter also bounds what it stores.
    shm_buf_set_vpsspspps(r, 7, big.data(), 600, nullptr, 0, nullptr, -3);
    shm_buf_get_vpsspspps(r, v.data(), &lv, s.data(), &ls, p.data(), &lp);
    EXPECT_EQ(lv, SHM_BUF_SET_MAX);
    EXPECT_EQ(lp, 20);
    EXPECT_EQ(shm_buf_get_profile_level(r), 7);
}

TEST_F(Ring, DummyItemsTakeSpaceAndAreNeverReturned) {
    make(8 * 1024);
    put(1, 100, SHM_FRAME_VIDEO_KEY);
    // 99 only selects the content. 3000 bytes take 3 blocks, but no serial is used, so serial 2
    // remains "not yet".
    ASSERT_EQ(put(99, 3000, SHM_FRAME_DUMMY), 0);
    EXPECT_EQ(shm_buf_get_newest_serial(r), 1);
    EXPECT_EQ(free_blocks(r), 8 - 1 - 3);
    EXPECT_EQ(read_at(r, 0).f.frame_serial, 1);
    EXPECT_EQ(read_at(r, 2).f.result, SHM_ERR_NOT_YET);
}

TEST_F(Ring, ReadSimpleGivesResultCodesAndOnlyFoundFrames) {
    make(8 * 1024);
    int calls = 0;
    // Without captures the lambda converts to a plain function pointer; the counter travels
    // through the user argument.
    auto cb = [](void *u, int32_t, const uint8_t *, int32_t, int32_t, double) { ++*static_cast<int *>(u); };
    EXPECT_EQ(shm_buf_read_frame_simple(r, 0, cb, &calls), SHM_ERR_NOT_YET);
    put(1, 10, SHM_FRAME_VIDEO_KEY);
    EXPECT_EQ(shm_buf_read_frame_simple(r, 1, cb, &calls), 0);
    EXPECT_EQ(shm_buf_read_frame_simple(r, -7, cb, &calls), SHM_ERR_OVER_WRITE);
    // Three reads on a valid ring but one callback: here a miss is told by the return value alone,
    // unlike shm_buf_read_frame.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shm_buf_read_frame_simple(nullptr, 1, cb, &calls), -1);
}

TEST_F(Ring, ReaderSkipsWithoutCallbackWhileWriterHoldsTheLock) {
    make(8 * 1024);
    put(1, 10, SHM_FRAME_VIDEO_KEY);
    shm_buf_hold_as_writer(r);
    // Runs on the same thread that holds the lock, so a reader that waited for it would never
    // return.
    Got g = read_at(r, 1);
    shm_buf_release_as_writer(r);
    // No callback at all, which differs from "not yet", where the callback runs once with an error
    // code.
    EXPECT_EQ(g.calls, 0);
    EXPECT_EQ(read_at(r, 1).calls, 1);
}

TEST_F(Ring, ReaderCountNeverGoesBelowZero) {
    make(4096);
    EXPECT_EQ(shm_buf_add_reader(r), 1);
    EXPECT_EQ(shm_buf_add_reader(r), 2);
    EXPECT_EQ(shm_buf_remove_reader(r), 1);
    EXPECT_EQ(shm_buf_remove_reader(r), 0);
    // An extra remove stays at 0, so a later add counts from 1 again.
    EXPECT_EQ(shm_buf_remove_reader(r), 0);
    EXPECT_EQ(shm_buf_reader_count(r), 0);
    EXPECT_EQ(shm_buf_add_reader(nullptr), -1);
}

// ---- parameter sets learned from the stream ----

const std::vector<uint8_t> kSps264 = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0xAC, 0xD9, 0x40};
// Each sample is one H.264 NAL unit behind a start code. The low five bits of the next byte give
// its type: 0x68 is 8 (PPS), 0x06 is 6 (SEI), 0x09 is 9 (AUD) and 0x65 is 5 (IDR slice).
const std::vector<uint8_t> kPps264 = {0, 0, 0, 1, 0x68, 0xEB, 0xE3, 0xCB};
const std::vector<uint8_t> kSei264 = {0, 0, 0, 1, 0x06, 0x05, 0x01, 0x80};
const std::vector<uint8_t> kAud264 = {0, 0, 0, 1, 0x09, 0xF0};
const std::vector<uint8_t> kIdr264 = {0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33};

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Ring plus raw frame writes and a copy of the stored parameter sets. The three vectors are only
// as fresh as the last call to sets().
struct Learn : Ring {
    std::vector<uint8_t> sps, pps, vps;
    void write(const std::vector<uint8_t> &f, int type = SHM_FRAME_VIDEO_KEY) {
        ASSERT_EQ(shm_buf_write(r, f.data(), (int)f.size(), type, 0), 0);
    }
    // The getter is told no capacity, so each buffer is given the maximum size first and cut to
    // the reported length afterwards. A set that was not stored ends up as an empty vector.
    void sets() {
        sps.assign(SHM_BUF_SET_MAX, 0);
        pps.assign(SHM_BUF_SET_MAX, 0);
        vps.assign(SHM_BUF_SET_MAX, 0);
        int lv = 0, ls = 0, lp = 0;
        shm_buf_get_vpsspspps(r, vps.data(), &lv, sps.data(), &ls, pps.data(), &lp);
        vps.resize((size_t)lv);
        sps.resize((size_t)ls);
        pps.resize((size_t)lp);
    }
};

TEST_F(Learn, H264SetsAtTheHeadOfAKeyFrameAreLearned) {
    make(64 * 1024);
    shm_buf_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240);
    write(cat({kSps264, kPps264, kIdr264}));
    sets();
    EXPECT_EQ(sps, kSps264);
    EXPECT_EQ(pps, kPps264);
    EXPECT_EQ(shm_buf_get_profile_level(r), 0x64001F);
}

TEST_F(Learn, SeiOrAudBetweenTheSetsDoesNotStopLearning) {
    // second is written only where first cannot complete the sets. The short SPS ends before its
    // three profile bytes, so it does not count and the next key frame supplies a full one.
    struct Case { const char *name; std::vector<uint8_t> first, second; } cases[] = {
        {"sei between", cat({kSps264, kSei264, kPps264, kIdr264}), {}},
        {"aud first", cat({kAud264, kSps264, kPps264, kIdr264}), {}},
        {"pps only in the next key frame", cat({kSps264, kIdr264}), cat({kPps264, kIdr264})},
        {"short sps first", cat({{0, 0, 0, 1, 0x67, 0x64}, kPps264, kIdr264}), cat({kSps264, kPps264, kIdr264})},
        {"three-byte start codes", cat({{0, 0, 1, 0x67, 0x64, 0x00, 0x1F, 0xAC, 0xD9, 0x40}, {0, 0, 1, 0x68, 0xEB, 0xE3, 0xCB}, kIdr264}), {}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        make(64 * 1024);
        shm_buf_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240);
        write(c.first);
        if (!c.second.empty()) {
            // The profile stays 0 until both sets are there, even if the SPS has already been
            // seen.
            EXPECT_EQ(shm_buf_get_profile_level(r), 0);
            write(c.second);
        }
        sets();
        // Also holds for the case with three-byte codes: sets found in a frame are stored behind a
        // four-byte start code.
        EXPECT_EQ(sps, kSps264);
        EXPECT_EQ(pps, kPps264);
        EXPECT_EQ(shm_buf_get_profile_level(r), 0x64001F);
        shm_buf_destroy(r);
        // Without clearing r the teardown would destroy the last ring a second time.
        r = nullptr;
    }
}

TEST_F(Learn, LearningStopsOnceCompleteAndStartsAgainAfterReset) {
    make(64 * 1024);
    shm_buf_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240);
    write(cat({kSps264, kPps264, kIdr264}));
    std::vector<uint8_t> other_sps = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x0A, 0x11};
    // Both sets are already known, so the different SPS in this frame is ignored.
    write(cat({other_sps, kPps264, kIdr264}));
    sets();
    EXPECT_EQ(sps, kSps264);
    shm_buf_reset(r);
    // The reset cleared the media type as well, and without it no sets are learned from frames.
    shm_buf_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240);
    write(cat({other_sps, kPps264, kIdr264}));
    sets();
    EXPECT_EQ(sps, other_sps);
    EXPECT_EQ(shm_buf_get_profile_level(r), 0x42000A);
}

TEST_F(Learn, SetsOfTheOldStreamNeverCompleteTheNewOne) {
    make(64 * 1024);
    shm_buf_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240);
    write(cat({kSps264, kIdr264}));  // the old stream's PPS never came
    shm_buf_reset(r);
    shm_buf_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240);
    write(cat({kPps264, kIdr264}));
    sets();
    EXPECT_TRUE(sps.empty());
    // The new PPS is kept on its own, but the profile stays 0. An SPS left over from before the
    // reset would have completed the pair with data of another stream.
    EXPECT_EQ(pps, kPps264);
    EXPECT_EQ(shm_buf_get_profile_level(r), 0);
}

TEST_F(Learn, SetItemsWithOrWithoutStartCodeCompleteLearning) {
    // Skips the four start-code bytes, leaving the NAL unit alone.
    std::vector<uint8_t> bare_sps(kSps264.begin() + 4, kSps264.end()), bare_pps(kPps264.begin() + 4, kPps264.end());
    struct Case { const char *name; std::vector<uint8_t> sps, pps; } cases[] = {
        {"four-byte code", kSps264, kPps264},
        {"three-byte code", cat({{0, 0, 1}, bare_sps}), cat({{0, 0, 1}, bare_pps})},
        {"no start code", bare_sps, bare_pps},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        make(64 * 1024);
        shm_buf_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240);
        ASSERT_EQ(shm_buf_write(r, c.sps.data(), (int)c.sps.size(), SHM_FRAME_H264_SPS, 0), 0);
        ASSERT_EQ(shm_buf_write(r, c.pps.data(), (int)c.pps.size(), SHM_FRAME_H264_PPS, 0), 0);
        EXPECT_EQ(shm_buf_get_profile_level(r), 0);  // learned with the next frame
        write(std::vector<uint8_t>(kIdr264.begin() + 4, kIdr264.end()));  // even one without a start code
        sets();
        // A typed item comes back in the form it arrived in; no start code is added or widened,
        // unlike sets found inside a frame.
        EXPECT_EQ(sps, c.sps);
        EXPECT_EQ(pps, c.pps);
        EXPECT_EQ(shm_buf_get_profile_level(r), 0x64001F);
        shm_buf_destroy(r);
        r = nullptr;
    }
}

TEST_F(Learn, NothingIsLearnedWithoutVideoTypeOrStartCode) {
    make(64 * 1024);
    write(cat({kSps264, kPps264, kIdr264}));  // media type still 0
    shm_buf_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240);
    std::vector<uint8_t> no_code(kSps264.begin() + 4, kSps264.end());
    // The SPS bytes stand before the first start code, so the scan does not see them as a unit. A
    // typed item needs no code because its type already says what it is.
    write(cat({no_code, kPps264}));
    sets();
    EXPECT_TRUE(sps.empty());
    EXPECT_EQ(shm_buf_get_profile_level(r), 0);
}

TEST_F(Learn, H265KeyFrameYieldsThreeSetsEachWithStartCode) {
    make(64 * 1024);
    shm_buf_set_video_info(r, MEDIA_TYPE_H265, 0, 25, 320, 240);
    std::vector<uint8_t> v = {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF};
    std::vector<uint8_t> s = {0, 0, 0, 1, 0x42, 0x01, 0x01, 0x01, 0x60};
    std::vector<uint8_t> p = {0, 0, 0, 1, 0x44, 0x01, 0xC1, 0x72};
    std::vector<uint8_t> sei = {0, 0, 0, 1, 0x4E, 0x01, 0x05, 0x10};
    std::vector<uint8_t> idr = {0, 0, 0, 1, 0x26, 0x01, 0xAF, 0x09};
    // The SEI between SPS and PPS has to be skipped and must not end up in either set.
    write(cat({v, s, sei, p, idr}));
    sets();
    EXPECT_EQ(vps, v);
    EXPECT_EQ(sps, s);
    EXPECT_EQ(pps, p);
    // For H.265 the value comes from the VPS, bytes 01 0C 01 after its first byte. The same bytes
    // of the SPS would give 0x010101.
    EXPECT_EQ(shm_buf_get_profile_level(r), 0x010C01);
}

TEST_F(Learn, OversizedSetIsLeftOutNotCut) {
    make(64 * 1024);
    shm_buf_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240);
    std::vector<uint8_t> huge = kSps264;
    // 600 bytes exceed SHM_BUF_SET_MAX. A typed item of that size is cut, but a set found in a
    // frame is left out, so the profile stays 0.
    huge.resize(600, 0x11);
    write(cat({huge, kPps264, kIdr264}));
    sets();
    EXPECT_TRUE(sps.empty());
    EXPECT_EQ(shm_buf_get_profile_level(r), 0);
}

}  // namespace

// Cameras aggregate their sets into one packet (STAP-A, H.265 AP); such an item reaches the
// ring typed by its first set, and a stream described without sprop sets has no other source
// for the later ones.
TEST_F(Learn, SetItemCarryingSeveralSetsFillsEachArea) {
    std::vector<uint8_t> v = {0, 0, 0, 1, 0x40, 0x01, 0x0C, 0x01, 0xFF, 0xFF};
    std::vector<uint8_t> s = {0, 0, 0, 1, 0x42, 0x01, 0x01, 0x01, 0x60};
    std::vector<uint8_t> p = {0, 0, 0, 1, 0x44, 0x01, 0xC1, 0x72};
    std::vector<uint8_t> idr = {0, 0, 0, 1, 0x26, 0x01, 0xAF, 0x09};
    // item is one write holding several sets; vps, sps and pps are what each area must hold
    // afterwards. The SEI and AUD units in some items must appear in none of them.
    struct Case {
        const char *name;
        int media, item_type;
        std::vector<uint8_t> item, frame, vps, sps, pps;
        int profile;
    } cases[] = {
        {"h264 sps+pps", MEDIA_TYPE_H264, SHM_FRAME_H264_SPS, cat({kSps264, kPps264}), kIdr264, {}, kSps264, kPps264,
         0x64001F},
        {"h264 sps+sei+pps", MEDIA_TYPE_H264, SHM_FRAME_H264_SPS, cat({kSps264, kSei264, kPps264}), kIdr264, {},
         kSps264, kPps264, 0x64001F},
        {"h264 aud+sps+pps", MEDIA_TYPE_H264, SHM_FRAME_H264_SPS, cat({kAud264, kSps264, kPps264}), kIdr264, {},
         kSps264, kPps264, 0x64001F},
        {"h265 vps+sps+pps", MEDIA_TYPE_H265, SHM_FRAME_H265_VPS, cat({v, s, p}), idr, v, s, p, 0x010C01},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        make(64 * 1024);
        shm_buf_set_video_info(r, c.media, 0, 25, 320, 240);
        ASSERT_EQ(shm_buf_write(r, c.item.data(), (int)c.item.size(), c.item_type, 0), 0);
        // This frame carries no sets, so whatever is stored came from the item; the frame only
        // triggers the completion, as the profile is worked out with the next frame.
        write(c.frame);
        sets();
        EXPECT_EQ(vps, c.vps);
        EXPECT_EQ(sps, c.sps);
        EXPECT_EQ(pps, c.pps);
        EXPECT_EQ(shm_buf_get_profile_level(r), c.profile);
        shm_buf_destroy(r);
        r = nullptr;
    }
}

TEST_F(Ring, FrameLengthNearTheIntLimitIsRefusedWithoutOverflow) {
    make(16 * 1024);
    uint8_t byte = 0;
    // Rounding up to blocks by adding 1023 would overflow an int for the first two lengths:
    // INT_MAX - 1000 + 1023 is 23 too many. The third is the ordinary case of one byte over the
    // area.
    for (int len : {INT_MAX, INT_MAX - 1000, 16 * 1024 + 1}) {
        SCOPED_TRACE(len);
        // Only one byte stands behind the pointer, so the length has to be refused before any data
        // is read.
        EXPECT_EQ(shm_buf_write(r, &byte, len, SHM_FRAME_VIDEO_KEY, 0), SHM_ERR_TOO_BIG);
        EXPECT_EQ(shm_buf_get_newest_serial(r), 0);
    }
}
