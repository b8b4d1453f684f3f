// Cloud data path figures, run by hand: p2p_bench [seconds]
//  - frames per second from the cloud library's callback into the device rings for 8
//    concurrent live handles of 4K H.265, with the CPU the process spent;
//  - the handle-node lookup every callback makes, per call, from 1 to 8 threads at once
//    while the 8 streams run (contention on the node list).
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../common/bench_cpu.h"
#include "cloud_face.h"
#include "linkv_stream_control.h"
#include "p2p_dev_sdk.h"
#include "p2p_dev_session.h"
#include "p2p_dev_stream.h"
#include "shmbuf_mng.h"

using Clock = std::chrono::steady_clock;

namespace {

const int kHandles = 8;

// Encodes the clip once and cuts it into access units, which all handles then share. The options
// give a raw stream with a key frame at least every 15 pictures, a delimiter before each access
// unit, and no B-frames, so decoding order is display order.
std::vector<linkv_control::MediaFrame> material(const media_test::TempDir& dir) {
    std::string path = dir.file("uhd.hevc");
    if (!media_test::make_stream(path, "-c:v libx265 -preset ultrafast -g 15 -x265-params aud=1:bframes=0:log-level=error -f hevc",
                                 30, 3840, 2160, 25)) {
        fprintf(stderr, "ffmpeg could not make the 4K H.265 material\n");
        exit(1);
    }
    return vs::test::cloud_video_frames(media_test::split_access_units(media_test::read_file(path), true), true, 25);
}

// Runs the lookup in a tight loop on the given number of threads and returns the mean time one
// call takes its caller. Each thread starts at a different handle and steps through them all, so
// with 8 handles thread 2 visits 2, 3 and so on, wrapping from 7 to 0.
double lookupNs(int threads, const std::vector<int>& handles, double seconds) {
    std::atomic<bool> stop{false};
    std::atomic<long long> calls{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Counted locally and added to the shared total once at the end, so the threads do not
            // contend on the counter and distort the figure.
            long long n = 0;
            while (!stop.load(std::memory_order_relaxed)) {
                // A null frame: the node is found and released, nothing is written.
                p2p_stream_on_data(handles[(size_t)(n + t) % handles.size()], nullptr);
                ++n;
            }
            calls += n;
        });
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    stop = true;
    // The joins come before calls is read; until a thread has ended, its count is not in the
    // total.
    for (auto& th : pool) th.join();
    double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    // Thread time divided by calls: 4 threads making 10,000,000 calls in 2.5 s give 2.5e9 * 4 /
    // 1e7 = 1000 ns.
    return elapsed * 1e9 * threads / (double)calls.load();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? atof(argv[1]) : 5.0;
    media_test::TempDir dir;
    auto frames = material(dir);
    size_t bytes = 0;
    for (const auto& f : frames) bytes += f.bytes.size();
    printf("material: %zu frames of 3840x2160 H.265, %.1f KiB per frame\n", frames.size(),
           bytes / 1024.0 / (double)frames.size());

    // The rings are set up before any device exists and taken down last, after the devices are
    // deleted and the session is closed.
    shmbuf_mng_init();
    tP2pSessionRequest req{};
    if (p2p_dev_session_open(&req) != LINKV_CODE_OK) return 1;
    std::vector<tP2pDev*> devs;
    for (int i = 0; i < kHandles; ++i) {
        std::string id = "uhd-" + std::to_string(i);
        linkv_control::add_device(linkv_control::make_entry(id, id));
        linkv_control::set_live_media(id, frames, linkv_control::Pace::AsFast, 0);
    }
    // Comes after all the devices are registered with the fake cloud and before they are created
    // by id below.
    p2p_dev_refresh();
    for (int i = 0; i < kHandles; ++i) {
        tP2pDev* d = p2p_dev_create(("uhd-" + std::to_string(i)).c_str());
        p2p_dev_stream_start(d, 0);
        devs.push_back(d);
    }
    std::vector<int> handles;
    for (int i = 0; i < kHandles; ++i) {
        // A stream's handle may not be open yet when its start returns, so this yields until one
        // appears.
        std::string id = "uhd-" + std::to_string(i);
        while (linkv_control::open_handles(id).empty()) std::this_thread::yield();
        handles.push_back(linkv_control::open_handles(id).front());
    }

    // Sums running totals, so a rate needs the difference of two calls.
    auto count = [&] {
        long long n = 0;
        for (int h : handles) n += linkv_control::delivered(h);
        return n;
    };
    // Items stored in the video rings (pictures and their parameter sets): what reached the
    // decoders' side of the path.
    auto stored = [&] {
        // Adds up the serial of the newest item in each ring instead of counting items, so the
        // difference of two calls is the number stored in between even when older items were
        // overwritten. The lambda captures nothing because it is passed as a plain callback; n
        // reaches it through the user pointer.
        long long n = 0;
        for (tP2pDev* d : devs) {
            pthread_mutex_lock(&d->lock);
            shm_buf_read_frame(
                d->videoRing, SHM_POS_NEWEST,
                [](void* user, const shm_frame_t* f) { *static_cast<long long*>(user) += f->curframe_serial; }, &n);
            pthread_mutex_unlock(&d->lock);
        }
        return n;
    };
    while (stored() == 0) std::this_thread::yield();
    // The baselines are read once something has been stored, and only differences are reported, so
    // the start-up does not count.
    long long before = count(), storedBefore = stored();
    // Covers all threads of the process, the fake cloud's included; a printed 2.00 s per s means
    // two cores kept busy.
    double cpu0 = cpu_seconds(RUSAGE_SELF);
    auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    long long delivered = count() - before, items = stored() - storedBefore;
    double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
    double cpu = cpu_seconds(RUSAGE_SELF) - cpu0;
    // The byte rate is the frame rate times the mean frame size: 1,200 frames/s of 100 KiB would
    // print as 117 MiB/s.
    printf("data path, %d handles of 4K H.265: %.0f frames/s in all (%.0f per handle), %.0f MiB/s, CPU %.2f s per s\n",
           kHandles, delivered / elapsed, delivered / elapsed / kHandles,
           delivered / elapsed * (double)bytes / (double)frames.size() / 1048576.0, cpu / elapsed);
    printf("ring items stored: %.0f per s (pictures and the sets of key frames)\n", items / elapsed);

    // The streams are still running here, so the lookups compete with their callbacks. Each thread
    // count gets half the measuring time, 2.5 s by default.
    for (int threads : {1, 2, 4, 8})
        printf("node lookup with %d thread(s) beside the streams: %.0f ns per call\n", threads,
               lookupNs(threads, handles, seconds / 2));

    // Each stream is stopped before its device is deleted, and the session closes only when no
    // device is left.
    for (tP2pDev* d : devs) {
        p2p_dev_stream_stop(d);
        p2p_dev_delete(d);
    }
    p2p_dev_session_close();
    shmbuf_mng_uninit();
    return 0;
}
