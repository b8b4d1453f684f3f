// Downloads of recordings into MP4 files: the file opens at the first key frame (its
// parameter sets give the track), pictures go in at 90 kHz, audio as G.711 u-law at the
// audio track's 8 kHz, both on the first picture's time line; the end of the recording
// finishes the file and only then reports 100.
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common_tool.h"
#include "debug_log.h"
#include "g711.h"
#include "linkv_stream.h"
#include "mp4_write.h"
#include "p2p_dev_playback.h"
#include "p2p_dev_stream.h"
#include "p2p_playback_internal.h"
#include "p2p_stream_write.h"

namespace {

const int kVideoRate = 90000;
const int kAudioRate = 8000;  // the time scale of the file's G.711 track
const char kHevcSuffix[] = ";HEVC";
const int kUrlSize = 2048;

std::string base64Of(const uint8_t *data, int len) {
    char *out = nullptr;
    int n = 0;
    std::string text;
    if (base64_encode(data, len, &out, &n) && out) text.assign(out, (size_t)n);
    base64_free(out);
    return text;
}

// A set without its start code, as the MP4 track's text carries it.
std::string setText(const LinkV_Frame *f, int offset, int length) {
    const uint8_t *p = f->data + offset;
    // A start code is 00 00 01 or 00 00 00 01, so a 1 in the third byte means three bytes to skip,
    // otherwise four. length counts the start code.
    int code = p[2] == 1 ? 3 : 4;
    return base64Of(p + code, length - code);
}

}  // namespace

struct tP2pDownload {
    tP2pDev *dev;
    tP2pPlaybackRequest req;
    // Reached from outside through p2p_download_handle_field, hence the atomic loads where it is
    // read here.
    int32_t handle;  // atomic
    char path[P2P_FILE_NAME_LEN];
    tP2pDownloadProgress progress;
    void *user;
    std::mutex lock;  // the file against the library's thread and the delete
    CMP4Write *writer = nullptr;
    bool opened = false;  // an opening was tried (once)
    bool failed = false;  // the file could not be made or written
    bool finished = false;
    bool videoStarted = false, audioStarted = false;
    // In seconds; the zero point for the ticks of both tracks.
    double firstVideo = 0;
    std::vector<uint8_t> ulaw;
};

