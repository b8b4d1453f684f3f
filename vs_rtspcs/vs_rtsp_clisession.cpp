// The session's life cycle and its scheduler callbacks: opening and the connect,
// reading and cutting the byte stream, the timer tick with its time-outs and
// liveness checks, frame delivery, errors and freeing.
#include "vs_rtsp_clisession.h"

#include <errno.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <uv.h>

#include <new>

#include "common_tool.h"
#include "param_sets.h"
#include "debug_log.h"
#include "log_mask.h"
#include "socket_base.h"

namespace {

// consume_received moves the unparsed bytes back to the buffer's start once the read point has
// come this far.
constexpr int kCompactAt = VS_RTSPC_RECV_BUFFER * 2 / 3;
// Largest unit that must fit behind the read point: a whole interleaved frame.
constexpr int kLargestFrame = 4 + 0xFFFF;
// 327680 bytes, asked of the system for the socket, apart from the session's own recv_buf.
constexpr int kSocketRecvBuffer = 0x50000;

// Takes the pointer by reference so that it is cleared too; freeing the same field again then does
// nothing.
void free_text(char *&text)
{
    free(text);
    text = nullptr;
}

// Picture size for the description's parameter sets (data after the first header byte).
int sps_size(int video_type, const uint8_t *data, int len, int *width, int *height)
{
    // Handed to rtsp_sdp_interpret as its size reader. Each video type other than H.265 is parsed
    // as H.264, and the outputs are written only when both dimensions are above zero.
    tSpsInfo sps = {};
    int r = video_type == MEDIA_TYPE_H265 ? h265_parse_sps(data, len, &sps) : h264_parse_sps(data, len, &sps);
    if (r != 0 || sps.width <= 0 || sps.height <= 0)
        return -1;
    *width = sps.width;
    *height = sps.height;
    return 0;
}

// Splits the stored address into host and port; the host is a new copy that free_session frees. A
// scheme is optional, and without a port 554 is used.
void parse_url(VRTSPCliSession *s)
{
    const char *url = s->url;
    const char *sep = strstr(url, "://");
    const char *host = sep ? sep + 3 : url;
    const char *slash = strchr(host, '/');
    const char *colon = strchr(host, ':');
    s->port = 554;
    // Only a colon before the first slash starts a port: in "cam/a:b" the colon belongs to the
    // path, so the host is "cam" and the port stays 554.
    if (colon && (!slash || colon < slash)) {
        s->host = rtsp_strndup(host, (size_t)(colon - host));
        // A port that is no number within 1-65535 leaves 0, which no connect reaches.
        if (common_tool_read_int(colon + 1, &s->port) < 0 || s->port < 1 || s->port > 65535)
            s->port = 0;
    } else {
        s->host = slash ? rtsp_strndup(host, (size_t)(slash - host)) : rtsp_strdup(host);
    }
    // A stream's address may carry a secret in its query.
    VS_LOG_DBG("clisess:%p host:%s port:%d path:%s", (void *)s, s->host, s->port,
               slash ? log_mask_text(slash).c_str() : "(null)");
}

// Runs when the last reference is dropped. It does not touch tracks, reader or timer, so a session
// that has them must have gone through vs_rtspc_session_stop first.
void free_session(VRTSPCliSession *s)
{
    if (s->refcount.load() != 0)
        VS_LOG_ERR("error free VRTSPCliSession:%p when refcount:%d", (void *)s, s->refcount.load());
    // The stop sets the descriptor to -1 after closing it, so it is not closed a second time here,
    // when its number may already belong to another socket.
    if (s->sock >= 0)
        socket_base_close(s->sock);
    for (char **text : {&s->url, &s->alt_url, &s->username, &s->password, &s->host, &s->session_id})
        free_text(*text);
    rtsp_auth_free(s->auth);
    rtsp_trans_free(s->fCurTrans);
    auto drop = [](rtsp_trans *t) {
        VS_LOG_DBG("free rtsp_trans:%p!", (void *)t);
        rtsp_trans_free(t);
    };
    for (rtsp_trans *t : s->pending)
        drop(t);
    for (rtsp_trans *t : s->incoming)
        drop(t);
    rtsp_sendbuf_free(s->sendbuf);
    rtsp_msg_free(s->recv_msg);
    rtsp_sdp_message_uninit(&s->sdp);
    VS_LOG_DBG("free VRTSPCliSession:%p!", (void *)s);
    delete s;
}

// Connect completion: 0 when done or not pending, -1 with error 1 recorded.
int conn_writeable(VRTSPCliSession *s, bool first_tick)
{
    // Both the timer and the socket callback come through here, and whichever is first settles the
    // connect; later calls find another state and return at once.
    if (s->state != RTSP_CLIENT_STATE_CONNECTING)
        return 0;
    // A connect that failed at once left its errno in connect_error; otherwise the socket is asked
    // for its pending error. On a socket event, no error counts as connected, while the first tick
    // also tests that the socket is writable.
    int err = s->connect_error ? s->connect_error : socket_base_pending_error(s->sock);
    if (err < 0) {
        VS_LOG_ERR("[clisess:%p] getsockopt()", (void *)s);
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_CONNECT);
    }
    // Still in progress after the whole first interval: the address does not answer.
    if (!err && first_tick && socket_base_wait(s->sock, POLLOUT, 0) <= 0)
        err = ETIMEDOUT;
    if (err) {
        VS_LOG_ERR("[clisess:%p] connect err:%d", (void *)s, err);
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_CONNECT);
    }
    s->state = RTSP_CLIENT_STATE_CONNECTED;
    // Write events are watched as well, so that request bytes the socket does not take at once are
    // flushed by vs_rtspc_session_on_socket.
    vs_modify_reader_event(s->reader, VS_EV_READ | VS_EV_WRITE);
    VS_LOG_DBG("%p connect become ok!", (void *)s);
    return vs_rtspc_session_send_describe(s) < 0 ? vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_SEND) : 0;
}

