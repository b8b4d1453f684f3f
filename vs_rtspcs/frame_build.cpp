// Frame builder core: buffer, packet intake, frame types, frame times and
// delivery. The payload handlers live in frame_build_payloads.cpp and
// frame_build_jpeg.cpp.
#include <stdlib.h>
#include <string.h>

#include "frame_build_internal.h"
#include "debug_log.h"

namespace {

constexpr int kGrowDoublingLimit = 0x40000;  // below it the buffer doubles, above it grows by this much
constexpr double kMaxInterval = 12.0;        // RTP steps longer than this are not believed
constexpr double kFallbackInterval = 0.05;
constexpr double kReanchorSeconds = 600.0;

int initial_buffer(int media_type, int width) {
    if (media_type < MEDIA_TYPE_MJPEG) return FRAME_BUILD_AUDIO_BUFFER;
    if (width >= 2400) return 0x60000;
    if (width >= 1920) return 0x40000;
    if (width >= 1280) return 0x20000;
    return 0x10000;
}

double frame_build_now() {
    struct timeval tv;
    rtsp_gettimeofday(&tv);
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec / 1000) / 1000.0;
}

// Grows the buffer one step; 0, or -1 at the cap (or without memory).
int frame_build_grow(frame_build_t* b) {
    if (b->buf_size >= FRAME_BUILD_MAX_BUFFER) return -1;
    int size = b->buf_size < kGrowDoublingLimit ? b->buf_size * 2 : b->buf_size + kGrowDoublingLimit;
    if (size > FRAME_BUILD_MAX_BUFFER) size = FRAME_BUILD_MAX_BUFFER;
    uint8_t* grown = static_cast<uint8_t*>(realloc(b->buf, static_cast<size_t>(size)));
    if (!grown) return -1;
    b->buf = grown;
    b->buf_size = size;
    VS_LOG_DBG("[%p] inc bufsize to %d!", static_cast<void*>(b), size);
    return 0;
}

void frame_build_append(frame_build_t* b, const rtp_packet_t* packet) {
    if (!b->handler) return;
    for (;;) {
        int out_len = 0;
        const int r = b->handler(b, packet, b->buf + b->built, b->buf_size - b->built, &out_len);
        if (r == FRAME_BUILD_OK) {
            b->built += out_len;
            return;
        }
        if (r != FRAME_BUILD_NO_ROOM) {
            VS_LOG_ERR("[%p] pitch rtp data error!", static_cast<void*>(b));
            return;
        }
        if (frame_build_grow(b) != 0) {
            VS_LOG_ERR("[%p]frame_buf_size :%d, builded_bytes:%d, inPacket len:%d, frame too big > %d!",
                     static_cast<void*>(b), b->buf_size, b->built, packet->length, FRAME_BUILD_MAX_BUFFER);
            return;
        }
    }
}

int h264_unit_type(const uint8_t* unit, int len) {
    if (len < 1) return RTSP_FRAME_VIDEO;
    switch (unit[0] & 0x1F) {
        case 7: return RTSP_FRAME_H264_SPS;
        case 8: return RTSP_FRAME_H264_PPS;
        case 6: return RTSP_FRAME_H264_SEI;
        case 9: return RTSP_FRAME_H264_AUD;
        case 5: return RTSP_FRAME_VIDEO_KEY;
        default: break;
    }
    // First slice of an intra picture: first_mb_in_slice 0, slice_type 7.
    return len > 1 && unit[1] == 0x88 ? RTSP_FRAME_VIDEO_KEY : RTSP_FRAME_VIDEO;
}

int h265_unit_type(const uint8_t* unit, int len) {
    if (len < 1) return RTSP_FRAME_VIDEO;
    const int nal_type = (unit[0] & 0x7F) >> 1;
    switch (nal_type) {
        case 32: return RTSP_FRAME_H265_VPS;
        case 33: return RTSP_FRAME_H265_SPS;
        case 34: return RTSP_FRAME_H265_PPS;
        // Prefix and suffix SEI alike: a suffix SEI typed as a picture would
        // reach the decoder and recorder as a frame of its own.
        case 39: case 40: return RTSP_FRAME_H265_SEI;
        default: return h265_nal_is_random_access(nal_type) ? RTSP_FRAME_VIDEO_KEY : RTSP_FRAME_VIDEO;
    }
}

bool is_parameter_piece(int frame_type) {
    return frame_type >= RTSP_FRAME_H264_SPS && frame_type <= RTSP_FRAME_H265_SEI && frame_type != RTSP_FRAME_H264_AUD;
}

