// Throughput of frame assembly for fragmented video: a 4K H.265 stream at
// 16 and 20 Mbit/s and a 1080p H.264 stream, both 25 frames/s with a key frame
// every 2 s. Packets are prebuilt and lent to the builder as the interleaved
// reader lends its receive buffer, so the figures are the builder's own.
// Reports frames/s, MB/s, the multiple of real time and heap calls per frame.
#include <benchmark/benchmark.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "../heap_calls.h"
#include "frame_build.h"

namespace {

constexpr int kFps = 25;
constexpr int kGop = 50;
constexpr int kPayload = 1400;

struct Stream {
    std::vector<std::vector<uint8_t>> packets;
    double seconds = 0;
    size_t bytes = 0;
    int frames = 0;
};

// One GOP of fragmented frames at the given bit rate; the key frame is eight
// times the size of the others.
Stream make_stream(bool hevc, double bits_per_second) {
    Stream s;
    const double gop_bytes = bits_per_second / 8 * kGop / kFps;
    const size_t p_size = static_cast<size_t>(gop_bytes / (kGop - 1 + 8));
    uint16_t seq = 0;
    uint32_t ts = 0;
    for (int f = 0; f < kGop; ++f) {
        const bool key = f == 0;
        const size_t size = key ? 8 * p_size : p_size;
        for (size_t done = 0; done < size; done += kPayload) {
            const size_t n = std::min<size_t>(kPayload, size - done);
            const bool first = done == 0, last = done + n >= size;
            std::vector<uint8_t> p(12);
            p[0] = 0x80;
            p[1] = static_cast<uint8_t>((last ? 0x80 : 0) | 96);
            p[2] = static_cast<uint8_t>(seq >> 8);
            p[3] = static_cast<uint8_t>(seq++);
            for (int i = 0; i < 4; ++i) p[4 + i] = static_cast<uint8_t>(ts >> (24 - 8 * i));
            if (hevc) {
                const uint8_t type = key ? 19 : 1;
                p.insert(p.end(), {0x62, 0x01, static_cast<uint8_t>((first ? 0x80 : 0) | (last ? 0x40 : 0) | type)});
            } else {
                const uint8_t type = key ? 5 : 1;
                p.insert(p.end(), {0x7C, static_cast<uint8_t>((first ? 0x80 : 0) | (last ? 0x40 : 0) | type)});
            }
            p.resize(p.size() + n, 0x5A);
            s.bytes += p.size();
            s.packets.push_back(std::move(p));
        }
        ts += 90000 / kFps;
        ++s.frames;
    }
    s.seconds = static_cast<double>(kGop) / kFps;
    return s;
}

void on_frame(void* user, const uint8_t* data, int length, int, double) {
    *static_cast<long*>(user) += length + data[length - 1];
}

void feed(frame_build_t* b, Stream& s, long* sink) {
    for (auto& bytes : s.packets) {
        rtp_packet_t* p = rtp_packet_pool_take();
        p->data = bytes.data();
        p->length = static_cast<int32_t>(bytes.size());
        p->kind = RTP_PACKET_RTP;
        frame_build_input(b, p, on_frame, sink);
    }
}

void run(benchmark::State& state, bool hevc, int width, double bits_per_second) {
    rtp_packet_pool_init(64);
    Stream s = make_stream(hevc, bits_per_second);
    frame_build_t* b = frame_build_create(hevc ? MEDIA_TYPE_H265 : MEDIA_TYPE_H264, width, 0, 1);
    long sink = 0;
    feed(b, s, &sink);  // warm-up: the buffer reaches its working sizes
    const long heap_before = g_heap_calls.load();
    for (auto _ : state) {
        feed(b, s, &sink);
        benchmark::DoNotOptimize(sink);
    }
    const double heap = static_cast<double>(g_heap_calls.load() - heap_before);
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(s.bytes * state.iterations()));
    state.SetItemsProcessed(static_cast<int64_t>(s.frames * state.iterations()));
    state.counters["frames/s"] = benchmark::Counter(s.frames * iterations, benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(s.seconds * iterations, benchmark::Counter::kIsRate);
    state.counters["heap_calls/frame"] = heap / (s.frames * iterations);
    frame_build_free(b);
}

void BM_H265_4K_16Mbit(benchmark::State& st) { run(st, true, 3840, 16e6); }
void BM_H265_4K_20Mbit(benchmark::State& st) { run(st, true, 3840, 20e6); }
void BM_H264_1080p_8Mbit(benchmark::State& st) { run(st, false, 1920, 8e6); }

BENCHMARK(BM_H265_4K_16Mbit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_H265_4K_20Mbit)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_H264_1080p_8Mbit)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
