// The decode manager of a LAN camera's live stream: a video decoder on the stream's video
// ring and, once listening is switched on, an audio decoder on its audio ring; pictures,
// audio and stream events reach the caller's tStreamCallback. Pictures and events come on
// the video decoder's thread, audio on the audio decoder's; a callback must not delete its
// own manager (deletion waits for those threads).
//
// The manager holds a link on its camera record from create to delete, so the record (and
// the rings it hands out) outlives every decoder thread that asks it for a ring.
#pragma once

#include "Vex_Types.h"
#include "ipc_dev_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tIPCDevDecodeMng tIPCDevDecodeMng;

// A manager for stream streamType (0 main, 1 sub) of dev, without decoders yet; null for a
// null device or callback record, or no memory. The callback record is copied.
tIPCDevDecodeMng *ipc_dev_decode_create(tIPCDev *dev, int streamType, const tStreamCallback *callback);
// Deletes the decoders (waiting for their threads), gives the link back and frees the
// manager. 0, or -1 for null.
int ipc_dev_decode_delete(tIPCDevDecodeMng *mng);
// Runs (1) or pauses (0) the video decoder, made on first use: the decoder's start result,
// or -1 for null or when the decoder cannot be made.
int ipc_dev_decode_play_video(tIPCDevDecodeMng *mng, int flag);
// Runs (1) or pauses (0) the audio decoder, made by the first run, attaching the stream's
// current audio ring at every run: the decoder's start result, or -1 for null, without an
// audio decoder, or when the stream has no audio ring (yet). A run before the description
// brought the ring is kept: listening starts once it has come, unless a pause withdrew it.
int ipc_dev_decode_play_audio(tIPCDevDecodeMng *mng, int flag);
// JPEG of the next picture into path: 0, or -1 (null, before the first play_video, failure).
int ipc_dev_decode_capture_jpg(tIPCDevDecodeMng *mng, const char *path);
// Hands code to fnEvent from the video decoder's thread, between its pictures: 0, or -1
// (null, before the first play_video, or once that thread has ended).
int ipc_dev_decode_post_event(tIPCDevDecodeMng *mng, int code);
// The stream's start failed: reported as the stream's failure, once, with its stream error
// from the video decoder's thread (unless the session's failure is reported in its place).
void ipc_dev_decode_start_failed(tIPCDevDecodeMng *mng);

#ifdef __cplusplus
}
#endif