namespace {

// Opens the MP4 from key frame f. opened is set before anything can fail, so writeVideo does not
// try again at later key frames. d->writer is set last, so a writer found there already has its
// video track.
bool openFile(tP2pDownload *d, const LinkV_Frame *f) {
    d->opened = true;
    bool h265 = f->codec == LINKV_VIDEO_H265;
    P2pKeySets sets;
    if ((!h265 && f->codec != LINKV_VIDEO_H264) || !p2p_key_sets(f, h265, &sets)) return false;
    std::string text;
    if (h265) {
        VS_LOG_DBG("open 265mp4 info. vpsLen:%d, spsLen:%d, ppsLen:%d, width:%d, height:%d\n", sets.vpsLength,
                   sets.spsLength, sets.ppsLength, sets.width, sets.height);
        text = setText(f, sets.vpsOffset, sets.vpsLength) + "," + setText(f, sets.spsOffset, sets.spsLength) + "," +
               setText(f, sets.ppsOffset, sets.ppsLength) + kHevcSuffix;
    } else {
        VS_LOG_DBG("open 264mp4 info. spsLen:%d, ppsLen:%d, width:%d, height:%d\n", sets.spsLength, sets.ppsLength,
                   sets.width, sets.height);
        text = setText(f, sets.spsOffset, sets.spsLength) + "," + setText(f, sets.ppsOffset, sets.ppsLength);
    }
    auto *w = new (std::nothrow) CMP4Write;
    if (!w || w->Open(d->path, MP4_OPEN_REPAIRABLE) != 0) {
        VS_LOG_ERR("mp4 open:%s error. open(): %s\n", d->path, strerror(errno));
        delete w;
        return false;
    }
    if (w->AddVideoTrak(96, sets.width, sets.height, text.c_str()) != 0) {
        VS_LOG_ERR("mp4 InitVideo:%s error\n", d->path);
        w->Close();
        delete w;
        return false;
    }
    d->writer = w;
    VS_LOG_DBG("_p2p_stream_download_open_mp4. downloadPath:%s\n", d->path);
    return true;
}

// Closes the file; false when its index could not be written.
bool closeFile(tP2pDownload *d) {
    // Also false without a writer: either no file was ever opened or an earlier call has closed
    // it.
    if (!d->writer) return false;
    bool ok = d->writer->Close() == 0;
    delete d->writer;
    d->writer = nullptr;
    VS_LOG_DBG("_p2p_stream_download_close_mp4. downloadPath:%s\n", d->path);
    return ok;
}

// Rounds to the nearest tick and clamps to 32 bits instead of wrapping. 1.5 s is 135000 ticks at
// 90000 and 12000 at 8000; at 90000 the upper limit comes after a little over 13 hours.
uint32_t ticks(double seconds, int rate) {
    double t = std::llround(seconds * rate);
    return t < 0 ? 0 : t > (double)UINT32_MAX ? UINT32_MAX : (uint32_t)t;
}

void writeVideo(tP2pDownload *d, const LinkV_Frame *f, double ts) {
    // Time starts at the first picture even if that is no key frame. With it at 10.0 s and the
    // first key frame at 10.2 s, the file's first picture gets tick 18000.
    if (!d->videoStarted) {
        d->videoStarted = true;
        d->firstVideo = ts;
        VS_LOG_DBG("firstTimestamp:%lf\n", ts);
    }
    if (f->keyFrame && !d->opened && !openFile(d, f)) {
        VS_LOG_ERR("_p2p_stream_download_open_mp4 error!\n");
        d->failed = true;
    }
    if (!d->writer) {
        // Pictures ahead of the first key frame are dropped silently; after a failed opening each
        // dropped one is logged.
        if (d->opened) VS_LOG_ERR("mp4Writer is NULL!\n");
        return;
    }
    // Key frames carry their parameter sets in front: every picture decodes on its own.
    if (d->writer->WriteFrame(1, f->data, (uint32_t)f->length, ticks(ts - d->firstVideo, kVideoRate)) < 0) {
        VS_LOG_ERR(f->keyFrame ? "mp4 WriteFrame err! curTimestamp:%lf\n" : "mp4 WriteFrame P err! curTimestamp:%lf\n",
                   ts);
        d->failed = true;
    }
}

void writeAudio(tP2pDownload *d, const LinkV_Frame *f, double ts) {
    // Audio shares the pictures' time line; what comes before the first picture is left out.
    if (!d->writer || ts < d->firstVideo) return;
    if (!d->audioStarted) {
        // A failure drops this frame and is tried again at the next one. It does not set failed,
        // so a file without sound can still end at 100.
        if (d->writer->AddAudioTrak(0) != 0) return;
        d->audioStarted = true;
        VS_LOG_DBG("firstTimestampAudio:%lf\n", ts);
    }
    const uint8_t *bytes = f->data;
    uint32_t length = (uint32_t)f->length;
    // The track holds one u-law byte per sample, so 16-bit PCM halves: 320 samples go in as 640
    // bytes and come out as 320. A-law is converted byte for byte, u-law is written as it is, and
    // other codecs are left out.
    if (f->codec == LINKV_AUDIO_PCM16) {
        std::vector<int16_t> pcm = p2p_pcm_samples(f);
        d->ulaw.resize(pcm.size());
        length = (uint32_t)g711_pcm_to_ulaw(pcm.data(), (int)pcm.size() * 2, d->ulaw.data());
        bytes = d->ulaw.data();
    } else if (f->codec == LINKV_AUDIO_ALAW) {
        d->ulaw.resize((size_t)f->length);
        for (int i = 0; i < f->length; ++i) d->ulaw[(size_t)i] = g711_alaw_to_ulaw(f->data[i]);
        bytes = d->ulaw.data();
    } else if (f->codec != LINKV_AUDIO_ULAW) {
        return;
    }
    if (length == 0) return;
    if (d->writer->WriteFrame(0, bytes, length, ticks(ts - d->firstVideo, kAudioRate)) < 0) {
        VS_LOG_ERR("mp4 WriteFrame Audio err! curTimestamp:%lf\n", ts);
        d->failed = true;
    }
}

int openDownload(void *owner) {
    auto *d = static_cast<tP2pDownload *>(owner);
    const tP2pPlaybackRequest &r = d->req;
    if (r.kind != P2P_VOD_CLOUD)
        return LinkV_Stream_LocalVod(d->dev->iotId, r.startTime, r.endTime, r.startOffset, r.recordType, 0);
    int code = 0;
    char url[kUrlSize] = {0};
    // The call must succeed and also set code to LINKV_CODE_OK before url may be opened.
    if (!LinkV_Stream_CloudVod(d->dev->iotId, r.fileName, &code, url, kUrlSize) || code != LINKV_CODE_OK) {
        VS_LOG_ERR("LinkV_Stream_CloudVod error!. outCode:%d\n", code);
        return -1;
    }
    url[kUrlSize - 1] = '\0';
    return LinkV_Stream_Open_HLS(url, r.startOffset, 0);
}

}  // namespace

