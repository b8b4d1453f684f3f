/*
 * Shows a cloud device's live stream: Open starts the stream and then attaches a decode manager,
 * and Close undoes both after ending the base's worker. The worker's snapshots and events reach
 * the decoder through the same manager pointer.
 */
#include "QP2pStreamDev.h"

#include "p2p_dev_decode.h"
#include "p2p_dev_sdk.h"

namespace vex {

void QP2pStreamDev::Open(int streamType, const tStreamCallback *callbacks)
{
    tP2pDev *dev = LayerAs<tP2pDev>(LayerRecord());
    if (opened_)
        return;
    opened_ = true;
    KeepCallbacks(callbacks);
    if (!dev) {
        PostStartFailure();
        return;
    }
    // Types 0, 1 and 2 become 1, 0 and 2; streamType_ keeps the caller's number.
    int quality = streamType == 0 ? 1 : streamType == 1 ? 0 : streamType;
    streamType_ = streamType;
    p2p_dev_set_stream_type(dev, quality);
    bool started = p2p_dev_stream_start(dev, quality) == 0;
    mng_ = p2p_dev_decode_create(dev, Forwarders());
    if (mng_)
        p2p_dev_decode_play_video(mng_, 1);
    // One error event covers a refused start, a missing decoder or both.
    if (!started || !mng_)
        PostStartFailure();
}

void QP2pStreamDev::Close()
{
    // Must come first: it waits for a snapshot in progress, which still uses the manager deleted
    // below.
    BeginClose();
    tP2pDev *dev = LayerAs<tP2pDev>(LayerRecord());
    if (!opened_ || !dev)
        return;
    opened_ = false;
    // The live stream ends first, so no frame reaches a manager being deleted.
    p2p_dev_stream_stop(dev);
    if (mng_) {
        p2p_dev_decode_play_video(mng_, 0);
        p2p_dev_decode_delete(mng_);
        mng_ = nullptr;
    }
}

int QP2pStreamDev::CaptureNow(const char *path) { return mng_ ? p2p_dev_decode_capture_jpg(mng_, path) : -1; }

bool QP2pStreamDev::PostEvent(int code) { return mng_ && p2p_dev_decode_post_event(mng_, code) == 0; }

void QP2pStreamDev::SetAudio(bool on)
{
    if (mng_)
        p2p_dev_decode_play_audio(mng_, on ? 1 : 0);
}

}  // namespace vex
