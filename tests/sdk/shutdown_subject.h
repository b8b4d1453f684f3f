// What the shutdown table runs against: one kind of thing a caller of the SDK holds (a
// stream, a playback, a recording, a talk channel) or one kind of callback it gets (alarms,
// search results, push progress), with the peer that feeds it, plus the checks every row
// shares.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QBaseDev.h"
#include "VPlayBackDev.h"
#include "Vex_Devcie.h"
#include "Vex_HandleTable.h"
#include "debug_log.h"
#include "flat_fixture.h"
#include "log_catcher.h"
#include "stream_sink.h"
#include "thread_names.h"

namespace vs::test {

inline const char kShutDown[] = "the SDK is shut down";
inline const char kMadeBefore[] = "made before the SDK was last shut down";
// Threads of the SDK that could call back: decoders, stream workers, RTSP sessions, the
// alarms' delivery.
inline const char* const kSdkThreads[] = {"VideoDecScher", "vs_vdecoder", "AudioDecScher", "vexStreamWork",
                                          "rtspclient", "vs_finisher", "alarmDeliver"};

// The stream data time-out of the cameras whose faces send no pictures: with the default
// the sessions would fail and come back again and again.
constexpr int kNoPicturesLimitMs = 10 * 60 * 1000;

// Far beyond a row's few seconds, even starved beside another full run under a sanitizer.
constexpr std::chrono::seconds kRowLimit{150};

// Ends the program with the row's name when the row outlives its limit: threads that wait
// for each other cannot be joined, so the verdict cannot wait for them.
class Watchdog {
public:
    explicit Watchdog(std::string row, std::chrono::seconds limit = kRowLimit)
        : row_(std::move(row)), limit_(limit), thread_([this] { watch(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            done_ = true;
        }
        done_changed_.notify_all();
        thread_.join();
    }
    [[noreturn]] void hung(const std::string& what) const
    {
        fprintf(stderr, "\n%s hangs: %s\n", row_.c_str(), what.c_str());
        print_sdk_errors();
        fflush(stdout);
        fflush(stderr);
        _exit(1);
    }

private:
    // The SDK's last error lines: they say why a handle stopped (a session ended, a device
    // lost) where the row can only say that nothing came.
    static void print_sdk_errors()
    {
        const LogCatcher* log = current_log();
        if (!log)
            return;
        std::vector<std::string> errors;
        for (const std::string& line : log->lines())
            if (line.find("*ERR*") != std::string::npos)
                errors.push_back(line);
        const size_t shown = std::min<size_t>(errors.size(), 20);
        fprintf(stderr, "the SDK's last %zu error lines:\n", shown);
        for (size_t i = errors.size() - shown; i < errors.size(); i++)
            fprintf(stderr, "  %s%s", errors[i].c_str(), errors[i].empty() || errors[i].back() != '\n' ? "\n" : "");
    }

    void watch()
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (!done_changed_.wait_for(hold, limit_, [this] { return done_; }))
            hung("still running after " + std::to_string(limit_.count()) + " s");
    }

