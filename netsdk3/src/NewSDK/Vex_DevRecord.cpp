// MP4 recording of a live stream: the recorder reads the stream's frame buffers.
#include <cstring>
#include <new>

#include "QBaseDev.h"
#include "Vex_Devcie.h"
#include "Vex_HandleTable.h"
#include "cross_wait.h"
#include "debug_log.h"
#include "delivery_gate.h"
#include "ipc_dev_sdk.h"
#include "onvif_dev_sdk.h"
#include "p2p_dev_types.h"
#include "vs_rec.h"

using vex::HandleKind;
using vex::Held;

namespace {

// What a recording handle stands for: the recorder's own handle, which is also the handle
// the recorder hands its callback.
class Recording : public vex::RefBase {
public:
    explicit Recording(tRecordMng *mng) : mng_(mng) {}
    tRecordMng *Mng() const { return mng_; }

private:
    tRecordMng *mng_;
};

struct Rings {
    shm_buf_t *video = nullptr;
    shm_buf_t *audio = nullptr;
};

// The rings of a stream whose session is connected; none otherwise: the rings of a session
// that failed hold what it had sent and get nothing more, so a recording on them could
// never record.
Rings ConnectedRings(int state, shm_buf_t *video, shm_buf_t *audio)
{
    if (state == IPC_DEV_STATE_CONNECTED)
        return Rings{video, audio};
    VS_LOG_ERR("Vex_Dev_StartRecord: the stream is not connected (state %d), nothing to record\n", state);
    return Rings{};
}

// A camera's (or NVR channel's) stream: started for the look-up, so that a stream nobody
// watches gets going, and given back at once; it keeps running while the device is
// logged in. A start that failed gave its link back already.
Rings CameraRings(tIPCDev *camera, int streamType)
{
    bool started = ipc_dev_start_stream(camera, streamType) == 0;
    Rings r = ConnectedRings(ipc_dev_get_state(camera, streamType), ipc_dev_get_shmbuf(camera, streamType, 0),
                             ipc_dev_get_shmbuf(camera, streamType, 1));
    if (started)
        ipc_dev_close_stream(camera, streamType);
    return r;
}

Rings OnvifRings(tOnvifDev *dev, int streamType)
{
    bool started = onvif_dev_stream_start(dev, streamType) == 0;
    Rings r = ConnectedRings(onvif_dev_get_state(dev, streamType), onvif_dev_get_shmbuf(dev, streamType, 0),
                             onvif_dev_get_shmbuf(dev, streamType, 1));
    if (started)
        onvif_dev_close_stream(dev, streamType);
    return r;
}

Rings CloudRings(tP2pDev *dev)
{
    pthread_mutex_lock(&dev->lock);
    Rings r{dev->videoRing, dev->audioRing};
    pthread_mutex_unlock(&dev->lock);
    return r;
}

}  // namespace

VexRecordHandle Vex_Dev_StartRecord(VexDevHandle device, const tRecordRequest *request, const tRecordCallback *callback)
{
    Held<vex::QBaseDev> dev(device, HandleKind::Device, vex::HandleUse::Work, __func__);
    if (!dev) {
        VS_LOG_ERR("devHandle null ptr\n");
        return nullptr;
    }
    if (!request)
        return nullptr;
    tDevLoginInfo info = dev->LoginInfo();
    vex::LayerRef layer = dev->Layer();
    if (!layer || (info.linkMode == LINK_MODE_LAN && info.devType == DEV_TYPE_NVR)) {
        VS_LOG_ERR("Vex_Dev_StartRecord: no live stream to record on device kind %d\n", info.devType);
        return nullptr;
    }
    // A path that fills the field without its end does not fit: refused, never cut.
    if (!memchr(request->path, '\0', sizeof(request->path))) {
        VS_LOG_ERR("Vex_Dev_StartRecord: record path longer than %d characters refused\n",
                   static_cast<int>(sizeof(request->path) - 1));
        return nullptr;
    }
    Rings rings;
    if (info.linkMode == LINK_MODE_CLOUD)
        rings = CloudRings(vex::LayerAs<tP2pDev>(layer));
    else if (info.devType == DEV_TYPE_ONVIF)
        rings = OnvifRings(vex::LayerAs<tOnvifDev>(layer), request->streamType);
    else
        rings = CameraRings(vex::LayerAs<tIPCDev>(layer), request->streamType);
    tRecordMng *mng = vs_start_record_mp4(request->path, rings.video, rings.audio, callback);
    if (!mng)
        return nullptr;
    Recording *rec = new (std::nothrow) Recording(mng);
    if (!rec) {
        vs_stop_record_mp4(mng);
        return nullptr;
    }
    vex::ListHandle(rec, HandleKind::Record, mng);
    return reinterpret_cast<VexRecordHandle>(mng);
}

int Vex_Dev_StopRecord(VexRecordHandle record)
{
    // The stop waits for a report under way on another thread (the handle is the
    // recorder's own).
    vex::CrossWait crossing(__func__, record);
    if (!crossing)
        return -1;
    vex::GatePass givingBack(vex::PassKind::GiveBack);
    // Taken out of the list first: of two stops only one reaches the recorder, whose
    // handle is freed on its own thread after the stop.
    Recording *rec = static_cast<Recording *>(vex::TakeHandle(record, HandleKind::Record));
    if (!rec) {
        VS_LOG_ERR("devHandle null ptr\n");
        return -1;
    }
    if (vs_stop_record_mp4(rec->Mng()) != 0) {
        // Still running: listed again, so that the caller can try once more.
        VS_LOG_ERR("Vex_Dev_StopRecord: the recording %p could not be stopped\n", static_cast<void *>(rec->Mng()));
        vex::ListHandle(rec, HandleKind::Record, rec->Mng());
        return -1;
    }
    delete rec;
    return 0;
}
