#include "ipc_dev_session.h"

#include <time.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "ipc_dev_alarm.h"
#include "log_mask.h"
#include "media_types.h"
#include "shmbuf_mng.h"
#include "vs_rtsp_client.h"

namespace {

std::atomic<const ipc_dev_session_test_hooks *> g_hooks{nullptr};
std::atomic<uint32_t> g_last_serial{0};

// A serial no other session of the process has had (0 is skipped when the count wraps).
uint32_t next_serial()
{
    uint32_t serial;
    while ((serial = ++g_last_serial) == 0) {
    }
    return serial;
}

// Both owner records (tIPCDev, tOnvifDev) begin with these fields.
struct OwnerHead {
    int32_t channel;
    char address[IPC_DEV_TEXT_LEN];
    char key[IPC_DEV_TEXT_LEN];
};
static_assert(offsetof(tIPCDev, address) == offsetof(OwnerHead, address), "owner layout");
static_assert(offsetof(tIPCDev, key) == offsetof(OwnerHead, key), "owner layout");

const OwnerHead kNoOwner = {-1, "", ""};

const OwnerHead *owner_of(const tIPCDevSession *s)
{
    return s->owner ? static_cast<const OwnerHead *>(s->owner) : &kNoOwner;
}

void set_state(tIPCDevSession *s, int state) { __atomic_store_n(&s->state, state, __ATOMIC_RELEASE); }

// The RTSP client session, read under the lock: close may drop it on another thread.
VRTSPCliSession *rtsp_of(tIPCDevSession *s)
{
    pthread_mutex_lock(&s->lock);
    VRTSPCliSession *rs = s->rtsp_sess;
    pthread_mutex_unlock(&s->lock);
    return rs;
}

// Takes the RTSP client session out of s, which has no users (a command, say) of it.
VRTSPCliSession *take_rtsp(tIPCDevSession *s)
{
    pthread_mutex_lock(&s->lock);
    VRTSPCliSession *rs = s->rtsp_sess;
    s->rtsp_sess = nullptr;
    pthread_mutex_unlock(&s->lock);
    return rs;
}

bool closing(const tIPCDevSession *s) { return __atomic_load_n(&s->closing, __ATOMIC_ACQUIRE) != 0; }

int state_of_error(int error)
{
    switch (error) {
    case 0: return IPC_DEV_STATE_CONNECTED;
    case 1: return IPC_DEV_STATE_CONNECT_FAILED;
    case 2: return IPC_DEV_STATE_AUTH_FAILED;
    case 3:
    case 4:
    case 5: return IPC_DEV_STATE_TIMEOUT;
    default: return IPC_DEV_STATE_OTHER;
    }
}

// Gives both rings back to the pool. Caller holds s->lock.
void release_rings(tIPCDevSession *s)
{
    shm_buf_t *rings[2] = {s->video, s->audio};
    for (shm_buf_t *ring : rings) {
        if (ring) {
            // Reset first: once given back another stream may take it (or, after the pool
            // ended, it is freed).
            shmbuf_mng_reset(ring);
            shmbuf_mng_free(ring);
        }
    }
    s->video = nullptr;
    s->audio = nullptr;
}

void log_stream_info(tIPCDevSession *s, const int v[5], int audioType, int audioBps)
{
    const OwnerHead *o = owner_of(s);
    const char *who = s->kind == IPC_DEV_KIND_ONVIF ? "onvifDev" : "ipcDev";
    VS_LOG_DBG("[%s:%p, ip:%s, chn:%d]sdp get video info > mediaType:%d, bps:%d, fps:%d, width:%d, height:%d\n",
               who, s->owner, o->address, o->channel, v[0], v[1], v[2], v[3], v[4]);
    VS_LOG_DBG("sdp get audio info > mediaType:%d, bps:%d\n", audioType, audioBps);
}

bool writes_frames(const tIPCDevSession *s)
{
    return s->kind == IPC_DEV_KIND_CAMERA || s->kind == IPC_DEV_KIND_ONVIF;
}

// The stream description is known: rings sized for the picture, with its parameter sets.
void setup_rings(tIPCDevSession *s, VRTSPCliSession *rs)
{
    int v[5] = {0, 0, 0, 0, 0};  // media type, bit rate, frame rate, width, height
    rtsp_client_get_video_info(rs, &v[0], &v[1], &v[2], &v[3], &v[4]);
    // A repeated description must not strand the rings of the first one.
    pthread_mutex_lock(&s->lock);
    release_rings(s);
    pthread_mutex_unlock(&s->lock);
    int size = shmbuf_mng_calc_video_size(v[3], v[4]);
    if (size <= 0)
        return;
    shm_buf_t *video = shmbuf_mng_alloc(size);
    if (!video)
        return;
    shmbuf_mng_reset(video);
    shmbuf_mng_set_video_info(video, v[0], v[1], v[2], v[3], v[4]);
    uint8_t vps[256] = {0}, sps[256] = {0}, pps[256] = {0};
    int vpsLen = 256, spsLen = 256, ppsLen = 256;
    if (rtsp_client_get_vpsspspps(rs, vps, &vpsLen, sps, &spsLen, pps, &ppsLen) == 0)
        shm_buf_set_vpsspspps(video, 0, vps, vpsLen, sps, spsLen, pps, ppsLen);
    int audioType = 0, audioBps = 0;
    rtsp_client_get_audio_info(rs, &audioType, &audioBps);
    shm_buf_t *audio = nullptr;
    if (audioType != 0 && audioBps != 0) {
        audio = shmbuf_mng_alloc(SHMBUF_MNG_AUDIO_SIZE_LAN);
        if (audio) {
            shmbuf_mng_reset(audio);
            shmbuf_mng_set_video_info(audio, audioType, audioBps, 0, 0, 0);
        }
    }
    pthread_mutex_lock(&s->lock);
    s->video = video;
    s->audio = audio;
    pthread_mutex_unlock(&s->lock);
    if (writes_frames(s))
        log_stream_info(s, v, audioType, audioBps);
}

// The writers below run on the session thread, the only one that sets the ring pointers
// while the RTSP session runs, so they read them without the lock.
void write_video(tIPCDevSession *s, const uint8_t *data, int len, int type, double ts)
{
    if (!writes_frames(s) || !s->video)
        return;
    if (type == RTSP_FRAME_VIDEO_KEY) {
        VRTSPCliSession *rs = rtsp_of(s);
        int v[5] = {0, 0, 0, 0, 0};
        rtsp_client_get_video_info(rs, &v[0], &v[1], &v[2], &v[3], &v[4]);
        v[2] = (int)rtsp_client_get_real_fps(rs);
        shmbuf_mng_set_video_info(s->video, v[0], v[1], v[2], v[3], v[4]);
        if (s->kind == IPC_DEV_KIND_ONVIF)
            VS_LOG_INFO("[ip:%s],width:%d, height:%d\n", owner_of(s)->address, v[3], v[4]);
    }
    shmbuf_mng_put_frame(s->video, data, len, type, ts);
}

void write_audio(tIPCDevSession *s, const uint8_t *data, int len, double ts)
{
    if (writes_frames(s) && s->audio)
        shmbuf_mng_put_frame(s->audio, data, len, RTSP_FRAME_AUDIO, ts);
}

void write_text(tIPCDevSession *s, const uint8_t *data, int len, double ts)
{
    if (s->stream == 0) {
        // The camera's text need not end in a zero: decode a terminated copy.
        char text[1024];
        size_t n = (size_t)len < sizeof(text) - 1 ? (size_t)len : sizeof(text) - 1;
        memcpy(text, data, n);
        text[n] = '\0';
        const OwnerHead *o = owner_of(s);
        VS_LOG_INFO(s->kind == IPC_DEV_KIND_ONVIF ? "tOnvifDev frame %s %s" : "frame %s %s", text, o->address);
        // Queued with copies of the texts: the handler runs on the alarm thread, never here.
        ipc_dev_alarm_on_frame(o->key, o->address, text);
    }
    if (s->video)
        shmbuf_mng_put_frame(s->video, data, len, RTSP_FRAME_ALARM_TEXT, ts);
}

void on_frame(void *user, const uint8_t *data, int32_t len, rtsp_frame_type type, double ts)
{
    tIPCDevSession *s = static_cast<tIPCDevSession *>(user);
    // A session closing while a command still used it runs until that command is done:
    // it writes nothing more (its rings are given back).
    if (len <= 0 || !data || closing(s))
        return;
    switch (type) {
    case RTSP_FRAME_SDP:
        // Rings first: whoever sees state 0 finds them in place.
        setup_rings(s, rtsp_of(s));
        set_state(s, IPC_DEV_STATE_CONNECTED);
        break;
    case RTSP_FRAME_H264_SEI:
    case RTSP_FRAME_H265_SEI: break;
    case RTSP_FRAME_AUDIO: write_audio(s, data, len, ts); break;
    case RTSP_FRAME_ALARM_TEXT: write_text(s, data, len, ts); break;
    default: write_video(s, data, len, type, ts); break;
    }
}

void on_exception(void *user, rtsp_client_error error)
{
    tIPCDevSession *s = static_cast<tIPCDevSession *>(user);
    int state = state_of_error(error);
    int rtspState = rtsp_client_get_state(rtsp_of(s));
    if (error != 0 && s->video) {
        char frame[IPC_DEV_STREAMERR_FRAME_SIZE];
        memset(frame, 0, sizeof(frame));
        snprintf(frame, sizeof(frame), "TYPE=KVT_STREAMERR;DEV_ERR=%d;STREAM_STATE=%d;", state, rtspState);
        shmbuf_mng_put_frame(s->video, reinterpret_cast<const uint8_t *>(frame), (int)sizeof(frame),
                             RTSP_FRAME_ALARM_TEXT, 0);
    }
    VS_LOG_UI_TRACE("DEV_ERR=%d;STREAM_STATE=%d;", state, rtspState);
    set_state(s, state);
}

// What a waiting command and its reply callback share; lives on the waiter's stack until
// the reply came or the request was withdrawn.
struct VxpWait {
    tIPCDevSession *session;
    char *reply;
    int replySize;
    bool done;
    bool timedOut;
};

void on_vxp_reply(void *user, const char *body, int timedOut)
{
    VxpWait *w = static_cast<VxpWait *>(user);
    pthread_mutex_lock(&w->session->lock);
    w->timedOut = timedOut != 0;
    if (!timedOut && body)
        snprintf(w->reply, (size_t)w->replySize, "%s", body);
    w->done = true;
    pthread_cond_broadcast(&w->session->cond);
    pthread_mutex_unlock(&w->session->lock);
    VS_LOG_DBG("vxpresult:%s vxpcb_timeout:%d!\n", log_mask_text(body).c_str(), timedOut);
}

void deadline_after_ms(struct timespec *t, int ms)
{
    clock_gettime(CLOCK_MONOTONIC, t);
    t->tv_sec += ms / 1000;
    t->tv_nsec += (long)(ms % 1000) * 1000000L;
    if (t->tv_nsec >= 1000000000L) {
        t->tv_sec++;
        t->tv_nsec -= 1000000000L;
    }
}

// Waits for the reply in steps, up to timeoutMs / step steps, leaving early when the RTSP
// session fails (its failure never reaches the reply callback) or its thread asked for the
// close (it reads no answer meanwhile). True when the reply came.
bool wait_for_reply(tIPCDevSession *s, VRTSPCliSession *rs, VxpWait *w, int timeoutMs)
{
    pthread_mutex_lock(&s->lock);
    auto waiting = [s, w] { return !w->done && !s->closeLater; };
    for (int step = 0; step < timeoutMs / IPC_DEV_VXP_STEP_MS && waiting(); step++) {
        if (rtsp_client_get_last_error(rs) != 0)
            break;
        struct timespec until;
        deadline_after_ms(&until, IPC_DEV_VXP_STEP_MS);
        while (waiting() && pthread_cond_timedwait(&s->cond, &s->lock, &until) == 0) {
        }
    }
    bool done = w->done;
    pthread_mutex_unlock(&s->lock);
    return done;
}

}  // namespace

