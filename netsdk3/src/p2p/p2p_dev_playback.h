// Playback of a cloud device's recordings through the cloud library: the device's own
// recordings by time range (local) or a file of the platform's cloud storage (cloud, played
// as an HLS address). Frames go into the playback's own rings, paced by their time stamps
// for cloud files, and reach the caller's tStreamCallback through a video and an audio
// decoder, with pause, speed, seek, position and snapshot. Also the record queries, and
// downloads of a recording into an MP4 file.
#pragma once

#include <stdint.h>

#include "Vex_Types.h"
#include "p2p_dev_types.h"
#include "shm_buf.h"

#ifdef __cplusplus
extern "C" {
#endif

#define P2P_FILE_NAME_LEN 256
#define P2P_RECORD_MAX 512
// Longest wait of the library's thread for one frame's time: a longer step (a gap in the
// recording, a slow speed) is shortened to it.
#define P2P_PACE_MAX_WAIT_MS 800

enum { P2P_VOD_LOCAL = 0, P2P_VOD_CLOUD = 1 };

typedef struct tP2pPlaybackRequest {
    int32_t kind;                        // P2P_VOD_*
    char fileName[P2P_FILE_NAME_LEN];    // cloud: the file (at most 255 characters)
    int32_t recordType;
    int32_t startTime, endTime;          // seconds
    int32_t startOffset;                 // ms, passed to the library
} tP2pPlaybackRequest;

typedef struct tP2pPlaybackMng tP2pPlaybackMng;

// Starts playing the request; null (logged) for bad arguments, a device of another type,
// or a start the library refused (a cloud file it does not give out, a handle not opened).
tP2pPlaybackMng *p2p_dev_playback_create(tP2pDev *dev, const tStreamCallback *callback,
                                         const tP2pPlaybackRequest *request);
// Starts playing request on a playback that plays nothing (made by create, or stopped): the
// library's handle for it is opened and its frames flow into the playback's rings. 0; 1
// when the library refused the start (nothing plays); -1 for null arguments, a file name
// without its end, or a playback that is playing.
int p2p_dev_playback_start(tP2pPlaybackMng *playback, const tP2pPlaybackRequest *request);
// Ends the library's handle and waits for its callbacks; the rings go back to the pool and
// the formats are forgotten, the decoders stay (they show nothing new). 0 (also when nothing
// plays), -1 for null.
int p2p_dev_playback_stop(tP2pPlaybackMng *playback);
// Stops, deletes the decoders and frees. 0 or -1.
int p2p_dev_playback_delete(tP2pPlaybackMng *playback);
// 1 pauses, 0 resumes the library and the decoders. 0, or -1 for null.
int p2p_dev_playback_pause(tP2pPlaybackMng *playback, int flag);
// Runs (1) or pauses (0) the video decoder, made on first use; it takes the playback's ring
// whenever one exists, also one made before it. 0, or -1.
int p2p_dev_playback_play_video(tP2pPlaybackMng *playback, int flag);
// Runs (1) or pauses (0) the audio decoder, made by the first run. 0, or -1.
int p2p_dev_playback_play_audio(tP2pPlaybackMng *playback, int flag);
// JPEG of the next picture into path: 0, or -1 (also without a video decoder).
int p2p_dev_playback_capture_jpg(tP2pPlaybackMng *playback, const char *path);
// Time stamp of the last decoded picture in whole seconds; -1 for null or before one.
int p2p_dev_playback_get_now_pos(tP2pPlaybackMng *playback);
// The video (0) or audio (1) ring as it is now; null before the first frames.
shm_buf_t *p2p_dev_playback_get_shmbuf(tP2pPlaybackMng *playback, int audio);
// Speed -4 (slowest) to 4 (fastest), 0 normal; other values play at normal speed. At 2
// and above a cloud file stores key frames only. 0, or -1 for null.
int p2p_dev_playback_set_speed(tP2pPlaybackMng *playback, int speed);
// Plays from pos (seconds, on the request's time line) on; never waits for the playback to
// have started. 0, or -1 (null, or a cloud file that cannot be opened again).
int p2p_dev_playback_seek_to_pos(tP2pPlaybackMng *playback, int pos);

// The library's speed code of a speed (0 slowest to 8 fastest, 4 normal).
int p2p_dev_playback_speed_code(int speed);
// How long one step (ms between two frames' time stamps) lasts at a speed.
int p2p_stream_pace_delay(int step, int speed);

// ---- record queries ----
typedef struct tP2pRecordQuery {
    int32_t kind;  // P2P_VOD_CLOUD, anything else the device's own
    int32_t startTime, endTime;
    int32_t recordType;  // 1, 2, 3, anything else every type
} tP2pRecordQuery;

typedef struct tP2pRecordEntry {
    int32_t kind;
    char fileName[P2P_FILE_NAME_LEN];
    int32_t recordType;
    int32_t startTime, endTime;
    int32_t reserved;
} tP2pRecordEntry;

typedef struct tP2pRecordList {
    int32_t count;
    tP2pRecordEntry entry[P2P_RECORD_MAX];
} tP2pRecordList;

// Fills list with the recordings of the range, sorted by start time (entries that end before
// they start, or before the range, are left out). The count; -1 for bad arguments or a
// failed query; -2 for a device without cloud storage (a cloud query the platform answers
// with nothing).
int p2p_dev_playback_query(tP2pDev *dev, const tP2pRecordQuery *query, tP2pRecordList *list);

// ---- downloads ----
#define P2P_DOWNLOAD_FAILED (-1)
// percent: 100 once the whole recording is in a finished file; P2P_DOWNLOAD_FAILED when the
// file could not be made or written. Runs on the library's thread.
typedef void (*tP2pDownloadProgress)(void *user, int handle, int percent);

typedef struct tP2pDownload tP2pDownload;

// Downloads the request's recording into an MP4 file at path (at most 255 characters);
// null (logged) for bad arguments or a start the library refused.
tP2pDownload *p2p_dev_download_create(tP2pDev *dev, const tP2pPlaybackRequest *request, const char *path,
                                      tP2pDownloadProgress progress, void *user);
// Ends the download (a file not finished yet is closed as far as it got) and frees it. 0 or -1.
int p2p_dev_download_delete(tP2pDownload *download);

#ifdef __cplusplus
}
#endif
