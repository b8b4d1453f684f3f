// The flat device interface: the one door through which the program reaches every device.
// Start-up and shutdown, device handles (login, state, configuration, NVR commands, raw VXP
// text), search handles, talk-back, MP4 recording of live streams, firmware push, NVR text
// commands, the alarm callback and the cloud platform session. Live streams are declared
// in Vex_DevStream.h and the one-shot VXP sender in Vex_SendVxpcmd.h; both come with this
// header.
//
// Ownership. Every handle is an object with a reference count. The function that makes a
// handle gives the caller one reference: Vex_Dev_Login, Vex_Dev_LoginEx and
// Vex_Dev_OpenNvrChannel (device), Vex_SearchDev_Create (search), Vex_DevStream_Open
// (stream), Vex_Dev_TalkOpen (talk), Vex_Dev_UpdateCreate (push), Vex_Dev_StartRecord
// (recording); Vex_Dev_AddRef adds one more. The caller gives each one back exactly once:
// Vex_Dev_Logout, Vex_Dev_Release or Vex_Dev_Close; Vex_SearchDev_Release;
// Vex_DevStream_Close; Vex_Dev_TalkClose; Vex_Dev_UpdateFree; Vex_Dev_StopRecord. Every
// function that works on a handle holds a reference of its own while it runs, and a talk or
// push record holds one on its device, so an object is never destroyed under a running call
// or a record that uses it: it goes when the last reference goes. A giving-back that the
// caller does not hold a reference for is refused and changes nothing.
//
// Stale handles. Every handle is looked up among the live handles of its kind before it is
// used: a null handle, a handle the caller holds no reference on any more (even while a
// talk or push record still keeps the object), or a handle of another kind gives the
// function's null result (listed with each function) and is never touched.
// Device, search and stream handles are opaque values that are never handed out twice, so
// a stale one stays refused for the life of the process. Talk and push handles are the
// records themselves and recording handles the recorder's own; once gone, their values
// may come back for new ones, so a caller forgets those when it gives them back.
//
// Layer records. The device's layer record (camera, NVR, ONVIF or cloud record) lives from
// the login until the logout and, beyond it, as long as a stream, recording, talk channel
// or call still uses it: a logout on one thread never pulls it from under another.
//
// Threads. Every function may be called from any thread and returns on the caller's thread;
// those that talk to a device block for that exchange (bounds given below). Callbacks run
// on the SDK's threads, never the caller's, except the cloud search (kind 3), which reports
// before Vex_SearchDev_Start returns.
//
// Calls from inside a callback. Every give-back is carried out there (a logout, release or
// close of a device, a talk close, a recording's stop, a playback's close or deletion, the
// close of another stream, search or push), and nothing the calling thread still uses is
// freed before the callback has returned. Only the handle a callback reports on (its stream,
// search or push, at any depth of callbacks nested in each other) refuses its give-back
// there: that give-back promises no callback after it. Starts, stops and restarts are refused inside any callback with their failure and
// "<call> from a callback refused": Vex_Device_Init, Vex_Device_UnInit, Vex_Dev_Reconnect,
// Vex_Cloud_CreateSession, Vex_Cloud_CreateSessionByAuth and Vex_Cloud_Exit. A call that
// waits for a device's answer gets there the answer it gets on any thread: no callback runs
// on a thread that reads answers (the alarms come on a thread of their own, the streams' and
// playbacks' events from their decoders' threads).
//
// Callbacks that wait for each other. A call that waits for another handle's callbacks or
// for the threads that deliver them (a stream's close or audio switch, a playback's close or
// controls, a recording's stop, a search's start or release, a push's free, the alarm
// callback's clear) is refused at once when that wait would close a cycle: when a thread
// delivering for that handle is itself waiting, directly or through other such waits, for a
// callback under way on the calling thread. It then returns its failure, logs "<call> from
// a callback refused: it would wait for a callback that waits for this one" and changes
// nothing, so the handle can be given back once the callback has returned. Of two callbacks
// that call so into each other's handles at the same moment, one call is carried out and
// the other refused, as pthread_join refuses one of two threads that join each other.
#pragma once

#include "Vex_DevStream.h"
#include "Vex_SendVxpcmd.h"
#include "Vex_Types.h"
#include "ipc_dev_alarm.h"

