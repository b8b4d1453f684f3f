#include "VSearchDev.h"

#include "debug_log.h"
#include "delivery_gate.h"
#include "ipc_dev_search.h"
#include "lock_check.h"
#include "nvr_dev_search.h"
#include "onvif_dev_search.h"
#include "p2p_dev_sdk.h"

namespace vex {

namespace {
thread_local const VSearchDev *tls_in_callback = nullptr;
}  // namespace

void VSearchDev::OnResult(const tSearchResult *result, void *user)
{
    const Route *route = static_cast<const Route *>(user);
    // A search made before the SDK's last shutdown reports nothing any more.
    GatePass pass(PassKind::Delivery, nullptr, route->owner->Era());
    if (!pass || !route->caller.fnResult)
        return;
    const VSearchDev *outer = tls_in_callback;
    tls_in_callback = route->owner;
    CallOut("a search's fnResult", route->caller.fnResult, result, route->caller.user);
    tls_in_callback = outer;
}

const VSearchDev *VSearchDev::CurrentCallbackSearch() { return tls_in_callback; }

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
    std::lock_guard<std::mutex> hold(lock_);
    // A search keeps the record of its first start; a later start needs none.
    bool made = (kind == kCameras && cameras_) || (kind == kNvrs && nvrs_) || (kind == kOnvif && onvif_);
    if (!made && kind >= kCameras && kind <= kCloud && !cb) {
        VS_LOG_ERR("search kind %d without callback record\n", kind);
        return kNotStarted;
    }
    switch (kind) {
    case kCameras:
        if (!cameras_) {
            tSearchCallback forward = Forwarder(kind, cb);
            cameras_ = ipc_dev_search_create(&forward);
        }
        return cameras_ && ipc_dev_search_start(cameras_) == 0 ? 1 : kNotStarted;
    case kNvrs:
        if (!nvrs_) {
            tSearchCallback forward = Forwarder(kind, cb);
            nvrs_ = nvr_dev_search_create(&forward);
        }
        return nvrs_ && nvr_dev_search(nvrs_) == 0 ? 1 : kNotStarted;
    case kOnvif:
        if (!onvif_) {
            tSearchCallback forward = Forwarder(kind, cb);
            onvif_ = onvif_dev_search_create(&forward);
        }
        return onvif_ && onvif_dev_search(onvif_) == 0 ? 1 : kNotStarted;
    case kCloud: {
        tSearchCallback forward = Forwarder(kind, cb);
        return p2p_dev_search(&forward) == 1 ? 1 : kNotStarted;
    }
    default:
        VS_LOG_ERR("search kind %d unknown\n", kind);
        return 0;
    }
}

}  // namespace vex
