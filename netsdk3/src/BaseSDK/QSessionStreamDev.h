// The live view of a stream that runs on a camera session: a LAN camera's or NVR channel's
// (camera layer) and an ONVIF device's (ONVIF layer). Both layers start and close a stream
// and drive its decode manager alike; Calls names one layer's functions.
#pragma once

#include "QStreamDev.h"

namespace vex {

template <class Calls>
class QSessionStreamDev : public QStreamDev {
public:
    using QStreamDev::QStreamDev;

    void Open(int streamType, const tStreamCallback *callbacks) override
    {
        auto *dev = LayerAs<typename Calls::Device>(LayerRecord());
        if (mng_)
            return;
        KeepCallbacks(callbacks);
        if (!dev) {
            PostStartFailure();
            return;
        }
        started_ = Calls::StartStream(dev, streamType) == 0;
        streamType_ = streamType;
        // Made also after a failed start: the decoder picks up the stream's ring once a
        // reconnect brings the session back.
        mng_ = Calls::CreateDecoder(dev, streamType, Forwarders());
        if (mng_)
            Calls::PlayVideo(mng_, 1);
        // Reported by the decoder, which also reports the session's failure: one stream
        // error for a start that failed with its session.
        if (!mng_)
            PostStartFailure();
        else if (!started_)
            Calls::StartFailed(mng_);
    }

    void Close() override
    {
        BeginClose();
        if (mng_) {
            Calls::PlayVideo(mng_, 0);
            Calls::DeleteDecoder(mng_);
            mng_ = nullptr;
        }
        if (started_) {
            Calls::CloseStream(LayerAs<typename Calls::Device>(LayerRecord()), streamType_);
            started_ = false;
        }
    }

protected:
    int CaptureNow(const char *path) override { return mng_ ? Calls::CaptureJpg(mng_, path) : -1; }

    void SetAudio(bool on) override
    {
        if (mng_)
            Calls::PlayAudio(mng_, on ? 1 : 0);
    }

    bool PostEvent(int code) override { return mng_ && Calls::PostEvent(mng_, code) == 0; }

private:
    typename Calls::Decoder *mng_ = nullptr;
    // Whether the stream's link was taken: a start that failed has given it back already,
    // so the close must not give it back a second time.
    bool started_ = false;
};

}  // namespace vex
