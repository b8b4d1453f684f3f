#include "playback_stream.h"

#include <string.h>

#include <chrono>
#include <unordered_set>

#include "debug_log.h"
#include "shmbuf_mng.h"
#include "stream_delivery.h"
#include "vs_adecoder.h"
#include "vs_rtsp_client.h"
#include "vs_vdecoder.h"

namespace {

constexpr int kParamTimeoutMs = 1600;  // the session's own time-out for the request
constexpr int kParamWaitMs = 1500;     // what the caller waits for the answer
constexpr int kAudioRingSize = 65536;

// Every playback that exists. Lock order: this list, then a playback's own locks.
std::mutex g_playbacksLock;
std::unordered_set<PlaybackStream *> g_playbacks;

std::atomic<const playback_test_hooks *> g_hooks{nullptr};

// One parameter request, on the caller's stack until it is answered or withdrawn.
struct ParamRequest {
    char answer[PLAYBACK_PARAM_MAX] = {0};
    bool done = false;
    bool timedOut = false;
    std::mutex *lock;
    std::condition_variable *cv;
};

// The lock of a parameter request's hand-over: once it is released the request may be gone.
// A test holds the session's thread at once after each release.
class HandOverLock {
public:
    explicit HandOverLock(std::mutex &lock) : m_hold(lock) {}
    ~HandOverLock() {
        if (m_hold.owns_lock()) unlock();
    }
    HandOverLock(const HandOverLock &) = delete;
    HandOverLock &operator=(const HandOverLock &) = delete;
    void unlock() {
        m_hold.unlock();
        if (const playback_test_hooks *hooks = g_hooks.load(); hooks && hooks->answered) hooks->answered();
    }

private:
    std::unique_lock<std::mutex> m_hold;
};

}  // namespace

PlaybackStream::PlaybackStream(const Kind &kind, const tStreamCallback *callback) : m_kind(kind) {
    if (callback) m_cb = *callback;
    std::lock_guard<std::mutex> g(g_playbacksLock);
    g_playbacks.insert(this);
}

PlaybackStream::~PlaybackStream() {
    Close();
    std::lock_guard<std::mutex> g(g_playbacksLock);
    g_playbacks.erase(this);
}

void playback_set_test_hooks(const playback_test_hooks *hooks) { g_hooks.store(hooks); }

int playback_end_sessions(void) {
    // Under the list's lock: a playback being destroyed meanwhile waits here before it goes.
    std::lock_guard<std::mutex> g(g_playbacksLock);
    for (PlaybackStream *p : g_playbacks) p->EndSession();
    return 0;
}

int PlaybackStream::Open(const char *url, const char *user, const char *password) {
    if (m_closing) return -1;
    // Before the session: its failure, however early, has the decoder's thread to go to.
    if (!VideoDecoder()) return -1;
    if (!m_sess) {
        m_sess = rtsp_client_create_session(OnFrame, OnError, this);
        if (!m_sess) {
            VS_LOG_ERR("rtsp_client_create_session error!\n");
            return -1;
        }
    }
    VS_LOG_DBG("playback open url:%s\n", url);
    if (rtsp_client_open_session(m_sess, url, user, password, RTSP_CLIENT_TRANSPORT_TCP) != 0) {
        VS_LOG_ERR("rtsp_client_open_session error!\n");
        return -1;
    }
    return 0;
}

int PlaybackStream::Play(double start) { return m_sess ? rtsp_client_play_session(m_sess, start, 0) : -1; }

int PlaybackStream::Pause(bool pause) {
    tVideoDecMng *dec;
    {
        std::lock_guard<std::mutex> g(m_ringLock);
        dec = m_vdec;
    }
    if (dec) vs_start_decoder(dec, pause ? 0 : 1);
    if (!m_sess) return -1;
    // A resume goes on where the pause left the recording; a PLAY from 0 would rewind it.
    return pause ? rtsp_client_pause_session(m_sess) : rtsp_client_play_session(m_sess, RTSP_CLIENT_PLAY_RESUME, 0);
}

tVideoDecMng *PlaybackStream::VideoDecoder() {
    std::lock_guard<std::mutex> g(m_ringLock);
    if (!m_vdec) {
        // The ring request reaches the ring whenever it exists, also when the decoder is
        // made after the description.
        tVideoDecCallback cb{OnPicture, OnRingRequest, this};
        m_vdec = vs_create_decoder(&cb);
        if (!m_vdec) {
            VS_LOG_ERR("vs_create_decoder error!\n");
            return nullptr;
        }
        // A recording is shown from the oldest picture its ring holds, not from the
        // newest key frame: a decoder made after the first frames skips none.
        vs_decoder_set_start_at_first_iframe(m_vdec);
    }
    return m_vdec;
}

