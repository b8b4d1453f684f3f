// The camera (IPC) device layer: one record per logged-in LAN camera or camera channel of an
// NVR, shared by key between its users with a link count, each with two live RTSP sessions
// (main and sub stream) whose frames land in ring buffers. It also starts the RTSP client
// library and the ring-buffer pool for the whole SDK.
//
// Links: every login takes one (the first creates the record), every stream start one, a
// reconnect one while it runs; logout and stream close give one back; the last one tears the
// record down.
#pragma once

#include "ipc_dev_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define IPC_DEV_RTSP_THREADS 16
#define IPC_DEV_UNINIT_MAX_RECORDS 1024

// 0, or 1 when the layer already runs (nothing done); -1 when the RTSP client's threads
// cannot be started (nothing is left running).
int ipc_dev_sdk_init(void);
// Closes every record's sessions (the records stay for their holders), stops the library and
// the pool. 0.
int ipc_dev_sdk_uninit(void);

// Finds the record of the login's key or creates it and starts connecting its two streams.
// *dev receives the record whenever one exists (also when a session step failed: then -1,
// and the caller still logs out). -1 without record for bad arguments, a channel outside
// -1..64 or a key too long for its field.
int ipc_dev_login(const tDevLoginParam *login, tIPCDev **dev);
// The same, with each RTSP session's no-new-frames time-out set to avTimeoutMs.
int ipc_dev_login_ex(const tDevLoginParam *login, tIPCDev **dev, int avTimeoutMs);
// Gives one link back, also after ipc_dev_sdk_uninit (the last one frees the record). 0,
// -1 for null.
int ipc_dev_logout(tIPCDev *dev);

// Takes a link and plays stream 0 (main) or 1 (sub). -1 (link given back) when it fails.
int ipc_dev_start_stream(tIPCDev *dev, int streamType);
// Gives the stream's link back; the stream keeps running while the record lives. 0 or -1.
int ipc_dev_close_stream(tIPCDev *dev, int streamType);

// The video (kind 0) or audio (kind 1) ring of a stream; null before its description.
shm_buf_t *ipc_dev_get_shmbuf(tIPCDev *dev, int stream, int kind);
// IPC_DEV_STATE_* of a stream; 1 when the session does not exist, 5 for a null or foreign
// record and for a record whose sessions the layer's shutdown ended.
int ipc_dev_get_state(tIPCDev *dev, int stream);
// The failure of a stream's session as its decoder reports it: the session's serial while
// its state shows a failure, else 0 (also while no session exists). Logs nothing: the
// decoder asks on every tick.
uint32_t ipc_dev_stream_failure(tIPCDev *dev, int stream);
// A VXP command in the main stream's RTSP session (ipc_dev_session_do_vxpcmd).
int ipc_dev_do_vxpcmd(tIPCDev *dev, const char *cmd, char *reply, int replySize, int timeoutMs);

// Replaces both sessions with new ones opened with the login's values and plays both. The
// record keeps the key and channel it is registered under. The last play's result, or -1.
// -1 also for a record the layer's stop ended.
int ipc_dev_stream_reconnect(tIPCDev *dev, const tDevLoginParam *login);
void ipc_dev_add_link(tIPCDev *dev);

// Points in the layer's stop, a login, a command and a record's release where a test holds a
// thread; none is set in the program.
typedef struct ipc_dev_test_hooks {
    void (*stopping)(void);           // the stop begins, before it looks for its records
    void (*unlisted)(tIPCDev *dev);   // a record's last link went, before its sessions close
    void (*logging_in)(void);         // a login found the layer running, before it takes the registry's lock
    void (*commanding)(tIPCDev *dev); // a command let the session lock go, before it runs in the session
} ipc_dev_test_hooks;
// hooks (null for none) must stay valid until replaced.
void ipc_dev_set_test_hooks(const ipc_dev_test_hooks *hooks);

#ifdef __cplusplus
}
#endif
