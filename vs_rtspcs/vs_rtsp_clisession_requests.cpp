// Requests of a session and the handling of what the server says: building and
// sending (or queuing) requests, replies and their 401 challenges, server-sent
// requests, time-outs, and the caller's play, pause and transactions.
#include <arpa/inet.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <string>

#include "common_tool.h"
#include "debug_log.h"
#include "log_mask.h"
#include "rtsp_transport.h"
#include "vs_rtsp_clisession.h"

namespace {

constexpr int kCallerMethods = RTSP_CMD | RTSP_GET_PARAMETER | RTSP_SET_PARAMETER;
// Requests without which the stream cannot start: their failure ends the session.
constexpr int kStreamMethods = RTSP_DESCRIBE | RTSP_SETUP | RTSP_PLAY;
constexpr int kUriMax = 512;
constexpr int kTransportMax = 256;

bool is_caller(const rtsp_trans *t) { return (t->method & kCallerMethods) != 0; }

rtsp_trans *new_request(int method, const char *uri, const char *extra, int timeout_ms)
{
    rtsp_trans *t = rtsp_trans_new();
    if (!t)
        return nullptr;
    rtsp_trans_init(t, nullptr, timeout_ms, nullptr, nullptr);
    t->method = method;
    t->uri = rtsp_strdup(uri);
    t->extra = extra ? rtsp_strdup(extra) : nullptr;
    return t;
}

// A request that gets no usable answer: its caller hears (null, 1).
void drop_trans(VRTSPCliSession *s, rtsp_trans *t)
{
    if (t->callback) {
        rtsp_client_trans_cb cb = t->callback;
        vs_rtspc_session_call_owner(s, [&] { cb(t->user, nullptr, 1); });
    }
    rtsp_trans_free(t);
}

bool outstanding(const VRTSPCliSession *s, int methods)
{
    if (s->fCurTrans && (s->fCurTrans->method & methods))
        return true;
    for (const rtsp_trans *t : s->pending)
        if (t->method & methods)
            return true;
    return false;
}

// The challenge of the 401 reply just received, read into the session's credentials.
// 0 when understood.
int vs_rtspc_session_parse_www_auth(VRTSPCliSession *s) { return rtsp_auth_parse_challenge(s->auth, s->recv_msg); }

// The Authorization value of a request of this session (caller frees it); null while the
// server has named no realm or the credentials are incomplete.
char *vs_rtspc_session_auth_value(VRTSPCliSession *s, int method, const char *uri)
{
    if (!rtsp_auth_get_realm(s->auth))
        return nullptr;
    return rtsp_auth_value(s->auth, rtsp_method_name(method), uri);
}

// Headers in the order devices have always been sent them; Authorization goes on
// every request once the server has named a realm, computed over this request's URI.
int compose(VRTSPCliSession *s, rtsp_trans *t)
{
    if (!t->msg && rtsp_msg_new(&t->msg) != RTSP_MSG_OK)
        return -1;
    rtsp_msg_t *m = t->msg;
    if (rtsp_msg_set_request(m, t->method, t->uri) != RTSP_MSG_OK)
        return -1;
    char cseq[16];
    snprintf(cseq, sizeof(cseq), "%d", t->cseq);
    rtsp_msg_add_header(m, RTSP_HDR_CSEQ, cseq);
    if (t->method & (RTSP_GET_PARAMETER | RTSP_SET_PARAMETER))
        rtsp_msg_add_header(m, RTSP_HDR_CONTENT_TYPE, "application/param");
    if (s->session_id)
        rtsp_msg_add_header(m, RTSP_HDR_SESSION, s->session_id);
    if (t->method == RTSP_SETUP)
        rtsp_msg_add_header(m, RTSP_HDR_TRANSPORT, t->extra);
    if (t->method == RTSP_CMD)
        rtsp_msg_add_header(m, RTSP_HDR_ACCEPT, "TEXT/VXP");
    if (char *value = vs_rtspc_session_auth_value(s, t->method, t->uri)) {
        rtsp_msg_add_header(m, RTSP_HDR_AUTHORIZATION, value);
        free(value);
    }
    if (t->method == RTSP_PLAY && t->extra)
        rtsp_msg_add_header(m, RTSP_HDR_RANGE, t->extra);
    char agent[64];
    rtsp_msg_add_header(m, RTSP_HDR_USER_AGENT, rtsp_user_agent(agent, sizeof(agent)));
    if (t->method == RTSP_DESCRIBE)
        rtsp_msg_add_header(m, RTSP_HDR_ACCEPT, "application/sdp");
    if (t->body)
        rtsp_msg_set_body(m, t->body, (int)strlen(t->body));
    return 0;
}

// Hands bytes to the send buffer; what it cannot take at once waits for the socket.
int write_out(VRTSPCliSession *s, const char *text, int len)
{
    int r = rtsp_sendbuf_send(s->sendbuf, text, len);
    if (rtsp_sendbuf_pending(s->sendbuf) > 0)
        vs_modify_reader_event(s->reader, VS_EV_READ | VS_EV_WRITE);
    return r;
}

// Makes t the current request and writes it with the next CSeq. 0 sent (or kept
// for the socket), -1 hard write error, -2 when it cannot be written at all (a
// request the stream needs; other ones are answered with (null, 1) and dropped).
int send_trans(VRTSPCliSession *s, rtsp_trans *t)
{
    t->cseq = ++s->cseq;
    // The session's own requests may wait behind a slow caller request; their time
    // runs from when they go out. A caller's time runs from when it handed it in.
    if (!is_caller(t))
        t->build_ms = vs_rtspc_now_ms();
    // Whatever became of the request before (refused, timed out), this one has not
    // been challenged yet; a resend marks itself after this.
    s->fRresend = 0;
    int len = -1;
    if (s->sendbuf && compose(s, t) == 0)
        len = rtsp_msg_to_string(t->msg, s->req_buf, sizeof(s->req_buf));
    if (len < 0) {
        VS_LOG_ERR("[%p] request method:%d cannot be written", (void *)s, t->method);
        bool needed = (t->method & kStreamMethods) != 0;
        drop_trans(s, t);
        return needed ? -2 : 0;
    }
    s->fCurTrans = t;
    return write_out(s, s->req_buf, len);
}

// A builder's result as the queue and the reply handling see it.
int sent_or_fail(VRTSPCliSession *s, int r)
{
    if (r == -1)
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_SEND);
    return r < 0 ? vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_PROTOCOL) : 0;
}

