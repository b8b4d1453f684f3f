// The stand-in cloud library's test control: scripts and observations on its one state.
#include <algorithm>
#include <cstring>

#include "linkv_stream_internal.h"

using namespace linkv_standin;

namespace linkv_control {

// Clears the scripts, the devices with everything stored on them, and the call log. Streams, the
// next handle number, the registered callbacks and the session flag are left as they are, so this
// does not close a handle that is still running.
void reset() {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    s.sessionCode = LINKV_CODE_OK;
    s.domainOk = true;
    s.lastAuth = LinkV_AuthInfo{};
    s.order.clear();
    s.devices.clear();
    s.listCallFails = false;
    s.listCode = LINKV_CODE_OK;
    s.listError.clear();
    s.listHook = nullptr;
    s.talkAutoReady = true;
    s.talkFormatOk = true;
    s.calls.clear();
}

void set_session_code(int code) {
    std::lock_guard<std::mutex> lk(state().mu);
    state().sessionCode = code;
}

void set_domain_ok(bool ok) {
    std::lock_guard<std::mutex> lk(state().mu);
    state().domainOk = ok;
}

// Returns a copy made while the lock is held, so a later session call cannot change what the test
// is reading.
LinkV_AuthInfo last_auth() {
    std::lock_guard<std::mutex> lk(state().mu);
    return state().lastAuth;
}

// Derives the two extra identifiers from the arguments: make_entry("cam-1", "Door") gives id2
// "dn-cam-1" and id3 "pk-IPC". Entries of the same kind therefore share id3, while id2 follows the
// iotId.
LinkV_DevEntry make_entry(const std::string& iotId, const std::string& name, const std::string& kind, int status,
                          const std::string& nodeType, const std::string& netType) {
    LinkV_DevEntry e{};
    copyText(e.iotId, sizeof e.iotId, iotId);
    copyText(e.name, sizeof e.name, name);
    copyText(e.id2, sizeof e.id2, "dn-" + iotId);
    copyText(e.id3, sizeof e.id3, "pk-" + kind);
    copyText(e.kind, sizeof e.kind, kind);
    copyText(e.nodeType, sizeof e.nodeType, nodeType);
    copyText(e.netType, sizeof e.netType, netType);
    e.status = status;
    return e;
}

static void addDevice(const std::string& gateway, const LinkV_DevEntry& entry) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    // The id is read within the field's width, because a full 64-byte iotId has no terminating
    // zero.
    std::string id = field(entry.iotId, sizeof entry.iotId);
    if (!s.devices.count(id)) s.order.push_back(id);
    // Only the entry and the gateway are replaced. A device added again keeps its place in the
    // order and its service handler, properties, media and recordings.
    Device& d = s.devices[id];
    d.entry = entry;
    d.gateway = gateway;
}

void add_device(const LinkV_DevEntry& entry) { addDevice("", entry); }
void add_sub_device(const std::string& gatewayIotId, const LinkV_DevEntry& entry) { addDevice(gatewayIotId, entry); }

// Matches the device itself and whatever names it as gateway, one level deep.
void remove_device(const std::string& iotId) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    for (auto it = s.devices.begin(); it != s.devices.end();) {
        if (it->first == iotId || it->second.gateway == iotId)
            it = s.devices.erase(it);
        else
            ++it;
    }
    // Must follow the erasing above: an id is dropped from the order exactly when its device is no
    // longer in the map.
    s.order.erase(std::remove_if(s.order.begin(), s.order.end(), [&](const std::string& id) { return !s.devices.count(id); }),
                  s.order.end());
}

// Sets the three values under one lock, so they change together. set_list_failure(false) brings
// back code 200 and an empty text.
void set_list_failure(bool callFails, int code, const std::string& errorText) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    s.listCallFails = callFails;
    s.listCode = code;
    s.listError = errorText;
}

void set_list_hook(std::function<void(const std::string&, LinkV_DevList&)> hook) {
    std::lock_guard<std::mutex> lk(state().mu);
    state().listHook = std::move(hook);
}

void set_service(const std::string& iotId, ServiceHandler handler) {
    std::lock_guard<std::mutex> lk(state().mu);
    // Indexing creates a record with default values when the iotId is unknown. The other setters
    // that take an iotId do the same.
    state().devices[iotId].service = std::move(handler);
}

void set_property(const std::string& iotId, const std::string& name, const std::string& valueJson) {
    std::lock_guard<std::mutex> lk(state().mu);
    state().devices[iotId].properties[name] = valueJson;
}

std::string property(const std::string& iotId, const std::string& name) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    // Uses find rather than indexing, so asking about an unknown device does not create one.
    auto it = s.devices.find(iotId);
    if (it == s.devices.end() || !it->second.properties.count(name)) return "";
    return it->second.properties.at(name);
}

void set_property_code(const std::string& iotId, int code) {
    std::lock_guard<std::mutex> lk(state().mu);
    state().devices[iotId].propertyCode = code;
}

void set_live_media(const std::string& iotId, std::vector<MediaFrame> frames, Pace pace, int loops) {
    std::lock_guard<std::mutex> lk(state().mu);
    Device& d = state().devices[iotId];
    // The frames become an immutable shared vector. Setting new media swaps the pointer, and a
    // holder of the old one keeps its frames intact.
    d.media = std::make_shared<const std::vector<MediaFrame>>(std::move(frames));
    d.pace = pace;
    d.loops = loops;
}

