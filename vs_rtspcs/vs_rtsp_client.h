// The RTSP client library as the device SDK sees it: a fixed pool of scheduler
// threads ("rtspclient00" to "rtspclient15"), sessions placed on them in turn, and
// flat calls that either change the session record directly (open, settings) or
// hand the work to the session's own thread (play, pause, requests, cancel, close).
//
// Every call may be made from any thread. Integer results: 0 success, -1 failure.
// Every callback runs on the session's thread.
#pragma once

#include <stdint.h>

#include "media_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// One RTSP conversation with a camera or recorder; the handle is opaque.
typedef struct VRTSPCliSession VRTSPCliSession;
// One caller request (device command or parameter request); a handle for cancelling.
typedef struct rtsp_trans rtsp_trans;

// State of a session (rtsp_client_get_state).
typedef enum rtsp_client_state {
    RTSP_CLIENT_STATE_CLOSED = 0,      // closed or failed
    RTSP_CLIENT_STATE_CREATED = 1,     // the only state in which it can be opened
    RTSP_CLIENT_STATE_CONNECTING = 2,  // socket exists, connect issued
    RTSP_CLIENT_STATE_CONNECTED = 3,   // DESCRIBE and SETUPs run in this state
    RTSP_CLIENT_STATE_READY = 4,       // set up, or paused
    RTSP_CLIENT_STATE_PLAYING = 5,
} rtsp_client_state;

// First failure of a session (rtsp_client_get_last_error, exception callback).
typedef enum rtsp_client_error {
    RTSP_CLIENT_ERR_NONE = 0,
    RTSP_CLIENT_ERR_CONNECT = 1,      // the connect failed or did not complete
    RTSP_CLIENT_ERR_AUTH = 2,         // a 401 after the request was resent with credentials
    RTSP_CLIENT_ERR_TIMEOUT = 3,      // DESCRIBE, SETUP or PLAY unanswered within its time-out
    RTSP_CLIENT_ERR_ALIVE = 4,        // keep-alives unanswered, or no new video frame
    RTSP_CLIENT_ERR_NO_CSEQ = 6,      // a reply without CSeq
    RTSP_CLIENT_ERR_UNEXPECTED = 7,   // a reply to a method the session does not expect
    RTSP_CLIENT_ERR_PROTOCOL = 8,     // refused request, bad description, unparsable data
    RTSP_CLIENT_ERR_RECV = 9,         // reading failed or the peer closed the connection
    RTSP_CLIENT_ERR_SEND = 10,        // writing buffered request bytes failed
} rtsp_client_error;

// A whole frame: data valid only during the call; time in seconds (0 for the
// description text, type 0, and the alarm text, type 30).
typedef void (*rtsp_client_frame_cb)(void *user, const uint8_t *data, int32_t length,
                                     rtsp_frame_type frame_type, double time);
// The session's first error; called at most once per session.
typedef void (*rtsp_client_except_cb)(void *user, rtsp_client_error error);
// The reply body of a caller request (valid only during the call) with timed_out 0;
// or null with timed_out 1 when no usable reply came (time-out, or the device
// refused the request with an error status).
typedef void (*rtsp_client_trans_cb)(void *user, const char *body, int timed_out);

// Kinds of rtsp_client_do_parameter.
enum { RTSP_CLIENT_GET_PARAMETER = 0, RTSP_CLIENT_SET_PARAMETER = 1 };
// Transport flag of rtsp_client_open_session.
enum { RTSP_CLIENT_TRANSPORT_UDP = 0, RTSP_CLIENT_TRANSPORT_TCP = 1 };

// ---- Library ---------------------------------------------------------------------

// -1 for a count of 0 or below, when already initialised, or when a session thread cannot
// be started (the threads started are stopped again); counts above 16 are cut.
int rtsp_client_lib_init(int thread_num);
// Sessions must have been closed before. Result of destroying the packet pool; -1 (nothing
// done) on a client thread.
int rtsp_client_lib_uninit(void);
void rtsp_client_lib_dbgon_scheduler(void);
void rtsp_client_lib_dbgoff_scheduler(void);

// ---- Sessions --------------------------------------------------------------------

// Null when the library is not initialised.
VRTSPCliSession *rtsp_client_create_session(rtsp_client_frame_cb frame_cb,
                                            rtsp_client_except_cb except_cb, void *user);
// Only in state 1. transport: 1 RTP interleaved on the RTSP connection, 0 RTP over UDP.
int rtsp_client_open_session(VRTSPCliSession *session, const char *url, const char *user,
                             const char *password, int transport);
// start and end in seconds (npt); end 0 means open-ended. A negative start sends no Range:
// a paused session resumes where it paused.
#define RTSP_CLIENT_PLAY_RESUME (-1.0)
int rtsp_client_play_session(VRTSPCliSession *session, double start, double end);
int rtsp_client_pause_session(VRTSPCliSession *session);
// After the return no callback of the session runs again and the handle is gone.
// From inside one of the session's own callbacks the stop is carried out once that
// callback has returned; no further callback is made.
int rtsp_client_close_session(VRTSPCliSession *session);
// The same, then closed(user) once the stop is carried out: before the return (0), or, from
// inside one of the session's own callbacks, on the session's thread after that callback has
// returned (1): an owner frees there what the code that called back still uses. -1 for a
// null or already closed session (closed is not called).
int rtsp_client_close_session_then(VRTSPCliSession *session, void (*closed)(void *), void *user);
// No-new-frames time-out while playing (default 6000 ms).
int rtsp_client_set_avdata_timeout(VRTSPCliSession *session, int ms);

// ---- Caller requests -------------------------------------------------------------

// A device command ("CMD * RTSP/1.0", Accept "TEXT/VXP"). Null in states 0 and 1.
rtsp_trans *rtsp_client_do_vxpcmd(VRTSPCliSession *session, const char *text,
                                  rtsp_client_trans_cb callback, void *user, int timeout_ms);
// kind 0 GET_PARAMETER, 1 SET_PARAMETER (Content-Type "application/param"); any
// other kind is refused (null).
rtsp_trans *rtsp_client_do_parameter(VRTSPCliSession *session, const char *text, int kind,
                                     rtsp_client_trans_cb callback, void *user, int timeout_ms);
// After the return the request's callback is never called.
void rtsp_client_undo_vxpcmd(VRTSPCliSession *session, rtsp_trans *trans);
void rtsp_client_undo_parameter(VRTSPCliSession *session, rtsp_trans *trans);

// ---- Readers of values learned so far ------------------------------------------

rtsp_client_state rtsp_client_get_state(VRTSPCliSession *session);
rtsp_client_error rtsp_client_get_last_error(VRTSPCliSession *session);
// Outputs may be null.
int rtsp_client_get_video_info(VRTSPCliSession *session, int *media_type, int *bit_rate,
                               int *frame_rate, int *width, int *height);
int rtsp_client_get_audio_info(VRTSPCliSession *session, int *media_type, int *bit_rate);
// Each area must hold 256 bytes; the lengths are required. A store always holds at
// least its start code 00 00 00 01.
int rtsp_client_get_vpsspspps(VRTSPCliSession *session, uint8_t *vps, int *vps_length,
                              uint8_t *sps, int *sps_length, uint8_t *pps, int *pps_length);
// Frame rate measured on the video track; 30 without a session or track.
int rtsp_client_get_real_fps(VRTSPCliSession *session);
// "videoframerate", "videoframes" and "audioframes" of a recording's description.
int rtsp_client_get_record_stream_info(VRTSPCliSession *session, double *videoframerate,
                                       int *videoframes, int *audioframes);

#ifdef __cplusplus
}
#endif
