// What a SETUP reply's Transport header (RFC 2326, 12.39) tells about where a
// track's media comes from over UDP: the server's port pair and the stream's
// SSRC.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct rtsp_transport_source {
    int server_rtp_port;   // 0: not named
    int server_rtcp_port;  // 0: not named
    int has_ssrc;
    uint32_t ssrc;
} rtsp_transport_source_t;

// Reads "server_port=" and "ssrc=" of the first transport of value (null reads
// as empty). A parameter that is not well formed counts as not named; a single
// server port names the RTP port, RTCP then comes from the port above it.
void rtsp_transport_read_source(const char* value, rtsp_transport_source_t* out);

#ifdef __cplusplus
}
#endif
