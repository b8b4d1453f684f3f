// The stand-in cloud stream library: one state under one lock, one thread per open handle
// that hands its frames and events to the registered callbacks (never holding the lock
// while a callback runs, so a callback may call back into the library).
#include <cjson/cJSON.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "linkv_stream_internal.h"

// The record layout is fixed at compile time: a changed field type, order or padding stops the
// build here instead of shifting what a caller reads. The last two figures leave 256 bytes from
// the error text to the end of the record.
static_assert(sizeof(LinkV_DevEntry) == 536, "list entries are 536 bytes");
static_assert(offsetof(LinkV_DevEntry, status) == 400, "status at 400");
static_assert(offsetof(LinkV_DevList, entry) == 72, "entries from 72");
static_assert(offsetof(LinkV_DevList, errorText) == 548872, "error text at 548,872");
static_assert(sizeof(LinkV_DevList) == 549128, "a list record is 549,128 bytes");

namespace linkv_standin {

// Built on the first call; C++ initialises a local static once even when several threads race for
// it. The callers take s.mu before they touch its contents.
State& state() {
    static State s;
    return s;
}

// Expects s.mu to be held, as it appends to the shared call log.
void logCall(State& s, const std::string& line) { s.calls.push_back("LinkV_Stream_" + line); }

std::string text(const char* p) { return p ? p : "(null)"; }

// For fixed-width text that may fill its field without a terminator: strnlen stops at width, so
// nothing beyond the field is read.
std::string field(const char* p, size_t width) { return std::string(p, strnlen(p, width)); }

// Cuts src to width - 1 bytes and always terminates, so "abcdef" in a width of 4 becomes "abc".
// width must be at least 1, or width - 1 would wrap round.
void copyText(char* dst, size_t width, const std::string& src) {
    size_t n = std::min(src.size(), width - 1);
    memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

// A text too long for the reply is cut and still counts as success: a capacity of 8 keeps 7 bytes
// and the terminator. The result is 0 only when there is no room at all.
LinkV_Bool putReply(char* reply, int capacity, const std::string& text) {
    if (!reply || capacity <= 0) return 0;
    size_t n = std::min(text.size(), (size_t)capacity - 1);
    memcpy(reply, text.data(), n);
    reply[n] = '\0';
    return 1;
}

// ---- the handles' threads ----

int64_t nowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// A frame to hand over: the media's bytes (never copied) with the header as delivered.
struct Delivery {
    // A copy of the media's header, so that the shifted timestamp, the data pointer and the length
    // can be set for one delivery without changing the stored frame.
    LinkV_Frame header{};
    const MediaFrame* frame = nullptr;
};

// Real-time delivery counts from the frame at the cursor, from now.
void restartClock(Stream& st) {
    st.start = Clock::now();
    // refTs includes the loop offset because due times are worked out from shifted timestamps.
    // With the cursor on a frame stamped 400 and an offset of 1000, refTs is 1400 and that frame
    // is due at once.
    st.refTs = st.media && st.cursor < st.media->size() ? (*st.media)[st.cursor].header.timestamp + st.loopOffsetMs : 0;
}

// Places the handle at the first key frame at or after ms of its media (its end when none).
void positionAt(Stream& st, int64_t ms) {
    st.cursor = 0;
    if (st.media) {
        // Passes over frames before ms and video frames without the key flag. With video at 0
        // (key), 40, 80 and 120 (key), ms 50 leads to 120. A frame that is not video stops the
        // search as soon as its time is reached.
        while (st.cursor < st.media->size() &&
               ((*st.media)[st.cursor].header.timestamp < ms ||
                ((*st.media)[st.cursor].header.kind == LINKV_FRAME_VIDEO && !(*st.media)[st.cursor].header.keyFrame)))
            ++st.cursor;
    }
    // Cleared so that a recording that has already played out can tell its end again after a seek.
    st.finished = false;
    restartClock(st);
}

// Takes the next frame of an automatically paced handle, or false when there is none (yet).
bool nextAutoFrame(Stream& st, std::unique_lock<std::mutex>& lk, Delivery* out) {
    // Called with the lock held. A manual handle gets its frames through jobs alone, so it is
    // never paced here.
    if (st.pace == Pace::Manual || st.paused || !st.media || st.media->empty()) return false;
    if (st.cursor == st.media->size()) {
        // The end is queued as a job rather than delivered here. runStream then finds the queue
        // filled, does not go to sleep, and hands the event over on its next turn.
        if (st.vod && !st.finished) {  // a recording tells its end once
            st.finished = true;
            st.jobs.push_back(Job{true, LINKV_EVENT_STREAM_FINISHED, ""});
            return false;
        }
        // loops is the number of passes, and 0 repeats without end. With loops at 2, the first end
        // sees 0 + 1 and starts again; the second sees 1 + 1 and stops.
        if (st.vod || (st.loops != 0 && st.loopsDone + 1 >= st.loops)) return false;
        ++st.loopsDone;
        const auto& m = *st.media;
        int32_t span = m.back().header.timestamp - m.front().header.timestamp;
        // Each pass is moved on by its span plus one average frame gap, so timestamps keep rising
        // evenly. Frames at 0, 40, 80, 120 and 160 have a span of 160 and a gap of 40, so the
        // second pass starts at 200. A single frame has no gap to measure and uses 40.
        st.loopOffsetMs += span + (m.size() > 1 ? span / (int32_t)(m.size() - 1) : 40);
        st.cursor = 0;
    }
    out->frame = &(*st.media)[st.cursor];
    out->header = out->frame->header;
    out->header.timestamp += st.loopOffsetMs;
    if (st.pace == Pace::RealTime) {
        auto due = st.start + std::chrono::milliseconds(out->header.timestamp - st.refTs);
        // The wait releases the lock until the frame is due. A close or a new job ends it early
        // with the cursor unmoved, so the frame is not lost but taken again on a later turn.
        if (st.wake.wait_until(lk, due, [&] { return st.closed || !st.jobs.empty(); })) return false;
    }
    ++st.cursor;
    return true;
}

// Enters and leaves with the lock held, but releases it around the callback. The callback pointer
// is copied first because s.onData may be replaced meanwhile, and busy marks the handle as being
// inside a callback.
void deliverFrame(State& s, Stream& st, Delivery& d, std::unique_lock<std::mutex>& lk) {
    LinkV_DataCallback cb = s.onData;
    st.busy = true;
    lk.unlock();
    d.header.data = d.frame->bytes.data();
    d.header.length = (int32_t)d.frame->bytes.size();
    linkv_control::Handover h;
    h.calledUs = nowUs();
    const bool taken = cb && cb(st.handle, &d.header) != 0;
    h.returnedUs = nowUs();
    lk.lock();
    ++st.delivered;
    // accepted rises only when the callback returns nonzero. Without a callback the frame still
    // counts as delivered, but not as accepted.
    if (taken) ++st.accepted;
    if (st.vod) st.handovers.push_back(h);
    st.busy = false;
}

// Follows the same lock pattern as deliverFrame. The user values are read together with the
// callback, so an event never pairs one registration's function with another's values. The message
// belongs to the caller's local Job and so lasts through the call.
void deliverEvent(State& s, Stream& st, const Job& job, std::unique_lock<std::mutex>& lk) {
    LinkV_EventCallback cb = s.onEvent;
    int u1 = s.eventUser1, u2 = s.eventUser2;
    st.busy = true;
    lk.unlock();
    if (cb) cb(st.handle, job.type, job.message.c_str(), (int)job.message.size(), u1, u2);
    lk.lock();
    st.busy = false;
}

// The shared pointer is taken by value, so the Stream outlives its removal from s.streams for as
// long as this thread runs.
void runStream(std::shared_ptr<Stream> sp) {
    // Named so that tests can tell whether any thread of the library is left.
    pthread_setname_np(pthread_self(), "linkvStream");
    State& s = state();
    Stream& st = *sp;
    std::unique_lock<std::mutex> lk(s.mu);
    restartClock(st);
    while (!st.closed) {
        Delivery frame;
        // Jobs go before paced frames, one per turn, and closed is looked at again between turns.
        // A job left in the queue when the handle closes is not delivered.
        if (!st.jobs.empty()) {
            Job job = std::move(st.jobs.front());
            st.jobs.pop_front();
            if (job.event) {
                deliverEvent(s, st, job, lk);
            } else if (st.media && !st.media->empty()) {
                // A frame job past the last frame starts again at the first. Unlike the paced path
                // it adds no loop offset, so the timestamps repeat.
                if (st.cursor == st.media->size()) st.cursor = 0;
                frame.frame = &(*st.media)[st.cursor++];
                frame.header = frame.frame->header;
                deliverFrame(s, st, frame, lk);
            }
            // Signalled even when a frame job found no media to send, since the queue has become
            // shorter either way and a waiter on idle may depend on that.
            s.idle.notify_all();
        } else if (nextAutoFrame(st, lk, &frame)) {
            deliverFrame(s, st, frame, lk);
            s.idle.notify_all();
        } else if (!st.closed && st.jobs.empty()) {
            st.wake.wait(lk);
        }
    }
    // Set as the last act under the lock. Whoever sees it while holding the lock knows this thread
    // will not need the lock again, which is what lets reapEnded join it.
    st.exited = true;
    s.idle.notify_all();
}

// Joins the threads of handles that have ended; called with the lock held.
void reapEnded(State& s) {
    // Threads still running are left alone, as joining one with the lock held would deadlock. The
    // entries stay in s.streams, so an ended handle's counters can still be read.
    for (auto& kv : s.streams) {
        Stream& st = *kv.second;
        if (st.exited && st.thread.joinable() && st.thread.get_id() != std::this_thread::get_id()) st.thread.join();
    }
}

enum class Kind { Live, Talk, Vod };

// A new handle of iotId delivering media (a recording's from positionMs).
int openStream(State& s, const std::string& iotId, Kind kind, Media media = nullptr, Pace pace = Pace::Manual,
               int64_t positionMs = 0) {
    auto it = s.devices.find(iotId);
    if (!s.session || it == s.devices.end() || it->second.openFails) return -1;
    // Close only asks a thread to end, so the threads of earlier handles are collected here, at
    // the next successful open, or at Exit.
    reapEnded(s);
    auto st = std::make_shared<Stream>();
    st->handle = s.nextHandle++;
    st->iotId = iotId;
    st->talk = kind == Kind::Talk;
    if (kind == Kind::Live) {
        st->media = it->second.media;
        st->pace = it->second.pace;
        st->loops = it->second.loops;
    } else if (kind == Kind::Vod) {
        st->media = std::move(media);
        st->pace = pace;
        st->vod = true;
        positionAt(*st, positionMs);
    } else if (s.talkAutoReady) {
        // Queued before the thread starts, so readiness is the first thing a talk handle reports.
        st->jobs.push_back(Job{true, LINKV_EVENT_TALK_READY, ""});
    }
    s.streams[st->handle] = st;
    // The new thread first needs s.mu, which the caller holds, so no callback comes before the
    // open call has finished its work. One may still come before the application has stored the
    // returned handle.
    st->thread = std::thread(runStream, st);
    return st->handle;
}

// Closed handles remain in the map, so the flag has to be tested as well. Handle 0, the service
// stream, is found here like any other.
std::shared_ptr<Stream> openHandle(State& s, int handle) {
    auto it = s.streams.find(handle);
    return it != s.streams.end() && !it->second->closed ? it->second : nullptr;
}

void fillList(State& s, const std::string& gateway, LinkV_DevList* out) {
    // Clearing the whole record also sets count to 0, which the loop below relies on. When the
    // list code is a failure, only the code and the error text are filled in.
    memset(out, 0, sizeof *out);
    out->resultCode = s.listCode;
    if (s.listCode != LINKV_CODE_OK) {
        copyText(out->errorText, sizeof out->errorText, s.listError);
        return;
    }
    for (const std::string& id : s.order) {
        const Device& d = s.devices.at(id);
        // An empty gateway selects the devices that have none, which is how the plain device list
        // and the sub-device lists share this code. Entries beyond the maximum are left out
        // without an error.
        if (d.gateway != gateway || out->count == LINKV_LIST_MAX_ENTRIES) continue;
        out->entry[out->count++] = d.entry;
    }
}

std::string propertyReply(const Device& d) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "code", d.propertyCode);
    cJSON* data = cJSON_AddObjectToObject(root, "data");
    if (d.propertyCode == LINKV_CODE_OK) {
        for (const auto& p : d.properties) {
            cJSON* item = cJSON_AddObjectToObject(data, p.first.c_str());
            cJSON* value = cJSON_Parse(p.second.c_str());
            // Properties are stored as JSON text and parsed back here, so a stored 1 appears as
            // the number 1 and "1" with its quotes as a string. Text that does not parse becomes
            // null.
            cJSON_AddItemToObject(item, "value", value ? value : cJSON_CreateNull());
            cJSON_AddNumberToObject(item, "time", 1765540000000.0);
        }
    }
    char* printed = cJSON_PrintUnformatted(root);
    std::string out = printed ? printed : "";
    cJSON_free(printed);
    // Frees the root with everything attached to it; the printed text is a separate allocation and
    // is freed on its own.
    cJSON_Delete(root);
    return out;
}

}  // namespace linkv_standin

