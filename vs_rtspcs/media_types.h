// Codes that the RTSP client hands out with every stream description and frame,
// and that the rings, decoders, recorder and device layers store and compare.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Media of a stream, learned from the session description; 0 = none learned.
// 1..4 are audio, 10..13 video.
typedef enum media_type {
    MEDIA_TYPE_NONE = 0,
    MEDIA_TYPE_G711A = 1,
    MEDIA_TYPE_G711U = 2,
    MEDIA_TYPE_AMR = 3,
    MEDIA_TYPE_AAC = 4,
    MEDIA_TYPE_MJPEG = 10,
    MEDIA_TYPE_MPEG4 = 11,
    MEDIA_TYPE_H264 = 12,
    MEDIA_TYPE_H265 = 13,
} media_type;

static inline int media_type_is_audio(int t) { return t >= MEDIA_TYPE_G711A && t <= MEDIA_TYPE_AAC; }
static inline int media_type_is_video(int t) { return t >= MEDIA_TYPE_MJPEG && t <= MEDIA_TYPE_H265; }
// Bit rate in kbit/s (the unit of an SDP "b=AS:" line) that a codec always runs at, 0 for
// codecs whose rate varies: G.711 sends one byte per sample at 8000 Hz.
static inline int media_type_fixed_kbps(int t)
{
    return (t == MEDIA_TYPE_G711A || t == MEDIA_TYPE_G711U) ? 64 : 0;
}

// H.265 random access pictures (BLA, IDR and CRA, NAL unit types 16 to 21): a decoder can
// start at any of them, so each is a key frame to the rings, decoders and recordings.
// Cameras in open-GOP mode send CRA pictures as their only key frames after the first IDR.
static inline int h265_nal_is_random_access(int nal_type) { return nal_type >= 16 && nal_type <= 21; }

// Type of a delivered frame. H.264/H.265 frames begin with the start code 00 00 00 01,
// MJPEG pictures with FF D8.
typedef enum rtsp_frame_type {
    RTSP_FRAME_SDP = 0,          // session description text of the DESCRIBE reply
    RTSP_FRAME_H264_SPS = 1,
    RTSP_FRAME_H264_PPS = 2,
    RTSP_FRAME_H264_SEI = 3,     // recognised, never delivered
    RTSP_FRAME_H264_AUD = 4,     // recognised, never delivered
    RTSP_FRAME_H265_VPS = 5,
    RTSP_FRAME_H265_SPS = 6,
    RTSP_FRAME_H265_PPS = 7,
    RTSP_FRAME_H265_SEI = 8,
    RTSP_FRAME_AUDIO = 10,
    RTSP_FRAME_VIDEO = 20,       // not a key frame
    RTSP_FRAME_VIDEO_KEY = 21,
    RTSP_FRAME_ALARM_TEXT = 30,  // zero-terminated text from interleaved channel 99
} rtsp_frame_type;

#ifdef __cplusplus
}
#endif
