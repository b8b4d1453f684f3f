// The library's two callbacks and the handle nodes they route by, and the live frame path
// into a cloud device's rings.
#include "p2p_dev_stream.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include "debug_log.h"
#include "g711.h"
#include "ipc_dev_alarm.h"
#include "media_types.h"
#include "p2p_dev_decode_internal.h"
#include "p2p_dev_talk.h"
#include "param_sets.h"
#include "shmbuf_mng.h"

struct tVP2pStreamHandleNode {
    int type;
    void *owner;
    int users;     // callbacks using the owner right now
    bool removed;  // no new callback finds it
    tVP2pStreamHandleNode *prev, *next;
};

namespace {

const char kPlaying[] = "TYPE=KVT_PLAYING";
const char kStreamErr[] = "TYPE=KVT_STREAMERR";
// Longest live PCM frame taken (the audio ring holds half a megabyte of A-law).
const int kLivePcmMax = 65536;

struct NodeList {
    std::mutex mu;
    std::condition_variable released;  // a node's users dropped
    tVP2pStreamHandleNode *head = nullptr;
    bool ready = false;
};

NodeList &nodes() {
    static NodeList list;
    return list;
}

int handleOf(const tVP2pStreamHandleNode *n) {
    switch (n->type) {
    case P2P_NODE_LIVE: return __atomic_load_n(&static_cast<tP2pDev *>(n->owner)->streamHandle, __ATOMIC_ACQUIRE);
    case P2P_NODE_TALK:
        return __atomic_load_n(&static_cast<tP2pDevTalkMng *>(n->owner)->talkHandle, __ATOMIC_ACQUIRE);
    default: return 0;
    }
}

void storeHandle(int type, void *owner, int handle) {
    if (type == P2P_NODE_LIVE)
        __atomic_store_n(&static_cast<tP2pDev *>(owner)->streamHandle, handle, __ATOMIC_RELEASE);
    else if (type == P2P_NODE_TALK)
        __atomic_store_n(&static_cast<tP2pDevTalkMng *>(owner)->talkHandle, handle, __ATOMIC_RELEASE);
}

void link(NodeList &l, tVP2pStreamHandleNode *n) {
    n->next = l.head;
    n->prev = nullptr;
    if (l.head) l.head->prev = n;
    l.head = n;
}

void unlink(NodeList &l, tVP2pStreamHandleNode *n) {
    if (n->prev) n->prev->next = n->next;
    if (n->next) n->next->prev = n->prev;
    if (l.head == n) l.head = n->next;
}

// The node of handle, marked in use until release(); null when none.
tVP2pStreamHandleNode *use(int handle) {
    NodeList &l = nodes();
    std::lock_guard<std::mutex> g(l.mu);
    if (handle <= 0) return nullptr;
    for (tVP2pStreamHandleNode *n = l.head; n; n = n->next)
        if (!n->removed && handleOf(n) == handle) {
            ++n->users;
            return n;
        }
    return nullptr;
}

void release(tVP2pStreamHandleNode *n) {
    NodeList &l = nodes();
    std::lock_guard<std::mutex> g(l.mu);
    if (--n->users == 0) l.released.notify_all();
}

// Gives a ring back to the pool. Reset first: once free, the pool may hand it to another
// stream at any moment, and a late reset would wipe that stream's frames.
void dropRing(shm_buf_t **ring) {
    if (!*ring) return;
    shmbuf_mng_reset(*ring);
    shmbuf_mng_free(*ring);
    *ring = nullptr;
}

// ---- live audio ----

bool makeAudioRing(tP2pDev *dev, const LinkV_Frame *f, int period) {
    shm_buf_t *ring = shmbuf_mng_alloc(SHMBUF_MNG_AUDIO_SIZE_CLOUD);
    if (!ring) {
        VS_LOG_ERR("shmbuf_mng_alloc audio error!\n");
        return false;
    }
    shmbuf_mng_reset(ring);
    shm_buf_set_video_info(ring, MEDIA_TYPE_G711A, 12, 0, 0, 0);
    if (f->bits > 0 && f->sampleRate > 0) {
        VS_LOG_DBG("shm_buf_set_media_info_audio.  samples:%d, bits:%d\n", f->sampleRate, f->bits);
        shm_buf_set_audio_info(ring, MEDIA_TYPE_G711A, f->sampleRate, f->bits);
    }
    dev->audioRing = ring;
    if (dev->decodeMng) p2p_dev_decode_reset_audio_locked(dev->decodeMng, period);
    return true;
}

void liveAudio(tP2pDev *dev, const LinkV_Frame *f, double ts) {
    int form = f->codec == LINKV_AUDIO_PCM16 ? P2P_AUDIO_PCM : f->codec == LINKV_AUDIO_ALAW ? P2P_AUDIO_ALAW : P2P_AUDIO_NONE;
    if (f->sampleRate != dev->lastAudioRate || f->bits != dev->lastAudioBits || form != dev->lastAudioForm) {
        VS_LOG_DBG("p2p stream audio change. samples:%d, bits:%d, audioForm:%d, lastSamples:%d, lastBits:%d, "
                   "lastEncFormAudio:%d\n",
                   f->sampleRate, f->bits, form, dev->lastAudioRate, dev->lastAudioBits, dev->lastAudioForm);
        dropRing(&dev->audioRing);
        dev->lastAudioRate = f->sampleRate;
        dev->lastAudioBits = f->bits;
        dev->lastAudioForm = form;
    }
    if (form == P2P_AUDIO_PCM) {
        if (f->length > kLivePcmMax) {
            VS_LOG_ERR("p2p live pcm frame of %d bytes dropped\n", f->length);
            return;
        }
        if (!dev->audioRing && !makeAudioRing(dev, f, p2p_stream_audio_interval(f->sampleRate, f->bits, f->length)))
            return;
        // Copied: the library's bytes need not be aligned for 16-bit reads.
        std::vector<int16_t> pcm((size_t)f->length / 2);
        memcpy(pcm.data(), f->data, pcm.size() * 2);
        std::vector<uint8_t> alaw(pcm.size());
        int n = g711_pcm_to_alaw(pcm.data(), (int)pcm.size() * 2, alaw.data());
        if (n > 0) shm_buf_write(dev->audioRing, alaw.data(), n, SHM_FRAME_AUDIO, ts);
    } else if (form == P2P_AUDIO_ALAW) {
        if (!dev->audioRing &&
            !makeAudioRing(dev, f, p2p_stream_audio_interval(f->sampleRate, f->bits, 2 * f->length)))
            return;
        shm_buf_write(dev->audioRing, f->data, f->length, SHM_FRAME_AUDIO, ts);
    }
}

// ---- live video ----

struct SetPos {
    int offset = 0, length = 0;
    int end() const { return offset + length; }
};

// Length of the start code at p (3 or 4 bytes).
int startCodeLen(const uint8_t *p) { return p[2] == 1 ? 3 : 4; }

// A key frame's parameter sets; false (logged) when one the codec needs is missing.
bool findSets(const LinkV_Frame *f, bool h265, SetPos *vps, SetPos *sps, SetPos *pps) {
    int spsKind = h265 ? P2P_SET_H265_SPS : P2P_SET_H264_SPS;
    int ppsKind = h265 ? P2P_SET_H265_PPS : P2P_SET_H264_PPS;
    const char *codec = h265 ? "h265" : "h264";
    if (_p2p_stream_get_seq_pos(spsKind, f->data, f->length, &sps->offset, &sps->length) < 0) {
        VS_LOG_ERR("%s key frame without SPS dropped\n", codec);
        return false;
    }
    if (_p2p_stream_get_seq_pos(ppsKind, f->data, f->length, &pps->offset, &pps->length) < 0) {
        VS_LOG_ERR("%s key frame without PPS dropped\n", codec);
        return false;
    }
    if (h265 && _p2p_stream_get_seq_pos(P2P_SET_H265_VPS, f->data, f->length, &vps->offset, &vps->length) < 0) {
        VS_LOG_ERR("%s key frame without VPS dropped\n", codec);
        return false;
    }
    return true;
}

// The picture size the SPS gives, parsed from behind its start code and NAL header.
bool readSize(const LinkV_Frame *f, bool h265, const SetPos &sps, tSpsInfo *info) {
    int skip = startCodeLen(f->data + sps.offset) + 1;
    *info = tSpsInfo{};
    if (sps.length > skip) {
        if (h265)
            h265_parse_sps(f->data + sps.offset + skip, sps.length - skip, info);
        else
            h264_parse_sps(f->data + sps.offset + skip, sps.length - skip, info);
    }
    if (info->width < 1 || info->height < 1) {
        VS_LOG_ERR(h265 ? "h265_read_seq_info error. width:%d, height:%d\n" : "h264_read_seq_info error. width:%d, height:%d\n",
                   info->width, info->height);
        return false;
    }
    return true;
}

// Keeps the device's video ring when size and codec are unchanged; else gives it back and
// takes one sized for the new pictures.
bool fitVideoRing(tP2pDev *dev, const tSpsInfo &info, int codec) {
    if (dev->videoRing && info.width == dev->lastWidth && info.height == dev->lastHeight && codec == dev->lastVideoCodec)
        return true;
    VS_LOG_DBG("p2p stream resolution change. width:%d, height:%d, lastWidth:%d, lastHeight:%d, encForm:%d, "
               "lastEncForm:%d\n",
               info.width, info.height, dev->lastWidth, dev->lastHeight, codec, dev->lastVideoCodec);
    dropRing(&dev->videoRing);
    dev->lastWidth = info.width;
    dev->lastHeight = info.height;
    dev->lastVideoCodec = codec;
    dev->lastAudioForm = P2P_AUDIO_NONE;  // the next audio frame makes its ring anew
    shm_buf_t *ring = shmbuf_mng_alloc(shmbuf_mng_calc_video_size(info.width, info.height));
    if (!ring) {
        VS_LOG_ERR("shmbuf_mng_alloc video error! width:%d, height:%d\n", info.width, info.height);
        dev->lastVideoCodec = P2P_CODEC_NONE;
        return false;
    }
    shmbuf_mng_reset(ring);
    bool h265 = codec == P2P_CODEC_H265;
    shm_buf_set_video_info(ring, h265 ? MEDIA_TYPE_H265 : MEDIA_TYPE_H264, 2048, 2 * info.fps, info.width, info.height);
    VS_LOG_DBG(h265 ? "shm_buf_set_media_info. h265 fps:%d, width:%d, height:%d\n"
                    : "shm_buf_set_media_info. h264 fps:%d, width:%d, height:%d\n",
               info.fps, info.width, info.height);
    dev->videoRing = ring;
    return true;
}

void liveKeyFrame(tP2pDev *dev, const LinkV_Frame *f, double ts) {
    bool h265 = f->codec == LINKV_VIDEO_H265;
    if (!h265 && f->codec != LINKV_VIDEO_H264) {
        VS_LOG_ERR("p2p key frame of codec %u dropped\n", f->codec);
        return;
    }
    SetPos vps, sps, pps;
    tSpsInfo info;
    if (!findSets(f, h265, &vps, &sps, &pps) || !readSize(f, h265, sps, &info)) return;
    if (!fitVideoRing(dev, info, h265 ? P2P_CODEC_H265 : P2P_CODEC_H264)) return;
    shm_buf_t *ring = dev->videoRing;
    int body = std::max(sps.end(), pps.end());
    if (h265) {
        body = std::max(body, vps.end());
        shm_buf_write(ring, f->data + sps.offset, sps.length, SHM_FRAME_H265_SPS, ts);
        shm_buf_write(ring, f->data + vps.offset, vps.length, SHM_FRAME_H265_VPS, ts);
    } else {
        shm_buf_write(ring, f->data + sps.offset, sps.length, SHM_FRAME_H264_SPS, ts);
    }
    shm_buf_write(ring, f->data + pps.offset, pps.length, SHM_FRAME_H264_PPS, ts);
    // The picture is what follows the last parameter set: whatever stands in front of the
    // sets (a delimiter) is not sent twice, and what stands between them and the slices
    // (SEI) stays with the picture.
    if (body < f->length) shm_buf_write(ring, f->data + body, f->length - body, SHM_FRAME_VIDEO_KEY, ts);
}

}  // namespace

