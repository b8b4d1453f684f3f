// Payload handlers of the frame builder for H.264 (RFC 6184, non-interleaved),
// H.265 (RFC 7798), AMR (RFC 4867, octet-aligned), AAC (RFC 3640) and the
// formats passed on as carried. Every length a device sends is checked against
// the bytes that are there before anything is written.
#include <string.h>

#include "frame_build_internal.h"

namespace {

const uint8_t kStartCode[4] = {0, 0, 0, 1};

inline int be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

inline uint8_t* put_start(uint8_t* out) {
    memcpy(out, kStartCode, 4);
    return out + 4;
}

// The packet's payload, or false for a packet whose lengths do not fit.
bool payload_of(const rtp_packet_t* packet, const uint8_t** pl, int* n) {
    return packet && packet->data && frame_build_rtp_payload(packet->data, packet->length, pl, n) == 0;
}

// Walks the length-prefixed units of an aggregation packet from pos. Returns
// the frame bytes they need (a start code each), or -1 when a size is 0, below
// min_unit or runs past the packet, or when there is no unit at all.
int aggregate_size(const uint8_t* pl, int n, int pos, int min_unit) {
    int need = 0, units = 0;
    while (pos < n) {
        if (pos + 2 > n) return -1;
        const int size = be16(pl + pos);
        if (size < min_unit || pos + 2 + size > n) return -1;
        need += 4 + size;
        pos += 2 + size;
        ++units;
    }
    return units ? need : -1;
}

uint8_t* write_aggregate(uint8_t* out, const uint8_t* pl, int n, int pos, int* last_unit) {
    while (pos < n) {
        const int size = be16(pl + pos);
        out = put_start(out);
        memcpy(out, pl + pos + 2, static_cast<size_t>(size));
        *last_unit = pos + 2;
        out += size;
        pos += 2 + size;
    }
    return out;
}

// A fragmentation unit. Continuation fragments whose start was never seen
// would make a unit without its header, which decoders reject, so they are
// refused until the next start.
int write_fragment(frame_build_t* b, const uint8_t* header, int header_len, bool start, bool end,
                   const uint8_t* data, int data_len, uint8_t* out, int room, int* out_len) {
    if (!start && !b->fu_open) return FRAME_BUILD_BAD;
    const int need = (start ? 4 + header_len : 0) + data_len;
    if (need > room) return FRAME_BUILD_NO_ROOM;
    uint8_t* o = out;
    if (start) {
        o = put_start(o);
        memcpy(o, header, static_cast<size_t>(header_len));
        o += header_len;
    }
    memcpy(o, data, static_cast<size_t>(data_len));
    b->fu_open = !end;
    *out_len = need;
    return FRAME_BUILD_OK;
}

int write_single(const uint8_t* pl, int n, uint8_t* out, int room, int* out_len) {
    if (4 + n > room) return FRAME_BUILD_NO_ROOM;
    memcpy(put_start(out), pl, static_cast<size_t>(n));
    *out_len = 4 + n;
    return FRAME_BUILD_OK;
}

bool h265_finishes_frame(int type) { return type == 32 || type == 33 || type == 34 || type == 39 || type == 40; }

// Speech bytes per AMR frame type; SID is 5, "no data" and the types without
// a defined size carry none.
const uint8_t kAmrSpeechBytes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};

// Senders such as ffmpeg put several AAC access units into one packet, each
// with a 16-bit AU header (13-bit size, 3-bit index: AAC-hbr). Glued together
// they would reach decoders and recordings as one undecodable frame. The sizes
// are kept only when they account for exactly the data that is there; any
// other layout stays one frame as carried.
void note_aac_units(frame_build_t* b, const uint8_t* pl, int header_bits, int data_len) {
    const int units = header_bits / 16;
    if (header_bits % 16 != 0 || units < 2 || units > FRAME_BUILD_AAC_MAX_UNITS) return;
    int sum = 0;
    for (int i = 0; i < units; ++i) {
        b->aac_unit_sizes[i] = be16(pl + 2 + 2 * i) >> 3;
        sum += b->aac_unit_sizes[i];
    }
    if (sum == data_len) b->aac_units = units;
}

}  // namespace

