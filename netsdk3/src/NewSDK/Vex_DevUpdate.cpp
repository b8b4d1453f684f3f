// Firmware push: LAN cameras and NVRs over TCP port 8006, one push thread each.
#include <cstring>
#include <mutex>
#include <new>

#include "QBaseDev.h"
#include "Vex_DevHandleRecord.h"
#include "Vex_Devcie.h"
#include "cross_wait.h"
#include "debug_log.h"
#include "ipc_dev_update.h"
#include "lock_check.h"
#include "nvr_dev_update.h"

using vex::HandleKind;
using vex::Held;

namespace {

class PushRecord : public vex::DevHandleRecord {
public:
    PushRecord(vex::QBaseDev *device, vex::LayerRef layer, bool nvr, const tUpdateCallback &callback)
        : DevHandleRecord(device, std::move(layer)), nvr_(nvr), caller_(callback)
    {
    }
    // Stops a running push and waits for its thread: no callback comes afterwards.
    ~PushRecord() override
    {
        void *push;
        {
            std::lock_guard<std::mutex> hold(lock_);
            push = subHandle;
        }
        if (nvr_)
            nvr_dev_update_delete(static_cast<tNvrUpdateMng *>(push));
        else
            ipc_dev_update_delete(static_cast<tIpcUpdateMng *>(push));
    }

    // Starts the push of path; false when the path does not fit or the push cannot start.
    bool Start(const tDevLoginInfo &info, const char *path)
    {
        tUpdateCallback forward{&OnProgress, &OnError, this};
        _tDevHandleInfo *self = this;
        void *push = nullptr;
        if (nvr_) {
            tNvrUpdateRequest r{};
            if (strlen(path) >= sizeof(r.path))
                return false;
            r.nvrHandle = Layer().get();
            memcpy(r.path, path, strlen(path));
            r.self = self;
            push = nvr_dev_update_create(&r, &forward);
        } else {
            tIpcUpdateRequest r{};
            if (strlen(path) >= sizeof(r.path) || strlen(info.ip) >= sizeof(r.address))
                return false;
            memcpy(r.address, info.ip, strlen(info.ip));
            memcpy(r.path, path, strlen(path));
            r.self = self;
            push = ipc_dev_update_create(&r, &forward);
        }
        std::lock_guard<std::mutex> hold(lock_);
        subHandle = push;
        return push != nullptr;
    }

    // True inside one of the push's callbacks, at any depth of nesting.
    static bool InOwnCallback(const void *key) { return vex::DeliveringFor(key); }

private:
    static void OnProgress(void *user, void *handle, int percent)
    {
        PushRecord *self = static_cast<PushRecord *>(user);
        vex::GatePass pass(vex::PassKind::Delivery, nullptr, self->Era());
        if (!pass || !self->caller_.fnProgress)
            return;
        vex::CallOut("a push's fnProgress", self->Key(), self->caller_.fnProgress, self->caller_.user, handle,
                     percent);
    }
    static void OnError(void *user, void *handle, int code)
    {
        PushRecord *self = static_cast<PushRecord *>(user);
        vex::GatePass pass(vex::PassKind::Delivery, nullptr, self->Era());
        if (!pass || !self->caller_.fnError)
            return;
        vex::CallOut("a push's fnError", self->Key(), self->caller_.fnError, self->caller_.user, handle, code);
    }

    bool nvr_;
    tUpdateCallback caller_;
    std::mutex lock_;  // subHandle: set after the push started, read by a free from any thread
};

}  // namespace

_tDevHandleInfo *Vex_Dev_UpdateCreate(VexDevHandle device, const char *path, const tUpdateCallback *callback)
{
    Held<vex::QBaseDev> dev(device, HandleKind::Device, vex::HandleUse::Work, __func__);
    if (!dev) {
        VS_LOG_ERR("devHandle null ptr\n");
        return nullptr;
    }
    if (!path || !callback)
        return nullptr;
    tDevLoginInfo info = dev->LoginInfo();
    bool camera = info.devType == DEV_TYPE_IPC || info.devType == DEV_TYPE_IPC_ZFR;
    bool nvr = info.devType == DEV_TYPE_NVR;
    if (info.linkMode != LINK_MODE_LAN || (!camera && !nvr)) {
        // No push route: a record without push would wait for callbacks that never come.
        VS_LOG_ERR("Vex_Dev_UpdateCreate: no firmware push for link mode %d, device kind %d\n", info.linkMode,
                   info.devType);
        return nullptr;
    }
    vex::LayerRef layer = nvr ? dev->Layer() : nullptr;
    if (nvr && !layer)
        return nullptr;
    PushRecord *push = new (std::nothrow) PushRecord(dev.get(), layer, nvr, *callback);
    if (!push) {
        VS_LOG_ERR("malloc(sizeof(_tDevHandleInfo)\n");
        return nullptr;
    }
    // Listed before the push starts: its callbacks carry this handle.
    vex::ListHandle(push, HandleKind::Update, push->Key());
    if (!push->Start(info, path)) {
        vex::ReleaseCaller(push);
        return nullptr;
    }
    return push;
}

int Vex_Dev_UpdateFree(_tDevHandleInfo *handle)
{
    if (PushRecord::InOwnCallback(handle)) {
        VS_LOG_ERR("Vex_Dev_UpdateFree from the push's own callback refused\n");
        return -1;
    }
    // The last reference's free waits for the push's thread and a callback under way on it;
    // registered before the reference is taken, which the last one's free outlives.
    vex::CrossWait crossing(__func__, handle);
    if (!crossing)
        return -1;
    Held<PushRecord> push(vex::DevHandleRecord::Key(handle), HandleKind::Update, vex::HandleUse::GiveBack, __func__);
    if (!push)
        return -1;
    if (!vex::ReleaseCaller(push.get())) {
        VS_LOG_ERR("Vex_Dev_UpdateFree: no reference of the caller left on %p\n", static_cast<void *>(handle));
        return -1;
    }
    return 0;
}
