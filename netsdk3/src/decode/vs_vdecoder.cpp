#include "vs_vdecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/pixdesc.h>
}

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <math.h>
#include <mutex>
#include <vector>

#include "debug_log.h"
#include "decoder_roll.h"
#include "decoder_thread.h"
#include "media_types.h"
#include "ring_follow.h"
#include "vs_scheduler.h"

namespace {

const int kTickMs = 32;
const int kOpenEvery = 10;        // open attempts every tenth tick while closed
const int kNoRingReportEvery = 200;
const int kMaxFramesPerTick = SHM_BUF_MAX_FRAMES;
const int kDecodeThreads = 4;
const int kTextMax = 256;

// FFmpeg's own complaints (a damaged picture, a missing reference) go to the log call like
// every other line of the SDK instead of straight to stderr, so the program decides what
// reaches the terminal. Its information and debug chatter is dropped.
void forward_ffmpeg_line(void *context, int level, const char *format, va_list args) {
    if (level > AV_LOG_WARNING || level > av_log_get_level()) return;
    char line[1024];
    int print_prefix = 1;
    va_list copy;
    va_copy(copy, args);
    av_log_format_line2(context, level, format, copy, line, (int)sizeof line, &print_prefix);
    va_end(copy);
    VS_LOG(level <= AV_LOG_ERROR ? DEBUG_LOG_ERROR : DEBUG_LOG_TRACE, "%s", line);
}

void route_ffmpeg_log() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(forward_ffmpeg_line); });
}

}  // namespace

struct tVideoDecMng {
    // Once stopping (deleted or shut down), a tick catching up on many frames stops early
    // and no snapshot request is taken.
    DecoderThread thread;
    std::atomic<shm_buf_t *> ring{nullptr};
    int position = -1;
    std::atomic<double> last_ts{0.0};
    AVCodecContext *ctx = nullptr;
    AVFrame *picture = nullptr;
    AVPacket *pkt = nullptr;
    int width = 0, height = 0;
    std::atomic<int> paused{1};
    std::atomic<bool> start_at_oldest{false};
    bool need_key = false;  // drained, or fell behind: the next picture to decode is a key frame
    int open_attempts = 0;
    bool format_reported = false;
    int ring_resets = -1;  // the ring's reset count when the codec opened
    bool playing_told = false;  // "playing" delivered for the codec opened now
    tVideoDecCallback cb{};

    // The source's failure as the owner's watch reports it (null: no watch), read at the
    // start of each tick; the failure whose error was delivered; and an error text handed
    // on from the ring before its failure was seen, which that failure then does not repeat.
    vs_decoder_failure_cb failure_of = nullptr;
    uint32_t failure = 0;
    uint32_t failure_told = 0;
    bool ring_error_unmatched = false;

    // Snapshot request: the path is written under snap_lock before pending becomes visible.
    std::mutex snap_lock;
    std::condition_variable snap_cv;
    std::atomic<bool> snap_pending{false};
    bool snap_done = false;
    int snap_result = -1;
    int snap_waiters = 0;  // callers inside vs_decoder_capture_jpg; deletion waits for them
    char snap_path[256] = {0};
    AVCodecContext *jpg = nullptr;
    int64_t jpg_pts = 0;  // the encoder wants rising timestamps

    // What the last read found, copied out while the ring's lock was held.
    RingRead rd;
    std::vector<uint8_t> data;  // frame bytes plus the decoder's padding
    char text[kTextMax] = {0};
};