int PlaybackStream::PlayVideo(int run) {
    // Outside the lock: the first start waits for the decoder's thread, whose ring request
    // takes the lock.
    tVideoDecMng *dec = VideoDecoder();
    return dec ? vs_start_decoder(dec, run) : -1;
}

int PlaybackStream::PlayAudio(int run) {
    std::lock_guard<std::mutex> g(m_ringLock);
    if (!m_adec && run) {
        m_adec = vs_create_decoder_audio(OnPcm, this, PLAYBACK_AUDIO_PERIOD_MS);
        if (!m_adec) {
            VS_LOG_ERR("vs_create_decoder_audio error!\n");
            return -1;
        }
        // Without an audio ring yet, the description attaches it when it comes.
        if (m_audio) vs_decoder_set_shmbuf_audio(m_adec, m_audio);
        VS_LOG_UI_TRACE("shmbuf %p", (void *)m_audio);
    }
    return m_adec ? vs_start_decoder_audio(m_adec, run) : -1;
}

int PlaybackStream::CaptureJpg(const char *path) {
    tVideoDecMng *dec;
    {
        std::lock_guard<std::mutex> g(m_ringLock);
        dec = m_vdec;
    }
    // Inside the session's error event (on the decoder's thread) a snapshot would only be
    // queued for a next picture, which a failed session may never bring: not taken, rather
    // than reported as written.
    if (dec && m_failed && vs_decoder_on_own_thread(dec) == 1) {
        VS_LOG_ERR("%s playback snapshot after its session failed: no picture to come\n", m_kind.name);
        return -1;
    }
    // The snapshot waits for a picture: never under the lock the decoder's ring request takes.
    int r = dec ? vs_decoder_capture_jpg(dec, path) : -1;
    if (r < 0) VS_LOG_ERR("vs_decoder_capture_jpg fileName:%s error.\n", path ? path : "");
    return r;
}

shm_buf_t *PlaybackStream::Ring(int kind) {
    std::lock_guard<std::mutex> g(m_ringLock);
    return kind ? m_audio : m_video;
}

int PlaybackStream::DoParam(int kind, const char *text, char *answer, size_t answerSize) {
    if (answer && answerSize) answer[0] = '\0';
    {
        std::unique_lock<std::mutex> lk(m_replyLock);
        m_replyCv.wait(lk, [this] { return !m_paramBusy || m_closing; });
        if (m_closing) return -1;
        m_paramBusy = true;
    }
    int r = Ask(kind, text, answer, answerSize);
    std::lock_guard<std::mutex> lk(m_replyLock);
    m_paramBusy = false;
    m_replyCv.notify_all();
    return r;
}

int PlaybackStream::Ask(int kind, const char *text, char *answer, size_t answerSize) {
    if (!m_sess) {
        VS_LOG_ERR("rtspSess is NULL!\n");
        return -1;
    }
    int state = rtsp_client_get_state(m_sess);
    if (state < RTSP_CLIENT_STATE_CONNECTING) {
        VS_LOG_ERR("state:%d cann't run param cmd!\n", state);
        return -1;
    }
    ParamRequest req;
    req.lock = &m_replyLock;
    req.cv = &m_replyCv;
    rtsp_trans *trans = rtsp_client_do_parameter(m_sess, text, kind, OnParamReply, &req, kParamTimeoutMs);
    if (!trans) {
        VS_LOG_ERR("rtsp_client_do_parameter error!\n");
        return -1;
    }
    if (m_kind.setsInFrames) VS_LOG_INFO("[%p]sync wait do param : %s...!\n", (void *)this, text);
    if (const playback_test_hooks *hooks = g_hooks.load(); hooks && hooks->asked) hooks->asked();
    std::unique_lock<std::mutex> lk(m_replyLock);
    bool answered = m_replyCv.wait_for(lk, std::chrono::milliseconds(kParamWaitMs),
                                       [&] { return req.done || m_failed || m_closing; }) &&
                    req.done;
    lk.unlock();
    if (!answered) {
        VS_LOG_ERR("[%p]param overtime to cancle\n", (void *)this);
        rtsp_client_undo_parameter(m_sess, trans);  // after this the reply never comes
        return -1;
    }
    // A request the device did not answer in time, or refused, did not happen: a seek that
    // was never made must not read as made, nor a missing position as position 0.
    if (req.timedOut) {
        VS_LOG_ERR("[%p]param overtime\n", (void *)this);
        return -1;
    }
    if (answer && answerSize) snprintf(answer, answerSize, "%s", req.answer);
    return 0;
}

