#include "vs_rec.h"

#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common_tool.h"
#include "cross_wait.h"
#include "debug_log.h"
#include "delivery_gate.h"
#include "g711.h"
#include "lock_check.h"
#include "media_types.h"
#include "mp4_write.h"
#include "ring_follow.h"
#include "vs_disk_space.h"
#include "vs_scheduler.h"

namespace {

constexpr int32_t kMaxTotal = 134217728;  // 128 MiB of frames per file
constexpr int32_t kMinTotal = 10240;      // smaller recordings are deleted
constexpr int kMinFreeMb = 2048;
constexpr int kMaxEmptyReads = 1500;      // about 30 s of video ticks
constexpr size_t kMaxPath = 255;
constexpr double kMaxAudioLead = 10.0;    // audio further ahead has its own clock
constexpr double kMaxJump = 12.0;
// Reads per drain: a ring holds at most this many items, so one drain catches up with
// everything written before it began; what arrives meanwhile brings its own wake-up.
constexpr int kMaxReadsPerDrain = SHM_BUF_MAX_FRAMES;

// The module scheduler and every recording handle not freed yet, under one lock: a stop
// and the shutdown each see a handle in exactly one state.
std::mutex g_lock;
vs_scheduler_t *g_module = nullptr;
std::unordered_set<tRecordMng *> g_handles;

// The end of a stopped recording (its file closed, its thread joined, the handle freed) runs
// on a thread of its own: the recording's thread may be inside a long report, and a join on
// the module's one thread would hold up every other stop behind it.
struct Ender {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
};
std::vector<Ender> g_enders;  // under g_lock; joined once done, and all by the shutdown

std::string base64_of(const uint8_t *data, int len) {
    char *out = nullptr;
    int n = 0;
    if (!base64_encode(data, len, &out, &n)) return "";
    std::string text(out, (size_t)n);
    base64_free(out);
    return text;
}

// Whether the recording's callback may still be called. The stop silences it before it
// returns, and waits for a report under way on the recording's thread, so that the caller
// may free what the callback uses once the stop has returned. Shared, as the handle may be
// freed on the recorder's threads while the stop still waits.
struct ReportMute {
    std::mutex lock;
    std::condition_variable done;
    bool muted = false;
    bool reporting = false;
    std::thread::id reporter;
};

}  // namespace

struct tRecordMng {
    vs_scheduler_t *scheduler = nullptr;
    char filename[kMaxPath + 1] = {0};
    CMP4Write *writer = nullptr;
    vs_timer_t *vtimer = nullptr;
    shm_buf_t *vring = nullptr;
    int32_t vpos = SHM_POS_NEWEST_GOP;
    double first_vtime = 0, last_vtime = 0;
    bool video_started = false;
    vs_timer_t *atimer = nullptr;
    shm_buf_t *aring = nullptr;
    int32_t apos = SHM_POS_NEWEST;
    double last_atime = 0;
    bool audio_started = false;
    bool audio_sought = false;  // the first audio frame of the recording was looked for
    double audio_origin = 0;  // ring time of audio time 0: the first video time
    int32_t total = 0;
    int32_t empty_reads = 0;
    void (*fn)(void *user, void *handle, int code) = nullptr;
    void *user = nullptr;
    std::shared_ptr<ReportMute> mute = std::make_shared<ReportMute>();
    int vresets = 0;  // resets of the video ring when the recording started
    // Fell behind: the ring overwrote the read position. The recording resumes at the next
    // key frame the ring still holds, so the file stays decodable, and counts the loss.
    bool need_key = false;
    int32_t lost_from = 0;  // first serial the ring overwrote unread (0: none pending)
    int32_t lost_now = 0;   // pictures lost since the last key frame written, for its report
    std::atomic<int32_t> pictures{0}, lost{0};
    // The rings' writers wake the recording when they store a frame; one wake-up queued at a time.
    std::atomic<bool> wake_pending{false};
    bool watching = false;
    bool closed = false;
    bool created = false;  // the file at the path is this recording's own
    // Under g_lock. Live: runs on its thread, its stop goes through the module scheduler.
    // Ending: the shutdown is closing it. Ended: closed by the shutdown, its thread gone;
    // the stop only frees it. stop_asked: stopped while it was ending, freed by the shutdown.
    enum class Run { Live, Ending, Ended } run = Run::Live;
    bool stop_asked = false;
    // What the read callback copied out of the ring: the frame is handled only after
    // the ring is released, so its writer never waits for this recording's disk.
    RingRead read;
    std::vector<uint8_t> frame;
    std::vector<uint8_t> ulaw;
    std::vector<uint8_t> first_units;  // VPS, SPS, PPS with start codes, for the first picture
};