void deliver_alarm(VRTSPCliSession *s, const uint8_t *data, int length)
{
    // The limit counts the 4 header bytes of the interleaved frame too, so the longest text
    // delivered is VS_RTSPC_ALARM_MAX - 4 bytes. A longer one is dropped and the session goes on.
    if (length + 4 > VS_RTSPC_ALARM_MAX) {
        VS_LOG_ERR("[%p] skip ch:%d bytes:%d, alarm too big!", (void *)s, VS_RTSPC_ALARM_CHANNEL, length + 4);
        return;
    }
    // The zero-filled copy ends the text with a null byte, which the frame itself does not carry;
    // the length given to the owner leaves that byte out.
    uint8_t text[VS_RTSPC_ALARM_MAX + 1] = {};
    memcpy(text, data, (size_t)length);
    vs_rtspc_session_on_frame(s, text, length, RTSP_FRAME_ALARM_TEXT, 0);
}

// 0, or -1 with the error recorded when the receiver report cannot be written.
int handle_interleaved(VRTSPCliSession *s, uint8_t *frame, int size)
{
    // The frame starts with '$', one channel byte and a two-byte length, so the payload begins at
    // offset 4.
    int channel = frame[1];
    uint8_t *data = frame + 4;
    int length = size - 4;
    if (channel == VS_RTSPC_ALARM_CHANNEL) {
        deliver_alarm(s, data, length);
        return 0;
    }
    // Each track owns two channels, the even one for RTP and the odd one for RTCP: channel 3 is
    // the RTCP of tracks[1]. Channels beyond the track table give null and their data is dropped.
    vs_rtp_clisession_t *track = channel < 2 * VS_RTSPC_MAX_TRACKS ? s->tracks[channel / 2] : nullptr;
    if (channel % 2 == 0 && channel < 2 * VS_RTSPC_MAX_TRACKS) {
        if (!track)
            return 0;
        // With no packet left in the pool this one is lost, as if the network had dropped it, and
        // the session goes on.
        rtp_packet_t *packet = rtp_packet_pool_take();
        if (!packet)
            return 0;
        rtp_packet_set(packet, data, length, RTP_PACKET_RTP);
        vs_rtp_clisession_input_rtp(track, packet);
        return 0;
    }
    VS_LOG_DBG("[%p]read ch:%d rtcp bytes:%d", (void *)s, channel, length);
    if (!track)
        return 0;
    uint8_t report[RTCP_REPORT_MAX_BYTES];
    // The track writes its answer into report and returns the length; the answer goes back on the
    // channel the server's report came on.
    int n = vs_rtp_clisession_input_rtcp(track, data, length, report);
    // A server that sends reports and never reads the answers fills the send
    // queue: that ends the session like any write the peer refuses.
    if (n > 0 && rtsp_sendbuf_send_interleaved(s->sendbuf, report, n, channel, 1) < 0)
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_SEND);
    return 0;
}

