// RTP track of an RTSP session: UDP port pair, reception, RTCP answers.
#include "rtp_clisession.h"

#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>

#include "rtsp_io.h"
#include "debug_log.h"
#include "socket_base.h"

namespace {

constexpr int kDatagramMax = RTP_PACKET_DATA_SIZE;

void close_sock(int& s) {
    if (s >= 0) socket_base_close(s);
    s = -1;
}

// Receives one datagram; its length, or -1 when nothing more is waiting. The
// length is the datagram's own (MSG_TRUNC), so a datagram larger than buf is
// recognised instead of being taken cut as a whole packet.
int receive(int sock, uint8_t* buf, int size, sockaddr_in* from) {
    const long n = socket_base_recvfrom(sock, buf, static_cast<size_t>(size), MSG_TRUNC, from);
    return n < 0 ? -1 : static_cast<int>(n);
}

// A datagram the packet storage could not hold whole: its cut bytes would end
// up in a frame as if they were all of it.
bool too_long(vs_rtp_clisession_t* t, int n) {
    if (n <= kDatagramMax) return false;
    ++t->oversized_datagrams;
    VS_LOG_ERR("[%p] datagram of %d bytes dropped, packets hold %d", static_cast<void*>(t), n, kDatagramMax);
    return true;
}

constexpr int kPairs = (VS_RTP_PORT_LAST - VS_RTP_PORT_FIRST + 1) / 2;
constexpr int kNoSockets = -2;

std::atomic<int> g_next_pair{VS_RTP_PORT_FIRST};

int pair_after(int p) { return p + 2 > VS_RTP_PORT_LAST - 1 ? VS_RTP_PORT_FIRST : p + 2; }

bool out_of_sockets(int code) { return code == -RTSP_SOCK_TOO_MANY || code == -23; }

// Binds the pair (p, p + 1) without a word when it is taken: 0, -1 when either
// port is in use, kNoSockets when no socket can be had at all.
int bind_pair_at(vs_rtp_clisession_t* t, int p) {
    const int rtp = rtsp_sock_try_bind(nullptr, p, RTSP_SOCK_UDP);
    if (rtp < 0) return out_of_sockets(rtp) ? kNoSockets : -1;
    const int rtcp = rtsp_sock_try_bind(nullptr, p + 1, RTSP_SOCK_UDP);
    if (rtcp < 0) {
        socket_base_close(rtp);
        return out_of_sockets(rtcp) ? kNoSockets : -1;
    }
    t->rtp_port = p;
    t->rtp_sock = rtp;
    t->rtcp_port = p + 1;
    t->rtcp_sock = rtcp;
    return 0;
}

}  // namespace

