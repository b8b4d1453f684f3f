// Sequence parameter set readers for H.264 (seq_parameter_set_data with its
// scaling lists and VUI) and H.265 (seq_parameter_set_rbsp with
// profile_tier_level, scaling_list_data, st_ref_pic_set, VUI and HRD).
//
// Everything here reads bytes a device sent. The bit reader yields zeros past
// the end of its area and every counted loop is bounded by the limits of the
// video standards and stops at the end of the data, so a hostile parameter set
// can neither read outside its bytes nor keep the caller busy.
#include "param_sets.h"

#include <string.h>

namespace {

// Limits of the standards that bound the counted loops below.
constexpr uint32_t kMaxPocCycle = 255;      // num_ref_frames_in_pic_order_cnt_cycle
constexpr int kMaxShortTermSets = 64;       // num_short_term_ref_pic_sets
constexpr uint32_t kMaxLongTermPics = 32;   // num_long_term_ref_pics_sps
constexpr int kMaxDeltaPocs = 32;           // entries kept per list of one st_ref_pic_set
constexpr uint32_t kMaxCpbCnt = 32;         // cpb_cnt_minus1 + 1
constexpr int kMaxSubLayers = 7;

// Unescapes at most the first 512 bytes of a parameter set from offset into
// the zero-filled area; an illegal escape ends the copy and the parse goes on
// over what was copied.
void load_rbsp(const uint8_t* data, int len, int offset, uint8_t (&area)[VS_PARAM_SET_MAX_BYTES], bits_reader_t* r) {
    memset(area, 0, sizeof area);
    int src_len = len > VS_PARAM_SET_MAX_BYTES ? VS_PARAM_SET_MAX_BYTES : len;
    int dst_len = sizeof area;
    nal_unescape(offset, data, &src_len, area, &dst_len);
    bits_init(r, area, dst_len);
}

int32_t clamp_size(int64_t v) {
    // A hostile set can announce sizes beyond any picture; 0 tells the caller
    // that the size is unusable, as for a set that carries none.
    if (v <= 0 || v > 0x7FFFFFFF) return 0;
    return static_cast<int32_t>(v);
}

}  // namespace

extern "C" {

void bits_init(bits_reader_t* r, const uint8_t* area, int length) {
    r->start = area;
    r->cur = area;
    r->end = area + (length > 0 ? length : 0);
    r->bits_left = 8;
}

int bits_eof(const bits_reader_t* r) { return r->cur >= r->end; }

uint32_t bits_read1(bits_reader_t* r) {
    if (r->cur >= r->end) return 0;
    uint32_t bit = (*r->cur >> (r->bits_left - 1)) & 1u;
    if (--r->bits_left == 0) {
        ++r->cur;
        r->bits_left = 8;
    }
    return bit;
}

uint32_t bits_read(bits_reader_t* r, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 1) | bits_read1(r);
    return v;
}

uint32_t bits_read_byte(bits_reader_t* r) {
    if (r->bits_left == 8 && r->cur < r->end) return *r->cur++;
    return bits_read(r, 8);
}

uint32_t bits_read_ue(bits_reader_t* r) {
    int k = 0;
    while (k < 32 && !bits_eof(r) && bits_read1(r) == 0) ++k;
    uint64_t v = (static_cast<uint64_t>(1) << k) - 1 + bits_read(r, k);
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v);
}

int32_t bits_read_se(bits_reader_t* r) {
    uint32_t k = bits_read_ue(r);
    int64_t v = (k & 1u) ? (static_cast<int64_t>(k) + 1) / 2 : -static_cast<int64_t>(k / 2);
    if (v > 0x7FFFFFFF) v = 0x7FFFFFFF;
    return static_cast<int32_t>(v);
}