// One RTSP message of size bytes at text (not terminated): cut, parse, handle.
int handle_message_unit(VRTSPCliSession *s, const uint8_t *text, int size)
{
    // Equal is already too long, because msg_buf needs one byte for the terminator. The message is
    // skipped whole and the stream stays in step, since the caller still advances by size.
    if (size >= RTSP_MESSAGE_BUFFER_SIZE) {
        VS_LOG_ERR("[%p] skip message of %d bytes", (void *)s, size);
        return 0;
    }
    // Parsing works on a copy because the terminator would otherwise overwrite the first byte of
    // the next unit in recv_buf.
    memcpy(s->msg_buf, text, (size_t)size);
    s->msg_buf[size] = 0;
    rtsp_msg_clear(s->recv_msg);
    if (rtsp_msg_parse(s->recv_msg, s->msg_buf, size) != RTSP_MSG_OK) {
        VS_LOG_ERR("[%p] cannot parse message:%s", (void *)s, log_mask_text(s->msg_buf).c_str());
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_PROTOCOL);
    }
    int r = vs_rtspc_session_handle_message(s);
    rtsp_msg_clear(s->recv_msg);
    if (r < 0)
        VS_LOG_ERR("[%p] vs_rtspc_session_handle_message error!", (void *)s);
    return r;
}

// Walks the complete units of the unparsed bytes; returns the bytes left, or -1.
int parse_incoming(VRTSPCliSession *s)
{
    // The read point itself is not moved here; consume_received advances it by the difference
    // between the old count and the one returned.
    uint8_t *p = s->recv_buf + s->read_point;
    int left = s->unparsed;
    // What is still to come of an oversized message is thrown away first, possibly over several
    // reads, before a new unit is looked for.
    if (s->skip_bytes > 0) {
        int n = s->skip_bytes < left ? (int)s->skip_bytes : left;
        s->skip_bytes -= n;
        p += n;
        left -= n;
    }
    // Handling a unit can run the owner's callbacks or record an error, so both flags are tested
    // again before each further unit.
    while (left > 0 && !s->closing && !s->fLastError) {
        int size;
        if (p[0] == '\r' || p[0] == '\n') {
            size = 1;  // an empty line the sender put between units, as lenient peers allow
        } else if (p[0] == '$') {
            // A size of 0 or one above the bytes present means the frame is not complete; its
            // bytes stay in the buffer until more arrive.
            size = rtsp_interleaved_size(p, (size_t)left);
            if (size == 0 || size > left)
                break;
            if (handle_interleaved(s, p, size) < 0)
                return -1;
        } else {
            // With no output buffer the call only measures the message; 0 means that it is not
            // complete yet.
            size = rtsp_extract_message(p, (size_t)left, nullptr, 0);
            if (size == 0) {
                const uint8_t *head_end = (const uint8_t *)memmem(p, (size_t)left, "\r\n\r\n", 4);
                if (!head_end)
                    break;
                // A head is here but the body is still coming: when the whole can never
                // fit the message buffer, drop what has come and the rest as it comes.
                int head = (int)(head_end - p) + 4;
                // The sum is taken in 64 bits so that a huge announced body length cannot overflow
                // it.
                int64_t total = (int64_t)head + rtsp_content_length((const char *)p, (size_t)head);
                if (total < RTSP_MESSAGE_BUFFER_SIZE)
                    break;
                VS_LOG_ERR("[%p] skip message of %lld bytes", (void *)s, (long long)total);
                // With a 200-byte head, a body of 1000000 and 1460 bytes present, total is 1000200
                // and 998740 bytes remain to be skipped. Returning 0 marks everything present as
                // used up.
                s->skip_bytes = total - left;
                return 0;
            }
            if (handle_message_unit(s, p, size) < 0)
                return -1;
        }
        p += size;
        left -= size;
    }
    return left;
}