// Sends at once when nothing is outstanding; else the request waits its turn.
// Caller requests also wait until the connection is up.
int submit(VRTSPCliSession *s, rtsp_trans *t)
{
    if (!t)
        return -2;
    if (s->fCurTrans || (is_caller(t) && s->state < RTSP_CLIENT_STATE_CONNECTED)) {
        s->pending.push_back(t);
        return 0;
    }
    return send_trans(s, t);
}

bool expired(const rtsp_trans *t, uint64_t now)
{
    return t->timeout_ms > 0 && now - t->build_ms > (uint64_t)t->timeout_ms;
}

// Only a caller's request runs out while it waits unsent.
bool expired_in_queue(const rtsp_trans *t, uint64_t now) { return is_caller(t) && expired(t, now); }

// A request whose time is up: fails the session for the stream's own requests,
// else tells the caller and frees it. -1 (error 3 recorded) or 1.
int expire(VRTSPCliSession *s, rtsp_trans *t, uint64_t now)
{
    VS_LOG_ERR("[%p] method :%d curtime:%lld starttime:%lld timeout:%d timeout!", (void *)s, t->method,
             (long long)now, (long long)t->build_ms, t->timeout_ms);
    if (t->method & (RTSP_PLAY | RTSP_PAUSE))
        s->after_reply = 0;
    if (t->method & kStreamMethods) {
        time_t wall = time(nullptr);
        struct tm tm_now;
        localtime_r(&wall, &tm_now);
        VS_LOG_ERR("[%p][%04d-%02d-%02d %02d:%02d:%02d] method :%d timeout!", (void *)s, tm_now.tm_year + 1900,
                 tm_now.tm_mon + 1, tm_now.tm_mday, tm_now.tm_hour, tm_now.tm_min, tm_now.tm_sec, t->method);
        rtsp_trans_free(t);
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_TIMEOUT);
    }
    drop_trans(s, t);
    return 1;
}

