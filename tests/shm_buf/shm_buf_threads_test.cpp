// One writer and three readers on one ring: no reader may ever see a torn frame
// (bytes of two writes mixed, or a size that does not match its serial). Built with
// -DVS_TSAN=ON this is also the data-race check of the ring's locking.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "shm_buf.h"

namespace {

int frame_len(int serial) { return 16 + (serial * 2654435761u) % 6000; }

void fill(std::vector<uint8_t> &v, int serial) {
    int len = frame_len(serial);
    v.resize((size_t)len);
    memcpy(v.data(), &serial, sizeof serial);
    memcpy(v.data() + 4, &len, sizeof len);
    for (int i = 8; i < len; i++) v[(size_t)i] = (uint8_t)(serial ^ (i * 13));
}

struct Reader {
    int pos = -1;
    long frames = 0, torn = 0, misses = 0, skipped_busy = 0;
    int last = 0;
};

void on_frame(void *user, const shm_frame_t *f) {
    Reader *rd = static_cast<Reader *>(user);
    if (f->result == SHM_ERR_OVER_WRITE) {
        rd->misses++;
        rd->pos = 0;
        return;
    }
    if (f->result != 0) return;
    int serial = 0, len = 0;
    memcpy(&serial, f->frame_data, 4);
    memcpy(&len, f->frame_data + 4, 4);
    bool ok = serial == f->frame_serial && len == f->frame_size && len == frame_len(serial);
    for (int i = 8; ok && i < len; i++) ok = f->frame_data[i] == (uint8_t)(serial ^ (i * 13));
    if (!ok) rd->torn++;
    rd->frames++;
    rd->last = f->frame_serial;
    rd->pos = f->frame_serial + 1;
}

TEST(RingThreads, NoReaderEverSeesATornFrame) {
    const int kFrames = 20000;
    shm_buf_t *r = shm_buf_create(256 * 1024);
    ASSERT_NE(r, nullptr);
    std::atomic<bool> done{false};
    std::vector<Reader> readers(3);
    std::vector<std::thread> threads;
    for (auto &rd : readers) {
        threads.emplace_back([&, p = &rd] {
            while (!done.load(std::memory_order_acquire) || p->last < kFrames) {
                int before = p->pos;
                long seen = p->frames + p->misses;
                shm_buf_read_frame(r, p->pos, on_frame, p);
                if (seen == p->frames + p->misses && before == p->pos) {
                    if (done.load(std::memory_order_acquire) && p->last >= kFrames) break;
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<uint8_t> buf;
    for (int s = 1; s <= kFrames; s++) {
        fill(buf, s);
        ASSERT_EQ(shm_buf_write(r, buf.data(), (int)buf.size(), s % 30 == 1 ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO,
                                s / 30.0),
                  0);
    }
    done.store(true, std::memory_order_release);
    for (auto &t : threads) t.join();
    for (auto &rd : readers) {
        EXPECT_EQ(rd.torn, 0);
        EXPECT_GT(rd.frames, 0);
        EXPECT_EQ(rd.last, kFrames);
    }
    shm_buf_destroy(r);
}

}  // namespace