// Takes count bytes just placed after the unparsed ones: 0, or the error code
// that ends the session.
int consume_received(VRTSPCliSession *s, int count)
{
    // The caller must have placed at most receive_room bytes, which leaves space for the zero
    // written behind them.
    s->unparsed += count;
    s->recv_buf[s->read_point + s->unparsed] = 0;
    // The general code returned here does not hide a more exact one: if a receiver report could
    // not be sent, that error is already recorded and vs_rtspc_session_fail keeps the first.
    int left = parse_incoming(s);
    if (left < 0)
        return RTSP_CLIENT_ERR_PROTOCOL;
    // With 3000 bytes unparsed and 500 left, the read point moves on by 2500 and the 500 wait for
    // the next read.
    s->read_point += s->unparsed - left;
    s->unparsed = left;
    if (s->unparsed == 0)
        s->read_point = 0;
    // The second test moves the bytes early when the space behind them no longer exceeds one
    // largest frame, 65539 bytes. The old and new places may overlap, hence memmove.
    if (s->read_point >= kCompactAt || VS_RTSPC_RECV_BUFFER - s->read_point - s->unparsed <= kLargestFrame) {
        memmove(s->recv_buf, s->recv_buf + s->read_point, (size_t)s->unparsed);
        s->read_point = 0;
    }
    // Only an interleaved frame may be longer than a message buffer.
    bool frame = s->recv_buf[s->read_point] == '$';
    // Text that has filled a message buffer without forming a unit cannot become an acceptable
    // message, so the session ends instead of collecting more.
    if (!frame && s->unparsed >= RTSP_MESSAGE_BUFFER_SIZE - 1) {
        VS_LOG_ERR("[%p]sockrecv :%d not parse, readpoint:%d!", (void *)s, s->unparsed, s->read_point);
        return RTSP_CLIENT_ERR_PROTOCOL;
    }
    return 0;
}

// One byte is held back for the terminator that consume_received writes after the data.
int receive_room(const VRTSPCliSession *s) { return VS_RTSPC_RECV_BUFFER - 1 - s->read_point - s->unparsed; }

// Reads what the socket holds: 0, or the error code that ends the session.
int handle_incoming(VRTSPCliSession *s)
{
    // The cap keeps one busy camera from holding the scheduler thread that other sessions share.
    // Closing is tested each time because a callback during parsing may have closed the session.
    for (int reads = 0; reads < VS_RTSPC_READS_PER_EVENT && !s->closing; reads++) {
        long n = socket_base_recv(s->sock, s->recv_buf + s->read_point + s->unparsed, (size_t)receive_room(s), 0);
        if (n == -EAGAIN || n == -EWOULDBLOCK)
            return 0;
        // 0 means the peer closed the connection and a negative value is the negated errno; both
        // end the session with the same code.
        if (n <= 0) {
            VS_LOG_ERR("VRTSPCliSession:%p readBytes:%d errno:%d!", (void *)s, n < 0 ? -1 : 0, (int)-n);
            return RTSP_CLIENT_ERR_RECV;
        }
        int code = consume_received(s, (int)n);
        if (code)
            return code;
    }
    return 0;
}

