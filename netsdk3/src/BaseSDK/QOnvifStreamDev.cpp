#include "QOnvifStreamDev.h"

#include "onvif_dev_decode.h"
#include "onvif_dev_sdk.h"

namespace vex {

void QOnvifStreamDev::Open(int streamType, const tStreamCallback *callbacks)
{
    tOnvifDev *dev = LayerAs<tOnvifDev>(LayerRecord());
    if (mng_)
        return;
    KeepCallbacks(callbacks);
    if (!dev) {
        PostStartFailure();
        return;
    }
    started_ = onvif_dev_stream_start(dev, streamType) == 0;
    streamType_ = streamType;
    mng_ = onvif_dev_decode_create(dev, streamType, Forwarders());
    if (mng_)
        onvif_dev_decode_play_video(mng_, 1);
    if (!started_ || !mng_)
        PostStartFailure();
}

void QOnvifStreamDev::Close()
{
    BeginClose();
    if (mng_) {
        onvif_dev_decode_play_video(mng_, 0);
        onvif_dev_decode_delete(mng_);
        mng_ = nullptr;
    }
    if (started_) {
        onvif_dev_close_stream(LayerAs<tOnvifDev>(LayerRecord()), streamType_);
        started_ = false;
    }
}

int QOnvifStreamDev::CaptureNow(const char *path) { return mng_ ? onvif_dev_decode_capture_jpg(mng_, path) : -1; }

void QOnvifStreamDev::SetAudio(bool on)
{
    if (mng_)
        onvif_dev_decode_play_audio(mng_, on ? 1 : 0);
}

}  // namespace vex