// Sends queued requests while nothing is outstanding. 0, or -1 with the error recorded.
int dequeue(VRTSPCliSession *s)
{
    while (!s->fCurTrans && !s->pending.empty() && !s->closing) {
        rtsp_trans *t = s->pending.front();
        if (is_caller(t) && s->state < RTSP_CLIENT_STATE_CONNECTED)
            break;
        s->pending.pop_front();
        uint64_t now = vs_rtspc_now_ms();
        if (expired_in_queue(t, now)) {
            VS_LOG_ERR("VRTSPCliSession:%p trans timeout!", (void *)s);
            if (expire(s, t, now) < 0)
                return -1;
            continue;
        }
        if (sent_or_fail(s, send_trans(s, t)) < 0)
            return -1;
    }
    return 0;
}

int fail_current(VRTSPCliSession *s, int code)
{
    rtsp_trans_free(s->fCurTrans);
    s->fCurTrans = nullptr;
    return vs_rtspc_session_fail(s, code);
}

// Keep-alive interval from a Session header's "timeout=": half the announced
// seconds, at least one second and at most an hour; 0, negative or missing
// values keep the interval.
void learn_session(VRTSPCliSession *s, const char *value)
{
    const char *end = strchr(value, ';');
    size_t len = end ? (size_t)(end - value) : strlen(value);
    while (len > 0 && value[len - 1] == ' ')
        len--;
    s->session_id = rtsp_strndup(value, len);
    const char *timeout = strstr(value, "timeout=");
    if (!timeout)
        return;
    long long seconds = strtoll(timeout + 8, nullptr, 10);
    if (seconds <= 0)
        return;
    long long half = seconds / 2;
    if (half < 1)
        half = 1;
    if (half > VS_RTSPC_HEARTBEAT_MAX_SECONDS)
        half = VS_RTSPC_HEARTBEAT_MAX_SECONDS;
    s->fHeartBeatTime = (int32_t)(half * 1000 / VS_RTSPC_TICK_MS);
    VS_LOG_DBG("[%p]clisess->fHeartBeatTime:%d", (void *)s, s->fHeartBeatTime);
}

int finish_setup(VRTSPCliSession *s)
{
    if (!s->tracks[0] && !s->tracks[1]) {
        VS_LOG_ERR("clisess:%p no track could be set up!", (void *)s);
        return -2;
    }
    s->state = RTSP_CLIENT_STATE_READY;
    if (s->play_pending)
        return vs_rtspc_session_send_play(s, s->play_start, s->play_end);
    return 0;
}

int on_describe(VRTSPCliSession *s, const std::string &body)
{
    if (vs_rtspc_session_learn_description(s, body.c_str(), (int)body.size()) != 0)
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_PROTOCOL);
    {
        std::lock_guard<std::mutex> g(s->info_lock);
        const rtsp_sdp_stream_info_t &i = s->info;
        VS_LOG_DBG("[%p]fTrackNums:%d videotype:%d bps:%d fps:%d w:%d h:%d audiotype:%d bps:%d", (void *)s,
                 s->fTrackNums, i.video_type, i.video_bps, i.fps, i.width, i.height, i.audio_type, i.audio_bps);
    }
    if (s->fTrackNums > VS_RTSPC_MAX_TRACKS)
        s->fTrackNums = VS_RTSPC_MAX_TRACKS;
    vs_rtspc_session_on_frame(s, (const uint8_t *)body.data(), (int)body.size(), RTSP_FRAME_SDP, 0);
    return sent_or_fail(s, vs_rtspc_session_send_setup(s));
}

// Where a UDP track's media comes from, as its SETUP reply's Transport names it.
// The track is the one before fReqTrack: sending its SETUP moved fReqTrack past it.
void learn_source(VRTSPCliSession *s)
{
    int idx = s->fReqTrack - 1;
    if (s->transport || idx < 0 || idx >= VS_RTSPC_MAX_TRACKS || !s->tracks[idx])
        return;
    const char *value = nullptr;
    rtsp_msg_get_header(s->recv_msg, RTSP_HDR_TRANSPORT, 0, &value);
    rtsp_transport_source_t named;
    rtsp_transport_read_source(value, &named);
    vs_rtp_clisession_set_source(s->tracks[idx], &named);
}