    const std::string row_;
    const std::chrono::seconds limit_;
    std::mutex lock_;
    std::condition_variable done_changed_;
    bool done_ = false;
    std::thread thread_;
};

// How far a call made from inside a callback got: the callback came, the call was made, the
// call returned. A wait for the return that times out names the step it stopped at.
class CallInCallback {
public:
    void callback_came() { reached_ = kCallback; }
    void call_made() { reached_ = kCall; }
    void returned() { reached_ = kReturned; }
    // Waits for the call to return; past the limit the watchdog ends the program, naming
    // what was reached and what the sink had received.
    void wait_returned(const Watchdog& watchdog, const StreamSink& sink) const
    {
        if (eventually([&] { return reached_ == kReturned; }))
            return;
        static const char* const kWhat[] = {"the callback never came", "the callback came, but the call was never made",
                                            "the call from the callback did not return"};
        watchdog.hung(std::string(kWhat[std::min<int>(reached_, kCall)]) + " (" + sink.progress() + ")");
    }

private:
    enum Reached { kNothing, kCallback, kCall, kReturned };
    std::atomic<int> reached_{kNothing};
};

// Expects call to be refused with one line holding reason ("<what> refused: <reason>"),
// and to start no thread of the SDK that was not there before. The lines come in order:
// a line of ours after the call tells when the refusal's line is due.
inline void expect_refused(LogCatcher& log, const std::string& what, const std::function<void()>& call,
                           const char* reason = kShutDown)
{
    static int calls = 0;
    const std::string line = what + " refused: " + reason;
    const size_t before = log.count_containing(line);
    int threads[sizeof kSdkThreads / sizeof kSdkThreads[0]];
    for (size_t i = 0; i < sizeof kSdkThreads / sizeof kSdkThreads[0]; i++)
        threads[i] = threads_named(kSdkThreads[i]);
    call();
    const std::string mark = "shutdown table: " + what + " done " + std::to_string(++calls);
    VS_LOG_UI_TRACE("%s\n", mark.c_str());
    ASSERT_TRUE(log.wait_contains(mark)) << what << " returned, but the test's own line after it never came back";
    EXPECT_EQ(before + 1, log.count_containing(line)) << line;
    for (size_t i = 0; i < sizeof kSdkThreads / sizeof kSdkThreads[0]; i++)
        EXPECT_EQ(threads[i], threads_named(kSdkThreads[i])) << kSdkThreads[i] << " after " << what;
}

// Waits until every scheduler thread the SDK has made runs under its own name. A start of
// the SDK returns before its threads have named themselves, and a refusal's check that the
// call started no thread counts the threads by name.
inline void wait_schedulers_named(LogCatcher& log)
{
    static int marks = 0;
    const std::string mark = "shutdown table: schedulers made " + std::to_string(++marks);
    VS_LOG_UI_TRACE("%s\n", mark.c_str());
    // The start's lines come before it.
    ASSERT_TRUE(log.wait_contains(mark)) << "the SDK started, but the test's own line after it never came back";
    const size_t made = log.count_containing("new scheduler:");
    EXPECT_TRUE(eventually([&] { return log.count_containing(" threadid:") >= made; }))
        << "scheduler threads of the SDK that never ran";
}

// Starts the SDK and waits until its threads have named themselves: counts of threads taken
// from then on move only with what a call starts.
inline void start_sdk_and_wait(LogCatcher& log)
{
    ASSERT_EQ(VEX_INIT_DONE, Vex_Device_Init());
    wait_schedulers_named(log);
}

// True once the SDK refuses starts: the shutdown has begun. Asks with an open that can
// start nothing (its refusal is logged before the missing device is).
inline bool shutdown_begun(LogCatcher& log)
{
    const char refused[] = "Vex_DevStream_Open refused: the SDK is shut down";
    const size_t before = log.count_containing(refused);
    Vex_DevStream_Open(nullptr, STREAM_TYPE_MAIN, nullptr);
    return log.count_containing(refused) > before;
}

// A playback's calls once the SDK is shut down (reason kShutDown) or started again
// (kMadeBefore): the held playback refuses its calls, and while shut down a new playback
// made by make() refuses to open (one made after a new start is of the new era).
template <class Make>
void playback_calls_after_shutdown(LogCatcher& log, const char* reason, vex::VPlayBackDev& held, Make make,
                                   const vex::PlayBackRequest& request)
{
    expect_refused(log, "playback Pause", [&] { EXPECT_EQ(-1, held.Pause(true)); }, reason);
    expect_refused(log, "playback Seek", [&] { EXPECT_EQ(-1, held.Seek(request.startTime)); }, reason);
    if (strcmp(reason, kShutDown) != 0)
        return;
    StreamSink late;
    late.closed();
    tStreamCallback cb = late.callbacks();
    auto pb = make();
    expect_refused(log, "playback Open", [&] { EXPECT_EQ(-1, pb->Open(request, &cb)); });
    pb->Close();
    EXPECT_EQ(0, late.late()) << "callbacks of the playback opened after the shutdown";
}

// The layer record behind a device handle (what a playback object is made on).
inline vex::LayerRef layer_of(VexDevHandle handle)
{
    vex::Held<vex::QBaseDev> dev(handle, vex::HandleKind::Device);
    return dev ? dev->Layer() : nullptr;
}

inline long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// One kind of stream, playback, recording, talk channel or callback: its peer, and per
// round a device logged in with the kind started on it and given back at the end.
class Subject {
public:
    virtual ~Subject() = default;
    // Logs in and starts, the callbacks going to sink; a fatal failure when it does not run.
    virtual void start(StreamSink& sink) = 0;
    // Gives back what start made but the device; nothing once given back. Safe after the
    // shutdown and after a new Vex_Device_Init too.
    virtual void close() = 0;
    // True once a close on another thread is under way.
    virtual bool closing() const { return true; }
    // The calls of the kind that start work on a device or handle from before the shutdown:
    // each refused (expect_refused with reason) after the shutdown (kShutDown) or after a
    // new Vex_Device_Init (kMadeBefore).
    virtual void calls_after_shutdown(LogCatcher& log, const char* reason) = 0;
    // Whether the kind has a callback of its own (orders from inside a callback need one).
    virtual bool has_callback() const { return true; }
    // Runs fn once inside the kind's next callback, having the peer send what makes one
    // when it does not come by itself.
    virtual void in_next_callback(StreamSink& sink, std::function<void()> fn) { sink.in_next_picture(std::move(fn)); }
    // After a shutdown asked for from a callback was refused: true when callbacks still come
    // (nothing was stopped).
    virtual bool still_calls_back(StreamSink& sink)
    {
        const int pictures = sink.pictures();
        return eventually([&] { return sink.pictures() >= pictures + 5; });
    }
    // The callbacks after the shutdown had returned (the sink's late ones, unless the kind
    // counts its own).
    virtual int late(const StreamSink& sink) const { return sink.late(); }
    // The stream's close asked for from its own callback (streams only).
    virtual int close_from_callback() { return -1; }
    // Cloud live: the audio period changes under a callback that switches listening.
    virtual void audio_period_change(StreamSink&, const Watchdog&) { ADD_FAILURE() << "no audio period change"; }
    // Ends what start began beyond the device (the cloud session).
    virtual void finish() {}
    // Waits, with the SDK shut down and the kind still held, for what its peer sends on its
    // own; checks that nothing of it was taken in.
    virtual void let_peer_send() {}
    // Whether the device is a cloud device (the cloud session outlives the SDK's shutdown).
    virtual bool cloud() const { return false; }
    // What the kind's device received so far of the exchanges its fakes note (command texts,
    // SOAP operations, NVR commands, the cloud library's thing calls), oldest first.
    virtual std::vector<std::string> received() const { return {}; }