int nal_unescape(int offset, const uint8_t* src, int* src_len, uint8_t* dst, int* dst_len) {
    if (!src || !src_len || !dst || !dst_len) return -1;
    const int n = *src_len;
    const int room = *dst_len;
    int out = 0;
    int zeros = 0;
    int i = offset < 0 ? 0 : offset;
    int result = 0;
    while (i < n) {
        uint8_t b = src[i];
        if (zeros == 2 && b <= 2) {
            result = -1;
            break;
        }
        if (zeros == 2 && b == 3) {
            if (i + 1 >= n) {  // a trailing emulation byte is dropped
                ++i;
                break;
            }
            if (src[i + 1] > 3) {
                result = -1;
                break;
            }
            ++i;
            zeros = 0;
            b = src[i];
        }
        if (out >= room) {
            result = -1;
            break;
        }
        dst[out++] = b;
        zeros = b == 0 ? zeros + 1 : 0;
        ++i;
    }
    *src_len = i;
    *dst_len = out;
    return result < 0 ? -1 : out;
}

void h264_scaling_list(bits_reader_t* r, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size && next != 0; ++j) {
        int32_t delta = bits_read_se(r);
        next = static_cast<int>((last + static_cast<int64_t>(delta) + 256) % 256 + 256) % 256;
        if (next != 0) last = next;
    }
}

int h264_parse_sps(const uint8_t* data, int len, tSpsInfo* info) {
    if (!data || !info || len < 0) return -1;
    uint8_t area[VS_PARAM_SET_MAX_BYTES];
    bits_reader_t r;
    load_rbsp(data, len, 0, area, &r);

    const uint32_t profile_idc = bits_read(&r, 8);
    bits_read(&r, 8);  // constraint flags and reserved bits
    bits_read(&r, 8);  // level_idc
    bits_read_ue(&r);  // seq_parameter_set_id

    uint32_t chroma_format_idc = 1;
    uint32_t separate_colour_plane = 0;
    // Every profile that carries the chroma and bit-depth elements: reading
    // High 4:4:4 (244), CAVLC 4:4:4 (44) or the scalable and multiview profiles
    // without them would misplace every later field, sizes included.
    switch (profile_idc) {
        case 100: case 110: case 122: case 244: case 44: case 83: case 86:
        case 118: case 128: case 138: case 139: case 134: case 135: {
            chroma_format_idc = bits_read_ue(&r);
            if (chroma_format_idc == 3) separate_colour_plane = bits_read1(&r);
            bits_read_ue(&r);  // bit_depth_luma_minus8
            bits_read_ue(&r);  // bit_depth_chroma_minus8
            bits_read1(&r);    // qpprime_y_zero_transform_bypass_flag
            if (bits_read1(&r)) {  // seq_scaling_matrix_present_flag
                const int lists = chroma_format_idc == 3 ? 12 : 8;
                for (int i = 0; i < lists; ++i)
                    if (bits_read1(&r)) h264_scaling_list(&r, i < 6 ? 16 : 64);
            }
            break;
        }
        default:
            break;
    }

    bits_read_ue(&r);  // log2_max_frame_num_minus4
    const uint32_t poc_type = bits_read_ue(&r);
    if (poc_type == 0) {
        bits_read_ue(&r);  // log2_max_pic_order_cnt_lsb_minus4
    } else if (poc_type == 1) {
        bits_read1(&r);    // delta_pic_order_always_zero_flag
        bits_read_se(&r);  // offset_for_non_ref_pic
        bits_read_se(&r);  // offset_for_top_to_bottom_field
        uint32_t cycle = bits_read_ue(&r);
        if (cycle > kMaxPocCycle) cycle = kMaxPocCycle;
        for (uint32_t i = 0; i < cycle && !bits_eof(&r); ++i) bits_read_se(&r);
    }
    info->ref_frames = static_cast<int32_t>(bits_read_ue(&r) & 0x7FFFFFFF);
    bits_read1(&r);  // gaps_in_frame_num_value_allowed_flag

    const uint64_t width_mbs = static_cast<uint64_t>(bits_read_ue(&r)) + 1;
    const uint64_t height_map_units = static_cast<uint64_t>(bits_read_ue(&r)) + 1;
    const uint32_t frame_mbs_only = bits_read1(&r);
    int64_t width = static_cast<int64_t>(width_mbs * 16);
    int64_t height = static_cast<int64_t>((2 - frame_mbs_only) * height_map_units * 16);

    if (!frame_mbs_only) bits_read1(&r);  // mb_adaptive_frame_field_flag
    bits_read1(&r);                        // direct_8x8_inference_flag
    if (bits_read1(&r)) {                  // frame_cropping_flag
        const uint64_t left = bits_read_ue(&r), right = bits_read_ue(&r);
        const uint64_t top = bits_read_ue(&r), bottom = bits_read_ue(&r);
        const uint32_t chroma_array_type = separate_colour_plane ? 0 : chroma_format_idc;
        int64_t crop_x = 1, crop_y = 2 - frame_mbs_only;
        if (chroma_array_type != 0) {
            const int sub_w = (chroma_array_type == 1 || chroma_array_type == 2) ? 2 : 1;
            const int sub_h = chroma_array_type == 1 ? 2 : 1;
            crop_x = sub_w;
            crop_y = sub_h * (2 - static_cast<int64_t>(frame_mbs_only));
        }
        width -= crop_x * static_cast<int64_t>(left + right);
        height -= crop_y * static_cast<int64_t>(top + bottom);
    }
    info->width = clamp_size(width);
    info->height = clamp_size(height);

    if (!bits_read1(&r)) return 0;  // vui_parameters_present_flag
    if (bits_read1(&r)) {           // aspect_ratio_info_present_flag
        if (bits_read(&r, 8) == 255) bits_read(&r, 32);  // sar_width, sar_height
    }
    if (bits_read1(&r)) bits_read1(&r);  // overscan
    if (bits_read1(&r)) {                // video_signal_type_present_flag
        bits_read(&r, 4);                // video_format, video_full_range_flag
        if (bits_read1(&r)) bits_read(&r, 24);
    }
    if (bits_read1(&r)) {  // chroma_loc_info_present_flag
        bits_read_ue(&r);
        bits_read_ue(&r);
    }
    if (bits_read1(&r)) {  // timing_info_present_flag
        const uint32_t num_units_in_tick = bits_read(&r, 32);
        const uint32_t time_scale = bits_read(&r, 32);
        bits_read1(&r);  // fixed_frame_rate_flag
        // H.264 counts two ticks per frame (one per field) whether or not the
        // rate is fixed; taking time_scale / num_units_in_tick alone reports
        // twice the real rate for the common fixed_frame_rate_flag = 0 streams.
        if (num_units_in_tick != 0) info->fps = static_cast<int32_t>((time_scale / num_units_in_tick) / 2);
    }
    return 0;
}

