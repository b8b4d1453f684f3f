// Playback of recordings: starting, pacing, decoding, pause, speed, seek and record queries.
#include "p2p_dev_playback.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "debug_log.h"
#include "linkv_stream.h"
#include "p2p_dev_stream.h"
#include "p2p_playback_internal.h"
#include "p2p_stream_write.h"
#include "stream_delivery.h"
#include "vs_adecoder.h"
#include "vs_vdecoder.h"

namespace {

using Clock = std::chrono::steady_clock;

const int kAudioPeriodMs = 25;
const int kUrlSize = 2048;
// Pictures only at these speeds and above: four times normal and faster.
const int kKeyFramesOnlyFrom = 2, kKeyFramesOnlyTo = 5;

// Presents each frame of a cloud file at its time stamp: a clock anchored at one frame, on
// which later frames fall due by their time stamp distance at the speed. The library's
// thread waits for its frame, at most P2P_PACE_MAX_WAIT_MS, and any control call (pause,
// seek, speed, delete) ends a wait at once and sets the clock anew.
struct Pacer {
    std::mutex mu;
    std::condition_variable wake;
    bool anchored = false;
    int32_t anchorTs = 0;
    Clock::time_point anchorAt;
    uint32_t generation = 0;
    bool closing = false;

    void restart() {
        std::lock_guard<std::mutex> g(mu);
        anchored = false;
        ++generation;
        wake.notify_all();
    }
    void close() {
        std::lock_guard<std::mutex> g(mu);
        closing = true;
        ++generation;
        wake.notify_all();
    }
    void open() {
        std::lock_guard<std::mutex> g(mu);
        closing = false;
        anchored = false;
        ++generation;
    }
    void pace(int32_t ts, int speed) {
        std::unique_lock<std::mutex> g(mu);
        Clock::time_point now = Clock::now();
        if (!anchored || ts < anchorTs) {  // the first frame, or time that went back
            anchored = true;
            anchorTs = ts;
            anchorAt = now;
            return;
        }
        Clock::time_point due = anchorAt + std::chrono::milliseconds(p2p_stream_pace_delay(ts - anchorTs, speed));
        const auto longest = std::chrono::milliseconds(P2P_PACE_MAX_WAIT_MS);
        if (due - now > longest || now - due > longest) {
            // A gap in the recording (or a consumer far behind): the clock moves on to this
            // frame instead of waiting for seconds or hurrying through a backlog.
            anchorTs = ts;
            anchorAt = due > now ? now + longest : now;
            due = anchorAt;
        }
        uint32_t seen = generation;
        wake.wait_until(g, due, [&] { return closing || generation != seen; });
    }
};

}  // namespace

struct tP2pPlaybackMng {
    tP2pDev *dev;
    tP2pPlaybackRequest req;
    int32_t handle;  // atomic; 0 while none is open
    shm_buf_t *videoRing, *audioRing;
    tVideoDecMng *video;
    tAudioDecMng *audio;
    int32_t width, height, codec;
    int32_t audioRate, audioBits, audioForm;
    int32_t speed;
    int32_t openOffsetMs;  // where the next opening of a cloud file starts
    tStreamCallback cb;
    // Guards the rings, the formats, the audio decoder and the speed against the library's
    // thread and the decoders' ring requests.
    pthread_mutex_t lock;
    Pacer pacer;
};