int on_setup(VRTSPCliSession *s)
{
    const char *value = nullptr;
    if (rtsp_msg_get_header(s->recv_msg, RTSP_HDR_SESSION, 0, &value) != RTSP_MSG_OK || !value) {
        VS_LOG_ERR("[%p] Server SETUP response, No 'Session:' field.", (void *)s);
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_PROTOCOL);
    }
    if (!s->session_id)
        learn_session(s, value);
    learn_source(s);
    return sent_or_fail(s, vs_rtspc_session_send_setup(s));
}

// Status 200 to the current request (already taken out of fCurTrans).
int on_success(VRTSPCliSession *s, rtsp_trans *t, const std::string &body)
{
    int r = 0;
    switch (t->method) {
    case RTSP_DESCRIBE:
        r = on_describe(s, body);
        break;
    case RTSP_SETUP:
        r = on_setup(s);
        break;
    case RTSP_PLAY:
        s->state = RTSP_CLIENT_STATE_PLAYING;
        s->play_pending = 0;
        s->stalled_ticks = 0;
        if (s->after_reply == RTSP_PAUSE) {
            s->after_reply = 0;
            r = sent_or_fail(s, vs_rtspc_session_send_pause(s));
        }
        break;
    case RTSP_PAUSE:
        s->state = RTSP_CLIENT_STATE_READY;
        if (s->after_reply == RTSP_PLAY) {
            s->after_reply = 0;
            r = sent_or_fail(s, vs_rtspc_session_send_play(s, s->play_start, s->play_end));
        }
        break;
    case RTSP_OPTIONS:
        s->alive_recv++;
        break;
    case RTSP_CMD:
    case RTSP_GET_PARAMETER:
    case RTSP_SET_PARAMETER:
        if (t->callback) {
            rtsp_client_trans_cb cb = t->callback;
            vs_rtspc_session_call_owner(s, [&] { cb(t->user, body.c_str(), 0); });
        }
        break;
    default:
        r = vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_UNEXPECTED);
    }
    rtsp_trans_free(t);
    return r;
}

// A request the server sent: answered, so that keep-alive probes of the server
// keep the conversation up; methods the client does not serve get 501.
int answer_request(VRTSPCliSession *s)
{
    int method = 0;
    rtsp_msg_get_request(s->recv_msg, &method, nullptr, nullptr, nullptr);
    VS_LOG_DBG("[%p] server request method:%d", (void *)s, method);
    int code = (method == RTSP_OPTIONS || method == RTSP_GET_PARAMETER) ? 200 : 501;
    rtsp_msg_t *reply = nullptr;
    if (rtsp_msg_new_response(&reply, code, nullptr, s->recv_msg) != RTSP_MSG_OK)
        return 0;
    char text[512];
    int len = rtsp_msg_to_string(reply, text, sizeof(text));
    int r = len > 0 ? write_out(s, text, len) : 0;
    rtsp_msg_free(reply);
    return r < 0 ? vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_SEND) : 0;
}

// 401 to the current request: resent once with credentials and a new CSeq.
int on_unauthorized(VRTSPCliSession *s)
{
    int understood = vs_rtspc_session_parse_www_auth(s);
    if (s->fRresend != 0 || understood != 0) {
        VS_LOG_ERR("[%p]RTSP response code == 401 && bad auth.", (void *)s);
        return fail_current(s, RTSP_CLIENT_ERR_AUTH);
    }
    VS_LOG_DBG("[%p]clisess->fRresend == 0.", (void *)s);
    rtsp_trans *t = s->fCurTrans;
    s->fCurTrans = nullptr;
    int r = send_trans(s, t);
    s->fRresend = 2;
    return sent_or_fail(s, r);
}

// Error status to the current request: a caller's request fails alone, an
// unanswered keep-alive still proves the peer alive; the stream's own requests
// end the session.
int on_refused(VRTSPCliSession *s, int status)
{
    rtsp_trans *t = s->fCurTrans;
    VS_LOG_ERR("[%p] RTSP response code != 200 OK. status:%d method:%d", (void *)s, status, t->method);
    if (is_caller(t) || t->method == RTSP_OPTIONS) {
        s->fCurTrans = nullptr;
        if (t->method == RTSP_OPTIONS)
            s->alive_recv++;
        drop_trans(s, t);
        return 0;
    }
    return fail_current(s, RTSP_CLIENT_ERR_PROTOCOL);
}

