// One RTSP conversation with a camera or recorder over one TCP connection: connect,
// DESCRIBE, SETUP of at most two tracks, PLAY and PAUSE, OPTIONS keep-alives,
// caller requests (device commands, parameter requests) as transactions, and the
// media either interleaved on the connection or on UDP ports. Everything except
// opening, queuing caller requests and reading learned values runs on the
// session's scheduler thread.
#pragma once

#include <stdint.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <vector>

#include "rtp_clisession.h"
#include "rtsp_auth.h"
#include "rtsp_io.h"
#include "rtsp_msg.h"
#include "rtsp_sdp.h"
#include "vs_rtsp_client.h"
#include "vs_scheduler.h"

enum {
    VS_RTSPC_RECV_BUFFER = 163840,
    VS_RTSPC_REQUEST_BUFFER = 10240,
    VS_RTSPC_TICK_MS = 200,
    VS_RTSPC_FIRST_TICK_MS = 6000,
    VS_RTSPC_HEARTBEAT_TICKS = 150,      // 30 s between keep-alives unless the server asks for less
    VS_RTSPC_HEARTBEAT_MAX_SECONDS = 3600,  // keep-alive at least hourly, whatever the server says
    VS_RTSPC_AVDATA_TIMEOUT_MS = 6000,
    VS_RTSPC_REQUEST_TIMEOUT_MS = 6000,  // DESCRIBE, SETUP, PLAY, PAUSE, OPTIONS
    VS_RTSPC_ALARM_CHANNEL = 99,
    VS_RTSPC_ALARM_MAX = 255,            // whole interleaved alarm frame, header included
    VS_RTSPC_MAX_TRACKS = 2,
    VS_RTSPC_READS_PER_EVENT = 12,
};

struct rtsp_trans {
    int method;                     // rtsp_method
    char *body;                     // caller text (CMD, GET/SET_PARAMETER), owned
    int timeout_ms;                 // 0: none
    rtsp_client_trans_cb callback;
    void *user;
    int cseq;                       // of the last sending
    rtsp_msg_t *msg;
    uint64_t build_ms;              // monotonic: a caller's when handed in, the session's own when sent
    char *uri;                      // request URI, owned
    char *extra;                    // Transport (SETUP) or Range (PLAY) value, owned
};

struct VRTSPCliSession {
    vs_scheduler_t *scheduler;
    std::atomic<int32_t> refcount;
    rtsp_client_frame_cb frame_cb;
    rtsp_client_except_cb fExpCBFunc;
    void *user;
    std::atomic<int32_t> fLastError;
    int32_t play_pending;     // PLAY asked for before the set-up finished
    int32_t after_reply;      // PLAY or PAUSE asked for while the other was on its way
    double play_start, play_end;
    char *url, *alt_url, *username, *password;
    int32_t transport;
    rtsp_auth_t *auth;
    char *host;
    int32_t port;
    int32_t sock;
    vs_reader_t *reader;
    vs_timer_t *timer;
    int32_t connect_error;    // a connect refused before it could be pending
    int32_t fHeartBeatTime;
    int32_t ticks;
    int32_t alive_sent, alive_recv;
    std::atomic<int32_t> avdata_timeout;
    int32_t last_frames, stalled_ticks;
    int32_t fVideoIndex;
    std::atomic<int32_t> state;
    char *session_id;
    int32_t cseq;
    int32_t fRresend;
    rtsp_trans *fCurTrans;
    std::deque<rtsp_trans *> pending;
    std::mutex incoming_lock;
    std::vector<rtsp_trans *> incoming;
    int32_t read_point, unparsed;
    int64_t skip_bytes;       // rest of an oversized message still to be discarded
    rtsp_msg_t *recv_msg;
    rtsp_sendbuf_t *sendbuf;
    rtsp_sdp_message_t sdp;
    int32_t fReqTrack, fTrackNums;
    // What the description and the SPS taught; read by other threads under the lock.
    std::mutex info_lock;
    rtsp_sdp_stream_info_t info;
    std::atomic<int32_t> real_fps;
    vs_rtp_clisession_t *tracks[VS_RTSPC_MAX_TRACKS];
    int32_t callback_depth;   // inside one of the owner's callbacks
    int32_t closing;          // stopped, or a close is waiting: no more callbacks
    vs_timer_t *close_timer;  // carries out a close asked for from inside a callback
    void (*after_close)(void *);  // the owner's, once that close is carried out
    void *after_close_user;
    char msg_buf[RTSP_MESSAGE_BUFFER_SIZE];
    char req_buf[VS_RTSPC_REQUEST_BUFFER];
    uint8_t recv_buf[VS_RTSPC_RECV_BUFFER];
};