tIPCDevSession *ipc_dev_session_create(int kind, int stream)
{
    tIPCDevSession *s = static_cast<tIPCDevSession *>(calloc(1, sizeof(tIPCDevSession)));
    if (!s) {
        VS_LOG_ERR("malloc [tIPCDevSession] error!\n");
        return nullptr;
    }
    s->kind = kind;
    s->stream = stream;
    s->state = IPC_DEV_STATE_NOT_YET;
    s->serial = next_serial();
    pthread_mutex_init(&s->lock, nullptr);
    pthread_condattr_t ca;
    pthread_condattr_init(&ca);
    pthread_condattr_setclock(&ca, CLOCK_MONOTONIC);
    pthread_cond_init(&s->cond, &ca);
    pthread_condattr_destroy(&ca);
    s->rtsp_sess = rtsp_client_create_session(on_frame, on_exception, s);
    if (!s->rtsp_sess)
        VS_LOG_ERR("rtsp_client_create_session error!\n");
    return s;
}

tIPCDevSession *ipc_dev_session_create_ex(int kind, int stream, int avTimeoutMs)
{
    tIPCDevSession *s = ipc_dev_session_create(kind, stream);
    if (s && s->rtsp_sess)
        rtsp_client_set_avdata_timeout(s->rtsp_sess, avTimeoutMs);
    return s;
}