using namespace linkv_standin;

// ---- the library ----

LinkV_Bool LinkV_Stream_Init(void) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "Init()");
    // A repeated call succeeds without starting a second service thread.
    if (s.initialised) return 1;
    s.initialised = true;
    // The service "handle" 0 carries events that belong to no stream.
    auto service = std::make_shared<Stream>();
    s.streams[0] = service;
    service->thread = std::thread(runStream, service);
    return 1;
}

void LinkV_Stream_Exit(void) {
    State& s = state();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lk(s.mu);
        logCall(s, "Exit()");
        // Nothing new opens while the handles' threads are joined.
        s.initialised = s.session = false;
        for (auto& kv : s.streams) {
            kv.second->closed = true;
            kv.second->wake.notify_all();
            // The threads are moved out under the lock but joined after it is released: each needs
            // the lock to notice closed and leave its loop, so joining here would deadlock.
            if (kv.second->thread.joinable()) threads.push_back(std::move(kv.second->thread));
        }
    }
    for (auto& t : threads) t.join();
    std::lock_guard<std::mutex> lk(s.mu);
    // Cleared only after the joins, when no stream thread is left to use them. Devices, settings
    // and the call log stay as they are for a later Init.
    s.streams.clear();
    s.onData = nullptr;
    s.onEvent = nullptr;
}