// ---- Life cycle --------------------------------------------------------------------

VRTSPCliSession *vs_rtspc_session_new(vs_scheduler_t *scheduler, rtsp_client_frame_cb frame_cb,
                                      rtsp_client_except_cb except_cb, void *user);
// Session thread, state 1, after the URL, credentials and transport are stored: the
// socket reader it makes may run at once and finds the reader and timer stored.
int vs_rtspc_session_connect(VRTSPCliSession *session);
// Session thread: tracks, reader, socket and timer go; drops one reference.
void vs_rtspc_session_stop(VRTSPCliSession *session);
VRTSPCliSession *vs_rtspc_session_ref(VRTSPCliSession *session);
void vs_rtspc_session_release(VRTSPCliSession *session);
void vs_rtspc_session_raise_error(VRTSPCliSession *session, int code);

// ---- Requests (session thread) -------------------------------------------------------

int vs_rtspc_session_send_describe(VRTSPCliSession *session);
int vs_rtspc_session_send_setup(VRTSPCliSession *session);
int vs_rtspc_session_send_play(VRTSPCliSession *session, double start, double end);
int vs_rtspc_session_send_pause(VRTSPCliSession *session);
int vs_rtspc_session_send_options(VRTSPCliSession *session);
int vs_rtspc_session_send_cmd(VRTSPCliSession *session, rtsp_trans *trans);
int vs_rtspc_session_send_get_parameter(VRTSPCliSession *session, rtsp_trans *trans);
int vs_rtspc_session_send_set_parameter(VRTSPCliSession *session, rtsp_trans *trans);
// Caller's play and pause, with the rules of the current state.
void vs_rtspc_session_play(VRTSPCliSession *session);
void vs_rtspc_session_pause(VRTSPCliSession *session);
// Builds every transaction handed in so far, in order.
void vs_rtspc_session_take_incoming(VRTSPCliSession *session);

rtsp_trans *rtsp_trans_new(void);
int rtsp_trans_init(rtsp_trans *trans, const char *text, int timeout_ms, rtsp_client_trans_cb callback,
                    void *user);
void rtsp_trans_free(rtsp_trans *trans);
void rtsp_trans_cancel(VRTSPCliSession *session, rtsp_trans *trans);

// ---- Scheduler callbacks and their pieces --------------------------------------------

void vs_rtspc_session_on_timer(void *session);
void vs_rtspc_session_on_socket(int sock, int events, void *session);
// Bytes received from the server, as the socket reader hands them on (also the
// way in for replayed or generated input). 0, or the error code that ends the session.
int vs_rtspc_session_input(VRTSPCliSession *session, const uint8_t *bytes, int count);
// A reply or a server-sent request; 0, or -1 with fLastError recorded.
int vs_rtspc_session_handle_message(VRTSPCliSession *session);
// Frame delivery of the frame assembly (first argument the session).
void vs_rtspc_session_on_frame(void *session, const uint8_t *data, int length, int frame_type, double time);
// Time-outs of the current and the queued requests; -1 with the error recorded.
int vs_rtspc_session_check_timeouts(VRTSPCliSession *session);
// Reads the DESCRIBE body into the description and the learned values.
int vs_rtspc_session_learn_description(VRTSPCliSession *session, const char *body, int length);
// Records code as the session's error unless one is recorded; returns -1.
int vs_rtspc_session_fail(VRTSPCliSession *session, int code);
// Monotonic milliseconds.
uint64_t vs_rtspc_now_ms(void);

// Runs one of the owner's callbacks. Nothing is called once the session is closing;
// a close asked for from inside the callback is carried out after it returns.
template <class Call>
void vs_rtspc_session_call_owner(VRTSPCliSession *session, Call &&call)
{
    if (session->closing)
        return;
    session->callback_depth++;
    call();
    session->callback_depth--;
}