static void vs_rec_copy_frame(void *user, const shm_frame_t *f) {
    tRecordMng *h = static_cast<tRecordMng *>(user);
    h->read.note(f);
    if (f->result == 0 && f->frame_size > 0)
        h->frame.assign(f->frame_data, f->frame_data + f->frame_size);
    else
        h->frame.clear();
}

// One ring read; false when the writer held the ring.
static bool vs_rec_read(tRecordMng *h, shm_buf_t *ring, int position) {
    h->read = RingRead();
    shm_buf_read_frame(ring, position, vs_rec_copy_frame, h);
    return h->read.got;
}

static void vs_rec_wake(void *user);

// Called by a ring's writer after each stored item: queues one drain on the recording's
// thread unless one is already waiting there.
static void vs_rec_request_wake(void *user) {
    tRecordMng *h = static_cast<tRecordMng *>(user);
    if (h->wake_pending.exchange(true)) return;
    if (vs_run_function(h->scheduler, vs_rec_wake, h, 0) != 0) h->wake_pending = false;
}

static void vs_rec_watch(tRecordMng *h) {
    shm_buf_add_watch(h->vring, vs_rec_request_wake, h);
    if (h->aring) shm_buf_add_watch(h->aring, vs_rec_request_wake, h);
    h->watching = true;
}

// After this no writer queues a wake-up any more, so the scheduler can be deleted safely.
static void vs_rec_unwatch(tRecordMng *h) {
    if (!h->watching) return;
    h->watching = false;
    shm_buf_remove_watch(h->vring, vs_rec_request_wake, h);
    if (h->aring) shm_buf_remove_watch(h->aring, vs_rec_request_wake, h);
}

static void vs_rec_close_mp4(void *user) {
    tRecordMng *h = static_cast<tRecordMng *>(user);
    if (h->closed) return;
    h->closed = true;
    vs_rec_unwatch(h);
    if (h->vtimer) vs_delete_timer_async(h->vtimer, nullptr, nullptr);
    if (h->atimer) vs_delete_timer_async(h->atimer, nullptr, nullptr);
    h->vtimer = h->atimer = nullptr;
    if (h->writer) {
        // A failed close leaves the file unfinished but repairable.
        if (h->writer->Close() != 0) VS_LOG_ERR("[%p]mp4 close error! mp4filename:%s\n", (void *)h, h->filename);
        delete h->writer;
    }
    VS_LOG_DBG("mp4writer Close. filename:%s, totalsize:%d.\n", h->filename, h->total);
    h->writer = nullptr;
    if (h->total < kMinTotal) {
        if (h->created) remove(h->filename);
        VS_LOG_ERR("file size too small! filename:%s, totalsize:%d.\n", h->filename, h->total);
    }
    if (h->vring) shm_buf_remove_reader(h->vring);
    if (h->aring) shm_buf_remove_reader(h->aring);
    h->vring = h->aring = nullptr;
    h->vpos = SHM_POS_NEWEST_GOP;
    h->apos = SHM_POS_NEWEST;
}

// Hands code to the recording's callback, through the SDK's gate: nothing reaches the
// caller once the SDK is shut down.
static void vs_rec_report(tRecordMng *h, int code) {
    vex::GatePass pass(vex::PassKind::Delivery);
    if (!pass || !h->fn) return;
    ReportMute &mute = *h->mute;
    {
        std::lock_guard<std::mutex> hold(mute.lock);
        if (mute.muted) return;
        mute.reporting = true;
        mute.reporter = std::this_thread::get_id();
    }
    vex::CallOut("a recording's report", h, h->fn, h->user, h, code);
    std::lock_guard<std::mutex> hold(mute.lock);
    mute.reporting = false;
    mute.done.notify_all();
}