namespace {

int speedOf(tP2pPlaybackMng *p) {
    pthread_mutex_lock(&p->lock);
    int speed = p->speed;
    pthread_mutex_unlock(&p->lock);
    return speed;
}

void forgetFormats(tP2pPlaybackMng *p) {
    p->width = p->height = 0;
    p->codec = P2P_CODEC_NONE;
    p->audioRate = p->audioBits = 0;
    p->audioForm = P2P_AUDIO_NONE;
}

// ---- decoders ----

void onPicture(int kind, const char *text, uint8_t **planes, int *linesizes, void *user, int width, int height) {
    if (kind != 0) return;  // texts are not shown during playback
    stream_deliver_picture(&static_cast<tP2pPlaybackMng *>(user)->cb, kind, text, planes, linesizes, width, height);
}

void onPcm(void *user, const int16_t *samples, int bytes, int rate, uint8_t bits) {
    stream_deliver_pcm(&static_cast<tP2pPlaybackMng *>(user)->cb, samples, bytes, rate, bits);
}

// The video decoder asks for its ring: at its start (also when the first key frame came
// before it) and whenever the ring it had was replaced.
void getShmbuf(void *user) {
    auto *p = static_cast<tP2pPlaybackMng *>(user);
    pthread_mutex_lock(&p->lock);
    vs_decoder_set_shmbuf(p->video, p->videoRing);
    pthread_mutex_unlock(&p->lock);
}

// A new audio ring (the playback's lock is held): the audio decoder follows it.
void newAudioRing(void *owner, shm_buf_t *ring, int periodMs) {
    auto *p = static_cast<tP2pPlaybackMng *>(owner);
    if (!p->audio) return;
    VS_LOG_UI_TRACE("p2p_dev_playback_reset_decode_audio %d", periodMs);
    vs_decoder_set_shmbuf_audio(p->audio, ring);
    if (vs_decoder_modify_timeinter_audio(p->audio, periodMs) < 0) VS_LOG_ERR("vs_start_decoder_audio error!\n");
}

// ---- opening ----

int openLocal(void *owner) {
    auto *p = static_cast<tP2pPlaybackMng *>(owner);
    const tP2pPlaybackRequest &r = p->req;
    VS_LOG_DBG("LinkV_Stream_LocalVod. starttime:%d, endtime:%d, type:%d\n", r.startTime, r.endTime, r.recordType);
    int handle = LinkV_Stream_LocalVod(p->dev->iotId, r.startTime, r.endTime, r.startOffset, r.recordType, 0);
    VS_LOG_DBG("LinkV_Stream_LocalVod. playbackHdl:%ld\n", (long)handle);
    return handle;
}

// A cloud file's address, asked anew for each opening; false (logged) when refused.
bool cloudUrl(const tP2pDev *dev, const tP2pPlaybackRequest &r, char (&url)[kUrlSize]) {
    int code = 0;
    url[0] = '\0';
    if (!LinkV_Stream_CloudVod(dev->iotId, r.fileName, &code, url, kUrlSize) || code != LINKV_CODE_OK) {
        VS_LOG_ERR("LinkV_Stream_CloudVod error!. iotId:%s, fileName:%s, outCode:%d\n", dev->iotId, r.fileName, code);
        return false;
    }
    url[kUrlSize - 1] = '\0';
    return true;
}

// The HLS address of the file from the playback's opening offset on.
int openCloud(void *owner) {
    auto *p = static_cast<tP2pPlaybackMng *>(owner);
    VS_LOG_DBG("LinkV_Stream_CloudVod. fileName:%s, starttime:%d, endtime:%d, type:%d\n", p->req.fileName,
               p->req.startTime, p->req.endTime, p->req.recordType);
    char url[kUrlSize];
    if (!cloudUrl(p->dev, p->req, url)) return -1;
    int handle = LinkV_Stream_Open_HLS(url, p->openOffsetMs, 0);
    VS_LOG_DBG("LinkV_Stream_Open_HLS. playbackHdl:%ld, seekTime:%d\n", (long)handle, p->openOffsetMs);
    return handle;
}

// Opens the recording (again, for a seek) from offsetMs; the handle or what the library said.
int openPlayback(tP2pPlaybackMng *p, bool again, int offsetMs) {
    p->openOffsetMs = offsetMs;
    if (p->req.kind != P2P_VOD_CLOUD) return p2p_stream_node_add(P2P_NODE_PLAYBACK, p, openLocal);
    return again ? p2p_stream_node_reopen(p, openCloud) : p2p_stream_node_add(P2P_NODE_PLAYBACK, p, openCloud);
}

int clampOffset(int64_t ms) { return ms < 0 ? 0 : ms > INT_MAX ? INT_MAX : (int)ms; }

// ---- queries ----

int typeCode(int recordType) {
    switch (recordType) {
    case 1: return 0;
    case 2: return 2;
    case 3: return 1;
    default: return 99;
    }
}

}  // namespace

// ---- for the stream layer ----

int32_t *p2p_playback_handle_field(tP2pPlaybackMng *playback) { return &playback->handle; }

void p2p_stream_playback_frame(tP2pPlaybackMng *p, const LinkV_Frame *f) {
    if (p->req.kind == P2P_VOD_CLOUD) {
        int speed = speedOf(p);
        bool picture = f->kind == LINKV_FRAME_VIDEO && !f->keyFrame;
        if (picture && speed >= kKeyFramesOnlyFrom && speed <= kKeyFramesOnlyTo) return;
        p->pacer.pace(f->timestamp, speed);
    }
    double ts = f->timestamp / 1000.0;
    pthread_mutex_lock(&p->lock);
    P2pRingOwner rings{&p->videoRing, &p->audioRing, &p->width,    &p->height,  &p->codec, &p->audioRate,
                       &p->audioBits, &p->audioForm, true,         nullptr,     newAudioRing, p};
    if (f->kind == LINKV_FRAME_AUDIO)
        p2p_write_audio(rings, f, ts);
    else if (f->kind == LINKV_FRAME_VIDEO)
        p2p_write_video(rings, f, ts);
    pthread_mutex_unlock(&p->lock);
}

