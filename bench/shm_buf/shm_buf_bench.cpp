// Ring write and read cost per frame, and how often readers miss frames with one
// writer and three readers. Run by hand: shm_buf_bench
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "shm_buf.h"

namespace {

using Clock = std::chrono::steady_clock;

// Averages the time since t0 over n operations, so n must be above zero.
double ns_since(Clock::time_point t0, long n) {
    return std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / (double)n;
}

void noop(void *user, const shm_frame_t *f) {
    if (f->result == 0) ++*static_cast<long *>(user);
}

// Times all writes first and then all reads on the same ring, so neither loop disturbs the other's
// figure.
void single_thread(const char *name, int ring_size, int frame_size, long n) {
    shm_buf_t *r = shm_buf_create(ring_size);
    std::vector<uint8_t> frame((size_t)frame_size, 0x5A);
    auto t0 = Clock::now();
    for (long i = 0; i < n; i++)
        shm_buf_write(r, frame.data(), frame_size, i % 30 == 0 ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO, i / 30.0);
    double w = ns_since(t0, n);
    long found = 0;
    int newest = shm_buf_get_newest_serial(r);
    t0 = Clock::now();
    // Cycles through the newest serial and the 19 before it, so the reads don't all hit one frame.
    for (long i = 0; i < n; i++) shm_buf_read_frame(r, newest - (int)(i % 20), noop, &found);
    double rd = ns_since(t0, n);
    // Bytes per nanosecond equal GB/s: 50,000 bytes in 10,000 ns print as 5.00.
    printf("%-28s write %8.0f ns/frame (%6.2f GB/s)   read %5.0f ns/frame\n", name, w, frame_size / w, rd);
    shm_buf_destroy(r);
}

// One reader thread's state; pos is the serial to ask for next, and 0 asks for the newest.
struct Reader {
    int pos = 0;
    long frames = 0, missed = 0, busy = 0;
    bool copy = false;
    std::vector<uint8_t> buf;
};

// Moves pos past a frame only on success; errors other than an overwrite leave it alone, so the
// next poll asks for the same serial again.
void on_frame(void *user, const shm_frame_t *f) {
    Reader *rd = static_cast<Reader *>(user);
    if (f->result == SHM_ERR_OVER_WRITE) {
        rd->pos = 0;  // like a decoder: jump to the newest
        return;
    }
    if (f->result != 0) return;
    if (rd->copy) memcpy(rd->buf.data(), f->frame_data, (size_t)f->frame_size);
    rd->frames++;
    rd->pos = f->frame_serial + 1;
}

// One writer at full speed or at a fixed rate, three readers following every frame.
void contended(const char *name, int ring_size, int frame_size, long n, bool copy, int fps) {
    shm_buf_t *r = shm_buf_create(ring_size);
    std::atomic<bool> done{false};
    // Sized once, because the threads keep pointers to the elements.
    std::vector<Reader> readers(3);
    std::vector<std::thread> threads;
    for (auto &rd : readers) {
        rd.copy = copy;
        rd.buf.resize((size_t)frame_size);
        threads.emplace_back([&, p = &rd] {
            while (!done.load(std::memory_order_relaxed)) {
                int before = p->pos;
                long got = p->frames;
                shm_buf_read_frame(r, p->pos, on_frame, p);
                // An overwrite changes pos without adding a frame, so both must be unchanged
                // before the poll counts as idle and yields.
                if (got == p->frames && before == p->pos) {
                    p->busy++;
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<uint8_t> frame((size_t)frame_size, 0x5A);
    auto t0 = Clock::now();
    auto next = t0;
    for (long i = 0; i < n; i++) {
        shm_buf_write(r, frame.data(), frame_size, i % 30 == 0 ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO, 0);
        if (fps) {
            // Deadlines advance from the previous deadline, not from now, so write time doesn't
            // lower the rate; at 30 fps the step is 33,333 us.
            next += std::chrono::microseconds(1000000 / fps);
            std::this_thread::sleep_until(next);
        }
    }
    // With a fixed rate this includes the sleeps, so 30 fps shows about 33 million ns per frame.
    double w = ns_since(t0, n);
    // Readers stop at their next check without draining the ring, so frames still unread count as
    // missed. The joins must precede the sums and the destroy, since the threads use both.
    done = true;
    for (auto &t : threads) t.join();
    long frames = 0, busy = 0;
    for (auto &rd : readers) frames += rd.frames, busy += rd.busy;
    long want = 3 * n;  // every reader should see every frame
    printf("%-30s writer %8.0f ns/frame   readers got %ld of %ld, miss rate %.3f%%\n", name, w, frames, want,
           100.0 * (double)(want - frames) / (double)want);
    shm_buf_destroy(r);
}

}  // namespace

int main() {
    printf("single thread\n");
    single_thread("video 50 KB, 1.8 MB ring", 1843200, 50000, 200000);
    single_thread("video 200 KB, 3 MB ring", 3145728, 200000, 50000);
    single_thread("audio 800 B, 64 KB ring", 65536, 800, 1000000);
    printf("1 writer, 3 readers\n");
    contended("50 KB full speed, no copy", 1843200, 50000, 200000, false, 0);
    contended("800 B full speed, copy", 65536, 800, 1000000, true, 0);
    contended("50 KB at 30 fps, copy", 1843200, 50000, 150, true, 30);
    contended("50 KB at 1000 fps, copy", 1843200, 50000, 3000, true, 1000);
    // The ring has room for at most 36 such frames, so a reader falling about 3.6 ms behind loses
    // some.
    contended("50 KB at 10000 fps, copy", 1843200, 50000, 30000, true, 10000);
    return 0;
}