// No report after this returns. One under way on the calling thread is the caller's own
// callback, which stops its recording: nothing to wait for.
static void vs_rec_silence(ReportMute &mute) {
    std::unique_lock<std::mutex> hold(mute.lock);
    mute.muted = true;
    mute.done.wait(hold, [&] { return !mute.reporting || mute.reporter == std::this_thread::get_id(); });
}

// Closes the recording and reports why.
static void vs_rec_end(tRecordMng *h, int code) {
    vs_rec_close_mp4(h);
    VS_LOG_ERR("[%p]write mp4 error! mp4filename:%s, totalsize:%d.\n", (void *)h, h->filename, h->total);
    vs_rec_report(h, code);
}

double vs_rec_get_free_disk_mb(const char *path) { return vs_disk_free_mb(path); }

static int vs_rec_open_mp4(tRecordMng *h) {
    if (h->writer) return 0;
    if (h->closed) return -1;
    int mediatype = 0, bps = 0, fps = 0, width = 0, height = 0;
    shm_buf_get_video_info(h->vring, &mediatype, &bps, &fps, &width, &height);
    if (!width || !height || !mediatype) {
        VS_LOG_ERR("width:%d height:%d mediatype:%d!\n", width, height, mediatype);
        return -1;
    }
    uint8_t vps[SHM_BUF_SET_MAX], sps[SHM_BUF_SET_MAX], pps[SHM_BUF_SET_MAX];
    int vlen = 0, slen = 0, plen = 0;
    shm_buf_get_vpsspspps(h->vring, vps, &vlen, sps, &slen, pps, &plen);
    VS_LOG_DBG("vpsDataSize:%d spsDataSize:%d ppsDataSize:%d!\n", vlen, slen, plen);
    // Each stored set begins with a 4-byte start code; wait until the stream carries them.
    if (slen <= 4 || plen <= 4) return -1;
    std::string text;
    if (mediatype == MEDIA_TYPE_H265) {
        if (vlen <= 4) return -1;
        text = base64_of(vps + 4, vlen - 4) + "," + base64_of(sps + 4, slen - 4) + "," + base64_of(pps + 4, plen - 4) +
               kMp4HevcSuffix;
    } else if (mediatype == MEDIA_TYPE_H264) {
        text = base64_of(sps + 4, slen - 4) + "," + base64_of(pps + 4, plen - 4);
    } else {
        VS_LOG_ERR("unkown mediatype:%d!\n", mediatype);
        return -1;
    }
    h->writer = new CMP4Write;
    if (h->writer->Open(h->filename, MP4_OPEN_REPAIRABLE) != 0) {
        VS_LOG_ERR("mp4 open %s error.\n", h->filename);
        VS_LOG_ERR("open(): %s\n", strerror(errno));
        return -1;  // the first video write then fails with code 3
    }
    h->created = true;
    int ret = h->writer->AddVideoTrak(96, width, height, text.c_str());
    if (ret != 0) {
        VS_LOG_ERR("mp4 init video :%s error\n", h->filename);
        return ret;
    }
    // The audio track is added before the first sample so that the marker box, written
    // with it, lists the audio track too and a cut-off file is repaired with its audio.
    int audiotype = 0, rate = 0, bits = 0;
    if (h->aring) shm_buf_get_audio_info(h->aring, &audiotype, &rate, &bits);
    if (audiotype == MEDIA_TYPE_G711A || audiotype == MEDIA_TYPE_G711U)
        h->writer->AddAudioTrak(0);
    else
        VS_LOG_ERR("unkown audiotype:%d!\n", audiotype);
    // The parameter sets travel in front of the first picture, inside its sample: as
    // samples of their own they would be pictures without a picture to a decoder.
    h->first_units.clear();
    if (mediatype == MEDIA_TYPE_H265) h->first_units.assign(vps, vps + vlen);
    h->first_units.insert(h->first_units.end(), sps, sps + slen);
    h->first_units.insert(h->first_units.end(), pps, pps + plen);
    return 0;
}

// A time that goes backwards or jumps more than 12 s ahead continues from the last one.
static double vs_rec_correct_time(double t, double last, bool started, double step) {
    if (started && (t <= last || t - last > kMaxJump)) return last + step;
    return t;
}

// Seconds since the origin in ticks of rate, to the nearest tick: ring times carry
// rounding errors that truncation would turn into frame durations a tick off.
static uint32_t vs_rec_ticks(double seconds, int rate) { return (uint32_t)llround(seconds * rate); }

