// Records of the cloud device layer: a logged-in cloud device (or gateway channel), the
// registry record of a listed device, and the talk record.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include "shm_buf.h"

#ifdef __cplusplus
extern "C" {
#endif

#define P2P_DEV_ID_LEN 64

enum { P2P_DEV_TYPE_DEVICE = 0, P2P_DEV_TYPE_CHANNEL = 1 };

// Last video codec seen on a live stream.
enum { P2P_CODEC_NONE = -1, P2P_CODEC_H264 = 2, P2P_CODEC_H265 = 7 };
// Last audio form seen on a live stream.
enum { P2P_AUDIO_NONE = -1, P2P_AUDIO_PCM = 0, P2P_AUDIO_ALAW = 1 };

// Stream state: 0 playing (or not started), 4 after a stream error event.
enum { P2P_STREAM_OK = 0, P2P_STREAM_ERROR = 4 };

typedef struct tP2pDevDecodeMng tP2pDevDecodeMng;

// One logged-in cloud device or gateway channel.
typedef struct tP2pDev {
    int32_t devType;              // P2P_DEV_TYPE_*
    tP2pDevDecodeMng *decodeMng;  // the stream's decode manager, null when none
    int32_t vQuality;             // requested stream quality, -1 until set; under lock
    int32_t lastWidth, lastHeight;
    int32_t lastVideoCodec;       // P2P_CODEC_*
    int32_t lastAudioRate, lastAudioBits;
    int32_t lastAudioForm;        // P2P_AUDIO_*
    char iotId[P2P_DEV_ID_LEN];
    int32_t streamHandle;         // live stream of the library, 0 when none; atomic
    shm_buf_t *videoRing, *audioRing;
    int32_t streamState;          // P2P_STREAM_*; atomic
    // Guards the rings, the last formats, the quality, the decode manager and the stream's
    // start and stop against the library's threads and the decoders' ring requests.
    pthread_mutex_t lock;
    int32_t streamWanted;         // 1 from a start until its stop
    uint32_t startSeq;            // which start a queued opening belongs to
    // Registry key of the device: its iotId, or for a gateway channel the channel key.
    char regKey[P2P_DEV_ID_LEN + 32];
} tP2pDev;

// A device or gateway channel as the platform lists it; also the start of a cloud search
// result (same layout as its cloud fields).
typedef struct tP2pDevRecord {
    int32_t status;     // 1 online
    int32_t channel;    // -1 device; gateway: its sub-device count; channel: its number
    char iotId[P2P_DEV_ID_LEN];
    char id2[64];       // second identifier of the list entry, unchanged
    char id3[32];       // third identifier of the list entry, unchanged
    int32_t isGateway;  // 1 only for a gateway's own record
} tP2pDevRecord;

// A talk channel to a cloud device.
typedef struct tP2pDevTalkMng {
    struct tP2pDev *dev;
    int32_t ready;       // P2P_TALK_*; atomic
    int32_t talkHandle;  // atomic
} tP2pDevTalkMng;

enum { P2P_TALK_OPENING = 0, P2P_TALK_READY = 1, P2P_TALK_FAILED = -1 };

#ifdef __cplusplus
}
#endif
