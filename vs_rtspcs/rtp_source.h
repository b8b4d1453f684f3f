// Which UDP datagrams belong to a track: those from the RTSP server's address,
// from the ports its SETUP reply named (when it named them), carrying the
// stream's SSRC (the one the reply named, or else the first one seen). Anyone
// else on the network, or a stream the server still sends to a port a session
// before us had, would otherwise be mixed into the pictures. Drops are counted
// and logged at most once a second. Used on the session's scheduler thread.
#pragma once

#include <netinet/in.h>
#include <stdint.h>

#include "rtsp_transport.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rtp_source {
    uint32_t server_addr;  // IPv4, network byte order; 0 accepts nothing
    int rtp_port;          // the server's, 0 while not named
    int rtcp_port;
    int ssrc_known;
    uint32_t ssrc;
    uint32_t dropped;         // datagrams refused so far
    uint32_t dropped_logged;  // of those, already in the log
    int64_t last_log_ms;      // monotonic; 0 before the first line
} rtp_source_t;

void rtp_source_init(rtp_source_t* source, uint32_t server_addr);
// What the SETUP reply named. An SSRC taken from a datagram before it is
// forgotten: the server sends the stream only once its SETUP is answered.
void rtp_source_set_named(rtp_source_t* source, const rtsp_transport_source_t* named);

// 1 when the datagram (its bytes and length) is the stream's; else it is
// counted as dropped and 0 returned.
int rtp_source_accept_rtp(rtp_source_t* source, const struct sockaddr_in* from, const uint8_t* bytes, int length);
int rtp_source_accept_rtcp(rtp_source_t* source, const struct sockaddr_in* from, const uint8_t* bytes, int length);

#ifdef __cplusplus
}
#endif