int32_t *p2p_download_handle_field(tP2pDownload *download) { return &download->handle; }

void p2p_stream_download_frame(tP2pDownload *d, const LinkV_Frame *f) {
    // Frames, the end event and the release share this lock and check or set finished under it, so
    // no frame reaches a writer that closeFile has deleted.
    std::lock_guard<std::mutex> g(d->lock);
    if (d->finished) return;
    double ts = f->timestamp / 1000.0;
    if (f->kind == LINKV_FRAME_VIDEO)
        writeVideo(d, f, ts);
    else if (f->kind == LINKV_FRAME_AUDIO)
        writeAudio(d, f, ts);
}

void p2p_download_on_event(tP2pDownload *d, int type) {
    // A stream error leaves the file open and reports nothing to progress. The first other event
    // ends the download, and finished turns later ones away.
    if (type == LINKV_EVENT_STREAM_ERROR) {
        VS_LOG_ERR("download EVENT_STREAM_ERROR.\n");
        return;
    }
    int percent;
    {
        std::lock_guard<std::mutex> g(d->lock);
        if (d->finished) return;
        d->finished = true;
        // 100 means a whole file: one that opened, took every frame and got its index.
        bool closed = closeFile(d);
        // failed is never cleared, so one lost write is enough for P2P_DOWNLOAD_FAILED even if the
        // index was written.
        percent = closed && !d->failed ? 100 : P2P_DOWNLOAD_FAILED;
    }
    // The block above has released d->lock, so the callback does not run with it held.
    if (d->progress) d->progress(d->user, __atomic_load_n(&d->handle, __ATOMIC_ACQUIRE), percent);
}

void p2p_download_release(tP2pDownload *d) {
    std::lock_guard<std::mutex> g(d->lock);
    // Does nothing after a normal end, when the writer is already gone. A file still open is
    // closed without a progress report.
    closeFile(d);
    d->finished = true;
}

extern "C" {

tP2pDownload *p2p_dev_download_create(tP2pDev *dev, const tP2pPlaybackRequest *request, const char *path,
                                      tP2pDownloadProgress progress, void *user) {
    // strnlen returning the full size means no terminator within it. Refusing that here lets the
    // path be copied whole into its array below.
    if (!dev || !request || !path || !path[0] || strnlen(path, P2P_FILE_NAME_LEN) == P2P_FILE_NAME_LEN ||
        strnlen(request->fileName, sizeof request->fileName) == sizeof request->fileName) {
        VS_LOG_ERR("p2p_dev_download_create param error!\n");
        return nullptr;
    }
    // The parentheses zero the members that have no initializer, so handle starts as 0, meaning no
    // stream to close.
    auto *d = new (std::nothrow) tP2pDownload();
    if (!d) return nullptr;
    d->dev = dev;
    d->req = *request;
    memcpy(d->path, path, strlen(path) + 1);
    d->progress = progress;
    d->user = user;
    // openDownload gets d as its owner and reads dev and req, so they have to be filled in before
    // this call.
    int handle = p2p_stream_node_add(P2P_NODE_DOWNLOAD, d, openDownload);
    if (handle <= 0) {
        VS_LOG_ERR("p2p_dev_download_create: the recording could not be opened (%d)\n", handle);
        delete d;
        return nullptr;
    }
    return d;
}

int p2p_dev_download_delete(tP2pDownload *d) {
    if (!d) return -1;
    int handle = __atomic_load_n(&d->handle, __ATOMIC_ACQUIRE);
    p2p_stream_node_del(P2P_NODE_DOWNLOAD, d);
    if (handle > 0) LinkV_Stream_Close(handle);
    // Freed last, after the node is removed and the stream closed, because the frame and event
    // functions use the lock inside d.
    delete d;
    return 0;
}

}  // extern "C"
