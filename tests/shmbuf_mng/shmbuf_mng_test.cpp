#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "media_types.h"
#include "shmbuf_mng.h"

namespace {

struct Pool : ::testing::Test {
    void SetUp() override { shmbuf_mng_init(); }
    void TearDown() override { shmbuf_mng_uninit(); }
};

TEST(PoolLadder, SizesByPixelCount) {
    struct { int w, h, size; } cases[] = {
        {1920, 1080, 1843200}, {720, 576, 524288},   {721, 576, 1433600}, {1280, 960, 1433600},
        {2048, 1536, 1843200}, {2592, 1520, 2097152}, {2560, 2000, 2457600}, {3840, 2160, 3145728},
        {4096, 2160, 2457600}, {0, 1080, -1},         {1920, -1, -1},       {65536, 65536, 2457600},
    };
    for (auto c : cases) EXPECT_EQ(shmbuf_mng_calc_video_size(c.w, c.h), c.size) << c.w << "x" << c.h;
}

TEST_F(Pool, ReusesAFreedRingOfTheSameSizeOnly) {
    shm_buf_t *a = shmbuf_mng_alloc(65536);
    shm_buf_t *b = shmbuf_mng_alloc(65536);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(shmbuf_mng_free(a), 0);
    EXPECT_EQ(shmbuf_mng_alloc(524288) == a, false);
    EXPECT_EQ(shmbuf_mng_alloc(65536), a);
    EXPECT_EQ(shmbuf_mng_count(), 3);
    EXPECT_EQ(shmbuf_mng_free(nullptr), 0);
    shm_buf_t *stranger = shm_buf_create(4096);
    EXPECT_EQ(shmbuf_mng_free(stranger), 0);  // unknown ring: nothing changes
    shm_buf_destroy(stranger);
    EXPECT_EQ(shmbuf_mng_alloc(100), nullptr);  // below one block
}

TEST_F(Pool, RingStillReadIsNotHandedToAnotherStream) {
    shm_buf_t *a = shmbuf_mng_alloc(65536);
    shm_buf_add_reader(a);  // a decoder follows it
    shmbuf_mng_free(a);
    shmbuf_mng_reset(a);
    shm_buf_t *b = shmbuf_mng_alloc(65536);
    EXPECT_NE(b, a);
    shm_buf_remove_reader(a);  // the decoder noticed the reset and let go
    EXPECT_EQ(shmbuf_mng_alloc(65536), a);
}

TEST_F(Pool, PutFrameMapsTypesAndReportsWhatTheRingDid) {
    shm_buf_t *r = shmbuf_mng_alloc(8 * 1024);
    shmbuf_mng_reset(r);
    ASSERT_EQ(shmbuf_mng_set_video_info(r, MEDIA_TYPE_H264, 0, 25, 320, 240), 0);
    std::vector<uint8_t> f(3000, 7);
    struct { int rtsp, ring; } map[] = {{RTSP_FRAME_H264_SPS, SHM_FRAME_H264_SPS}, {RTSP_FRAME_H264_PPS, SHM_FRAME_H264_PPS},
                                        {RTSP_FRAME_H265_VPS, SHM_FRAME_H265_VPS}, {RTSP_FRAME_H265_SPS, SHM_FRAME_H265_SPS},
                                        {RTSP_FRAME_H265_PPS, SHM_FRAME_H265_PPS}, {RTSP_FRAME_AUDIO, SHM_FRAME_AUDIO},
                                        {RTSP_FRAME_ALARM_TEXT, SHM_FRAME_AUDIO},  {RTSP_FRAME_VIDEO, SHM_FRAME_VIDEO},
                                        {RTSP_FRAME_VIDEO_KEY, SHM_FRAME_VIDEO_KEY}, {RTSP_FRAME_H265_SEI, SHM_FRAME_DUMMY},
                                        {RTSP_FRAME_SDP, SHM_FRAME_DUMMY},          {99, SHM_FRAME_DUMMY}};
    for (auto m : map) EXPECT_EQ(shmbuf_mng_map_frame_type(m.rtsp), m.ring) << m.rtsp;

    EXPECT_EQ(shmbuf_mng_put_frame(r, f.data(), 3000, RTSP_FRAME_VIDEO_KEY, 1.0), 0);
    EXPECT_EQ(shm_buf_get_newest_serial(r), 1);
    // SEI reaching the writer is stored as a dummy: it takes space, no serial, no reader sees it.
    EXPECT_EQ(shmbuf_mng_put_frame(r, f.data(), 2000, RTSP_FRAME_H265_SEI, 1.0), 0);
    EXPECT_EQ(shm_buf_get_newest_serial(r), 1);
    int freeBlocks = -1;
    shm_buf_get_blocks(r, nullptr, &freeBlocks);
    EXPECT_EQ(freeBlocks, 8 - 3 - 2);
    // A frame larger than the ring is reported, not passed off as stored.
    std::vector<uint8_t> big(8 * 1024 + 1, 1);
    EXPECT_EQ(shmbuf_mng_put_frame(r, big.data(), (int)big.size(), RTSP_FRAME_VIDEO_KEY, 2.0), SHM_ERR_TOO_BIG);
    EXPECT_EQ(shm_buf_get_newest_serial(r), 1);
    EXPECT_EQ(shmbuf_mng_put_frame(nullptr, f.data(), 10, RTSP_FRAME_VIDEO, 0), -1);
    EXPECT_EQ(shmbuf_mng_set_video_info(nullptr, 12, 0, 0, 1, 1), -1);
    int mt = 0;
    EXPECT_EQ(shmbuf_mng_get_video_info(r, &mt, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(mt, MEDIA_TYPE_H264);
}

// Streams that open and close at once on several threads: no ring is ever handed to
// two of them, and freed rings are reused (run under -DVS_TSAN=ON for the locking).
TEST_F(Pool, StreamsOpeningAndClosingAtOnceNeverShareARing) {
    std::atomic<int> shared{0};
    std::vector<std::thread> streams;
    for (int t = 0; t < 4; t++) {
        streams.emplace_back([&shared, t] {
            uint8_t frame[800] = {(uint8_t)t};
            for (int i = 0; i < 500; i++) {
                shm_buf_t *r = shmbuf_mng_alloc(65536);
                if (!r) continue;
                // The stream's own reader: any other holder would show as a count above one.
                if (shm_buf_add_reader(r) != 1) shared++;
                shmbuf_mng_reset(r);
                shmbuf_mng_put_frame(r, frame, sizeof frame, RTSP_FRAME_AUDIO, i);
                shm_buf_remove_reader(r);
                shmbuf_mng_free(r);
            }
        });
    }
    for (auto &t : streams) t.join();
    EXPECT_EQ(shared.load(), 0);
    EXPECT_LE(shmbuf_mng_count(), 4);
}

TEST_F(Pool, UninitFreesTheRingsGivenBackAndTheOthersWhenTheyAre) {
    shm_buf_t *held = shmbuf_mng_alloc(4096);
    ASSERT_NE(held, nullptr);
    shmbuf_mng_free(shmbuf_mng_alloc(8192));
    EXPECT_EQ(shmbuf_mng_count(), 2);
    EXPECT_EQ(shmbuf_mng_uninit(), 0);
    EXPECT_EQ(shmbuf_mng_count(), 0);
    // Its owner (a cloud stream, which the pool's end does not stop) still writes and resets
    // it, then gives it back: the sanitizer build sees a write after free or a leak otherwise.
    const uint8_t frame[16] = {1, 2, 3};
    EXPECT_EQ(shm_buf_write(held, frame, sizeof frame, SHM_FRAME_AUDIO, 1.0), 0);
    EXPECT_EQ(shmbuf_mng_reset(held), 0);
    EXPECT_EQ(shmbuf_mng_free(held), 0);
    EXPECT_EQ(shmbuf_mng_free(held), 0);  // once only: a second give-back finds nothing
}

// A ring that a reader (a stream's decoder whose stream is not closed yet) still follows
// stays readable until that reader lets go, and is freed then, whether its owner gave it
// back before the pool's end or after it: the sanitizer build sees a read after free or a
// leak otherwise.
TEST_F(Pool, ARingStillReadAtTheEndGoesWithItsLastReader) {
    for (bool givenBackFirst : {true, false}) {
        SCOPED_TRACE(givenBackFirst ? "given back before the end" : "given back after the end");
        shmbuf_mng_init();
        shm_buf_t *read = shmbuf_mng_alloc(4096);
        shm_buf_t *unread = shmbuf_mng_alloc(8192);
        ASSERT_NE(read, nullptr);
        ASSERT_NE(unread, nullptr);
        const uint8_t frame[16] = {1, 2, 3};
        ASSERT_EQ(shm_buf_write(read, frame, sizeof frame, SHM_FRAME_AUDIO, 1.0), 0);
        shm_buf_add_reader(read);
        shm_buf_add_reader(read);
        if (givenBackFirst) {
            shmbuf_mng_free(read);
            shmbuf_mng_free(unread);
        }
        EXPECT_EQ(shmbuf_mng_uninit(), 0);
        EXPECT_EQ(shmbuf_mng_count(), 0);
        if (!givenBackFirst) {
            shmbuf_mng_free(read);
            shmbuf_mng_free(unread);
        }
        EXPECT_EQ(shm_buf_get_data_size(read), 4096);
        EXPECT_EQ(shm_buf_remove_reader(read), 1);
        int found = -1;
        shm_buf_read_frame(
            read, SHM_POS_NEWEST, [](void *user, const shm_frame_t *f) { *static_cast<int *>(user) = f->result; },
            &found);
        EXPECT_EQ(found, 0);
        EXPECT_EQ(shm_buf_remove_reader(read), 0);  // the last reader: the ring is gone now
    }
}

// Lets two threads go on together, round after round: each spins until the other has
// arrived too. A thread woken from a blocking wait starts long after the other, so it
// blocks only when the other has not come within a spin's time (it waits for a core on a
// busy machine): that round races no more, but its core goes to the other thread.
class StartTogether {
  public:
    void arrive_and_wait() {
        const int round = round_.load();
        if (arrived_.fetch_add(1) == 1) {  // the second: both go
            arrived_.store(0);
            round_.store(round + 1);
            if (sleepers_.load() > 0) {
                std::lock_guard<std::mutex> lk(mu_);
                wake_.notify_one();
            }
            return;
        }
        for (int spins = 0; spins < 20000; spins++)
            if (round_.load() != round) return;
        std::unique_lock<std::mutex> lk(mu_);
        sleepers_++;
        wake_.wait(lk, [&] { return round_.load() != round; });
        sleepers_--;
    }

  private:
    std::atomic<int> arrived_{0};
    std::atomic<int> round_{0};
    // Seq_cst with round_: the waker sees the sleeper, or the sleeper sees the new round.
    // A count, as the woken thread may leave its wait only after the other has begun one.
    std::atomic<int> sleepers_{0};
    std::mutex mu_;
    std::condition_variable wake_;
};

// Stops the calling thread for a signal every 50 us, wherever it is. Between two steps of
// letting go of a ring a thread spends nanoseconds; stopped there for the microseconds
// the other side needs to free the ring, it finds it freed. Left to chance (an interrupt,
// a descheduled core) that happens in about one round in 20000.
class Jostled {
  public:
    Jostled() {
        sigevent ev{};
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = SIGURG;
        ev._sigev_un._tid = gettid();
        EXPECT_EQ(timer_create(CLOCK_MONOTONIC, &ev, &timer_), 0);
        const itimerspec every{{0, 50000}, {0, 50000}};
        EXPECT_EQ(timer_settime(timer_, 0, &every, nullptr), 0);
    }
    ~Jostled() { timer_delete(timer_); }
    Jostled(const Jostled &) = delete;
    Jostled &operator=(const Jostled &) = delete;

  private:
    timer_t timer_{};
};

// The pool's end and the last reader's detach at the same moment free the ring exactly once.
// Each round starts both calls together; one that touches the ring after the other freed it
// is ASan's report (TSan checks only the first KiB of a freed block; the reader count lies
// further in).
TEST(PoolEnd, OwnerAndLastReaderRacingFreeTheRingOnce) {
    struct sigaction nothing {}, before{};
    nothing.sa_handler = [](int) {};
    nothing.sa_flags = SA_RESTART;
    ASSERT_EQ(sigaction(SIGURG, &nothing, &before), 0);
    // 5000 rounds, a hundred at a time: each batch's rings are made first, so that its
    // rounds follow each other closely and both threads reach each start together.
    for (int batch = 0; batch < 50; batch++) {
        std::vector<shm_buf_t *> rings(100);
        for (shm_buf_t *&r : rings) {
            r = shm_buf_create(4096);
            ASSERT_NE(r, nullptr);
            shm_buf_add_reader(r);
        }
        StartTogether start;
        std::thread reader([&] {
            Jostled jostled;
            for (shm_buf_t *r : rings) {
                start.arrive_and_wait();
                shm_buf_remove_reader(r);
            }
        });
        {
            Jostled jostled;
            for (shm_buf_t *r : rings) {
                start.arrive_and_wait();
                shm_buf_destroy_when_unread(r);
            }
        }
        reader.join();
    }
    sigaction(SIGURG, &before, nullptr);
}

}  // namespace
