// Frame assembly: turns the RTP packets of one track into whole frames
// (H.264/H.265 in start-code form, complete JPEG images, AMR in storage
// format, AAC/G.711/MPEG-4 as carried) and hands each to the session's frame
// callback with its rtsp_frame_type and a time in seconds. One builder per
// track, used only on its session's scheduler thread.
#pragma once

#include <stdint.h>

#include "media_types.h"
#include "rtsp_io.h"

#ifdef __cplusplus
extern "C" {
#endif

// Buffer limits of a builder.
enum {
    FRAME_BUILD_AUDIO_BUFFER = 4096,
    FRAME_BUILD_MAX_BUFFER = 0x140000,  // a frame never grows beyond 1,310,720 bytes
    FRAME_BUILD_G711_CHUNK = 800,       // G.711 is delivered in pieces of this size
};

// Frame callback: session, frame bytes (valid only during the call), length,
// rtsp_frame_type, time in seconds.
typedef void (*frame_build_frame_cb)(void* session, const uint8_t* data, int length, int frame_type,
                                     double time);

typedef struct frame_build frame_build_t;

// Results of a payload handler.
enum { FRAME_BUILD_OK = 0, FRAME_BUILD_BAD = -1, FRAME_BUILD_NO_ROOM = -2 };

frame_build_t* frame_build_create(int media_type, int width, int height, int transport);
void frame_build_free(frame_build_t* builder);

// Consumes one packet and gives it back to the packet pool. Returns 0; -1 for
// a null builder or packet (the packet then stays with the caller).
int frame_build_input(frame_build_t* builder, rtp_packet_t* packet, frame_build_frame_cb frame_cb,
                      void* session);

int frame_build_frames(const frame_build_t* builder);  // frames finished so far
int frame_build_fps(const frame_build_t* builder);     // measured frame rate
// RTP clock of the track as the description's rtpmap gives it (AAC runs at
// its sample rate, not 8000). Rates of 0 or below are ignored.
void frame_build_set_clock_rate(frame_build_t* builder, int hz);
int frame_build_clock_rate(const frame_build_t* builder);
int frame_build_buffer_size(const frame_build_t* builder);  // current capacity

// The rtsp_frame_type of a finished frame of this builder's media type, from
// its first unit (exposed for tests and the recorder's own checks).
int frame_build_frame_type(const frame_build_t* builder, const uint8_t* frame, int length);

// Payload of an RTP packet after its fixed header, contributing sources,
// header extension and padding, each checked against the bytes present.
// Returns 0 with *payload and *length set, or -1 for a packet whose lengths do
// not fit (or that is not RTP version 2).
int frame_build_rtp_payload(const uint8_t* packet, int packet_length, const uint8_t** payload, int* length);

#ifdef __cplusplus
}
#endif