void PlaybackStream::EndSession() {
    {
        // Wakes a request that waits and keeps new ones out; it ends before the session goes,
        // and so does a close begun by another thread.
        std::unique_lock<std::mutex> lk(m_replyLock);
        m_closing = true;
        m_replyCv.notify_all();
        m_replyCv.wait(lk, [this] { return !m_paramBusy && !m_ending; });
        if (!m_sess) return;
        m_ending = true;
    }
    // Without the lock: the close waits for the session's thread, whose callbacks reach
    // the caller.
    rtsp_client_close_session(m_sess);  // after this no frame or error callback runs
    std::lock_guard<std::mutex> lk(m_replyLock);
    m_sess = nullptr;
    m_ending = false;
    m_replyCv.notify_all();
}

void PlaybackStream::Close() {
    // First: an event posted but not delivered yet is dropped, also when this close is asked
    // from inside an event, whose decoder thread goes on to the next one.
    m_events.Stop();
    EndSession();
    tVideoDecMng *vdec;
    tAudioDecMng *adec;
    shm_buf_t *rings[2];
    {
        std::lock_guard<std::mutex> r(m_ringLock);
        vdec = m_vdec;
        adec = m_adec;
        rings[0] = m_video;
        rings[1] = m_audio;
        m_vdec = nullptr;
        m_adec = nullptr;
        m_video = m_audio = nullptr;
    }
    // Outside the ring lock: deleting the video decoder waits for its ring request.
    if (vdec) vs_delete_decoder(vdec);
    if (adec) vs_delete_decoder_audio(adec);
    for (shm_buf_t *ring : rings) {
        if (!ring) continue;
        // Reset before it goes back: once in the pool another stream may take it at once.
        shm_buf_reset(ring);
        shmbuf_mng_free(ring);
    }
}

void PlaybackStream::Write(shm_buf_t *ring, const uint8_t *data, int length, int ringType, double time) {
    if (ring) shm_buf_write(ring, data, length, ringType, time);
}

void PlaybackStream::SetUpRings(double time) {
    int mediaType = 0, bps = 0, fps = 0, width = 0, height = 0;
    rtsp_client_get_video_info(m_sess, &mediaType, &bps, &fps, &width, &height);
    VS_LOG_DBG("_%s_playback get video info. mediaType:%d, bps:%d, fps:%d, width:%d, height:%d\n", m_kind.name,
               mediaType, bps, fps, width, height);
    uint8_t vps[256], sps[256], pps[256];
    int vpsLen = 0, spsLen = 0, ppsLen = 0;
    if (!m_kind.setsInFrames) {
        double recordFps = 0;
        int videoFrames = 0, audioFrames = 0;
        rtsp_client_get_record_stream_info(m_sess, &recordFps, &videoFrames, &audioFrames);
        VS_LOG_DBG("_%s_playback get record info. videoframerate:%lf, videoframes:%d, audioframes:%d\n", m_kind.name,
                   recordFps, videoFrames, audioFrames);
        m_recordFps = recordFps;
        rtsp_client_get_vpsspspps(m_sess, vps, &vpsLen, sps, &spsLen, pps, &ppsLen);
        VS_LOG_DBG("_%s_playback get param set info. vpsLen:%d, spsLen:%d, ppsLen:%d\n", m_kind.name, vpsLen, spsLen,
                   ppsLen);
    }
    shm_buf_t *video = nullptr, *audio = nullptr;
    int size = shmbuf_mng_calc_video_size(width, height);
    if (size > 0 && (video = shmbuf_mng_alloc(size))) {
        shm_buf_reset(video);
        shm_buf_set_video_info(video, mediaType, bps, fps, width, height);
    } else {
        VS_LOG_ERR("shmbuf size set error.\n");
    }
    int audioType = 0, audioBps = 0;
    rtsp_client_get_audio_info(m_sess, &audioType, &audioBps);
    VS_LOG_DBG("%s playback sdp get audio info. mediaType:%d, bps:%d\n", m_kind.name, audioType, audioBps);
    if (audioType != 0 && (audio = shmbuf_mng_alloc(kAudioRingSize))) {
        shm_buf_reset(audio);
        shm_buf_set_video_info(audio, audioType, audioBps, 0, 0, 0);
    }
    {
        std::lock_guard<std::mutex> g(m_ringLock);
        m_video = video;
        m_audio = audio;
        if (m_adec && audio) vs_decoder_set_shmbuf_audio(m_adec, audio);
    }
    // The video decoder asks for its ring itself (OnRingRequest) at its next tick.
    if (m_kind.setsInFrames || !video) return;
    // Stores begin with a start code; one holding only that carries no set.
    if (mediaType == MEDIA_TYPE_H264) {
        if (spsLen > 4) Write(video, sps, spsLen, SHM_FRAME_H264_SPS, time);
        if (ppsLen > 4) Write(video, pps, ppsLen, SHM_FRAME_H264_PPS, time);
    } else if (mediaType == MEDIA_TYPE_H265) {
        if (vpsLen > 4) Write(video, vps, vpsLen, SHM_FRAME_H265_VPS, time);
        if (spsLen > 4) Write(video, sps, spsLen, SHM_FRAME_H265_SPS, time);
        if (ppsLen > 4) Write(video, pps, ppsLen, SHM_FRAME_H265_PPS, time);
    }
}

