// Feeds a sequence of RTP packets to a frame builder of one media type
// (FUZZ_MEDIA_TYPE). Input: packets each preceded by a 16-bit length, as
// interleaved frames carry them; a first byte picks the picture width.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "frame_build.h"

namespace {

void sink(void*, const uint8_t* data, int length, int, double) {
    // Touch every delivered byte so a bad length shows up under ASan.
    volatile uint8_t x = 0;
    for (int i = 0; i < length; ++i) x ^= data[i];
    (void)x;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int pool = rtp_packet_pool_init(32);
    (void)pool;
    if (size < 1) return 0;
    const int widths[4] = {0, 1280, 1920, 3840};
    frame_build_t* b = frame_build_create(FUZZ_MEDIA_TYPE, widths[data[0] & 3], 0, 1);
    frame_build_set_clock_rate(b, (data[0] & 4) ? 44100 : 0);
    size_t pos = 1;
    while (pos + 2 <= size) {
        size_t n = (static_cast<size_t>(data[pos]) << 8) | data[pos + 1];
        pos += 2;
        if (n > size - pos) n = size - pos;
        rtp_packet_t* p = rtp_packet_pool_take();
        if (n <= RTP_PACKET_DATA_SIZE && (n & 1)) {
            memcpy(p->storage, data + pos, n);  // own storage, as from UDP
            p->data = p->storage;
        } else {
            p->data = const_cast<uint8_t*>(data + pos);  // borrowed, as interleaved
        }
        p->length = static_cast<int32_t>(n);
        p->kind = RTP_PACKET_RTP;
        frame_build_input(b, p, sink, nullptr);
        pos += n;
    }
    frame_build_free(b);
    return 0;
}