extern "C" {

int vs_rtp_clisession_bind_pair(vs_rtp_clisession_t* t, int port) {
    if (!t) return -1;
    int found = -1;
    if (port) {
        if (bind_pair_at(t, port) == 0) found = port;
    } else {
        // Each search starts past the last pair found (by any session, on any
        // thread): a new session finds its pair at once instead of trying every
        // pair the open sessions hold.
        int p = g_next_pair.load();
        for (int tried = 0; tried < kPairs && found < 0; ++tried, p = pair_after(p)) {
            const int r = bind_pair_at(t, p);
            if (r == kNoSockets) break;
            if (r == 0) found = p;
        }
        if (found >= 0) g_next_pair = pair_after(found);
        else VS_LOG_ERR("no UDP port pair free between %d and %d", VS_RTP_PORT_FIRST, VS_RTP_PORT_LAST);
    }
    if (found < 0) return -1;
    VS_LOG_DBG("rtp port:%d sock:%d rtcp port:%d sock:%d", found, t->rtp_sock, found + 1, t->rtcp_sock);
    return 0;
}

vs_rtp_clisession_t* vs_rtp_clisession_new(const vs_rtp_session_link_t* link, int track_index, int media_type) {
    if (!link || track_index < 0) return nullptr;
    vs_rtp_clisession_t* t = static_cast<vs_rtp_clisession_t*>(calloc(1, sizeof(vs_rtp_clisession_t)));
    if (!t) return nullptr;
    t->interleaved = link->interleaved ? 1 : 0;
    t->rtp_sock = t->rtcp_sock = -1;
    t->session = link->owner;
    t->on_frame = link->on_frame;
    rtp_source_init(&t->source, link->server_addr);
    if (t->interleaved) {
        t->rtp_port = 2 * track_index;
        t->rtcp_port = 2 * track_index + 1;
    } else if (vs_rtp_clisession_bind_pair(t, 0) != 0) {
        VS_LOG_ERR("[%p]Init RTP sock failed, err:%d", link->owner, rtsp_sock_last_error());
        free(t);
        return nullptr;
    }
    t->frame_build = frame_build_create(media_type, link->width, link->height, t->interleaved);
    if (!t->frame_build) {
        vs_rtp_clisession_free(t);
        return nullptr;
    }
    if (link->clock_rate > 0) frame_build_set_clock_rate(t->frame_build, link->clock_rate);
    // Our own SSRC: a report that named the camera's SSRC as its sender would
    // read as the camera reporting on itself.
    rtcp_stats_init(&t->stats, rtcp_random_ssrc());
    if (!t->interleaved) {
        rtsp_sock_increase_recv_buffer(t->rtp_sock, VS_RTP_RECV_BUFFER);
        rtsp_sock_set_nonblocking(t->rtp_sock);
        rtsp_sock_set_nonblocking(t->rtcp_sock);
        t->rtp_reader = vs_create_reader(link->scheduler, t->rtp_sock, VS_EV_READ, vs_rtp_clisession_on_rtp, t);
        t->rtcp_reader = vs_create_reader(link->scheduler, t->rtcp_sock, VS_EV_READ, vs_rtp_clisession_on_rtcp, t);
        if (!t->rtp_reader || !t->rtcp_reader) {
            vs_rtp_clisession_free(t);
            return nullptr;
        }
    }
    VS_LOG_DBG("rtsp [%p] new rtp sess:%p interleaved:%d mediatype:%d rtpsess->frame_build:%p", link->owner,
             static_cast<void*>(t), t->interleaved, media_type, static_cast<void*>(t->frame_build));
    return t;
}

void vs_rtp_clisession_free(vs_rtp_clisession_t* t) {
    if (!t) return;
    if (t->rtcp_reader) vs_delete_reader(t->rtcp_reader);
    if (t->rtp_reader) vs_delete_reader(t->rtp_reader);
    t->rtcp_reader = t->rtp_reader = nullptr;
    close_sock(t->rtp_sock);
    close_sock(t->rtcp_sock);
    frame_build_free(t->frame_build);
    VS_LOG_DBG("rtsp [%p] del rtp sess:%p", t->session, static_cast<void*>(t));
    free(t);
}

void vs_rtp_clisession_set_source(vs_rtp_clisession_t* t, const rtsp_transport_source_t* named) {
    if (t) rtp_source_set_named(&t->source, named);
}

void vs_rtp_clisession_input_rtp(vs_rtp_clisession_t* t, rtp_packet_t* packet) {
    if (!t || !packet) return;
    if (packet->length >= 12) rtcp_stats_update_seq(&t->stats, rtp_packet_get_seq(packet), rtp_packet_get_ssrc(packet));
    frame_build_input(t->frame_build, packet, t->on_frame, t->session);
}

int vs_rtp_clisession_input_rtcp(vs_rtp_clisession_t* t, const uint8_t* bytes, int length, uint8_t* out) {
    if (!t || !out) return 0;
    rtcp_decode(&t->stats, bytes, length);  // a bad part still gets its answer
    return rtcp_build_rr(&t->stats, out);
}

void vs_rtp_clisession_on_rtp(int sock, int events, void* user) {
    (void)events;
    vs_rtp_clisession_t* t = static_cast<vs_rtp_clisession_t*>(user);
    rtp_packet_t* packet = rtp_packet_pool_take();
    uint8_t scratch[kDatagramMax];
    for (;;) {
        sockaddr_in from{};
        uint8_t* into = packet ? packet->storage : scratch;
        const int n = receive(sock, into, kDatagramMax, &from);
        if (n < 0) break;
        if (!packet || !rtp_source_accept_rtp(&t->source, &from, into, std::min(n, kDatagramMax)) || too_long(t, n))
            continue;
        packet->data = packet->storage;
        packet->length = n;
        packet->kind = RTP_PACKET_RTP;
        vs_rtp_clisession_input_rtp(t, packet);
        packet = rtp_packet_pool_take();
    }
    if (packet) rtp_packet_pool_give(packet);
}

void vs_rtp_clisession_on_rtcp(int sock, int events, void* user) {
    (void)events;
    vs_rtp_clisession_t* t = static_cast<vs_rtp_clisession_t*>(user);
    uint8_t buf[kDatagramMax];
    uint8_t report[RTCP_REPORT_MAX_BYTES];
    for (;;) {
        sockaddr_in from{};
        const int n = receive(sock, buf, kDatagramMax, &from);
        if (n < 0) break;
        if (!rtp_source_accept_rtcp(&t->source, &from, buf, std::min(n, kDatagramMax)) || too_long(t, n)) continue;
        const int len = vs_rtp_clisession_input_rtcp(t, buf, n, report);
        if (len > 0)
            socket_base_sendto(sock, report, static_cast<size_t>(len), &from);
    }
}

int vs_rtp_clisession_frames(const vs_rtp_clisession_t* t) { return t ? frame_build_frames(t->frame_build) : 0; }
int vs_rtp_clisession_fps(const vs_rtp_clisession_t* t) { return t ? frame_build_fps(t->frame_build) : 0; }

}  // extern "C"
