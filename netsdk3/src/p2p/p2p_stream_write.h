// Frames of the cloud library into a stream's rings, shared by live streams and playbacks:
// the rings are made on the first frames and replaced when the picture size, the codec or
// the audio format changes, and whoever reads them is told of a new ring.
#pragma once

#include <stdint.h>

#include <vector>

#include "linkv_stream.h"
#include "shm_buf.h"

// The rings of one stream and the formats that decide when they are replaced: pointers to
// the owner's own fields, whose lock the caller holds.
struct P2pRingOwner {
    shm_buf_t **video, **audio;
    int32_t *width, *height, *codec;
    int32_t *audioRate, *audioBits, *audioForm;
    bool playback;  // a playback keeps its audio ring on a picture change and logs as one
    // Told of a new ring (the old one is already back in the pool); may be null.
    void (*newVideoRing)(void *owner, shm_buf_t *ring);
    void (*newAudioRing)(void *owner, shm_buf_t *ring, int periodMs);
    void *owner;
};

// Audio frame: PCM is stored as A-law, A-law as it is; other forms are dropped.
void p2p_write_audio(const P2pRingOwner &o, const LinkV_Frame *f, double ts);
// A PCM16 frame's whole samples, copied (the library's bytes need not be aligned for 16-bit
// reads): a trailing odd byte is half a sample and left out, so a frame of one byte has none.
std::vector<int16_t> p2p_pcm_samples(const LinkV_Frame *f);
// Video frame: a key frame's parameter sets and picture (making or replacing the ring as its
// SPS says), or a picture without key (dropped while no ring exists).
void p2p_write_video(const P2pRingOwner &o, const LinkV_Frame *f, double ts);
// Gives a ring back to the pool and clears the pointer.
void p2p_drop_ring(shm_buf_t **ring);

// Where a key frame's parameter sets are, and the picture after them.
struct P2pKeySets {
    int vpsOffset = 0, vpsLength = 0;
    int spsOffset = 0, spsLength = 0;
    int ppsOffset = 0, ppsLength = 0;
    int width = 0, height = 0, fps = 0;
    int body = 0;  // first byte after the last set
};
// Finds the sets a key frame of the codec needs and reads the picture size from its SPS.
// false (logged) when a set is missing or the size unreadable.
bool p2p_key_sets(const LinkV_Frame *f, bool h265, P2pKeySets *out);
