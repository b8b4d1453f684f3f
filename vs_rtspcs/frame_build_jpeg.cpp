// JPEG over RTP (RFC 2435): rebuilds a complete baseline JPEG image from the
// main header, the optional restart and quantization table headers and the
// scan data, with the default Huffman tables of ITU-T T.81 Annex K.
#include <string.h>

#include "frame_build_internal.h"

namespace {

// Annex K.1 and K.2 quantization tables in natural (row) order.
const uint8_t kLumaQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const uint8_t kChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};
// Natural index of each zig-zag position: DQT segments list tables in zig-zag order.
const uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                             12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                             35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                             58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Annex K.3 to K.6 Huffman tables: 16 code-length counts, then the values.
const uint8_t kLumaDcBits[16] = {0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
// The sixteen counts of a table must add up to the number of values sent with it. Here 3 + 9 * 1 =
// 12, and the luma DC counts also give 12, so both DC tables share kDcValues.
const uint8_t kChromaDcBits[16] = {0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0};
const uint8_t kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// The counts add up to 162, the size of kLumaAcValues; 0x7d = 125 of those codes are 16 bits long.
const uint8_t kLumaAcBits[16] = {0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d};
const uint8_t kLumaAcValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
    0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
    0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
    0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
    0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
    0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};
// These add up to 162 as well (43 codes up to 15 bits, then 0x77 = 119 of 16 bits).
const uint8_t kChromaAcBits[16] = {0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77};
const uint8_t kChromaAcValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
    0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62,
    0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
    0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94,
    0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3,
    0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2,
    0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa};

inline int be16(const uint8_t* p) { return (p[0] << 8) | p[1]; }

// Each writer returns the bytes it needs; with a null out it only measures.
int put(uint8_t* out, int at, const uint8_t* bytes, int n) {
    // The count returned does not depend on out, so a measuring pass and a writing pass with the
    // same arguments agree byte for byte.
    if (out) memcpy(out + at, bytes, static_cast<size_t>(n));
    return n;
}

// values must already be in zig-zag order. The length 0x43 = 67 covers itself (2), the table byte
// (1) and 64 values; with the marker the segment takes 69 bytes. A table byte of 0 or 1 has a zero
// high half, which declares 8-bit entries.
int frame_build_jpeg_dqt(uint8_t* out, int table, const uint8_t* values) {
    const uint8_t head[5] = {0xFF, 0xDB, 0x00, 0x43, static_cast<uint8_t>(table)};
    int n = put(out, 0, head, 5);
    return n + put(out, n, values, 64);
}

int frame_build_jpeg_dri(uint8_t* out, int interval) {
    const uint8_t seg[6] = {0xFF, 0xDD, 0x00, 0x04, static_cast<uint8_t>(interval >> 8),
                            static_cast<uint8_t>(interval)};
    return put(out, 0, seg, 6);
}

// The length is 2 for itself, 1 for the class and number byte, 16 counts and the values: 31 for 12
// values, 181 for 162. Its high byte is fixed at 0, so count may not exceed 236. The class goes in
// the high half of the next byte, so chroma AC (class 1, number 1) becomes 0x11.
int frame_build_jpeg_dht(uint8_t* out, int cls, int number, const uint8_t* bits, const uint8_t* values,
                         int count) {
    const uint8_t head[5] = {0xFF, 0xC4, 0x00, static_cast<uint8_t>(16 + count + 3),
                             static_cast<uint8_t>(number + 16 * cls)};
    int n = put(out, 0, head, 5);
    n += put(out, n, bits, 16);
    return n + put(out, n, values, count);
}

// Tables a frame with Q >= 128 may omit after sending them once.
constexpr int kInbandTablesBytes = 128;
constexpr int kMinPacket = 20;  // RTP header and the JPEG main header

}  // namespace

