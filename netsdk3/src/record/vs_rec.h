// Recording of a live stream: reads the stream's video ring (and its audio ring, when
// there is one) on a thread of its own ("mp4 record") and writes the frames into an MP4
// file of the repairable layout. H.264 and H.265 video, G.711 audio stored as u-law.
// The file is created once the stream carries its size and parameter sets.
#pragma once

#include "vs_base_types.h"
#include "shm_buf.h"

// One recording; its fields are the recorder's own.
typedef struct tRecordMng tRecordMng;

// Starts and stops the module scheduler "vs_record" that carries the stops. The stop
// also closes every recording still running (its file complete, as at a stop) and ends
// its thread before it returns, so that no recording reads a ring after it; their handles
// stay valid until their own vs_stop_record_mp4, which then only frees them.
int vs_rec_init(void);
int vs_rec_uninit(void);

// Handle, or null for a missing video ring, a path of more than 255 characters, a recorder
// that is not started or no memory. callback may be null; its codes are the eRecordEvent values, called on the
// recording's thread. After a code that closed the file the handle must still be stopped.
tRecordMng *vs_start_record_mp4(const char *path, shm_buf_t *video, shm_buf_t *audio, const tRecordCallback *callback);
// Queues the stop; the file is closed and the handle freed on the recorder's threads (a
// recording the recorder's stop closed already is freed at once). The callback is silenced
// before this returns: a report under way on the recording's thread is waited for, unless
// this is called from it. 0; -1 when nothing was stopped: a handle that is not a recording
// (any more), or a stop that could not be queued (the recording then goes on, still
// reporting, and may be stopped again).
int vs_stop_record_mp4(tRecordMng *handle);

// Pictures written into the file so far and pictures lost because the recording fell
// behind its ring (each loss is also reported as RECORD_EVENT_PICTURES_LOST). Readable
// from any thread until the stop; 0, or -1 for a null handle.
int vs_rec_get_picture_counts(tRecordMng *handle, int *written, int *lost);

// Tests: queues fn(user) on the recording's thread, in order with its reads, the way a
// slow disk or a loaded machine holds a recording up. 0, or -1 without that thread.
int vs_rec_run_on_thread(tRecordMng *handle, void (*fn)(void *user), void *user);

// Free space of the file's volume in megabytes (0 when unknown).
double vs_rec_get_free_disk_mb(const char *path);