// Keep-alive round: counts a round whether the last keep-alive is answered or
// still outstanding, so a peer that stops answering is caught in every state.
int heartbeat(VRTSPCliSession *s)
{
    // Called only in the ready and playing states, so ticks counts the time spent there and a
    // round falls on each fHeartBeatTime-th of them.
    if (++s->ticks % s->fHeartBeatTime != 0)
        return 0;
    // Two keep-alives may be outstanding, a third is too many: with 5 answered, 7 sent passes and
    // 8 sent fails. A peer that answers none is caught in the fourth round, before another is
    // sent.
    if (s->alive_recv + 2 < s->alive_sent) {
        VS_LOG_ERR("VRTSPCliSession:%p heartbeat recv:%d send:%d timeout!", (void *)s, s->alive_recv, s->alive_sent);
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_ALIVE);
    }
    s->alive_sent++;
    return vs_rtspc_session_send_options(s) == -1 ? vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_SEND) : 0;
}

int check_frames(VRTSPCliSession *s)
{
    vs_rtp_clisession_t *track = s->tracks[s->fVideoIndex];
    int frames = track ? vs_rtp_clisession_frames(track) : 0;
    if (frames > s->last_frames) {
        s->last_frames = frames;
        s->stalled_ticks = 0;
        return 0;
    }
    // Read once so that the test and the log message use the same value even if the setting
    // changes meanwhile.
    int timeout = s->avdata_timeout;
    // The quotient must be exceeded, not just reached: if a tick were 1000 ms, a time-out of 6000
    // would fail on the seventh tick in a row without a new frame.
    if (++s->stalled_ticks > timeout / VS_RTSPC_TICK_MS) {
        VS_LOG_ERR("VRTSPCliSession:%p del [%d]ms not inc frames, call exceptcb!", (void *)s, timeout);
        return vs_rtspc_session_fail(s, RTSP_CLIENT_ERR_ALIVE);
    }
    return 0;
}

int on_tick(VRTSPCliSession *s)
{
    // The first tick either completes the connect or fails it, so no later tick finds this state.
    if (s->state == RTSP_CLIENT_STATE_CONNECTING && conn_writeable(s, true) < 0) {
        VS_LOG_ERR("VRTSPCliSession:%p vs_rtspc_session_conn_writeable err:%d!", (void *)s, -1);
        return -1;
    }
    if (vs_rtspc_session_check_timeouts(s) < 0) {
        VS_LOG_ERR("VRTSPCliSession:%p trans timeout!", (void *)s);
        return -1;
    }
    // Taken after the connect and time-out steps, so the checks below go by the state those steps
    // left.
    int state = s->state;
    if ((state == RTSP_CLIENT_STATE_READY || state == RTSP_CLIENT_STATE_PLAYING) && heartbeat(s) < 0)
        return -1;
    if (state == RTSP_CLIENT_STATE_PLAYING && check_frames(s) < 0)
        return -1;
    vs_rtp_clisession_t *video = s->tracks[s->fVideoIndex];
    s->real_fps = video ? vs_rtp_clisession_fps(video) : 30;
    return 0;
}

// Covers events that still arrive after a stop has begun or an error is recorded.
bool ignore_event(VRTSPCliSession *s)
{
    if (s->closing)
        return true;
    if (s->fLastError) {
        VS_LOG_DBG("VRTSPCliSession:%p fLastError:%d, no need handle!", (void *)s, s->fLastError.load());
        return true;
    }
    return false;
}

}  // namespace

// A monotonic clock in milliseconds: fit for measuring intervals, unaffected by changes of the
// system time, and not a time of day.
uint64_t vs_rtspc_now_ms(void) { return uv_hrtime() / 1000000; }