namespace {

void deliver_text(tVideoDecMng *d, const char *text) {
    if (d->cb.fnPicture) d->cb.fnPicture(1, text, nullptr, nullptr, d->cb.user, 0, 0);
}

// Answers the pending request; snap_lock held.
void answer_snapshot(tVideoDecMng *d, int result) {
    if (!d->snap_pending.load()) return;
    d->snap_result = result;
    d->snap_done = true;
    d->snap_pending.store(false);
    d->snap_cv.notify_all();
}

void finish_snapshot(tVideoDecMng *d, int result) {
    std::lock_guard<std::mutex> g(d->snap_lock);
    answer_snapshot(d, result);
}

void on_picture(tVideoDecMng *d, AVFrame *pic);

// Hands out the pictures the frame threads still hold (up to one per thread beyond the
// first): at the end of a stream nothing else would push them out. The codec then starts
// afresh, from the next key frame.
void drain(tVideoDecMng *d) {
    if (!d->ctx || !d->picture) return;
    if (avcodec_send_packet(d->ctx, nullptr) == 0) {
        while (d->ctx && avcodec_receive_frame(d->ctx, d->picture) == 0) {
            on_picture(d, d->picture);
            av_frame_unref(d->picture);
        }
    }
    if (!d->ctx) return;
    avcodec_flush_buffers(d->ctx);
    d->need_key = true;
}

bool ends_stream(const char *text) {
    return strncmp(text, VS_DECODER_TEXT_STREAMERR, strlen(VS_DECODER_TEXT_STREAMERR)) == 0;
}

void vs_decoder_close_codec(tVideoDecMng *d) {
    if (d->ctx) avcodec_free_context(&d->ctx);  // frees the extradata it was given
    av_frame_free(&d->picture);
    av_packet_free(&d->pkt);
    if (d->jpg) avcodec_free_context(&d->jpg);
}

void attach(tVideoDecMng *d, shm_buf_t *ring) {
    shm_buf_t *old = d->ring.load();
    if (old == ring) return;
    drain(d);                   // what the old stream gave is handed out first
    vs_decoder_close_codec(d);  // a different stream: open again on its parameter sets
    if (old) shm_buf_remove_reader(old);
    if (ring) {
        shm_buf_add_reader(ring);
        d->data.reserve((size_t)shm_buf_get_data_size(ring) + AV_INPUT_BUFFER_PADDING_SIZE);
    }
    d->ring.store(ring);
}

// Copies one parameter set into the extradata, giving it a start code when it was stored without.
void append_set(std::vector<uint8_t> &out, const uint8_t *set, int len) {
    bool has_code = (len >= 4 && set[0] == 0 && set[1] == 0 && set[2] == 0 && set[3] == 1) ||
                    (len >= 3 && set[0] == 0 && set[1] == 0 && set[2] == 1);
    if (!has_code) out.insert(out.end(), {0, 0, 0, 1});
    out.insert(out.end(), set, set + len);
}

int vs_decoder_try_open(tVideoDecMng *d) {
    if (d->ctx) return 0;
    d->open_attempts++;
    if (d->open_attempts % kOpenEvery != 0) return -1;
    if (d->cb.fnGetShmbuf) d->cb.fnGetShmbuf(d->cb.user);
    shm_buf_t *ring = d->ring.load();
    if (!ring) {
        if (d->open_attempts % kNoRingReportEvery == 0) deliver_text(d, VS_DECODER_TEXT_STREAMERR);
        return -1;
    }
    int resets = shm_buf_get_reset_count(ring);  // before the sets: a later reset is noticed
    uint8_t vps[SHM_BUF_SET_MAX], sps[SHM_BUF_SET_MAX], pps[SHM_BUF_SET_MAX];
    int vps_len = 0, sps_len = 0, pps_len = 0;
    shm_buf_get_vpsspspps(ring, vps, &vps_len, sps, &sps_len, pps, &pps_len);
    int mediatype = 0, bps = 0, fps = 0, w = 0, h = 0;
    shm_buf_get_video_info(ring, &mediatype, &bps, &fps, &w, &h);
    if (mediatype != MEDIA_TYPE_H264 && mediatype != MEDIA_TYPE_H265) {
        VS_LOG_ERR("[%p] err type :%d\n", (void *)d, mediatype);
        return -1;
    }
    if (w == 0 || h == 0) {
        VS_LOG_ERR("[%p] err w:%d or h:%d\n", (void *)d, w, h);
        return -1;
    }
    d->width = w;
    d->height = h;
    std::vector<uint8_t> extra;
    AVCodecID id;
    if (mediatype == MEDIA_TYPE_H264) {
        if (sps_len <= 0 || pps_len <= 0) return -1;
        append_set(extra, sps, sps_len);
        append_set(extra, pps, pps_len);
        id = AV_CODEC_ID_H264;
    } else {
        if (vps_len <= 0 || sps_len <= 0 || pps_len <= 0) {
            VS_LOG_ERR("[%p:%p] err vps_size:%d sps_size:%d or pps_size:%d\n", (void *)d, (void *)ring, vps_len,
                       sps_len, pps_len);
            deliver_text(d, VS_DECODER_TEXT_STREAMERR);
            return -1;
        }
        append_set(extra, vps, vps_len);
        append_set(extra, sps, sps_len);
        append_set(extra, pps, pps_len);
        id = AV_CODEC_ID_HEVC;
    }
    VS_LOG_DBG("[%p, vShmbuf:%p] mediatype:%d vps_size:%d sps_size:%d or pps_size:%d w:h[%d:%d]\n", (void *)d,
               (void *)ring, mediatype, vps_len, sps_len, pps_len, w, h);
    const AVCodec *codec = avcodec_find_decoder(id);
    if (!codec) {
        VS_LOG_ERR("[%p]avcodec_find_decoder codeid:%d err:%d\n", (void *)d, (int)id, -1);
        return -1;
    }
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    if (!ctx) return -1;
    ctx->flags2 |= AV_CODEC_FLAG2_FAST;
    ctx->codec_type = AVMEDIA_TYPE_VIDEO;
    ctx->skip_frame = AVDISCARD_NONREF;
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->thread_count = kDecodeThreads;
    ctx->extradata = (uint8_t *)av_mallocz(extra.size() + AV_INPUT_BUFFER_PADDING_SIZE);
    if (!ctx->extradata) {
        avcodec_free_context(&ctx);
        return -1;
    }
    memcpy(ctx->extradata, extra.data(), extra.size());
    ctx->extradata_size = (int)extra.size();
    int ret = avcodec_open2(ctx, codec, nullptr);
    if (ret < 0) {
        VS_LOG_ERR("[%p]avcodec_open2 err:%d\n", (void *)d, ret);
        avcodec_free_context(&ctx);
        return ret;
    }
    d->picture = av_frame_alloc();
    d->pkt = av_packet_alloc();
    if (!d->picture || !d->pkt) {
        d->ctx = ctx;
        vs_decoder_close_codec(d);
        return -1;
    }
    d->ctx = ctx;
    d->open_attempts = 0;
    d->format_reported = false;
    d->ring_resets = resets;
    d->playing_told = false;
    d->need_key = false;
    d->position = d->start_at_oldest ? SHM_POS_OLDEST_GOP : SHM_POS_NEWEST_GOP;
    return 0;
}

int vs_decoder_open_jpg_encoder(tVideoDecMng *d, const AVFrame *pic) {
    if (!d->ctx) {
        VS_LOG_ERR("[decoder:%p]avcodecctx codec is null!\n", (void *)d);
        return -1;
    }
    if (d->jpg && d->jpg->width == pic->width && d->jpg->height == pic->height) return 0;
    if (d->jpg) avcodec_free_context(&d->jpg);
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec) {
        VS_LOG_ERR("capture codec not found\n");
        return -1;
    }
    AVCodecContext *c = avcodec_alloc_context3(codec);
    if (!c) {
        VS_LOG_ERR("Could not allocate video codec context\n");
        return -1;
    }
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->bit_rate = 400000;
    c->width = pic->width;
    c->height = pic->height;
    c->time_base = AVRational{1, 1};
    c->gop_size = 20;
    c->pix_fmt = AV_PIX_FMT_YUVJ420P;
    if (avcodec_open2(c, codec, nullptr) < 0) {
        VS_LOG_ERR("Could not open codec\n");
        avcodec_free_context(&c);
        return -1;
    }
    d->jpg = c;
    return 0;
}