void h265_profile_tier_level(bits_reader_t* r, int profile_present, int max_sub_layers_minus1) {
    if (profile_present) {
        bits_read(r, 8);   // profile space, tier, profile idc
        bits_read(r, 32);  // compatibility flags
        bits_read(r, 4);   // progressive, interlaced, non-packed, frame-only
        bits_read(r, 32);  // 43 bits of constraint flags or reserved bits ...
        bits_read(r, 11);
        bits_read1(r);     // ... and one more
    }
    bits_read(r, 8);  // general_level_idc
    int profile_flags[8] = {}, level_flags[8] = {};
    for (int i = 0; i < max_sub_layers_minus1; ++i) {
        profile_flags[i] = static_cast<int>(bits_read1(r));
        level_flags[i] = static_cast<int>(bits_read1(r));
    }
    if (max_sub_layers_minus1 > 0)
        for (int i = max_sub_layers_minus1; i < 8; ++i) bits_read(r, 2);
    for (int i = 0; i < max_sub_layers_minus1; ++i) {
        if (profile_flags[i]) {
            bits_read(r, 32);
            bits_read(r, 32);
            bits_read(r, 24);  // 88 bits of sub-layer profile
        }
        if (level_flags[i]) bits_read(r, 8);
    }
}

void h265_scaling_list_data(bits_reader_t* r) {
    for (int size = 0; size < 4; ++size) {
        for (int matrix = 0; matrix < 6; matrix += (size == 3) ? 3 : 1) {
            if (!bits_read1(r)) {  // scaling_list_pred_mode_flag
                bits_read_ue(r);   // scaling_list_pred_matrix_id_delta
                continue;
            }
            const int coefs = 1 << (4 + (size << 1)) < 64 ? 1 << (4 + (size << 1)) : 64;
            if (size > 1) bits_read_se(r);  // scaling_list_dc_coef_minus8
            for (int i = 0; i < coefs; ++i) bits_read_se(r);
        }
    }
}

