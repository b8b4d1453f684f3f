// Records of the camera (IPC) device layer: the login record the layers share, the camera
// record that is also the handle of a logged-in camera or NVR channel, and the device session
// that binds one RTSP client session to one stream of it.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include "shm_buf.h"

#ifdef __cplusplus
extern "C" {
#endif

struct VRTSPCliSession;

#define IPC_DEV_TEXT_LEN 64
#define IPC_DEV_URL_LEN 128
#define IPC_DEV_STREAMS 2  // 0 main stream, 1 sub stream
#define IPC_DEV_CHANNEL_MIN (-1)
#define IPC_DEV_CHANNEL_MAX 64

// Login record of the device layers (also the ONVIF layer's).
typedef struct tDevLoginParam {
    int32_t channel;             // -1 the device itself, 0 or more a channel of an NVR
    char address[IPC_DEV_TEXT_LEN];  // dotted IPv4
    char key[IPC_DEV_TEXT_LEN];      // device ID (for a channel: the NVR's ID)
    int32_t port;                // RTSP port
    char user[IPC_DEV_TEXT_LEN];
    char password[IPC_DEV_TEXT_LEN];
    int32_t rtspOption;          // 0 RTP interleaved on the RTSP connection, else RTP over UDP
} tDevLoginParam;

// Session kinds: the owner's device type.
enum { IPC_DEV_KIND_CAMERA = 0, IPC_DEV_KIND_ONVIF = 3 };

// Stream states of a session, as the state query reports them.
enum {
    IPC_DEV_STATE_CONNECTED = 0,  // stream description received
    IPC_DEV_STATE_NOT_YET = 1,
    IPC_DEV_STATE_CONNECT_FAILED = 2,
    IPC_DEV_STATE_AUTH_FAILED = 3,
    IPC_DEV_STATE_TIMEOUT = 4,
    IPC_DEV_STATE_OTHER = 5,      // any other failure, also a refused play
};

// One stream of a camera on one RTSP client session.
typedef struct tIPCDevSession {
    int32_t kind;               // IPC_DEV_KIND_*; other kinds write nothing into the rings
    void *owner;                // tIPCDev or tOnvifDev: both begin with channel, address, key
    int32_t stream;             // 0 main, 1 sub
    shm_buf_t *video;           // null until the stream description arrived
    shm_buf_t *audio;           // null when the stream has no audio
    struct VRTSPCliSession *rtsp_sess;  // null when none
    pthread_mutex_t lock;       // the fields below, the rings and the RTSP session pointer
    int32_t state;              // IPC_DEV_STATE_*; read and written atomically
    // Wakes a command waiting for its turn or its reply, and a close waiting for its users.
    pthread_cond_t cond;
    // Under lock. Users keep the RTSP session open (a close waits for them, none is held
    // across it); one VXP command runs at a time. No lock is held while a command waits for
    // the RTSP thread, which may be calling back.
    int32_t users;
    int32_t cmdBusy;
    int32_t closing;            // no command starts; also read atomically by the callbacks
    // A close asked for on the session's own thread while a command used it: that thread
    // reads the command's answer, so the close cannot wait there; the last user closes it.
    struct VRTSPCliSession *closeLater;
    // A close asked for from inside the RTSP session's own callback (or left to the last
    // user) is carried out later, and a delete meanwhile is carried out after that close.
    int32_t closeDeferred;
    int32_t deletePending;
    // This session's own number, never 0 and never shared with another session of the
    // process: the stream's decoder tells one failure from the next by it.
    uint32_t serial;
} tIPCDevSession;

struct tIPCDevSetup;

// A logged-in camera or NVR channel; the handle the camera device classes hold.
typedef struct tIPCDev {
    int32_t channel;
    char address[IPC_DEV_TEXT_LEN];
    char key[IPC_DEV_TEXT_LEN];  // registry key: device ID, or "%s_NVRIPC_%d" for a channel
    int32_t port;
    char user[IPC_DEV_TEXT_LEN];
    char password[IPC_DEV_TEXT_LEN];
    int32_t rtspOption;
    char url[IPC_DEV_STREAMS][IPC_DEV_URL_LEN];
    tIPCDevSession *session[IPC_DEV_STREAMS];
    int32_t linkCount;           // changed only atomically
    // Shared by everyone who uses the sessions, exclusive while a reconnect or the teardown
    // swaps them out, so nobody uses a session that is being deleted.
    pthread_rwlock_t sessLock;
    // The login's first set-up of the sessions, or a reconnect's, under way.
    struct tIPCDevSetup *setup;
    // Set (atomically) when the layer's shutdown closed the sessions: the record lives on
    // only for the holders that still give their links back.
    int32_t ended;
} tIPCDev;

#ifdef __cplusplus
}
#endif
