/*
 * C entry points for decoding a LAN camera's live stream, each a thin layer over LiveDecode, which
 * owns the decoders and the caller's callbacks. What is particular to a camera sits in one
 * constant table of functions, through which LiveDecode fetches rings, holds and releases the
 * device record and asks for stream failures. Create only prepares the manager; the decoders
 * appear with the first play calls.
 */
#include "ipc_dev_decode.h"

#include <new>

#include "debug_log.h"
#include "ipc_dev_sdk.h"
#include "live_decode.h"

namespace {

// LiveDecode knows the device only as void *, so each entry casts it back to tIPCDev; dev must be
// nothing else. The false means that a pause alone makes no audio decoder.
const LiveDecode::Device kCamera = {
    "ipc_dev",
    [](void *dev, int stream, int kind) { return ipc_dev_get_shmbuf(static_cast<tIPCDev *>(dev), stream, kind); },
    [](void *dev) { ipc_dev_add_link(static_cast<tIPCDev *>(dev)); },
    [](void *dev) { ipc_dev_logout(static_cast<tIPCDev *>(dev)); },
    [](void *dev, shm_buf_t *ring) {
        auto *d = static_cast<tIPCDev *>(dev);
        VS_LOG_DBG("***** vs_decoder_set_shmbuf[%p], chn:%d, ip:%s\n", (void *)ring, d->channel, d->address);
    },
    false,
    [](void *dev, int stream) { return ipc_dev_stream_failure(static_cast<tIPCDev *>(dev), stream); },
};

}  // namespace

struct tIPCDevDecodeMng {
    LiveDecode live;
    tIPCDevDecodeMng(tIPCDev *dev, int stream, const tStreamCallback &cb) : live(kCamera, dev, stream, cb) {}
};

extern "C" {

tIPCDevDecodeMng *ipc_dev_decode_create(tIPCDev *dev, int streamType, const tStreamCallback *callback) {
    if (!dev) {
        VS_LOG_ERR("ipc_dev_decode_create param error!\n");
        return nullptr;
    }
    if (!callback) {
        VS_LOG_ERR("ipc_dev_decode_create pHandle error!\n");
        return nullptr;
    }
    // The constructor takes the link on dev, so a failed allocation leaves no link to give back.
    auto *m = new (std::nothrow) tIPCDevDecodeMng(dev, streamType, *callback);
    if (!m) {
        VS_LOG_ERR("malloc [tIPCDevDecodeMng] error!\n");
        return nullptr;
    }
    VS_LOG_DBG("ipc_dev_decode_create [%p], ipcDev[%p], streamType:%d\n", (void *)m, (void *)dev, streamType);
    return m;
}

int ipc_dev_decode_delete(tIPCDevDecodeMng *mng) {
    if (!mng) {
        VS_LOG_ERR("ipc_dev_decode_delete param error!\n");
        return -1;
    }
    VS_LOG_DBG("ipc_dev_decode_delete [%p] pDecodeMng->decoder[%p]", (void *)mng, (void *)mng->live.VideoDecoder());
    // Stops the video decoder, then the audio decoder, and only then releases the device link.
    delete mng;
    return 0;
}

int ipc_dev_decode_play_video(tIPCDevDecodeMng *mng, int flag) { return mng ? mng->live.PlayVideo(flag) : -1; }

int ipc_dev_decode_play_audio(tIPCDevDecodeMng *mng, int flag) {
    VS_LOG_UI_TRACE("ipc_dev_decode_play_audio[%p][%d]", (void *)mng, flag);
    return mng ? mng->live.PlayAudio(flag) : -1;
}

int ipc_dev_decode_capture_jpg(tIPCDevDecodeMng *mng, const char *path) {
    if (!mng) {
        VS_LOG_ERR("ipc_dev_decode_capture_jpg param error!\n");
        return -1;
    }
    return mng->live.CaptureJpg(path);
}

int ipc_dev_decode_post_event(tIPCDevDecodeMng *mng, int code) { return mng ? mng->live.PostEvent(code) : -1; }

// Has effect only while the session reports no failure of its own, whose number goes first.
void ipc_dev_decode_start_failed(tIPCDevDecodeMng *mng) {
    if (mng) mng->live.StartFailed();
}

}  // extern "C"
