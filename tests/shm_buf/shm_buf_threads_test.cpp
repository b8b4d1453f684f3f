// One writer and three readers on one ring: no reader may ever see a torn frame
// (bytes of two writes mixed, a size that does not match its serial, or a frame of
// another stream than the ring's reset count says). Built with -DVS_TSAN=ON this is
// also the data-race check of the ring's locking.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "shm_buf.h"

namespace {

const int kStreams = 3;  // the writer resets the ring between streams, like a reconnect

int frame_len(int serial) { return 16 + (serial * 2654435761u) % 6000; }
uint8_t body(int stream, int serial, int i) { return (uint8_t)(serial ^ (i * 13) ^ (stream << 5)); }

void fill(std::vector<uint8_t> &v, int stream, int serial) {
    int len = frame_len(serial);
    v.resize((size_t)len);
    memcpy(v.data(), &serial, 4);
    memcpy(v.data() + 4, &len, 4);
    memcpy(v.data() + 8, &stream, 4);
    for (int i = 12; i < len; i++) v[(size_t)i] = body(stream, serial, i);
}

struct Reader {
    int pos = -1, stream = 0;
    long frames = 0, torn = 0, misses = 0;
    int last = 0;
};

void on_frame(void *user, const shm_frame_t *f) {
    Reader *rd = static_cast<Reader *>(user);
    if (f->reset_count != rd->stream) {  // a new stream: follow it from its newest frame
        rd->stream = f->reset_count;
        rd->pos = 0;
        rd->last = 0;
        return;
    }
    if (f->result == SHM_ERR_OVER_WRITE) {
        rd->misses++;
        rd->pos = 0;
        return;
    }
    if (f->result != 0) return;
    int serial = 0, len = 0, stream = -1;
    memcpy(&serial, f->frame_data, 4);
    memcpy(&len, f->frame_data + 4, 4);
    memcpy(&stream, f->frame_data + 8, 4);
    bool ok = serial == f->frame_serial && len == f->frame_size && len == frame_len(serial) && stream == rd->stream;
    for (int i = 12; ok && i < len; i++) ok = f->frame_data[i] == body(stream, serial, i);
    if (!ok) rd->torn++;
    rd->frames++;
    rd->last = f->frame_serial;
    rd->pos = f->frame_serial + 1;
}

TEST(RingThreads, NoReaderEverSeesATornFrame) {
    const int kFrames = 10000;  // per stream
    shm_buf_t *r = shm_buf_create(256 * 1024);
    ASSERT_NE(r, nullptr);
    std::atomic<bool> done{false};
    std::vector<Reader> readers(3);
    std::vector<std::thread> threads;
    for (auto &rd : readers) {
        threads.emplace_back([&, p = &rd] {
            // Until the writer is done and this reader has the last frame of the last stream.
            while (!(done.load(std::memory_order_acquire) && p->stream == kStreams - 1 && p->last >= kFrames)) {
                int before = p->pos;
                long seen = p->frames + p->misses;
                shm_buf_read_frame(r, p->pos, on_frame, p);
                if (seen == p->frames + p->misses && before == p->pos) std::this_thread::yield();
            }
        });
    }
    std::vector<uint8_t> buf;
    for (int stream = 0; stream < kStreams; stream++) {
        if (stream > 0) {
            ASSERT_EQ(shm_buf_reset(r), 0);
        }
        for (int s = 1; s <= kFrames; s++) {
            fill(buf, stream, s);
            ASSERT_EQ(shm_buf_write(r, buf.data(), (int)buf.size(), s % 30 == 1 ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO,
                                    s / 30.0),
                      0);
        }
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