// Only the first code is kept: if 10 is recorded and 8 follows, 10 stays. The result is -1 in both
// cases, so callers can record and return in one statement.
int vs_rtspc_session_fail(VRTSPCliSession *session, int code)
{
    int none = 0;
    session->fLastError.compare_exchange_strong(none, code);
    return -1;
}

// Builds a session without socket, timer or reader; those come with vs_rtspc_session_connect.
// Returns null when memory runs out.
VRTSPCliSession *vs_rtspc_session_new(vs_scheduler_t *scheduler, rtsp_client_frame_cb frame_cb,
                                      rtsp_client_except_cb except_cb, void *user)
{
    VS_LOG_DBG("vs_rtspc_session_new");
    VRTSPCliSession *s = new (std::nothrow) VRTSPCliSession();
    if (!s)
        return nullptr;
    if (rtsp_msg_new(&s->recv_msg) != RTSP_MSG_OK) {
        delete s;
        return nullptr;
    }
    s->scheduler = scheduler;
    // This first reference is the one that vs_rtspc_session_stop gives up.
    s->refcount = 1;
    s->frame_cb = frame_cb;
    s->fExpCBFunc = except_cb;
    s->user = user;
    s->transport = RTSP_CLIENT_TRANSPORT_TCP;
    // 0 is a valid descriptor, so -1 marks that there is no socket.
    s->sock = -1;
    s->fHeartBeatTime = VS_RTSPC_HEARTBEAT_TICKS;
    s->avdata_timeout = VS_RTSPC_AVDATA_TIMEOUT_MS;
    s->state = RTSP_CLIENT_STATE_CREATED;
    s->real_fps = 30;
    rtsp_sdp_message_init(&s->sdp);
    VS_LOG_DBG("init VRTSPCliSession:%p", (void *)s);
    return s;
}

// Needs the address in s->url. On -1, whatever was already created stays in the session and is
// left for the stop to release.
int vs_rtspc_session_connect(VRTSPCliSession *s)
{
    int sock = rtsp_sock_create_bind(nullptr, 0, RTSP_SOCK_TCP);
    if (sock < 0)
        return -1;
    s->sock = sock;
    // The send buffer, state, host and any connect error are set before the timer and reader
    // exist, because their callbacks use them.
    s->sendbuf = rtsp_sendbuf_new(sock);
    s->state = RTSP_CLIENT_STATE_CONNECTING;
    // Done before the connect because TCP agrees on its window scale during the handshake.
    rtsp_sock_increase_recv_buffer(sock, kSocketRecvBuffer);
    rtsp_sock_set_nonblocking(sock);
    parse_url(s);
    // On a non-blocking socket "in progress" is the normal answer; the outcome is picked up later
    // by conn_writeable.
    int r = rtsp_sock_connect(sock, s->host, s->port);
    if (r < 0 && r != -RTSP_SOCK_IN_PROGRESS && r != -RTSP_SOCK_WOULD_BLOCK)
        s->connect_error = -r;  // reported as a connect error at the first event
    // The first interval also serves as the connect time-out, since conn_writeable gives up on the
    // first tick if the socket is not writable by then.
    s->timer = vs_create_timer(s->scheduler, VS_RTSPC_FIRST_TICK_MS, VS_RTSPC_TICK_MS, vs_rtspc_session_on_timer, s);
    s->reader = vs_create_reader(s->scheduler, sock, VS_EV_READ | VS_EV_WRITE, vs_rtspc_session_on_socket, s);
    return s->reader && s->timer ? 0 : -1;
}