void h265_sub_layer_hrd_parameters(bits_reader_t* r, int cpb_cnt, int sub_pic_params_present) {
    for (int i = 0; i < cpb_cnt && !bits_eof(r); ++i) {
        bits_read_ue(r);  // bit_rate_value_minus1
        bits_read_ue(r);  // cpb_size_value_minus1
        if (sub_pic_params_present) {
            bits_read_ue(r);
            bits_read_ue(r);
        }
        bits_read1(r);  // cbr_flag
    }
}

void h265_hrd_parameters(bits_reader_t* r, int common_inf_present, int max_sub_layers_minus1) {
    uint32_t nal = 0, vcl = 0, sub_pic = 0;
    if (common_inf_present) {
        nal = bits_read1(r);
        vcl = bits_read1(r);
        if (nal || vcl) {
            sub_pic = bits_read1(r);
            if (sub_pic) bits_read(r, 19);  // tick divisor, du lengths, sei flag
            bits_read(r, 8);                // bit_rate_scale, cpb_size_scale
            if (sub_pic) bits_read(r, 4);   // cpb_size_du_scale
            bits_read(r, 15);               // three delay lengths
        }
    }
    for (int i = 0; i <= max_sub_layers_minus1 && !bits_eof(r); ++i) {
        uint32_t fixed_within_cvs = 1;
        if (!bits_read1(r)) fixed_within_cvs = bits_read1(r);  // fixed_pic_rate_general_flag
        uint32_t low_delay = 0;
        if (fixed_within_cvs)
            bits_read_ue(r);  // elemental_duration_in_tc_minus1
        else
            low_delay = bits_read1(r);
        uint32_t cpb_cnt = 1;
        if (!low_delay) {
            uint32_t minus1 = bits_read_ue(r);
            cpb_cnt = minus1 >= kMaxCpbCnt ? kMaxCpbCnt : minus1 + 1;
        }
        if (nal) h265_sub_layer_hrd_parameters(r, static_cast<int>(cpb_cnt), static_cast<int>(sub_pic));
        if (vcl) h265_sub_layer_hrd_parameters(r, static_cast<int>(cpb_cnt), static_cast<int>(sub_pic));
    }
}

void h265_vui_parameters(bits_reader_t* r, int max_sub_layers_minus1, uint32_t* num_units_in_tick,
                         uint32_t* time_scale) {
    *num_units_in_tick = 0;
    *time_scale = 0;
    if (bits_read1(r)) {  // aspect_ratio_info_present_flag
        if (bits_read(r, 8) == 255) bits_read(r, 32);
    }
    if (bits_read1(r)) bits_read1(r);  // overscan
    if (bits_read1(r)) {               // video_signal_type_present_flag
        bits_read(r, 4);
        if (bits_read1(r)) bits_read(r, 24);
    }
    if (bits_read1(r)) {  // chroma_loc_info_present_flag
        bits_read_ue(r);
        bits_read_ue(r);
    }
    bits_read(r, 3);      // neutral_chroma_indication, field_seq, frame_field_info_present
    if (bits_read1(r)) {  // default_display_window_flag (not applied to the size)
        for (int i = 0; i < 4; ++i) bits_read_ue(r);
    }
    if (!bits_read1(r)) return;  // vui_timing_info_present_flag
    *num_units_in_tick = bits_read(r, 32);
    *time_scale = bits_read(r, 32);
    if (bits_read1(r)) bits_read_ue(r);  // poc proportional to timing
    if (bits_read1(r)) h265_hrd_parameters(r, 1, max_sub_layers_minus1);
    // bitstream restriction: nothing of it is used
}

