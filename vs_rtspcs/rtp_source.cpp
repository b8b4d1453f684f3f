// The senders a track takes UDP datagrams from.
#include "rtp_source.h"

#include <arpa/inet.h>
#include <string.h>

#include <chrono>

#include "debug_log.h"

namespace {

// Tests each RTP and RTCP datagram against the state in rtp_source_t and answers 1 to keep it or 0
// to refuse it. rtp_source_init has to run first because it zeroes that state;
// rtp_source_set_named can then narrow the match by ports and SSRC. Both accept functions check
// address and port before they look at the SSRC, and a mismatch ends in drop, where RTP and RTCP
// share one counter and one log timer.
constexpr int64_t kLogEveryMs = 1000;
constexpr int kRtpSsrcAt = 8;   // RTP: after flags, sequence number and time stamp
constexpr int kRtcpSsrcAt = 4;  // RTCP: the sender of the compound's first packet

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Builds the big-endian value byte by byte, so p needs no alignment.
uint32_t read32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Addresses are compared in network byte order as they are; only the port is converted. A
// named_port of 0 lets any port of the server through.
bool from_server_port(const rtp_source_t* s, const sockaddr_in* from, int named_port)
{
    if (!from || from->sin_family != AF_INET || s->server_addr == 0 || from->sin_addr.s_addr != s->server_addr)
        return false;
    return named_port == 0 || ntohs(from->sin_port) == named_port;
}

int drop(rtp_source_t* s, const sockaddr_in* from)
{
    s->dropped++;
    const int64_t now = now_ms();
    // The first drop is logged at once as 1 (1 in all). If five more follow within the second,
    // they are only counted, and the next one after it logs 6 (7 in all).
    if (s->last_log_ms != 0 && now - s->last_log_ms < kLogEveryMs)
        return 0;
    char address[INET_ADDRSTRLEN] = "?";
    if (from)
        inet_ntop(AF_INET, &from->sin_addr, address, sizeof address);
    VS_LOG_ERR("[%p] %u datagrams that are not the stream's dropped (%u in all), the last from %s:%d",
               static_cast<void*>(s), s->dropped - s->dropped_logged, s->dropped, address,
               from ? ntohs(from->sin_port) : 0);
    s->dropped_logged = s->dropped;
    s->last_log_ms = now;
    return 0;
}

// The SSRC at offset; false for a datagram too short to carry one.
bool read_ssrc(const uint8_t* bytes, int length, int offset, uint32_t* ssrc)
{
    // RTP therefore needs at least 12 bytes and RTCP at least 8.
    if (!bytes || length < offset + 4)
        return false;
    *ssrc = read32(bytes + offset);
    return true;
}

}  // namespace

extern "C" {

void rtp_source_init(rtp_source_t* s, uint32_t server_addr)
{
    if (!s)
        return;
    memset(s, 0, sizeof *s);
    s->server_addr = server_addr;
}

void rtp_source_set_named(rtp_source_t* s, const rtsp_transport_source_t* named)
{
    if (!s || !named)
        return;
    s->rtp_port = named->server_rtp_port;
    s->rtcp_port = named->server_rtcp_port;
    s->ssrc_known = named->has_ssrc;
    s->ssrc = named->has_ssrc ? named->ssrc : 0;
}

int rtp_source_accept_rtp(rtp_source_t* s, const sockaddr_in* from, const uint8_t* bytes, int length)
{
    if (!s)
        return 0;
    uint32_t ssrc = 0;
    if (!from_server_port(s, from, s->rtp_port) || !read_ssrc(bytes, length, kRtpSsrcAt, &ssrc))
        return drop(s, from);
    // Reached only once address, port and length have passed, so a datagram from another host
    // cannot fix the SSRC.
    if (!s->ssrc_known) {
        s->ssrc = ssrc;
        s->ssrc_known = 1;
    }
    return ssrc == s->ssrc ? 1 : drop(s, from);
}

// Reports pass until the stream's SSRC is known and never teach it: the
// stream's own packets do.
int rtp_source_accept_rtcp(rtp_source_t* s, const sockaddr_in* from, const uint8_t* bytes, int length)
{
    if (!s)
        return 0;
    if (!from_server_port(s, from, s->rtcp_port))
        return drop(s, from);
    uint32_t ssrc = 0;
    // While the SSRC is unknown even a report too short to carry one passes; afterwards it is
    // dropped.
    if (s->ssrc_known && (!read_ssrc(bytes, length, kRtcpSsrcAt, &ssrc) || ssrc != s->ssrc))
        return drop(s, from);
    return 1;
}

}  // extern "C"
