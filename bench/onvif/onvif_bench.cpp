// Round trips of GetProfiles and GetStreamUri against the fake device on loopback, with
// the UsernameToken digest on. "Time" is the wall clock of one request; "CPU" is the
// calling thread's own CPU (building, signing, sending, parsing), the device's work runs
// on its own thread and is not counted.
#include <benchmark/benchmark.h>

#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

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
    OnvifDevRecord rec{fake, "admin", "Secret-9"};
    tOnvifDev &dev = rec.d;
    Fixture()
    {
        onvif_get_capabilities(&dev);
        onvif_get_services(&dev, 0);
        onvif_get_profiles(&dev);
    }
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

// The network taken out: the request goes to a sink and the answer is one the fake gave
// earlier, so this is the CPU of making the context, signing, building the request and
// parsing a two-profile GetProfiles answer, nothing else.
struct Offline {
    std::string answer;  // HTTP response as the fake sent it
    size_t pos = 0;
    int fd[2] = {-1, -1};  // a real descriptor for the runtime's socket calls; never used for I/O
};

SOAP_SOCKET offline_open(struct soap *s, const char *, const char *, int)
{
    auto *o = static_cast<Offline *>(s->user);
    o->pos = 0;
    return o->fd[0];
}

int offline_send(struct soap *, const char *, size_t) { return SOAP_OK; }

size_t offline_recv(struct soap *s, char *buf, size_t len)
{
    auto *o = static_cast<Offline *>(s->user);
    size_t n = std::min(len, o->answer.size() - o->pos);
    memcpy(buf, o->answer.data() + o->pos, n);
    o->pos += n;
    return n;
}

int offline_close(struct soap *) { return SOAP_OK; }
int offline_close_socket(struct soap *, SOAP_SOCKET) { return SOAP_OK; }

size_t (*g_socket_recv)(struct soap *, char *, size_t) = nullptr;

size_t recording_recv(struct soap *s, char *buf, size_t len)
{
    size_t n = g_socket_recv(s, buf, len);
    static_cast<Offline *>(s->user)->answer.append(buf, n);
    return n;
}

int get_profiles(struct soap *s, const Fixture &f)
{
    onvif_wsse_add_username_token_digest(s, "", f.dev.user, f.dev.password);
    struct _trt__GetProfiles req;
    struct _trt__GetProfilesResponse resp;
    int rc = soap_call___trt__GetProfiles(s, f.dev.capa->media, NULL, &req, &resp);
    return rc == SOAP_OK && resp.__sizeProfiles == 2 ? 0 : -1;
}

void BM_BuildSignParseGetProfiles(benchmark::State &state)
{
    Fixture f;
    Offline o;
    socketpair(AF_UNIX, SOCK_STREAM, 0, o.fd);
    {
        struct soap *s = onvif_soap_new(1000, 1000);
        s->user = &o;
        g_socket_recv = s->frecv;
        s->frecv = recording_recv;
        int rc = get_profiles(s, f);
        onvif_soap_free(s);
        if (rc != 0) {
            state.SkipWithError("recording the GetProfiles answer failed");
            return;
        }
    }
    for (auto _ : state) {
        struct soap *s = onvif_soap_new(1000, 1000);
        s->user = &o;
        s->fopen = offline_open;
        s->fsend = offline_send;
        s->frecv = offline_recv;
        s->fclose = offline_close;
        s->fclosesocket = offline_close_socket;
        if (get_profiles(s, f) != 0)
            state.SkipWithError("parsing the recorded answer failed");
        onvif_soap_free(s);
    }
    close(o.fd[0]);
    close(o.fd[1]);
    state.counters["answer_bytes"] = (double)o.answer.size();
}
BENCHMARK(BM_BuildSignParseGetProfiles)->Unit(benchmark::kMicrosecond);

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
