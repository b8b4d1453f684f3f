// RTCP of one RTP track: decodes what the camera sends (SR, RR, SDES, BYE,
// APP) into per-track statistics and builds the receiver report (with an SDES
// CNAME chunk) that the client answers with.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    RTCP_PT_SR = 200,
    RTCP_PT_RR = 201,
    RTCP_PT_SDES = 202,
    RTCP_PT_BYE = 203,
    RTCP_PT_APP = 204,
    // Largest report rtcp_build_rr / rtcp_build_sr write: 32-byte RR or
    // 28-byte SR, then the 20-byte SDES packet.
    RTCP_REPORT_MAX_BYTES = 52,
};

typedef struct rtcp_stats_t {
    uint32_t own_ssrc;
    // sender side (not started by the system)
    uint32_t packets_sent;
    uint32_t octets_sent;
    uint32_t rtp_timestamp;
    // reception: wraps of the 16-bit sequence number and the highest number
    uint16_t cycles;
    uint16_t max_seq;
    // the last decoded RTCP part
    uint32_t report_count;
    uint32_t version_padding;
    uint32_t length_words;
    uint32_t packet_type;
    uint32_t rr_received;
    uint32_t sr_received;
    uint32_t sender_ssrc;
    uint32_t sender_packets;
    uint32_t sender_octets;
    uint32_t cumulative_lost;
    uint32_t fraction_lost;
    uint32_t ext_highest_seq;
    uint32_t jitter;
    uint32_t sr_last_sr;  // RTP timestamp of the last sender report
    uint32_t rr_last_sr;
    uint32_t sr_delay;
    uint32_t rr_delay;

    // Our own receiver report: reception counts for the loss fields, the
    // media source and the last sender report's NTP time for LSR/DLSR.
    uint32_t media_ssrc;    // SSRC of the RTP packets, 0 until one arrived
    int seq_started;
    uint32_t base_seq;
    uint32_t bad_seq;
    uint32_t received;
    uint32_t expected_prior;
    uint32_t received_prior;
    uint32_t lsr;           // middle 32 bits of the last SR's NTP time
    uint64_t lsr_arrival_ms;  // monotonic arrival time of that SR
    int lsr_valid;
} rtcp_stats_t;

// Zeroes the statistics and sets our own SSRC; -1 for null.
int rtcp_stats_init(rtcp_stats_t* stats, uint32_t ssrc);
// A random SSRC for a new track (never 0).
uint32_t rtcp_random_ssrc(void);
// Records one received RTP packet's sequence number and SSRC: counts real
// wraps, tolerates reordering and restarts after a large jump.
void rtcp_stats_update_seq(rtcp_stats_t* stats, uint16_t seq, uint32_t ssrc);

// Decodes a compound RTCP packet. 0, or -1 for an unrecognised packet type or
// version (or null arguments). A part that runs past the data ends decoding.
int rtcp_decode(rtcp_stats_t* stats, const uint8_t* bytes, int length);

// Writes the receiver report with its SDES chunk into out (at least
// RTCP_REPORT_MAX_BYTES); returns the bytes written. Without a known source
// the report carries no report block.
int rtcp_build_rr(rtcp_stats_t* stats, uint8_t* out);
int rtcp_build_sr(rtcp_stats_t* stats, uint8_t* out, uint64_t milliseconds);
int rtcp_stats_add_sent(rtcp_stats_t* stats, uint32_t packets, uint32_t octets);
int rtcp_stats_set_rtptime(rtcp_stats_t* stats, uint32_t timestamp);

#ifdef __cplusplus
}
#endif
