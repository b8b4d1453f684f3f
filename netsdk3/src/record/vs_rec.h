// Recording of a live stream: reads the stream's video ring (and its audio ring, when
// there is one) on a thread of its own ("mp4 record") and writes the frames into an MP4
// file of the repairable layout. H.264 and H.265 video, G.711 audio stored as u-law.
// The file is created once the stream carries its size and parameter sets.
#pragma once

#include "vs_base_types.h"
#include "shm_buf.h"

// Starts and stops the module scheduler "vs_record" that carries the stops.
int vs_rec_init(void);
int vs_rec_uninit(void);

// Handle, or null for a missing video ring, a path of more than 255 characters or no
// memory. callback may be null; its codes are the eRecordEvent values, called on the
// recording's thread. After a code that closed the file the handle must still be stopped.
void *vs_start_record_mp4(const char *path, shm_buf_t *video, shm_buf_t *audio, const tRecordCallback *callback);
// Queues the stop and returns at once (0, or -1 without the module scheduler); the file
// is closed and the handle freed on the recorder's threads.
int vs_stop_record_mp4(void *handle);

// Free space of the file's volume in megabytes (0 when unknown).
double vs_rec_get_free_disk_mb(const char *path);
