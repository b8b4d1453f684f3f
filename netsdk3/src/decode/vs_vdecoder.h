// Video decoder: follows one video ring on its own scheduler thread ("vs_vdecoder"),
// decodes H.264 / H.265 with libavcodec and hands every picture (YUV 4:2:0, 8 bits),
// every device text frame and the stream-state texts to its owner. Also takes JPEG
// snapshots of the next decoded picture.
#pragma once

#include <stdint.h>

#include "shm_buf.h"

#ifdef __cplusplus
extern "C" {
#endif

// "Playing" comes once per opened codec, just before its first picture: a stream whose
// source refused to send, or sends nothing, is never said to play.
#define VS_DECODER_TEXT_PLAYING "TYPE=KVT_PLAYING"
#define VS_DECODER_TEXT_STREAMERR "TYPE=KVT_STREAMERR"

// kind 0: a picture (text null; planes / linesizes: four entries, Y U V and an unused
// fourth; width and height of the decoded picture). kind 1: a text (planes null, 0 x 0).
typedef void (*vs_decoder_picture_cb)(int kind, const char *text, uint8_t **planes, int *linesizes, void *user,
                                      int width, int height);
// Asks the owner to attach its current ring again (vs_decoder_set_shmbuf).
typedef void (*vs_decoder_get_shmbuf_cb)(void *user);

typedef struct tVideoDecCallback {
    vs_decoder_picture_cb fnPicture;
    vs_decoder_get_shmbuf_cb fnGetShmbuf;
    void *user;
} tVideoDecCallback;

typedef struct tVideoDecMng tVideoDecMng;

// Asked on every tick of a running decoder, before it reads its ring: the failure of the
// stream's source that stands now, as a number of its own for each failure (0: none).
typedef uint32_t (*vs_decoder_failure_cb)(void *user);

int vs_decoder_init(void);
// Stops every video decoder: its thread and its frame threads end, the pictures they still
// hold are dropped, and no callback comes any more; its owner still deletes it. New decoders
// are refused until the next vs_decoder_init.
int vs_decoder_uninit(void);

tVideoDecMng *vs_create_decoder(const tVideoDecCallback *callback);
// Watches the stream's source with failure (user: the callback record's), set before the
// decoder first starts. Each new failure reaches the owner once as VS_DECODER_TEXT_STREAMERR,
// after the pictures its ring still held, also when the ring carries no error text of its
// own (a source that failed before its description or before its first picture); an error
// text the ring carries for a failure already reported is not handed on a second time, and
// no "playing" comes while a failure stands. 0, -1 without decoder.
int vs_decoder_watch_failure(tVideoDecMng *decoder, vs_decoder_failure_cb failure);
// flag 1 runs, 0 pauses. The first call starts the 32 ms tick; -1 when it cannot be made.
int vs_start_decoder(tVideoDecMng *decoder, int flag);
// After the return no callback comes and no ring is read. From inside the decoder's own
// callback the decode under way ends after that callback, and the thread and the decoder
// go on the finisher (vs_finisher.h) then; nothing the owner frees meanwhile is used. 0.
int vs_delete_decoder(tVideoDecMng *decoder);
// Attaches the ring (null detaches) on the decoder thread; the decoder counts itself as
// the ring's reader while attached. A different ring closes the codec, which reopens on it.
int vs_decoder_set_shmbuf(tVideoDecMng *decoder, shm_buf_t *shmbuf);
// JPEG of the next decoded picture into path. Waits for the outcome (at most
// VS_DECODER_CAPTURE_WAIT_MS): 0 written, -1 refused (null, empty or too long path, a
// request pending), not written or no picture in time. Called on the decoder's own
// thread (from a callback) it only queues the request and returns 0.
#define VS_DECODER_CAPTURE_WAIT_MS 3000
int vs_decoder_capture_jpg(tVideoDecMng *decoder, const char *path);
// 1 while a snapshot request waits for its picture, 0 when none does; -1 without decoder.
int vs_decoder_capture_pending(tVideoDecMng *decoder);
// 1 on the decoder's own thread (inside one of its callbacks), 0 on another; -1 without
// decoder or once its thread has ended.
int vs_decoder_on_own_thread(tVideoDecMng *decoder);
// Seconds of the last decoded frame (0 when not positive); -1 without decoder or ring.
double vs_decoder_get_current_timestamp(tVideoDecMng *decoder);
int vs_decoder_modify_timeinter(tVideoDecMng *decoder, int ms);
int vs_decoder_seek_latest_iframe(tVideoDecMng *decoder);
int vs_decoder_set_start_at_first_iframe(tVideoDecMng *decoder);
// Runs fn(user) on the decoder's thread after what is queued there, without waiting (at once
// when called on that thread): what an owner hands its callbacks from there comes between
// pictures, never beside one. 0; -1 once the thread has ended.
int vs_decoder_post(tVideoDecMng *decoder, void (*fn)(void *user), void *user);

#ifdef __cplusplus
}
#endif
