#include "live_decode.h"

#include "debug_log.h"
#include "stream_delivery.h"
#include "vs_adecoder.h"
#include "vs_vdecoder.h"

LiveDecode::LiveDecode(const Device &kind, void *dev, int stream, const tStreamCallback &callback)
    : m_kind(kind),
      m_dev(dev),
      m_stream(stream),
      m_cb(callback),
      m_audio(OnPcm, this, LIVE_DECODE_AUDIO_PERIOD_MS, kind.audioOnAnyFlag) {
    m_kind.hold(m_dev);
}

LiveDecode::~LiveDecode() {
    Stop();
    m_kind.release(m_dev);
}

void LiveDecode::Stop() {
    // The video decoder first: once it is gone no ring request touches the audio decoder.
    if (m_video) vs_delete_decoder(m_video);
    m_video = nullptr;
    tAudioDecMng *audio;
    {
        std::lock_guard<std::mutex> g(m_lock);
        audio = m_audio.Release();
    }
    // Outside the lock: the delete waits for the audio thread, whose callback may switch
    // listening, which takes the lock.
    if (audio) vs_delete_decoder_audio(audio);
}

int LiveDecode::PlayVideo(int flag) {
    if (!m_video) {
        tVideoDecCallback cb{OnPicture, OnRingRequest, this};
        m_video = vs_create_decoder(&cb);
        if (!m_video) {
            VS_LOG_ERR("vs_create_decoder error!\n");
            return -1;
        }
        VS_LOG_DBG("vs_create_decoder. decoder:%p\n", (void *)m_video);
        vs_decoder_watch_failure(m_video, OnFailureCheck);
    }
    return vs_start_decoder(m_video, flag);
}

int LiveDecode::PlayAudio(int flag) {
    // Looked up and handed in under the lock the ring request takes too: a description that
    // comes meanwhile is either seen here or finds the request kept.
    std::lock_guard<std::mutex> g(m_lock);
    int r = m_audio.Play(flag, flag == 1 ? m_kind.ring(m_dev, m_stream, 1) : nullptr);
    if (r == LiveAudio::kWaitsForRing) {
        VS_LOG_DBG("ashmbuf is NULL, maybe this dev has not audio.\n");
        return -1;
    }
    return r;
}

int LiveDecode::CaptureJpg(const char *path) {
    int r = m_video ? vs_decoder_capture_jpg(m_video, path) : -1;
    if (r < 0) {
        VS_LOG_ERR("vs_decoder_capture_jpg failed, error:%d\n", r);
        return -1;
    }
    return r;
}

int LiveDecode::PostEvent(int code) { return m_events.Post(m_video, code); }

void LiveDecode::OnPicture(int kind, const char *text, uint8_t **planes, int *linesizes, void *user, int w, int h) {
    stream_deliver_picture(&static_cast<LiveDecode *>(user)->m_cb, kind, text, planes, linesizes, w, h);
}

void LiveDecode::OnPcm(void *user, const int16_t *samples, int bytes, int rate, uint8_t bits) {
    stream_deliver_pcm(&static_cast<LiveDecode *>(user)->m_cb, samples, bytes, rate, bits);
}

// The session's failure, or else a start that failed (a number no session has): either is
// reported to the stream once, at once.
uint32_t LiveDecode::OnFailureCheck(void *user) {
    constexpr uint32_t kStartFailure = UINT32_MAX;
    auto *m = static_cast<LiveDecode *>(user);
    const uint32_t failure = m->m_kind.failure(m->m_dev, m->m_stream);
    return failure != 0 || !m->m_startFailed.load() ? failure : kStartFailure;
}

// The video decoder asks for its ring until it has one and again after its ring was reset
// or replaced (a reconnect gives the stream new rings). The audio side is moved along, or it
// would go on following a ring the stream no longer writes, and listening asked for before
// the description came starts on the ring the description brought.
void LiveDecode::OnRingRequest(void *user) {
    auto *m = static_cast<LiveDecode *>(user);
    shm_buf_t *video = m->m_kind.ring(m->m_dev, m->m_stream, 0);
    if (video && m->m_kind.log_ring) m->m_kind.log_ring(m->m_dev, video);
    vs_decoder_set_shmbuf(m->m_video, video);
    std::lock_guard<std::mutex> g(m->m_lock);
    m->m_audio.Attach(m->m_kind.ring(m->m_dev, m->m_stream, 1));
}
