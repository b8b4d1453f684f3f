// Cost of the per-reply work of a session: cutting and parsing a DESCRIBE reply,
// interpreting its description, and answering a Digest challenge. Diagnostics go
// to /dev/null while measuring.
#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>

#include "rtsp_auth.h"
#include "rtsp_io.h"
#include "rtsp_msg.h"
#include "rtsp_sdp.h"

namespace {

// Times three steps of an RTSP exchange on recorded input: cutting out and parsing a reply,
// interpreting its description, and computing a Digest answer. Input is loaded before each timed
// loop, so file reading is not measured. Parsed objects are reused between rounds, while results
// are released or reset inside the loop.
std::string read_data(const char *name)
{
    std::ifstream f(std::string(RTSP_PROTO_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct QuietStderr {
    // Used through static locals, so it runs once per benchmark function, and stderr stays
    // redirected afterwards.
    QuietStderr() { freopen("/dev/null", "w", stderr); }
};

void BM_ExtractAndParseDescribeReply(benchmark::State &state)
{
    static QuietStderr quiet;
    std::string reply = read_data("gst_h264_pcma_reply.txt");
    static char unit[RTSP_MESSAGE_BUFFER_SIZE];
    rtsp_msg_t msg{};
    for (auto _ : state) {
        int len = rtsp_extract_message((const uint8_t *)reply.data(), reply.size(), unit, sizeof(unit));
        rtsp_msg_parse(&msg, unit, len);
        benchmark::DoNotOptimize(msg.body_len);
        // Clears the message for the next round, so its cost is part of the figure.
        rtsp_msg_clear(&msg);
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)reply.size());
}
BENCHMARK(BM_ExtractAndParseDescribeReply);

void BM_InterpretDescription(benchmark::State &state)
{
    static QuietStderr quiet;
    std::string sdp = read_data("gst_h264_pcma.sdp");
    rtsp_sdp_message_t msg{};
    for (auto _ : state) {
        rtsp_sdp_stream_info_t info{};
        rtsp_sdp_interpret(&msg, sdp.c_str(), sdp.size(), &info, nullptr);
        benchmark::DoNotOptimize(info.sps_len);
    }
    rtsp_sdp_message_uninit(&msg);
}
BENCHMARK(BM_InterpretDescription);

void BM_DigestAuthorization(benchmark::State &state)
{
    rtsp_auth_t *auth = rtsp_auth_new("admin", "12345", 0);
    rtsp_auth_parse_challenge_text(auth, "Digest realm=\"IP Camera\", nonce=\"0123456789abcdef\", qop=\"auth\"");
    // The caller owns the returned string, so freeing it is timed too. The client nonce is fixed,
    // which gives each round the same input.
    for (auto _ : state)
        free(rtsp_auth_value_cnonce(auth, "DESCRIBE", "rtsp://192.168.1.10:554/av0_0", "0a4f113b"));
    rtsp_auth_free(auth);
}
BENCHMARK(BM_DigestAuthorization);

}  // namespace

BENCHMARK_MAIN();