LinkV_Bool LinkV_Stream_SetDomain(int region) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "SetDomain(" + std::to_string(region) + ")");
    // The region is checked and logged but not stored; 0 to 4 are accepted.
    return s.initialised && s.domainOk && region >= 0 && region <= 4;
}

LinkV_Bool LinkV_Stream_CreateSessionByAuth(LinkV_AuthInfo* auth) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    if (!auth) {
        logCall(s, "CreateSessionByAuth(null)");
        return 0;
    }
    // Copied before the result code is written, so lastAuth shows the record as the caller passed
    // it.
    s.lastAuth = *auth;
    auth->resultCode = s.initialised ? s.sessionCode : 0;
    // A failed attempt also ends a session that was open before.
    s.session = auth->resultCode == LINKV_CODE_OK;
    logCall(s, "CreateSessionByAuth(" + field(auth->appKey, sizeof auth->appKey) + "," +
                   field(auth->host, sizeof auth->host) + "," + field(auth->userName, sizeof auth->userName) +
                   ")=" + std::to_string(auth->resultCode));
    return s.session;
}

LinkV_Bool LinkV_Stream_SetDataCallback(LinkV_DataCallback callback, int, int) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "SetDataCallback()");
    // Takes effect from the next delivery; a callback already under way finishes with the function
    // it started with.
    s.onData = callback;
    return 1;
}

