// Firmware push speed in a private network namespace: one 64 MiB push to a loopback sink
// on port 8006 for each kind, beside the raw copy `cat file > /dev/tcp/...` of the same
// file to the same sink, and the wall time of 50 pushes at once to 50 sinks.
// Run by hand as root: ./firmware_push_bench
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "firmware_face.h"
#include "ipc_dev_update.h"
#include "netns.h"
#include "nvr_dev_update.h"

namespace {

using vs::test::FirmwareFace;

const size_t kFileSize = 64u << 20;
const size_t kParallelFileSize = 16u << 20;
const int kParallel = 50;

vs::test::NetNamespace* g_ns = nullptr;
std::string g_file;           // kFileSize bytes
std::string g_parallel_file;  // kParallelFileSize bytes

std::string make_file(const std::string& path, size_t size)
{
    std::ofstream out(path, std::ios::binary);
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<char>(i * 2654435761u >> 24);
    }
    for (size_t left = size; left > 0; left -= std::min(left, block.size())) {
        out.write(block.data(), static_cast<std::streamsize>(std::min(left, block.size())));
    }
    return path;
}

FirmwareFace::Options sink(int n)
{
    FirmwareFace::Options o;
    o.ip = "127.0.0." + std::to_string(n);
    return o;  // no save_dir: counted only
}

// Waits for the end of one push.
struct Done {
    std::mutex mu;
    std::condition_variable cv;
    int ended = 0;
    int failed = 0;

    static void progress(void* user, void*, int percent)
    {
        if (percent == 100) {
            static_cast<Done*>(user)->end(false);
        }
    }
    static void error(void* user, void*, int) { static_cast<Done*>(user)->end(true); }

    void end(bool fail)
    {
        std::lock_guard<std::mutex> lk(mu);
        ++ended;
        failed += fail ? 1 : 0;
        cv.notify_all();
    }
    void wait(int n)
    {
        std::unique_lock<std::mutex> lk(mu);
        cv.wait(lk, [&] { return ended >= n; });
    }
};

// One push of the camera (kind 0) or NVR (kind 1) kind; deleted by the caller.
void* start_push(int kind, const std::string& ip, const std::string& file, Done* done, tNVRDev* nvr)
{
    tUpdateCallback cb = {Done::progress, Done::error, done};
    if (kind == 0) {
        tIpcUpdateRequest r{};
        snprintf(r.address, sizeof(r.address), "%s", ip.c_str());
        snprintf(r.path, sizeof(r.path), "%s", file.c_str());
        return ipc_dev_update_create(&r, &cb);
    }
    snprintf(nvr->ip, sizeof(nvr->ip), "%s", ip.c_str());
    tNvrUpdateRequest r{};
    r.nvrHandle = nvr;
    snprintf(r.path, sizeof(r.path), "%s", file.c_str());
    return nvr_dev_update_create(&r, &cb);
}

void delete_push(int kind, void* push)
{
    if (kind == 0) {
        ipc_dev_update_delete(static_cast<tIpcUpdateMng*>(push));
    } else {
        nvr_dev_update_delete(static_cast<tNvrUpdateMng*>(push));
    }
}

// One 64 MiB push per iteration; arg 0 camera, 1 NVR.
void BM_Push(benchmark::State& state)
{
    int kind = static_cast<int>(state.range(0));
    FirmwareFace face(sink(1));
    tNVRDev nvr{};
    int failed = 0;
    size_t ended = 0;
    for (auto _ : state) {
        Done done;
        void* push = start_push(kind, face.ip(), g_file, &done, &nvr);
        done.wait(1);
        delete_push(kind, push);
        face.wait_ended(++ended, std::chrono::seconds(30));
        failed += done.failed;
    }
    state.counters["failed"] = failed;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
    state.SetLabel(kind == 0 ? "camera" : "nvr");
}
BENCHMARK(BM_Push)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The same file to the same sink by `cat file > /dev/tcp/...`, until the sink saw its end.
void BM_RawCopy(benchmark::State& state)
{
    FirmwareFace face(sink(1));
    size_t ended = 0;
    for (auto _ : state) {
        g_ns->exec("bash -c \"cat " + g_file + " > /dev/tcp/127.0.0.1/8006\"");
        face.wait_ended(++ended, std::chrono::seconds(30));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
    state.SetLabel("cat > /dev/tcp");
}
BENCHMARK(BM_RawCopy)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// 50 pushes at once, half cameras and half NVRs, 16 MiB each, to 50 sinks: wall time.
void BM_FiftyPushes(benchmark::State& state)
{
    std::vector<std::unique_ptr<FirmwareFace>> faces;
    for (int i = 1; i <= kParallel; ++i) {
        faces.push_back(std::make_unique<FirmwareFace>(sink(i)));
    }
    std::vector<tNVRDev> nvrs(kParallel);
    int failed = 0;
    for (auto _ : state) {
        Done done;
        std::vector<void*> pushes;
        for (int i = 0; i < kParallel; ++i) {
            pushes.push_back(start_push(i % 2, faces[i]->ip(), g_parallel_file, &done, &nvrs[i]));
        }
        done.wait(kParallel);
        for (int i = 0; i < kParallel; ++i) {
            delete_push(i % 2, pushes[i]);
        }
        failed += done.failed;
    }
    state.counters["failed"] = failed;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kParallel * kParallelFileSize));
}
BENCHMARK(BM_FiftyPushes)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    std::string why;
    if (!vs::test::netns_available(&why)) {
        fprintf(stderr, "needs network namespaces: %s\n", why.c_str());
        return 1;
    }
    char dir[] = "/tmp/vs-push-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        return 1;
    }
    g_file = make_file(std::string(dir) + "/fw64.bin", kFileSize);
    g_parallel_file = make_file(std::string(dir) + "/fw16.bin", kParallelFileSize);
    {
        vs::test::NetNamespace ns("pushbench");
        vs::test::NetNamespace::Scope in(ns);
        g_ns = &ns;
        benchmark::RunSpecifiedBenchmarks();
        g_ns = nullptr;
    }
    std::remove(g_file.c_str());
    std::remove(g_parallel_file.c_str());
    rmdir(dir);
    benchmark::Shutdown();
    return 0;
}