// Fills 64 luma entries, then 64 chroma entries, both in zig-zag order, ready for the DQT writer.
// A q outside 1 to 99 is clamped first.
void frame_build_jpeg_make_tables(int q, uint8_t tables[128]) {
    const int factor = q < 1 ? 1 : (q > 99 ? 99 : q);
    // The scale is a percentage: q 25 gives 200, q 50 gives 100 and q 75 gives 50, so the first
    // luma entry 16 becomes 32, 16 or 8.
    const int scale = factor < 50 ? 5000 / factor : 200 - factor * 2;
    for (int i = 0; i < 64; ++i) {
        int lq = (kLumaQuant[kZigzag[i]] * scale + 50) / 100;
        int cq = (kChromaQuant[kZigzag[i]] * scale + 50) / 100;
        // Both limits are reached: at q 99 the scale is 2 and (16 * 2 + 50) / 100 is 0, which is
        // not a valid divisor; at q 10 the scale is 500 and 99 grows to 495, too large for a byte.
        tables[i] = static_cast<uint8_t>(lq < 1 ? 1 : (lq > 255 ? 255 : lq));
        tables[64 + i] = static_cast<uint8_t>(cq < 1 ? 1 : (cq > 255 ? 255 : cq));
    }
}

// Takes 605 bytes, or 611 with a restart interval. tables holds 128 bytes, luma first.
// frame_build_mjpeg calls this twice, first with a null out to learn the size, so what is written
// may depend only on the arguments.
int frame_build_jpeg_headers(uint8_t* out, int type, int width, int height, int restart_interval,
                             const uint8_t* tables) {
    int n = 0;
    const uint8_t soi[2] = {0xFF, 0xD8};
    n += put(out, n, soi, 2);
    // Null must be passed on as null: an offset added to it would look like a real buffer to
    // put().
    n += frame_build_jpeg_dqt(out ? out + n : nullptr, 0, tables);
    n += frame_build_jpeg_dqt(out ? out + n : nullptr, 1, tables + 64);
    if (restart_interval != 0) n += frame_build_jpeg_dri(out ? out + n : nullptr, restart_interval);
    // Height comes before width, high byte first: 480 is 01 E0. Bit 64 of type only signals
    // restart markers and is masked off, so types 0 and 64 give luma sampling 0x21 (4:2:2) and the
    // others 0x22 (4:2:0). Both chroma components use quantization table 1.
    const uint8_t sof[19] = {0xFF, 0xC0, 0x00, 0x11, 0x08,
                             static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                             static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 0x03,
                             0x00, static_cast<uint8_t>((type & ~64) == 0 ? 0x21 : 0x22), 0x00,
                             0x01, 0x11, 0x01,
                             0x02, 0x11, 0x01};
    n += put(out, n, sof, 19);
    n += frame_build_jpeg_dht(out ? out + n : nullptr, 0, 0, kLumaDcBits, kDcValues, 12);
    n += frame_build_jpeg_dht(out ? out + n : nullptr, 1, 0, kLumaAcBits, kLumaAcValues, 162);
    n += frame_build_jpeg_dht(out ? out + n : nullptr, 0, 1, kChromaDcBits, kDcValues, 12);
    n += frame_build_jpeg_dht(out ? out + n : nullptr, 1, 1, kChromaAcBits, kChromaAcValues, 162);
    // The component numbers 0, 1 and 2 must match those in the frame header above. Luma uses
    // Huffman tables 0, both chroma components tables 1 (0x11).
    const uint8_t sos[14] = {0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x00, 0x00, 0x01, 0x11, 0x02, 0x11, 0x00, 0x3F, 0x00};
    n += put(out, n, sos, 14);
    return n;
}

