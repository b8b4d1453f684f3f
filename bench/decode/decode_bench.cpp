// Decoder figures, run by hand: decode_bench [quick]
//  - CPU time to decode 1080p and 4K H.264 / H.265 streams from a ring, next to
//    libavcodec alone with the same settings and to `ffmpeg -threads 4 -i same.file -f null -`
//    (and ffmpeg with the same frame skipping), whose figures include its start-up and probing;
//  - latency from the ring write to the picture callback for a live 30 fps stream, and how
//    many pictures the stream runs behind its input there (next to libavcodec alone with the
//    same four frame threads, fed frame by frame);
//  - JPEG snapshot time.
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "../common/bench_cpu.h"
#include "media_types.h"
#include "media_util.h"
#include "shm_buf.h"
#include "vs_vdecoder.h"

using namespace media_test;
using Clock = std::chrono::steady_clock;

namespace {

double ffmpeg_cpu(const std::string &path, const std::string &opts) {
    double before = cpu_seconds(RUSAGE_CHILDREN);
    std::string cmd = "ffmpeg -nostdin -v error " + opts + " -i '" + path + "' -f null - 2>/dev/null";
    if (system(cmd.c_str()) != 0) return -1;
    return cpu_seconds(RUSAGE_CHILDREN) - before;
}

struct Sink {
    std::mutex m;
    std::condition_variable cv;
    size_t pictures = 0;
    tVideoDecMng *dec = nullptr;
    shm_buf_t *ring = nullptr;
    // live run
    std::map<int, Clock::time_point> *written = nullptr;
    std::vector<double> latency_ms;
    std::vector<int> behind;  // frames written after the one whose picture came out
    int fps = 30;
};

void on_picture(int kind, const char *, uint8_t **, int *, void *user, int, int) {
    Sink *s = static_cast<Sink *>(user);
    if (kind != 0) return;
    auto now = Clock::now();
    std::lock_guard<std::mutex> g(s->m);
    s->pictures++;
    if (s->written) {
        int serial = (int)llround(vs_decoder_get_current_timestamp(s->dec) * s->fps);
        auto it = s->written->find(serial);
        if (it != s->written->end()) {
            s->latency_ms.push_back(std::chrono::duration<double, std::milli>(now - it->second).count());
            s->behind.push_back(s->written->rbegin()->first - serial);
        }
    }
    s->cv.notify_all();
}

void on_get(void *user) {
    Sink *s = static_cast<Sink *>(user);
    vs_decoder_set_shmbuf(s->dec, s->ring);
}

struct Case {
    const char *name;
    const char *args;
    int media, w, h, frames;
};

// CPU seconds of our decoder for the whole stream, read from a ring that holds it all.
double ours_cpu(const Case &c, const std::vector<AccessUnit> &aus, size_t want, size_t *got) {
    size_t total = 0;
    for (auto &a : aus) total += a.bytes.size() + 1024;
    shm_buf_t *ring = shm_buf_create((int32_t)(total + (1 << 20)));
    shm_buf_set_video_info(ring, c.media, 0, 30, c.w, c.h);
    for (size_t i = 0; i < aus.size(); i++)
        shm_buf_write(ring, aus[i].bytes.data(), (int)aus[i].bytes.size(),
                      aus[i].key ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO, (double)i / 30);
    Sink sink;
    sink.ring = ring;
    tVideoDecCallback cb{on_picture, on_get, &sink};
    sink.dec = vs_create_decoder(&cb);
    vs_decoder_set_start_at_first_iframe(sink.dec);
    double cpu0 = cpu_seconds(RUSAGE_SELF);
    vs_start_decoder(sink.dec, 1);
    {
        std::unique_lock<std::mutex> g(sink.m);
        sink.cv.wait_for(g, std::chrono::seconds(120), [&] { return sink.pictures + 6 >= want; });
    }
    double ours = cpu_seconds(RUSAGE_SELF) - cpu0;
    *got = sink.pictures;
    vs_delete_decoder(sink.dec);
    shm_buf_destroy(ring);
    return ours;
}

// CPU seconds of libavcodec alone, in this process, with the decoder's settings: the
// cost of the decode itself, without ffmpeg's start-up, probing and output.
double direct_cpu(const Case &c, const std::vector<AccessUnit> &aus, size_t *pictures) {
    const AVCodec *codec = avcodec_find_decoder(c.media == MEDIA_TYPE_H265 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    ctx->flags2 |= AV_CODEC_FLAG2_FAST;
    ctx->skip_frame = AVDISCARD_NONREF;
    ctx->thread_count = 4;
    AVPacket *pkt = av_packet_alloc();
    AVFrame *pic = av_frame_alloc();
    *pictures = 0;
    if (!codec || !ctx || avcodec_open2(ctx, codec, nullptr) < 0 || !pkt || !pic) return -1;
    std::vector<uint8_t> buf;
    double cpu0 = cpu_seconds(RUSAGE_SELF);
    for (size_t i = 0; i <= aus.size(); i++) {
        if (i < aus.size()) {
            buf.assign(aus[i].bytes.begin(), aus[i].bytes.end());
            buf.resize(aus[i].bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            pkt->data = buf.data();
            pkt->size = (int)aus[i].bytes.size();
            avcodec_send_packet(ctx, pkt);
        } else {
            avcodec_send_packet(ctx, nullptr);  // flush the frame threads
        }
        while (avcodec_receive_frame(ctx, pic) == 0) {
            ++*pictures;
            av_frame_unref(pic);
        }
    }
    double cpu = cpu_seconds(RUSAGE_SELF) - cpu0;
    av_frame_free(&pic);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return cpu;
}

// Pictures libavcodec alone holds back with the decoder's settings when fed one frame at a
// time: frames sent minus pictures received, at each picture.
std::vector<int> direct_behind(const std::vector<AccessUnit> &aus) {
    std::vector<int> behind;
    const AVCodec *codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    AVPacket *pkt = av_packet_alloc();
    AVFrame *pic = av_frame_alloc();
    if (!codec || !ctx || !pkt || !pic) return behind;
    ctx->flags2 |= AV_CODEC_FLAG2_FAST;
    ctx->skip_frame = AVDISCARD_NONREF;
    ctx->thread_count = 4;
    if (avcodec_open2(ctx, codec, nullptr) == 0) {
        std::vector<uint8_t> buf;
        int sent = 0, received = 0;
        for (const AccessUnit &au : aus) {
            buf.assign(au.bytes.begin(), au.bytes.end());
            buf.resize(au.bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
            pkt->data = buf.data();
            pkt->size = (int)au.bytes.size();
            if (avcodec_send_packet(ctx, pkt) == 0) sent++;
            while (avcodec_receive_frame(ctx, pic) == 0) {
                received++;
                behind.push_back(sent - received);
                av_frame_unref(pic);
            }
        }
    }
    av_frame_free(&pic);
    av_packet_free(&pkt);
    avcodec_free_context(&ctx);
    return behind;
}

int median(std::vector<int> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void cpu_case(const TempDir &dir, const Case &c) {
    std::string path = dir.file(std::string(c.name) + (c.media == MEDIA_TYPE_H265 ? ".hevc" : ".h264"));
    for (char &ch : path)
        if (ch == ' ') ch = '_';
    if (!make_stream(path, c.args, c.frames, c.w, c.h)) {
        printf("%s: ffmpeg could not make the stream\n", c.name);
        return;
    }
    auto aus = split_access_units(read_file(path), c.media == MEDIA_TYPE_H265);
    size_t want = ffmpeg_picture_md5s(path).size();
    // Best of three runs each: the machine may be shared, and the least disturbed run
    // is the closest to the decoder's own cost.
    size_t got = 0, direct_pictures = 0;
    double ours = 1e9, direct = 1e9, ff_full = 1e9, ff_same = 1e9;
    for (int run = 0; run < 3; run++) {
        ours = std::min(ours, ours_cpu(c, aus, want, &got));
        direct = std::min(direct, direct_cpu(c, aus, &direct_pictures));
        ff_full = std::min(ff_full, ffmpeg_cpu(path, "-threads 4"));
        ff_same = std::min(ff_same, ffmpeg_cpu(path, "-threads 4 -flags2 fast -skip_frame noref"));
    }
    printf("%-12s %3zu frames (%3zu/%3zu pictures)  ours %5.2f s CPU (%5.1f ms/frame)  libavcodec alone %5.2f s  "
           "ours/alone %5.1f%%  |  ffmpeg -threads 4: full %5.2f s, same skipping %5.2f s  ours/same %5.1f%%\n",
           c.name, aus.size(), got, direct_pictures, ours, 1000 * ours / (double)aus.size(), direct,
           direct > 0 ? 100 * ours / direct : 0, ff_full, ff_same, ff_same > 0 ? 100 * ours / ff_same : 0);
}

void live_case(const TempDir &dir) {
    std::string path = dir.file("live.h264");
    make_stream(path, "-c:v libx264 -preset veryfast -bf 0 -g 30 -x264-params aud=1 -f h264", 300, 1920, 1080);
    auto aus = split_access_units(read_file(path), false);
    shm_buf_t *ring = shm_buf_create(1843200);
    shm_buf_set_video_info(ring, MEDIA_TYPE_H264, 0, 30, 1920, 1080);
    std::map<int, Clock::time_point> written;
    Sink sink;
    sink.ring = ring;
    tVideoDecCallback cb{on_picture, on_get, &sink};
    sink.dec = vs_create_decoder(&cb);
    vs_start_decoder(sink.dec, 1);
    std::vector<double> snaps;
    std::mutex snaps_lock;
    std::vector<std::thread> shooters;
    auto next = Clock::now();
    for (size_t i = 0; i < aus.size(); i++) {
        {
            std::lock_guard<std::mutex> g(sink.m);
            written[(int)i + 1] = Clock::now();
            sink.written = &written;
        }
        shm_buf_write(ring, aus[i].bytes.data(), (int)aus[i].bytes.size(),
                      aus[i].key ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO, (double)(i + 1) / 30);
        if (i >= 150 && i % 15 == 0) {  // snapshots while the stream runs (a helper thread waits for each)
            shooters.emplace_back([&, i] {
                auto t0 = Clock::now();
                if (vs_decoder_capture_jpg(sink.dec, dir.file("snap" + std::to_string(i) + ".jpg").c_str()) == 0) {
                    std::lock_guard<std::mutex> g(snaps_lock);
                    snaps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                }
            });
        }
        next += std::chrono::microseconds(33333);
        std::this_thread::sleep_until(next);
    }
    for (auto &t : shooters) t.join();  // each is answered within the capture wait
    vs_delete_decoder(sink.dec);
    shm_buf_destroy(ring);
    auto &l = sink.latency_ms;
    std::sort(l.begin(), l.end());
    std::sort(snaps.begin(), snaps.end());
    if (!l.empty())
        printf("latency 1080p H.264 30 fps, write -> picture: %zu pictures, median %.1f ms, p95 %.1f ms, max %.1f ms\n",
               l.size(), l[l.size() / 2], l[l.size() * 95 / 100], l.back());
    if (!sink.behind.empty()) {
        auto most = std::max_element(sink.behind.begin(), sink.behind.end());
        printf("pictures behind the input, live 1080p H.264 30 fps (no B-frames): median %d, max %d  |  libavcodec "
               "alone, same settings, fed frame by frame: median %d\n",
               median(sink.behind), *most, median(direct_behind(aus)));
    }
    if (!snaps.empty())
        printf("snapshot 1080p (request -> file written, includes the wait for the next picture): %zu shots, median "
               "%.1f ms, max %.1f ms\n",
               snaps.size(), snaps[snaps.size() / 2], snaps.back());
}

}  // namespace

int main(int argc, char **argv) {
    // decode_bench [quick | <case number> ...]: all cases, only the first, or the chosen ones.
    bool quick = argc > 1 && strcmp(argv[1], "quick") == 0;
    std::vector<int> only;
    for (int i = 1; i < argc; i++)
        if (argv[i][0] >= '0' && argv[i][0] <= '9') only.push_back(atoi(argv[i]));
    TempDir dir;
    const Case cases[] = {
        {"1080p H.264", "-c:v libx264 -preset veryfast -g 300 -x264-params aud=1 -f h264", MEDIA_TYPE_H264, 1920, 1080, 300},
        {"1080p H.265", "-c:v libx265 -preset ultrafast -g 300 -x265-params aud=1:log-level=error -f hevc", MEDIA_TYPE_H265,
         1920, 1080, 300},
        {"4K H.264", "-c:v libx264 -preset veryfast -g 300 -x264-params aud=1 -f h264", MEDIA_TYPE_H264, 3840, 2160, 150},
        {"4K H.265", "-c:v libx265 -preset ultrafast -g 300 -x265-params aud=1:log-level=error -f hevc", MEDIA_TYPE_H265,
         3840, 2160, 150},
    };
    for (int i = 0; i < 4; i++) {
        if (!only.empty() && std::find(only.begin(), only.end(), i) == only.end()) continue;
        cpu_case(dir, cases[i]);
        if (quick) break;
    }
    if (only.empty()) live_case(dir);
    return 0;
}
