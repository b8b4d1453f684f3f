// DeviceSdk over the device SDK's flat interface: every operation forwards to its Vex_
// function, and every handle is the flat interface's own, so a stale one is refused there.
#pragma once

#include "devicesdk.h"

// Stands between Qt callers and a C-style interface: strings go in as UTF-8 or encoded file names,
// and replies come back as QString or in a caller-sized QByteArray. The object holds no state of
// its own and handles are merely cast, so what a create, open or login returned must go back
// through the matching release, close or logout.
class VexDeviceSdk : public DeviceSdk {
public:
    int Init() override;
    int UnInit() override;

    SdkSearch *SearchCreate() override;
    int SearchRelease(SdkSearch *search) override;
    // A kind other than IPC, NVR or ONVIF is logged and gives 0 without a search.
    int SearchStart(SdkSearch *search, int kind, const tSearchCallback &callback) override;

    // A capacity of 0 or less becomes kVxpReplyCapacity. A non-null reply is overwritten even on
    // failure, so judge by the return code.
    int SendVxpCommand(const QString &deviceId, const QString &ip, const QString &command, QString *reply,
                       int replyCapacity = kVxpReplyCapacity) override;
    int SendNvrCommand(const QString &command) override;

    SdkDevice *Login(const tDevLoginInfo &info) override;
    int Logout(SdkDevice *device) override;
    int GetState(SdkDevice *device) override;
    // The answer lands in out's existing bytes, so size it first; null gives -1.
    int NvrConfigGet(SdkDevice *device, int command, const QByteArray &in, QByteArray *out) override;
    int NvrConfigSet(SdkDevice *device, int command, const QByteArray &in) override;
    int SendVxpText(SdkDevice *device, const QString &command, QString *reply,
                    int replyCapacity = kVxpReplyCapacity) override;
    void SetWakeState(SdkDevice *device, int state) override;
    int GetWakeState(SdkDevice *device) override;

    SdkStream *StreamOpen(SdkDevice *device, int streamType, const tStreamCallback &callback) override;
    int StreamClose(SdkStream *stream) override;
    int StreamEnableAudio(SdkStream *stream, bool enable) override;
    int StreamCaptureJpg(SdkStream *stream, const QString &path) override;

    SdkTalk *TalkOpen(SdkDevice *device) override;
    int TalkSend(SdkTalk *talk, const QByteArray &pcm) override;
    int TalkClose(SdkTalk *talk) override;

    SdkRecord *RecordStart(SdkDevice *device, const tRecordRequest &request,
                           const tRecordCallback &callback) override;
    int RecordStop(SdkRecord *record) override;

    SdkUpdate *UpdateCreate(SdkDevice *device, const QString &path, const tUpdateCallback &callback) override;
    int UpdateFree(SdkUpdate *update) override;
};
