// The camera layer against local peers. Run by hand: ./ipc_dev_bench
//   BM_LoginToState0      50 cameras logged in at once on GStreamer's RTSP server, time until
//                         every main stream has its description (state 0)
//   BM_LiveStreamIntoRing frames per second one playing camera writes into its rings from
//                         GStreamer (live source: 25 video frames/s, G.711 audio), with the
//                         process CPU time per second
//   BM_BurstIntoRing      how fast a session takes frames the scripted server sends at once
//   BM_VxpRoundTrip       one VXP command inside the RTSP session, answered by the fake camera
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "fake_rtsp_server.h"
#include "gst_rtsp_server.h"
#include "ipc_dev_sdk.h"
#include "rtsp_face.h"
#include "udp_face.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times camera logins, stream delivery and command round trips through the SDK, with each peer on
// 127.0.0.1. The benchmarks share one order: a Layer opens the SDK, a server is declared after it,
// the device logs in, and wait_for polls until stream 0 reports state 0. Devices are logged out
// before those locals are destroyed in reverse order. The ring benchmarks read no frames; they
// subtract two newest serials of a ring, so work done while the benchmark thread sleeps can still
// be counted.
tDevLoginParam login_for(const std::string& key, int port)
{
    tDevLoginParam p{};
    p.channel = -1;
    snprintf(p.address, sizeof(p.address), "127.0.0.1");
    snprintf(p.key, sizeof(p.key), "%s", key.c_str());
    p.port = port;
    return p;
}

// Polls on the calling thread every 200 microseconds, so a measured wait can overshoot by about
// that much. The condition is tested before the deadline, so one that is already true succeeds
// whatever the timeout, and one that turns true during the last sleep still counts.
bool wait_for(const std::function<bool()>& cond, int timeout_ms)
{
    auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!cond()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Adds user and system time of the whole process, so a difference of two readings covers every
// thread in it. For example 1 s + 500000 us user and 0 s + 250000 us system give 1.75.
double cpu_seconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Declared first in each benchmark, so ipc_dev_sdk_uninit runs last, after the server is gone and
// the devices are logged out.
struct Layer {
    Layer() { ipc_dev_sdk_init(); }
    ~Layer() { ipc_dev_sdk_uninit(); }
};

// GStreamer shares one pipeline per address; a kept login keeps it running between rounds.
struct GstCamera {
    vs_test::GstRtspServer server{"open"};
    tIPCDev* keeper = nullptr;
    GstCamera()
    {
        tDevLoginParam p = login_for("BENCH-KEEPER", server.port());
        ipc_dev_login(&p, &keeper);
        // Waits for both streams of the keeper, up to 20 s, so the logins measured later meet
        // pipelines that already run.
        wait_for([&] { return ipc_dev_get_state(keeper, 0) == 0 && ipc_dev_get_state(keeper, 1) == 0; }, 20000);
    }
    // The destructor body runs before the members are destroyed, so the keeper logs out while its
    // server still exists.
    ~GstCamera() { ipc_dev_logout(keeper); }
};

void BM_LoginToState0(benchmark::State& state)
{
    Layer layer;
    GstCamera camera;
    const int n = static_cast<int>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        std::vector<tIPCDev*> devs(n, nullptr);
        auto t0 = Clock::now();
        for (int i = 0; i < n; i++) {
            // Round and index make the key unique: camera 7 of round 1 is BENCH-1-7, so no round
            // reuses a key of an earlier one.
            tDevLoginParam p = login_for("BENCH-" + std::to_string(round) + "-" + std::to_string(i), camera.server.port());
            ipc_dev_login(&p, &devs[i]);
        }
        // A pass stops at the first device that is not ready, so success means one pass found all
        // of them at state 0.
        bool all = wait_for(
            [&] {
                for (tIPCDev* d : devs)
                    if (ipc_dev_get_state(d, 0) != 0)
                        return false;
                return true;
            },
            30000);
        // Taken before the logouts, so tearing the sessions down is not part of the reported time.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        // SkipWithError marks the run as failed but does not leave the function, so the logouts
        // below still run.
        if (!all)
            state.SkipWithError("not every camera reached state 0");
        for (tIPCDev* d : devs)
            ipc_dev_logout(d);
        round++;
    }
    state.counters["cameras"] = n;
}
BENCHMARK(BM_LoginToState0)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The iteration time here is just the two-second sleep; the results are the counters set at the
// end.
void BM_LiveStreamIntoRing(benchmark::State& state)
{
    Layer layer;
    GstCamera camera;
    tDevLoginParam p = login_for("BENCH-LIVE", camera.server.port());
    tIPCDev* dev = nullptr;
    ipc_dev_login(&p, &dev);
    wait_for([&] { return ipc_dev_get_state(dev, 0) == 0; }, 20000);
    ipc_dev_start_stream(dev, 0);
    shm_buf_t* video = ipc_dev_get_shmbuf(dev, 0, 0);
    shm_buf_t* audio = ipc_dev_get_shmbuf(dev, 0, 1);
    // The first stored frame marks the end of start-up, which would otherwise lower the measured
    // rate.
    wait_for([&] { return video && shm_buf_get_newest_serial(video) > 0; }, 20000);
    int videoFrames = 0, audioFrames = 0;
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        // The audio ring may be null and then counts as zero frames.
        int v0 = shm_buf_get_newest_serial(video), a0 = audio ? shm_buf_get_newest_serial(audio) : 0;
        double c0 = cpu_seconds();
        auto t0 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        // The real length of the sleep is added up, because sleep_for may last longer than asked.
        wall += std::chrono::duration<double>(Clock::now() - t0).count();
        cpu += cpu_seconds() - c0;
        // A serial going from 100 to 150 in a two-second round adds 50 frames, which is 25 per
        // second.
        videoFrames += shm_buf_get_newest_serial(video) - v0;
        audioFrames += audio ? shm_buf_get_newest_serial(audio) - a0 : 0;
    }
    state.counters["video_per_s"] = videoFrames / wall;
    state.counters["audio_per_s"] = audioFrames / wall;
    // 100 means one core fully used, so several busy threads can push it higher.
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    ipc_dev_close_stream(dev, 0);
    ipc_dev_logout(dev);
}
BENCHMARK(BM_LiveStreamIntoRing)->Iterations(2)->Unit(benchmark::kMillisecond);

