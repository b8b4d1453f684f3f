// The library's two callbacks and the handle nodes they route by, and the live frame path
// into a cloud device's rings.
#include "p2p_dev_stream.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "debug_log.h"
#include "delivery_gate.h"
#include "ipc_dev_alarm.h"
#include "media_types.h"
#include "p2p_dev_decode_internal.h"
#include "p2p_dev_talk.h"
#include "p2p_playback_internal.h"
#include "p2p_stream_write.h"
#include "shmbuf_mng.h"

struct tVP2pStreamHandleNode {
    int type;
    void *owner;
    int32_t *handle;  // the owner's field holding its library handle
    int users;      // callbacks using the owner right now
    bool removed;   // no new callback finds it
    bool orphaned;  // removed from inside its own callback: freed when that one is done
    tVP2pStreamHandleNode *prev, *next;
};

namespace {

const char kPlaying[] = "TYPE=KVT_PLAYING";
const char kStreamErr[] = "TYPE=KVT_STREAMERR";

struct NodeList {
    std::mutex mu;
    std::condition_variable released;  // a node's users dropped
    tVP2pStreamHandleNode *head = nullptr;
};

// The node whose callback this thread is running, if any: its owner may be removed from
// inside that callback (a download deleted by its own completion), which must not wait for
// itself.
thread_local tVP2pStreamHandleNode *t_inCallback = nullptr;

NodeList &nodes() {
    static NodeList list;
    return list;
}

int32_t *handleField(int type, void *owner) {
    switch (type) {
    case P2P_NODE_LIVE: return &static_cast<tP2pDev *>(owner)->streamHandle;
    case P2P_NODE_TALK: return &static_cast<tP2pDevTalkMng *>(owner)->talkHandle;
    case P2P_NODE_PLAYBACK: return p2p_playback_handle_field(static_cast<tP2pPlaybackMng *>(owner));
    case P2P_NODE_DOWNLOAD: return p2p_download_handle_field(static_cast<tP2pDownload *>(owner));
    default: return nullptr;
    }
}

int handleOf(const tVP2pStreamHandleNode *n) { return __atomic_load_n(n->handle, __ATOMIC_ACQUIRE); }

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
    if (--n->users > 0) return;
    if (n->orphaned)
        delete n;
    else
        l.released.notify_all();
}

// Runs one callback's work for the node n found for it, then lets go of n.
template <typename F>
void inCallback(tVP2pStreamHandleNode *n, F work) {
    tVP2pStreamHandleNode *outer = t_inCallback;
    t_inCallback = n;
    work();
    t_inCallback = outer;
    release(n);
}

// A live stream's new audio ring: the decode manager's audio decoder follows it at the
// frames' period. (Its video decoder asks for a new video ring by itself.)
void liveAudioRing(void *owner, shm_buf_t *, int periodMs) {
    auto *dev = static_cast<tP2pDev *>(owner);
    if (dev->decodeMng) p2p_dev_decode_reset_audio_locked(dev->decodeMng, periodMs);
}

}  // namespace

