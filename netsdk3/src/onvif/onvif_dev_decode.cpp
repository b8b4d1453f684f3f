/*
 * Puts a C interface around a LiveDecode object, which does the decoding. The kOnvif table gives
 * that object its access to the device: rings, link and logout, and the stream's failure. The
 * create call builds the manager around it, the other functions forward to it after a null check,
 * and delete must be the last call on a handle.
 */
#include "onvif_dev_decode.h"

#include <new>

#include "debug_log.h"
#include "live_decode.h"
#include "onvif_dev_sdk.h"

namespace {

// The entries are matched by position, so their order must follow LiveDecode::Device. Each lambda
// captures nothing and casts back the same tOnvifDev pointer that the constructor below hands
// over.
const LiveDecode::Device kOnvif = {
    "onvif_dev",
    [](void *dev, int stream, int kind) { return onvif_dev_get_shmbuf(static_cast<tOnvifDev *>(dev), stream, kind); },
    [](void *dev) { onvif_dev_add_link(static_cast<tOnvifDev *>(dev)); },
    [](void *dev) { onvif_dev_logout(static_cast<tOnvifDev *>(dev)); },
    nullptr,
    true,
    [](void *dev, int stream) { return onvif_dev_stream_failure(static_cast<tOnvifDev *>(dev), stream); },
};

}  // namespace

struct tOnvifDevDecodeMng {
    LiveDecode live;
    tOnvifDevDecodeMng(tOnvifDev *dev, int stream, const tStreamCallback &cb) : live(kOnvif, dev, stream, cb) {}
};

extern "C" {

tOnvifDevDecodeMng *onvif_dev_decode_create(tOnvifDev *dev, int streamType, const tStreamCallback *callback) {
    if (!dev) {
        VS_LOG_ERR("onvif_dev_decode_create param error!\n");
        return nullptr;
    }
    if (!callback) {
        VS_LOG_ERR("onvif_dev_decode_create pHandle error!\n");
        return nullptr;
    }
    // The nothrow form gives null when memory runs out, which the check below relies on.
    auto *m = new (std::nothrow) tOnvifDevDecodeMng(dev, streamType, *callback);
    if (!m) {
        VS_LOG_ERR("malloc [tOnvifDevDecodeMng] error!\n");
        return nullptr;
    }
    VS_LOG_DBG("onvif_dev_decode_create[%p], onvifDev[%p], streamType:%d\n", (void *)m, (void *)dev, streamType);
    return m;
}

int onvif_dev_decode_delete(tOnvifDevDecodeMng *mng) {
    if (!mng) {
        VS_LOG_ERR("onvif_dev_decode_delete param error!\n");
        return -1;
    }
    VS_LOG_DBG("onvif_dev_decode_delete [%p].\n", (void *)mng);
    delete mng;
    return 0;
}

int onvif_dev_decode_play_video(tOnvifDevDecodeMng *mng, int flag) { return mng ? mng->live.PlayVideo(flag) : -1; }

int onvif_dev_decode_play_audio(tOnvifDevDecodeMng *mng, int flag) { return mng ? mng->live.PlayAudio(flag) : -1; }

int onvif_dev_decode_capture_jpg(tOnvifDevDecodeMng *mng, const char *path) {
    if (!mng) {
        VS_LOG_ERR("onvif_dev_decode_capture_jpg param error!\n");
        return -1;
    }
    return mng->live.CaptureJpg(path);
}

int onvif_dev_decode_post_event(tOnvifDevDecodeMng *mng, int code) { return mng ? mng->live.PostEvent(code) : -1; }

// Returns nothing, so a null manager is passed over silently.
void onvif_dev_decode_start_failed(tOnvifDevDecodeMng *mng) {
    if (mng) mng->live.StartFailed();
}

int onvif_dev_decode_stop(tOnvifDevDecodeMng *mng) {
    if (!mng) return -1;
    // Only the decoders go; the handle stays valid and must still be deleted.
    mng->live.Stop();
    return 0;
}

}  // extern "C"
