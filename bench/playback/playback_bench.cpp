// Playback figures, run by hand: playback_bench [quick]
//  - CPU of 4 camera playbacks of a 1080p recording served by GStreamer's RTSP server,
//    next to 4 `ffmpeg -i rtsp://... -f null -` decoding the same recording in the same run;
//  - seek latency: from the seek request to the first picture of the new place, on the fake
//    camera's playback (the cameras' own seek text).
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../common/bench_cpu.h"
#include "gst_rtsp_server.h"
#include "ipc_dev_playback.h"
#include "ipc_dev_sdk.h"
#include "media_util.h"
#include "playback_face.h"

using namespace media_test;
using Clock = std::chrono::steady_clock;

namespace {

// Measures two things about camera playback: the CPU that four playbacks of one recording cost
// beside four ffmpeg processes, and the time from a seek to its picture. Decoded pictures reach
// the static callback, which finds its Counter through the user pointer, updates it under the
// mutex and wakes the bench thread waiting on the condition variable. The seek part recognises a
// picture by its md5, so it turns hashing on before the playback exists. The SDK is initialised
// before both parts and released after them.
struct Counter {
    std::mutex m;
    std::condition_variable cv;
    int pictures = 0;
    std::string last;  // md5 of the last picture, when asked for
    bool hashing = false;
    Clock::time_point lastAt;
    static void video(const tStreamVideoFrame *f, void *u) {
        Counter *c = static_cast<Counter *>(u);
        // Hashed before the lock is taken, so a waiting thread is not held up by it. The CPU
        // comparison leaves hashing off, which keeps md5 work out of its figures.
        std::string md5 = c->hashing ? picture_md5(f->data, f->linesize, f->width, f->height) : "";
        std::lock_guard<std::mutex> g(c->m);
        c->pictures++;
        c->last = md5;
        c->lastAt = Clock::now();
        c->cv.notify_all();
    }
};

tIPCDev camera(const std::string &address) {
    tIPCDev dev{};
    dev.channel = -1;
    // An address longer than the field is cut, and the result is still terminated.
    snprintf(dev.address, sizeof dev.address, "%s", address.c_str());
    return dev;
}

void parallel_cpu(const TempDir &dir, int seconds) {
    std::string clip = dir.file("rec.mp4");
    // The clip runs at 25 frames a second, so 4 seconds give 100 frames and 10 seconds give 250.
    int frames = seconds * 25;
    run("ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=25 -frames:v " + std::to_string(frames) +
        " -c:v libx264 -preset veryfast -bf 0 -g 50 -pix_fmt yuv420p '" + clip + "'");
    vs_test::GstRtspServer::Options o;
    o.address = vs_test::private_loopback_address();
    // The same 554 is written into the URL below for ffmpeg, so the two have to change together.
    o.port = 554;
    o.clips = {{"/rec/a.mp4", clip}};
    vs_test::GstRtspServer server(o);
    if (!server.port()) {
        printf("  GStreamer's RTSP server did not start\n");
        return;
    }
    std::string url = "rtsp://" + o.address + ":554/rec/a.mp4";
    const int n = 4;
    // The system adds a child's CPU to RUSAGE_CHILDREN once it has been waited for. Taking the
    // start value here keeps children reaped earlier out of ffmpeg's figure.
    double ffCpu0 = cpu_seconds(RUSAGE_CHILDREN), ourCpu0 = cpu_seconds(RUSAGE_SELF);
    auto t0 = Clock::now();
    std::vector<pid_t> ffmpegs;
    for (int i = 0; i < n; i++) {
        pid_t pid = fork();
        if (pid == 0) {
            execlp("ffmpeg", "ffmpeg", "-nostdin", "-v", "error", "-rtsp_transport", "tcp", "-i", url.c_str(), "-f",
                   "null", "-", (char *)nullptr);
            // Reached when ffmpeg could not be started; _exit ends the forked copy without running
            // the parent's exit handlers or flushing its copied output buffers.
            _exit(127);
        }
        ffmpegs.push_back(pid);
    }
    // Sized once and never resized: a Counter holds a mutex and cannot be moved, and each playback
    // is given the address of its element.
    std::vector<Counter> counters(n);
    std::vector<tIPCPlaybackMng *> playbacks;
    tIPCDev dev = camera(o.address);
    for (int i = 0; i < n; i++) {
        tStreamCallback cb{Counter::video, nullptr, nullptr, &counters[i]};
        playbacks.push_back(ipc_dev_playback_create(&dev, &cb, "rec/a.mp4"));
        ipc_dev_playback_play_video(playbacks.back(), 1);
    }
    // Ours end when their pictures stop (the recording's end; the decoder keeps its last few).
    for (Counter &c : counters) {
        std::unique_lock<std::mutex> g(c.m);
        // For 100 frames the wait ends at 97 pictures. The result is not checked: a playback that
        // stalls runs into the timeout and shows up as a lower picture total.
        c.cv.wait_for(g, std::chrono::seconds(seconds + 20), [&] { return c.pictures >= frames - 3; });
    }
    double ourWall = std::chrono::duration<double>(Clock::now() - t0).count();
    // Read before the playbacks are deleted, so closing them is not part of our CPU figure.
    double ourCpu = cpu_seconds(RUSAGE_SELF) - ourCpu0;
    for (tIPCPlaybackMng *pb : playbacks) ipc_dev_playback_delete(pb);
    // Has to come before the second RUSAGE_CHILDREN reading, which would otherwise miss the ffmpeg
    // processes.
    for (pid_t pid : ffmpegs) waitpid(pid, nullptr, 0);
    double ffWall = std::chrono::duration<double>(Clock::now() - t0).count();
    double ffCpu = cpu_seconds(RUSAGE_CHILDREN) - ffCpu0;
    int pictures = 0;
    for (Counter &c : counters) pictures += c.pictures;
    printf("  4 playbacks of a 1080p H.264 recording (%d pictures each, %d s), the same run:\n", frames, seconds);
    // With 2 s of CPU over 10 s and 1000 pictures this prints 20% of a core and 2 ms per picture.
    // The max keeps the division valid when no picture came.
    printf("    ours:   %d pictures, %.2f s CPU (%.1f%% of one core over %.1f s, %.2f ms per picture)\n", pictures, ourCpu,
           ourCpu / ourWall * 100, ourWall, ourCpu * 1000 / std::max(1, pictures));
    printf("    ffmpeg: 4 x `ffmpeg -i rtsp://... -f null -`, %.2f s CPU (%.1f%% of one core over %.1f s, %.2f ms per picture)\n",
           ffCpu, ffCpu / ffWall * 100, ffWall, ffCpu * 1000 / (4.0 * frames));
}

void seek_latency(const TempDir &dir, int seeks) {
    std::string es = dir.file("seek.h264");
    // 750 frames at 25 a second make 30 seconds, with a key frame each second.
    make_stream(es, "-c:v libx264 -preset veryfast -bf 0 -g 25 -x264-params aud=1 -f h264", 750, 1280, 720, 25);
    std::vector<AccessUnit> aus = split_access_units(read_file(es), false);
    std::vector<std::string> md5s = ffmpeg_md5s("", es);
    std::vector<vs::test::CameraPlaybackFace::Frame> frames;
    for (const AccessUnit &au : aus) frames.push_back({au.bytes, au.key});
    std::string address = vs_test::private_loopback_address();
    vs::test::CameraPlaybackFace cam(frames, 25, address, 554);
    // The md5 list is indexed by frame number below, so it must have exactly one entry per frame.
    if (!cam.port() || md5s.size() != frames.size()) {
        printf("  the fake camera did not start\n");
        return;
    }
    Counter c;
    c.hashing = true;
    tIPCDev dev = camera(address);
    tStreamCallback cb{Counter::video, nullptr, nullptr, &c};
    tIPCPlaybackMng *pb = ipc_dev_playback_create(&dev, &cb, "rec/a.mp4");
    ipc_dev_playback_play_video(pb, 1);
    {
        std::unique_lock<std::mutex> g(c.m);
        // Lets the playback get going, so that start-up time does not fall into the first seek.
        c.cv.wait_for(g, std::chrono::seconds(20), [&] { return c.pictures >= 10; });
    }
    std::vector<double> ms;
    for (int i = 0; i < seeks; i++) {
        // Gives 2, 9, 16, 23, 4 and so on, always within 2 to 27, so the highest index used is 27
        // x 25 = 675 of 750. The step of 7 repeats no second within 26 seeks, so each seek of a
        // run has its own target picture.
        int second = 2 + (i * 7) % 26;  // key frames every second: the picture of frame 25 x second
        const std::string &want = md5s[(size_t)second * 25];
        auto t0 = Clock::now();
        if (ipc_dev_playback_seek(pb, second) != 0) continue;
        std::unique_lock<std::mutex> g(c.m);
        // The callback's own time stamp is used, which leaves out the delay until this thread
        // wakes. A seek that is refused or times out adds no sample.
        if (c.cv.wait_for(g, std::chrono::seconds(10), [&] { return c.last == want; }))
            ms.push_back(std::chrono::duration<double, std::milli>(c.lastAt - t0).count());
    }
    ipc_dev_playback_delete(pb);
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        printf("  no seek reached its picture\n");
        return;
    }
    // With an even number of samples the median is the upper of the middle two: for 20 it is the
    // eleventh.
    printf("  seek latency, 720p at 25 fps, request to the first picture of the new place: %zu seeks, median %.0f ms, "
           "min %.0f ms, max %.0f ms\n",
           ms.size(), ms[ms.size() / 2], ms.front(), ms.back());
}

}  // namespace

int main(int argc, char **argv) {
    bool quick = argc > 1 && strcmp(argv[1], "quick") == 0;
    if (ipc_dev_sdk_init() != 0) return 1;
    TempDir dir;
    printf("playback CPU beside ffmpeg:\n");
    parallel_cpu(dir, quick ? 4 : 10);
    printf("seek:\n");
    seek_latency(dir, quick ? 5 : 20);
    ipc_dev_sdk_uninit();
    return 0;
}
