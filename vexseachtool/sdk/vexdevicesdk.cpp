#include "vexdevicesdk.h"

#include <mutex>
#include <vector>

#include <cstring>

#include "Vex_SendVxpcmd.h"
#include "ipc_dev_search.h"
#include "nvr_dev_config.h"
#include "nvr_dev_sdk.h"
#include "nvr_dev_search.h"
#include "vexlog.h"

namespace {

// The searches of one search object, each made on its first start.
struct VexSearch {
    std::mutex lock;
    tIPCDevSearchMng *cameras = nullptr;
    tNVRDevSearchMng *nvrs = nullptr;
};

VexSearch *ToSearch(SdkSearch *search) { return reinterpret_cast<VexSearch *>(search); }

// A logged-in device; NVRs are the kind the SDK logs in today.
struct VexDevice {
    tNVRDev *nvr = nullptr;
};

VexDevice *ToDevice(SdkDevice *device) { return reinterpret_cast<VexDevice *>(device); }

tNVRDev *NvrOf(SdkDevice *device) { return device == nullptr ? nullptr : ToDevice(device)->nvr; }

// What the SDK cannot do yet: says so once per call, so a caller's failure is explained.
void NotOffered(const char *operation) {
    VEX_LOG_ERR("%s: not offered by the device SDK yet\n", operation);
}

}  // namespace

// The searches and the one-shot senders start their own threads and sockets on demand;
// the NVR layer keeps a registry of logged-in NVRs.
int VexDeviceSdk::Init() {
    nvr_dev_sdk_init();
    return 0;
}

int VexDeviceSdk::UnInit() {
    nvr_dev_sdk_uninit();
    return 0;
}

SdkSearch *VexDeviceSdk::SearchCreate() { return reinterpret_cast<SdkSearch *>(new VexSearch); }

int VexDeviceSdk::SearchRelease(SdkSearch *search) {
    VexSearch *s = ToSearch(search);
    if (s == nullptr)
        return 0;
    if (s->cameras != nullptr)
        ipc_dev_search_delete(s->cameras);
    if (s->nvrs != nullptr)
        nvr_dev_search_delete(s->nvrs);
    delete s;
    return 1;
}

int VexDeviceSdk::SearchStart(SdkSearch *search, int kind, const tSearchCallback &callback) {
    VexSearch *s = ToSearch(search);
    if (s == nullptr) {
        VEX_LOG_ERR("SearchStart: null search\n");
        return 0;
    }
    std::lock_guard<std::mutex> hold(s->lock);
    switch (kind) {
    case SEARCH_TYPE_IPC:
        if (s->cameras == nullptr)
            s->cameras = ipc_dev_search_create(&callback);
        return s->cameras != nullptr && ipc_dev_search_start(s->cameras) == 0 ? 1 : 0;
    case SEARCH_TYPE_NVR:
        if (s->nvrs == nullptr)
            s->nvrs = nvr_dev_search_create(&callback);
        return s->nvrs != nullptr && nvr_dev_search(s->nvrs) == 0 ? 1 : 0;
    case SEARCH_TYPE_ONVIF:
        NotOffered("ONVIF search");
        return 0;
    default:
        VEX_LOG_ERR("SearchStart: unknown search kind %d\n", kind);
        return 0;
    }
}

int VexDeviceSdk::SendVxpCommand(const QString &deviceId, const QString &ip, const QString &command,
                                 QString *reply, int replyCapacity) {
    if (replyCapacity <= 0)
        replyCapacity = kVxpReplyCapacity;
    std::vector<char> text(static_cast<size_t>(replyCapacity), '\0');
    const int rc = Vex_SendVxpcmd(deviceId.toUtf8().constData(), ip.toUtf8().constData(),
                                  command.toUtf8().constData(), text.data(), replyCapacity);
    if (reply != nullptr)
        *reply = QString::fromUtf8(text.data());
    return rc;
}

int VexDeviceSdk::SendNvrCommand(const QString &command) {
    return nvr_dev_send_text_cmd(command.toUtf8().constData()) > 0 ? 1 : -1;
}

