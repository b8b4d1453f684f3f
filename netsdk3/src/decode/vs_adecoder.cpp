#include "vs_adecoder.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "debug_log.h"
#include "decoder_roll.h"
#include "decoder_thread.h"
#include "g711.h"
#include "media_types.h"
#include "ring_follow.h"
#include "vs_scheduler.h"

struct tAudioDecMng {
    DecoderThread thread;
    std::atomic<int> period{0};
    vs_decoder_pcm_cb cb = nullptr;
    void *user = nullptr;
    std::atomic<int> paused{1};

    // The ring and where it is read, changed from any thread without waiting for the
    // decoder's, whose tick may sit in the owner's callback: the tick holds the lock while
    // it reads, never while it calls back.
    std::mutex ring_lock;
    shm_buf_t *ring = nullptr;
    int position = 0;
    bool media_checked = false;
    int ring_resets = -1;  // the ring's reset count when the media check passed

    // What the last read found, copied out while the ring's lock was held (tick only).
    RingRead rd;
    int r_rate = 8000;
    uint8_t r_bits = 16;
    std::vector<uint8_t> codes;
    int16_t pcm[VS_ADECODER_MAX_SAMPLES];
};

namespace {

void vs_decoder_audio_on_frame(void *user, const shm_frame_t *f) {
    tAudioDecMng *d = static_cast<tAudioDecMng *>(user);
    d->rd.note(f);
    if (f->result != 0) return;
    d->r_rate = f->audio.samplerate;
    d->r_bits = f->audio.bits;
    d->codes.assign(f->frame_data, f->frame_data + f->frame_size);
}

bool vs_decoder_audio_check(tAudioDecMng *d) {
    if (!d->ring) {
        VS_LOG_ERR("MV");
        return false;
    }
    int mediatype = 0, rate = 0, bits = 0, bps = 0;
    int resets = shm_buf_get_reset_count(d->ring);
    shm_buf_get_audio_info(d->ring, &mediatype, &rate, &bits);
    shm_buf_get_video_info(d->ring, nullptr, &bps, nullptr, nullptr, nullptr);
    if (mediatype != MEDIA_TYPE_G711A && mediatype != MEDIA_TYPE_G711U) {
        VS_LOG_ERR("[%p:%p] mediatype:%d, bps:%d\n", (void *)d, (void *)d->ring, mediatype, bps);
        return false;
    }
    VS_LOG_DBG("[%p:%p] mediatype:%d, bps:%d\n", (void *)d, (void *)d->ring, mediatype, bps);
    d->position = SHM_POS_NEWEST;
    d->media_checked = true;
    d->ring_resets = resets;
    return true;
}

// Decodes the frame in pieces that fit the decoding area; nothing of a long frame is lost.
void deliver(tAudioDecMng *d) {
    int total = (int)d->codes.size();
    for (int off = 0; off < total || (total == 0 && off == 0); off += VS_ADECODER_MAX_SAMPLES) {
        int n = total - off < VS_ADECODER_MAX_SAMPLES ? total - off : VS_ADECODER_MAX_SAMPLES;
        memset(d->pcm, 0, sizeof d->pcm);
        int bytes = 0;
        if (d->rd.mediatype == MEDIA_TYPE_G711A) bytes = g711_alaw_to_pcm(d->codes.data() + off, n, d->pcm);
        else if (d->rd.mediatype == MEDIA_TYPE_G711U) bytes = g711_ulaw_to_pcm(d->codes.data() + off, n, d->pcm);
        if (d->cb) d->cb(d->user, d->pcm, bytes, d->r_rate, d->r_bits);
        if (total == 0) break;
    }
}

// Reads the next frame under the ring's lock; true when it is to be delivered.
bool read_next(tAudioDecMng *d) {
    std::lock_guard<std::mutex> g(d->ring_lock);
    if (!d->media_checked && !vs_decoder_audio_check(d)) return false;
    RingRead &rd = d->rd;
    rd.got = false;
    shm_buf_read_frame(d->ring, d->position, vs_decoder_audio_on_frame, d);
    if (!rd.got) return false;  // the writer holds the ring
    bool new_stream = rd.shows_new_stream(d->ring_resets, d->position);
    if (rd.result == 0 && !new_stream) {
        d->position = rd.serial + 1;
        return true;
    }
    if (new_stream) {
        // The ring was reset (stream restarted): check it again and start at its newest frame.
        VS_LOG_ERR("[%p:%p]may be reset mediatype:%d curframe_serial:%d rdSerial:%d\n", (void *)d, (void *)d->ring,
                   rd.mediatype, rd.cur, d->position);
        d->media_checked = false;
        d->position = SHM_POS_NEWEST;
        return false;
    }
    if (rd.result == SHM_ERR_OVER_WRITE) {
        VS_LOG_ERR("[%p:%p]over write curframe_serial:%d rdSerial:%d", (void *)d, (void *)d->ring, rd.cur,
                   d->position);
        d->position = SHM_POS_NEWEST;
    }
    return false;
}

void vs_decoder_audio_on_timer(void *user) {
    tAudioDecMng *d = static_cast<tAudioDecMng *>(user);
    if (d->paused.load()) return;
    if (read_next(d)) deliver(d);
}

// false once the decoder is stopped: a ring attached then would keep a reader nobody reads.
bool attach(tAudioDecMng *d, shm_buf_t *ring) {
    std::lock_guard<std::mutex> g(d->ring_lock);
    if (ring && d->thread.Stopping()) return false;
    if (d->ring == ring) return true;
    if (d->ring) shm_buf_remove_reader(d->ring);
    d->ring = ring;
    if (d->ring) shm_buf_add_reader(d->ring);
    // Another ring is another stream: its serials say nothing about the old position.
    d->media_checked = false;
    d->position = SHM_POS_NEWEST;
    return true;
}

void detach(tAudioDecMng *d) { attach(d, nullptr); }

// The SDK's shutdown: the thread ends (its tick waited for) and nothing reaches the
// owner's callback any more. The owner deletes the decoder as before.
void stop_for_shutdown(tAudioDecMng *d) {
    d->thread.StopTicks();
    d->thread.End();
    detach(d);
}

DecoderRoll<tAudioDecMng> g_decoders;

void finish_delete(void *user) {
    tAudioDecMng *d = static_cast<tAudioDecMng *>(user);
    g_decoders.Remove(d);
    d->thread.StopTicks();
    if (!d->thread.End()) return;
    detach(d);
    delete d;
}

}  // namespace