int frame_build_h264(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len) {
    *out_len = 0;
    const uint8_t* pl;
    int n;
    if (!payload_of(packet, &pl, &n) || n < 1) return FRAME_BUILD_BAD;
    const int type = pl[0] & 0x1F;
    if (type == 28) {  // FU-A
        if (n < 2) return FRAME_BUILD_BAD;
        const uint8_t header = static_cast<uint8_t>((pl[0] & 0x60) | (pl[1] & 0x1F));
        return write_fragment(b, &header, 1, pl[1] & 0x80, pl[1] & 0x40, pl + 2, n - 2, out, room, out_len);
    }
    b->fu_open = 0;
    if (type == 24) {  // STAP-A
        const int need = aggregate_size(pl, n, 1, 1);
        if (need < 0) return FRAME_BUILD_BAD;
        if (need > room) return FRAME_BUILD_NO_ROOM;
        int last = 0;
        write_aggregate(out, pl, n, 1, &last);
        *out_len = need;
        b->finish_frame = 1;
        return FRAME_BUILD_OK;
    }
    // Type 0 and the interleaved-mode and reserved types (25-27, 29-31) are
    // not NAL units of this mode; written out they would break the stream.
    if (type == 0 || type > 23) return FRAME_BUILD_BAD;
    const int r = write_single(pl, n, out, room, out_len);
    // The slices of one picture (types 1 to 5) may each come in a packet of their own:
    // they stay together until the marker, or the next picture's time, ends the picture.
    // Any other unit finishes its own frame.
    if (r == FRAME_BUILD_OK && (type < 1 || type > 5)) b->finish_frame = 1;
    return r;
}

int frame_build_h265(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len) {
    *out_len = 0;
    const uint8_t* pl;
    int n;
    if (!payload_of(packet, &pl, &n) || n < 2) return FRAME_BUILD_BAD;
    const int type = (pl[0] >> 1) & 0x3F;
    if (type == 49) {  // fragmentation unit
        if (n < 3) return FRAME_BUILD_BAD;
        const uint8_t fu = pl[2];
        const uint8_t header[2] = {static_cast<uint8_t>((pl[0] & 0x81) | ((fu & 0x3F) << 1)), pl[1]};
        return write_fragment(b, header, 2, fu & 0x80, fu & 0x40, pl + 3, n - 3, out, room, out_len);
    }
    b->fu_open = 0;
    if (type == 48) {  // aggregation packet: one start code per unit
        const int need = aggregate_size(pl, n, 2, 2);
        if (need < 0) return FRAME_BUILD_BAD;
        if (need > room) return FRAME_BUILD_NO_ROOM;
        int last = 0;
        write_aggregate(out, pl, n, 2, &last);
        *out_len = need;
        // Parameter sets and SEI sent together finish their own frame, as
        // they do one per packet.
        if (h265_finishes_frame((pl[last] >> 1) & 0x3F)) b->finish_frame = 1;
        return FRAME_BUILD_OK;
    }
    if (type > 47) return FRAME_BUILD_BAD;  // PACI and unspecified types
    const int r = write_single(pl, n, out, room, out_len);
    if (r == FRAME_BUILD_OK && h265_finishes_frame(type)) b->finish_frame = 1;
    return r;
}

int frame_build_amr(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len) {
    (void)b;
    *out_len = 0;
    const uint8_t* pl;
    int n;
    if (!payload_of(packet, &pl, &n) || n < 2) return FRAME_BUILD_BAD;
    // pl[0] is the codec mode request; any request is accepted, the frames
    // that follow are the same.
    int pos = 1;
    int speech = 0;
    bool more = true;
    while (more) {
        if (pos >= n) return FRAME_BUILD_BAD;  // table of contents runs off the packet
        const uint8_t entry = pl[pos++];
        more = entry & 0x80;
        speech += kAmrSpeechBytes[(entry >> 3) & 0x0F];
    }
    const int entries = pos - 1;
    if (pos + speech > n) return FRAME_BUILD_BAD;
    if (entries + speech > room) return FRAME_BUILD_NO_ROOM;
    uint8_t* o = out;
    const uint8_t* data = pl + pos;
    for (int i = 0; i < entries; ++i) {
        const uint8_t entry = pl[1 + i];
        const int size = kAmrSpeechBytes[(entry >> 3) & 0x0F];
        *o++ = entry & 0x7F;
        memcpy(o, data, static_cast<size_t>(size));
        o += size;
        data += size;
    }
    *out_len = entries + speech;
    return FRAME_BUILD_OK;
}

int frame_build_aac(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len) {
    b->aac_units = 0;
    *out_len = 0;
    const uint8_t* pl;
    int n;
    if (!payload_of(packet, &pl, &n) || n < 4) return FRAME_BUILD_BAD;
    // AU-headers-length counts bits; the access unit data starts after all
    // headers, not at a fixed offset.
    const int header_bytes = (be16(pl) + 7) / 8;
    const int pos = 2 + header_bytes;
    if (header_bytes < 2 || pos >= n) return FRAME_BUILD_BAD;
    if (n - pos > room) return FRAME_BUILD_NO_ROOM;
    note_aac_units(b, pl, be16(pl), n - pos);
    memcpy(out, pl + pos, static_cast<size_t>(n - pos));
    *out_len = n - pos;
    return FRAME_BUILD_OK;
}

int frame_build_raw(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len) {
    (void)b;
    *out_len = 0;
    const uint8_t* pl;
    int n;
    if (!payload_of(packet, &pl, &n)) return FRAME_BUILD_BAD;
    if (n > room) return FRAME_BUILD_NO_ROOM;
    memcpy(out, pl, static_cast<size_t>(n));
    *out_len = n;
    return FRAME_BUILD_OK;
}
