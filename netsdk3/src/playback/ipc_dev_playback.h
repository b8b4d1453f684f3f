// Playback of an MP4 file on a camera's memory card over RTSP (rtsp://<camera>:554/<path>),
// with position, seek and speed as parameter texts inside the session ("videoframeno",
// "speed"). Pictures and audio reach the caller's tStreamCallback; a failed session reaches
// fnEvent as the stream-error code.
#pragma once

#include "Vex_Types.h"
#include "ipc_dev_types.h"
#include "shm_buf.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tIPCPlaybackMng tIPCPlaybackMng;

// A playback of path on the camera of dev (its address, user and password are copied), opened
// at once; the object is returned also when the open fails. Null for a null dev or no memory.
tIPCPlaybackMng *ipc_dev_playback_create(const tIPCDev *dev, const tStreamCallback *callback, const char *path);
// 0, or -1: null object, a path without ".mp4", a URL longer than its 127 characters, a
// session that cannot be opened (an object opens once; another file needs another object).
int ipc_dev_playback_open(tIPCPlaybackMng *pb, const char *path);
// Runs (1) or pauses (0) the video decoder, made on first use: 0, or -1.
int ipc_dev_playback_play_video(tIPCPlaybackMng *pb, int run);
// Runs (1) or pauses (0) the audio decoder, made by the first run: its start result, or -1.
int ipc_dev_playback_play_audio(tIPCPlaybackMng *pb, int run);
// pause 1 pauses the pictures and the session, 0 goes on from where it paused. The
// session's result (0), or -1 for a null object or no session.
int ipc_dev_playback_pause(tIPCPlaybackMng *pb, int pause);
// Seconds played (frame number / frame rate of the recording, 10 when it gave none), or -1
// when the session is not ready or gave no answer.
int ipc_dev_playback_get_pos(tIPCPlaybackMng *pb);
// Goes to seconds (as a frame number): 0, or -1 when not ready, refused or unanswered.
int ipc_dev_playback_seek(tIPCPlaybackMng *pb, int seconds);
int ipc_dev_playback_set_speed(tIPCPlaybackMng *pb, int speed);
// JPEG of the next picture: the decoder's result, -1 for null or without video decoder.
int ipc_dev_playback_capture_jpg(tIPCPlaybackMng *pb, const char *path);
// The audio (kind not 0) or video ring; null before the description or for null.
shm_buf_t *ipc_dev_playback_get_shmbuf(tIPCPlaybackMng *pb, int kind);
// Ends the session, deletes the decoders, gives the rings back. 0, or -1 for null.
int ipc_dev_playback_close(tIPCPlaybackMng *pb);
// Close and free; null is ignored. 0.
int ipc_dev_playback_delete(tIPCPlaybackMng *pb);

#ifdef __cplusplus
}
#endif