extern "C" {

int vs_decoder_audio_init(void) {
    g_decoders.Start();
    return 0;
}

int vs_decoder_audio_uninit(void) {
    g_decoders.StopAll(stop_for_shutdown);
    return 0;
}

tAudioDecMng *vs_create_decoder_audio(vs_decoder_pcm_cb callback, void *user, int period_ms) {
    tAudioDecMng *d = new (std::nothrow) tAudioDecMng();
    if (!d) {
        VS_LOG_ERR("malloc [tAudioDecMng] error!\n");
        return nullptr;
    }
    if (!d->thread.Create("AudioDecScher")) {
        VS_LOG_ERR("vs_create_scheduler [AudioDecScher] error!\n");
        delete d;
        return nullptr;
    }
    d->period.store(period_ms);
    d->cb = callback;
    d->user = user;
    if (!g_decoders.Add(d)) {
        VS_LOG_ERR("vs_create_decoder_audio: the decoder module is shut down\n");
        if (d->thread.End()) delete d;
        return nullptr;
    }
    return d;
}

int vs_start_decoder_audio(tAudioDecMng *d, int flag) {
    if (!d) return -1;
    d->paused.store(flag ? 0 : 1);
    if (d->thread.Stopping()) return -1;
    if (d->thread.StartTicks(10, d->period.load(), vs_decoder_audio_on_timer, d) < 0) {
        VS_LOG_ERR("[%p] audio decoder timer not created\n", (void *)d);
        return -1;
    }
    return 0;
}

int vs_decoder_set_shmbuf_audio(tAudioDecMng *d, shm_buf_t *ring) {
    if (!d) {
        VS_LOG_ERR("decoder is NULL!\n");
        return -1;
    }
    if (!ring) {
        VS_LOG_ERR("shmbuf is NULL!\n");
        return -1;
    }
    return attach(d, ring) ? 0 : -1;
}

int vs_decoder_modify_timeinter_audio(tAudioDecMng *d, int ms) {
    if (!d) {
        VS_LOG_ERR("vs_decoder_modify_timeinter_audio param error!\n");
        return -1;
    }
    int rc = d->thread.SetTickPeriod(ms);
    if (rc == 0) d->period.store(ms);
    return rc;
}

int vs_decoder_seek_latest_frame_audio(tAudioDecMng *d) {
    if (!d) {
        VS_LOG_ERR("vs_decoder_seek_latest_frame_audio param error!\n");
        return -1;
    }
    std::lock_guard<std::mutex> g(d->ring_lock);
    if (d->thread.Stopping()) return -1;
    d->position = SHM_POS_NEWEST;
    return 0;
}

int vs_delete_decoder_audio(tAudioDecMng *d) {
    if (!d) {
        VS_LOG_ERR("vs_delete_decoder_audio param error!\n");
        return -1;
    }
    // From inside the owner's callback: the pieces of the block under way reach nobody and
    // the ring is let go now (the owner may give it back once this returns); the finisher
    // deletes the decoder after the callback.
    if (d->thread.IsSelf() == 1) {
        d->cb = nullptr;
        detach(d);
        d->thread.EndOnFinisher(finish_delete, d);
    } else {
        finish_delete(d);
    }
    return 0;
}

}  // extern "C"