// The ring overwrote the read position. Losing the start position (the newest key frame,
// not read yet) loses nothing; a position of our own means pictures are gone.
static void vs_rec_fell_behind(tRecordMng *h) {
    if (h->vpos <= 0) return;
    if (h->lost_from == 0) h->lost_from = h->vpos;
    h->vpos = SHM_POS_OLDEST_GOP;
    h->need_key = true;
}

static void vs_rec_count_lost(tRecordMng *h, int32_t pictures) {
    h->lost_now += pictures;
    h->lost += pictures;
}

static void vs_rec_report_loss(tRecordMng *h, int keySerial) {
    h->need_key = false;
    VS_LOG_ERR("[%p]recording fell behind its ring: %d pictures lost, resumed at key frame %d\n", (void *)h,
               h->lost_now, keySerial);
    h->lost_now = 0;
    vs_rec_report(h, RECORD_EVENT_PICTURES_LOST);
}

// Counts one read that found nothing to record; true once the run of them is long enough
// to report, which starts the count again.
static bool vs_rec_count_empty_read(tRecordMng *h) {
    if (++h->empty_reads <= kMaxEmptyReads) return false;
    h->empty_reads = 0;
    vs_rec_report(h, RECORD_EVENT_NO_DATA);
    return true;
}

static void vs_rec_on_video_frame(tRecordMng *h) {
    const RingRead &r = h->read;
    if (r.result == 0 && h->lost_from > 0) {  // the serials between were overwritten unread
        vs_rec_count_lost(h, r.serial - h->lost_from);
        h->lost_from = 0;
    }
    if (r.result == 0 && r.type == SHM_FRAME_VIDEO_KEY && (int)vs_rec_get_free_disk_mb(h->filename) < kMinFreeMb) {
        VS_LOG_ERR("REC_ERR_DISK_FULL");
        vs_rec_end(h, RECORD_EVENT_DISK_FULL);
        return;
    }
    if (vs_rec_count_empty_read(h)) return;
    if (r.result == 0 && r.type == SHM_FRAME_AUDIO) {  // a device text frame
        if (h->vpos != SHM_POS_NEWEST_GOP) h->vpos = r.serial + 1;
        return;
    }
    if (r.mediatype == 0 || r.shows_new_stream(h->vresets, h->vpos)) {
        VS_LOG_ERR("[%p]the vbuf has been reset! tFrame->mediatype:%d tFrame->curframe_serial:%d vserial:%d\n",
                   (void *)h, r.mediatype, r.cur, h->vpos);
        vs_rec_end(h, RECORD_EVENT_RING_RESET);
        return;
    }
    if (r.result == SHM_ERR_OVER_WRITE) {
        vs_rec_fell_behind(h);
        return;
    }
    if (r.result == SHM_ERR_NOT_YET) return;
    if (r.result != 0) {
        VS_LOG_ERR("read vframe data error:%d!\n", r.result);
        return;
    }
    if (h->need_key) {
        h->vpos = r.serial + 1;
        h->empty_reads = 0;
        if (r.type != SHM_FRAME_VIDEO_KEY) {  // undecodable without the pictures lost before it
            vs_rec_count_lost(h, 1);
            return;
        }
        vs_rec_report_loss(h, r.serial);
    }
    h->total += r.size;
    h->vpos = r.serial + 1;
    h->empty_reads = 0;
    double t = vs_rec_correct_time(r.ts, h->last_vtime, h->video_started, 0.04);
    if (!h->video_started) {
        h->video_started = true;
        h->first_vtime = t;
    }
    uint32_t time = vs_rec_ticks(t - h->first_vtime, 90000);
    if (!h->first_units.empty()) {
        h->frame.insert(h->frame.begin(), h->first_units.begin(), h->first_units.end());
        h->first_units.clear();
    }
    if (h->writer->WriteFrameContinuous(1, h->frame.data(), (uint32_t)h->frame.size(), time) < 0) {
        VS_LOG_ERR("[%p]mp4 write v frame err!\n", (void *)h);
        vs_rec_end(h, RECORD_EVENT_NO_DATA);
        return;
    }
    if (r.size > 0) h->pictures++;
    h->last_vtime = t;
    if (h->total >= kMaxTotal) {
        VS_LOG_ERR("[%p]mp4 size big than %dM, so goto close!\n", (void *)h, kMaxTotal >> 20);
        vs_rec_end(h, RECORD_EVENT_FILE_LIMIT);
    }
}

