// Live streams of the flat device interface: one stream handle is the live view of one
// stream (main or sub) of a logged-in device, delivering decoded pictures, decoded audio
// and stream events to the caller's tStreamCallback. Ownership and stale handles follow
// the rules of Vex_Devcie.h, and so do calls from callbacks.
//
// Threads: fnVideo and fnEvent never run at the same time (pictures and stream events come
// from the stream's video decoder thread, snapshot outcomes and a failed start from the
// stream's own worker, one after the other); fnAudio runs on the audio decoder's thread.
// None of them runs on the caller's thread, and none runs after Vex_DevStream_Close or
// Vex_Device_UnInit has returned. A callback must not close its own stream (refused) and
// must not wait for a thread that is closing it or shutting the SDK down.
#pragma once

#include "Vex_Types.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vex_device_s *VexDevHandle;
typedef struct vex_stream_s *VexStreamHandle;

// The stream object of the device's kind, not opened: no stream is started, no decoder made
// and no callback will ever run for it; nothing holds it but the caller's own reference
// (none for the device object; the device's layer record is kept as by an opened stream).
// The caller gives it back with Vex_DevStream_Close; EnableAudio does nothing on it and a
// snapshot is never written. Null as for Vex_DevStream_Open: NVRs ("nvr can't play stream"), kinds
// without streams, or a null or stale device ("devHandle null ptr").
VexStreamHandle Vex_DevStream_New(VexDevHandle device);
// Opens stream streamType (0 main, 1 sub; for cloud devices the requested quality) of a
// logged-in device with a copy of callbacks: the object of Vex_DevStream_New, opened, holding
// one caller reference. The stream keeps the device's layer record while it lives, so it
// outlives the device's logout. The handle comes back also when the stream then fails:
// failures arrive as fnEvent code 1, those of a LAN camera's, NVR channel's or ONVIF device's
// stream at once, after the pictures that came before: a start the device refused, a
// connection or authentication refused, an error status to any request of the stream's
// opening, and a connection that failed before the open (the device's state shows it). Code 0
// comes just before the first picture, never on a connection that failed. A failed connection
// stays failed: the caller renews it with Vex_Dev_Reconnect (or a logout and a new login), and
// the streams still open on the device play again. The open does not renew it: the connection
// is the device's, shared by all its streams, and renewing it would hold the caller's thread.
// Null for NVRs ("nvr can't play stream"), kinds without streams, a null callback record, a
// null or stale device ("devHandle null ptr"), or after Vex_Device_UnInit ("Vex_DevStream_Open
// refused: the SDK is shut down"). A cloud device's stream is asked of the platform on the
// cloud layer's thread: the call returns at once, from inside any callback as from any thread.
VexStreamHandle Vex_DevStream_Open(VexDevHandle device, int streamType, const tStreamCallback *callbacks);
// Gives the caller's reference back; the last one stops the decoders and gives the stream
// back to the device. It waits for the stream's callbacks under way on other threads, as
// long as they take, and for a snapshot in progress (at most about 3 s). 1; 0 for a null or
// stale handle ("streamhandle null ptr"), from inside one of the stream's own callbacks at any
// depth of nesting, and where the wait for its callbacks would close a cycle (see
// Vex_Devcie.h, "Callbacks that wait for each other"): nothing done.
int Vex_DevStream_Close(VexStreamHandle stream);
// Starts (the first time: creates) or stops the audio decoder, which calls fnAudio; a
// stream without audio gives none. 1; 0 for a null or stale handle, and where its wait for
// the stream's decoders would close a cycle (see Vex_Devcie.h; nothing switched).
int Vex_DevStream_EnableAudio(VexStreamHandle stream, int on);
// Asks for the next decoded picture as a JPEG file at path and returns at once: the outcome
// arrives as fnEvent STREAM_EVENT_SNAPSHOT_WRITTEN or STREAM_EVENT_SNAPSHOT_FAILED, one per
// accepted request. A request made while another is pending is answered with
// STREAM_EVENT_SNAPSHOT_FAILED. 1 accepted; 0 for a null or empty path, a request that
// could not be queued, a null or stale handle, or after Vex_Device_UnInit (logged).
int Vex_DevStream_CaptureJpg(VexStreamHandle stream, const char *path);

#ifdef __cplusplus
}
#endif