int vs_decoder_write_jpg(tVideoDecMng *d, const AVFrame *pic, const char *path) {
    if (vs_decoder_open_jpg_encoder(d, pic) < 0) return -1;
    AVFrame *f = av_frame_clone(pic);
    AVPacket *p = av_packet_alloc();
    int ret = -1;
    if (f && p) {
        f->format = AV_PIX_FMT_YUVJ420P;  // same planes; the encoder takes the JPEG form
        f->pts = d->jpg_pts++;
        if (avcodec_send_frame(d->jpg, f) < 0) {
            VS_LOG_ERR("[decoder:%p]jpg avcodec_send_frame error!\n", (void *)d);
        } else if (avcodec_receive_packet(d->jpg, p) < 0) {
            VS_LOG_ERR("[decoder:%p]jpg avcodec_receive_packet error!\n", (void *)d);
        } else {
            FILE *fp = fopen(path, "wb");
            if (!fp) {
                VS_LOG_ERR("[decoder:%p]open jpgfile:%s error!\n", (void *)d, path);
            } else {
                bool ok = fwrite(p->data, 1, (size_t)p->size, fp) == (size_t)p->size;
                ok = (fclose(fp) == 0) && ok;
                ret = ok ? 0 : -1;
            }
        }
    }
    av_packet_free(&p);
    av_frame_free(&f);
    return ret;
}