int ipc_dev_session_open(tIPCDevSession *s, const char *url, const char *user, const char *password,
                         int rtspOption)
{
    if (!s) {
        VS_LOG_ERR("ipc_dev_session_open param error!\n");
        return -1;
    }
    VRTSPCliSession *rs = rtsp_of(s);
    if (!rs) {
        VS_LOG_ERR("session->rtsp_sess error!\n");
        set_state(s, IPC_DEV_STATE_OTHER);
        return -1;
    }
    // Before the open: the session may fail on its thread before the open returns.
    set_state(s, IPC_DEV_STATE_NOT_YET);
    int r = rtsp_client_open_session(rs, url, user, password, rtspOption == 0 ? 1 : 0);
    if (r < 0) {
        VS_LOG_ERR("open session failed, error:%d\n", r);
        take_rtsp(s);  // no command starts before the open has returned
        rtsp_client_close_session(rs);
        set_state(s, IPC_DEV_STATE_CONNECT_FAILED);
        return -1;
    }
    // The password stays out of the log, also where an ONVIF device put it into the URL.
    VS_LOG_DBG("rtsp_client_open_session[%p]: stream_type:%d, url:%s, userName:%s, password:%s\n", (void *)rs,
               s->stream, log_mask_text(url).c_str(), user ? user : "", LOG_MASK);
    return r;
}