LinkV_Bool LinkV_Stream_SetEventCallback(LinkV_EventCallback callback, int user1, int user2) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "SetEventCallback()");
    s.onEvent = callback;
    s.eventUser1 = user1;
    s.eventUser2 = user2;
    return 1;
}

static LinkV_Bool getList(const std::string& gateway, LinkV_DevList* out) {
    State& s = state();
    std::function<void(const std::string&, LinkV_DevList&)> hook;
    {
        std::lock_guard<std::mutex> lk(s.mu);
        logCall(s, gateway.empty() ? "GetDeviceList()" : "GetSubDeviceList(" + gateway + ")");
        if (!out || !s.session || s.listCallFails) return 0;
        fillList(s, gateway, out);
        hook = s.listHook;
    }
    // Runs on a copy and without the lock, so the hook may call the library itself. It gets the
    // filled record and can change it before the caller sees it.
    if (hook) hook(gateway, *out);
    return 1;
}

LinkV_Bool LinkV_Stream_GetDeviceList(LinkV_DevList* out) { return getList("", out); }

LinkV_Bool LinkV_Stream_GetSubDeviceList(const char* gatewayIotId, LinkV_DevList* out) {
    if (!gatewayIotId) return 0;
    return getList(gatewayIotId, out);
}

LinkV_Bool LinkV_Stream_ThingService(const char* iotId, const char* service, const char* json, char* reply,
                                     int capacity) {
    State& s = state();
    linkv_control::ServiceHandler handler;
    {
        std::lock_guard<std::mutex> lk(s.mu);
        logCall(s, "ThingService(" + text(iotId) + "," + text(service) + ")");
        if (!iotId || !service || !json || !s.session) return 0;
        auto it = s.devices.find(iotId);
        if (it == s.devices.end()) return 0;
        // The handler is copied out so that it runs without the lock: it may take its time or call
        // back into the library. A handler that returns false makes the whole call fail.
        handler = it->second.service;
    }
    std::string answer;
    if (!handler || !handler(service, json, answer)) return 0;
    return putReply(reply, capacity, answer);
}

