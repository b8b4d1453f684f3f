// Frames from a camera go into the ring unchecked, and the ring looks inside them for
// parameter sets. Input: first byte picks H.264 or H.265 and the item type, the rest is
// split into frames at 0xFF 0xFE markers; every frame is written and then read back.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "media_types.h"
#include "shm_buf.h"

namespace {

void check(void *, const shm_frame_t *f) {
    if (f->result == 0 && f->frame_size > 0) {
        volatile uint8_t x = f->frame_data[0] ^ f->frame_data[f->frame_size - 1];
        (void)x;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    static shm_buf_t *ring = shm_buf_create(16 * 1024);
    shm_buf_reset(ring);
    shm_buf_set_video_info(ring, (data[0] & 1) ? MEDIA_TYPE_H265 : MEDIA_TYPE_H264, 0, 25, 320, 240);
    static const int types[] = {SHM_FRAME_VIDEO_KEY, SHM_FRAME_VIDEO, SHM_FRAME_AUDIO, SHM_FRAME_DUMMY,
                                SHM_FRAME_H264_SPS,  SHM_FRAME_H265_VPS, SHM_FRAME_H265_PPS};
    int type = types[(data[0] >> 1) % 7];
    size_t start = 1;
    for (size_t i = 1; i <= size; i++) {
        if (i == size || (i + 1 < size && data[i] == 0xFF && data[i + 1] == 0xFE)) {
            shm_buf_write(ring, data + start, (int)(i - start), type, 0);
            shm_buf_read_frame(ring, 0, check, nullptr);
            shm_buf_read_frame(ring, -1, check, nullptr);
            shm_buf_read_frame(ring, -2, check, nullptr);
            type = (type == SHM_FRAME_VIDEO_KEY) ? SHM_FRAME_VIDEO : SHM_FRAME_VIDEO_KEY;
            start = i + 2;
            i++;
        }
    }
    uint8_t a[SHM_BUF_SET_MAX], b[SHM_BUF_SET_MAX], c[SHM_BUF_SET_MAX];
    int la, lb, lc;
    shm_buf_get_vpsspspps(ring, a, &la, b, &lb, c, &lc);
    if (la > SHM_BUF_SET_MAX || lb > SHM_BUF_SET_MAX || lc > SHM_BUF_SET_MAX) __builtin_trap();
    return 0;
}
