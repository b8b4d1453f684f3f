// Everything the cloud library delivers through its two callbacks, routed by handle: live
// frames into a device's rings, stream events into text frames, talk readiness into the
// talk record. Owners of library handles (live streams, talk channels, playbacks,
// downloads) are found through a list of handle nodes.
#pragma once

#include <stdint.h>

#include "linkv_stream.h"
#include "p2p_dev_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// What owns a library handle.
enum {
    P2P_NODE_LIVE = 0,      // tP2pDev: its streamHandle
    P2P_NODE_PLAYBACK = 1,  // playback: its handle
    P2P_NODE_TALK = 2,      // tP2pDevTalkMng: its talkHandle
    P2P_NODE_DOWNLOAD = 3,  // download: its handle
};

typedef struct tVP2pStreamHandleNode tVP2pStreamHandleNode;

// Creates the node list and registers the two callbacks with the library. 0.
int p2p_stream_init(void);
// Frees every node and the list. 0.
int p2p_stream_uninit(void);

// Opens the owner's library handle with open(owner) and adds the node that routes the
// handle's frames and events to owner. The handle is stored in the owner before any
// callback can look for it, so its first frame or event is never lost. The handle (> 0),
// or what open returned, or -1 for a null argument or no memory.
int p2p_stream_node_add(int type, void *owner, int (*open)(void *owner));
// Opens the owner's handle anew (a seek reopening a file) and stores it in the node the
// owner already has, the same way. The handle, or -1 when the owner has no node.
int p2p_stream_node_reopen(void *owner, int (*open)(void *owner));
// Removes owner's node and releases, by type, what the owner holds for its handle: live
// streams and playbacks their rings (back to the pool), downloads their file.
// Waits until no callback still uses the owner, so the owner may be freed afterwards (a
// callback for the owner itself may call it: it waits for the others only, and the owner's
// callback must touch the owner no more once it returns). 0, or -1 for a null owner.
int p2p_stream_node_del(int type, void *owner);

// The library's callbacks (registered by p2p_stream_init).
int p2p_stream_on_data(int handle, const LinkV_Frame *frame);
int p2p_stream_on_event(int handle, int type, const char *msg, int msgLen, int user1, int user2);

// One live frame into the device's rings. 1 handled (also when dropped), -1 bad arguments.
int p2p_stream_live_frame(tP2pDev *dev, const LinkV_Frame *frame);

// Parameter sets inside a frame.
enum {
    P2P_SET_H264_SPS = 1,
    P2P_SET_H264_PPS = 2,
    P2P_SET_H265_VPS = 5,
    P2P_SET_H265_SPS = 6,
    P2P_SET_H265_PPS = 7,
};
// Finds the first set of kind behind a start code (three or four bytes): *offset is where
// its start code begins, *length runs to the next start code or the frame's end. 0, or -1
// when absent or the frame is too short.
int _p2p_stream_get_seq_pos(int kind, const uint8_t *data, int len, int *offset, int *length);

// Writes text as a device text frame into ring. The ring's result, -1 for a null ring.
int p2p_stream_put_text(const char *text, shm_buf_t *ring);

// Milliseconds one audio frame of bytes lasts at rate and bits, plus one: the audio
// decoder's period. 100 when any value is not positive or the frame is too short to
// measure; at most P2P_AUDIO_PERIOD_MAX.
#define P2P_AUDIO_PERIOD_MAX 10000
int p2p_stream_audio_interval(int rate, int bits, int bytes);

#ifdef __cplusplus
}
#endif