void set_open_fails(const std::string& iotId, bool fails) {
    std::lock_guard<std::mutex> lk(state().mu);
    state().devices[iotId].openFails = fails;
}

void deliver(int handle, int n) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    auto st = openHandle(s, handle);
    if (!st) return;
    // A default Job stands for one media frame. deliver(h, 3) followed by raise_event puts the
    // event fourth in an empty queue; n of zero or less queues nothing.
    for (int i = 0; i < n; ++i) st->jobs.push_back(Job{});
    st->wake.notify_all();
}

void raise_event(int handle, int type, const std::string& message) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    auto st = openHandle(s, handle);
    if (!st) return;
    st->jobs.push_back(Job{true, type, message});
    st->wake.notify_all();
}

// Looks in the full handle map, so a closed handle can still be waited for; an unknown handle
// counts as idle at once.
bool wait_idle(int handle, int timeout_ms) {
    State& s = state();
    std::unique_lock<std::mutex> lk(s.mu);
    auto it = s.streams.find(handle);
    if (it == s.streams.end()) return true;
    // The wait releases the lock, so this reference keeps the stream alive even if the map drops
    // it meanwhile.
    std::shared_ptr<Stream> st = it->second;
    return s.idle.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] {
        // An empty queue is not enough, since the last callback may still be running. An ended
        // thread takes no more jobs, so exited ends the wait even with some left over.
        return (st->jobs.empty() && !st->busy) || st->exited;
    });
}

// The member pointer selects which counter to read under the lock. Closed handles still report
// their totals, and unknown ones give 0.
static int count(int handle, int Stream::*field) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.streams.find(handle);
    return it == s.streams.end() ? 0 : (*it->second).*field;
}

int delivered(int handle) { return count(handle, &Stream::delivered); }

int accepted(int handle) { return count(handle, &Stream::accepted); }

std::vector<Handover> handovers(int handle) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.streams.find(handle);
    return it == s.streams.end() ? std::vector<Handover>() : it->second->handovers;
}

// Handle 0, which carries the library's own events, is skipped. The map runs by rising handle
// number, which gives the order.
std::vector<int> open_handles(const std::string& iotId) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    std::vector<int> out;
    for (const auto& kv : s.streams)
        if (kv.first > 0 && !kv.second->closed && kv.second->iotId == iotId) out.push_back(kv.first);
    return out;
}

// Moves the frames into shared media first, then stores the remaining details without them. The
// flag is the array index: false is 0 for local, true is 1 for cloud.
void add_recording(const std::string& iotId, bool cloud, Recording recording) {
    std::lock_guard<std::mutex> lk(state().mu);
    Device::Stored stored;
    stored.media = std::make_shared<const std::vector<MediaFrame>>(std::move(recording.frames));
    recording.frames.clear();
    stored.info = std::move(recording);
    state().devices[iotId].recordings[cloud].push_back(std::move(stored));
}

// Leaving out total stores -1, which also cancels a total set earlier.
void set_record_query_result(const std::string& iotId, bool cloud, int code, int total) {
    std::lock_guard<std::mutex> lk(state().mu);
    Device& d = state().devices[iotId];
    d.queryCode[cloud] = code;
    d.queryTotal[cloud] = total;
}

void set_cloud_vod_code(const std::string& iotId, int code) {
    std::lock_guard<std::mutex> lk(state().mu);
    state().devices[iotId].vodCode = code;
}

// Both paces are written each time, so changing one means passing the other's current value too.
void set_vod_pace(const std::string& iotId, Pace local, Pace hls) {
    std::lock_guard<std::mutex> lk(state().mu);
    Device& d = state().devices[iotId];
    d.localPace = local;
    d.hlsPace = hls;
}

// A closed or unknown handle reports false, even if it was paused when it closed.
bool paused(int handle) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    auto st = openHandle(s, handle);
    return st && st->paused;
}

bool is_open(int handle) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    return openHandle(s, handle) != nullptr;
}

void set_talk_auto_ready(bool on) {
    std::lock_guard<std::mutex> lk(state().mu);
    state().talkAutoReady = on;
}

void set_talk_format_ok(bool ok) {
    std::lock_guard<std::mutex> lk(state().mu);
    state().talkFormatOk = ok;
}

// The bytes belong to the device, not to a talk handle, so they can be read after the handle has
// closed.
std::vector<uint8_t> talk_received(const std::string& iotId) {
    State& s = state();
    std::lock_guard<std::mutex> lk(s.mu);
    auto it = s.devices.find(iotId);
    return it == s.devices.end() ? std::vector<uint8_t>() : it->second.talk;
}

std::vector<std::string> calls() {
    std::lock_guard<std::mutex> lk(state().mu);
    return state().calls;
}

int call_count(const std::string& name) {
    // The opening bracket makes the name match whole: "Thing" does not count ThingService calls.
    std::string prefix = "LinkV_Stream_" + name + "(";
    int n = 0;
    // Goes through a copy from calls(), which takes the lock itself. Holding the non-recursive
    // mutex here as well would deadlock.
    for (const std::string& c : calls())
        if (c.compare(0, prefix.size(), prefix) == 0) ++n;
    return n;
}

void clear_calls() {
    std::lock_guard<std::mutex> lk(state().mu);
    state().calls.clear();
}

}  // namespace linkv_control
