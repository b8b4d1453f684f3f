// The decode manager of an ONVIF device's live stream: a video decoder on the stream's
// video ring and an audio decoder on its audio ring; pictures, audio and stream events reach
// the caller's tStreamCallback. Pictures and events come on the video decoder's thread,
// audio on the audio decoder's; a callback must not delete its own manager.
//
// The manager holds a link on the device record from create to delete.
#pragma once

#include "Vex_Types.h"
#include "onvif_types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tOnvifDevDecodeMng tOnvifDevDecodeMng;

// A manager for stream streamType (0 main, 1 sub) of dev, without decoders yet; null for a
// null device or callback record, or no memory. The callback record is copied.
tOnvifDevDecodeMng *onvif_dev_decode_create(tOnvifDev *dev, int streamType, const tStreamCallback *callback);
// Deletes the decoders, gives the link back and frees the manager. 0, or -1 for null.
int onvif_dev_decode_delete(tOnvifDevDecodeMng *mng);
// Runs (1) or pauses (0) the video decoder, made on first use: its start result, or -1.
int onvif_dev_decode_play_video(tOnvifDevDecodeMng *mng, int flag);
// Runs (1) or pauses (0) the audio decoder, made by the first call; a run attaches the
// stream's current audio ring. Its start result, or -1 (null, no decoder, no audio ring yet).
// A run before the description brought the ring is kept until it comes, or a pause.
int onvif_dev_decode_play_audio(tOnvifDevDecodeMng *mng, int flag);
// JPEG of the next picture into path: 0, or -1.
int onvif_dev_decode_capture_jpg(tOnvifDevDecodeMng *mng, const char *path);
// Hands code to fnEvent from the video decoder's thread, between its pictures: 0, or -1
// (null, before the first play_video, or once that thread has ended).
int onvif_dev_decode_post_event(tOnvifDevDecodeMng *mng, int code);
// The stream's start failed: reported as the stream's failure, once, with its stream error
// from the video decoder's thread (unless the session's failure is reported in its place).
void onvif_dev_decode_start_failed(tOnvifDevDecodeMng *mng);
// Deletes both decoders and keeps the manager (a later play makes new ones). 0, or -1.
int onvif_dev_decode_stop(tOnvifDevDecodeMng *mng);

#ifdef __cplusplus
}
#endif
