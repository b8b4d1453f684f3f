/*
 * Sends microphone PCM to a cloud device as A-law over a talk channel that becomes usable some
 * time after it is opened. Creating registers a record in the opening state with the stream layer;
 * p2p_dev_talk_on_ready later settles it as ready or failed, and each send checks that state
 * before using the handle. State and handle are shared with the event path, so they are read and
 * written atomically.
 */
#include "p2p_dev_talk.h"

#include <cstring>
#include <ctime>
#include <new>

#include "debug_log.h"
#include "g711.h"
#include "linkv_stream.h"
#include "p2p_dev_stream.h"

namespace {

// Run through p2p_stream_node_add with the talk record as owner, so dev must be filled in before
// the record is registered.
int openTalk(void *owner) {
    return LinkV_Stream_Talk(static_cast<tP2pDevTalkMng *>(owner)->dev->iotId);
}

// The acquire load pairs with the release stores in p2p_dev_talk_on_ready: a sender that sees the
// ready state knows the format call came before it.
int talkState(const tP2pDevTalkMng *talk) { return __atomic_load_n(&talk->ready, __ATOMIC_ACQUIRE); }

}  // namespace

extern "C" {

tP2pDevTalkMng *p2p_dev_talk_create(tP2pDev *dev) {
    if (!dev) {
        VS_LOG_ERR("p2p_dev_talk_create param error!\n");
        return nullptr;
    }
    if (dev->devType != P2P_DEV_TYPE_DEVICE && dev->devType != P2P_DEV_TYPE_CHANNEL) {
        VS_LOG_ERR("p2p_dev_talk_create p2pDev type:%d error!", dev->devType);
        return nullptr;
    }
    auto *talk = new (std::nothrow) tP2pDevTalkMng{dev, P2P_TALK_OPENING, 0};
    if (!talk) {
        VS_LOG_ERR("malloc [tP2pDevTalkMng] error!\n");
        return nullptr;
    }
    int handle = p2p_stream_node_add(P2P_NODE_TALK, talk, openTalk);
    if (handle <= 0) {
        // A channel that never opened could never become ready: the caller learns it now
        // rather than from sends that are dropped for ever.
        VS_LOG_ERR("LinkV_Stream_Talk error!\n");
        delete talk;
        return nullptr;
    }
    VS_LOG_DBG("LinkV_Stream_Talk. talkHld:%ld\n", (long)handle);
    VS_LOG_DBG("p2p_dev_talk_create [%p], p2pDev:%p\n", (void *)talk, (void *)dev);
    return talk;
}

void p2p_dev_talk_on_ready(tP2pDevTalkMng *talk) {
    int handle = __atomic_load_n(&talk->talkHandle, __ATOMIC_ACQUIRE);
    VS_LOG_DBG("LinkV_Stream_SetTalkFormat talkHld:%d, handle:%d\n", handle, handle);
    if (LinkV_Stream_SetTalkFormat(handle, 1, 16, 16000, 1)) {
        __atomic_store_n(&talk->ready, P2P_TALK_READY, __ATOMIC_RELEASE);
    } else {
        // A refused format is final: no function here moves the record back to opening, so later
        // sends return -1.
        VS_LOG_ERR("LinkV_Stream_SetTalkFormat error!\n");
        __atomic_store_n(&talk->ready, P2P_TALK_FAILED, __ATOMIC_RELEASE);
    }
}

int p2p_dev_talk_send(tP2pDevTalkMng *talk, const uint8_t *pcm, int bytes) {
    // A null pcm is accepted with 0 bytes; once the channel is ready, such a call sends nothing
    // and returns 0.
    if (!talk || (!pcm && bytes > 0) || bytes < 0) {
        VS_LOG_ERR("p2p_dev_talk_send param error!\n");
        return -1;
    }
    int state = talkState(talk);
    if (state == P2P_TALK_OPENING) {
        VS_LOG_DBG("p2p_dev_talk_send is not ready.\n");
        return P2P_TALK_NOT_READY;
    }
    if (state == P2P_TALK_FAILED) {
        VS_LOG_ERR("p2p_dev_talk_send: the talk channel was refused\n");
        return -1;
    }
    int handle = __atomic_load_n(&talk->talkHandle, __ATOMIC_ACQUIRE);
    int16_t samples[P2P_TALK_PCM_CHUNK / 2];
    uint8_t alaw[P2P_TALK_PCM_CHUNK / 2];
    // Blocks longer than one send (the preview hands 8,192 bytes) go out in pieces.
    for (int off = 0; off < bytes; off += P2P_TALK_PCM_CHUNK) {
        // For 10000 bytes the pieces are 4096, 4096 and 1808, which become 2048, 2048 and 904
        // bytes of A-law.
        int chunk = bytes - off < P2P_TALK_PCM_CHUNK ? bytes - off : P2P_TALK_PCM_CHUNK;
        memcpy(samples, pcm + off, (size_t)chunk & ~(size_t)1);  // the caller's bytes need not be aligned
        int n = g711_pcm_to_alaw(samples, chunk, alaw);
        if (n == 0) continue;
        // Pieces already sent stay sent when a later one fails, so repeating the whole block would
        // send its start twice.
        if (!LinkV_Stream_SendTalkData(handle, alaw, n, (int64_t)time(nullptr))) {
            VS_LOG_ERR("LinkV_Stream_SendTalkData error!\n");
            return -1;
        }
    }
    return 0;
}

int p2p_dev_talk_delete(tP2pDevTalkMng *talk) {
    if (!talk) {
        VS_LOG_ERR("p2p_dev_talk_delete param error!\n");
        return -1;
    }
    VS_LOG_DBG("p2p_dev_talk_delete [%p]\n", (void *)talk);
    int handle = __atomic_load_n(&talk->talkHandle, __ATOMIC_ACQUIRE);
    // The node goes first, so that callbacks still running for the record are over before the
    // handle is closed and the memory freed.
    p2p_stream_node_del(P2P_NODE_TALK, talk);
    VS_LOG_DBG("LinkV_Stream_Close talkHld:%ld\n", (long)handle);
    LinkV_Stream_Close(handle);
    VS_LOG_DBG("LinkV_Stream_Close complete.\n");
    delete talk;
    return 0;
}

}  // extern "C"