// Handles one packet per call and writes only that packet's share of the image: headers before the
// first scan bytes, an end marker after the last if needed. Every refusal leaves out untouched and
// *out_len at 0.
int frame_build_mjpeg(frame_build_t* b, const rtp_packet_t* packet, uint8_t* out, int room, int* out_len) {
    *out_len = 0;
    const uint8_t* pl;
    int n;
    if (!packet || !packet->data || packet->length < kMinPacket ||
        frame_build_rtp_payload(packet->data, packet->length, &pl, &n) != 0 || n < 8)
        return FRAME_BUILD_BAD;
    const int offset = (pl[1] << 16) | (pl[2] << 8) | pl[3];
    const int type = pl[4];
    const int q = pl[5];
    // Sizes travel in units of 8 pixels, so 240 means 1920 and the largest possible size is 2040.
    const int width = pl[6] * 8, height = pl[7] * 8;
    int pos = 8;
    int restart = 0;
    if (type >= 64 && type <= 127) {  // restart marker header
        if (pos + 4 > n) return FRAME_BUILD_BAD;
        // Only the interval is used; the other two bytes of this header are skipped.
        restart = be16(pl + pos);
        pos += 4;
    }
    const bool last = rtp_packet_get_marker(packet) != 0;
    int header_bytes = 0;
    const uint8_t* tables = nullptr;
    bool inband = false;
    if (offset == 0) {
        if (width == 0 || height == 0) return FRAME_BUILD_BAD;
        if (q >= 128) {
            if (pos + 4 > n) return FRAME_BUILD_BAD;
            const int precision = pl[pos + 1];
            const int length = be16(pl + pos + 2);
            pos += 4;
            if (length > 0) {
                // 16-bit tables do not fit the 8-bit DQT segments written here.
                if (precision != 0 || length < kInbandTablesBytes || pos + length > n) return FRAME_BUILD_BAD;
                // Still points into the packet; the copy into b waits until the room check has
                // passed. A length above 128 is skipped in full, but only the first 128 bytes are
                // used.
                tables = pl + pos;
                inband = true;
                pos += length;
            } else if (b->jpeg_inband_valid) {
                tables = b->jpeg_inband_tables;
            } else {
                return FRAME_BUILD_BAD;
            }
        } else {
            if (q == 0) return FRAME_BUILD_BAD;  // reserved
            // Q below 128: the tables follow from Q alone and are never sent.
            if (b->jpeg_q_made != q) {
                frame_build_jpeg_make_tables(q, b->jpeg_q_tables);
                b->jpeg_q_made = q;
            }
            tables = b->jpeg_q_tables;
        }
        // Measuring pass; nothing is written yet.
        header_bytes = frame_build_jpeg_headers(nullptr, type, width, height, restart, tables);
    } else if (!b->jpeg_open) {
        return FRAME_BUILD_BAD;  // the image's first packet (and its headers) is missing
    }
    // Not negative, because each step that moved pos was checked against n.
    const int scan = n - pos;
    // Decoders need the end-of-image marker; RTP carries only the scan data.
    const bool has_eoi = scan >= 2 && pl[n - 2] == 0xFF && pl[n - 1] == 0xD9;
    const int eoi = last && !has_eoi ? 2 : 0;
    // For example, a first and only packet with 1000 scan bytes, no restart interval and no end
    // marker needs 605 + 1000 + 2 = 1607 bytes.
    const int need = header_bytes + scan + eoi;
    // Leaves before jpeg_open and the stored in-band tables change, so the same packet can be
    // offered again with more room.
    if (need > room) return FRAME_BUILD_NO_ROOM;
    uint8_t* o = out;
    if (offset == 0) {
        if (inband) {
            // Kept for later images whose table header has length 0.
            memcpy(b->jpeg_inband_tables, tables, kInbandTablesBytes);
            b->jpeg_inband_valid = 1;
            tables = b->jpeg_inband_tables;
        }
        o += frame_build_jpeg_headers(o, type, width, height, restart, tables);
        // Lets the packets with a nonzero offset through from here on.
        b->jpeg_open = 1;
    }
    memcpy(o, pl + pos, static_cast<size_t>(scan));
    o += scan;
    if (eoi) {
        o[0] = 0xFF;
        o[1] = 0xD9;
    }
    *out_len = need;
    return FRAME_BUILD_OK;
}
