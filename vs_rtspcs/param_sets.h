// Sequence parameter set readers: picture size, frame rate and reference-frame
// count of an H.264 or H.265 stream, for callers that size rings, decoders and
// recordings before the first picture arrives.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// What a sequence parameter set tells. Callers clear it before a parse; a field
// the parameter set does not carry (the frame rate without timing information)
// keeps the caller's value.
typedef struct tSpsInfo {
    int32_t width;       // luma samples, after cropping
    int32_t height;
    int32_t fps;         // frames per second; untouched without timing info
    int32_t ref_frames;  // H.264 max_num_ref_frames, H.265 max_dec_pic_buffering_minus1
} tSpsInfo;

// Bit reader over an unescaped byte area, most significant bit first. Reading
// past the end gives zero bits, so a truncated parameter set never reads
// outside its area.
typedef struct bits_reader_t {
    const uint8_t* start;
    const uint8_t* cur;
    const uint8_t* end;
    int bits_left;  // bits left in *cur; 8 when byte aligned
} bits_reader_t;

// Each parser considers at most this many bytes of a parameter set.
enum { VS_PARAM_SET_MAX_BYTES = 512 };

void bits_init(bits_reader_t* r, const uint8_t* area, int length);
int bits_eof(const bits_reader_t* r);
uint32_t bits_read1(bits_reader_t* r);
uint32_t bits_read(bits_reader_t* r, int n);  // n <= 32
uint32_t bits_read_byte(bits_reader_t* r);
uint32_t bits_read_ue(bits_reader_t* r);      // saturates at UINT32_MAX
int32_t bits_read_se(bits_reader_t* r);       // saturates at the int32 range

// Copies src[offset..*src_len) to dst, dropping emulation-prevention bytes.
// On entry *src_len is the source length and *dst_len the room in dst; on
// return *src_len is the source offset reached and *dst_len the bytes written
// (also on failure, so a caller may go on with what was copied). Returns the
// bytes written, or -1 for an illegal byte sequence or a full destination.
int nal_unescape(int offset, const uint8_t* src, int* src_len, uint8_t* dst, int* dst_len);

// data points at profile_idc, the byte after the one-byte NAL unit header; len
// counts from there. Returns 0 (-1 only for null arguments); a malformed set
// yields whatever its bits say, and callers check width and height for 0.
int h264_parse_sps(const uint8_t* data, int len, tSpsInfo* info);

// data points at the second byte of the two-byte NAL unit header; len counts
// from there. Same results as h264_parse_sps.
int h265_parse_sps(const uint8_t* data, int len, tSpsInfo* info);

// Syntax readers of the parsers, exposed for their tests.
void h264_scaling_list(bits_reader_t* r, int size);
void h265_profile_tier_level(bits_reader_t* r, int profile_present, int max_sub_layers_minus1);
void h265_scaling_list_data(bits_reader_t* r);
void h265_hrd_parameters(bits_reader_t* r, int common_inf_present, int max_sub_layers_minus1);
void h265_sub_layer_hrd_parameters(bits_reader_t* r, int cpb_cnt, int sub_pic_params_present);
// Reads the VUI; sets *num_units_in_tick and *time_scale (0 when absent).
void h265_vui_parameters(bits_reader_t* r, int max_sub_layers_minus1, uint32_t* num_units_in_tick,
                         uint32_t* time_scale);

#ifdef __cplusplus
}
#endif