namespace {

// One short-term reference picture set as H.265 derives it; predicted sets
// need the POC deltas of the set they are predicted from.
struct StRps {
    int num_negative;
    int num_positive;
    int32_t s0[kMaxDeltaPocs];
    int32_t s1[kMaxDeltaPocs];
};

void push(int32_t* list, int* count, int32_t v) {
    if (*count < kMaxDeltaPocs) list[(*count)++] = v;
}

void h265_st_ref_pic_set(bits_reader_t* r, int idx, StRps* sets) {
    StRps* cur = &sets[idx];
    cur->num_negative = cur->num_positive = 0;
    if (idx != 0 && bits_read1(r)) {  // inter_ref_pic_set_prediction_flag
        const StRps* ref = &sets[idx - 1];
        const uint32_t sign = bits_read1(r);
        uint32_t abs_minus1 = bits_read_ue(r);
        if (abs_minus1 > 0x7FFF) abs_minus1 = 0x7FFF;  // the standard's range
        const int32_t delta_rps = (sign ? -1 : 1) * static_cast<int32_t>(abs_minus1 + 1);
        const int num_delta = ref->num_negative + ref->num_positive;
        uint8_t use_delta[2 * kMaxDeltaPocs + 1];
        for (int j = 0; j <= num_delta; ++j) {
            const uint32_t used = bits_read1(r);
            use_delta[j] = used ? 1 : static_cast<uint8_t>(bits_read1(r));
        }
        auto d = [delta_rps](int32_t poc) { return static_cast<int64_t>(poc) + delta_rps; };
        for (int j = ref->num_positive - 1; j >= 0; --j)
            if (d(ref->s1[j]) < 0 && use_delta[ref->num_negative + j])
                push(cur->s0, &cur->num_negative, static_cast<int32_t>(d(ref->s1[j])));
        if (delta_rps < 0 && use_delta[num_delta]) push(cur->s0, &cur->num_negative, delta_rps);
        for (int j = 0; j < ref->num_negative; ++j)
            if (d(ref->s0[j]) < 0 && use_delta[j])
                push(cur->s0, &cur->num_negative, static_cast<int32_t>(d(ref->s0[j])));
        for (int j = ref->num_negative - 1; j >= 0; --j)
            if (d(ref->s0[j]) > 0 && use_delta[j])
                push(cur->s1, &cur->num_positive, static_cast<int32_t>(d(ref->s0[j])));
        if (delta_rps > 0 && use_delta[num_delta]) push(cur->s1, &cur->num_positive, delta_rps);
        for (int j = 0; j < ref->num_positive; ++j)
            if (d(ref->s1[j]) > 0 && use_delta[ref->num_negative + j])
                push(cur->s1, &cur->num_positive, static_cast<int32_t>(d(ref->s1[j])));
        return;
    }
    uint32_t neg = bits_read_ue(r);
    uint32_t pos = bits_read_ue(r);
    // At most 16 pictures per list fit any decoded picture buffer.
    if (neg > 16) neg = 16;
    if (pos > 16) pos = 16;
    int64_t poc = 0;
    for (uint32_t i = 0; i < neg && !bits_eof(r); ++i) {
        poc -= static_cast<int64_t>(bits_read_ue(r)) + 1;
        bits_read1(r);  // used_by_curr_pic_s0_flag
        push(cur->s0, &cur->num_negative, static_cast<int32_t>(poc < INT32_MIN ? INT32_MIN : poc));
    }
    poc = 0;
    for (uint32_t i = 0; i < pos && !bits_eof(r); ++i) {
        poc += static_cast<int64_t>(bits_read_ue(r)) + 1;
        bits_read1(r);  // used_by_curr_pic_s1_flag
        push(cur->s1, &cur->num_positive, static_cast<int32_t>(poc > INT32_MAX ? INT32_MAX : poc));
    }
}

}  // namespace