bool is_420_8bit(int format) { return format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P; }

void on_picture(tVideoDecMng *d, AVFrame *pic) {
    double ts = pic->pts != AV_NOPTS_VALUE ? pic->pts / 1e6 : d->rd.ts;
    d->last_ts.store(ts);
    if (!is_420_8bit(pic->format)) {
        // Owners take the planes as 8-bit 4:2:0; anything else would be read wrongly.
        if (!d->format_reported) {
            const char *name = av_get_pix_fmt_name((AVPixelFormat)pic->format);
            VS_LOG_ERR("[%p] picture format %s is not 8-bit 4:2:0, pictures not delivered\n", (void *)d,
                       name ? name : "?");
            deliver_text(d, VS_DECODER_TEXT_STREAMERR);
            d->format_reported = true;
        }
        finish_snapshot(d, -1);
        return;
    }
    if (d->snap_pending.load()) {
        // Held while writing: a caller whose wait runs out meanwhile still gets this
        // outcome, and a new request cannot take the answer meant for this one.
        std::lock_guard<std::mutex> g(d->snap_lock);
        if (d->snap_pending.load()) answer_snapshot(d, vs_decoder_write_jpg(d, pic, d->snap_path));
    }
    // The picture's own size: the ring's may be stale after a change of resolution.
    if (d->cb.fnPicture) d->cb.fnPicture(0, nullptr, pic->data, pic->linesize, d->cb.user, pic->width, pic->height);
}

void decode(tVideoDecMng *d) {
    AVPacket *pkt = d->pkt;
    pkt->data = d->data.data();
    pkt->size = d->rd.size;
    pkt->pts = (int64_t)llround(d->rd.ts * 1e6);
    pkt->flags = d->rd.type == SHM_FRAME_VIDEO_KEY ? AV_PKT_FLAG_KEY : 0;
    int ret = avcodec_send_packet(d->ctx, pkt);
    for (;;) {
        int r = avcodec_receive_frame(d->ctx, d->picture);
        if (r < 0) break;
        on_picture(d, d->picture);
        av_frame_unref(d->picture);
        if (!d->ctx) return;
    }
    if (ret == AVERROR(EAGAIN)) ret = avcodec_send_packet(d->ctx, pkt);  // output was full; drained now
    if (ret < 0 && ret != AVERROR(EAGAIN)) {
        VS_LOG_ERR("[%p:%p] frame not decoded (%d): frame_type:%d, frame_size:%d frame_timestamp:%lf, frame_serial:%d, "
                   "width:%d, height:%d\n",
                   (void *)d, (void *)d->ring.load(), ret, d->rd.type, d->rd.size, d->rd.ts, d->rd.serial, d->width,
                   d->height);
    }
}

