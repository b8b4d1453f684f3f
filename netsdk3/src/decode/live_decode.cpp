#include "live_decode.h"

#include "debug_log.h"
#include "stream_delivery.h"
#include "vs_adecoder.h"
#include "vs_vdecoder.h"

LiveDecode::LiveDecode(const Device &kind, void *dev, int stream, const tStreamCallback &callback)
    : m_kind(kind), m_dev(dev), m_stream(stream), m_cb(callback) {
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
    std::lock_guard<std::mutex> g(m_lock);
    if (m_audio) vs_delete_decoder_audio(m_audio);
    m_audio = nullptr;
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
    }
    return vs_start_decoder(m_video, flag);
}

int LiveDecode::PlayAudio(int flag) {
    tAudioDecMng *audio = nullptr;
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (!m_audio && (flag == 1 || m_kind.audioOnAnyFlag)) {
            m_audio = vs_create_decoder_audio(OnPcm, this, LIVE_DECODE_AUDIO_PERIOD_MS);
            if (!m_audio) VS_LOG_ERR("vs_create_decoder_audio error!\n");
        }
        audio = m_audio;
        if (!audio) return -1;
        if (flag == 1) {
            // Looked up at every start: a stream whose description (and audio ring) came
            // after the first start still gets its audio.
            shm_buf_t *ring = m_kind.ring(m_dev, m_stream, 1);
            if (!ring) {
                VS_LOG_DBG("ashmbuf is NULL, maybe this dev has not audio.\n");
                return -1;
            }
            vs_decoder_set_shmbuf_audio(audio, ring);
        }
    }
    return vs_start_decoder_audio(audio, flag);
}

int LiveDecode::CaptureJpg(const char *path) {
    int r = m_video ? vs_decoder_capture_jpg(m_video, path) : -1;
    if (r < 0) {
        VS_LOG_ERR("vs_decoder_capture_jpg failed, error:%d\n", r);
        return -1;
    }
    return r;
}

void LiveDecode::OnPicture(int kind, const char *text, uint8_t **planes, int *linesizes, void *user, int w, int h) {
    stream_deliver_picture(&static_cast<LiveDecode *>(user)->m_cb, kind, text, planes, linesizes, w, h);
}

void LiveDecode::OnPcm(void *user, const int16_t *samples, int bytes, int rate, uint8_t bits) {
    stream_deliver_pcm(&static_cast<LiveDecode *>(user)->m_cb, samples, bytes, rate, bits);
}

// The video decoder asks for its ring at its start and again after its ring was reset or
// replaced (a reconnect gives the stream new rings). The audio decoder is moved along, or
// it would go on following a ring the stream no longer writes.
void LiveDecode::OnRingRequest(void *user) {
    auto *m = static_cast<LiveDecode *>(user);
    shm_buf_t *video = m->m_kind.ring(m->m_dev, m->m_stream, 0);
    if (video && m->m_kind.log_ring) m->m_kind.log_ring(m->m_dev, video);
    vs_decoder_set_shmbuf(m->m_video, video);
    std::lock_guard<std::mutex> g(m->m_lock);
    shm_buf_t *audio = m->m_kind.ring(m->m_dev, m->m_stream, 1);
    if (m->m_audio && audio) vs_decoder_set_shmbuf_audio(m->m_audio, audio);
}