int h265_parse_sps(const uint8_t* data, int len, tSpsInfo* info) {
    if (!data || !info || len < 0) return -1;
    uint8_t area[VS_PARAM_SET_MAX_BYTES];
    bits_reader_t r;
    load_rbsp(data, len, 1, area, &r);

    bits_read(&r, 4);  // sps_video_parameter_set_id
    const int max_sub_layers_minus1 = static_cast<int>(bits_read(&r, 3));
    bits_read1(&r);  // sps_temporal_id_nesting_flag
    h265_profile_tier_level(&r, 1, max_sub_layers_minus1);

    bits_read_ue(&r);  // sps_seq_parameter_set_id
    const uint32_t chroma_format_idc = bits_read_ue(&r);
    uint32_t separate_colour_plane = 0;
    if (chroma_format_idc == 3) separate_colour_plane = bits_read1(&r);
    int64_t width = bits_read_ue(&r);
    int64_t height = bits_read_ue(&r);
    if (bits_read1(&r)) {  // conformance_window_flag
        const int64_t left = bits_read_ue(&r), right = bits_read_ue(&r);
        const int64_t top = bits_read_ue(&r), bottom = bits_read_ue(&r);
        int sub_w = 1, sub_h = 1;
        if (!separate_colour_plane) {
            if (chroma_format_idc == 1 || chroma_format_idc == 2) sub_w = 2;
            if (chroma_format_idc == 1) sub_h = 2;
        }
        width -= sub_w * (left + right);
        height -= sub_h * (top + bottom);
    }
    info->width = clamp_size(width);
    info->height = clamp_size(height);

    bits_read_ue(&r);  // bit_depth_luma_minus8
    bits_read_ue(&r);  // bit_depth_chroma_minus8
    const uint32_t log2_poc_lsb = bits_read_ue(&r) + 4;
    const uint32_t ordering_info = bits_read1(&r);
    const int first = ordering_info ? 0 : max_sub_layers_minus1;
    for (int i = first; i <= max_sub_layers_minus1; ++i) {
        const uint32_t dec_buffering_minus1 = bits_read_ue(&r);
        // Lowest sub-layer when each one is signalled, else the one set read.
        if (i == first) info->ref_frames = static_cast<int32_t>(dec_buffering_minus1 & 0x7FFFFFFF);
        bits_read_ue(&r);  // max_num_reorder_pics
        bits_read_ue(&r);  // max_latency_increase_plus1
    }

    for (int i = 0; i < 6; ++i) bits_read_ue(&r);  // block sizes and hierarchy depths
    if (bits_read1(&r)) {                          // scaling_list_enabled_flag
        if (bits_read1(&r)) h265_scaling_list_data(&r);
    }
    bits_read1(&r);        // amp_enabled_flag
    bits_read1(&r);        // sample_adaptive_offset_enabled_flag
    if (bits_read1(&r)) {  // pcm_enabled_flag
        bits_read(&r, 8);
        bits_read_ue(&r);
        bits_read_ue(&r);
        bits_read1(&r);
    }
    uint32_t num_sets = bits_read_ue(&r);
    if (num_sets > static_cast<uint32_t>(kMaxShortTermSets)) num_sets = kMaxShortTermSets;
    StRps sets[kMaxShortTermSets];
    for (uint32_t i = 0; i < num_sets && !bits_eof(&r); ++i) h265_st_ref_pic_set(&r, static_cast<int>(i), sets);

    if (bits_read1(&r)) {  // long_term_ref_pics_present_flag
        uint32_t n = bits_read_ue(&r);
        if (n > kMaxLongTermPics) n = kMaxLongTermPics;
        const int lsb_bits = log2_poc_lsb > 16 ? 16 : static_cast<int>(log2_poc_lsb);
        for (uint32_t i = 0; i < n && !bits_eof(&r); ++i) {
            bits_read(&r, lsb_bits);
            bits_read1(&r);
        }
    }
    bits_read1(&r);  // sps_temporal_mvp_enabled_flag
    bits_read1(&r);  // strong_intra_smoothing_enabled_flag
    if (!bits_read1(&r)) return 0;  // vui_parameters_present_flag

    uint32_t num_units_in_tick = 0, time_scale = 0;
    h265_vui_parameters(&r, max_sub_layers_minus1 > kMaxSubLayers ? kMaxSubLayers : max_sub_layers_minus1,
                        &num_units_in_tick, &time_scale);
    // H.265 gives the picture rate as time_scale / num_units_in_tick; halving
    // it as for H.264 fields would report 12 for a 25 frames/s camera.
    if (num_units_in_tick != 0) info->fps = static_cast<int32_t>(time_scale / num_units_in_tick & 0x7FFFFFFF);
    return 0;
}

}  // extern "C"
