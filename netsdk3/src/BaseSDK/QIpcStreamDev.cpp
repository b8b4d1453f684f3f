#include "QIpcStreamDev.h"

#include "ipc_dev_decode.h"
#include "ipc_dev_sdk.h"

namespace vex {

void QIpcStreamDev::Open(int streamType, const tStreamCallback *callbacks)
{
    tIPCDev *camera = LayerAs<tIPCDev>(LayerRecord());
    if (mng_)
        return;
    KeepCallbacks(callbacks);
    if (!camera) {
        PostStartFailure();
        return;
    }
    started_ = ipc_dev_start_stream(camera, streamType) == 0;
    streamType_ = streamType;
    // Made also after a failed start: the decoder picks up the stream's ring once a
    // reconnect brings the session back.
    mng_ = ipc_dev_decode_create(camera, streamType, Forwarders());
    if (mng_)
        ipc_dev_decode_play_video(mng_, 1);
    if (!started_ || !mng_)
        PostStartFailure();
}

void QIpcStreamDev::Close()
{
    BeginClose();
    if (mng_) {
        ipc_dev_decode_play_video(mng_, 0);
        ipc_dev_decode_delete(mng_);
        mng_ = nullptr;
    }
    if (started_) {
        ipc_dev_close_stream(LayerAs<tIPCDev>(LayerRecord()), streamType_);
        started_ = false;
    }
}

int QIpcStreamDev::CaptureNow(const char *path) { return mng_ ? ipc_dev_decode_capture_jpg(mng_, path) : -1; }

void QIpcStreamDev::SetAudio(bool on)
{
    if (mng_)
        ipc_dev_decode_play_audio(mng_, on ? 1 : 0);
}

}  // namespace vex
