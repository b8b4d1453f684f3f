// Talk-back to a LAN camera: a plain TCP connection to the camera's port 8004 over which the
// caller's raw audio (16-bit PCM, 8000 Hz, mono) is written as it comes, with no framing.
// Nothing is read from the camera. The socket is non-blocking so a slow camera never stalls
// the caller's audio thread: audio the socket cannot take at once is dropped, in whole
// samples, so the camera never reads the stream out of step.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define LAN_TALK_PORT 8004
#define LAN_TALK_SAMPLE_BYTES 2             // one 16-bit sample
#define LAN_TALK_SEND_BUFFER 163840         // absorbs short stalls of the camera
#define LAN_TALK_CONNECT_TIMEOUT_MS 3000    // an unreachable camera fails in this time

typedef struct tLanTalk {
    char address[32];  // dotted IPv4, at most 31 characters
    int32_t port;
    int32_t socket;    // -1: no socket
    // Bytes of a sample the socket took only in part; written before the next block.
    uint8_t tail[LAN_TALK_SAMPLE_BYTES];
    int32_t tail_len;
} tLanTalk;

// Connects to address:port within LAN_TALK_CONNECT_TIMEOUT_MS; null when the address is bad,
// nothing listens or the camera does not answer in time.
tLanTalk *lan_talk_open(const char *address, int port);

// Writes one block of whole samples. 0 when the whole block went out. Otherwise a socket
// error code (socket_code of socket_base.h): 11 (would block) when the socket took the
// block only in part or not at all (the rest is dropped, never half a sample), 32 when the
// camera closed the connection. -1 for a null handle, a handle without socket, null data
// or a negative length.
int lan_talk_send(tLanTalk *talk, const void *data, int length);

// Closes the connection and frees the handle; a null handle is ignored. Returns 0.
int lan_talk_close(tLanTalk *talk);

#ifdef __cplusplus
}
#endif