int ipc_dev_session_play(tIPCDevSession *s)
{
    if (!s) {
        VS_LOG_ERR("ipc_dev_session_play param error!\n");
        return -1;
    }
    VRTSPCliSession *rs = rtsp_of(s);
    int r = rtsp_client_play_session(rs, 0, 0);
    if (r < 0) {
        set_state(s, IPC_DEV_STATE_OTHER);
        VS_LOG_ERR("play session failed, error:%d err[%d]\n", r, rtsp_client_get_last_error(rs));
        return -1;
    }
    return r;
}

namespace {

void free_session(tIPCDevSession *s)
{
    pthread_mutex_destroy(&s->lock);
    pthread_cond_destroy(&s->cond);
    free(s);
}

// The deferred close is carried out: the code that called back has returned.
void on_rtsp_closed(void *user)
{
    tIPCDevSession *s = static_cast<tIPCDevSession *>(user);
    pthread_mutex_lock(&s->lock);
    const bool deleted = s->deletePending != 0;
    s->closeDeferred = 0;
    pthread_mutex_unlock(&s->lock);
    if (deleted)
        free_session(s);
}

}  // namespace

int ipc_dev_session_use(tIPCDevSession *s)
{
    if (!s)
        return -1;
    pthread_mutex_lock(&s->lock);
    const bool open = !s->closing;
    if (open)
        s->users++;
    pthread_mutex_unlock(&s->lock);
    return open ? 0 : -1;
}

void ipc_dev_session_unuse(tIPCDevSession *s)
{
    pthread_mutex_lock(&s->lock);
    VRTSPCliSession *rs = nullptr;
    if (--s->users == 0) {
        rs = s->closeLater;
        s->closeLater = nullptr;
    }
    pthread_cond_broadcast(&s->cond);
    pthread_mutex_unlock(&s->lock);
    // The close its thread asked for: s may be freed by it (a delete came meanwhile).
    if (rs && rtsp_client_close_session_then(rs, on_rtsp_closed, s) < 0)
        on_rtsp_closed(s);
}