// Audio shares the video's time origin. Audio that began later than the first picture
// is preceded by silence; audio from before the first picture is left out.
static bool vs_rec_start_audio(tRecordMng *h, double t, uint32_t frameSize) {
    double lead = t - h->first_vtime;
    if (lead < 0) return false;
    h->audio_started = true;
    h->audio_origin = lead > kMaxAudioLead ? t : h->first_vtime;
    if (lead > kMaxAudioLead || frameSize == 0) return true;
    std::vector<uint8_t> silence(frameSize, 0xFF);
    uint32_t end = (uint32_t)(lead * 8000);
    for (uint32_t at = 0; at + frameSize <= end; at += frameSize)
        if (h->writer->WriteFrame(0, silence.data(), frameSize, at) < 0) break;
    return true;
}

// Audio is read from its newest frame on, which may already be later than the first
// picture: go back to the oldest frame the ring still holds from that picture on.
static void vs_rec_seek_audio_start(tRecordMng *h) {
    h->audio_sought = true;
    int serial = h->read.serial;
    while (serial > 1 && vs_rec_read(h, h->aring, serial - 1) && h->read.result == 0 &&
           h->read.ts >= h->first_vtime)
        serial--;
    h->apos = serial;
}

static void vs_rec_on_audio_frame(tRecordMng *h) {
    const RingRead &r = h->read;
    if (r.mediatype == 0) return;
    if (h->apos > 0 && r.cur + 10 < h->apos) return;
    if (r.result == SHM_ERR_OVER_WRITE) {
        VS_LOG_UI_ERR("audio record SHM_ERR_OVER_WRITE");
        h->apos = SHM_POS_NEWEST;
        return;
    }
    if (r.result == SHM_ERR_NOT_YET) return;
    if (r.result != 0) {
        VS_LOG_ERR("[%p]read aframe data error:%d!\n", (void *)h, r.result);
        return;
    }
    if (!h->video_started) return;  // read again at the next tick
    if (!h->audio_sought) {
        vs_rec_seek_audio_start(h);
        return;
    }
    h->total += r.size;
    h->apos = r.serial + 1;
    const uint8_t *bytes = h->frame.data();
    if (r.mediatype == MEDIA_TYPE_G711A) {
        h->ulaw.resize(h->frame.size());
        for (size_t i = 0; i < h->frame.size(); i++) h->ulaw[i] = g711_alaw_to_ulaw(h->frame[i]);
        bytes = h->ulaw.data();
    } else if (r.mediatype != MEDIA_TYPE_G711U) {
        return;
    }
    double t = vs_rec_correct_time(r.ts, h->last_atime, h->audio_started, 0.1);
    if (!h->audio_started && !vs_rec_start_audio(h, t, (uint32_t)h->frame.size())) return;
    uint32_t time = vs_rec_ticks(t - h->audio_origin, 8000);
    if (h->writer->WriteFrame(0, bytes, (uint32_t)h->frame.size(), time) < 0)
        VS_LOG_ERR("[%p]mp4 write a frame err!\n", (void *)h);
    h->last_atime = t;
}

// Reads the video ring up to its newest frame. A read that finds the writer holding the
// ring ends the drain: that writer's notice queues the next one.
static void vs_rec_drain_video(tRecordMng *h) {
    if (!h->vring || vs_rec_open_mp4(h) < 0) return;
    for (int i = 0; i < kMaxReadsPerDrain && h->vring; i++) {
        int32_t before = h->vpos;
        if (!vs_rec_read(h, h->vring, h->vpos)) return;
        int result = h->read.result;
        vs_rec_on_video_frame(h);
        // Go on while the position moves: past a frame, or from an overwritten position
        // to where the recording resumes.
        if ((result != 0 && result != SHM_ERR_OVER_WRITE) || h->vpos == before) return;
    }
}

static void vs_rec_drain_audio(tRecordMng *h) {
    for (int i = 0; i < kMaxReadsPerDrain && h->aring && h->writer; i++) {
        if (!vs_rec_read(h, h->aring, h->apos)) return;
        bool found = h->read.result == 0 && h->video_started;
        vs_rec_on_audio_frame(h);
        if (!found) return;
    }
}