int handle_response(VRTSPCliSession *s)
{
    const char *cseq_text = nullptr;
    int status = 0;
    rtsp_msg_get_response(s->recv_msg, &status, nullptr, nullptr, nullptr);
    const char *body = nullptr;
    int body_len = 0;
    rtsp_msg_get_body(s->recv_msg, &body, &body_len);
    std::string text(body ? body : "", body ? (size_t)body_len : 0);
    // The body may be a VXP reply that lists passwords.
    const std::string shown = log_mask_text(text.c_str());
    if (!s->fCurTrans) {
        VS_LOG_ERR("[%p] [body:%s] response maybe timeout,fCurTrans is null!", (void *)s, shown.c_str());
        return 0;
    }
    VS_LOG_DBG("[%p]reqmethod:%d message body:%s", (void *)s, s->fCurTrans->method, shown.c_str());
    if (rtsp_msg_get_header(s->recv_msg, RTSP_HDR_CSEQ, 0, &cseq_text) != RTSP_MSG_OK || !cseq_text) {
        VS_LOG_ERR("[%p] Server RTSP response, No 'CSeq:' field.", (void *)s);
        return fail_current(s, RTSP_CLIENT_ERR_NO_CSEQ);
    }
    // A CSeq that is no number, or too large for one, answers nothing of ours.
    int cseq = -1;
    if (common_tool_read_int(cseq_text, &cseq) < 0 || cseq != s->fCurTrans->cseq) {
        VS_LOG_ERR("[%p]Unexpected RTSP response[wait's seq:%d,method:%d  cur's cseq:%d method:%d].", (void *)s,
                 s->fCurTrans->cseq, s->fCurTrans->method, cseq, s->fCurTrans->method);
        return 0;
    }
    if (status == 401)
        return on_unauthorized(s);
    if (status != 200)
        return on_refused(s, status);
    s->fRresend = 0;
    rtsp_trans *t = s->fCurTrans;
    s->fCurTrans = nullptr;
    return on_success(s, t, text);
}

}  // namespace

rtsp_trans *rtsp_trans_new(void) { return static_cast<rtsp_trans *>(calloc(1, sizeof(rtsp_trans))); }

int rtsp_trans_init(rtsp_trans *t, const char *text, int timeout_ms, rtsp_client_trans_cb callback, void *user)
{
    if (!t)
        return -1;
    if (text)
        t->body = rtsp_strdup(text);
    t->timeout_ms = timeout_ms > 0 ? timeout_ms : 0;
    t->callback = callback;
    t->user = user;
    t->build_ms = vs_rtspc_now_ms();
    return 0;
}

void rtsp_trans_free(rtsp_trans *t)
{
    if (!t)
        return;
    free(t->body);
    free(t->uri);
    free(t->extra);
    rtsp_msg_free(t->msg);
    free(t);
}

void rtsp_trans_cancel(VRTSPCliSession *s, rtsp_trans *t)
{
    if (!s || !t)
        return;
    if (t == s->fCurTrans) {
        t->callback = nullptr;
        return;
    }
    for (auto it = s->pending.begin(); it != s->pending.end(); ++it) {
        if (*it == t) {
            s->pending.erase(it);
            rtsp_trans_free(t);
            return;
        }
    }
    std::lock_guard<std::mutex> g(s->incoming_lock);
    for (auto it = s->incoming.begin(); it != s->incoming.end(); ++it) {
        if (*it == t) {
            s->incoming.erase(it);
            rtsp_trans_free(t);
            return;
        }
    }
}

int vs_rtspc_session_send_describe(VRTSPCliSession *s)
{
    if (!s)
        return -2;
    if (s->state != RTSP_CLIENT_STATE_CONNECTED) {
        VS_LOG_ERR("clisess:%p, error state %d to describe ===!", (void *)s, s->state.load());
        return -2;
    }
    return submit(s, new_request(RTSP_DESCRIBE, s->url, nullptr, VS_RTSPC_REQUEST_TIMEOUT_MS));
}

