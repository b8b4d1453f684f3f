// Talk to a cloud device: the microphone's 16-bit PCM, encoded as G.711 A-law, sent over a
// talk channel of the cloud library. A channel is usable once the library reports it ready
// and the talk format was accepted.
#pragma once

#include <stdint.h>

#include "p2p_dev_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// PCM bytes encoded into one library send (the A-law of one send is half of it).
#define P2P_TALK_PCM_CHUNK 4096

// Result of p2p_dev_talk_send besides 0 (sent) and -1 (failed or the channel failed).
#define P2P_TALK_NOT_READY 1  // the channel is not ready yet: nothing was sent

// Opens a talk channel to dev; null (logged) when it cannot be opened.
tP2pDevTalkMng *p2p_dev_talk_create(tP2pDev *dev);
// Sends bytes of PCM (any length; sent in pieces of P2P_TALK_PCM_CHUNK). 0 sent,
// P2P_TALK_NOT_READY, or -1 (bad arguments, a send the library refused, or a channel whose
// talk format was refused).
int p2p_dev_talk_send(tP2pDevTalkMng *talk, const uint8_t *pcm, int bytes);
// Closes the channel and frees the record, after callbacks still running for it. 0 or -1.
int p2p_dev_talk_delete(tP2pDevTalkMng *talk);

// The library reported the channel ready: sets its talk format (called by the event path).
void p2p_dev_talk_on_ready(tP2pDevTalkMng *talk);

#ifdef __cplusplus
}
#endif