void PlaybackStream::OnFrame(void *user, const uint8_t *data, int32_t length, rtsp_frame_type type, double time) {
    auto *p = static_cast<PlaybackStream *>(user);
    // Only this thread changes the ring pointers (at the description), so it reads them
    // without the lock.
    bool sets = p->m_kind.setsInFrames;
    switch (type) {
    case RTSP_FRAME_SDP: p->SetUpRings(time); return;
    case RTSP_FRAME_H264_SPS:
    case RTSP_FRAME_H264_PPS:
    case RTSP_FRAME_H265_VPS:
    case RTSP_FRAME_H265_SPS:
    case RTSP_FRAME_H265_PPS:
        if (sets) {
            static const int kRingType[] = {0, SHM_FRAME_H264_SPS, SHM_FRAME_H264_PPS, 0, 0,
                                            SHM_FRAME_H265_VPS, SHM_FRAME_H265_SPS, SHM_FRAME_H265_PPS};
            p->Write(p->m_video, data, length, kRingType[type], time);
        }
        return;
    case RTSP_FRAME_AUDIO: p->Write(p->m_audio, data, length, SHM_FRAME_AUDIO, time); return;
    case RTSP_FRAME_VIDEO: p->Write(p->m_video, data, length, SHM_FRAME_VIDEO, time); return;
    case RTSP_FRAME_VIDEO_KEY: p->Write(p->m_video, data, length, SHM_FRAME_VIDEO_KEY, time); return;
    default:
        VS_LOG_ERR("%s playback frame err. frametype:%d, frameSize:%d, timestamp:%lf.\n", p->m_kind.name, (int)type,
                   length, time);
        return;
    }
}

// Every session failure ends the playback's stream: the caller hears of each one, whatever
// its kind (a refused login as much as a lost connection).
void PlaybackStream::OnError(void *user, rtsp_client_error error) {
    auto *p = static_cast<PlaybackStream *>(user);
    VS_LOG_ERR("%s playback sess error > err: %d, state: %d\n", p->m_kind.name, (int)error,
               (int)rtsp_client_get_state(p->m_sess));
    {
        std::lock_guard<std::mutex> g(p->m_replyLock);
        p->m_failed = true;
    }
    p->m_replyCv.notify_all();
    if (const playback_test_hooks *hooks = g_hooks.load(); hooks && hooks->failed) hooks->failed();
    // The decoder stays until the session has ended, which waits for this callback.
    tVideoDecMng *dec;
    {
        std::lock_guard<std::mutex> g(p->m_ringLock);
        dec = p->m_vdec;
    }
    if (p->m_events.Post(dec, STREAM_EVENT_ERROR) != 0)
        VS_LOG_ERR("%s playback sess error not passed on: the playback is closing\n", p->m_kind.name);
}

// Texts of the decoder (stream states) are not passed on: the session's errors are.
void PlaybackStream::OnPicture(int kind, const char *text, uint8_t **planes, int *linesizes, void *user, int w,
                               int h) {
    if (kind == 0) stream_deliver_picture(&static_cast<PlaybackStream *>(user)->m_cb, 0, text, planes, linesizes, w, h);
}

void PlaybackStream::OnPcm(void *user, const int16_t *samples, int bytes, int rate, uint8_t bits) {
    stream_deliver_pcm(&static_cast<PlaybackStream *>(user)->m_cb, samples, bytes, rate, bits);
}

void PlaybackStream::OnRingRequest(void *user) {
    auto *p = static_cast<PlaybackStream *>(user);
    std::lock_guard<std::mutex> g(p->m_ringLock);
    if (p->m_vdec) vs_decoder_set_shmbuf(p->m_vdec, p->m_video);
}

void PlaybackStream::OnParamReply(void *user, const char *body, int timedOut) {
    auto *req = static_cast<ParamRequest *>(user);
    HandOverLock g(*req->lock);
    req->timedOut = timedOut != 0;
    if (!timedOut && body) snprintf(req->answer, sizeof req->answer, "%s", body);
    req->done = true;
    // Woken under the lock: once it is released the waiting request may return, and it
    // lives on that caller's stack.
    req->cv->notify_all();
}