#ifdef __cplusplus
extern "C" {
#endif

// Opaque handles; null means none.
typedef struct vex_device_s *VexDevHandle;
typedef struct vex_search_s *VexSearchHandle;
typedef struct vex_record_s *VexRecordHandle;

// ---- Start-up and shutdown ---------------------------------------------------------------
// Vex_Device_Init starts, in this order, the camera layer (RTSP client with 16 session
// threads, frame-buffer pool, camera registry), the NVR layer, the video decoder module,
// the recorder and the ONVIF layer. Call it before any other function. Neither it nor
// Vex_Device_UnInit runs inside a callback of the SDK: both return VEX_INIT_FAILED there
// ("... from a callback refused") and change nothing.
#define VEX_INIT_DONE 0      // started (Vex_Device_UnInit: stopped)
#define VEX_INIT_ALREADY 1   // already started / not started: nothing was done
#define VEX_INIT_FAILED (-1) // a step failed; the steps done before it were undone
int Vex_Device_Init(void);
// First refuses every callback and every call that starts work (opening a stream, a
// recording, a snapshot, a talk channel or a playback: each returns its failure and logs
// "<call> refused: the SDK is shut down" until the next Vex_Device_Init), and waits for the
// callbacks, starts and closes under way on other threads, the cloud library's deliveries
// included (a cloud stream writes nothing more); the alarm thread ends with the alarms still
// waiting (the next alarm after a new start makes it again). Then stops the recorder, the
// decoders, the ONVIF layer, the NVR layer and the camera layer (each tears down what is
// still registered with it). Recordings still running are closed first (each file
// complete, as at Vex_Dev_StopRecord) and their threads ended, before the layers free the
// streams they read. Streams still open call nothing back once it has returned: their
// decoders and workers have ended (pictures a decoder still held are dropped; a callback
// under way is waited for), and their close hands out nothing more. Handles still held stay
// safe to give back afterwards, and what each layer owns for them is freed when the last is
// given back; devices logged in before report VEX_STATE_OTHER (NVRs 2) from then on.
// VEX_INIT_DONE, or VEX_INIT_ALREADY when nothing runs.
int Vex_Device_UnInit(void);

// ---- Device handles ----------------------------------------------------------------------
// Login states (Vex_Dev_GetState). LAN camera, NVR channel and ONVIF device: the main
// stream's state (ONVIF: 0 when either stream is connected).
#define VEX_STATE_CONNECTED 0
#define VEX_STATE_NOT_YET 1
#define VEX_STATE_CONNECT_FAILED 2
#define VEX_STATE_AUTH_FAILED 3
#define VEX_STATE_TIMEOUT 4
#define VEX_STATE_OTHER 5  // any other failure; also a null or stale handle
// NVR: 0 logged in, 1 pending, 2 failed. Cloud device: 0 online, 5 offline or its stream
// failed, 2 no such cloud device.

// Makes the device object that fits info's link mode and kind (LAN: kinds 0 and 4 a camera,
// 1 an NVR channel, 2 an NVR, 3 an ONVIF device; cloud: a cloud device) and logs in. The
// handle comes back also when the login failed: Vex_Dev_GetState tells why, and the caller
// still logs out. Null (logged "pDevSdk is null") when no kind fits or info is null. For
// LAN kinds 0 and 4 the channel field of *info is set to -1 (the caller's record too).
// Blocks while the layer logs in: an NVR login waits for its login and device information
// (up to a few seconds); a camera or ONVIF login starts its sessions and returns; a cloud
// login only makes its record from the platform's list and waits for nothing. Inside a
// callback as on any thread.
VexDevHandle Vex_Dev_Login(tDevLoginInfo *info);
// The same, with option as the camera sessions' stream data time-out in ms (LAN cameras
// only; other kinds get an object that is not logged in, state 5).
VexDevHandle Vex_Dev_LoginEx(tDevLoginInfo *info, int option);
// Logs out (the layer record goes once nothing else uses it) and gives the caller's
// reference back. 0; a null or stale handle logs "Vex_Dev_Logout nullptr".
int Vex_Dev_Logout(VexDevHandle device);
// Gives one reference back without logging out. Null and stale handles are ignored.
void Vex_Dev_Release(VexDevHandle device);
// Gives one reference back (the object's Stop does nothing). 0; -1 for a null or stale handle.
int Vex_Dev_Close(VexDevHandle device);
// One more caller reference. Null and stale handles are ignored.
void Vex_Dev_AddRef(VexDevHandle device);
// VEX_STATE_* or the kind's states above; 5 for a null or stale handle.
int Vex_Dev_GetState(VexDevHandle device);
// Copies the device's login record (as the login completed it). 1; -1 for a null or stale
// handle or a null out.
int Vex_Dev_GetLoginInfo(VexDevHandle device, tDevLoginInfo *out);
// Configuration records by id (config_records.h): VXP inside the camera's RTSP session
// (LAN cameras), the cloud's thing service (cloud devices) or SOAP (ONVIF devices); the
// caller waits for the exchange. 0 when the device answered (a get fills the record);
// -1 for no answer, a record that cannot be sent, or a null or stale handle; 1 for kinds
// without configuration (NVRs and NVR channels). Inside a callback as on any thread (an
// alarm handler may read and change the alarming camera's settings; a cloud device's thing
// service is asked on the calling thread).
int Vex_Dev_ConfigGet(VexDevHandle device, int configId, void *record);
int Vex_Dev_ConfigSet(VexDevHandle device, int configId, const void *record);
// NVR binary commands (nvr_dev_config.h) for NVRs and NVR channels: in and out are sized
// by the command (command 97 fills 136 bytes; 201 takes the int 64 and resets, 203 the
// int 1 and reboots). 0 success; -1 failure (also other kinds, null or stale handles).
// Blocks for the exchange (at most about 3 s); inside a callback as on any thread (the NVR's
// session thread runs none).
int Vex_Dev_NvrConfigGet(VexDevHandle device, int command, const void *in, void *out);
int Vex_Dev_NvrConfigSet(VexDevHandle device, int command, const void *in, void *out);
// Renews the device's connections: flag not 0 with the stored login record, 0 with the
// values the layer holds. The layer's result; 1 for cloud devices (nothing to renew); -1
// for a null or stale handle, a device without layer record, or inside a callback of the
// SDK ("Vex_Dev_Reconnect from a callback refused": it would end the sessions of the
// thread that calls back, and wait for that thread).
int Vex_Dev_Reconnect(VexDevHandle device, int flag);
// Talk samples for the device object (only the ONVIF kind answers, with a log line). 0;
// -1 for a null or stale handle.
int Vex_Dev_SendPcm(VexDevHandle device, const void *data, int length);
// A new device handle for channel (0 .. channel count - 1) of an NVR handle, logged in;
// null for other kinds, channels out of range, an NVR that is not logged in, or a null or
// stale handle.
VexDevHandle Vex_Dev_OpenNvrChannel(VexDevHandle device, int channel);

// Raw VXP command text over the device's own channel: a LAN camera or NVR channel inside
// its main RTSP session (waiting at most timeoutMs, 1600 ms when it is not positive), a
// cloud device through the cloud's VXP thing service (timeoutMs not used; from inside any
// callback it answers as on any thread, asked on the calling thread). The reply goes
// to reply as text of at most replyCapacity - 1 bytes, always terminated (empty when
// nothing came). Inside a callback as on any thread, the alarm callback included, for the
// alarming camera as for any other.
#define VEX_VXP_TEXT_SUCCESS 1     // the reply contains "[Success]" (and no "[Error]")
#define VEX_VXP_TEXT_OTHER 0       // a reply with neither mark
#define VEX_VXP_TEXT_ERROR (-1)    // the reply contains "[Error]"; also a null or stale handle
#define VEX_VXP_TEXT_REFUSED (-2)  // nothing sent: NVRs and ONVIF devices have no VXP text
                                   // channel; also a null command or reply, or no room
#define VEX_VXP_TEXT_EMPTY (-3)    // no reply, or an empty one
int Vex_Dev_SendVxpText(VexDevHandle device, const char *command, char *reply, int replyCapacity,
                        int timeoutMs);

// ---- Search handles ----------------------------------------------------------------------
// A search object with no searches yet, holding one caller reference; null when out of memory.
VexSearchHandle Vex_SearchDev_Create(void);
// Starts a search of kind (eSearchType): 0 cameras, 1 NVRs, 2 ONVIF devices, each made at
// its first start with the callback record given then (later starts keep it), answering
// one tSearchResult per device on the search's own thread; 3 the cloud device list, each
// listed device reported on the caller's thread before the call returns (needs a cloud
// session). 1 the request went out; 0 an unknown kind, or a null or stale handle (logged
// "ipc_dev_search_start pHandle error!"); -1 the search could not be made (a null callback
// record at the first start included) or refused to start.
// From inside any callback, a result callback of the same search included, every kind starts
// as from any thread: kinds 0 and 1 send before the call returns (a search started from its
// own result callback reads the new requests' answers in the loop that called back), kind 2
// probes once the answer being read when it was asked has been handled, kind 3 reports the
// listed devices before it returns, on that thread (nested in the callback that asked).
// Kinds 0 to 2 wait for the search's thread: -1 where that wait would close a cycle (see
// "Callbacks that wait for each other" above).
int Vex_SearchDev_Start(VexSearchHandle search, int kind, const tSearchCallback *callback);
// Gives the caller's reference back; the last one ends every search of the object (no
// result comes after it). 1; 0 for a null or stale handle, from inside one of the object's
// own result callbacks at any depth of nesting (the search keeps running then), and where
// the wait for its threads would close a cycle (see above; nothing is given back).
int Vex_SearchDev_Release(VexSearchHandle search);

// ---- Talk-back ---------------------------------------------------------------------------
// A talk record (_tDevHandleInfo) holding a reference on the device: LAN cameras (kinds 0
// and 4) get a TCP connection to port 8004 of their address (the call waits up to 3 s for
// it), cloud devices the cloud talk channel (asked of the platform without waiting, also
// from inside any callback; it is ready once the platform says so). The record comes back
// also when the channel could not be opened; its subHandle is then null. Null for other
// kinds (NVRs, NVR channels and ONVIF devices have no talk channel), a null or stale
// device ("devHandle null ptr"), no memory ("malloc(sizeof(_tDevHandleInfo)"), or after
// Vex_Device_UnInit ("Vex_Dev_TalkOpen refused: the SDK is shut down").
_tDevHandleInfo *Vex_Dev_TalkOpen(VexDevHandle device);
// Sends a block of 16-bit PCM (8000 Hz, mono). 0 the block went out; VEX_TALK_NOT_SENT
// nothing was sent because the channel is not open (never connected, or a cloud channel not
// ready yet); a LAN socket error code (11 the socket took the block only in part, 32 the
// camera closed); -1 a cloud send failure, bad arguments, or a null or stale record.
#define VEX_TALK_NOT_SENT 1
int Vex_Dev_TalkSend(_tDevHandleInfo *talk, const void *pcm, int length);
// Gives the caller's reference back: the channel closes, the device reference goes and the
// record is freed once no send runs on it. 0; -1 for a null or stale record.
int Vex_Dev_TalkClose(_tDevHandleInfo *talk);

// ---- Recording of a live stream ------------------------------------------------------------
// Starts an MP4 recording (the recorder's repairable layout) of the device's live stream of
// request->streamType into request->path: LAN cameras, NVR channels and ONVIF devices read
// the stream's frame buffers, which stay filled while the device is logged in; cloud
// devices read their live stream's buffers. The callback (may be null) runs on the
// recording's thread with the handle returned here and a code of eRecordEvent. Null for
// NVRs, a stream that has not delivered its description yet (no buffers), a LAN or ONVIF
// stream whose connection is not up (its state not VEX_STATE_CONNECTED: a session that
// failed sends nothing more until Vex_Dev_Reconnect renews it), a path of more
// than 255 characters, a null or stale device ("devHandle null ptr"), or after
// Vex_Device_UnInit ("Vex_Dev_StartRecord refused: the SDK is shut down").
VexRecordHandle Vex_Dev_StartRecord(VexDevHandle device, const tRecordRequest *request,
                                    const tRecordCallback *callback);
// Queues the stop; the file is closed on the recorder's thread afterwards (after
// Vex_Device_UnInit it is closed already and the handle is only freed). No callback of the
// recording runs once this has returned: a report under way on another thread is waited
// for; from the recording's own callback the stop returns at once. 0; -1 for a null or
// stale handle ("devHandle null ptr"), a stop the recorder could not take, or one whose wait
// for a report would close a cycle (see above): the recording then goes on and the handle
// stays valid for another stop.
int Vex_Dev_StopRecord(VexRecordHandle record);

// ---- Firmware push -------------------------------------------------------------------------
// Pushes the file at path to a LAN camera (kinds 0 and 4) or an NVR (kind 2) over TCP port
// 8006 on a thread of its own and returns at once with a push record (_tDevHandleInfo)
// holding a reference on the device. Progress and errors arrive through callback (copied)
// on the push's thread, with this record as update handle. Null, with nothing started, for
// cloud devices, NVR channels and ONVIF devices (no push route), a path too long for the
// push, a null callback, or a null or stale device ("devHandle null ptr").
_tDevHandleInfo *Vex_Dev_UpdateCreate(VexDevHandle device, const char *path, const tUpdateCallback *callback);
// Stops a running push and waits for its thread, gives the device reference back and frees
// the record; no callback of the push runs after it returns (so it must not be called from
// one of them). 0; -1 for a null or stale record, from the push's own callback (at any
// depth of nesting), or where the wait for its thread would close a cycle (see above;
// nothing is freed).
int Vex_Dev_UpdateFree(_tDevHandleInfo *update);

// ---- NVR text command ----------------------------------------------------------------------
// Sends command (e.g. "METHOD ID=%s#CMD=SETIP#PARAM=%s,%s,%s#") once from UDP port 15022 to
// 236.236.236.236:10000; no answer is awaited. The other arguments are not used. 1 sent, -1
// not sent (socket failure, null or overlong text).
int Vex_SendNvrCmd(const char *deviceId, const char *reserved1, const char *command, void *reserved2);

// ---- Battery cameras on the cloud ----------------------------------------------------------
// 1 awake, 0 asleep or not known (-1 from the platform reads as 0), also for LAN devices and
// null or stale handles. Both calls ask the platform on the calling thread, from inside any
// callback as from any thread.
int Vex_Dev_GetWakeState(VexDevHandle device);
// Wakes (1) or sends to sleep (0) a cloud device; nothing for LAN devices and null or stale
// handles.
void Vex_Dev_SetWakeState(VexDevHandle device, int state);

// ---- Alarm callback ------------------------------------------------------------------------
// Registers the process-wide alarm callback (alarm codes of eAlarmType: camera, NVR channel
// and ONVIF alarms, the cloud's code 25). Every alarm reaches it on the SDK's alarm thread
// ("alarmDeliver"), one at a time in the order they came, never on the thread that read it:
// the callback may wait for any device's answer, the alarming camera's too, while every
// session goes on. Up to 1024 alarms wait for it; a flood beyond that is dropped and logged.
// A second registration keeps the first and logs "gAlarmMng.userdata != NULL". 1.
int Vex_SetAlarmCallback(tAlarmCallback callback, void *user);
// Clears callback and user value together and drops the alarms still waiting; after it
// returns no call with them runs or starts (from inside the alarm callback, at any depth of
// nesting, it does not wait for that callback). 1; 0, nothing cleared, where its wait for the
// alarm callback under way would close a cycle (see above).
int Vex_ClearAlarmCallback(void);

// ---- Cloud platform session ----------------------------------------------------------------
// Results of Vex_Cloud_CreateSession besides any other platform code passed on as it is.
#define VEX_CLOUD_OK 0                 // platform code 200
#define VEX_CLOUD_AUTH_FAILED (-1)     // 4012
#define VEX_CLOUD_CODE_4027 (-2)       // 4027
#define VEX_CLOUD_CODE_4037 (-3)       // 4037
#define VEX_CLOUD_NO_ANSWER (-4)       // the library gave no code (0 or 1)
#define VEX_CLOUD_NOT_STARTED (-5)     // the cloud layer could not start: nothing was sent
// Starts the cloud layer (once), sets the region (0 to 4; others read as 0) and signs in
// with user and password under the application key and secret of productType (0x21000111,
// 1 and 0x10000011 have built-in ones; others send empty ones). Blocks for the sign-in.
// Inside a callback of the SDK it is refused: VEX_CLOUD_NOT_STARTED ("Vex_Cloud_CreateSession
// from a callback refused"); so are the two calls below (-1 each).
int Vex_Cloud_CreateSession(int productType, int region, const char *user, const char *password);
// Every value from the caller; the platform's code unmapped (200 success), -1 when request
// is null or the layer cannot start.
typedef struct tCloudAuthRequest {
    int32_t reserved;
    int32_t region;
    char user[64];
    char password[64];
    char appKey[32];
    char appSecret[128];
    char host[256];  // the platform's API endpoint
} tCloudAuthRequest;
int Vex_Cloud_CreateSessionByAuth(const tCloudAuthRequest *request);
// Ends the cloud layer, its streams' bookkeeping and the platform library. 0; -1 inside a
// callback of the SDK (the cloud's own alarm among them), where it would end the thread
// that calls back: nothing is ended then.
int Vex_Cloud_Exit(void);

// ---- Broadcast socket ----------------------------------------------------------------------
// A UDP socket with address reuse and broadcast permission, or a negative value (logged
// "socket_create error!\n", "socket_set_reuse_addr error!\n" or
// "socket_set_broadcast error!\n"). The caller closes it.
int Vex_CreateBroadcastSocket(void);

#ifdef __cplusplus
}
#endif