int vs_rtspc_session_send_setup(VRTSPCliSession *s)
{
    if (!s)
        return -2;
    while (s->fReqTrack < s->fTrackNums) {
        int idx = s->fReqTrack;
        const rtsp_sdp_media_t *media = rtsp_sdp_message_get_media(&s->sdp, (uint32_t)idx);
        if (!media) {
            VS_LOG_ERR("clisess:%p fReqTrack:%d, media is null!", (void *)s, idx);
            return -2;
        }
        const char *kind = rtsp_sdp_media_get_media(media);
        vs_rtp_session_link_t link = {};
        int type;
        {
            std::lock_guard<std::mutex> g(s->info_lock);
            if (kind && strcmp(kind, "video") == 0) {
                type = s->info.video_type;
                s->fVideoIndex = idx;
                VS_LOG_DBG("[%p] fVideoIndex:%d", (void *)s, idx);
                link.width = s->info.width;
                link.height = s->info.height;
            } else if (kind && strcmp(kind, "audio") == 0) {
                type = s->info.audio_type;
                link.clock_rate = s->info.audio_clock_rate;
            } else {
                // Nothing to play in it (application data and the like): go on without it.
                VS_LOG_DBG("clisess:%p fReqTrack:%d, skip media %s", (void *)s, idx, kind ? kind : "(null)");
                s->fReqTrack++;
                continue;
            }
        }
        if (!s->tracks[idx]) {
            link.scheduler = s->scheduler;
            link.interleaved = s->transport;
            link.on_frame = vs_rtspc_session_on_frame;
            link.owner = s;
            inet_pton(AF_INET, s->host, &link.server_addr);
            s->tracks[idx] = vs_rtp_clisession_new(&link, idx, type);
            if (!s->tracks[idx]) {
                VS_LOG_ERR("clisess:%p fReqTrack:%d, rtpsess is null!", (void *)s, idx);
                return -2;
            }
        }
        s->fReqTrack++;
        char uri[kUriMax];
        if (rtsp_sdp_control_url(media, s->alt_url, uri, sizeof(uri)) < 0)
            snprintf(uri, sizeof(uri), "%s", s->alt_url);  // no control: the stream's own address
        VS_LOG_DBG("[%p] track:%s", (void *)s, log_mask_text(uri).c_str());
        char transport[kTransportMax];
        vs_rtp_clisession_t *track = s->tracks[idx];
        if (s->transport)
            snprintf(transport, sizeof(transport), "RTP/AVP/TCP;unicast;interleaved=%d-%d", track->rtp_port,
                     track->rtcp_port);
        else
            snprintf(transport, sizeof(transport), "RTP/AVP;unicast;client_port=%d-%d", track->rtp_port,
                     track->rtcp_port);
        return submit(s, new_request(RTSP_SETUP, uri, transport, VS_RTSPC_REQUEST_TIMEOUT_MS));
    }
    return finish_setup(s);
}

int vs_rtspc_session_send_play(VRTSPCliSession *s, double start, double end)
{
    if (!s)
        return -2;
    // Without a Range a paused stream goes on where it paused (RFC 2326, 10.5).
    if (start < 0)
        return submit(s, new_request(RTSP_PLAY, s->alt_url, nullptr, VS_RTSPC_REQUEST_TIMEOUT_MS));
    char range[96];
    int n = snprintf(range, sizeof(range), "npt=%.3f-", start);
    if (end > 0 && n > 0 && n < (int)sizeof(range))
        snprintf(range + n, sizeof(range) - (size_t)n, "%.3f", end);
    return submit(s, new_request(RTSP_PLAY, s->alt_url, range, VS_RTSPC_REQUEST_TIMEOUT_MS));
}

int vs_rtspc_session_send_pause(VRTSPCliSession *s)
{
    if (!s)
        return -2;
    return submit(s, new_request(RTSP_PAUSE, s->alt_url, nullptr, VS_RTSPC_REQUEST_TIMEOUT_MS));
}

int vs_rtspc_session_send_options(VRTSPCliSession *s)
{
    if (!s)
        return -2;
    if (outstanding(s, RTSP_OPTIONS))
        return 0;  // the last keep-alive is still on its way
    return submit(s, new_request(RTSP_OPTIONS, s->url, nullptr, VS_RTSPC_REQUEST_TIMEOUT_MS));
}

static int send_caller(VRTSPCliSession *s, rtsp_trans *t, int method, const char *uri)
{
    if (!s || !t)
        return -2;
    t->method = method;
    t->uri = rtsp_strdup(uri);
    return submit(s, t);
}

int vs_rtspc_session_send_cmd(VRTSPCliSession *s, rtsp_trans *t) { return send_caller(s, t, RTSP_CMD, "*"); }

