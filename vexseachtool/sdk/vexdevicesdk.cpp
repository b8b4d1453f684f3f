#include "vexdevicesdk.h"

#include <QFile>

#include <vector>

#include "Vex_Devcie.h"
#include "vexlog.h"

namespace {

// The interface's opaque handles are the flat interface's own: each is cast back to the
// type it came from, and the flat interface refuses one that is stale or of another kind.
VexSearchHandle ToFlat(SdkSearch *search) { return reinterpret_cast<VexSearchHandle>(search); }
VexDevHandle ToFlat(SdkDevice *device) { return reinterpret_cast<VexDevHandle>(device); }
VexStreamHandle ToFlat(SdkStream *stream) { return reinterpret_cast<VexStreamHandle>(stream); }
VexRecordHandle ToFlat(SdkRecord *record) { return reinterpret_cast<VexRecordHandle>(record); }
_tDevHandleInfo *ToFlat(SdkTalk *talk) { return reinterpret_cast<_tDevHandleInfo *>(talk); }
_tDevHandleInfo *ToFlat(SdkUpdate *update) { return reinterpret_cast<_tDevHandleInfo *>(update); }

// Room for a reply of the caller's capacity (the default one when none is given), zeroed.
std::vector<char> ReplyRoom(int *capacity) {
    if (*capacity <= 0)
        *capacity = DeviceSdk::kVxpReplyCapacity;
    return std::vector<char>(static_cast<size_t>(*capacity), '\0');
}

}  // namespace

// The SDK's own codes are the interface's: 0 started, 1 already running, -1 failed.
int VexDeviceSdk::Init() {
    const int rc = Vex_Device_Init();
    if (rc == VEX_INIT_FAILED)
        VEX_LOG_ERR("the device SDK could not start\n");
    return rc;
}

int VexDeviceSdk::UnInit() { return Vex_Device_UnInit(); }

SdkSearch *VexDeviceSdk::SearchCreate() { return reinterpret_cast<SdkSearch *>(Vex_SearchDev_Create()); }

int VexDeviceSdk::SearchRelease(SdkSearch *search) { return Vex_SearchDev_Release(ToFlat(search)); }

int VexDeviceSdk::SearchStart(SdkSearch *search, int kind, const tSearchCallback &callback) {
    // The cloud list reports on the caller's thread before the call returns, which no
    // caller of this interface expects: only the three LAN kinds are searched.
    if (kind != SEARCH_TYPE_IPC && kind != SEARCH_TYPE_NVR && kind != SEARCH_TYPE_ONVIF) {
        VEX_LOG_ERR("SearchStart: search kind %d is not offered\n", kind);
        return 0;
    }
    return Vex_SearchDev_Start(ToFlat(search), kind, &callback) == 1 ? 1 : 0;
}

int VexDeviceSdk::SendVxpCommand(const QString &deviceId, const QString &ip, const QString &command,
                                 QString *reply, int replyCapacity) {
    std::vector<char> text = ReplyRoom(&replyCapacity);
    const int rc = Vex_SendVxpcmd(deviceId.toUtf8().constData(), ip.toUtf8().constData(),
                                  command.toUtf8().constData(), text.data(), replyCapacity);
    if (reply != nullptr)
        *reply = QString::fromUtf8(text.data());
    return rc;
}

int VexDeviceSdk::SendNvrCommand(const QString &command) {
    return Vex_SendNvrCmd(nullptr, nullptr, command.toUtf8().constData(), nullptr);
}

SdkDevice *VexDeviceSdk::Login(const tDevLoginInfo &info) {
    // The login writes into the record it is given (a camera's channel becomes -1): the
    // caller's stays as it was.
    tDevLoginInfo record = info;
    return reinterpret_cast<SdkDevice *>(Vex_Dev_Login(&record));
}

int VexDeviceSdk::Logout(SdkDevice *device) { return Vex_Dev_Logout(ToFlat(device)); }

