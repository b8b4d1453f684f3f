// Frame ring buffer: carries the frames of one medium of one stream from its single
// writer to any number of in-process readers. All memory is taken at creation; writing
// and reading allocate nothing. Rings are handed out by the pool (shmbuf_mng).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SHM_BUF_MAX_FRAMES 360
#define SHM_BUF_BLK_SIZE 1024
#define SHM_BUF_SET_MAX 512  // largest VPS, SPS or PPS a ring (and every reader) holds
#define SHM_BUF_MAX_WATCHES 8

// Results of reads and writes.
#define SHM_ERR_PARAM (-1)
#define SHM_ERR_TOO_BIG (-2)    // frame larger than the whole data area
#define SHM_ERR_NOT_YET (-4)    // position not written yet
#define SHM_ERR_OVER_WRITE (-5) // position already overwritten

// Read positions besides serials (1, 2, ...).
#define SHM_POS_NEWEST 0
#define SHM_POS_NEWEST_GOP (-1)
#define SHM_POS_OLDEST_GOP (-2)

// Item types stored in a ring.
typedef enum shm_frame_type {
    SHM_FRAME_DUMMY = 0,
    SHM_FRAME_AUDIO = 1,  // audio frame, or a device text frame
    SHM_FRAME_VIDEO = 11,
    SHM_FRAME_VIDEO_KEY = 12,
    SHM_FRAME_H264_SPS = 20,
    SHM_FRAME_H264_PPS = 21,
    SHM_FRAME_H264_DROP = 22,
    SHM_FRAME_H265_VPS = 30,
    SHM_FRAME_H265_SPS = 31,
    SHM_FRAME_H265_PPS = 32,
    SHM_FRAME_H265_DROP = 33,
} shm_frame_type;

// One ring; its layout is the ring's own (shm_buf.cpp).
typedef struct shm_buf shm_buf_t;

// What a reader's callback receives. Pointers are valid only while the callback runs.
typedef struct shm_frame {
    int32_t result;  // 0 found, SHM_ERR_NOT_YET, SHM_ERR_OVER_WRITE
    int32_t mediatype;
    union {
        struct {
            int32_t bps, fps;
            int16_t width, height;
            const uint8_t *vpsdata;
            int32_t vpsdata_size;
            const uint8_t *spsdata;
            int32_t spsdata_size;
            const uint8_t *ppsdata;
            int32_t ppsdata_size;
        } video;  // frame_type >= 10
        struct {
            int32_t samplerate;  // 8000 when the ring has none
            uint8_t bits;        // 16 when the ring has none
            uint8_t channels;    // always 1
        } audio;  // frame_type < 10 and whenever nothing was found
    };
    const uint8_t *frame_data;
    int32_t frame_type;
    int32_t frame_size;
    double frame_timestamp;
    int32_t frame_serial;      // -1 when not found
    int32_t curframe_serial;   // the ring's newest serial at the time of the read
    int32_t reset_count;       // the ring's resets at the time of the read
} shm_frame_t;

typedef void (*shm_read_cb)(void *user, const shm_frame_t *frame);
typedef void (*shm_read_simple_cb)(void *user, int32_t frame_serial, const uint8_t *frame_data,
                                   int32_t frame_size, int32_t frame_type, double frame_timestamp);

// size: data area in bytes; null when below one block or out of memory.
shm_buf_t *shm_buf_create(int32_t size);
void shm_buf_destroy(shm_buf_t *ring);
int shm_buf_reset(shm_buf_t *ring);

int shm_buf_set_video_info(shm_buf_t *ring, int mediatype, int bps, int fps, int width, int height);
int shm_buf_set_audio_info(shm_buf_t *ring, int mediatype, int samplerate, int bits);
int shm_buf_get_video_info(shm_buf_t *ring, int *mediatype, int *bps, int *fps, int *width, int *height);
int shm_buf_get_audio_info(shm_buf_t *ring, int *mediatype, int *samplerate, int *bits);

// Sets longer than SHM_BUF_SET_MAX are cut to it; a length of 0 or less leaves that set.
int shm_buf_set_vpsspspps(shm_buf_t *ring, int profile_level, const uint8_t *vps, int vps_len,
                          const uint8_t *sps, int sps_len, const uint8_t *pps, int pps_len);
int shm_buf_set_spspps(shm_buf_t *ring, int profile_level, const uint8_t *sps, int sps_len,
                       const uint8_t *pps, int pps_len);
// Caller buffers take SHM_BUF_SET_MAX bytes each; any buffer may be null to skip that set.
int shm_buf_get_vpsspspps(shm_buf_t *ring, uint8_t *vps, int *vps_len, uint8_t *sps, int *sps_len,
                          uint8_t *pps, int *pps_len);
int shm_buf_get_spspps(shm_buf_t *ring, uint8_t *sps, int *sps_len, uint8_t *pps, int *pps_len);

// 0 stored, SHM_ERR_TOO_BIG, SHM_ERR_PARAM (null ring, negative length, null data).
int shm_buf_write(shm_buf_t *ring, const uint8_t *data, int len, int frame_type, double timestamp);

// Calls callback with what was found at position, unless the writer holds the ring
// (then nothing is called and the reader tries again later).
void shm_buf_read_frame(shm_buf_t *ring, int position, shm_read_cb callback, void *user);
int shm_buf_read_frame_simple(shm_buf_t *ring, int position, shm_read_simple_cb callback, void *user);

// Reader attachment count: a reader that follows a ring adds itself while attached,
// so the pool never hands the ring to another stream under it. Return the new count.
int shm_buf_add_reader(shm_buf_t *ring);
int shm_buf_remove_reader(shm_buf_t *ring);
int shm_buf_reader_count(shm_buf_t *ring);
// The owner lets go of a ring whose writer has stopped: freed now when no reader is
// attached, else by the shm_buf_remove_reader that detaches the last one (the ring must
// not be used after that call). Readers still attached go on reading what it holds.
void shm_buf_destroy_when_unread(shm_buf_t *ring);

// Times the ring was reset (each reset starts a new stream); -1 for null.
int shm_buf_get_reset_count(shm_buf_t *ring);

// Size of the data area as given at creation, in bytes; -1 for null.
int shm_buf_get_data_size(shm_buf_t *ring);
// Blocks of SHM_BUF_BLK_SIZE bytes in the data area and how many are free; -1 for null.
int shm_buf_get_blocks(shm_buf_t *ring, int *total, int *free_blocks);
// Serial of the newest frame (0 while empty); -1 for null.
int shm_buf_get_newest_serial(shm_buf_t *ring);
// The profile-level id; 0 while the parameter sets are not learned; -1 for null.
int shm_buf_get_profile_level(shm_buf_t *ring);

// Write watches: a reader that keeps up with the writer is told of every stored item and
// every reset instead of finding out at its next tick. fn(user) runs on the writer's
// thread after the ring is released, with no lock of the ring held; it must return quickly
// (queuing work for the reader's own thread is what it is for). Once shm_buf_remove_watch
// has returned, fn is neither running nor called again for it (a removal from inside a
// watch of the same ring waits for the other writers' notices only).
// 0, or -1 for a null ring or function, or when SHM_BUF_MAX_WATCHES are taken.
typedef void (*shm_watch_cb)(void *user);
int shm_buf_add_watch(shm_buf_t *ring, shm_watch_cb fn, void *user);
// 0, or -1 when that watch is not registered.
int shm_buf_remove_watch(shm_buf_t *ring, shm_watch_cb fn, void *user);

#ifdef __cplusplus
}
#endif