// Video first, so that audio read in the same drain finds the recording started.
static void vs_rec_wake(void *user) {
    tRecordMng *h = static_cast<tRecordMng *>(user);
    h->wake_pending = false;
    if (h->closed) return;
    vs_rec_drain_video(h);
    vs_rec_drain_audio(h);
}

// The timers catch what a notice could not bring (a stream described after its frames,
// a ring the writer held during a drain) and count the reads that find nothing.
// A stream that never describes its size, codec and parameter sets opens no file: its
// ticks count as empty reads too, or such a recording would stay silent for good.
static void vs_rec_video_tick(void *user) {
    tRecordMng *h = static_cast<tRecordMng *>(user);
    if (!h->closed && vs_rec_open_mp4(h) < 0) {
        vs_rec_count_empty_read(h);
        return;
    }
    vs_rec_drain_video(h);
}
static void vs_rec_audio_tick(void *user) { vs_rec_drain_audio(static_cast<tRecordMng *>(user)); }

// On the recording's thread, so that no tick or wake-up meets a handle still being set up.
static void vs_rec_begin(void *user) {
    tRecordMng *h = static_cast<tRecordMng *>(user);
    h->vtimer = vs_create_timer(h->scheduler, 20, 20, vs_rec_video_tick, h);
    if (h->aring) h->atimer = vs_create_timer(h->scheduler, 20, 25, vs_rec_audio_tick, h);
    vs_rec_watch(h);
}

tRecordMng *vs_start_record_mp4(const char *path, shm_buf_t *video, shm_buf_t *audio, const tRecordCallback *callback) {
    if (!video || !path) return nullptr;
    if (strlen(path) > kMaxPath) {
        VS_LOG_ERR("record path longer than %d characters refused\n", (int)kMaxPath);
        return nullptr;
    }
    VS_LOG_INFO("vs_start_record_mp4 %s", path);
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_module) {  // nothing could stop it: its thread and file would be left behind
        VS_LOG_ERR("vs_start_record_mp4: the recorder is not started\n");
        return nullptr;
    }
    tRecordMng *h = new (std::nothrow) tRecordMng();
    if (!h) return nullptr;
    h->scheduler = vs_create_scheduler("mp4 record");
    snprintf(h->filename, sizeof h->filename, "%s", path);
    h->vring = video;
    h->aring = audio;
    h->vresets = shm_buf_get_reset_count(video);
    shm_buf_add_reader(video);
    if (audio) shm_buf_add_reader(audio);
    if (callback) {
        h->fn = callback->fn;
        h->user = callback->user;
    }
    // Queued, not waited for: the lock is held, and the recording's thread runs it before
    // anything else asked of it (its close among them).
    if (h->scheduler) vs_run_function(h->scheduler, vs_rec_begin, h, 0);
    g_handles.insert(h);
    return h;
}

int vs_rec_run_on_thread(tRecordMng *h, void (*fn)(void *user), void *user) {
    if (!h || !h->scheduler || !fn) return -1;
    return vs_run_function(h->scheduler, fn, user, 0);
}

int vs_rec_get_picture_counts(tRecordMng *h, int *written, int *lost) {
    if (!h) return -1;
    if (written) *written = h->pictures;
    if (lost) *lost = h->lost;
    return 0;
}

// Closes the file on the recording's thread and ends that thread; false (the recording
// kept) when the thread did not end. Never asked on that thread: stops end on their own
// enders and the shutdown is refused in the recording's callback.
static bool vs_rec_finish(tRecordMng *h) {
    if (h->scheduler) {
        vs_run_function(h->scheduler, vs_rec_close_mp4, h, 0);
        // Carries out the queued close first.
        if (vs_delete_scheduler(h->scheduler) == -1) {
            VS_LOG_ERR("[%p]recording kept: its thread did not end\n", (void *)h);
            return false;
        }
        h->scheduler = nullptr;
    } else {
        vs_rec_close_mp4(h);
    }
    return true;
}

// Closes a stopped recording, joins its thread and frees it.
static void vs_rec_end_stopped(tRecordMng *h) {
    // Waits for the recording's thread, which delivers its reports.
    vex::CrossWait ending("a recording's end", h);
    if (vs_rec_finish(h)) delete h;
}

