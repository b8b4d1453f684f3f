// The library's flat interface: the pool of session threads, the list of open
// sessions, and the hand-over of every caller operation to its session's thread.
#include "vs_rtsp_client.h"

#include <stdio.h>
#include <string.h>

#include <mutex>

#include "debug_log.h"
#include "lock_check.h"
#include "turn.h"
#include "vs_ptr_array.h"
#include "vs_rtsp_clisession.h"

namespace {

constexpr int kMaxThreads = 16;
constexpr int kPacketsPerThread = 16;

// The library's start and stop one at a time; the slots, the thread count and the
// initialised flag under the lock, which is never held while a thread is waited for.
vex::Turn g_lib_turn;
std::mutex g_lib_lock;
vs_scheduler_t *g_rtspcli_scherdulers[kMaxThreads];
int thread_num = 1;
bool g_initialised = false;
// Unsigned, so it wraps instead of overflowing after 2^32 sessions.
unsigned g_round_robin = 0;

// Every created and not yet closed session, in creation order.
std::mutex g_list_lock;
ptr_array_t g_sessions = {0, nullptr};

void rtsp_client_session_list_add(VRTSPCliSession *s)
{
    std::lock_guard<std::mutex> g(g_list_lock);
    ptr_array_append(&g_sessions, s);
}

bool rtsp_client_session_list_remove(VRTSPCliSession *s)
{
    std::lock_guard<std::mutex> g(g_list_lock);
    int at = ptr_array_find(&g_sessions, s);
    if (at < 0) {
        VS_LOG_ERR("find clisess:%p faild!", (void *)s);
        return false;
    }
    VS_LOG_DBG("find clisess:%p ok!", (void *)s);
    ptr_array_remove(&g_sessions, at);
    return true;
}

// A queued handler holds a reference, so a handle closed meanwhile stays valid.
struct Handler {
    VRTSPCliSession *session;
    void (*run)(VRTSPCliSession *, const Handler &);
    rtsp_trans *trans;
    double start, end;  // of a play
};

void on_play(VRTSPCliSession *s, const Handler &h)
{
    // Stored here, on the session thread, which is the only one that reads them.
    s->play_start = h.start;
    s->play_end = h.end;
    vs_rtspc_session_play(s);
}

void on_pause(VRTSPCliSession *s, const Handler &) { vs_rtspc_session_pause(s); }
void on_requests(VRTSPCliSession *s, const Handler &) { vs_rtspc_session_take_incoming(s); }

void run_handler(void *user)
{
    Handler *h = static_cast<Handler *>(user);
    VRTSPCliSession *s = h->session;
    if (!s->closing && !s->fLastError)
        h->run(s, *h);
    vs_rtspc_session_release(s);
    delete h;
}

int post_handler(VRTSPCliSession *s, void (*run)(VRTSPCliSession *, const Handler &), double start = 0,
                 double end = 0)
{
    Handler *h = new Handler{vs_rtspc_session_ref(s), run, nullptr, start, end};
    if (vs_run_function(s->scheduler, run_handler, h, 0) != 0) {
        vs_rtspc_session_release(s);
        delete h;
        return -1;
    }
    return 0;
}

// Runs fn on the session thread and waits for it; directly when already there.
void run_waiting(VRTSPCliSession *s, vs_function_cb fn, void *user)
{
    if (vs_scheduler_is_self(s->scheduler))
        fn(user);
    else
        vs_run_function(s->scheduler, fn, user, 1);
}

// One-shot timer of a close asked for from inside a callback: runs once the
// session code that called back has returned.
void deferred_close(void *user)
{
    VRTSPCliSession *s = static_cast<VRTSPCliSession *>(user);
    vs_delete_timer(s->close_timer);
    s->close_timer = nullptr;
    void (*after)(void *) = s->after_close;
    void *after_user = s->after_close_user;
    vs_rtspc_session_stop(s);
    vs_rtspc_session_release(s);
    if (after)
        after(after_user);
}

void on_stop(void *user) { vs_rtspc_session_stop(static_cast<VRTSPCliSession *>(user)); }

void on_undo(void *user)
{
    Handler *h = static_cast<Handler *>(user);
    rtsp_trans_cancel(h->session, h->trans);
}

rtsp_trans *queue_request(VRTSPCliSession *s, const char *text, int method, rtsp_client_trans_cb callback,
                          void *user, int timeout_ms)
{
    if (!s || !text)
        return nullptr;
    int state = s->state;
    if (state == RTSP_CLIENT_STATE_CLOSED || state == RTSP_CLIENT_STATE_CREATED)
        return nullptr;
    rtsp_trans *t = rtsp_trans_new();
    if (!t)
        return nullptr;
    rtsp_trans_init(t, text, timeout_ms, callback, user);
    t->method = method;
    {
        std::lock_guard<std::mutex> g(s->incoming_lock);
        s->incoming.push_back(t);
    }
    post_handler(s, on_requests);
    return t;
}

// A session thread reads the answers of every device it serves: no caller's function runs
// here, where it could wait for one.
void mark_session_thread(void *)
{
    vex::MarkNoCallbackThread("an RTSP client session thread");
}

void rtsp_client_on_dbgon(void *user)
{
    VS_LOG_DBG("scheduler:%p is ok!", user);
}

}  // namespace

