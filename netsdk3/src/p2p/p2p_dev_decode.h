// The decode manager of a cloud device's live stream: a video decoder on the device's video
// ring and, once listening is switched on, an audio decoder on its audio ring, whose
// pictures, audio and stream events reach the caller's tStreamCallback. Pictures and
// events arrive on the video decoder's thread, audio on the audio decoder's; a callback
// must not delete its own manager.
#pragma once

#include "Vex_Types.h"
#include "p2p_dev_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define P2P_DECODE_AUDIO_PERIOD_MS 25  // audio decoder period until the stream tells better

// A manager for dev's live stream (no decoder yet), recorded in dev; null for a null
// argument or no memory. The callback record is copied.
tP2pDevDecodeMng *p2p_dev_decode_create(tP2pDev *dev, const tStreamCallback *callback);
// Takes the manager out of its device, deletes its decoders (waiting for their threads) and
// frees it. 0, or -1 for null.
int p2p_dev_decode_delete(tP2pDevDecodeMng *mng);
// Runs (1) or pauses (0) the video decoder, made on first use. The decoder's start result;
// -1 for null or when the decoder cannot be made.
int p2p_dev_decode_play_video(tP2pDevDecodeMng *mng, int flag);
// Runs (1) or pauses (0) the audio decoder, made by the first run. A run before the stream's
// first audio frame waits for the ring that frame brings (a pause meanwhile withdraws it).
// The decoder's start result (0 while it waits); -1 for null, or when no decoder exists or
// can be made.
int p2p_dev_decode_play_audio(tP2pDevDecodeMng *mng, int flag);
// JPEG of the next picture into path: 0, or -1 (also before the first play_video).
int p2p_dev_decode_capture_jpg(tP2pDevDecodeMng *mng, const char *path);
// Hands code to fnEvent from the video decoder's thread, between its pictures: 0, or -1
// (null, before the first play_video, or once that thread has ended).
int p2p_dev_decode_post_event(tP2pDevDecodeMng *mng, int code);
// New audio period (ms) for the running audio decoder and any made later; attaches the
// device's current audio ring. 1, or -1 for null.
int p2p_dev_decode_reset_audio(tP2pDevDecodeMng *mng, int ms);

#ifdef __cplusplus
}
#endif
