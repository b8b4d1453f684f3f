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

#include "Vex_Types.h"

// Opaque handles of the SDK's objects; null means none. Never defined: each implementation
// casts its own objects to them.
struct SdkSearch;
struct SdkDevice;
struct SdkStream;
struct SdkTalk;
struct SdkRecord;
struct SdkUpdate;

// Results of SendVxpCommand. Only VXP_RESULT_SUCCESS means the camera did it.
enum eVxpResult {
    VXP_RESULT_SUCCESS = 1,      // "[Success]" and no "[Error]"
    VXP_RESULT_ERROR = 255,      // "[Error]" in the reply
    VXP_RESULT_EMPTY = 254,      // an empty reply
    VXP_RESULT_NONE = 0,         // no reply, or a reply with neither mark
    VXP_RESULT_BAD_REQUEST = -1, // an ID or command the datagram cannot carry
    VXP_RESULT_NO_SOCKET = -4,   // the socket could not be made, configured or bound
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

    // Starts and stops the SDK's layers; 0 on success.
    virtual int Init() = 0;
    virtual int UnInit() = 0;

    // A search object; the search of each kind is made on its first start, keeping the
    // callback given then. SearchStart sends one request of the kind (eSearchType 0
    // cameras, 1 NVRs, 2 ONVIF devices) and returns 1, or 0 for another kind or a null
    // handle; answers arrive afterwards on the search's thread. SearchRelease ends every
    // search of the object; no callback runs after it has returned.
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
    // VXP text over the device's own connection; -3 empty answer, -1 "[Error]" or a null
    // device, 1 "[Success]", 0 otherwise.
    virtual int SendVxpText(SdkDevice *device, const QString &command, QString *reply,
                            int replyCapacity = kVxpReplyCapacity) = 0;
    // Cloud devices' wake state: 1 wakes the device; GetWakeState is not 0 when awake.
    virtual void SetWakeState(SdkDevice *device, int state) = 0;
    virtual int GetWakeState(SdkDevice *device) = 0;

    // Live stream (eStreamType) with its callbacks; null for a null device or a kind that
    // cannot stream. After StreamClose has returned no callback of the stream runs.
    virtual SdkStream *StreamOpen(SdkDevice *device, int streamType, const tStreamCallback &callback) = 0;
    virtual int StreamClose(SdkStream *stream) = 0;
    virtual int StreamEnableAudio(SdkStream *stream, bool enable) = 0;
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