    // The login record of the kind's device: a callback logs it in and out again with it.
    const tDevLoginInfo& device_info() const { return info_; }
    VexDevHandle device() const { return dev_.load(); }
    // The device handle, now the caller's to give back.
    VexDevHandle take_device() { return dev_.exchange(nullptr); }

    void logout()
    {
        if (VexDevHandle dev = dev_.exchange(nullptr)) {
            EXPECT_EQ(0, Vex_Dev_Logout(dev));
        }
    }
    void give_back()
    {
        close();
        logout();
        finish();
    }

protected:
    // Logs the device in with info (kept for device_info()).
    VexDevHandle login_with(const tDevLoginInfo& info)
    {
        info_ = info;
        tDevLoginInfo copy = info;
        return Vex_Dev_Login(&copy);
    }

    std::atomic<VexDevHandle> dev_{nullptr};
    tDevLoginInfo info_{};
};

// A playback with its audio, given back by deleting it.
class PlaybackSubject : public Subject {
public:
    void close() override { delete pb_.exchange(nullptr); }
    // Ends the playback but keeps the object (deleted by close()).
    void stop_playing() { pb_.load()->Close(); }
    // The playback's session fails, as when its device or the platform ends it: its event
    // comes.
    virtual void fail_session() = 0;
    // The playback while held.
    vex::VPlayBackDev* playback() const { return pb_.load(); }
    void calls_after_shutdown(LogCatcher& log, const char* reason) override
    {
        playback_calls_after_shutdown(log, reason, *pb_.load(), [this] { return new_playback(); }, request());
    }

protected:
    virtual vex::PlayBackRequest request() const = 0;
    // A playback of the subject's device, not opened.
    virtual std::unique_ptr<vex::VPlayBackDev> new_playback() = 0;
    // Opens request()'s playback with its audio and waits for both; or has feed() send what
    // plays and waits for its pictures (frames fed at once leave the audio decoder, which
    // starts at the newest, nothing to play).
    void open_playback(StreamSink& sink, const std::function<void()>& feed = nullptr)
    {
        pb_ = new_playback().release();
        cb_ = sink.callbacks();
        ASSERT_EQ(0, pb_.load()->Open(request(), &cb_));
        ASSERT_EQ(0, pb_.load()->PlayAudio(true));
        if (feed)
            feed();
        ASSERT_TRUE(eventually([&] { return sink.pictures() >= 5; }))
            << "the playback opened, but its pictures did not come (" << sink.progress() << ")";
        if (!feed) {
            ASSERT_TRUE(eventually([&] { return sink.audioBlocks() >= 2; })) << "the recording's audio did not play";
        }
    }

private:
    tStreamCallback cb_{};
    std::atomic<vex::VPlayBackDev*> pb_{nullptr};
};

// A playback made on its device's layer record.
template <class Playback>
class LayerPlayback : public PlaybackSubject {
protected:
    std::unique_ptr<vex::VPlayBackDev> new_playback() override { return std::make_unique<Playback>(layer_of(dev_)); }
};

}  // namespace vs::test
