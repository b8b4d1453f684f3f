#include "live_audio.h"

#include "debug_log.h"

LiveAudio::LiveAudio(vs_decoder_pcm_cb callback, void *user, int periodMs, bool makeOnAnyFlag)
    : m_callback(callback), m_user(user), m_makeOnAnyFlag(makeOnAnyFlag), m_period(periodMs) {}

LiveAudio::~LiveAudio() { Stop(); }

int LiveAudio::Play(int flag, shm_buf_t *ring) {
    if (!m_decoder && (flag == 1 || m_makeOnAnyFlag)) {
        m_decoder = vs_create_decoder_audio(m_callback, m_user, m_period);
        if (!m_decoder) {
            VS_LOG_ERR("vs_create_decoder_audio error!\n");
            return -1;
        }
        m_decoderPeriod = m_period;
    }
    if (!m_decoder) return -1;
    m_wanted = flag == 1;
    if (!m_wanted) return Start(0);
    // Not started without a ring: a running decoder without one would complain every tick.
    if (!ring) return kWaitsForRing;
    vs_decoder_set_shmbuf_audio(m_decoder, ring);
    return Start(1);
}

void LiveAudio::Attach(shm_buf_t *ring) {
    if (!m_decoder || !ring) return;
    vs_decoder_set_shmbuf_audio(m_decoder, ring);
    if (m_wanted && !m_running) Start(1);
}

void LiveAudio::SetPeriod(int ms) {
    m_period = ms;
    // Without a tick yet (never started) the decoder keeps its period: Start changes it then.
    if (m_decoder && vs_decoder_modify_timeinter_audio(m_decoder, ms) == 0) m_decoderPeriod = ms;
}

void LiveAudio::Stop() {
    if (tAudioDecMng *decoder = Release()) vs_delete_decoder_audio(decoder);
}

tAudioDecMng *LiveAudio::Release() {
    tAudioDecMng *decoder = m_decoder;
    m_decoder = nullptr;
    m_wanted = false;
    m_running = false;
    return decoder;
}

int LiveAudio::Start(int flag) {
    // The first start makes the tick, at the period the decoder was made with.
    int r = vs_start_decoder_audio(m_decoder, flag);
    m_running = flag == 1;
    if (m_decoderPeriod != m_period && vs_decoder_modify_timeinter_audio(m_decoder, m_period) == 0)
        m_decoderPeriod = m_period;
    return r;
}
