// Inside the stand-in cloud library: its one state, the handles and devices it keeps, and
// the helpers its calls and its test control share.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "linkv_stream.h"
#include "linkv_stream_control.h"

namespace linkv_standin {

using linkv_control::MediaFrame;
using linkv_control::Pace;
using Clock = std::chrono::steady_clock;
using Media = std::shared_ptr<const std::vector<MediaFrame>>;

struct Job {
    bool event = false;  // else one frame of the media
    int type = 0;
    std::string message;
};

struct Stream {
    int handle = 0;
    std::string iotId;
    bool talk = false;
    bool talkFormat = false;
    Media media;
    Pace pace = Pace::Manual;
    int loops = 1;
    size_t cursor = 0;
    int loopsDone = 0;
    int32_t loopOffsetMs = 0;
    Clock::time_point start;
    std::deque<Job> jobs;
    bool vod = false;       // a recording: reports its end
    bool finished = false;  // its end was reported
    bool paused = false;
    int speedCode = 4;
    int32_t refTs = 0;      // the time stamp due at start (real-time pace)
    bool closed = false;
    bool busy = false;    // a callback of this handle is running
    bool exited = false;  // the thread has ended
    int delivered = 0;
    int accepted = 0;  // of them, those the data callback took in (it answered non-zero)
    std::vector<linkv_control::Handover> handovers;
    std::condition_variable wake;
    std::thread thread;
};

struct Device {
    LinkV_DevEntry entry{};
    std::string gateway;  // empty for a device of the account
    linkv_control::ServiceHandler service;
    std::map<std::string, std::string> properties;
    int propertyCode = LINKV_CODE_OK;
    Media media;
    Pace pace = Pace::Manual;
    int loops = 1;
    bool openFails = false;
    std::vector<uint8_t> talk;
    struct Stored {
        linkv_control::Recording info;  // without its frames
        Media media;
    };
    std::vector<Stored> recordings[2];  // local, cloud
    int queryCode[2] = {LINKV_CODE_OK, LINKV_CODE_OK};
    int queryTotal[2] = {-1, -1};
    int vodCode = LINKV_CODE_OK;
    Pace localPace = Pace::RealTime, hlsPace = Pace::AsFast;
};

struct State {
    std::mutex mu;
    std::condition_variable idle;  // a handle finished a callback or ended
    bool initialised = false;
    bool session = false;
    int sessionCode = LINKV_CODE_OK;
    bool domainOk = true;
    LinkV_AuthInfo lastAuth{};
    LinkV_DataCallback onData = nullptr;
    LinkV_EventCallback onEvent = nullptr;
    int eventUser1 = 0, eventUser2 = 0;
    std::vector<std::string> order;  // iotIds in the order they were added
    std::map<std::string, Device> devices;
    bool listCallFails = false;
    int listCode = LINKV_CODE_OK;
    std::string listError;
    std::function<void(const std::string&, LinkV_DevList&)> listHook;
    bool talkAutoReady = true;
    bool talkFormatOk = true;
    std::map<int, std::shared_ptr<Stream>> streams;  // every handle since Init
    int nextHandle = 1;
    std::vector<std::string> calls;
};

State& state();
// A text field of a record as the platform may fill it: not always terminated.
std::string field(const char* p, size_t width);
void copyText(char* dst, size_t width, const std::string& src);
// The open handle's record, or null (the lock is held).
std::shared_ptr<Stream> openHandle(State& s, int handle);
// Places a recording's handle at the first key frame at or after ms (the lock is held).
void positionAt(Stream& st, int64_t ms);

}  // namespace linkv_standin