// RTP packets of whole H.264 frames, one packet each, on interleaved channel 0.
std::string frame_burst(int frames, size_t frame_size)
{
    std::string out;
    for (int i = 0; i < frames; i++) {
        // Frames 0, 25, 50 and so on are IDR pictures, 80 of them in a burst of 2000. The
        // timestamp step of 3600 is 40 ms on the 90 kHz video clock.
        std::string nal = i % 25 == 0 ? vs_test::fake_h264_idr(frame_size) : vs_test::fake_h264_slice(frame_size);
        out += vs_test::fake_interleaved(0, vs_test::fake_rtp(static_cast<uint16_t>(i), 3600u * i, true, 96, nal));
    }
    return out;
}

void BM_BurstIntoRing(benchmark::State& state)
{
    Layer layer;
    vs_test::FakeRtspServer server([](vs_test::FakeRtspServer& s, const vs_test::RtspRequest& r) {
        vs_test::fake_camera_reply(s, r);
    });
    tDevLoginParam p = login_for("BENCH-BURST", server.port());
    tIPCDev* dev = nullptr;
    ipc_dev_login(&p, &dev);
    wait_for([&] { return ipc_dev_get_state(dev, 0) == 0; }, 20000);
    ipc_dev_start_stream(dev, 0);
    // The burst must not leave before the session has asked to play.
    wait_for([&] { return server.count("PLAY") > 0; }, 20000);
    shm_buf_t* video = ipc_dev_get_shmbuf(dev, 0, 0);
    const int frames = 2000;
    // Built once outside the timing; each round sends the same bytes, so sequence numbers and
    // timestamps start again from 0.
    const std::string burst = frame_burst(frames, 1200);
    double cpu = 0, wall = 0;
    int stored = 0;
    for (auto _ : state) {
        int before = shm_buf_get_newest_serial(video);
        double c0 = cpu_seconds();
        auto t0 = Clock::now();
        server.send(burst);
        // A round ends when the serial has risen by 1999: from 500 it waits for 2499.
        wait_for([&] { return shm_buf_get_newest_serial(video) - before >= frames - 1; }, 20000);
        double took = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(took);
        wall += took;
        cpu += cpu_seconds() - c0;
        // Counts what the ring really took, so the rate does not assume that 2000 frames arrived.
        stored += shm_buf_get_newest_serial(video) - before;
    }
    state.counters["frames_per_s"] = stored / wall;
    state.counters["cpu_s_per_1k_frames"] = 1000.0 * cpu / stored;
    ipc_dev_close_stream(dev, 0);
    ipc_dev_logout(dev);
}
BENCHMARK(BM_BurstIntoRing)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_VxpRoundTrip(benchmark::State& state)
{
    Layer layer;
    vs::test::CameraRtspFace face(std::make_shared<vs::test::FixedVxpResponder>("[Success]ntpen=1;ntpport=123;"));
    tDevLoginParam p = login_for("BENCH-VXP", face.port());
    tIPCDev* dev = nullptr;
    ipc_dev_login(&p, &dev);
    wait_for([&] { return ipc_dev_get_state(dev, 0) == 0; }, 20000);
    char reply[4096];
    int64_t failed = 0;
    for (auto _ : state) {
        // A failed command is counted and the loop goes on, so its duration stays in the average;
        // read the time together with the failed counter.
        if (ipc_dev_do_vxpcmd(dev, "ntpcfg -act list", reply, sizeof(reply), 1600) != 0)
            failed++;
    }
    state.counters["failed"] = static_cast<double>(failed);
    ipc_dev_logout(dev);
}
BENCHMARK(BM_VxpRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
