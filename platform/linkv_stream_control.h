// How tests script the stand-in cloud stream library (linkv_stream.h): the session's result,
// the account's devices and gateways, what thing services and properties answer, the media
// a live handle delivers and when, events on demand, and what the library was asked and sent.
// Nothing in the device SDK calls this.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "linkv_stream.h"

namespace linkv_control {

// Forgets every script, device, stored value, received talk and the call log. Call it only
// while the library is not initialised (before LinkV_Stream_Init or after LinkV_Stream_Exit).
void reset();

// ---- sessions ----
void set_session_code(int code);  // what CreateSessionByAuth reports (200 by default)
void set_domain_ok(bool ok);      // what SetDomain reports (true by default)
LinkV_AuthInfo last_auth();       // the record of the last CreateSessionByAuth, as passed

// ---- devices ----
// An entry with the texts set (the rest zero): status 1 online.
LinkV_DevEntry make_entry(const std::string& iotId, const std::string& name, const std::string& kind = "IPC",
                          int status = 1, const std::string& nodeType = "DEVICE",
                          const std::string& netType = "NET_WIFI");
// Adds or replaces (by iotId) a device of the account, or a sub-device of a gateway.
void add_device(const LinkV_DevEntry& entry);
void add_sub_device(const std::string& gatewayIotId, const LinkV_DevEntry& entry);
// Removes a device (and a gateway's sub-devices) from the account.
void remove_device(const std::string& iotId);
// Device and sub-device lists: the call fails (flag 0) or reports code and text instead.
void set_list_failure(bool callFails, int code = LINKV_CODE_OK, const std::string& errorText = "");
// Rewrites a list record after the library filled it (gateway empty: the device list), as a
// misbehaving platform might deliver it.
void set_list_hook(std::function<void(const std::string& gateway, LinkV_DevList& list)> hook);

// ---- thing services and properties ----
// Answers the device's thing services: reply is the JSON text handed back; false fails the call.
using ServiceHandler = std::function<bool(const std::string& service, const std::string& json, std::string& reply)>;
void set_service(const std::string& iotId, ServiceHandler handler);
// Properties are stored as JSON values ("1", "\"1\""); set and queried by the library calls.
void set_property(const std::string& iotId, const std::string& name, const std::string& valueJson);
std::string property(const std::string& iotId, const std::string& name);  // "" when never set
void set_property_code(const std::string& iotId, int code);  // the "code" of property replies

// ---- media ----
struct MediaFrame {
    LinkV_Frame header{};  // data and length are filled from bytes on delivery
    std::vector<uint8_t> bytes;
};
enum class Pace {
    AsFast,    // one frame after the other, as fast as the callback returns
    RealTime,  // by the frames' time stamps
    Manual,    // only what deliver() asks for
};
// What a live handle of iotId delivers: the frames, in order, loops times (0: until closed).
void set_live_media(const std::string& iotId, std::vector<MediaFrame> frames, Pace pace, int loops = 1);
// RealPlay and Talk of iotId fail.
void set_open_fails(const std::string& iotId, bool fails);
// Manual pace: queues the handle's next n frames (after what is already queued).
void deliver(int handle, int n);
// Queues an event for handle behind its queued frames; handle 0 raises it on the library's
// own service thread.
void raise_event(int handle, int type, const std::string& message);
// Waits until everything queued for handle so far went through the callbacks and they
// returned; false after timeout_ms.
bool wait_idle(int handle, int timeout_ms);
// Frames the handle's callbacks received so far.
int delivered(int handle);
// Of them, the frames the data callback took in (answered non-zero).
int accepted(int handle);
// When a recording's frame callback was called and when it returned, in microseconds of
// the steady clock.
struct Handover {
    int64_t calledUs = 0, returnedUs = 0;
};
std::vector<Handover> handovers(int handle);

// ---- recordings ----
struct Recording {
    std::string fileName;  // a cloud recording's name; local ones are found by time
    int type = 0;
    int start = 0, end = 0;  // seconds
    std::vector<MediaFrame> frames;  // time stamps from 0 at start
};
void add_recording(const std::string& iotId, bool cloud, Recording recording);
// What the device's record queries report: the code, and (when not negative) a total other
// than the number of its recordings.
void set_record_query_result(const std::string& iotId, bool cloud, int code, int total = -1);
// The code CloudVod reports for the device's files (200 by default).
void set_cloud_vod_code(const std::string& iotId, int code);
// How recordings are delivered: local ones in real time, HLS ones as fast as they come,
// unless set here.
void set_vod_pace(const std::string& iotId, Pace local, Pace hls);
bool paused(int handle);

// ---- handles ----
// Live and talk handles of iotId still open, oldest first.
std::vector<int> open_handles(const std::string& iotId);
bool is_open(int handle);

// ---- talk ----
void set_talk_auto_ready(bool on);  // raise the talk-ready event once Talk opened (true)
void set_talk_format_ok(bool ok);   // what SetTalkFormat reports (true)
std::vector<uint8_t> talk_received(const std::string& iotId);  // every byte SendTalkData took

// ---- what was asked ----
// One line per call, "LinkV_Stream_RealPlay(cam-1,0,0)=3"; no secret ever appears in it.
std::vector<std::string> calls();
int call_count(const std::string& name);  // calls of LinkV_Stream_<name>
// Forgets the calls logged so far: a run of many thousand calls (a fuzzer's) keeps the log short.
void clear_calls();

}  // namespace linkv_control
