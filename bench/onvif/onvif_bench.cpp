// Round trips of GetProfiles and GetStreamUri against the fake device on loopback, with
// the UsernameToken digest on. "Time" is the wall clock of one request; "CPU" is the
// calling thread's own CPU (building, signing, sending, parsing), the device's work runs
// on its own thread and is not counted.
#include <benchmark/benchmark.h>

#include <string.h>

#include "fake_onvif.h"
#include "onvif_dev_client.h"
#include "onvif_wsse.h"
#include "sha1.h"
#include "soapH.h"

using namespace vs::test;

namespace {

FakeOnvifModel bench_model()
{
    FakeOnvifModel m;
    m.user = "admin";
    m.password = "Secret-9";
    FakeOnvifProfile sub;
    sub.token = "profile_1";
    sub.vecToken = "vec_1";
    sub.width = 704;
    sub.height = 576;
    m.profiles.push_back(sub);
    return m;
}

struct Fixture {
    FakeOnvifDevice fake{bench_model()};
    tOnvifDev dev;
    Fixture()
    {
        memset(&dev, 0, sizeof(dev));
        strcpy(dev.ip, "127.0.0.1");
        dev.port = fake.port();
        strcpy(dev.user, "admin");
        strcpy(dev.password, "Secret-9");
        onvif_dev_record_init(&dev);
        onvif_get_capabilities(&dev);
        onvif_get_services(&dev, 0);
        onvif_get_profiles(&dev);
    }
    ~Fixture() { onvif_dev_record_free(&dev); }
};

void BM_GetProfilesRoundTrip(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state) {
        if (onvif_get_profiles(&f.dev) != 0)
            state.SkipWithError("GetProfiles failed");
        f.fake.clear_requests();
    }
}
BENCHMARK(BM_GetProfilesRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_GetStreamUriRoundTrip(benchmark::State &state)
{
    Fixture f;
    for (auto _ : state) {
        if (onvif_get_stream_url(&f.dev, 1) != 0)
            state.SkipWithError("GetStreamUri failed");
        f.fake.clear_requests();
    }
}
BENCHMARK(BM_GetStreamUriRoundTrip)->Unit(benchmark::kMicrosecond);

// Context creation, nonce, SHA-1 digest and Base64 of one UsernameToken.
void BM_SignOneRequest(benchmark::State &state)
{
    for (auto _ : state) {
        struct soap *s = onvif_soap_new(1000, 1000);
        onvif_wsse_add_username_token_digest(s, "", "admin", "Secret-9");
        benchmark::DoNotOptimize(s->header);
        onvif_soap_free(s);
    }
}
BENCHMARK(BM_SignOneRequest)->Unit(benchmark::kMicrosecond);

void BM_Sha1_1KiB(benchmark::State &state)
{
    uint8_t buf[1024];
    memset(buf, 0x5a, sizeof(buf));
    for (auto _ : state) {
        tSha1Context c;
        sha1_reset(&c);
        sha1_input(&c, buf, sizeof(buf));
        sha1_result(&c);
        benchmark::DoNotOptimize(c.digest[0]);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(buf));
}
BENCHMARK(BM_Sha1_1KiB);

}  // namespace

BENCHMARK_MAIN();
