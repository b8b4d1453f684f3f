// One stream of a camera on one RTSP client session: opens and plays it, turns the stream
// description into the stream's ring buffers (taken from the pool), writes every frame into
// them, turns the session's failures into a small state number and a stream-error text frame,
// and carries VXP command texts inside the RTSP connection with a time-out.
//
// The frame and exception callbacks run on the RTSP library's session thread; everything else
// is called from the owner's threads. The owner serialises open, play, close and delete.
#pragma once

#include "ipc_dev_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Size of the zeroed stream-error text frame written into the video ring.
#define IPC_DEV_STREAMERR_FRAME_SIZE 256
// Poll step while a VXP command waits; a reply wakes the waiter at once.
#define IPC_DEV_VXP_STEP_MS 50

// A new session (state 1) with its RTSP client session; when the RTSP session cannot be
// created the record is still returned, and its open fails. Null when out of memory.
tIPCDevSession *ipc_dev_session_create(int kind, int stream);
// The same, with the RTSP session's no-new-frames time-out set to avTimeoutMs.
tIPCDevSession *ipc_dev_session_create_ex(int kind, int stream, int avTimeoutMs);

// Starts connecting (rtspOption 0: RTP interleaved on the RTSP connection). The RTSP open's
// result (0 or more), or -1: the RTSP session is then dropped and the state shows the failure.
int ipc_dev_session_open(tIPCDevSession *s, const char *url, const char *user, const char *password,
                         int rtspOption);
// Plays from the start, open-ended. -1 (state 5) when the RTSP session refuses.
int ipc_dev_session_play(tIPCDevSession *s);
// Stops the RTSP session (no callback runs after it) and gives the rings back, once its
// users are done; on the session's own thread, while a command uses it, the last user
// stops it (the session writes nothing more meanwhile). 0, -1 for null.
int ipc_dev_session_close(tIPCDevSession *s);
// Keeps s's RTSP session open for a caller that drops the owner's lock before it waits
// (a command): a close waits for it. -1 (nothing kept) for null or when s is closing.
int ipc_dev_session_use(tIPCDevSession *s);
// Gives a use back; s may be freed by it when it was closed and deleted meanwhile.
void ipc_dev_session_unuse(tIPCDevSession *s);
// Frees a closed session; one whose close was carried out later (asked for from inside its
// RTSP session's own callback, or left to its last user) is freed once that close is done.
// 0, -1 for null.
int ipc_dev_session_delete(tIPCDevSession *s);

// The audio ring when kind is not 0, else the video ring; null before the description.
shm_buf_t *ipc_dev_session_get_shmbuf(tIPCDevSession *s, int kind);
// IPC_DEV_STATE_*; IPC_DEV_STATE_NOT_YET for null.
int ipc_dev_session_get_state(const tIPCDevSession *s);
// The session's serial once its state shows a failure (2 to 5), else 0; 0 for null.
uint32_t ipc_dev_session_failure(const tIPCDevSession *s);
// Video values of the RTSP session. 0, or -1 without RTSP session.
int ipc_dev_session_get_video_info(tIPCDevSession *s, int *mediaType, int *bitRate, int *frameRate,
                                   int *width, int *height);

// Sends one VXP command in the RTSP connection and waits up to timeoutMs for the answer,
// which is copied zero-terminated into reply (cut to replySize bytes). 0 only when the
// camera answered; -1 when the session is not connecting or connected, the request was
// refused, the time-out ran out or the session failed while waiting (reply then empty).
int ipc_dev_session_do_vxpcmd(tIPCDevSession *s, const char *cmd, char *reply, int replySize,
                              int timeoutMs);

// Points in a session where a test learns how far a thread got; none is set in the program.
typedef struct ipc_dev_session_test_hooks {
    // A close waits for the users of s (a command), under s's lock: the hook must not wait.
    void (*awaiting_users)(tIPCDevSession *s);
} ipc_dev_session_test_hooks;
// hooks (null for none) must stay valid until replaced.
void ipc_dev_session_set_test_hooks(const ipc_dev_session_test_hooks *hooks);

// The sessions of a camera or ONVIF record sit behind the record's session lock: shared by
// everyone who uses them, exclusive while a login, reconnect or teardown swaps them in or
// out. It is never held while a session opens or closes (both wait for an RTSP thread). The
// lock prefers writers, so a swap does not starve behind callers that keep sending
// commands or reading states on other threads.
void ipc_dev_sessions_lock_init(pthread_rwlock_t *lock);
// Takes the record's sessions out under the exclusive lock, then closes and deletes them
// outside it: closing waits for the RTSP threads, which may read the record meanwhile.
void ipc_dev_sessions_drop(tIPCDevSession *session[IPC_DEV_STREAMS], pthread_rwlock_t *lock);
// Puts sessions opened outside the lock in place of the record's (which are none) under the
// exclusive lock.
void ipc_dev_sessions_put(tIPCDevSession *session[IPC_DEV_STREAMS], tIPCDevSession *const fresh[IPC_DEV_STREAMS],
                          pthread_rwlock_t *lock);

#ifdef __cplusplus
}
#endif