SdkDevice *VexDeviceSdk::Login(const tDevLoginInfo &info) {
    if (info.linkMode != LINK_MODE_LAN || info.devType != DEV_TYPE_NVR) {
        NotOffered("Login of this kind of device");
        return nullptr;
    }
    tDevLoginParam login;
    memset(&login, 0, sizeof login);
    login.channel = -1;
    login.port = info.port;
    static_assert(sizeof login.key == sizeof info.devId && sizeof login.user == sizeof info.user,
                  "login texts of the same width");
    memcpy(login.key, info.devId, sizeof login.key);
    memcpy(login.address, info.ip, sizeof login.address);
    memcpy(login.user, info.user, sizeof login.user);
    memcpy(login.password, info.password, sizeof login.password);
    login.key[sizeof login.key - 1] = login.address[sizeof login.address - 1] = '\0';
    login.user[sizeof login.user - 1] = login.password[sizeof login.password - 1] = '\0';
    auto *device = new VexDevice;
    nvr_dev_login(&login, &device->nvr);  // a failed login still gives the record its state
    if (device->nvr == nullptr) {
        VEX_LOG_ERR("Login: no NVR record for %s\n", login.key);
        delete device;
        return nullptr;
    }
    return reinterpret_cast<SdkDevice *>(device);
}

int VexDeviceSdk::Logout(SdkDevice *device) {
    if (device == nullptr) {
        VEX_LOG_ERR("Logout: null device\n");
        return 0;
    }
    nvr_dev_logout(NvrOf(device));
    delete ToDevice(device);
    return 0;
}

int VexDeviceSdk::GetState(SdkDevice *device) {
    return device == nullptr ? DEVICE_STATE_NONE : nvr_dev_get_state(NvrOf(device));
}

int VexDeviceSdk::NvrConfigGet(SdkDevice *device, int command, const QByteArray &in, QByteArray *out) {
    tNVRDev *nvr = NvrOf(device);
    if (nvr == nullptr || out == nullptr) {
        VEX_LOG_ERR("NvrConfigGet %d: no device\n", command);
        return -1;
    }
    // The caller sizes out to what the command fills; the layer writes the table's size.
    return nvr_dev_config_get(nvr, command, in.isEmpty() ? nullptr : in.constData(), out->data());
}

int VexDeviceSdk::NvrConfigSet(SdkDevice *device, int command, const QByteArray &in) {
    tNVRDev *nvr = NvrOf(device);
    if (nvr == nullptr) {
        VEX_LOG_ERR("NvrConfigSet %d: no device\n", command);
        return -1;
    }
    return nvr_dev_config_set(nvr, command, in.constData(), nullptr);
}

int VexDeviceSdk::SendVxpText(SdkDevice *, const QString &, QString *reply, int) {
    if (reply != nullptr)
        reply->clear();
    return -1;
}

void VexDeviceSdk::SetWakeState(SdkDevice *, int) {}

int VexDeviceSdk::GetWakeState(SdkDevice *) { return 0; }

SdkStream *VexDeviceSdk::StreamOpen(SdkDevice *, int, const tStreamCallback &) {
    NotOffered("StreamOpen");
    return nullptr;
}

int VexDeviceSdk::StreamClose(SdkStream *) { return 0; }
int VexDeviceSdk::StreamEnableAudio(SdkStream *, bool) { return 0; }
int VexDeviceSdk::StreamCaptureJpg(SdkStream *, const QString &) { return 0; }

SdkTalk *VexDeviceSdk::TalkOpen(SdkDevice *) {
    NotOffered("TalkOpen");
    return nullptr;
}

int VexDeviceSdk::TalkSend(SdkTalk *, const QByteArray &) { return -1; }
int VexDeviceSdk::TalkClose(SdkTalk *) { return -1; }

SdkRecord *VexDeviceSdk::RecordStart(SdkDevice *, const tRecordRequest &, const tRecordCallback &) {
    NotOffered("RecordStart");
    return nullptr;
}

int VexDeviceSdk::RecordStop(SdkRecord *) { return -1; }

SdkUpdate *VexDeviceSdk::UpdateCreate(SdkDevice *, const QString &, const tUpdateCallback &) {
    NotOffered("UpdateCreate");
    return nullptr;
}

int VexDeviceSdk::UpdateFree(SdkUpdate *) { return -1; }
