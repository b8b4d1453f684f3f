#include "ipc_dev_decode.h"

#include <mutex>
#include <new>

#include "debug_log.h"
#include "ipc_dev_sdk.h"
#include "stream_delivery.h"
#include "vs_adecoder.h"
#include "vs_vdecoder.h"

struct tIPCDevDecodeMng {
    tIPCDev *dev;
    int32_t streamType;
    tVideoDecMng *video = nullptr;
    tAudioDecMng *audio = nullptr;  // under lock: the video thread's ring request reads it
    tStreamCallback cb;
    std::mutex lock;
};

namespace {

void on_picture(int kind, const char *text, uint8_t **planes, int *linesizes, void *user, int width, int height) {
    auto *m = static_cast<tIPCDevDecodeMng *>(user);
    stream_deliver_picture(&m->cb, kind, text, planes, linesizes, width, height);
}

void on_pcm(void *user, const int16_t *samples, int bytes, int rate, uint8_t bits) {
    stream_deliver_pcm(&static_cast<tIPCDevDecodeMng *>(user)->cb, samples, bytes, rate, bits);
}

// The video decoder asks for its ring at its start and again after its ring was reset or
// replaced (a reconnect gives the stream new rings). The audio decoder is moved along, or
// it would go on following a ring the stream no longer writes.
void get_shmbuf(void *user) {
    auto *m = static_cast<tIPCDevDecodeMng *>(user);
    shm_buf_t *video = ipc_dev_get_shmbuf(m->dev, m->streamType, 0);
    if (video) VS_LOG_DBG("***** vs_decoder_set_shmbuf[%p], chn:%d, ip:%s\n", (void *)video, m->dev->channel, m->dev->address);
    vs_decoder_set_shmbuf(m->video, video);
    std::lock_guard<std::mutex> g(m->lock);
    shm_buf_t *audio = ipc_dev_get_shmbuf(m->dev, m->streamType, 1);
    if (m->audio && audio) vs_decoder_set_shmbuf_audio(m->audio, audio);
}

}  // namespace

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
    auto *m = new (std::nothrow) tIPCDevDecodeMng();
    if (!m) {
        VS_LOG_ERR("malloc [tIPCDevDecodeMng] error!\n");
        return nullptr;
    }
    m->dev = dev;
    m->streamType = streamType;
    m->cb = *callback;
    ipc_dev_add_link(dev);
    VS_LOG_DBG("ipc_dev_decode_create [%p], ipcDev[%p], streamType:%d\n", (void *)m, (void *)dev, streamType);
    return m;
}

int ipc_dev_decode_delete(tIPCDevDecodeMng *mng) {
    if (!mng) {
        VS_LOG_ERR("ipc_dev_decode_delete param error!\n");
        return -1;
    }
    VS_LOG_DBG("ipc_dev_decode_delete [%p] pDecodeMng->decoder[%p]", (void *)mng, (void *)mng->video);
    // The video decoder first: once it is gone no ring request touches the audio decoder.
    if (mng->video) vs_delete_decoder(mng->video);
    if (mng->audio) vs_delete_decoder_audio(mng->audio);
    ipc_dev_logout(mng->dev);
    delete mng;
    return 0;
}

int ipc_dev_decode_play_video(tIPCDevDecodeMng *mng, int flag) {
    if (!mng) return -1;
    if (!mng->video) {
        tVideoDecCallback cb{on_picture, get_shmbuf, mng};
        mng->video = vs_create_decoder(&cb);
        if (!mng->video) {
            VS_LOG_ERR("vs_create_decoder error!\n");
            return -1;
        }
        VS_LOG_DBG("vs_create_decoder. decoder:%p\n", (void *)mng->video);
    }
    return vs_start_decoder(mng->video, flag);
}

int ipc_dev_decode_play_audio(tIPCDevDecodeMng *mng, int flag) {
    VS_LOG_UI_TRACE("ipc_dev_decode_play_audio[%p][%d]", (void *)mng, flag);
    if (!mng) return -1;
    tAudioDecMng *audio = nullptr;
    {
        std::lock_guard<std::mutex> g(mng->lock);
        if (!mng->audio && flag == 1) mng->audio = vs_create_decoder_audio(on_pcm, mng, IPC_DEV_DECODE_AUDIO_PERIOD_MS);
        audio = mng->audio;
        if (!audio) return -1;
        if (flag == 1) {
            // Looked up at every start: a stream whose description (and audio ring) came
            // after the first start still gets its audio.
            shm_buf_t *ring = ipc_dev_get_shmbuf(mng->dev, mng->streamType, 1);
            if (!ring) {
                VS_LOG_DBG("ashmbuf is NULL, maybe this dev has not audio.\n");
                return -1;
            }
            vs_decoder_set_shmbuf_audio(audio, ring);
        }
    }
    return vs_start_decoder_audio(audio, flag);
}

int ipc_dev_decode_capture_jpg(tIPCDevDecodeMng *mng, const char *path) {
    if (!mng) {
        VS_LOG_ERR("ipc_dev_decode_capture_jpg param error!\n");
        return -1;
    }
    int r = mng->video ? vs_decoder_capture_jpg(mng->video, path) : -1;
    if (r < 0) {
        VS_LOG_ERR("vs_decoder_capture_jpg failed, error:%d\n", r);
        return -1;
    }
    return r;
}

}  // extern "C"