// Joins enders taken out of the list, with no lock held.
static void vs_rec_join(std::vector<Ender> &enders) {
    for (Ender &ender : enders) ender.thread.join();
    enders.clear();
}

// On the module's thread: hands the recording's end to an ender of its own, and joins the
// enders that are done.
static void vs_rec_stop(void *user) {
    tRecordMng *h = static_cast<tRecordMng *>(user);
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::vector<Ender> finished;
    bool started = true;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (auto at = g_enders.begin(); at != g_enders.end();) {
            if (!at->done->load()) {
                ++at;
                continue;
            }
            finished.push_back(std::move(*at));
            at = g_enders.erase(at);
        }
        try {
            g_enders.push_back(Ender{std::thread([h, done] {
                                         vs_rec_end_stopped(h);
                                         done->store(true);
                                     }),
                                     done});
        } catch (const std::system_error &) {
            started = false;
        }
    }
    vs_rec_join(finished);
    if (!started) {
        VS_LOG_ERR("[%p]recording ended on the recorder's thread: no thread for its end\n", (void *)h);
        vs_rec_end_stopped(h);
    }
}

int vs_stop_record_mp4(tRecordMng *h) {
    if (!h) return -1;
    std::shared_ptr<ReportMute> mute;
    {
        std::unique_lock<std::mutex> hold(g_lock);
        if (!g_handles.count(h)) return -1;
        mute = h->mute;
        switch (h->run) {
        case tRecordMng::Run::Ending:
            h->stop_asked = true;
            break;
        case tRecordMng::Run::Ended:
            g_handles.erase(h);
            hold.unlock();
            delete h;
            break;
        case tRecordMng::Run::Live:
            if (!g_module || vs_run_function(g_module, vs_rec_stop, h, 0) != 0) {
                VS_LOG_ERR("[%p]vs_stop_record_mp4: the stop could not be queued\n", (void *)h);
                return -1;
            }
            g_handles.erase(h);
            break;
        }
    }
    // Waited for with no lock held: the report under way may itself start or stop recordings.
    vs_rec_silence(*mute);
    return 0;
}

int vs_rec_init(void) {
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_module) return 0;
    g_module = vs_create_scheduler("vs_record");
    if (!g_module) {
        VS_LOG_ERR("vs_create_scheduler [vs_record] error!");
        return -1;
    }
    return 0;
}

// Stops queued before finish first; then every recording still running is closed (its
// file complete, as at a stop) and its thread ended, so none reads a ring once the layers
// that own the rings shut down. Their handles stay for the stops their holders still make.
int vs_rec_uninit(void) {
    std::vector<tRecordMng *> running;
    vs_scheduler_t *s = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        // No thread of the recorder can end itself. Never asked there: the module's thread
        // only runs stops, which call nobody back, and the shutdown is refused in a
        // recording's callback.
        bool own = g_module && vs_scheduler_is_self(g_module);
        for (tRecordMng *h : g_handles) own = own || (h->scheduler && vs_scheduler_is_self(h->scheduler));
        if (own) {
            VS_LOG_ERR("vs_rec_uninit on a thread of the recorder refused\n");
            return -1;
        }
        s = g_module;
        g_module = nullptr;
        for (tRecordMng *h : g_handles) {
            if (h->run != tRecordMng::Run::Live) continue;
            h->run = tRecordMng::Run::Ending;
            running.push_back(h);
        }
    }
    int result = s ? vs_delete_scheduler(s) : 0;
    if (result == -1) VS_LOG_ERR("vs_rec_uninit: the recorder thread did not end\n");
    // The stops carried out so far have handed their ends over: their files are closed and
    // their threads gone once these return.
    std::vector<Ender> enders;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        enders.swap(g_enders);
    }
    vs_rec_join(enders);
    for (tRecordMng *h : running) {
        if (!vs_rec_finish(h)) continue;  // stays Ending: its stop frees nothing
        std::unique_lock<std::mutex> hold(g_lock);
        h->run = tRecordMng::Run::Ended;
        if (!h->stop_asked) continue;
        g_handles.erase(h);
        hold.unlock();
        delete h;
    }
    if (!running.empty()) VS_LOG_DBG("vs_rec_uninit: %d recordings closed\n", (int)running.size());
    return result;
}