// Units that carry neither a picture nor a parameter set (access unit
// delimiters, end of sequence or stream, filler).
bool is_transparent_unit(int media_type, const uint8_t* unit, int len) {
    if (len < 1) return false;
    if (media_type == MEDIA_TYPE_H265) {
        const int t = (unit[0] & 0x7F) >> 1;
        return t >= 35 && t <= 38;
    }
    const int t = unit[0] & 0x1F;
    return t == 9 || (t >= 10 && t <= 12);
}

// Offset of the next 4-byte start code after pos, or len.
int next_start_code(const uint8_t* f, int pos, int len) {
    for (int i = pos; i + 4 <= len; ++i) {
        if (f[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (f[i] == 0 && f[i + 1] == 0 && f[i + 2] == 0 && f[i + 3] == 1) return i;
    }
    return len;
}

struct Piece {
    int start;
    int length;
    int type;
};

int unit_type(const frame_build_t* b, const uint8_t* unit, int len) {
    return b->media_type == MEDIA_TYPE_H265 ? h265_unit_type(unit, len) : h264_unit_type(unit, len);
}

bool start_code_at(const uint8_t* f, int pos, int len) {
    return pos + 4 < len && f[pos] == 0 && f[pos + 1] == 0 && f[pos + 2] == 0 && f[pos + 3] == 1;
}

// Cuts an H.264/H.265 frame into its leading parameter sets (with any SEI
// among them) and its picture. Aggregation packets carry both together; typed
// by its first unit alone, such a key frame would reach the rings as a
// parameter set and be missed by every key-frame check, and a picture behind
// an access unit delimiter would be dropped with the delimiter. A frame of
// parameter sets alone stays one piece, typed by its first parameter set.
// Only the small leading units are scanned; the picture unit ends the walk.
int split_pieces(const frame_build_t* b, const uint8_t* f, int len, Piece pieces[2]) {
    int lead_type = -1;
    int picture = -1;
    int first_type = RTSP_FRAME_VIDEO;
    for (int pos = 0; start_code_at(f, pos, len);) {
        const uint8_t* unit = f + pos + 4;
        const int type = unit_type(b, unit, len - pos - 4);
        if (pos == 0) first_type = type;
        if (is_parameter_piece(type)) {
            if (lead_type < 0) lead_type = type;
        } else if (!is_transparent_unit(b->media_type, unit, len - pos - 4)) {
            picture = pos;
            break;
        }
        pos = next_start_code(f, pos + 4, len);
    }
    if (picture < 0) {
        pieces[0] = {0, len, lead_type >= 0 ? lead_type : first_type};
        return 1;
    }
    const int picture_type = unit_type(b, f + picture + 4, len - picture - 4);
    if (lead_type < 0 || picture == 0) {
        pieces[0] = {0, len, picture_type};
        return 1;
    }
    pieces[0] = {0, picture, lead_type};
    pieces[1] = {picture, len - picture, picture_type};
    return 2;
}

// Seconds from one RTP time to the next, the step taken modulo 2^32.
double rtp_interval(const frame_build_t* b, uint32_t from, uint32_t to) {
    return static_cast<double>(to - from) / b->clock_rate;
}

// Frames that hold a picture or sound, and so move the frame clock on.
bool carries_media(int frame_type) {
    return frame_type == RTSP_FRAME_VIDEO || frame_type == RTSP_FRAME_VIDEO_KEY || frame_type == RTSP_FRAME_AUDIO;
}

// Time of a unit that holds no picture (parameter sets, SEI, delimiters): the time
// the picture of its RTP time is going to get, the clock left alone. Had the unit
// taken the step from the last picture, the picture itself would find no step left
// and the fallback for pictures without one would push it a frame further.
double frame_build_time_ahead(frame_build_t* b, uint32_t rtptime) {
    if (b->anchor_wall == 0) {
        if (b->lead_wall == 0 || b->lead_rtptime != rtptime) {
            b->lead_wall = frame_build_now();
            b->lead_rtptime = rtptime;
        }
        return b->lead_wall;
    }
    const double interval = rtp_interval(b, b->last_rtptime, rtptime);
    return b->frame_time + (interval > kMaxInterval ? kFallbackInterval : interval);
}

double frame_build_timestamp(frame_build_t* b, uint32_t rtptime, int frame_type) {
    const double now = frame_build_now();
    const bool video = frame_type == RTSP_FRAME_VIDEO || frame_type == RTSP_FRAME_VIDEO_KEY;
    if (b->anchor_wall == 0) {
        const double start = b->lead_wall != 0 && b->lead_rtptime == rtptime ? b->lead_wall : now;
        b->anchor_wall = b->last_wall = b->frame_time = start;
        b->anchor_rtptime = b->last_rtptime = rtptime;
        if (video) ++b->frames_since_key;
        return b->frame_time;
    }
    if (now <= b->last_wall - 1.0 || now >= b->last_wall + 30.0) {
        VS_LOG_DBG("[%p]set need_sync_to_curtime_at_key_frame, last_curtime:%f curtime:%f", static_cast<void*>(b),
                 b->last_wall, now);
        b->resync_at_key = 1;
    }
    b->last_wall = now;

    const uint32_t last = b->last_rtptime;
    b->last_rtptime = rtptime;
    double interval = rtp_interval(b, last, rtptime);
    if (interval > kMaxInterval) {
        VS_LOG_DBG("[%p]set ts_rtptime_interv :%f to const. rtptime:%u, last_rtptime:%u", static_cast<void*>(b),
                 interval, rtptime, last);
        interval = kFallbackInterval;
    } else if (interval == 0 && frame_type == RTSP_FRAME_VIDEO) {
        interval = b->real_fps > 0 ? 1.0 / b->real_fps : kFallbackInterval;
        if (b->expect_seq % 20 == 0)
            VS_LOG_DBG("[%p]ts_rtptime_interv == 0! set ts_rtptime_interv :%f to const.rtptime:%u, "
                     "last_rtptime:%u, real_fps:%d, ts_rtptime_interv:%lf",
                     static_cast<void*>(b), interval, rtptime, last, b->real_fps, interval);
    }
    b->frame_time += interval;

    if (frame_type == RTSP_FRAME_VIDEO_KEY || frame_type == RTSP_FRAME_AUDIO) {
        if (b->frames_since_key > 0) {
            if (b->last_key_wall > 0 && b->last_key_wall < now)
                b->real_fps = static_cast<int>((b->frames_since_key + 1) / (now - b->last_key_wall));
            b->last_key_wall = now;
            b->frames_since_key = 0;
        }
        if (now - b->anchor_wall >= kReanchorSeconds || b->resync_at_key) {
            VS_LOG_DBG("[%p] ### set checktime :%f, lasttime:%f . rtptime:%u", static_cast<void*>(b), now,
                     b->anchor_wall, rtptime);
            b->resync_at_key = 0;
            b->anchor_wall = b->frame_time = now;
            b->anchor_rtptime = rtptime;
        }
    }
    if (video) ++b->frames_since_key;
    return b->frame_time;
}

bool frame_build_is_key(const frame_build_t* b, int frame_type) {
    if (media_type_is_audio(b->media_type) || b->media_type == MEDIA_TYPE_MJPEG) return true;
    return frame_type == RTSP_FRAME_VIDEO_KEY;
}

// Hands the finished frame on; an H.264 or H.265 frame goes as the pieces
// split_pieces made of it. Returns true when the bytes are to be kept (the
// G.711 remainder below one chunk).
bool frame_build_deliver(frame_build_t* b, int frame_type, const Piece* pieces, int n, double time,
                         frame_build_frame_cb cb, void* session) {
    if (b->media_type == MEDIA_TYPE_G711A || b->media_type == MEDIA_TYPE_G711U) {
        int off = 0;
        while (b->built - off >= FRAME_BUILD_G711_CHUNK) {
            if (cb) cb(session, b->buf + off, FRAME_BUILD_G711_CHUNK, frame_type, time);
            ++b->frames;
            off += FRAME_BUILD_G711_CHUNK;
        }
        if (off > 0) {
            memmove(b->buf, b->buf + off, static_cast<size_t>(b->built - off));
            b->built -= off;
        }
        return true;
    }
    if (b->media_type != MEDIA_TYPE_NONE && cb) {
        if (b->media_type == MEDIA_TYPE_AAC && b->aac_units > 1) {
            // One frame per access unit, each 1024 samples after the one before.
            int off = 0;
            for (int i = 0; i < b->aac_units; ++i) {
                cb(session, b->buf + off, b->aac_unit_sizes[i], frame_type, time + i * 1024.0 / b->clock_rate);
                off += b->aac_unit_sizes[i];
            }
        } else if (b->media_type == MEDIA_TYPE_H264 || b->media_type == MEDIA_TYPE_H265) {
            for (int i = 0; i < n; ++i) {
                const Piece& p = pieces[i];
                if (p.type == RTSP_FRAME_H264_SEI || p.type == RTSP_FRAME_H264_AUD) continue;
                cb(session, b->buf + p.start, p.length, p.type, time);
            }
        } else if (frame_type != RTSP_FRAME_H264_SEI && frame_type != RTSP_FRAME_H264_AUD) {
            cb(session, b->buf, b->built, frame_type, time);
        }
    }
    return false;
}

void frame_build_shrink(frame_build_t* b) {
    if (b->media_type < MEDIA_TYPE_MJPEG) return;
    if (b->built > b->init_size || b->buf_size < 2 * b->init_size) return;
    uint8_t* fresh = static_cast<uint8_t*>(malloc(static_cast<size_t>(b->init_size)));
    if (!fresh) return;
    if (b->built > 0) memcpy(fresh, b->buf, static_cast<size_t>(b->built));
    free(b->buf);
    b->buf = fresh;
    b->buf_size = b->init_size;
}

void frame_build_finish(frame_build_t* b, uint32_t rtptime, frame_build_frame_cb cb, void* session) {
    int type;
    Piece pieces[2];
    int n = 0;
    if (b->media_type == MEDIA_TYPE_H264 || b->media_type == MEDIA_TYPE_H265) {
        // The frame's own type is that of its picture, after any leading
        // parameter sets split off at delivery.
        n = split_pieces(b, b->buf, b->built, pieces);
        type = pieces[n - 1].type;
    } else {
        type = frame_build_frame_type(b, b->buf, b->built);
    }
    if (frame_build_is_key(b, type)) b->wait_key = 0;
    bool keep = false;
    if (!b->wait_key && b->built > 0) {
        const double time =
            carries_media(type) ? frame_build_timestamp(b, rtptime, type) : frame_build_time_ahead(b, rtptime);
        keep = frame_build_deliver(b, type, pieces, n, time, cb, session);
        frame_build_shrink(b);
    }
    if (!keep) {
        if (b->built > 0 || b->wait_key) ++b->frames;
        b->built = 0;
    }
    b->fu_open = 0;
    b->jpeg_open = 0;
    b->aac_units = 0;
}

// A new image (fragment offset 0) while the last one never got its final
// packet: the unfinished image is dropped, else both would run together into
// one undecodable picture.
void frame_build_drop_unfinished_jpeg(frame_build_t* b, const rtp_packet_t* packet) {
    const uint8_t* pl;
    int n;
    if (!packet->data || frame_build_rtp_payload(packet->data, packet->length, &pl, &n) != 0 || n < 8) return;
    if (pl[1] == 0 && pl[2] == 0 && pl[3] == 0) {
        VS_LOG_ERR("[%p] jpeg image without its last packet dropped, %d bytes", static_cast<void*>(b), b->built);
        b->built = 0;
        b->jpeg_open = 0;
    }
}

}  // namespace

extern "C" {

int frame_build_rtp_payload(const uint8_t* p, int len, const uint8_t** payload, int* length) {
    if (!p || len < 12 || (p[0] >> 6) != 2) return -1;
    int off = 12 + 4 * (p[0] & 0x0F);  // contributing sources
    int end = len;
    if (p[0] & 0x10) {  // header extension: 4 bytes plus its announced words
        if (off + 4 > len) return -1;
        off += 4 + 4 * ((p[off + 2] << 8) | p[off + 3]);
        if (off > len) {
            VS_LOG_ERR("maybe something is wrong! dataoffset:%d inPacket->data_len:%d!", off, len);
            return -1;
        }
    }
    if (off > len) return -1;
    if (p[0] & 0x20) {  // padding: its count in the last byte, the count byte included
        const int pad = p[len - 1];
        if (pad == 0 || pad > end - off) return -1;
        end -= pad;
    }
    *payload = p + off;
    *length = end - off;
    return 0;
}

frame_build_t* frame_build_create(int media_type, int width, int height, int transport) {
    (void)height;
    (void)transport;
    frame_build_t* b = static_cast<frame_build_t*>(calloc(1, sizeof(frame_build_t)));
    if (!b) return nullptr;
    b->media_type = media_type;
    b->in_arrival_order = 1;
    b->clock_rate = 90000;
    b->real_fps = 25;
    switch (media_type) {
        case MEDIA_TYPE_G711A:
        case MEDIA_TYPE_G711U:
            b->handler = frame_build_raw;
            b->clock_rate = 8000;
            b->real_fps = 20;
            break;
        case MEDIA_TYPE_AMR:
            b->handler = frame_build_amr;
            b->clock_rate = 8000;
            b->real_fps = 50;
            break;
        case MEDIA_TYPE_AAC:
            b->handler = frame_build_aac;
            b->clock_rate = 8000;  // until the description's rate is set
            b->real_fps = 20;
            break;
        case MEDIA_TYPE_MJPEG: b->handler = frame_build_mjpeg; break;
        case MEDIA_TYPE_MPEG4: b->handler = frame_build_raw; break;
        case MEDIA_TYPE_H264: b->handler = frame_build_h264; break;
        case MEDIA_TYPE_H265: b->handler = frame_build_h265; break;
        default: break;
    }
    b->init_size = b->buf_size = initial_buffer(media_type, width);
    b->buf = static_cast<uint8_t*>(malloc(static_cast<size_t>(b->buf_size)));
    b->jpeg_q_made = -1;
    if (!b->buf) {
        free(b);
        return nullptr;
    }
    return b;
}

void frame_build_free(frame_build_t* b) {
    if (!b) return;
    for (rtp_packet_t*& p : b->parked) {
        if (p) rtp_packet_pool_give(p);
        p = nullptr;
    }
    free(b->buf);
    free(b);
}

int frame_build_input(frame_build_t* b, rtp_packet_t* packet, frame_build_frame_cb cb, void* session) {
    if (!b || !packet) return -1;
    const uint16_t seq = rtp_packet_get_seq(packet);
    const uint32_t rtptime = rtp_packet_get_timestamp(packet);
    b->expect_seq = seq;  // arrival order: every packet is the one expected

    b->finish_frame = 0;
    if (b->media_type == MEDIA_TYPE_MJPEG && b->jpeg_open) frame_build_drop_unfinished_jpeg(b, packet);
    const bool nal_units = b->media_type == MEDIA_TYPE_H264 || b->media_type == MEDIA_TYPE_H265;
    if (nal_units && b->built > 0 && rtptime != b->open_rtptime)
        frame_build_finish(b, b->open_rtptime, cb, session);  // its last packet lacked the marker
    if (rtp_packet_get_kind(packet) == RTP_PACKET_RTP) frame_build_append(b, packet);
    b->open_rtptime = rtptime;
    if (rtp_packet_get_marker(packet) || b->finish_frame || media_type_is_audio(b->media_type))
        frame_build_finish(b, rtptime, cb, session);

    ++b->expect_seq;
    rtp_packet_pool_give(packet);
    return 0;
}

int frame_build_frames(const frame_build_t* b) { return b ? b->frames : 0; }
int frame_build_fps(const frame_build_t* b) { return b ? b->real_fps : 0; }
void frame_build_set_clock_rate(frame_build_t* b, int hz) {
    if (b && hz > 0) b->clock_rate = hz;
}
int frame_build_clock_rate(const frame_build_t* b) { return b ? b->clock_rate : 0; }
int frame_build_buffer_size(const frame_build_t* b) { return b ? b->buf_size : 0; }

int frame_build_frame_type(const frame_build_t* b, const uint8_t* f, int len) {
    if (!b) return RTSP_FRAME_VIDEO;
    if (media_type_is_audio(b->media_type)) return RTSP_FRAME_AUDIO;
    switch (b->media_type) {
        case MEDIA_TYPE_MPEG4:
            if (len >= 4 && f[0] == 0 && f[1] == 0 && f[2] == 1) {
                if (f[3] == 0xB0) return RTSP_FRAME_VIDEO_KEY;  // visual object sequence
                if (f[3] == 0xB6 && len >= 5 && (f[4] & 0xC0) == 0) return RTSP_FRAME_VIDEO_KEY;  // I-VOP
            }
            return RTSP_FRAME_VIDEO;
        case MEDIA_TYPE_H264: return len > 4 ? h264_unit_type(f + 4, len - 4) : RTSP_FRAME_VIDEO;
        case MEDIA_TYPE_H265: return len > 4 ? h265_unit_type(f + 4, len - 4) : RTSP_FRAME_VIDEO;
        case MEDIA_TYPE_MJPEG: return RTSP_FRAME_VIDEO_KEY;
        default: return RTSP_FRAME_VIDEO;
    }
}

}  // extern "C"