void vs_decoder_on_frame(void *user, const shm_frame_t *f) {
    tVideoDecMng *d = static_cast<tVideoDecMng *>(user);
    d->rd.note(f);
    if (f->result != 0) return;
    if (f->frame_type == SHM_FRAME_AUDIO) {
        size_t n = (size_t)f->frame_size < sizeof d->text - 1 ? (size_t)f->frame_size : sizeof d->text - 1;
        memset(d->text, 0, sizeof d->text);
        memcpy(d->text, f->frame_data, n);
        return;
    }
    d->data.resize((size_t)f->frame_size + AV_INPUT_BUFFER_PADDING_SIZE);
    memcpy(d->data.data(), f->frame_data, (size_t)f->frame_size);
    memset(d->data.data() + f->frame_size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
}

// The ring's own stream error: handed on unless its failure was reported already.
void deliver_ring_error(tVideoDecMng *d) {
    if (d->failure != 0 && d->failure == d->failure_told) return;
    deliver_text(d, d->text);
    if (d->failure != 0)
        d->failure_told = d->failure;
    else
        d->ring_error_unmatched = true;
}

// "Playing" just before the first picture of the codec opened now, unless the source has
// failed: then only the stale pictures of its ring are left.
void tell_playing(tVideoDecMng *d) {
    if (d->playing_told) return;
    d->playing_told = true;
    if (d->failure == 0) deliver_text(d, VS_DECODER_TEXT_PLAYING);
}

// A failure that no error text reported yet, after the ring was read: the session writes
// its error text before it shows the failure, so what the ring held came first.
void report_failure(tVideoDecMng *d) {
    if (d->failure == 0 || d->failure == d->failure_told) return;
    d->failure_told = d->failure;
    if (d->ring_error_unmatched) {
        d->ring_error_unmatched = false;  // the ring's error text was this failure's
        return;
    }
    deliver_text(d, VS_DECODER_TEXT_STREAMERR);
}

void follow_ring(tVideoDecMng *d) {
    if (vs_decoder_try_open(d) < 0) return;
    // Every frame that is ready now is handled, so a stream faster than the tick keeps up.
    for (int n = 0; n < kMaxFramesPerTick && d->ctx && !d->thread.Stopping(); n++) {
        shm_buf_t *ring = d->ring.load();
        RingRead &rd = d->rd;
        rd.got = false;
        shm_buf_read_frame(ring, d->position, vs_decoder_on_frame, d);
        if (!rd.got) return;  // the writer holds the ring: next tick
        // A reset ring carries a new stream, even when its serials already passed ours.
        if (rd.shows_new_stream(d->ring_resets, d->position)) {
            VS_LOG_ERR("[%p:%p]may be reset mediatype:%d curframe_serial:%d serail:%d\n", (void *)d, (void *)ring,
                       rd.mediatype, rd.cur, d->position);
            attach(d, nullptr);
            return;
        }
        if (rd.result < 0) {
            if (rd.result == SHM_ERR_OVER_WRITE && d->position > 0) {
                d->position = SHM_POS_NEWEST_GOP;  // fell behind the writer
                d->need_key = true;
                continue;
            }
            return;  // not written yet, or no key frame held yet
        }
        if (rd.type == SHM_FRAME_AUDIO) {
            // The newest place to start at is a text when one came after the last key
            // frame. A decoder just opened waits there for a key frame; one that fell
            // behind takes the text and follows on, pictures skipped up to the next key
            // frame: a stream that ended sends none, and its error would never be told.
            if (d->position < 0 && !d->need_key) return;
            // The session failed or ended: no frame follows that would push the last
            // pictures out, so they come before the error.
            if (ends_stream(d->text)) {
                drain(d);
                deliver_ring_error(d);
            } else {
                deliver_text(d, d->text);
            }
            d->position = rd.serial + 1;
            continue;
        }
        d->position = rd.serial + 1;
        if (d->need_key && rd.type != SHM_FRAME_VIDEO_KEY) continue;
        d->need_key = false;
        tell_playing(d);
        if (d->thread.Stopping()) return;  // deleted from inside "playing"
        decode(d);
    }
}

void vs_decoder_on_timer(void *user) {
    tVideoDecMng *d = static_cast<tVideoDecMng *>(user);
    if (d->paused.load()) return;
    // Read before the ring: an error text the session wrote before this failure showed is
    // then found in the ring below.
    d->failure = d->failure_of ? d->failure_of(d->cb.user) : 0;
    if (d->failure == 0) d->ring_error_unmatched = false;  // a new session: no error pending
    follow_ring(d);
    if (!d->thread.Stopping()) report_failure(d);
}

void run_close(void *user) { attach(static_cast<tVideoDecMng *>(user), nullptr); }

struct AttachArgs {
    tVideoDecMng *d;
    shm_buf_t *ring;
};

void run_attach(void *user) {
    AttachArgs *a = static_cast<AttachArgs *>(user);
    attach(a->d, a->ring);
}

void run_seek_latest(void *user) { static_cast<tVideoDecMng *>(user)->position = SHM_POS_NEWEST_GOP; }

// The SDK's shutdown: the thread ends (its tick waited for, as are calls it runs), and what
// the frame threads still hold is dropped with the codec, not handed out: nothing reaches
// the owner's callback any more. The owner deletes the decoder as before.
void stop_for_shutdown(tVideoDecMng *d) {
    d->thread.StopTicks();
    d->thread.End();
    vs_decoder_close_codec(d);
    attach(d, nullptr);
    finish_snapshot(d, -1);
}

DecoderRoll<tVideoDecMng> g_decoders;

void delete_decoder(tVideoDecMng *d) {
    g_decoders.Remove(d);
    d->thread.StopTicks();
    d->thread.Run(run_close, d);  // hands out what the frame threads hold
    if (!d->thread.End()) return;
    vs_decoder_close_codec(d);  // ended from its own callback, it was left open, the ring let go
    finish_snapshot(d, -1);  // a caller still waiting for a picture gets its answer now
    {
        std::unique_lock<std::mutex> g(d->snap_lock);
        d->snap_cv.wait(g, [d] { return d->snap_waiters == 0; });
    }
    delete d;
}

void finish_delete(void *d) { delete_decoder(static_cast<tVideoDecMng *>(d)); }

}  // namespace

