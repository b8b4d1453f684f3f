/*
 * Feeds G.711 frames through a ring to the audio decoder and compares the PCM that reaches its
 * callback with the same codes decoded directly. Frame contents depend on a serial number, so the
 * samples show which frame was played. A decoder is created, given its ring and then started; its
 * callback runs on the decoder's own thread, so results are collected under a mutex and awaited on
 * a condition variable. The last tests call into the decoder while its callback is blocked, or
 * from inside the callback itself.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "ending_owner.h"
#include "event_limit.h"
#include "g711.h"
#include "media_types.h"
#include "shm_buf.h"
#include "thread_names.h"
#include "vs_adecoder.h"
#include "vs_finisher.h"

namespace {

// Code i of a frame is serial * 7 + i * 3, cut to a byte: frame 10 starts with 70, frame 11 with
// 77. Contents repeat after 256 serials, so frames that a test must tell apart have to be closer
// than that.
std::vector<uint8_t> codes_for(int serial, int len = 800) {
    std::vector<uint8_t> v((size_t)len);
    for (int i = 0; i < len; i++) v[(size_t)i] = (uint8_t)(serial * 7 + i * 3);
    return v;
}

struct Pcm {
    std::vector<int16_t> samples;
    int rate;
    int bits;
};

struct Sink {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Pcm> got;
    // The predicate runs with m held and may read got directly, but must not lock m again. The
    // lock is released on return, so tests take it again before they look at the blocks.
    bool wait(std::function<bool()> pred, int ms = vs::test::kEventLimitMs) {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), pred);
    }
};

void on_pcm(void *user, const int16_t *samples, int bytes, int rate, uint8_t bits) {
    Sink *s = static_cast<Sink *>(user);
    std::lock_guard<std::mutex> g(s->m);
    // bytes counts bytes and not samples: 800 codes arrive as 1600 bytes and give 800 samples.
    // They are copied here, so the sink does not depend on the decoder's buffer after the
    // callback.
    s->got.push_back({std::vector<int16_t>(samples, samples + bytes / 2), rate, bits});
    s->cv.notify_all();
}

std::vector<int16_t> decoded(int serial, bool alaw, int len = 800) {
    auto c = codes_for(serial, len);
    std::vector<int16_t> out(c.size());
    for (size_t i = 0; i < c.size(); i++) out[i] = alaw ? g711_alaw2linear(c[i]) : g711_ulaw2linear(c[i]);
    return out;
}

struct Audio : ::testing::Test {
    shm_buf_t *ring = shm_buf_create(65536);
    Sink sink;
    tAudioDecMng *dec = nullptr;
    int serial = 0;
    void write(int n, int len = 800) {
        for (int i = 0; i < n; i++) {
            // Counted up before use, so the first frame of a test is serial 1 and after write(10)
            // the newest is 10. The expected values in the tests rely on this.
            ++serial;
            auto c = codes_for(serial, len);
            ASSERT_EQ(shm_buf_write(ring, c.data(), len, SHM_FRAME_AUDIO, serial * 0.1), 0);
        }
    }
    void start(int period = 10) {
        dec = vs_create_decoder_audio(on_pcm, &sink, period);
        ASSERT_NE(dec, nullptr);
        ASSERT_EQ(vs_decoder_set_shmbuf_audio(dec, ring), 0);
        ASSERT_EQ(vs_start_decoder_audio(dec, 1), 0);
    }
    void TearDown() override {
        // The decoder goes before the ring, since its thread reads from it. The reader count of 0
        // then shows that the delete has also detached the decoder's reader.
        if (dec) {
            EXPECT_EQ(vs_delete_decoder_audio(dec), 0);
        }
        EXPECT_EQ(shm_buf_reader_count(ring), 0);
        shm_buf_destroy(ring);
    }
};

TEST_F(Audio, StartsAtTheNewestFrameAndPlaysOnWithoutReplay) {
    for (bool alaw : {true, false}) {
        SCOPED_TRACE(alaw);
        // The second pass needs an empty ring and serials from 1 again, so that its newest frame
        // at the start is also 10.
        shm_buf_reset(ring);
        serial = 0;
        sink.got.clear();
        // LAN layers record the audio type through the video setter: rate stays 0, readers say 8000.
        shm_buf_set_video_info(ring, alaw ? MEDIA_TYPE_G711A : MEDIA_TYPE_G711U, 8000, 0, 0, 0);
        write(10);
        start();
        // Waits for the first block before writing more. Otherwise the decoder might first look at
        // the ring when 15 is the newest frame, start there and never deliver six blocks.
        ASSERT_TRUE(sink.wait([&] { return sink.got.size() >= 1; }));
        write(5);
        ASSERT_TRUE(sink.wait([&] { return sink.got.size() >= 6; }));
        std::lock_guard<std::mutex> g(sink.m);
        ASSERT_EQ(sink.got.size(), 6u);
        for (size_t i = 0; i < 6; i++) {
            EXPECT_EQ(sink.got[i].samples, decoded(10 + (int)i, alaw)) << i;  // 10, 11, ... 15
            EXPECT_EQ(sink.got[i].rate, 8000);
            EXPECT_EQ(sink.got[i].bits, 16);
        }
        vs_delete_decoder_audio(dec);
        // Cleared so that TearDown does not delete the last pass's decoder a second time.
        dec = nullptr;
    }
}

TEST_F(Audio, LongFramesAreDeliveredWholeInPieces) {
    shm_buf_set_audio_info(ring, MEDIA_TYPE_G711A, 16000, 16);
    write(1, 3000);
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.got.size() >= 3; }));
    // One frame of 3000 codes has to come as exactly three blocks, the first filled to
    // VS_ADECODER_MAX_SAMPLES. Joined in the order of arrival they must equal the whole frame,
    // which shows up a lost, repeated or swapped piece.
    std::lock_guard<std::mutex> g(sink.m);
    ASSERT_EQ(sink.got.size(), 3u);
    std::vector<int16_t> all;
    for (auto &p : sink.got) all.insert(all.end(), p.samples.begin(), p.samples.end());
    EXPECT_EQ(sink.got[0].samples.size(), (size_t)VS_ADECODER_MAX_SAMPLES);
    EXPECT_EQ(all, decoded(1, true, 3000));
    EXPECT_EQ(sink.got[0].rate, 16000);
}

TEST_F(Audio, RingResetIsNoticedAndPlaybackGoesOnWithTheNewStream) {
    shm_buf_set_audio_info(ring, MEDIA_TYPE_G711A, 8000, 16);
    write(30);
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.got.size() >= 1; }));
    shm_buf_reset(ring);  // reconnect: serials start again at 1, below the reader's position
    shm_buf_set_audio_info(ring, MEDIA_TYPE_G711U, 8000, 16);
    // The new frames become 1001 to 1003, while the reader has already reached 30 in the old
    // numbering. If it waited for a number above 30 it would stay silent; it must go to the newest
    // frame, 1003, and decode it as G711U.
    serial = 1000;  // other content
    write(3);
    ASSERT_TRUE(sink.wait([&] { return sink.got.size() >= 2; }));
    std::lock_guard<std::mutex> g(sink.m);
    EXPECT_EQ(sink.got[1].samples, decoded(1003, false));
}

TEST_F(Audio, OverwrittenPositionRestartsAtTheNewest) {
    shm_buf_set_audio_info(ring, MEDIA_TYPE_G711A, 8000, 16);
    write(2);
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.got.size() >= 1; }));
    ASSERT_EQ(vs_start_decoder_audio(dec, 0), 0);  // paused while the ring runs over
    // 200 frames of 800 bytes are 160000 bytes in a ring of 65536, so the position after frame 2
    // is long overwritten. On resuming, the newest frame is 2 + 200 = 202.
    write(200);
    {
        std::lock_guard<std::mutex> g(sink.m);
        sink.got.clear();
    }
    ASSERT_EQ(vs_start_decoder_audio(dec, 1), 0);
    ASSERT_TRUE(sink.wait([&] { return sink.got.size() >= 1; }));
    std::lock_guard<std::mutex> g(sink.m);
    EXPECT_EQ(sink.got[0].samples, decoded(202, true));
}

TEST_F(Audio, OtherCodecsNeverPlayUntilTheRingSaysG711) {
    shm_buf_set_audio_info(ring, MEDIA_TYPE_AAC, 8000, 16);
    write(3);
    start();
    // A passing run waits out this limit in full, so it is a short one of its own and not the long
    // event limit.
    EXPECT_FALSE(sink.wait([&] { return !sink.got.empty(); }, 300));
    shm_buf_set_audio_info(ring, MEDIA_TYPE_G711U, 8000, 16);
    // No frame is written after the codec change: frame 3, already in the ring, must still be
    // played. Frames seen under another codec are thus held back and not used up.
    ASSERT_TRUE(sink.wait([&] { return !sink.got.empty(); }));
    std::lock_guard<std::mutex> g(sink.m);
    EXPECT_EQ(sink.got[0].samples, decoded(3, false));
}

TEST_F(Audio, ArgumentsAndTimerCalls) {
    EXPECT_EQ(vs_start_decoder_audio(nullptr, 1), -1);
    EXPECT_EQ(vs_decoder_set_shmbuf_audio(nullptr, ring), -1);
    EXPECT_EQ(vs_decoder_modify_timeinter_audio(nullptr, 20), -1);
    EXPECT_EQ(vs_decoder_seek_latest_frame_audio(nullptr), -1);
    EXPECT_EQ(vs_delete_decoder_audio(nullptr), -1);
    dec = vs_create_decoder_audio(on_pcm, &sink, 99);
    ASSERT_NE(dec, nullptr);
    EXPECT_EQ(vs_decoder_set_shmbuf_audio(dec, nullptr), -1);
    // The period can be changed only once there is a timer. After the ring is set and a start call
    // is made, even one with 0 that leaves playback paused, the same call succeeds.
    EXPECT_EQ(vs_decoder_modify_timeinter_audio(dec, 40), -1);  // no timer yet
    ASSERT_EQ(vs_decoder_set_shmbuf_audio(dec, ring), 0);
    EXPECT_EQ(shm_buf_reader_count(ring), 1);
    ASSERT_EQ(vs_start_decoder_audio(dec, 0), 0);
    EXPECT_EQ(vs_decoder_modify_timeinter_audio(dec, 40), 0);
    EXPECT_EQ(vs_decoder_seek_latest_frame_audio(dec), 0);
}

// A cloud stream changes its decoder's period while holding the lock that the owner's audio
// callback takes when it switches listening: the change must not wait for the decoder's
// thread, which sits in that callback.
struct LockingOwner {
    std::mutex ownerLock;  // the device's lock of a cloud stream
    std::mutex m;
    std::condition_variable cv;
    bool inside = false;
    int blocks = 0;
};

void on_pcm_taking_the_owner_lock(void *user, const int16_t *, int, int, uint8_t) {
    auto *o = static_cast<LockingOwner *>(user);
    {
        // Reports its arrival under m and lets go of m before it waits for ownerLock. If it kept
        // m, the test could not see inside while it holds ownerLock.
        std::lock_guard<std::mutex> g(o->m);
        o->inside = true;
        o->cv.notify_all();
    }
    std::lock_guard<std::mutex> owner(o->ownerLock);
    std::lock_guard<std::mutex> g(o->m);
    ++o->blocks;
    o->cv.notify_all();
}

// The owner outlives the decoder: TearDown deletes the decoder while the owner is still
// there, whatever the decoder's thread is delivering then.
struct AudioWithLockingOwner : Audio {
    LockingOwner owner;
};

TEST_F(AudioWithLockingOwner, APeriodChangedUnderTheLockItsCallbackWaitsForDoesNotWaitForTheCallback) {
    shm_buf_set_video_info(ring, MEDIA_TYPE_G711A, 8000, 0, 0, 0);
    dec = vs_create_decoder_audio(on_pcm_taking_the_owner_lock, &owner, 10);
    ASSERT_NE(dec, nullptr);
    ASSERT_EQ(vs_decoder_set_shmbuf_audio(dec, ring), 0);
    // Taken before the start, so the very first callback is certain to block on it.
    std::unique_lock<std::mutex> ownerLock(owner.ownerLock);
    ASSERT_EQ(vs_start_decoder_audio(dec, 1), 0);
    write(1);
    {
        std::unique_lock<std::mutex> g(owner.m);
        ASSERT_TRUE(owner.cv.wait_for(g, std::chrono::milliseconds(vs::test::kEventLimitMs), [&] { return owner.inside; }));
    }
    // The decoder's thread now waits for ownerLock, held here.
    std::mutex doneLock;
    std::condition_variable doneCv;
    int result = 1;
    bool done = false;
    // Runs on a thread of its own, so that a change which does block can be timed and reported
    // without hanging the test. It uses the locals above by reference and must be joined before
    // they go.
    std::thread changer([&] {
        int r = vs_decoder_modify_timeinter_audio(dec, 20);
        std::lock_guard<std::mutex> g(doneLock);
        result = r;
        done = true;
        doneCv.notify_all();
    });
    bool returned;
    {
        std::unique_lock<std::mutex> g(doneLock);
        returned = doneCv.wait_for(g, std::chrono::milliseconds(vs::test::kEventLimitMs), [&] { return done; });
    }
    ownerLock.unlock();  // lets a waiting change go too, so that the test ends either way
    changer.join();
    EXPECT_TRUE(returned) << "the period change waited for the decoder's callback";
    EXPECT_EQ(result, 0);
    // Audio goes on, at the new period.
    write(3);
    std::unique_lock<std::mutex> g(owner.m);
    // One block was held in the callback and three frames follow, so exactly 4 shows that none was
    // lost or played twice across the change of period.
    EXPECT_TRUE(owner.cv.wait_for(g, std::chrono::milliseconds(vs::test::kEventLimitMs), [&] { return owner.blocks == 4; }))
        << "the first block and the three written after the change";
}

void end_from_pcm(void *user, const int16_t *, int, int, uint8_t) {
    static_cast<EndingOwner<tAudioDecMng> *>(user)->called_back(true, vs_delete_decoder_audio);
}

// The delete returns at once inside the callback: the pieces of a long frame still to come
// reach nobody, the freed ring is not read (ASan), and the thread ends on the finisher.
TEST(AudioEndedFromItsCallback, NothingIsCalledOrReadAfterTheDeleteAndNoThreadIsLeft) {
    // The Audio fixture is not used, because the owner destroys the ring inside the callback and
    // TearDown would then touch it again.
    EndingOwner<tAudioDecMng> o;
    o.ring = shm_buf_create(65536);
    ASSERT_NE(o.ring, nullptr);
    shm_buf_set_video_info(o.ring, MEDIA_TYPE_G711A, 8000, 0, 0, 0);
    o.dec = vs_create_decoder_audio(end_from_pcm, &o, 10);
    ASSERT_NE(o.dec, nullptr);
    ASSERT_EQ(vs_decoder_set_shmbuf_audio(o.dec, o.ring), 0);
    ASSERT_EQ(vs_start_decoder_audio(o.dec, 1), 0);
    // Three pieces in one frame: the delete comes in the first.
    auto c = codes_for(1, 3 * VS_ADECODER_MAX_SAMPLES);
    ASSERT_EQ(shm_buf_write(o.ring, c.data(), (int)c.size(), SHM_FRAME_AUDIO, 0.1), 0);
    ASSERT_TRUE(o.wait_ended());
    // The delete returns before the decoder's thread has ended, so the drain has to come before
    // the threads are counted. It also keeps o alive until no late callback can reach it.
    vs_finisher_drain();
    EXPECT_EQ(threads_named("AudioDecScher"), 0);
    EXPECT_EQ(threads_named("vs_finisher"), 0);
    std::lock_guard<std::mutex> g(o.m);
    EXPECT_EQ(o.deleteResult, 0);
    EXPECT_EQ(o.after, 0) << "blocks once the delete was asked for";
}

}  // namespace
