// The flat device interface. Run by hand: ./flat_bench
//   BM_HandleCall/shared     Vex_Dev_GetState on one device handle from 1, 4 and 16 threads at
//                            once: the handle's look-up, the call's reference and the device's
//                            layer hold, per call (a device that is not logged in answers at
//                            once, so nothing else is measured)
//   BM_HandleCall/own        the same with a device handle per thread
//   BM_LookupAndReference    the handle list's look-up with its reference taken and given
//                            back, on one shared handle, from 1, 4 and 16 threads
//   BM_LoginToFirstPicture   1 and 50 cameras on GStreamer's RTSP server (key frame every second, as
//                            cameras send them): Vex_Dev_Login and Vex_DevStream_Open of each
//                            sub stream at once, time from each login to its first decoded
//                            picture (mean, median and slowest camera)
//   BM_FfmpegFirstPicture    the peer's figure on the same kind of server: ffmpeg opening one
//                            camera's sub stream and decoding its first key frame (it too
//                            shows no picture before one), from process start
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Vex_DeviceLogin.h"
#include "Vex_Devcie.h"
#include "Vex_HandleTable.h"
#include "fake_rtsp_server.h"
#include "gst_rtsp_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Sdk {
    Sdk() { Vex_Device_Init(); }
    ~Sdk() { Vex_Device_UnInit(); }
};

// A camera object listed as a handle, not logged in.
VexDevHandle idle_device()
{
    tDevLoginInfo info{};
    vex::QBaseDev* dev = Vex_Dev_New(&info);
    return static_cast<VexDevHandle>(const_cast<void*>(vex::ListHandle(dev, vex::HandleKind::Device)));
}

std::mutex g_setup;
VexDevHandle g_shared = nullptr;

void BM_HandleCall(benchmark::State& state, bool shared)
{
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> hold(g_setup);
        g_shared = idle_device();
    }
    VexDevHandle own = shared ? nullptr : idle_device();
    // Every thread sees the shared handle once the first thread made it (the framework
    // starts the threads' loops together).
    for (auto _ : state) {
        VexDevHandle dev = shared ? g_shared : own;
        benchmark::DoNotOptimize(Vex_Dev_GetState(dev));
    }
    if (own)
        Vex_Dev_Release(own);
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> hold(g_setup);
        Vex_Dev_Release(g_shared);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_HandleCall, shared, true)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();
BENCHMARK_CAPTURE(BM_HandleCall, own, false)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

void BM_LookupAndReference(benchmark::State& state)
{
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> hold(g_setup);
        g_shared = idle_device();
    }
    for (auto _ : state) {
        vex::RefBase* obj = vex::AcquireHandle(g_shared, vex::HandleKind::Device);
        benchmark::DoNotOptimize(obj);
        vex::ReleaseInner(obj);
    }
    if (state.thread_index() == 0) {
        std::lock_guard<std::mutex> hold(g_setup);
        Vex_Dev_Release(g_shared);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LookupAndReference)->Threads(1)->Threads(4)->Threads(16)->UseRealTime();

// GStreamer's server with a camera's key frame interval (25 frames: one a second).
vs_test::GstRtspServer::Options camera_server()
{
    vs_test::GstRtspServer::Options o;
    o.key_interval = 25;
    return o;
}

struct FirstPicture {
    Clock::time_point login;
    std::atomic<long long> firstUs{-1};
};

void BM_LoginToFirstPicture(benchmark::State& state)
{
    Sdk sdk;
    vs_test::GstRtspServer server(camera_server());
    if (server.port() == 0) {
        state.SkipWithError("GStreamer's RTSP server did not start");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    // GStreamer shares one pipeline per address: a camera kept logged in keeps it up.
    tDevLoginInfo keeperInfo{};
    snprintf(keeperInfo.devId, sizeof keeperInfo.devId, "BENCH-KEEPER");
    snprintf(keeperInfo.ip, sizeof keeperInfo.ip, "127.0.0.1");
    keeperInfo.port = server.port();
    VexDevHandle keeper = Vex_Dev_Login(&keeperInfo);
    vs_test::wait_until([&] { return Vex_Dev_GetState(keeper) == 0; }, 20000);
    std::vector<double> ms;
    int round = 0;
    for (auto _ : state) {
        std::vector<FirstPicture> cams(static_cast<size_t>(n));
        std::vector<VexDevHandle> devs(static_cast<size_t>(n));
        std::vector<VexStreamHandle> streams(static_cast<size_t>(n));
        auto t0 = Clock::now();
        for (int i = 0; i < n; i++) {
            FirstPicture& cam = cams[static_cast<size_t>(i)];
            tDevLoginInfo info{};
            snprintf(info.devId, sizeof info.devId, "BENCH-%d-%d", round, i);
            snprintf(info.ip, sizeof info.ip, "127.0.0.1");
            info.port = server.port();
            cam.login = Clock::now();
            devs[static_cast<size_t>(i)] = Vex_Dev_Login(&info);
            tStreamCallback cb{[](const tStreamVideoFrame*, void* u) {
                                   auto* c = static_cast<FirstPicture*>(u);
                                   long long none = -1;
                                   long long us = std::chrono::duration_cast<std::chrono::microseconds>(
                                                      Clock::now() - c->login).count();
                                   c->firstUs.compare_exchange_strong(none, us);
                               },
                               nullptr, nullptr, &cam};
            streams[static_cast<size_t>(i)] = Vex_DevStream_Open(devs[static_cast<size_t>(i)], 1, &cb);
        }
        bool all = vs_test::wait_until(
            [&] {
                for (auto& c : cams)
                    if (c.firstUs < 0)
                        return false;
                return true;
            },
            60000);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        for (auto& c : cams)
            if (c.firstUs >= 0)
                ms.push_back(c.firstUs / 1000.0);
        for (int i = 0; i < n; i++) {
            Vex_DevStream_Close(streams[static_cast<size_t>(i)]);
            Vex_Dev_Logout(devs[static_cast<size_t>(i)]);
        }
        if (!all)
            state.SkipWithError("not every camera showed a picture");
        round++;
    }
    Vex_Dev_Logout(keeper);
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        double sum = 0;
        for (double v : ms)
            sum += v;
        state.counters["cameras"] = n;
        state.counters["mean_ms"] = sum / ms.size();
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["slowest_ms"] = ms.back();
    }
}
BENCHMARK(BM_LoginToFirstPicture)->Arg(1)->Arg(50)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FfmpegFirstPicture(benchmark::State& state)
{
    vs_test::GstRtspServer server(camera_server());
    if (server.port() == 0) {
        state.SkipWithError("GStreamer's RTSP server did not start");
        return;
    }
    // Without its stream probing (five seconds of input by default), as a viewer that
    // starts showing at once would open it.
    const std::string cmd = "ffmpeg -v quiet -analyzeduration 0 -probesize 32 -skip_frame nokey -rtsp_transport tcp -i " +
                            server.url("/stream2") + " -frames:v 1 -f null - < /dev/null";
    // One open to warm the server's shared pipeline, as the keeper does above.
    if (system(cmd.c_str()) != 0) {
        state.SkipWithError("ffmpeg failed");
        return;
    }
    for (auto _ : state) {
        auto t0 = Clock::now();
        int rc = system(cmd.c_str());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        if (rc != 0)
            state.SkipWithError("ffmpeg failed");
    }
}
BENCHMARK(BM_FfmpegFirstPicture)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