// Each call gives up one reference, so the session may be gone on return; a caller that needs it
// afterwards must hold a reference of its own.
void vs_rtspc_session_stop(VRTSPCliSession *s)
{
    VS_LOG_DBG("[%p]call stop session!", (void *)s);
    // Set first, so that from here on events are ignored and a frame coming out of a track is not
    // passed to the owner.
    s->closing = 1;
    for (auto &track : s->tracks) {
        vs_rtp_clisession_free(track);
        track = nullptr;
    }
    // The watch is removed before the socket is closed; otherwise it could refer to a closed
    // descriptor or to one reused for another connection.
    if (s->reader) {
        vs_delete_reader(s->reader);
        s->reader = nullptr;
    }
    if (s->sock >= 0) {
        socket_base_close(s->sock);
        s->sock = -1;
    }
    if (s->timer) {
        vs_delete_timer(s->timer);
        s->timer = nullptr;
    }
    vs_rtspc_session_release(s);
}

VRTSPCliSession *vs_rtspc_session_ref(VRTSPCliSession *session)
{
    if (session)
        session->refcount.fetch_add(1);
    return session;
}

void vs_rtspc_session_release(VRTSPCliSession *session)
{
    // fetch_sub returns the count before the decrement, so exactly one caller sees 1 and frees the
    // session, even when several release at the same time.
    if (session && session->refcount.fetch_sub(1) == 1)
        free_session(session);
}

void vs_rtspc_session_raise_error(VRTSPCliSession *s, int code)
{
    VS_LOG_ERR("clisess:%p clisess->fExpCBFunc:%p err:%d fLastError:%d", (void *)s, (void *)s->fExpCBFunc, code,
             s->fLastError.load());
    // Has an effect only if nothing is recorded yet. When sending DESCRIBE fails, error 10 is
    // recorded, so the owner is told 10 although the socket callback passes 1.
    vs_rtspc_session_fail(s, code);
    s->state = RTSP_CLIENT_STATE_CLOSED;
    // An owner that is closing the session listens no more; read that before the stop.
    bool listening = !s->closing;
    // Balances the reference the stop gives up: a count of 1 goes to 2 and back to 1. The record
    // therefore outlives its socket and the owner's handle stays valid until it is closed.
    vs_rtspc_session_ref(s);
    vs_rtspc_session_stop(s);
    rtsp_client_except_cb cb = s->fExpCBFunc;
    // Cleared before the call so that the owner is told of an error at most once.
    s->fExpCBFunc = nullptr;
    if (cb && listening) {
        // A depth above zero marks that the owner's code is running on this thread. The session is
        // used again after the call, so a close from inside must not free it at once.
        s->callback_depth++;
        cb(s->user, (rtsp_client_error)s->fLastError.load());
        s->callback_depth--;
    }
}

void vs_rtspc_session_on_timer(void *user)
{
    VRTSPCliSession *s = static_cast<VRTSPCliSession *>(user);
    if (ignore_event(s))
        return;
    // If a step failed without recording a code, the protocol error stands in for it.
    if (on_tick(s) < 0)
        vs_rtspc_session_raise_error(s, s->fLastError ? s->fLastError.load() : RTSP_CLIENT_ERR_PROTOCOL);
}

void vs_rtspc_session_on_socket(int sock, int events, void *user)
{
    VRTSPCliSession *s = static_cast<VRTSPCliSession *>(user);
    if (ignore_event(s))
        return;
    // A refused connect may show as readable or as a failed watch: the connect is
    // settled before anything else.
    if (conn_writeable(s, false) < 0 || (events == 0 && s->state == RTSP_CLIENT_STATE_CONNECTING)) {
        VS_LOG_ERR("VRTSPCliSession:%p vs_rtspc_session_conn_writeable err:%d!", (void *)s, -1);
        vs_rtspc_session_raise_error(s, RTSP_CLIENT_ERR_CONNECT);
        return;
    }
    if (events == 0) {
        VS_LOG_ERR("VRTSPCliSession:%p socket watch failed", (void *)s);
        vs_rtspc_session_raise_error(s, RTSP_CLIENT_ERR_RECV);
        return;
    }
    if (events & VS_EV_WRITE) {
        if (rtsp_sendbuf_flush(s->sendbuf) < 0) {
            vs_rtspc_session_raise_error(s, RTSP_CLIENT_ERR_SEND);
            return;
        }
        // Once nothing is waiting, write events are switched off, since an idle connection is
        // nearly always writable and would wake the thread without end.
        if (rtsp_sendbuf_pending(s->sendbuf) == 0)
            vs_modify_reader_event(s->reader, VS_EV_READ);
    }
    // A disconnect is read as well, so data that arrived before the end is still parsed; the read
    // that then finds the end reports the error.
    if (events & (VS_EV_READ | VS_EV_DISCONNECT)) {
        int code = handle_incoming(s);
        // A callback during parsing may have closed the session, and then there is no error to
        // report.
        if (code && !s->closing) {
            VS_LOG_ERR("VRTSPCliSession:%p vs_rtspc_session_handle_incoming error!", (void *)s);
            vs_rtspc_session_raise_error(s, code);
        }
    }
}

