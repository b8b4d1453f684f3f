// One RTP track of an RTSP session: its UDP socket pair (or interleaved
// channel numbers), its frame builder and its RTCP statistics. Everything runs
// on the owning session's scheduler thread.
#pragma once

#include <stdint.h>

#include "frame_build.h"
#include "rtcp.h"
#include "rtp_source.h"
#include "vs_scheduler.h"

#ifdef __cplusplus
extern "C" {
#endif

// What a track needs from the session that owns it. The session fills one
// when it sets a track up; the track keeps a copy.
typedef struct vs_rtp_session_link_t {
    vs_scheduler_t* scheduler;      // the session's thread; UDP read watches run on it
    int interleaved;                // 1 RTP over the RTSP connection, 0 UDP
    int width;                      // picture size from the description, 0 unknown
    int height;
    int clock_rate;                 // RTP clock of the track's rtpmap, 0 for the media default
    frame_build_frame_cb on_frame;  // the session's frame delivery
    void* owner;                    // the owning session: first argument of on_frame
    // IPv4 address of the RTSP server, network byte order: UDP datagrams
    // come from there alone (rtp_source.h).
    uint32_t server_addr;
} vs_rtp_session_link_t;

// UDP port pairs are searched from here, even RTP port first.
enum { VS_RTP_PORT_FIRST = 20000, VS_RTP_PORT_LAST = 39999, VS_RTP_RECV_BUFFER = 0x10000 };

typedef struct vs_rtp_clisession_t {
    int interleaved;
    int rtp_port;  // UDP: local port; interleaved: channel 2 x track index
    int rtp_sock;
    vs_reader_t* rtp_reader;
    int rtcp_port;  // UDP: rtp_port + 1; interleaved: channel 2 x track index + 1
    int rtcp_sock;
    vs_reader_t* rtcp_reader;
    frame_build_t* frame_build;
    void* session;  // the owner, not owned
    rtcp_stats_t stats;

    frame_build_frame_cb on_frame;
    rtp_source_t source;           // UDP: whose datagrams are taken
    uint32_t oversized_datagrams;  // UDP datagrams dropped for not fitting a packet
} vs_rtp_clisession_t;

// Creates a track: interleaved channels 2 x index and 2 x index + 1, or a
// bound UDP port pair with read watches on the session's scheduler. Null
// when no port pair can be bound (or for a null link).
vs_rtp_clisession_t* vs_rtp_clisession_new(const vs_rtp_session_link_t* session, int track_index,
                                           int media_type);
void vs_rtp_clisession_free(vs_rtp_clisession_t* track);

// Binds the UDP pair (port, port + 1); with port 0 searches the pairs from
// 20000 to the one that ends at 39999, starting after the last pair found and
// going round once, silently past the pairs in use. 0, or -1 when none can be
// bound.
int vs_rtp_clisession_bind_pair(vs_rtp_clisession_t* track, int port);

// UDP: the server's ports and the stream's SSRC as the track's SETUP reply
// named them.
void vs_rtp_clisession_set_source(vs_rtp_clisession_t* track, const rtsp_transport_source_t* named);

// One RTP packet of this track (from UDP or the interleaved reader): counts
// it for the receiver report and hands it to the frame builder, which gives
// it back to the packet pool.
void vs_rtp_clisession_input_rtp(vs_rtp_clisession_t* track, rtp_packet_t* packet);
// One RTCP packet of this track: decodes it and writes the receiver report
// to send back into out (RTCP_REPORT_MAX_BYTES). Returns the report's length.
int vs_rtp_clisession_input_rtcp(vs_rtp_clisession_t* track, const uint8_t* bytes, int length, uint8_t* out);

// Read-watch callbacks of the UDP sockets.
void vs_rtp_clisession_on_rtp(int sock, int events, void* track);
void vs_rtp_clisession_on_rtcp(int sock, int events, void* track);

int vs_rtp_clisession_frames(const vs_rtp_clisession_t* track);  // frames assembled so far
int vs_rtp_clisession_fps(const vs_rtp_clisession_t* track);     // measured frame rate

#ifdef __cplusplus
}
#endif