extern "C" {

int rtsp_client_lib_init(int count)
{
    if (count <= 0)
        return -1;
    vex::TurnHeld turn(g_lib_turn);
    std::lock_guard<std::mutex> g(g_lib_lock);
    if (g_initialised)
        return -1;
    if (count > kMaxThreads)
        count = kMaxThreads;
    thread_num = count;
    VS_LOG_DBG("thread_num:%d!", thread_num);
    for (int i = 0; i < thread_num; i++) {
        char name[32];
        snprintf(name, sizeof(name), "rtspclient%02d", i);
        g_rtspcli_scherdulers[i] = vs_create_scheduler(name);
        if (!g_rtspcli_scherdulers[i]) {
            // A library with a missing thread would refuse every session given to it.
            VS_LOG_ERR("rtsp client thread %d cannot be started", i);
            while (i-- > 0) {
                if (vs_delete_scheduler(g_rtspcli_scherdulers[i]) == -1)
                    VS_LOG_ERR("rtsp client thread %d left running", i);
                g_rtspcli_scherdulers[i] = nullptr;
            }
            return -1;
        }
        // Queued first: it runs before any session is served there.
        vs_run_function(g_rtspcli_scherdulers[i], mark_session_thread, nullptr, 0);
    }
    {
        std::lock_guard<std::mutex> l(g_list_lock);
        ptr_array_clear(&g_sessions);
    }
    rtp_packet_pool_init(thread_num * kPacketsPerThread);
    g_initialised = true;
    return 0;
}

int rtsp_client_lib_uninit(void)
{
    vex::TurnHeld turn(g_lib_turn);
    vs_scheduler_t *threads[kMaxThreads];
    {
        std::lock_guard<std::mutex> g(g_lib_lock);
        // Never asked there: the threads run the sessions, whose callbacks cannot end the SDK.
        for (vs_scheduler_t *s : g_rtspcli_scherdulers) {
            if (s && vs_scheduler_is_self(s)) {
                VS_LOG_ERR("rtsp_client_lib_uninit on a client thread refused");
                return -1;
            }
        }
        // Taken out: no session is made on them from now on.
        for (int i = 0; i < kMaxThreads; i++) {
            threads[i] = g_rtspcli_scherdulers[i];
            g_rtspcli_scherdulers[i] = nullptr;
        }
    }
    // Ended without the lock: each waits for its sessions' callbacks, which may make
    // sessions meanwhile (refused now).
    for (vs_scheduler_t *&thread : threads) {
        if (thread && vs_delete_scheduler(thread) == -1)
            VS_LOG_ERR("rtsp client thread left running");
        else
            thread = nullptr;
    }
    std::lock_guard<std::mutex> g(g_lib_lock);
    for (int i = 0; i < kMaxThreads; i++) {
        if (threads[i])
            g_rtspcli_scherdulers[i] = threads[i];  // kept: it did not end
    }
    g_initialised = false;
    return rtp_packet_pool_uninit();
}

void rtsp_client_lib_dbgon_scheduler(void)
{
    std::lock_guard<std::mutex> g(g_lib_lock);
    for (vs_scheduler_t *s : g_rtspcli_scherdulers) {
        if (!s)
            continue;
        vs_dbg_on(s);
        vs_run_function(s, rtsp_client_on_dbgon, s, 0);
    }
}

void rtsp_client_lib_dbgoff_scheduler(void)
{
    std::lock_guard<std::mutex> g(g_lib_lock);
    for (vs_scheduler_t *s : g_rtspcli_scherdulers)
        if (s)
            vs_dbg_off(s);
}

VRTSPCliSession *rtsp_client_create_session(rtsp_client_frame_cb frame_cb, rtsp_client_except_cb except_cb,
                                            void *user)
{
    vs_scheduler_t *scheduler;
    {
        std::lock_guard<std::mutex> g(g_lib_lock);
        int idx = (int)(g_round_robin++ % (unsigned)thread_num);
        scheduler = g_rtspcli_scherdulers[idx];
        if (!scheduler) {
            VS_LOG_ERR("g_rtspcli_scherdulers idx:%d is empty!", idx);
            return nullptr;
        }
    }
    VRTSPCliSession *s = vs_rtspc_session_new(scheduler, frame_cb, except_cb, user);
    if (!s)
        return nullptr;
    rtsp_client_session_list_add(s);
    return vs_rtspc_session_ref(s);
}

int rtsp_client_open_session(VRTSPCliSession *s, const char *url, const char *user, const char *password,
                             int transport)
{
    if (!s || !url || s->state != RTSP_CLIENT_STATE_CREATED)
        return -1;
    for (char **text : {&s->url, &s->alt_url, &s->username, &s->password}) {
        free(*text);
        *text = nullptr;
    }
    s->url = rtsp_strdup(url);
    s->alt_url = rtsp_alternate_url(url);
    s->username = user ? rtsp_strdup(user) : nullptr;
    s->password = password ? rtsp_strdup(password) : nullptr;
    s->transport = transport ? RTSP_CLIENT_TRANSPORT_TCP : RTSP_CLIENT_TRANSPORT_UDP;
    rtsp_auth_free(s->auth);
    s->auth = rtsp_auth_new(user, password, 0);
    // On the session thread: the socket's reader may run as soon as it exists, and it
    // must find the session's reader and timer already stored.
    struct Connect {
        VRTSPCliSession *session;
        int result;
    } connect = {s, -1};
    run_waiting(s, [](void *call) {
        auto *c = static_cast<Connect *>(call);
        c->result = vs_rtspc_session_connect(c->session);
    }, &connect);
    return connect.result;
}

int rtsp_client_play_session(VRTSPCliSession *s, double start, double end)
{
    if (!s)
        return -1;
    post_handler(s, on_play, start, end);
    return 0;
}

int rtsp_client_pause_session(VRTSPCliSession *s)
{
    if (!s)
        return -1;
    post_handler(s, on_pause);
    return 0;
}

int rtsp_client_close_session(VRTSPCliSession *s) { return rtsp_client_close_session_then(s, nullptr, nullptr) < 0 ? -1 : 0; }

int rtsp_client_close_session_then(VRTSPCliSession *s, void (*closed)(void *), void *user)
{
    if (!s || !rtsp_client_session_list_remove(s))
        return -1;
    if (vs_scheduler_is_self(s->scheduler) && s->callback_depth > 0) {
        // Closed from inside its own callback: the session code that called back is
        // still running, so the stop waits until it has returned. Nothing more is
        // reported meanwhile.
        s->closing = 1;
        s->after_close = closed;
        s->after_close_user = user;
        s->close_timer = vs_create_timer(s->scheduler, 0, 0, deferred_close, s);
        if (!s->close_timer)  // out of memory: the session stays inert rather than freed under its caller
            VS_LOG_ERR("clisess:%p close cannot be carried out!", (void *)s);
        return 1;
    }
    run_waiting(s, on_stop, s);
    vs_rtspc_session_release(s);
    if (closed)
        closed(user);
    return 0;
}

int rtsp_client_set_avdata_timeout(VRTSPCliSession *s, int ms)
{
    if (!s || ms <= 0)
        return -1;
    s->avdata_timeout = ms;
    return 0;
}

int rtsp_client_is_session_thread(VRTSPCliSession *s) { return s && vs_scheduler_is_self(s->scheduler) ? 1 : 0; }

rtsp_trans *rtsp_client_do_vxpcmd(VRTSPCliSession *s, const char *text, rtsp_client_trans_cb callback, void *user,
                                  int timeout_ms)
{
    return queue_request(s, text, RTSP_CMD, callback, user, timeout_ms);
}

rtsp_trans *rtsp_client_do_parameter(VRTSPCliSession *s, const char *text, int kind,
                                     rtsp_client_trans_cb callback, void *user, int timeout_ms)
{
    if (kind != RTSP_CLIENT_GET_PARAMETER && kind != RTSP_CLIENT_SET_PARAMETER)
        return nullptr;
    int method = kind == RTSP_CLIENT_GET_PARAMETER ? RTSP_GET_PARAMETER : RTSP_SET_PARAMETER;
    return queue_request(s, text, method, callback, user, timeout_ms);
}

void rtsp_client_undo_vxpcmd(VRTSPCliSession *s, rtsp_trans *trans)
{
    if (!s || !trans)
        return;
    Handler h{s, nullptr, trans, 0, 0};
    run_waiting(s, on_undo, &h);
}

void rtsp_client_undo_parameter(VRTSPCliSession *s, rtsp_trans *trans) { rtsp_client_undo_vxpcmd(s, trans); }

rtsp_client_state rtsp_client_get_state(VRTSPCliSession *s)
{
    return s ? (rtsp_client_state)s->state.load() : RTSP_CLIENT_STATE_CLOSED;
}

rtsp_client_error rtsp_client_get_last_error(VRTSPCliSession *s)
{
    return s ? (rtsp_client_error)s->fLastError.load() : RTSP_CLIENT_ERR_NONE;
}

int rtsp_client_get_video_info(VRTSPCliSession *s, int *media_type, int *bit_rate, int *frame_rate, int *width,
                               int *height)
{
    if (!s)
        return -1;
    std::lock_guard<std::mutex> g(s->info_lock);
    const rtsp_sdp_stream_info_t &i = s->info;
    for (auto [out, value] : {std::pair{media_type, i.video_type}, {bit_rate, i.video_bps}, {frame_rate, i.fps},
                              {width, i.width}, {height, i.height}})
        if (out)
            *out = value;
    return 0;
}

int rtsp_client_get_audio_info(VRTSPCliSession *s, int *media_type, int *bit_rate)
{
    if (!s)
        return -1;
    std::lock_guard<std::mutex> g(s->info_lock);
    if (media_type)
        *media_type = s->info.audio_type;
    if (bit_rate)
        *bit_rate = s->info.audio_bps;
    return 0;
}

int rtsp_client_get_vpsspspps(VRTSPCliSession *s, uint8_t *vps, int *vps_length, uint8_t *sps, int *sps_length,
                              uint8_t *pps, int *pps_length)
{
    if (!s || !vps_length || !sps_length || !pps_length)
        return -1;
    static const uint8_t kStartCode[4] = {0, 0, 0, 1};
    std::lock_guard<std::mutex> g(s->info_lock);
    const rtsp_sdp_stream_info_t &i = s->info;
    struct {
        uint8_t *area;
        int *length;
        const uint8_t *store;
        int store_len;
    } outs[] = {{vps, vps_length, i.vps, i.vps_len}, {sps, sps_length, i.sps, i.sps_len},
                {pps, pps_length, i.pps, i.pps_len}};
    for (auto &o : outs) {
        // An empty store still hands out its start code.
        const uint8_t *from = o.store_len > 0 ? o.store : kStartCode;
        int len = o.store_len > 0 ? o.store_len : 4;
        *o.length = 0;
        if (!o.area)
            continue;
        memcpy(o.area, from, (size_t)len);
        *o.length = len;
    }
    return 0;
}

int rtsp_client_get_real_fps(VRTSPCliSession *s) { return s ? s->real_fps.load() : 30; }

int rtsp_client_get_record_stream_info(VRTSPCliSession *s, double *videoframerate, int *videoframes,
                                       int *audioframes)
{
    if (!s)
        return -1;
    std::lock_guard<std::mutex> g(s->info_lock);
    if (videoframerate)
        *videoframerate = s->info.rec_fps;
    if (videoframes)
        *videoframes = s->info.video_frames;
    if (audioframes)
        *audioframes = s->info.audio_frames;
    return 0;
}

}  // extern "C"