// Frames and alarm texts pass through here to the owner. Before that, an SPS fills in stream
// details the description did not give.
void vs_rtspc_session_on_frame(void *user, const uint8_t *data, int length, int frame_type, double time)
{
    VRTSPCliSession *s = static_cast<VRTSPCliSession *>(user);
    if (!data || length <= 0 || !s->frame_cb || s->closing)
        return;
    // The first 5 bytes are a 4-byte start code and the first header byte, so a 30-byte frame
    // gives the parser 25 bytes and a frame of 5 or fewer has nothing to parse.
    if ((frame_type == RTSP_FRAME_H264_SPS || frame_type == RTSP_FRAME_H265_SPS) && length > 5) {
        bool h265 = frame_type == RTSP_FRAME_H265_SPS;
        // Held only for this block, so the owner's callback below runs without the lock.
        std::lock_guard<std::mutex> g(s->info_lock);
        rtsp_sdp_stream_info_t &info = s->info;
        // Values from the description are kept; the defaults only replace zeros.
        if (info.fps == 0)
            info.fps = h265 ? 20 : 25;
        if (info.video_bps == 0)
            info.video_bps = 2000;
        if (info.width == 0 || info.height == 0) {
            tSpsInfo sps = {};
            if (h265)
                h265_parse_sps(data + 5, length - 5, &sps);
            else
                h264_parse_sps(data + 5, length - 5, &sps);
            VS_LOG_DBG("VRTSPCliSession:%p w:%d h:%d!", (void *)s, sps.width, sps.height);
            // If either value is still 0 after this, the next SPS is tried again.
            info.width = sps.width;
            info.height = sps.height;
        }
    }
    vs_rtspc_session_call_owner(s, [&] { s->frame_cb(s->user, data, length, (rtsp_frame_type)frame_type, time); });
}

// Feeds bytes through the same parsing as a socket read. Each piece is cut to the free room and
// parsed before the next is copied, so the input may be longer than the buffer. An error code is
// returned, not raised.
int vs_rtspc_session_input(VRTSPCliSession *s, const uint8_t *bytes, int count)
{
    while (count > 0 && !s->closing && !s->fLastError) {
        int n = count < receive_room(s) ? count : receive_room(s);
        memcpy(s->recv_buf + s->read_point + s->unparsed, bytes, (size_t)n);
        int code = consume_received(s, n);
        if (code)
            return code;
        bytes += n;
        count -= n;
    }
    return 0;
}

// Fills the stream details from the description text under the lock that also guards updates from
// an SPS. The track count is copied even when the interpretation fails, and the caller gets its
// result unchanged.
int vs_rtspc_session_learn_description(VRTSPCliSession *s, const char *body, int length)
{
    std::lock_guard<std::mutex> g(s->info_lock);
    int r = rtsp_sdp_interpret(&s->sdp, body, (size_t)length, &s->info, sps_size);
    s->fTrackNums = s->info.track_nums;
    return r;
}