LinkV_Bool LinkV_Stream_ThingSetProperty(const char* iotId, const char* json, char* reply, int capacity) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "ThingSetProperty(" + text(iotId) + "," + text(json) + ")");
    if (!iotId || !json || !s.session) return 0;
    auto it = s.devices.find(iotId);
    cJSON* root = cJSON_Parse(json);
    // Text that does not parse leaves root null; cJSON_IsObject and cJSON_Delete both accept that,
    // so bad JSON, a non-object and an unknown device share one exit.
    if (it == s.devices.end() || !cJSON_IsObject(root)) {
        cJSON_Delete(root);
        return 0;
    }
    Device& d = it->second;
    if (d.propertyCode == LINKV_CODE_OK) {
        for (cJSON* item = root->child; item; item = item->next) {
            char* printed = cJSON_PrintUnformatted(item);
            // Each value is kept as JSON text, the form propertyReply parses back. Properties not
            // named in the request keep their values, and under a failing propertyCode nothing is
            // stored, though the reply still carries the code.
            if (printed && item->string) d.properties[item->string] = printed;
            cJSON_free(printed);
        }
    }
    cJSON_Delete(root);
    return putReply(reply, capacity, "{\"code\":" + std::to_string(d.propertyCode) + ",\"data\":{}}");
}

LinkV_Bool LinkV_Stream_ThingGetProperty(const char* iotId, char* reply, int capacity) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "ThingGetProperty(" + text(iotId) + ")");
    if (!iotId || !s.session) return 0;
    auto it = s.devices.find(iotId);
    if (it == s.devices.end()) return 0;
    return putReply(reply, capacity, propertyReply(it->second));
}

int LinkV_Stream_RealPlay(const char* iotId, int streamType, int reserved) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    // The stream type and the reserved value are only logged, so the device's one media serves
    // whatever type is asked for. The log line comes after the open because it shows the resulting
    // handle.
    int handle = iotId ? openStream(s, iotId, Kind::Live) : -1;
    logCall(s, "RealPlay(" + text(iotId) + "," + std::to_string(streamType) + "," + std::to_string(reserved) +
                   ")=" + std::to_string(handle));
    return handle;
}

int LinkV_Stream_Talk(const char* iotId) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    int handle = iotId ? openStream(s, iotId, Kind::Talk) : -1;
    logCall(s, "Talk(" + text(iotId) + ")=" + std::to_string(handle));
    return handle;
}

LinkV_Bool LinkV_Stream_Close(int handle) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "Close(" + std::to_string(handle) + ")");
    // Keeps the service stream, handle 0, from being closed by a caller; only Exit ends it.
    auto st = handle > 0 ? openHandle(s, handle) : nullptr;
    if (!st) return 0;
    // Marks and wakes the thread without waiting for it, so a callback may close its own handle. A
    // callback already running can therefore still be finishing after this returns.
    st->closed = true;
    st->wake.notify_all();
    s.idle.notify_all();
    return 1;
}

