#include "p2p_dev_decode.h"

#include <new>

#include "debug_log.h"
#include "live_audio.h"
#include "p2p_dev_decode_internal.h"
#include "posted_events.h"
#include "stream_delivery.h"
#include "vs_vdecoder.h"

struct tP2pDevDecodeMng {
    tP2pDevDecodeMng(tP2pDev *device, const tStreamCallback &callback);
    tP2pDev *dev;
    tVideoDecMng *video = nullptr;
    tStreamCallback cb;
    // Used under the device's lock, under which the live path also replaces the audio ring.
    LiveAudio audio;
    PostedEvents events{cb};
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

tP2pDevDecodeMng::tP2pDevDecodeMng(tP2pDev *device, const tStreamCallback &callback)
    : dev(device), cb(callback), audio(onPcm, this, P2P_DECODE_AUDIO_PERIOD_MS, false) {}

void p2p_dev_decode_reset_audio_locked(tP2pDevDecodeMng *mng, int ms) {
    mng->audio.SetPeriod(ms);
    mng->audio.Attach(mng->dev->audioRing);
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
    auto *m = new (std::nothrow) tP2pDevDecodeMng(dev, *callback);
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
    pthread_mutex_unlock(&mng->dev->lock);
    if (mng->video) vs_delete_decoder(mng->video);
    mng->audio.Stop();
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
    int r = mng->audio.Play(flag, mng->dev->audioRing);
    pthread_mutex_unlock(&mng->dev->lock);
    // Listening that waits for the first audio frame's ring has started as far as the caller
    // is concerned.
    return r == LiveAudio::kWaitsForRing ? 0 : r;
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

int p2p_dev_decode_post_event(tP2pDevDecodeMng *mng, int code) { return mng ? mng->events.Post(mng->video, code) : -1; }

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