extern "C" {

int p2p_stream_init(void) {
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
    return 0;
}

int p2p_stream_node_add(int type, void *owner, int (*open)(void *owner)) {
    int32_t *field = owner ? handleField(type, owner) : nullptr;
    if (!field || !open) {
        VS_LOG_ERR("p2p_stream_node_add param error!\n");
        return -1;
    }
    auto *n = new (std::nothrow) tVP2pStreamHandleNode{type, owner, field, 0, false, false, nullptr, nullptr};
    if (!n) {
        VS_LOG_ERR("malloc [tVP2pStreamHandleNode] failed!\n");
        return -1;
    }
    NodeList &l = nodes();
    std::lock_guard<std::mutex> g(l.mu);
    // Opened under the list's lock: the library may deliver the handle's first frame or
    // event (a talk channel's readiness) before open() returns, and that callback must
    // find the node rather than be dropped. The library's calls return at once: they call
    // back only on the library's own threads and wait for none of them, so the callback
    // waits for the lock no longer than the open.
    int handle = open(owner);
    if (handle <= 0) {
        delete n;
        return handle;
    }
    __atomic_store_n(field, handle, __ATOMIC_RELEASE);
    link(l, n);
    return handle;
}

int p2p_stream_node_reopen(void *owner, int (*open)(void *owner)) {
    NodeList &l = nodes();
    std::lock_guard<std::mutex> g(l.mu);
    for (tVP2pStreamHandleNode *n = l.head; n; n = n->next) {
        if (n->owner != owner || n->removed) continue;
        // Under the list's lock for the same reason as the first opening.
        int handle = open(owner);
        __atomic_store_n(n->handle, handle > 0 ? handle : 0, __ATOMIC_RELEASE);
        return handle;
    }
    return -1;
}

int p2p_stream_node_del(int type, void *owner) {
    if (!owner) {
        VS_LOG_ERR("p2p_stream_node_del param error!\n");
        return -1;
    }
    NodeList &l = nodes();
    tVP2pStreamHandleNode *found = nullptr;
    bool self = false;
    {
        std::unique_lock<std::mutex> g(l.mu);
        for (tVP2pStreamHandleNode *n = l.head; n; n = n->next)
            if (n->owner == owner && !n->removed) {
                found = n;
                break;
            }
        // Without a node (the cloud layer's end dropped every node) the owner's rings and
        // file are still let go: nothing else gives them back.
        if (found) {
            found->removed = true;
            self = found == t_inCallback;
            l.released.wait(g, [&] { return found->users == (self ? 1 : 0); });
            unlink(l, found);
            found->orphaned = self;
        }
    }
    if (type == P2P_NODE_LIVE) {
        auto *dev = static_cast<tP2pDev *>(owner);
        pthread_mutex_lock(&dev->lock);
        p2p_drop_ring(&dev->videoRing);
        p2p_drop_ring(&dev->audioRing);
        pthread_mutex_unlock(&dev->lock);
    } else if (type == P2P_NODE_PLAYBACK) {
        p2p_playback_release(static_cast<tP2pPlaybackMng *>(owner));
    } else if (type == P2P_NODE_DOWNLOAD) {
        p2p_download_release(static_cast<tP2pDownload *>(owner));
    }
    if (!self) delete found;
    return 0;
}

int p2p_stream_on_data(int handle, const LinkV_Frame *frame) {
    // After the SDK's shutdown nothing is written into a ring or handed on.
    vex::GatePass pass(vex::PassKind::Delivery);
    if (!pass) return 0;
    tVP2pStreamHandleNode *n = use(handle);
    if (!n) return 0;
    inCallback(n, [&] {
        if (!frame || !frame->data || frame->length <= 0) return;
        if (n->type == P2P_NODE_LIVE)
            p2p_stream_live_frame(static_cast<tP2pDev *>(n->owner), frame);
        else if (n->type == P2P_NODE_PLAYBACK)
            p2p_stream_playback_frame(static_cast<tP2pPlaybackMng *>(n->owner), frame);
        else if (n->type == P2P_NODE_DOWNLOAD)
            p2p_stream_download_frame(static_cast<tP2pDownload *>(n->owner), frame);
    });
    return 1;
}

int p2p_stream_on_event(int handle, int type, const char *msg, int msgLen, int user1, int user2) {
    vex::GatePass pass(vex::PassKind::Delivery);
    if (!pass) return 0;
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
    inCallback(n, [&] {
        if (type == LINKV_EVENT_STREAM_ERROR && n->type == P2P_NODE_LIVE) {
            auto *dev = static_cast<tP2pDev *>(n->owner);
            pthread_mutex_lock(&dev->lock);
            p2p_stream_put_text(kStreamErr, dev->videoRing);
            __atomic_store_n(&dev->streamState, P2P_STREAM_ERROR, __ATOMIC_RELEASE);
            pthread_mutex_unlock(&dev->lock);
        } else if (type == LINKV_EVENT_TALK_READY && n->type == P2P_NODE_TALK) {
            p2p_dev_talk_on_ready(static_cast<tP2pDevTalkMng *>(n->owner));
        } else if (type == LINKV_EVENT_STREAM_ERROR || type == LINKV_EVENT_STREAM_FINISHED) {
            if (n->type == P2P_NODE_PLAYBACK) p2p_playback_on_event(static_cast<tP2pPlaybackMng *>(n->owner), type);
            if (n->type == P2P_NODE_DOWNLOAD) p2p_download_on_event(static_cast<tP2pDownload *>(n->owner), type);
        }
    });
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
    P2pRingOwner rings{&dev->videoRing, &dev->audioRing, &dev->lastWidth, &dev->lastHeight, &dev->lastVideoCodec,
                       &dev->lastAudioRate, &dev->lastAudioBits, &dev->lastAudioForm, false, nullptr, liveAudioRing, dev};
    if (f->kind == LINKV_FRAME_AUDIO)
        p2p_write_audio(rings, f, ts);
    else if (f->kind == LINKV_FRAME_VIDEO)
        p2p_write_video(rings, f, ts);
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
