// Inside of the frame builder, shared by its core and its payload handlers.
#pragma once

#include "frame_build.h"

// A payload handler writes one packet's payload in frame form at out (room
// bytes free) and sets *out_len. Results: FRAME_BUILD_OK, FRAME_BUILD_BAD
// (nothing written), FRAME_BUILD_NO_ROOM (nothing written; the builder grows
// its buffer and calls again).
typedef int (*frame_build_handler)(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room,
                                   int* out_len);

enum { FRAME_BUILD_PARK_SLOTS = 7, FRAME_BUILD_AAC_MAX_UNITS = 32 };

struct frame_build {
    int media_type;
    frame_build_handler handler;
    int in_arrival_order;  // always 1: packets are taken as they arrive
    uint8_t* buf;
    int buf_size;
    int built;
    int init_size;
    uint16_t expect_seq;
    int clock_rate;
    uint32_t last_rtptime;
    double frame_time;
    double anchor_wall;
    // Units ahead of the first picture (parameter sets, SEI, delimiters): the time they
    // were given and their RTP time; the picture of that RTP time takes the same time.
    double lead_wall;
    uint32_t lead_rtptime;
    uint32_t anchor_rtptime;
    double last_wall;
    int resync_at_key;
    double last_key_wall;
    int real_fps;
    int frames_since_key;
    rtp_packet_t* parked[FRAME_BUILD_PARK_SLOTS];
    int wait_key;
    int frames;

    // Set by a handler when its packet finishes the frame although the RTP
    // marker is clear (parameter sets, SEI and other units that are no slice).
    int finish_frame;
    // H.264/H.265: the RTP time of the picture being built; a packet of another
    // time finishes it, should its last packet have come without the marker.
    uint32_t open_rtptime;
    // A fragmented H.264/H.265 unit whose start was written; continuation
    // fragments without it would produce a unit without its header.
    int fu_open;
    // JPEG: headers of the current image written; the last tables received
    // in-band (for Q >= 128 frames that omit them) and the tables made for Q.
    int jpeg_open;
    int jpeg_inband_valid;
    uint8_t jpeg_inband_tables[128];
    int jpeg_q_made;  // Q the made tables belong to, -1 none
    uint8_t jpeg_q_tables[128];
    // AAC: sizes of the access units of the packet just written when it carried
    // more than one, so each is delivered as its own frame; 0 units: one frame.
    int aac_units;
    int aac_unit_sizes[FRAME_BUILD_AAC_MAX_UNITS];
};

int frame_build_h264(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len);
int frame_build_h265(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len);
int frame_build_mjpeg(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len);
int frame_build_amr(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len);
int frame_build_aac(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len);
int frame_build_raw(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len);

// JPEG header writers; each returns the bytes written (out may be null to
// measure).
int frame_build_jpeg_headers(uint8_t* out, int type, int width, int height, int restart_interval,
                             const uint8_t* tables /* 2 x 64, zig-zag order */);
// RFC 2435 tables for a Q of 1..99 (luminance then chrominance, zig-zag order).
void frame_build_jpeg_make_tables(int q, uint8_t tables[128]);