LinkV_Bool LinkV_Stream_SetTalkFormat(int handle, int format, int bits, int sampleRate, int channels) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "SetTalkFormat(" + std::to_string(handle) + "," + std::to_string(format) + "," +
                   std::to_string(bits) + "," + std::to_string(sampleRate) + "," + std::to_string(channels) + ")");
    auto st = openHandle(s, handle);
    if (!st || !st->talk || !s.talkFormatOk) return 0;
    // The format's values are only logged, but this flag is what SendTalkData requires, so a
    // format has to be set before any talk data is accepted.
    st->talkFormat = true;
    return 1;
}

LinkV_Bool LinkV_Stream_SendTalkData(int handle, const uint8_t* data, int length, int64_t seconds) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "SendTalkData(" + std::to_string(handle) + "," + std::to_string(length) + ")");
    auto st = openHandle(s, handle);
    if (!st || !st->talkFormat || !data || length <= 0 || seconds < 0) return 0;
    // Talk data is gathered per device, not per handle, so successive talks to one device append
    // to the same buffer.
    auto& talk = s.devices[st->iotId].talk;
    talk.insert(talk.end(), data, data + length);
    return 1;
}

// ---- recordings ----

int LinkV_Stream_LocalVod(const char* iotId, int startTime, int endTime, int startOffsetMs, int recordType,
                          int reserved) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    int handle = -1;
    auto it = iotId ? s.devices.find(iotId) : s.devices.end();
    if (it != s.devices.end()) {
        // The first recording that overlaps the range, from the range's start.
        for (const auto& r : it->second.recordings[0]) {
            // Touching ends do not overlap: a recording from 100 to 200 is passed over for a range
            // that starts at 200 or one that ends at 100.
            if (r.info.start >= endTime || r.info.end <= startTime) continue;
            // Recording times are in seconds and positions in milliseconds: a recording from 100,
            // a range from 130 and an offset of 500 give 30,500. The widening comes before the
            // multiplication, so a long recording cannot overflow an int. endTime only selects the
            // recording; play runs on to its end.
            int64_t from = (int64_t)(startTime > r.info.start ? startTime - r.info.start : 0) * 1000 + startOffsetMs;
            handle = openStream(s, iotId, Kind::Vod, r.media, it->second.localPace, from);
            break;
        }
    }
    logCall(s, "LocalVod(" + text(iotId) + "," + std::to_string(startTime) + "," + std::to_string(endTime) + "," +
                   std::to_string(startOffsetMs) + "," + std::to_string(recordType) + "," + std::to_string(reserved) +
                   ")=" + std::to_string(handle));
    return handle;
}

static const Device::Stored* cloudFile(State& s, const std::string& iotId, const std::string& name) {
    auto it = s.devices.find(iotId);
    if (it == s.devices.end()) return nullptr;
    // Index 1 holds the cloud recordings and index 0 the local ones, matching the cloud flag in
    // queryRecords. The pointer returned refers into the device's list, so it is used only while
    // the lock is held.
    for (const auto& r : it->second.recordings[1])
        if (r.info.fileName == name) return &r;
    return nullptr;
}

LinkV_Bool LinkV_Stream_CloudVod(const char* iotId, const char* fileName, int* outCode, char* url, int urlCapacity) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "CloudVod(" + text(iotId) + "," + text(fileName) + ")");
    if (!iotId || !fileName || !outCode || !url || urlCapacity <= 0 || !s.session) return 0;
    const Device::Stored* file = cloudFile(s, iotId, fileName);
    *outCode = file ? s.devices[iotId].vodCode : 404;
    // The address is written only for an OK code, in the form Open_HLS takes apart. The return
    // value 1 says just that an answer came; the outcome is in outCode.
    if (*outCode == LINKV_CODE_OK) putReply(url, urlCapacity, std::string("hls://") + iotId + "/" + fileName);
    return 1;
}