void p2p_playback_on_event(tP2pPlaybackMng *p, int type) {
    if (type == LINKV_EVENT_STREAM_ERROR) {
        pthread_mutex_lock(&p->lock);
        p2p_stream_put_text("TYPE=KVT_STREAMERR", p->videoRing);
        pthread_mutex_unlock(&p->lock);
    } else if (type == LINKV_EVENT_STREAM_FINISHED) {
        stream_deliver_event(&p->cb, 1);
    }
}

void p2p_playback_release(tP2pPlaybackMng *p) {
    pthread_mutex_lock(&p->lock);
    p2p_drop_ring(&p->videoRing);
    p2p_drop_ring(&p->audioRing);
    pthread_mutex_unlock(&p->lock);
}

extern "C" {

int p2p_stream_pace_delay(int step, int speed) {
    if (step <= 0) return 0;
    int64_t ms = step;
    if (speed >= 1 && speed <= 4) ms >>= speed;
    if (speed <= -1 && speed >= -4) ms <<= -speed;
    return ms > INT_MAX ? INT_MAX : (int)ms;
}

int p2p_dev_playback_speed_code(int speed) { return speed >= -4 && speed <= 4 ? speed + 4 : 4; }

tP2pPlaybackMng *p2p_dev_playback_create(tP2pDev *dev, const tStreamCallback *callback,
                                         const tP2pPlaybackRequest *request) {
    if (!dev || !request) {
        VS_LOG_ERR("p2p_dev_playback_create param error!\n");
        return nullptr;
    }
    if (!callback) {
        VS_LOG_ERR("p2p_dev_playback_create pHandle error!\n");
        return nullptr;
    }
    if (dev->devType != P2P_DEV_TYPE_DEVICE && dev->devType != P2P_DEV_TYPE_CHANNEL) return nullptr;
    auto *p = new (std::nothrow) tP2pPlaybackMng();
    if (!p) {
        VS_LOG_ERR("malloc [tP2pPlaybackMng] error!\n");
        return nullptr;
    }
    p->dev = dev;
    p->cb = *callback;
    forgetFormats(p);
    pthread_mutex_init(&p->lock, nullptr);
    if (p2p_dev_playback_start(p, request) != 0) {
        // A start the library refused leaves nothing to play: the caller hears of it now.
        pthread_mutex_destroy(&p->lock);
        delete p;
        return nullptr;
    }
    VS_LOG_DBG("p2p_dev_playback_create [%p], p2pDev:%p.\n", (void *)p, (void *)dev);
    return p;
}

int p2p_dev_playback_start(tP2pPlaybackMng *p, const tP2pPlaybackRequest *request) {
    if (!p || !request) {
        VS_LOG_ERR("p2p_dev_playback_start param error!\n");
        return -1;
    }
    if (strnlen(request->fileName, sizeof request->fileName) == sizeof request->fileName) {
        VS_LOG_ERR("p2p_dev_playback_start: file name longer than %zu\n", sizeof request->fileName - 1);
        return -1;
    }
    if (__atomic_load_n(&p->handle, __ATOMIC_ACQUIRE) > 0) {
        VS_LOG_ERR("p2p_dev_playback_start [%p]: already playing\n", (void *)p);
        return -1;
    }
    p->req = *request;
    p->pacer.open();
    int handle = openPlayback(p, false, request->startOffset);
    if (handle <= 0) {
        VS_LOG_ERR("p2p_dev_playback_start: the recording could not be opened (%d)\n", handle);
        return 1;
    }
    return 0;
}

int p2p_dev_playback_stop(tP2pPlaybackMng *p) {
    if (!p) {
        VS_LOG_ERR("p2p_dev_playback_stop param error!\n");
        return -1;
    }
    // A frame waiting for its time stops waiting, the node goes (after every callback that
    // still uses this playback) with the rings, the handle closes.
    p->pacer.close();
    p2p_stream_node_del(P2P_NODE_PLAYBACK, p);
    int handle = __atomic_exchange_n(&p->handle, 0, __ATOMIC_ACQ_REL);
    VS_LOG_DBG("Stop LinkV_Stream_Close playbackHdl:%ld\n", (long)handle);
    if (handle > 0) LinkV_Stream_Close(handle);
    VS_LOG_DBG("LinkV_Stream_Close complete.\n");
    pthread_mutex_lock(&p->lock);
    forgetFormats(p);
    pthread_mutex_unlock(&p->lock);
    return 0;
}

int p2p_dev_playback_delete(tP2pPlaybackMng *p) {
    if (!p) {
        VS_LOG_ERR("p2p_dev_playback_delete param error!\n");
        return -1;
    }
    // The library's side first; only then do the decoders go.
    p2p_dev_playback_stop(p);
    if (p->video) vs_delete_decoder(p->video);
    if (p->audio) vs_delete_decoder_audio(p->audio);
    pthread_mutex_destroy(&p->lock);
    delete p;
    return 0;
}

int p2p_dev_playback_pause(tP2pPlaybackMng *p, int flag) {
    if (!p) {
        VS_LOG_ERR("p2p_dev_playback_pause param error!\n");
        return -1;
    }
    LinkV_Stream_Pause(__atomic_load_n(&p->handle, __ATOMIC_ACQUIRE), flag ? 1 : 0);
    p->pacer.restart();
    if (p->video) vs_start_decoder(p->video, !flag);
    pthread_mutex_lock(&p->lock);
    tAudioDecMng *audio = p->audio;
    pthread_mutex_unlock(&p->lock);
    if (audio) vs_start_decoder_audio(audio, !flag);
    return 0;
}

int p2p_dev_playback_play_video(tP2pPlaybackMng *p, int flag) {
    VS_LOG_DBG("p2p_dev_playback_play_video:%p\n", (void *)p);
    if (!p) return -1;
    if (!p->video) {
        tVideoDecCallback cb{onPicture, getShmbuf, p};
        p->video = vs_create_decoder(&cb);
        if (!p->video) {
            VS_LOG_ERR("vs_create_decoder error!\n");
            return -1;
        }
        // A recording is shown from the oldest picture its ring holds: a decoder that opens
        // after the file's second key frame (a late start, a busy machine) skips none.
        vs_decoder_set_start_at_first_iframe(p->video);
    }
    return vs_start_decoder(p->video, flag) < 0 ? -1 : 0;
}

int p2p_dev_playback_play_audio(tP2pPlaybackMng *p, int flag) {
    if (!p) {
        VS_LOG_ERR("p2p_dev_playback_play_audio param error!\n");
        return -1;
    }
    VS_LOG_DBG("p2p_dev_playback_play_audio [%p].\n [%d]isPlay\n", (void *)p, flag);
    pthread_mutex_lock(&p->lock);
    if (!p->audio && flag == 1) {
        p->audio = vs_create_decoder_audio(onPcm, p, kAudioPeriodMs);
        if (p->audio)
            vs_decoder_set_shmbuf_audio(p->audio, p->audioRing);
        else
            VS_LOG_ERR("vs_create_decoder_audio error!\n");
    }
    tAudioDecMng *audio = p->audio;
    pthread_mutex_unlock(&p->lock);
    if (!audio) return -1;
    return vs_start_decoder_audio(audio, flag) < 0 ? -1 : 0;
}

int p2p_dev_playback_capture_jpg(tP2pPlaybackMng *p, const char *path) {
    if (!p || !p->video) {
        VS_LOG_UI_TRACE("p2p_dev_playback_capture_jpg");
        return -1;
    }
    return vs_decoder_capture_jpg(p->video, path);
}

int p2p_dev_playback_get_now_pos(tP2pPlaybackMng *p) {
    if (!p) {
        VS_LOG_ERR("p2p_dev_playback_get_now_pos param error!\n");
        return -1;
    }
    double ts = p->video ? vs_decoder_get_current_timestamp(p->video) : -1;
    return ts < 0 ? -1 : (int)ts;
}

shm_buf_t *p2p_dev_playback_get_shmbuf(tP2pPlaybackMng *p, int audio) {
    if (!p) return nullptr;
    pthread_mutex_lock(&p->lock);
    shm_buf_t *ring = audio ? p->audioRing : p->videoRing;
    pthread_mutex_unlock(&p->lock);
    return ring;
}

int p2p_dev_playback_set_speed(tP2pPlaybackMng *p, int speed) {
    if (!p) {
        VS_LOG_ERR("p2p_dev_playback_set_speed param error!\n");
        return -1;
    }
    pthread_mutex_lock(&p->lock);
    p->speed = speed;
    pthread_mutex_unlock(&p->lock);
    p->pacer.restart();
    VS_LOG_DBG("p2p_dev_playback_set_speed [%p], speed:%d.\n", (void *)p, speed);
    LinkV_Stream_SetSpeed(__atomic_load_n(&p->handle, __ATOMIC_ACQUIRE), p2p_dev_playback_speed_code(speed));
    return 0;
}

int p2p_dev_playback_seek_to_pos(tP2pPlaybackMng *p, int pos) {
    if (!p) {
        VS_LOG_ERR("p2p_dev_playback_seek_to_pos param error!\n");
        return -1;
    }
    VS_LOG_DBG("p2p_dev_playback_seek_to_pos [%p], pos:%d.\n", (void *)p, pos);
    int offset = clampOffset(((int64_t)pos - p->req.startTime) * 1000);
    p->pacer.restart();
    if (p->req.kind == P2P_VOD_CLOUD) {
        int old = __atomic_exchange_n(&p->handle, 0, __ATOMIC_ACQ_REL);
        if (old > 0) {
            VS_LOG_DBG("Seek LinkV_Stream_Close. playbackHdl:%d\n", old);
            LinkV_Stream_Close(old);
        }
        // The reopened file starts over: its first key frame makes the rings anew.
        pthread_mutex_lock(&p->lock);
        forgetFormats(p);
        pthread_mutex_unlock(&p->lock);
        if (openPlayback(p, true, offset) <= 0) return -1;
    } else {
        int handle = __atomic_load_n(&p->handle, __ATOMIC_ACQUIRE);
        LinkV_Play_ClearBuffer(handle);
        VS_LOG_DBG("LinkV_Stream_Seek. playbackHdl:%d, seekTime:%d\n", handle, offset);
        LinkV_Stream_Seek(handle, offset);
        LinkV_Play_ClearBuffer(handle);
    }
    if (p->video) vs_decoder_seek_latest_iframe(p->video);
    pthread_mutex_lock(&p->lock);
    if (p->audio) vs_decoder_seek_latest_frame_audio(p->audio);
    pthread_mutex_unlock(&p->lock);
    return 0;
}

int p2p_dev_playback_query(tP2pDev *dev, const tP2pRecordQuery *query, tP2pRecordList *list) {
    if (!dev || !query || !list) {
        VS_LOG_ERR("p2p_dev_playback_query param error!\n");
        return -1;
    }
    memset(list, 0, sizeof *list);
    LinkV_RecordQuery q{query->startTime - 900, query->endTime, typeCode(query->recordType), LINKV_RECORD_CAPACITY};
    std::unique_ptr<LinkV_RecordList> found(new (std::nothrow) LinkV_RecordList());
    if (!found) return -1;
    bool cloud = query->kind == P2P_VOD_CLOUD;
    int ok = cloud ? LinkV_Stream_QueryCloudRecordList(dev->iotId, &q, found.get())
                   : LinkV_Stream_QueryRecordList(dev->iotId, &q, found.get());
    if (cloud) VS_LOG_DBG("LinkV_Stream_QueryCloudRecordList. out_code:%d, total:%d\n", found->resultCode, found->total);
    if (!ok || found->resultCode != LINKV_CODE_OK) {
        VS_LOG_ERR(cloud ? "LinkV_Stream_QueryCloudRecordList error! out_code:%d, total:%d\n"
                         : "LinkV_Stream_QueryRecordList error! out_code:%d, total:%d\n",
                   found->resultCode, found->total);
        return -1;
    }
    if (found->total <= 0) {
        if (!cloud) return 0;
        VS_LOG_ERR("This dev not support cloud server!\n");
        return -2;
    }
    // Never more entries than the platform's list holds, whatever total it claims.
    int total = found->total < LINKV_RECORD_CAPACITY ? found->total : LINKV_RECORD_CAPACITY;
    for (int i = 0; i < total; ++i) {
        const LinkV_RecordEntry &e = found->entry[i];
        size_t nameLen = strnlen(e.fileName, sizeof e.fileName);
        if (e.startTime >= e.endTime || e.endTime <= q.startTime || nameLen >= P2P_FILE_NAME_LEN) {
            VS_LOG_ERR("p2p cloud record[%d] err! fileName:%.*s, type:%d, start_time:%d, end_time:%d\n", i,
                       (int)nameLen, e.fileName, e.recordType, e.startTime, e.endTime);
            continue;
        }
        tP2pRecordEntry &out = list->entry[list->count++];
        out.kind = cloud ? P2P_VOD_CLOUD : P2P_VOD_LOCAL;
        memcpy(out.fileName, e.fileName, nameLen);
        out.recordType = e.recordType;
        out.startTime = e.startTime;
        out.endTime = e.endTime;
    }
    std::stable_sort(list->entry, list->entry + list->count,
                     [](const tP2pRecordEntry &a, const tP2pRecordEntry &b) { return a.startTime < b.startTime; });
    return list->count;
}

}  // extern "C"
