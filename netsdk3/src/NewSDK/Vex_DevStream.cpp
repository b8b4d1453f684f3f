#include "Vex_DevStream.h"

#include <new>

#include "QBaseDev.h"
#include "QIpcStreamDev.h"
#include "QOnvifStreamDev.h"
#include "QP2pStreamDev.h"
#include "Vex_HandleTable.h"
#include "Vex_TestHooks.h"
#include "debug_log.h"
#include "cross_wait.h"
#include "delivery_gate.h"

using vex::HandleKind;
using vex::Held;
using vex::QStreamDev;

namespace {

// The stream object for the device's kind, holding the device's layer record; null for
// kinds without streams.
QStreamDev *NewStream(vex::QBaseDev *dev)
{
    tDevLoginInfo info = dev->LoginInfo();
    if (info.linkMode == LINK_MODE_CLOUD)
        return new (std::nothrow) vex::QP2pStreamDev(dev->Layer());
    if (info.linkMode != LINK_MODE_LAN)
        return nullptr;
    switch (info.devType) {
    case DEV_TYPE_IPC:
    case DEV_TYPE_NVR_IPC:
    case DEV_TYPE_IPC_ZFR:
        return new (std::nothrow) vex::QIpcStreamDev(dev->Layer());
    case DEV_TYPE_ONVIF:
        return new (std::nothrow) vex::QOnvifStreamDev(dev->Layer());
    case DEV_TYPE_NVR:
        VS_LOG_ERR("nvr can't play stream\n");
        return nullptr;
    default:
        VS_LOG_ERR("device kind %d has no live stream\n", info.devType);
        return nullptr;
    }
}

// Runs op on the stream. From inside one of the stream's own callbacks (at any depth of
// nesting) the stream is used without a reference: the callback keeps it alive (its close
// waits for the callback), and taking one there could make that thread the last holder,
// which would then have to wait for itself.
template <class Op>
bool OnStream(VexStreamHandle handle, const char *call, Op op)
{
    if (QStreamDev *own = QStreamDev::CallbackStream(handle)) {
        op(own);
        return true;
    }
    Held<QStreamDev> stream(handle, HandleKind::Stream, vex::HandleUse::Work, call);
    if (!stream)
        return false;
    op(stream.get());
    return true;
}

// The stream object of the device, listed with the caller's reference; null (logged) when
// the device is null, stale or refused to call.
VexStreamHandle NewListedStream(VexDevHandle device, const char *call)
{
    Held<vex::QBaseDev> dev(device, HandleKind::Device, vex::HandleUse::Work, call);
    if (!dev) {
        VS_LOG_ERR("devHandle null ptr\n");
        return nullptr;
    }
    QStreamDev *stream = NewStream(dev.get());
    if (!stream)
        return nullptr;
    return static_cast<VexStreamHandle>(const_cast<void *>(vex::ListHandle(stream, HandleKind::Stream)));
}

}  // namespace

VexStreamHandle Vex_DevStream_New(VexDevHandle device) { return NewListedStream(device, __func__); }

VexStreamHandle Vex_DevStream_Open(VexDevHandle device, int streamType, const tStreamCallback *callbacks)
{
    // The start pass of the whole opening: the shutdown waits for it, or it is refused.
    vex::GatePass start(vex::PassKind::Start, __func__);
    if (!start)
        return nullptr;
    if (!callbacks) {
        Held<vex::QBaseDev> dev(device, HandleKind::Device);
        VS_LOG_ERR("%s", dev ? "Vex_DevStream_Open: no callback record\n" : "devHandle null ptr\n");
        return nullptr;
    }
    VexStreamHandle handle = NewListedStream(device, __func__);
    Held<QStreamDev> stream(handle, HandleKind::Stream);
    if (!stream)
        return nullptr;
    if (const vex::TestHooks *hooks = vex::CurrentTestHooks(); hooks && hooks->streamOpening)
        hooks->streamOpening();
    stream->Open(streamType, callbacks);
    return handle;
}

int Vex_DevStream_Close(VexStreamHandle handle)
{
    if (QStreamDev::CallbackStream(handle)) {
        // Closing waits for the callback threads, this one among them.
        VS_LOG_ERR("Vex_DevStream_Close from the stream's own callback refused\n");
        return 0;
    }
    // The last reference's close waits for the stream's callbacks under way; registered
    // before the reference is taken, which the last one's close outlives.
    vex::CrossWait crossing(__func__, handle);
    if (!crossing)
        return 0;
    Held<QStreamDev> stream(handle, HandleKind::Stream, vex::HandleUse::GiveBack, __func__);
    if (!stream) {
        VS_LOG_ERR("streamhandle null ptr\n");
        return 0;
    }
    if (!vex::ReleaseCaller(stream.get())) {
        VS_LOG_ERR("Vex_DevStream_Close: no reference of the caller left on %p\n", static_cast<void *>(handle));
        return 0;
    }
    return 1;
}

int Vex_DevStream_EnableAudio(VexStreamHandle handle, int on)
{
    // The reference taken below is the last one when a close on another thread comes
    // meanwhile; its end then waits for the stream's decoders, which may be inside callbacks.
    vex::CrossWait crossing(__func__, handle);
    if (!crossing)
        return 0;
    auto enable = [on](QStreamDev *s) {
        if (const vex::TestHooks *hooks = vex::CurrentTestHooks(); hooks && hooks->streamAudioSwitching)
            hooks->streamAudioSwitching();
        s->EnableAudio(on != 0);
    };
    if (OnStream(handle, __func__, enable))
        return 1;
    VS_LOG_ERR("streamhandle null ptr\n");
    return 0;
}

int Vex_DevStream_CaptureJpg(VexStreamHandle handle, const char *path)
{
    // Refused once the SDK is shut down also from the stream's own callback, which uses the
    // stream without looking it up.
    vex::GatePass start(vex::PassKind::Start, __func__);
    if (!start)
        return 0;
    bool queued = false;
    if (!OnStream(handle, __func__, [&](QStreamDev *s) { queued = s->CaptureJpg(path); })) {
        VS_LOG_ERR("streamhandle null ptr\n");
        return 0;
    }
    return queued ? 1 : 0;
}
