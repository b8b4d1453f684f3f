// Packets and a frame collector for frame-builder tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "frame_build.h"
#include "rtsp_io.h"

namespace vs_test {

using Bytes = std::vector<uint8_t>;

struct RtpHeader {
    uint16_t seq = 1;
    uint32_t timestamp = 1000;
    bool marker = false;
    uint8_t payload_type = 96;
    uint32_t ssrc = 0x11223344;
    int csrc_count = 0;
    int extension_words = -1;  // -1: no extension
    int padding = 0;           // padding bytes, the count byte included
};

// Writes the parts in wire order: the fixed 12-byte header, CSRC entries, extension, payload,
// padding. Multi-byte fields go out high byte first. payload_type is or-ed in unmasked, so it must
// stay below 128 or it would set the marker bit.
inline Bytes make_rtp(const RtpHeader& h, const Bytes& payload) {
    Bytes p;
    // The top two bits hold RTP version 2, so with the defaults this byte is 0x80. The count field
    // has four bits while the loop below writes csrc_count entries, so keep csrc_count at 15 or
    // less.
    p.push_back(static_cast<uint8_t>(0x80 | (h.padding ? 0x20 : 0) | (h.extension_words >= 0 ? 0x10 : 0) |
                                     (h.csrc_count & 0x0F)));
    p.push_back(static_cast<uint8_t>((h.marker ? 0x80 : 0) | h.payload_type));
    p.push_back(static_cast<uint8_t>(h.seq >> 8));
    p.push_back(static_cast<uint8_t>(h.seq));
    for (int i = 3; i >= 0; --i) p.push_back(static_cast<uint8_t>(h.timestamp >> (8 * i)));
    for (int i = 3; i >= 0; --i) p.push_back(static_cast<uint8_t>(h.ssrc >> (8 * i)));
    for (int c = 0; c < h.csrc_count; ++c)
        for (int i = 0; i < 4; ++i) p.push_back(static_cast<uint8_t>(0xC0 + c));
    // Zero words still writes the four-byte extension header, with a length of 0; a negative count
    // leaves out both the header and the X bit.
    if (h.extension_words >= 0) {
        p.insert(p.end(), {0xBE, 0xDE, static_cast<uint8_t>(h.extension_words >> 8),
                           static_cast<uint8_t>(h.extension_words)});
        for (int i = 0; i < 4 * h.extension_words; ++i) p.push_back(0xEE);
    }
    p.insert(p.end(), payload.begin(), payload.end());
    // The last padding byte counts itself: padding 4 appends 0, 0, 0, 4, and padding 1 appends
    // just 1.
    if (h.padding) {
        for (int i = 0; i < h.padding - 1; ++i) p.push_back(0);
        p.push_back(static_cast<uint8_t>(h.padding));
    }
    return p;
}

struct Frame {
    Bytes data;
    int type;
    double time;
};

// One builder and everything it delivered.
class Collector {
public:
    explicit Collector(int media_type, int width = 0) {
        rtp_packet_pool_init(64);  // -1 when another test made it already
        builder_ = frame_build_create(media_type, width, 0, 1);
    }
    // The builder goes first, while big_ still holds the bytes that packets may point to.
    ~Collector() { frame_build_free(builder_); }
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    void feed(const Bytes& packet) {
        rtp_packet_t* p = rtp_packet_pool_take();
        if (packet.size() <= RTP_PACKET_DATA_SIZE) {
            memcpy(p->storage, packet.data(), packet.size());
            p->data = p->storage;
        } else {
            // Borrowed bytes, as interleaved frames from the session's buffer.
            big_.push_back(packet);
            p->data = big_.back().data();
        }
        p->length = static_cast<int32_t>(packet.size());
        p->kind = RTP_PACKET_RTP;
        frame_build_input(builder_, p, &Collector::on_frame, this);
    }
    // Stream of whole frames concatenated (what a file writer would store).
    Bytes joined() const {
        Bytes all;
        for (const auto& f : frames) all.insert(all.end(), f.data.begin(), f.data.end());
        return all;
    }
    frame_build_t* builder() { return builder_; }

    std::vector<Frame> frames;

private:
    // Copies the bytes, so a stored frame does not depend on the builder's buffer after the
    // callback.
    static void on_frame(void* self, const uint8_t* data, int length, int type, double time) {
        static_cast<Collector*>(self)->frames.push_back({Bytes(data, data + length), type, time});
    }
    frame_build_t* builder_;
    // Keeps borrowed packets alive as long as the collector. When this vector grows, the inner
    // vectors are moved, so pointers to their bytes stay good.
    std::vector<Bytes> big_;
};

}  // namespace vs_test
