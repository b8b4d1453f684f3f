// Playback of an NVR channel's recordings over RTSP
// (rtsp://<NVR>:554/media=<m>/channel=<c>&level=1), with position, seek and speed as
// parameter texts inside the session ("frametime", "seektime", "speed"), and the NVR's
// record search (command 225). Pictures and audio reach the caller's tStreamCallback; a
// failed session reaches fnEvent as the stream-error code.
#pragma once

#include <stdint.h>

#include "Vex_Types.h"
#include "nvr_dev_def.h"
#include "shm_buf.h"

typedef struct tNVRPlaybackMng tNVRPlaybackMng;

// What nvr_search_playback hands out: the count, then that many 12-byte items as the NVR
// sent them.
#define NVR_PLAYBACK_SEARCH_MAX_ITEMS 512
#define NVR_PLAYBACK_SEARCH_ITEM_LEN 12
typedef struct tNvrRecordList {
    int32_t count;
    uint8_t items[NVR_PLAYBACK_SEARCH_MAX_ITEMS][NVR_PLAYBACK_SEARCH_ITEM_LEN];
} tNvrRecordList;

// A playback of channel (0 .. channel count - 1) of the NVR, of media number media, opened
// and played at once; the NVR's address and credentials are copied. Null for a null NVR, a
// channel out of range, a URL too long for its 127 characters, or no memory.
tNVRPlaybackMng *nvr_dev_playback_open(tNVRDev *nvr, int channel, const tStreamCallback *callback, int media);
// Runs (1) or pauses (0) the decoders, each made on first use: their start result, or -1.
int nvr_dev_playback_play_video(tNVRPlaybackMng *pb, int run);
int nvr_dev_playback_play_audio(tNVRPlaybackMng *pb, int run);
// pause 1 pauses the pictures and the session, 0 goes on from where it paused. The
// session's result (0), or -1.
int nvr_dev_playback_pause(tNVRPlaybackMng *pb, int pause);
// The NVR's "frametime" (0 when its answer has none), or -1 when the session is not ready
// or gave no answer.
int nvr_dev_playback_get_pos(tNVRPlaybackMng *pb);
// 0, or -1 when the session is not ready, or the NVR refused or did not answer.
int nvr_dev_playback_seek(tNVRPlaybackMng *pb, int seekTime);
int nvr_dev_playback_set_speed(tNVRPlaybackMng *pb, int speed);
int nvr_dev_playback_capture_jpg(tNVRPlaybackMng *pb, const char *path);
// The audio (kind not 0) or video ring; null before the description or for null.
shm_buf_t *nvr_dev_playback_get_shmbuf(tNVRPlaybackMng *pb, int kind);
// Ends the session, deletes the decoders, gives the rings back. 0, or -1 for null.
int nvr_dev_playback_close(tNVRPlaybackMng *pb);
// Close and free; null is ignored. 0.
int nvr_dev_playback_delete(tNVRPlaybackMng *pb);

// Record search: the NVR's list for the caller's values and type code (0 all, 1 .. 4 the
// NVR's kinds, other none), copied into out. The number of items handed out (never more
// than NVR_PLAYBACK_SEARCH_MAX_ITEMS, nor more than the NVR counted), or -1 when the
// command failed (an answer without the items its count names among them) or an argument
// is null.
int nvr_search_playback(tNVRDev *nvr, int first, int second, int third, int typeCode, tNvrRecordList *out);