int ipc_dev_session_close(tIPCDevSession *s)
{
    if (!s) {
        VS_LOG_ERR("ipc_dev_session_close param error!\n");
        return -1;
    }
    pthread_mutex_lock(&s->lock);
    __atomic_store_n(&s->closing, 1, __ATOMIC_RELEASE);
    pthread_cond_broadcast(&s->cond);  // commands waiting for their turn start no more
    if (s->users > 0 && rtsp_client_is_session_thread(s->rtsp_sess)) {
        // The command using the RTSP session waits for this very thread: it stops waiting,
        // withdraws its request once this callback has returned, and closes the session.
        s->closeLater = s->rtsp_sess;
        s->rtsp_sess = nullptr;
        s->closeDeferred = 1;
        release_rings(s);
        pthread_mutex_unlock(&s->lock);
        return 0;
    }
    // A command still waiting keeps the RTSP session until it is answered or withdrawn.
    if (const ipc_dev_session_test_hooks *hooks = g_hooks.load(); hooks && hooks->awaiting_users && s->users > 0)
        hooks->awaiting_users(s);
    while (s->users > 0)
        pthread_cond_wait(&s->cond, &s->lock);
    VRTSPCliSession *rs = s->rtsp_sess;
    s->rtsp_sess = nullptr;
    // Closing waits for the session thread, which takes s->lock while setting up rings: so
    // the lock is not held then. From inside the session's own callback the close waits for
    // that callback to return, and so does the free of this record, which the code that
    // called back still reads.
    if (rs)
        s->closeDeferred = 1;
    pthread_mutex_unlock(&s->lock);
    if (rs) {
        VS_LOG_DBG("rtsp_client_close_session[%p]\n", (void *)rs);
        if (rtsp_client_close_session_then(rs, on_rtsp_closed, s) != 1) {
            pthread_mutex_lock(&s->lock);
            s->closeDeferred = 0;
            pthread_mutex_unlock(&s->lock);
        }
    }
    pthread_mutex_lock(&s->lock);
    release_rings(s);
    pthread_mutex_unlock(&s->lock);
    return 0;
}

int ipc_dev_session_delete(tIPCDevSession *s)
{
    if (!s) {
        VS_LOG_ERR("ipc_dev_session_delete param error!\n");
        return -1;
    }
    pthread_mutex_lock(&s->lock);
    const bool later = s->closeDeferred != 0;
    s->deletePending = 1;
    pthread_mutex_unlock(&s->lock);
    if (!later)
        free_session(s);
    return 0;
}

shm_buf_t *ipc_dev_session_get_shmbuf(tIPCDevSession *s, int kind)
{
    if (!s)
        return nullptr;
    pthread_mutex_lock(&s->lock);
    shm_buf_t *ring = kind != 0 ? s->audio : s->video;
    pthread_mutex_unlock(&s->lock);
    return ring;
}

int ipc_dev_session_get_state(const tIPCDevSession *s)
{
    return s ? __atomic_load_n(&s->state, __ATOMIC_ACQUIRE) : IPC_DEV_STATE_NOT_YET;
}

uint32_t ipc_dev_session_failure(const tIPCDevSession *s)
{
    const int state = ipc_dev_session_get_state(s);
    const bool failed = state >= IPC_DEV_STATE_CONNECT_FAILED && state <= IPC_DEV_STATE_OTHER;
    return failed ? s->serial : 0;
}

int ipc_dev_session_get_video_info(tIPCDevSession *s, int *mediaType, int *bitRate, int *frameRate,
                                   int *width, int *height)
{
    VRTSPCliSession *rs = s ? rtsp_of(s) : nullptr;
    if (!rs)
        return -1;
    rtsp_client_get_video_info(rs, mediaType, bitRate, frameRate, width, height);
    VS_LOG_INFO("[ip:%s],width:%d, height:%d\n", owner_of(s)->address, width ? *width : 0,
           height ? *height : 0);
    return 0;
}

