// The device SDK as the program uses it: start-up, searches, VXP commands, device logins
// and NVR commands, live streams, talk-back, recording and firmware pushes. Every part of
// the program reaches devices through this one interface, so tests can put a scripted
// fake in its place; VexDeviceSdk forwards it to the SDK itself.
//
// Threads: every operation may be called from any thread and returns on the caller's
// thread; operations that talk to a device block for the exchange. Search results and
// stream, record and update callbacks run on the SDK's own threads, never the caller's.
#pragma once

#include <QByteArray>
#include <QString>

#include "Vex_SendVxpcmd.h"
#include "Vex_Types.h"

// Opaque handles of the SDK's objects; null means none. Never defined: each implementation
// casts its own objects to them.
struct SdkSearch;
struct SdkDevice;
struct SdkStream;
struct SdkTalk;
struct SdkRecord;
struct SdkUpdate;

// Results of SendVxpCommand, the one-shot sender's own. Only VXP_RESULT_SUCCESS means the
// camera did it. A dialog that tells the other outcomes apart reads them through
// DeviceSdk::VxpDialogResult, never by these numbers.
enum eVxpResult {
    VXP_RESULT_SUCCESS = VXP_REPLY_SUCCESS,     // "[Success]" and no "[Error]"
    VXP_RESULT_ERROR = VXP_REPLY_ERROR,         // "[Error]" in the reply
    VXP_RESULT_EMPTY = VXP_REPLY_EMPTY,         // an empty reply
    VXP_RESULT_NONE = VXP_REPLY_NONE,           // no reply, or a reply with neither mark
    VXP_RESULT_BAD_REQUEST = VXP_SEND_BAD_PARAM, // an ID or command the datagram cannot carry
    VXP_RESULT_NO_SOCKET = VXP_SEND_NO_SOCKET,  // the socket could not be made, configured or bound
};

// NVR login states of GetState (a null device gives DEVICE_STATE_NONE).
enum eDeviceState {
    DEVICE_STATE_ONLINE = 0,
    DEVICE_STATE_PENDING = 1,
    DEVICE_STATE_FAILED = 2,
    DEVICE_STATE_NONE = 5,
};

class DeviceSdk {
public:
    // Reply room the callers give one VXP exchange, terminating zero included.
    static constexpr int kVxpReplyCapacity = 1024;

    virtual ~DeviceSdk() = default;

    // A SendVxpCommand result in the dialogs' codes: VXP_DIALOG_SUCCESS (1), VXP_DIALOG_ERROR
    // (-1, the camera refused), VXP_DIALOG_EMPTY (-2), VXP_DIALOG_NONE (0, no answer or
    // neither mark), VXP_DIALOG_NOT_SENT (-4).
    static int VxpDialogResult(int sendResult) { return Vex_VxpDialogResult(sendResult); }

    // Starts the SDK's layers: 0 started, 1 already running (nothing done), negative when a
    // layer could not start (nothing is left running then). Stops them again: 0, or 1 when
    // nothing ran.
    virtual int Init() = 0;
    virtual int UnInit() = 0;

    // A search object; the search of each kind is made on its first start, keeping the
    // callback given then. SearchStart sends one request of the kind (eSearchType 0
    // cameras, 1 NVRs, 2 ONVIF devices) and returns 1, or 0 for another kind, a null or
    // stale handle, or a search that could not start; answers arrive afterwards on the
    // search's thread. SearchRelease ends every search of the object; no callback runs
    // after it has returned (1; 0 for a null or stale handle, and from the search's own
    // callback).
    virtual SdkSearch *SearchCreate() = 0;
    virtual int SearchRelease(SdkSearch *search) = 0;
    virtual int SearchStart(SdkSearch *search, int kind, const tSearchCallback &callback) = 0;

    // One VXP command to one camera by ID, without login (the address only picks the
    // local adapter). Blocks for at most about 400 ms; the reply text, at most
    // replyCapacity - 1 bytes, goes to *reply (may be null). Returns an eVxpResult.
    virtual int SendVxpCommand(const QString &deviceId, const QString &ip, const QString &command,
                               QString *reply, int replyCapacity = kVxpReplyCapacity) = 0;
    // One text command to the NVRs by multicast, no answer awaited; 1 sent, -1 failed.
    virtual int SendNvrCommand(const QString &command) = 0;

    // Makes the device object that fits the record and logs in; the handle comes back also
    // when the login failed (GetState tells), null when no kind of object fits.
    virtual SdkDevice *Login(const tDevLoginInfo &info) = 0;
    // Logs out and drops the caller's reference; 0.
    virtual int Logout(SdkDevice *device) = 0;
    // eDeviceState for an NVR; a camera's own states for a camera.
    virtual int GetState(SdkDevice *device) = 0;
    // NVR configuration by command id: *out must be sized by the caller to what the command
    // fills (136 bytes for command 97). 0 success, -1 failure.
    virtual int NvrConfigGet(SdkDevice *device, int command, const QByteArray &in, QByteArray *out) = 0;
    virtual int NvrConfigSet(SdkDevice *device, int command, const QByteArray &in) = 0;
    // VXP text over the device's own connection (a camera's RTSP session); -3 no or an
    // empty answer, -1 "[Error]" or a null or stale device, -2 refused without sending (NVRs
    // and ONVIF devices have no VXP text channel), 1 "[Success]", 0 otherwise.
    virtual int SendVxpText(SdkDevice *device, const QString &command, QString *reply,
                            int replyCapacity = kVxpReplyCapacity) = 0;
    // Cloud devices' wake state: 1 wakes the device; GetWakeState is not 0 when awake.
    virtual void SetWakeState(SdkDevice *device, int state) = 0;
    virtual int GetWakeState(SdkDevice *device) = 0;

    // Live stream (eStreamType) with its callbacks; null for a null device or a kind that
    // cannot stream. After StreamClose has returned no callback of the stream runs; it
    // must not be called from one of them. StreamClose and StreamEnableAudio: 1, or 0 for a
    // null or stale stream.
    virtual SdkStream *StreamOpen(SdkDevice *device, int streamType, const tStreamCallback &callback) = 0;
    virtual int StreamClose(SdkStream *stream) = 0;
    virtual int StreamEnableAudio(SdkStream *stream, bool enable) = 0;
    // Asks for the next picture as a JPEG file at path and returns at once: 1 accepted,
    // the outcome then arriving as stream event STREAM_EVENT_SNAPSHOT_WRITTEN or
    // STREAM_EVENT_SNAPSHOT_FAILED; 0 refused.
    virtual int StreamCaptureJpg(SdkStream *stream, const QString &path) = 0;

    // Talk-back: 16-bit PCM blocks to the device.
    virtual SdkTalk *TalkOpen(SdkDevice *device) = 0;
    virtual int TalkSend(SdkTalk *talk, const QByteArray &pcm) = 0;
    virtual int TalkClose(SdkTalk *talk) = 0;

    // MP4 recording of a live stream.
    virtual SdkRecord *RecordStart(SdkDevice *device, const tRecordRequest &request,
                                   const tRecordCallback &callback) = 0;
    virtual int RecordStop(SdkRecord *record) = 0;

    // Firmware push of a local file; progress and errors arrive on the push's thread.
    virtual SdkUpdate *UpdateCreate(SdkDevice *device, const QString &path, const tUpdateCallback &callback) = 0;
    virtual int UpdateFree(SdkUpdate *update) = 0;
};
