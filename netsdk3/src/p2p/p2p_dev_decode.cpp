#include "p2p_dev_decode.h"

#include <new>

#include "debug_log.h"
#include "p2p_dev_decode_internal.h"
#include "stream_delivery.h"
#include "vs_adecoder.h"
#include "vs_vdecoder.h"

struct tP2pDevDecodeMng {
    tP2pDev *dev;
    tVideoDecMng *video;
    tAudioDecMng *audio;  // set and read under the device's lock
    tStreamCallback cb;
    int32_t audioInterval;
};

namespace {

void onPicture(int kind, const char *text, uint8_t **planes, int *linesizes, void *user, int width, int height) {
    stream_deliver_picture(&static_cast<tP2pDevDecodeMng *>(user)->cb, kind, text, planes, linesizes, width, height);
}

void onPcm(void *user, const int16_t *samples, int bytes, int rate, uint8_t bits) {
    stream_deliver_pcm(&static_cast<tP2pDevDecodeMng *>(user)->cb, samples, bytes, rate, bits);
}

// The video decoder asks for its ring (at its start and after the ring was replaced).
void getShmbuf(void *user) {
    auto *m = static_cast<tP2pDevDecodeMng *>(user);
    tP2pDev *dev = m->dev;
    // Attached under the device's lock: a ring the live path gives back to the pool at the
    // same moment could otherwise be attached after another stream took it.
    pthread_mutex_lock(&dev->lock);
    vs_decoder_set_shmbuf(m->video, dev->videoRing);
    pthread_mutex_unlock(&dev->lock);
}

}  // namespace

void p2p_dev_decode_reset_audio_locked(tP2pDevDecodeMng *mng, int ms) {
    mng->audioInterval = ms;
    if (!mng->audio) return;
    vs_decoder_set_shmbuf_audio(mng->audio, mng->dev->audioRing);
    vs_decoder_modify_timeinter_audio(mng->audio, ms);
}

extern "C" {

tP2pDevDecodeMng *p2p_dev_decode_create(tP2pDev *dev, const tStreamCallback *callback) {
    if (!dev) {
        VS_LOG_ERR("p2p_dev_decode_create param error!\n");
        return nullptr;
    }
    if (!callback) {
        VS_LOG_ERR("p2p_dev_decode_create pHandle error!\n");
        return nullptr;
    }
    auto *m = new (std::nothrow) tP2pDevDecodeMng{dev, nullptr, nullptr, *callback, P2P_DECODE_AUDIO_PERIOD_MS};
    if (!m) {
        VS_LOG_ERR("malloc [tP2pDevDecodeMng] error!\n");
        return nullptr;
    }
    pthread_mutex_lock(&dev->lock);
    dev->decodeMng = m;
    pthread_mutex_unlock(&dev->lock);
    VS_LOG_DBG("p2p_dev_decode_create[%p]\n", (void *)m);
    return m;
}

int p2p_dev_decode_delete(tP2pDevDecodeMng *mng) {
    if (!mng) {
        VS_LOG_ERR("p2p_dev_decode_delete param error!\n");
        return -1;
    }
    VS_LOG_DBG("p2p_dev_decode_delete[%p]\n", (void *)mng);
    // Out of the device first: the live path stops reaching this manager, and a ring
    // change it is making right now finishes before the decoders go.
    pthread_mutex_lock(&mng->dev->lock);
    if (mng->dev->decodeMng == mng) mng->dev->decodeMng = nullptr;
    tAudioDecMng *audio = mng->audio;
    mng->audio = nullptr;
    pthread_mutex_unlock(&mng->dev->lock);
    if (mng->video) vs_delete_decoder(mng->video);
    if (audio) vs_delete_decoder_audio(audio);
    delete mng;
    return 0;
}

int p2p_dev_decode_play_video(tP2pDevDecodeMng *mng, int flag) {
    VS_LOG_DBG("p2p_dev_decode_play_video[%p]\n", (void *)mng);
    if (!mng) {
        VS_LOG_ERR("p2p_dev_decode_play_video!\n");
        return -1;
    }
    if (!mng->video) {
        tVideoDecCallback cb{onPicture, getShmbuf, mng};
        mng->video = vs_create_decoder(&cb);
        if (!mng->video) {
            VS_LOG_ERR("vs_create_decoder error!\n");
            return -1;
        }
    }
    return vs_start_decoder(mng->video, flag);
}

int p2p_dev_decode_play_audio(tP2pDevDecodeMng *mng, int flag) {
    if (!mng) {
        VS_LOG_ERR("p2p_dev_decode_play_audio param error!\n");
        return -1;
    }
    pthread_mutex_lock(&mng->dev->lock);
    if (!mng->audio && flag == 1) {
        mng->audio = vs_create_decoder_audio(onPcm, mng, mng->audioInterval);
        if (mng->audio)
            vs_decoder_set_shmbuf_audio(mng->audio, mng->dev->audioRing);
        else
            VS_LOG_ERR("vs_create_decoder_audio error!\n");
    }
    tAudioDecMng *audio = mng->audio;
    pthread_mutex_unlock(&mng->dev->lock);
    return audio ? vs_start_decoder_audio(audio, flag) : -1;
}

int p2p_dev_decode_capture_jpg(tP2pDevDecodeMng *mng, const char *path) {
    if (!mng) {
        VS_LOG_ERR("p2p_dev_decode_capture_jpg param error!\n");
        return -1;
    }
    int r = vs_decoder_capture_jpg(mng->video, path);
    if (r < 0) {
        VS_LOG_ERR("vs_decoder_capture_jpg failed, error:%d\n", r);
        return -1;
    }
    return r;
}

int p2p_dev_decode_reset_audio(tP2pDevDecodeMng *mng, int ms) {
    if (!mng) {
        VS_LOG_ERR("p2p_dev_decode_reset_audio param error!\n");
        return -1;
    }
    pthread_mutex_lock(&mng->dev->lock);
    p2p_dev_decode_reset_audio_locked(mng, ms);
    pthread_mutex_unlock(&mng->dev->lock);
    return 1;
}

}  // extern "C"