int LinkV_Stream_Open_HLS(const char* url, int startMs, int reserved) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    int handle = -1;
    std::string address = url ? url : "";
    const std::string scheme = "hls://";
    size_t slash = address.find('/', scheme.size());
    if (address.compare(0, scheme.size(), scheme) == 0 && slash != std::string::npos) {
        std::string iotId = address.substr(scheme.size(), slash - scheme.size());
        if (const Device::Stored* file = cloudFile(s, iotId, address.substr(slash + 1)))
            handle = openStream(s, iotId, Kind::Vod, file->media, s.devices[iotId].hlsPace, startMs);
    }
    logCall(s, "Open_HLS(" + address + "," + std::to_string(startMs) + "," + std::to_string(reserved) +
                   ")=" + std::to_string(handle));
    return handle;
}

LinkV_Bool LinkV_Stream_Pause(int handle, int pause) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "Pause(" + std::to_string(handle) + "," + std::to_string(pause) + ")");
    auto st = openHandle(s, handle);
    if (!st) return 0;
    st->paused = pause != 0;
    // Timing restarts at the cursor on resume. Otherwise the frames that fell due during a pause
    // of, say, ten seconds would go out in one burst.
    if (!st->paused) restartClock(*st);
    st->wake.notify_all();
    return 1;
}

LinkV_Bool LinkV_Stream_Seek(int handle, int ms) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "Seek(" + std::to_string(handle) + "," + std::to_string(ms) + ")");
    auto st = openHandle(s, handle);
    if (!st || !st->vod || ms < 0) return 0;
    positionAt(*st, ms);
    // A recording that has played out sleeps without a timeout, so it would not notice its new
    // position unless woken.
    st->wake.notify_all();
    return 1;
}

LinkV_Bool LinkV_Stream_SetSpeed(int handle, int code) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "SetSpeed(" + std::to_string(handle) + "," + std::to_string(code) + ")");
    auto st = openHandle(s, handle);
    if (!st || code < 0 || code > 8) return 0;
    // Only recorded: nextAutoFrame does not read it, so frames keep the same pace at each of the
    // codes 0 to 8.
    st->speedCode = code;
    return 1;
}

void LinkV_Play_ClearBuffer(int handle) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, "Play_ClearBuffer(" + std::to_string(handle) + ")");
}

static LinkV_Bool queryRecords(bool cloud, const char* iotId, const LinkV_RecordQuery* query, LinkV_RecordList* out) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    logCall(s, std::string(cloud ? "QueryCloudRecordList(" : "QueryRecordList(") + text(iotId) +
                   (query ? "," + std::to_string(query->startTime) + "," + std::to_string(query->endTime) + "," +
                                std::to_string(query->recordType) + "," + std::to_string(query->capacity)
                          : std::string(",null")) +
                   ")");
    auto it = iotId ? s.devices.find(iotId) : s.devices.end();
    if (!query || !out || !s.session || it == s.devices.end()) return 0;
    const Device& d = it->second;
    memset(out, 0, sizeof *out);
    out->resultCode = d.queryCode[cloud];
    const auto& recs = d.recordings[cloud];
    // A queryTotal of 0 or more replaces the real count, so total can differ from the number of
    // entries filled in below.
    out->total = d.queryTotal[cloud] >= 0 ? d.queryTotal[cloud] : (int32_t)recs.size();
    // The query's range, type and capacity are only logged and filter nothing. The recordings are
    // listed in stored order up to LINKV_RECORD_CAPACITY, whatever the result code.
    for (size_t i = 0; i < recs.size() && i < LINKV_RECORD_CAPACITY; ++i) {
        LinkV_RecordEntry& e = out->entry[i];
        copyText(e.fileName, sizeof e.fileName, recs[i].info.fileName);
        e.recordType = recs[i].info.type;
        e.startTime = recs[i].info.start;
        e.endTime = recs[i].info.end;
    }
    return 1;
}

LinkV_Bool LinkV_Stream_QueryRecordList(const char* iotId, const LinkV_RecordQuery* query, LinkV_RecordList* out) {
    return queryRecords(false, iotId, query, out);
}

LinkV_Bool LinkV_Stream_QueryCloudRecordList(const char* iotId, const LinkV_RecordQuery* query,
                                             LinkV_RecordList* out) {
    return queryRecords(true, iotId, query, out);
}

// ---- the test control ----
