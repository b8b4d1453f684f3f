// The pool of frame ring buffers: hands rings out by exact size and takes them back
// for reuse, so opening and closing streams does not allocate large areas again and
// again. A ring is freed only once its writer has given it back and its last reader has
// let go: at shmbuf_mng_uninit, or when given back after it. Also the video ring size ladder
// and the frame writer that maps the RTSP client's frame types to ring frame types.
#pragma once

#include "shm_buf.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct shmbuf_mng_node {
    int32_t in_use;  // 1 handed out, 0 free
    int32_t size;
    shm_buf_t *shmbuf;
    struct shmbuf_mng_node *next, *prev;
} shmbuf_mng_node_t;

int shmbuf_mng_init(void);
// Ends the pool: rings given back are freed, those still handed out are freed when their
// owner gives them back (shmbuf_mng_free), so an owner may reset and give back its rings
// after this as before. A ring a reader still follows goes when that reader detaches
// (shm_buf_remove_reader).
int shmbuf_mng_uninit(void);

// A ring of exactly size bytes: a free one (no reader still attached) or a new one;
// null on failure. The ring keeps what it held; reset it before use.
shm_buf_t *shmbuf_mng_alloc(int size);
// Gives the ring back; it is handed out again only once every reader has detached (after
// shmbuf_mng_uninit it is freed then instead). Null, unknown or already free rings change
// nothing; the ring must not be used after it was given back. Returns 0.
int shmbuf_mng_free(shm_buf_t *shmbuf);
int shmbuf_mng_reset(shm_buf_t *shmbuf);

int shmbuf_mng_set_video_info(shm_buf_t *shmbuf, int mediatype, int bps, int fps, int width, int height);
int shmbuf_mng_get_video_info(shm_buf_t *shmbuf, int *mediatype, int *bps, int *fps, int *width, int *height);

// Data size of a video ring for a picture size; -1 when width or height is not positive.
int shmbuf_mng_calc_video_size(int width, int height);
#define SHMBUF_MNG_AUDIO_SIZE_LAN 65536
#define SHMBUF_MNG_AUDIO_SIZE_CLOUD 524288

// Writes one frame of the RTSP client (frame_type: rtsp_frame_type) into the ring.
// Returns the ring's result: 0 stored, SHM_ERR_TOO_BIG (frame larger than the ring,
// logged), -1 null ring or bad frame. Unknown types are logged and stored as a dummy.
int shmbuf_mng_put_frame(shm_buf_t *shmbuf, const uint8_t *data, int len, int frame_type, double timestamp);
// The ring frame type for an RTSP client frame type (SHM_FRAME_DUMMY when unknown).
int shmbuf_mng_map_frame_type(int rtsp_frame_type);

// Number of rings the pool holds (handed out or free).
int shmbuf_mng_count(void);
// Number of rings handed out and not given back, those kept past the pool's end included.
int shmbuf_mng_in_use(void);

#ifdef __cplusplus
}
#endif