extern "C" {

// Codecs need no registration with this libavcodec; only FFmpeg's messages are routed.
int vs_decoder_init(void) {
    route_ffmpeg_log();
    g_decoders.Start();
    return 0;
}

int vs_decoder_uninit(void) {
    g_decoders.StopAll(stop_for_shutdown);
    return 0;
}

tVideoDecMng *vs_create_decoder(const tVideoDecCallback *callback) {
    route_ffmpeg_log();  // also for callers that never ran vs_decoder_init
    tVideoDecMng *d = new (std::nothrow) tVideoDecMng();
    if (!d) return nullptr;
    if (!d->thread.Create("vs_vdecoder")) {
        VS_LOG_ERR("vs_create_scheduler [vs_vdecoder] error!\n");
        delete d;
        return nullptr;
    }
    if (callback) d->cb = *callback;
    if (!g_decoders.Add(d)) {
        VS_LOG_ERR("vs_create_decoder: the decoder module is shut down\n");
        if (d->thread.End()) delete d;
        return nullptr;
    }
    return d;
}

int vs_decoder_watch_failure(tVideoDecMng *d, vs_decoder_failure_cb failure) {
    if (!d) return -1;
    d->failure_of = failure;  // read on the decoder's thread only once its ticks start
    return 0;
}

int vs_start_decoder(tVideoDecMng *d, int flag) {
    if (!d) return -1;
    d->paused.store(flag ? 0 : 1);
    return d->thread.StartTicks(1, kTickMs, vs_decoder_on_timer, d);
}

int vs_delete_decoder(tVideoDecMng *d) {
    if (!d) return -1;
    // From inside the owner's callback the decode under way goes on after it returns: from
    // here it calls nobody back and reads no ring (the owner may give its rings back once
    // this returns), and the finisher deletes the decoder after it.
    if (d->thread.IsSelf() == 1) {
        d->cb = tVideoDecCallback{};
        d->failure_of = nullptr;
        if (shm_buf_t *ring = d->ring.exchange(nullptr)) shm_buf_remove_reader(ring);
        d->thread.EndOnFinisher(finish_delete, d);
    } else {
        delete_decoder(d);
    }
    return 0;
}

int vs_decoder_set_shmbuf(tVideoDecMng *d, shm_buf_t *ring) {
    if (!d) {
        VS_LOG_ERR("vsdecoder is NULL!\n");
        return -1;
    }
    AttachArgs a{d, ring};
    return d->thread.Run(run_attach, &a);
}

int vs_decoder_capture_jpg(tVideoDecMng *d, const char *path) {
    if (!d || !path || !path[0] || strlen(path) >= sizeof d->snap_path) return -1;
    const int on_own_thread = d->thread.IsSelf();
    if (on_own_thread < 0) return -1;
    std::unique_lock<std::mutex> g(d->snap_lock);
    // A shutdown answers the requests it finds pending after it set the flag.
    if (d->snap_pending.load() || d->thread.Stopping()) return -1;
    strcpy(d->snap_path, path);
    d->snap_done = false;
    d->snap_result = -1;
    d->snap_pending.store(true);
    if (on_own_thread) return 0;
    d->snap_waiters++;
    int result = -1;
    if (d->snap_cv.wait_for(g, std::chrono::milliseconds(VS_DECODER_CAPTURE_WAIT_MS), [d] { return d->snap_done; }))
        result = d->snap_result;
    else
        d->snap_pending.store(false);  // no picture in time: withdrawn
    d->snap_waiters--;
    d->snap_cv.notify_all();
    return result;
}

int vs_decoder_capture_pending(tVideoDecMng *d) { return d ? (d->snap_pending.load() ? 1 : 0) : -1; }

int vs_decoder_on_own_thread(tVideoDecMng *d) { return d ? d->thread.IsSelf() : -1; }

double vs_decoder_get_current_timestamp(tVideoDecMng *d) {
    if (!d || !d->ring.load()) {
        VS_LOG_ERR("vs_decoder_get_current_timestamp param error!\n");
        return -1;
    }
    double ts = d->last_ts.load();
    return ts > 0 ? ts : 0;
}

int vs_decoder_modify_timeinter(tVideoDecMng *d, int ms) {
    if (!d) {
        VS_LOG_ERR("vs_decoder_modify_timeinter param error!\n");
        return -1;
    }
    return d->thread.SetTickPeriod(ms);
}

int vs_decoder_seek_latest_iframe(tVideoDecMng *d) {
    if (!d) {
        VS_LOG_ERR("vs_decoder_seek_latest_iframe param error!\n");
        return -1;
    }
    return d->thread.Run(run_seek_latest, d);
}

int vs_decoder_set_start_at_first_iframe(tVideoDecMng *d) {
    if (!d) {
        VS_LOG_ERR("vs_decoder_set_start_at_first_iframe param error!\n");
        return -1;
    }
    // Read where the codec opens, on the decoder's thread: nothing here waits for it.
    if (d->thread.IsSelf() < 0) return -1;
    d->start_at_oldest.store(true);
    return 0;
}

int vs_decoder_post(tVideoDecMng *d, void (*fn)(void *user), void *user) {
    if (!d || !fn) return -1;
    return d->thread.Post(fn, user);
}

}  // extern "C"