int vs_rtspc_session_send_get_parameter(VRTSPCliSession *s, rtsp_trans *t)
{
    return send_caller(s, t, RTSP_GET_PARAMETER, s ? s->alt_url : nullptr);
}

int vs_rtspc_session_send_set_parameter(VRTSPCliSession *s, rtsp_trans *t)
{
    return send_caller(s, t, RTSP_SET_PARAMETER, s ? s->alt_url : nullptr);
}

int vs_rtspc_session_handle_message(VRTSPCliSession *s)
{
    int type = rtsp_msg_get_type(s->recv_msg);
    int r;
    if (type == RTSP_MSG_REQUEST)
        r = answer_request(s);
    else if (type == RTSP_MSG_RESPONSE)
        r = handle_response(s);
    else {
        VS_LOG_ERR("[%p] cannot support request type!", (void *)s);
        r = vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_PROTOCOL);
    }
    return r < 0 ? r : dequeue(s);
}

int vs_rtspc_session_check_timeouts(VRTSPCliSession *s)
{
    uint64_t now = vs_rtspc_now_ms();
    if (s->fCurTrans && expired(s->fCurTrans, now)) {
        rtsp_trans *t = s->fCurTrans;
        s->fCurTrans = nullptr;
        if (expire(s, t, now) < 0)
            return -1;
    }
    // The caller hears of an expiry and may cancel other queued requests from its
    // callback, so the queue is searched afresh after every one.
    while (!s->closing) {
        auto it = std::find_if(s->pending.begin(), s->pending.end(), [&](rtsp_trans *t) { return expired_in_queue(t, now); });
        if (it == s->pending.end())
            break;
        rtsp_trans *t = *it;
        s->pending.erase(it);
        if (expire(s, t, now) < 0)
            return -1;
    }
    return dequeue(s);
}

void vs_rtspc_session_play(VRTSPCliSession *s)
{
    int state = s->state;
    if (state == RTSP_CLIENT_STATE_CONNECTING || state == RTSP_CLIENT_STATE_CONNECTED) {
        s->play_pending = 1;
        s->after_reply = 0;
    } else if (state == RTSP_CLIENT_STATE_READY) {
        s->after_reply = 0;
        if (!s->play_pending && !outstanding(s, RTSP_PLAY) &&
            sent_or_fail(s, vs_rtspc_session_send_play(s, s->play_start, s->play_end)) < 0)
            vs_rtspc_session_raise_error(s, s->fLastError);
    } else if (state == RTSP_CLIENT_STATE_PLAYING && outstanding(s, RTSP_PAUSE)) {
        s->after_reply = RTSP_PLAY;  // applied once the pause is answered
    }
}

void vs_rtspc_session_pause(VRTSPCliSession *s)
{
    int state = s->state;
    if (state == RTSP_CLIENT_STATE_CONNECTING || state == RTSP_CLIENT_STATE_CONNECTED) {
        s->play_pending = 0;
    } else if (state == RTSP_CLIENT_STATE_READY && outstanding(s, RTSP_PLAY)) {
        s->after_reply = RTSP_PAUSE;  // applied once the play is answered
    } else if (state == RTSP_CLIENT_STATE_PLAYING) {
        s->play_pending = 0;
        s->after_reply = 0;
        if (!outstanding(s, RTSP_PAUSE) && sent_or_fail(s, vs_rtspc_session_send_pause(s)) < 0)
            vs_rtspc_session_raise_error(s, s->fLastError);
    }
}

void vs_rtspc_session_take_incoming(VRTSPCliSession *s)
{
    // One at a time: the rest stay where a cancel from inside a callback finds them.
    for (;;) {
        rtsp_trans *t;
        {
            std::lock_guard<std::mutex> g(s->incoming_lock);
            if (s->incoming.empty() || s->closing)
                return;
            t = s->incoming.front();
            s->incoming.erase(s->incoming.begin());
        }
        int r;
        if (t->method == RTSP_GET_PARAMETER)
            r = vs_rtspc_session_send_get_parameter(s, t);
        else if (t->method == RTSP_SET_PARAMETER)
            r = vs_rtspc_session_send_set_parameter(s, t);
        else
            r = vs_rtspc_session_send_cmd(s, t);
        if (r == -1) {
            // The rest stay queued and go with the session.
            vs_rtspc_session_raise_error(s, RTSP_CLIENT_ERR_SEND);
            return;
        }
    }
}