namespace {

// The RTSP session for a command, once the command under way has ended; null (and no use
// kept) when the session is closing or has none.
VRTSPCliSession *begin_command(tIPCDevSession *s)
{
    if (ipc_dev_session_use(s) != 0)
        return nullptr;
    pthread_mutex_lock(&s->lock);
    while (s->cmdBusy && !s->closing)
        pthread_cond_wait(&s->cond, &s->lock);
    VRTSPCliSession *rs = s->closing ? nullptr : s->rtsp_sess;
    if (rs)
        s->cmdBusy = 1;
    pthread_mutex_unlock(&s->lock);
    if (!rs)
        ipc_dev_session_unuse(s);
    return rs;
}

// Lets the next command start; s may be gone afterwards.
void end_command(tIPCDevSession *s)
{
    pthread_mutex_lock(&s->lock);
    s->cmdBusy = 0;
    pthread_mutex_unlock(&s->lock);
    ipc_dev_session_unuse(s);
}

}  // namespace

int ipc_dev_session_do_vxpcmd(tIPCDevSession *s, const char *cmd, char *reply, int replySize, int timeoutMs)
{
    if (!s || !cmd || !reply || replySize <= 0) {
        VS_LOG_ERR("ipc_dev_session_do_vxpcmd param error!\n");
        return -1;
    }
    reply[0] = '\0';
    VRTSPCliSession *rs = begin_command(s);
    if (!rs) {
        VS_LOG_ERR("ipc_dev_session_do_vxpcmd param error!\n");
        return -1;
    }
    int state = rtsp_client_get_state(rs);
    if (state < 2) {
        end_command(s);
        VS_LOG_ERR("state:%d cann't run vxp = %s cmd!\n", state, log_mask_text(cmd).c_str());
        return -1;
    }
    VxpWait w = {s, reply, replySize, false, false};
    VS_LOG_DBG("vxpcmdsend:%s", log_mask_text(cmd).c_str());
    rtsp_trans *trans = rtsp_client_do_vxpcmd(rs, cmd, on_vxp_reply, &w, timeoutMs);
    if (!trans) {
        end_command(s);
        VS_LOG_ERR("rtsp_client_do_vxpcmd error!\n");
        return -1;
    }
    // No lock held: the RTSP thread that reads the answer may be calling back meanwhile.
    if (!wait_for_reply(s, rs, &w, timeoutMs)) {
        VS_LOG_ERR("[%p]vxp overtime to cancle\n", (void *)s);
        // After the withdrawal the callback can no longer touch w; it may have run just before.
        rtsp_client_undo_vxpcmd(rs, trans);
    }
    pthread_mutex_lock(&s->lock);
    bool answered = w.done && !w.timedOut;
    bool timedOut = w.timedOut;
    pthread_mutex_unlock(&s->lock);
    if (timedOut)
        VS_LOG_ERR("[%p]vxp overtime\n", (void *)s);
    end_command(s);
    return answered ? 0 : -1;
}

void ipc_dev_session_set_test_hooks(const ipc_dev_session_test_hooks *hooks) { g_hooks.store(hooks); }

void ipc_dev_sessions_lock_init(pthread_rwlock_t *lock)
{
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(lock, &attr);
    pthread_rwlockattr_destroy(&attr);
}

void ipc_dev_sessions_drop(tIPCDevSession *session[IPC_DEV_STREAMS], pthread_rwlock_t *lock)
{
    tIPCDevSession *old[IPC_DEV_STREAMS];
    pthread_rwlock_wrlock(lock);
    for (int i = 0; i < IPC_DEV_STREAMS; i++) {
        old[i] = session[i];
        session[i] = nullptr;
    }
    pthread_rwlock_unlock(lock);
    for (tIPCDevSession *s : old) {
        if (s) {
            ipc_dev_session_close(s);
            ipc_dev_session_delete(s);
        }
    }
}

void ipc_dev_sessions_put(tIPCDevSession *session[IPC_DEV_STREAMS], tIPCDevSession *const fresh[IPC_DEV_STREAMS],
                          pthread_rwlock_t *lock)
{
    pthread_rwlock_wrlock(lock);
    for (int i = 0; i < IPC_DEV_STREAMS; i++)
        session[i] = fresh[i];
    pthread_rwlock_unlock(lock);
}
