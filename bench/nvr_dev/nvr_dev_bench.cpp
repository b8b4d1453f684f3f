// Command round trips over one NVR session to the fake NVR on loopback: the latency of
// one command after another, and the throughput of 1, 8 and 32 callers sharing the session.
// Run by hand: ./nvr_dev_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "nvr_dev_config.h"
#include "nvr_dev_session.h"
#include "protocol_face.h"

namespace {

vs::test::FakeNvrProtocol::Options fake_options()
{
    vs::test::FakeNvrProtocol::Options o;
    o.keep_requests = false;
    return o;
}

struct Rig {
    vs::test::FakeNvrProtocol fake{fake_options()};
    tNVRDev dev{};
    tNVRDevSession* s = nullptr;

    Rig()
    {
        snprintf(dev.ip, sizeof(dev.ip), "%s", fake.ip());
        snprintf(dev.user, sizeof(dev.user), "admin");
        snprintf(dev.pwd, sizeof(dev.pwd), "123456");
        dev.port = fake.port();
        s = nvr_dev_session_create(&dev);
        dev.session = s;
        if (nvr_dev_session_open(s) < 0) {
            fprintf(stderr, "login to the fake NVR failed\n");
        }
    }
    ~Rig()
    {
        dev.session = nullptr;
        nvr_dev_session_close(s);
        nvr_dev_session_release(s);
    }
};

Rig* g_rig = nullptr;

// One online query (97, a 136-byte reply) per iteration.
void BM_OnlineQuery(benchmark::State& state)
{
    uint8_t out[136];
    int64_t failed = 0;
    for (auto _ : state) {
        if (nvr_dev_config_get(&g_rig->dev, NVR_CMD_ONLINE_REQ, nullptr, out) != 0) {
            ++failed;
        }
    }
    state.counters["failed"] = static_cast<double>(failed);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OnlineQuery)->UseRealTime()->Threads(1)->Threads(8)->Threads(32);

// A read with a larger reply (1,348 bytes) and a 4-byte request.
void BM_LargeRead(benchmark::State& state)
{
    uint8_t req[4] = {1, 0, 0, 0};
    uint8_t out[1348];
    for (auto _ : state) {
        benchmark::DoNotOptimize(nvr_dev_config_get(&g_rig->dev, 227, req, out));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LargeRead)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    auto rig = std::make_unique<Rig>();
    g_rig = rig.get();
    benchmark::RunSpecifiedBenchmarks();
    g_rig = nullptr;
    return 0;
}
