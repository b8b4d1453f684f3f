#include "VSearchDev.h"

#include "InCallbackOf.h"
#include "cross_wait.h"

#include "debug_log.h"
#include "delivery_gate.h"
#include "ipc_dev_search.h"
#include "lock_check.h"
#include "nvr_dev_search.h"
#include "onvif_dev_search.h"
#include "p2p_dev_sdk.h"

namespace vex {


void VSearchDev::OnResult(const tSearchResult *result, void *user)
{
    const Route *route = static_cast<const Route *>(user);
    // A search made before the SDK's last shutdown reports nothing any more.
    GatePass pass(PassKind::Delivery, nullptr, route->owner->Era());
    if (!pass || !route->caller.fnResult)
        return;
    InCallbackOf<VSearchDev> mark(route->owner);
    CallOut("a search's fnResult", route->owner->HandleKey(), route->caller.fnResult, result, route->caller.user);
}

VSearchDev *VSearchDev::CallbackSearch(const void *handle) { return InCallbackOf<VSearchDev>::Find(handle); }

tSearchCallback VSearchDev::Forwarder(int kind, const tSearchCallback *cb)
{
    routes_[kind] = Route{this, *cb};
    return tSearchCallback{&OnResult, cb->fnOther, &routes_[kind]};
}

VSearchDev::~VSearchDev()
{
    if (cameras_)
        ipc_dev_search_delete(cameras_);
    if (nvrs_)
        nvr_dev_search_delete(nvrs_);
    if (onvif_)
        onvif_dev_search_delete(onvif_);
}

int VSearchDev::Start(int kind, const tSearchCallback *cb)
{
    if (kind == kCloud)
        return StartCloud(cb);
    if (kind < kCameras || kind > kOnvif) {
        VS_LOG_ERR("search kind %d unknown\n", kind);
        return 0;
    }
    if (!Make(kind, cb))
        return kNotStarted;
    // Started with no lock held: a start waits for the search's thread, whose result
    // callback may start a search of this object again, or another search whose thread
    // waits for this one.
    const void *search = kind == kCameras ? static_cast<const void *>(cameras_)
                         : kind == kNvrs  ? static_cast<const void *>(nvrs_)
                                          : static_cast<const void *>(onvif_);
    CrossWait crossing("Vex_SearchDev_Start", search);
    if (!crossing)
        return kNotStarted;
    switch (kind) {
    case kCameras:
        return ipc_dev_search_start(cameras_) == 0 ? 1 : kNotStarted;
    case kNvrs:
        return nvr_dev_search(nvrs_) == 0 ? 1 : kNotStarted;
    default:
        return onvif_dev_search(onvif_) == 0 ? 1 : kNotStarted;
    }
}

bool VSearchDev::Make(int kind, const tSearchCallback *cb)
{
    std::unique_lock<std::mutex> hold(lock_);
    madeOne_.wait(hold, [&] { return !making_[kind]; });
    if (Made(kind))
        return true;
    if (!cb) {
        VS_LOG_ERR("search kind %d without callback record\n", kind);
        return false;
    }
    making_[kind] = true;
    tSearchCallback forward = Forwarder(kind, cb);
    hold.unlock();
    switch (kind) {
    case kCameras: {
        tIPCDevSearchMng *made = ipc_dev_search_create(&forward);
        hold.lock();
        cameras_ = made;
        break;
    }
    case kNvrs: {
        tNVRDevSearchMng *made = nvr_dev_search_create(&forward);
        hold.lock();
        nvrs_ = made;
        break;
    }
    default: {
        tOnvifDevSearchMng *made = onvif_dev_search_create(&forward);
        hold.lock();
        onvif_ = made;
        break;
    }
    }
    making_[kind] = false;
    madeOne_.notify_all();
    return Made(kind);
}

bool VSearchDev::Made(int kind) const
{
    return (kind == kCameras && cameras_) || (kind == kNvrs && nvrs_) || (kind == kOnvif && onvif_);
}

int VSearchDev::StartCloud(const tSearchCallback *cb)
{
    if (!cb) {
        VS_LOG_ERR("search kind %d without callback record\n", kCloud);
        return kNotStarted;
    }
    // The list is reported on this thread before the start returns, through a route of this
    // start's own: a result callback may start the cloud search again, with another record.
    Route route{this, *cb};
    tSearchCallback forward{&OnResult, cb->fnOther, &route};
    return p2p_dev_search(&forward) == 1 ? 1 : kNotStarted;
}

}  // namespace vex