extern "C" {

int p2p_stream_init(void) {
    NodeList &l = nodes();
    {
        std::lock_guard<std::mutex> g(l.mu);
        l.ready = true;
    }
    LinkV_Stream_SetDataCallback(p2p_stream_on_data, 0, 0);
    LinkV_Stream_SetEventCallback(p2p_stream_on_event, 0, 0);
    return 0;
}

int p2p_stream_uninit(void) {
    NodeList &l = nodes();
    std::lock_guard<std::mutex> g(l.mu);
    while (l.head) {
        tVP2pStreamHandleNode *n = l.head;
        unlink(l, n);
        delete n;
    }
    l.ready = false;
    return 0;
}

int p2p_stream_node_add(int type, void *owner, int (*open)(void *owner)) {
    if (!owner || !open) {
        VS_LOG_ERR("p2p_stream_node_add param error!\n");
        return -1;
    }
    auto *n = new (std::nothrow) tVP2pStreamHandleNode{type, owner, 0, false, nullptr, nullptr};
    if (!n) {
        VS_LOG_ERR("malloc [tVP2pStreamHandleNode] failed!\n");
        return -1;
    }
    NodeList &l = nodes();
    std::lock_guard<std::mutex> g(l.mu);
    // Opened under the list's lock: the library may deliver the handle's first frame or
    // event (a talk channel's readiness) before open() returns, and that callback must
    // find the node rather than be dropped. The library's calls return at once.
    int handle = open(owner);
    if (handle <= 0) {
        delete n;
        return handle;
    }
    storeHandle(type, owner, handle);
    link(l, n);
    return handle;
}

int p2p_stream_node_del(int type, void *owner) {
    if (!owner) {
        VS_LOG_ERR("p2p_stream_node_del param error!\n");
        return -1;
    }
    NodeList &l = nodes();
    tVP2pStreamHandleNode *found = nullptr;
    {
        std::unique_lock<std::mutex> g(l.mu);
        for (tVP2pStreamHandleNode *n = l.head; n; n = n->next)
            if (n->owner == owner && !n->removed) {
                found = n;
                break;
            }
        if (!found) return 0;
        found->removed = true;
        l.released.wait(g, [&] { return found->users == 0; });
        unlink(l, found);
    }
    if (type == P2P_NODE_LIVE) {
        auto *dev = static_cast<tP2pDev *>(owner);
        pthread_mutex_lock(&dev->lock);
        dropRing(&dev->videoRing);
        dropRing(&dev->audioRing);
        pthread_mutex_unlock(&dev->lock);
    }
    delete found;
    return 0;
}

int p2p_stream_on_data(int handle, const LinkV_Frame *frame) {
    tVP2pStreamHandleNode *n = use(handle);
    if (!n) return 0;
    if (n->type == P2P_NODE_LIVE && frame) p2p_stream_live_frame(static_cast<tP2pDev *>(n->owner), frame);
    release(n);
    return 1;
}

int p2p_stream_on_event(int handle, int type, const char *msg, int msgLen, int user1, int user2) {
    if (type == LINKV_EVENT_AUTH_ERROR) {
        VS_LOG_ERR("p2p event EVENT_AUTH_ERROR.\n");
        ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    }
    // The message need not be terminated: never read past its length.
    int shown = msg && msgLen > 0 ? (int)strnlen(msg, (size_t)msgLen) : 0;
    VS_LOG_INFO("handle[%d nEventType[%d msg[%.*s msglen[%d nUser[%d\n", handle, type, shown,
           msg ? msg : "", msgLen, user1);
    (void)user2;
    tVP2pStreamHandleNode *n = use(handle);
    if (!n) {
        if (type != LINKV_EVENT_KEEPALIVE)
            VS_LOG_ERR("Can not find streamHandle! handle:%ld, nEventType:%d, msg:%.*s\n", (long)handle, type, shown,
                       msg ? msg : "");
        return 0;
    }
    if (type == LINKV_EVENT_STREAM_ERROR && n->type == P2P_NODE_LIVE) {
        auto *dev = static_cast<tP2pDev *>(n->owner);
        pthread_mutex_lock(&dev->lock);
        p2p_stream_put_text(kStreamErr, dev->videoRing);
        __atomic_store_n(&dev->streamState, P2P_STREAM_ERROR, __ATOMIC_RELEASE);
        pthread_mutex_unlock(&dev->lock);
    } else if (type == LINKV_EVENT_TALK_READY && n->type == P2P_NODE_TALK) {
        p2p_dev_talk_on_ready(static_cast<tP2pDevTalkMng *>(n->owner));
    }
    release(n);
    return 0;
}

int p2p_stream_live_frame(tP2pDev *dev, const LinkV_Frame *f) {
    if (!dev || !f) return -1;
    if (!f->data || f->length <= 0) return 1;
    double ts = f->timestamp / 1000.0;
    pthread_mutex_lock(&dev->lock);
    if (__atomic_load_n(&dev->streamState, __ATOMIC_ACQUIRE) == P2P_STREAM_ERROR) {
        p2p_stream_put_text(kPlaying, dev->videoRing);
        __atomic_store_n(&dev->streamState, P2P_STREAM_OK, __ATOMIC_RELEASE);
    }
    if (f->kind == LINKV_FRAME_AUDIO)
        liveAudio(dev, f, ts);
    else if (f->kind == LINKV_FRAME_VIDEO && f->keyFrame)
        liveKeyFrame(dev, f, ts);
    else if (f->kind == LINKV_FRAME_VIDEO && dev->videoRing)
        shm_buf_write(dev->videoRing, f->data, f->length, SHM_FRAME_VIDEO, ts);
    pthread_mutex_unlock(&dev->lock);
    return 1;
}

int _p2p_stream_get_seq_pos(int kind, const uint8_t *data, int len, int *offset, int *length) {
    if (!data || len <= 5 || !offset || !length) {
        VS_LOG_ERR("_p2p_stream_get_seq_pos param error!\n");
        return -1;
    }
    int want;
    switch (kind) {
    case P2P_SET_H264_SPS: want = 7; break;
    case P2P_SET_H264_PPS: want = 8; break;
    case P2P_SET_H265_VPS: want = 32; break;
    case P2P_SET_H265_SPS: want = 33; break;
    case P2P_SET_H265_PPS: want = 34; break;
    default: return -1;
    }
    bool h265 = kind >= P2P_SET_H265_VPS;
    int found = -1;
    for (int i = 0; i + 3 < len; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
        int start = i > 0 && data[i - 1] == 0 ? i - 1 : i;
        if (found >= 0) {  // the set found runs to this start code
            *length = start - found;
            return 0;
        }
        uint8_t header = data[i + 3];
        int type = h265 ? (header >> 1) & 0x3f : header & 0x1f;
        if (type == want) {
            found = start;
            *offset = start;
        }
        i += 2;
    }
    if (found < 0) return -1;
    *length = len - found;
    return 0;
}

int p2p_stream_put_text(const char *text, shm_buf_t *ring) {
    if (!ring || !text) return -1;
    return shmbuf_mng_put_frame(ring, reinterpret_cast<const uint8_t *>(text), (int)strlen(text), RTSP_FRAME_ALARM_TEXT,
                                0);
}

int p2p_stream_audio_interval(int rate, int bits, int bytes) {
    // Bits below 8 would make a zero byte rate, and a zero frame length or rate the same:
    // each of them once divided by zero.
    if (rate <= 0 || bits < 8 || bytes <= 0) return 100;
    float bytesPerSecond = (float)rate * (float)(bits / 8);
    float period = 1000.0f / (bytesPerSecond / (float)bytes) + 1.0f;
    if (period >= (float)P2P_AUDIO_PERIOD_MAX) return P2P_AUDIO_PERIOD_MAX;
    int ms = (int)period;
    return ms > 0 ? ms : 100;
}

}  // extern "C"