int VexDeviceSdk::GetState(SdkDevice *device) { return Vex_Dev_GetState(ToFlat(device)); }

int VexDeviceSdk::NvrConfigGet(SdkDevice *device, int command, const QByteArray &in, QByteArray *out) {
    if (out == nullptr) {
        VEX_LOG_ERR("NvrConfigGet %d: no room for the answer\n", command);
        return -1;
    }
    // The caller sizes out to what the command fills.
    return Vex_Dev_NvrConfigGet(ToFlat(device), command, in.isEmpty() ? nullptr : in.constData(), out->data());
}

int VexDeviceSdk::NvrConfigSet(SdkDevice *device, int command, const QByteArray &in) {
    return Vex_Dev_NvrConfigSet(ToFlat(device), command, in.isEmpty() ? nullptr : in.constData(), nullptr);
}

int VexDeviceSdk::SendVxpText(SdkDevice *device, const QString &command, QString *reply, int replyCapacity) {
    std::vector<char> text = ReplyRoom(&replyCapacity);
    // A time-out of 0 takes the SDK's own wait for a configuration answer.
    const int rc = Vex_Dev_SendVxpText(ToFlat(device), command.toUtf8().constData(), text.data(), replyCapacity, 0);
    if (reply != nullptr)
        *reply = QString::fromUtf8(text.data());
    return rc;
}

void VexDeviceSdk::SetWakeState(SdkDevice *device, int state) { Vex_Dev_SetWakeState(ToFlat(device), state); }

int VexDeviceSdk::GetWakeState(SdkDevice *device) { return Vex_Dev_GetWakeState(ToFlat(device)); }

SdkStream *VexDeviceSdk::StreamOpen(SdkDevice *device, int streamType, const tStreamCallback &callback) {
    return reinterpret_cast<SdkStream *>(Vex_DevStream_Open(ToFlat(device), streamType, &callback));
}

int VexDeviceSdk::StreamClose(SdkStream *stream) { return Vex_DevStream_Close(ToFlat(stream)); }

int VexDeviceSdk::StreamEnableAudio(SdkStream *stream, bool enable) {
    return Vex_DevStream_EnableAudio(ToFlat(stream), enable ? 1 : 0);
}

int VexDeviceSdk::StreamCaptureJpg(SdkStream *stream, const QString &path) {
    return Vex_DevStream_CaptureJpg(ToFlat(stream), QFile::encodeName(path).constData());
}

SdkTalk *VexDeviceSdk::TalkOpen(SdkDevice *device) {
    return reinterpret_cast<SdkTalk *>(Vex_Dev_TalkOpen(ToFlat(device)));
}

int VexDeviceSdk::TalkSend(SdkTalk *talk, const QByteArray &pcm) {
    return Vex_Dev_TalkSend(ToFlat(talk), pcm.constData(), pcm.size());
}

int VexDeviceSdk::TalkClose(SdkTalk *talk) { return Vex_Dev_TalkClose(ToFlat(talk)); }

SdkRecord *VexDeviceSdk::RecordStart(SdkDevice *device, const tRecordRequest &request,
                                     const tRecordCallback &callback) {
    return reinterpret_cast<SdkRecord *>(Vex_Dev_StartRecord(ToFlat(device), &request, &callback));
}

int VexDeviceSdk::RecordStop(SdkRecord *record) { return Vex_Dev_StopRecord(ToFlat(record)); }

SdkUpdate *VexDeviceSdk::UpdateCreate(SdkDevice *device, const QString &path, const tUpdateCallback &callback) {
    return reinterpret_cast<SdkUpdate *>(
        Vex_Dev_UpdateCreate(ToFlat(device), QFile::encodeName(path).constData(), &callback));
}

int VexDeviceSdk::UpdateFree(SdkUpdate *update) { return Vex_Dev_UpdateFree(ToFlat(update)); }
