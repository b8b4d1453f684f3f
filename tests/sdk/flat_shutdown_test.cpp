// The SDK's shutdown against everything the flat interface hands out or calls back, in
// every order a program meets it: with a stream, playback, recording, talk channel, alarm
// registration, search or push held; beside its close or its device's logout on another
// thread; after its callback was refused its own close; asked for from its callback, or
// beside a callback that logs a device in and out; followed by calls on what was made
// before, once shut down and once started again; held over one and over two new starts;
// (cloud) after the cloud session ended first, and beside an audio period change while a
// callback switches listening; (camera) with the device's last link given back while the
// camera layer stops; (streams) with another stream of the device opened beside it, and
// asked for from an audio callback; after a start that failed part-way; (cloud) with the
// cloud session's end beside its start, beside a second end and beside a cloud search.
// Once Vex_Device_UnInit has returned nothing calls back and no thread of the SDK is left;
// what is still held is given back cleanly afterwards, whatever generation it is given back
// in, no ring of the pool is left, and once the cloud session ended no thread of the cloud
// layer is left (run under ASan and TSan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Vex_HandleTable.h"
#include "Vex_TestHooks.h"
#include "delivery_gate.h"
#include "ipc_dev_sdk.h"
#include "linkv_stream_control.h"
#include "p2p_dev_sdk.h"
#include "shmbuf_mng.h"
#include "shutdown_callback_subjects.h"
#include "shutdown_playback_subjects.h"
#include "shutdown_stream_subjects.h"

namespace vs::test {
namespace {

enum class Kind {
    CameraLive,
    OnvifLive,
    CloudLive,
    CloudPlayback,
    CameraPlayback,
    NvrPlayback,
    Recording,
    Talk,
    Alarm,
    Search,
    Push,
};
enum class Order {
    StreamOpen,             // shut down with it held, given back afterwards
    CloseBeside,            // its close under way on another thread
    CloseFromCallback,      // its callback's own close refused first (streams)
    ShutdownFromCallback,   // asked for (and a start) from its callback: refused
    LoginInCallback,        // a callback logs its device in and out beside the shutdown
    CallsAfter,             // its starts after the shutdown: refused
    CallsAfterNewInit,      // held over a new start: its calls refused, given back there
    HeldOverGenerations,    // held over two new starts, its device logged in anew between
    LogoutBeside,           // its device logged out on another thread at the same moment
    CloudExitFirst,         // cloud: the cloud session ends before the give-back
    AudioPeriodChange,      // cloud live: the audio period changes while a callback switches listening
    LastLinkAtCameraStop,   // camera: the device's last link goes while the camera layer stops
    OpenBeside,             // streams: another stream of its device opened beside the shutdown
    ShutdownFromAudio,      // streams: asked for (and a start) from its audio callback: refused
    FailedStart,            // shut down, then a start that fails part-way, then a good one
    CloudStartBesideExit,   // cloud: the session's end beside a new session's start
    TwoCloudExits,          // cloud: two ends of the session at once
    CloudSearchDuringExit,  // cloud: a cloud search while the session ends
};

struct Row {
    Kind kind;
    Order order;
};

constexpr const char* kKindNames[] = {"CameraLive",    "OnvifLive",  "CloudLive", "CloudPlayback",
                                      "CameraPlayback", "NvrPlayback", "Recording", "Talk",
                                      "Alarm",          "Search",      "Push"};
constexpr const char* kOrderNames[] = {"StreamOpen",        "CloseBeside",         "CloseFromCallback",
                                       "ShutdownFromCallback", "LoginInCallback",   "CallsAfter",
                                       "CallsAfterNewInit", "HeldOverGenerations", "LogoutBeside",
                                       "CloudExitFirst",    "AudioPeriodChange",   "LastLinkAtCameraStop",
                                       "OpenBeside",        "ShutdownFromAudio",   "FailedStart",
                                       "CloudStartBesideExit", "TwoCloudExits",    "CloudSearchDuringExit"};

std::string row_name(const Row& row)
{
    return std::string(kKindNames[static_cast<int>(row.kind)]) + "_" + kOrderNames[static_cast<int>(row.order)];
}

bool is_stream(Kind kind) { return kind == Kind::CameraLive || kind == Kind::OnvifLive || kind == Kind::CloudLive; }
bool is_cloud(Kind kind) { return kind == Kind::CloudLive || kind == Kind::CloudPlayback; }
// Kinds whose callbacks come from the SDK's own threads. A talk channel has none; a search
// and an alarm registration are not tied to a device the order can log out beside the
// shutdown in a way that differs from the others, but are kept in every order that applies.
bool has_callback(Kind kind) { return kind != Kind::Talk; }

bool applies(Kind kind, Order order)
{
    switch (order) {
    case Order::CloseFromCallback:  // playbacks, recordings and the rest have no refused close of their own,
    case Order::OpenBeside:         // no stream to open beside,
    case Order::ShutdownFromAudio:  // and no audio (the recorded clips are silent)
        return is_stream(kind);
    case Order::ShutdownFromCallback:
    case Order::LoginInCallback:
        return has_callback(kind);
    case Order::CloudExitFirst:
    case Order::CloudStartBesideExit:
    case Order::TwoCloudExits:
    case Order::CloudSearchDuringExit:
        return is_cloud(kind);
    case Order::AudioPeriodChange:
        return kind == Kind::CloudLive;
    case Order::LastLinkAtCameraStop:
        return kind == Kind::CameraLive;
    default:
        return true;
    }
}

std::vector<Row> table()
{
    std::vector<Row> rows;
    for (int k = 0; k < static_cast<int>(sizeof kKindNames / sizeof kKindNames[0]); k++)
        for (int o = 0; o < static_cast<int>(sizeof kOrderNames / sizeof kOrderNames[0]); o++)
            if (applies(static_cast<Kind>(k), static_cast<Order>(o)))
                rows.push_back({static_cast<Kind>(k), static_cast<Order>(o)});
    return rows;
}

// Names the row in gtest's messages.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row_name(row);
}

const int kRounds = 3;

// Holds the camera layer's stop where a record's last link may go on another thread: the
// device's logout begins once the stop has begun (after the shutdown waited for every
// give-back under way) and is held, its record out of the registry, until the stop waits
// for give-backs or has ended the RTSP client. A stop that does not wait then ends the
// RTSP threads under the logout's closing sessions.
class LastLinkAtCameraStop {
public:
    explicit LastLinkAtCameraStop(VexDevHandle device)
    {
        device_ = device;
        unlisted_ = false;
        logoutResult_ = -2;
        ipc_dev_set_test_hooks(&kHooks);
    }
    ~LastLinkAtCameraStop()
    {
        ipc_dev_set_test_hooks(nullptr);
        if (logout_.joinable())
            logout_.join();
    }
    // Waits for the logout; true when it gave the last link back while the layer stopped.
    bool join()
    {
        ipc_dev_set_test_hooks(nullptr);
        if (logout_.joinable())
            logout_.join();
        EXPECT_EQ(0, logoutResult_.load());
        return unlisted_.load();
    }

private:
    static void stopping()
    {
        logout_ = std::thread([] {
            logoutThread_ = std::this_thread::get_id();
            logoutResult_ = Vex_Dev_Logout(device_);
        });
        EXPECT_TRUE(eventually([] { return unlisted_.load(); })) << "the logout did not give the last link back";
    }
    static void unlisted(tIPCDev*)
    {
        if (std::this_thread::get_id() != logoutThread_.load())
            return;
        unlisted_ = true;
        EXPECT_TRUE(eventually([] { return vex::WaitingForGiveBacks() || threads_named("rtspclient") == 0; }))
            << "the logout gave the last link back, but the camera layer's stop neither waited for give-backs "
               "nor ended the RTSP client";
    }

    static constexpr ipc_dev_test_hooks kHooks{stopping, unlisted, nullptr, nullptr};
    static inline VexDevHandle device_ = nullptr;
    static inline std::thread logout_;
    static inline std::atomic<std::thread::id> logoutThread_{};
    static inline std::atomic<bool> unlisted_{false};
    static inline std::atomic<int> logoutResult_{-2};
};

// Holds a stream's open where its work begins (the stream listed, its layer not yet asked)
// until the shutdown waits for it, or has returned without waiting: the open would then
// work on layers the shutdown has ended.
class StreamOpenHeld {
public:
    StreamOpenHeld()
    {
        held_ = returned_ = returnedWhileHeld_ = false;
        vex::SetTestHooks(&kHooks);
    }
    ~StreamOpenHeld() { vex::SetTestHooks(nullptr); }
    bool held() const { return held_.load(); }
    // Right after Vex_Device_UnInit returned.
    void shutdown_returned() { returned_ = true; }
    bool returned_while_held() const { return returnedWhileHeld_.load(); }

private:
    static void opening()
    {
        held_ = true;
        EXPECT_TRUE(eventually([] { return returned_.load() || vex::ClosingWaitsForPasses(); }))
            << "the open began its work, but the shutdown neither waited for it nor returned";
        returnedWhileHeld_ = returned_.load();
    }

    static constexpr vex::TestHooks kHooks{nullptr, opening, nullptr};
    static inline std::atomic<bool> held_{false}, returned_{false}, returnedWhileHeld_{false};
};

// Fails one step of the next Vex_Device_Init once the steps before it have started, after
// running during() there on the starting thread.
class FailingStart {
public:
    FailingStart(const char* step, std::function<void()> during)
    {
        step_ = step;
        during_ = std::move(during);
        vex::SetTestHooks(&kHooks);
    }
    ~FailingStart()
    {
        vex::SetTestHooks(nullptr);
        during_ = nullptr;
    }

private:
    static int starting(const char* step)
    {
        if (strcmp(step, step_) != 0)
            return 0;
        if (during_)
            during_();
        return -1;
    }

    static constexpr vex::TestHooks kHooks{starting, nullptr, nullptr};
    static inline const char* step_ = nullptr;
    static inline std::function<void()> during_;
};

// Holds the cloud layer's stop once it has begun (no new refresh timer, its scheduler still
// running) for as long as during() runs on the stopping thread; counts the starts and stops
// that waited for it, and the stops that came into the layer beside it.
class CloudStopHeld {
public:
    explicit CloudStopHeld(std::function<void()> during)
    {
        during_ = std::move(during);
        held_ = false;
        waits_ = beside_ = 0;
        p2p_dev_set_test_hooks(&kHooks);
    }
    ~CloudStopHeld()
    {
        p2p_dev_set_test_hooks(nullptr);
        during_ = nullptr;
    }
    bool held() const { return held_.load(); }
    static int waits() { return waits_.load(); }
    int beside() const { return beside_.load(); }

private:
    static void stopping()
    {
        if (held_.exchange(true)) {
            beside_++;
            return;
        }
        if (during_)
            during_();
    }
    static void waiting() { waits_++; }

    static constexpr p2p_dev_test_hooks kHooks{stopping, waiting};
    static inline std::function<void()> during_;
    static inline std::atomic<bool> held_{false};
    static inline std::atomic<int> waits_{0}, beside_{0};
};

// Results naming iotId of a cloud search (it reports before its start returns).
int cloud_search_finds(const char* iotId)
{
    struct Found {
        std::string iotId;
        std::atomic<int> n{0};
    } found{iotId};
    tSearchCallback cb{[](const tSearchResult* r, void* user) {
                           Found* f = static_cast<Found*>(user);
                           if (r->searchType == SEARCH_TYPE_CLOUD && f->iotId == r->cloud.iotId)
                               f->n++;
                       },
                       nullptr, &found};
    VexSearchHandle search = Vex_SearchDev_Create();
    EXPECT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_CLOUD, &cb));
    EXPECT_EQ(1, Vex_SearchDev_Release(search));
    return found.n.load();
}

// Threads of the cloud layer and of the cloud library.
inline const char* const kCloudThreads[] = {"p2pDevScher", "linkvStream"};

class FlatShutdown : public FlatSdk, public ::testing::WithParamInterface<Row> {
protected:
    std::unique_ptr<Subject> make_subject(Kind kind)
    {
        switch (kind) {
        case Kind::CameraLive:
            return std::make_unique<CameraLive>();
        case Kind::OnvifLive:
            return std::make_unique<OnvifLive>();
        case Kind::CloudLive:
            return std::make_unique<CloudLive>(GetParam().order == Order::AudioPeriodChange);
        case Kind::CloudPlayback:
            return std::make_unique<CloudPlayback>();
        case Kind::CameraPlayback:
            return std::make_unique<CameraPlayback>(*ns_);
        case Kind::NvrPlayback:
            return std::make_unique<NvrPlayback>(*ns_);
        case Kind::Recording:
            return std::make_unique<Recording>();
        case Kind::Talk:
            return std::make_unique<Talk>(*ns_);
        case Kind::Alarm:
            return std::make_unique<Alarm>(*ns_);
        case Kind::Search:
            return std::make_unique<Search>(*ns_);
        case Kind::Push:
            return std::make_unique<Push>(*ns_);
        }
        return nullptr;
    }

    void start_sdk()
    {
        start_sdk_and_wait(log());
        started_ = true;
    }

    // Shuts the SDK down from this thread: done, nothing calls back from here on, and no
    // thread of the SDK is left.
    void shut_down(StreamSink& sink)
    {
        EXPECT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
        sink.closed();
        started_ = false;
        expect_no_sdk_thread();
    }
    static void expect_no_sdk_thread()
    {
        for (const char* thread : kSdkThreads)
            EXPECT_TRUE(no_thread_named(thread)) << thread;
    }

    // Another stream of the subject's device opened on another thread as the shutdown comes:
    // refused with its line, or opened (its work done before the layers end) and given back
    // afterwards; nothing of it calls back. held: the open is held where its work begins
    // until the shutdown waits for it.
    void open_beside_the_shutdown(Subject& subject, StreamSink& sink, bool held)
    {
        subject.close();  // the device alone is held: the shutdown waits for nothing but the open
        StreamSink second;
        tStreamCallback cb = second.callbacks();
        // Shut down, or (its device's check coming just after the closing) made before.
        const char refused[] = "Vex_DevStream_Open refused: ";
        const size_t refusedBefore = log().count_containing(refused);
        std::optional<StreamOpenHeld> hold;
        if (held)
            hold.emplace();
        std::atomic<bool> go{false};
        std::atomic<VexStreamHandle> opened{nullptr};
        std::thread opener([&] {
            while (!go)
                std::this_thread::yield();
            opened = Vex_DevStream_Open(subject.device(), STREAM_TYPE_MAIN, &cb);
        });
        go = true;
        if (held) {
            EXPECT_TRUE(eventually([&] { return hold->held(); })) << "the open did not begin its work";
        }
        EXPECT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
        if (held)
            hold->shutdown_returned();
        sink.closed();
        second.closed();
        started_ = false;
        opener.join();
        if (held) {
            EXPECT_FALSE(hold->returned_while_held()) << "the shutdown returned while a stream's open was under way";
            EXPECT_NE(nullptr, opened.load()) << "the open that got in before the shutdown was not carried out";
            hold.reset();
        }
        expect_no_sdk_thread();
        if (VexStreamHandle stream = opened.load()) {
            EXPECT_EQ(1, Vex_DevStream_Close(stream));
        } else {
            const std::string mark = "shutdown table: open beside the shutdown refused " + row_name(GetParam());
            VS_LOG_UI_TRACE("%s\n", mark.c_str());
            ASSERT_TRUE(log().wait_contains(mark)) << "the open returned nothing, and the test's own line after it never came back";
            EXPECT_LT(refusedBefore, log().count_containing(refused)) << "the open gave nothing and logged no refusal";
        }
        EXPECT_EQ(0, second.late()) << "callbacks of the stream opened beside the shutdown came after it";
    }

    // fn on another thread, released at the same moment as the shutdown on this one, which
    // comes once fn has started and underWay() holds.
    void beside_the_shutdown(StreamSink& sink, const std::function<void()>& fn, const std::function<bool()>& underWay)
    {
        std::atomic<bool> go{false}, started{false};
        std::thread other([&] {
            while (!go)
                std::this_thread::yield();
            started = true;
            fn();
        });
        go = true;
        EXPECT_TRUE(eventually([&] { return started && underWay(); }))
            << (started ? "the other thread started, but its work was not under way" : "the other thread never started");
        shut_down(sink);
        other.join();
    }

    void run(Order order, Subject& subject, StreamSink& sink, const Watchdog& watchdog)
    {
        switch (order) {
        case Order::StreamOpen:
            shut_down(sink);
            subject.let_peer_send();
            break;
        case Order::CloseBeside:
            if (!has_callback(GetParam().kind)) {
                beside_the_shutdown(sink, [&] { subject.close(); }, [&] { return subject.closing(); });
                break;
            }
            // A callback under way, which the close waits for, while the shutdown comes: it
            // runs until the shutdown has begun, so the close (asked for before the shutdown,
            // and kept waiting by it) and the shutdown both find it running.
            subject.in_next_callback(sink, [this] {
                inside_ = true;
                result_ = eventually([&] { return shutdown_begun(log()); }) ? 1 : 0;
            });
            if (!eventually([&] { return inside_.load(); }))
                watchdog.hung("the callback to close beside never came (" + sink.progress() + ")");
            beside_the_shutdown(sink, [&] { subject.close(); }, [] { return true; });
            EXPECT_EQ(1, result_.load()) << "the callback came, but the shutdown did not begin while it ran";
            break;
        case Order::CloseFromCallback:
            subject.in_next_callback(sink, [&] {
                inside_ = true;
                result_ = subject.close_from_callback();
            });
            if (!eventually([&] { return result_ != kNone; }))
                watchdog.hung(inside_ ? "the close from the callback did not return"
                                      : "the callback to close from never came (" + sink.progress() + ")");
            EXPECT_EQ(0, result_.load());  // refused: nothing done
            shut_down(sink);
            break;
        case Order::ShutdownFromCallback:
        case Order::ShutdownFromAudio: {
            auto ask = [this] {
                inside_ = true;
                result_ = Vex_Device_UnInit();
                second_ = Vex_Device_Init();
            };
            const int audio = sink.audioBlocks();
            if (order == Order::ShutdownFromAudio)
                sink.in_next_audio(ask);
            else
                subject.in_next_callback(sink, ask);
            if (!eventually([&] { return second_ != kNone; })) {
                watchdog.hung(!inside_             ? "the callback to ask from never came (" + sink.progress() + ")"
                              : result_ == kNone ? "the shutdown asked for from a callback did not return"
                                                 : "the start asked for from a callback did not return");
            }
            EXPECT_EQ(VEX_INIT_FAILED, second_.load());
            EXPECT_TRUE(log().wait_contains("Vex_Device_UnInit from a callback refused"))
                << "the shutdown from a callback returned, but its refusal's line never came";
            EXPECT_TRUE(log().wait_contains("Vex_Device_Init from a callback refused"))
                << "the start from a callback returned, but its refusal's line never came";
            if (result_ == VEX_INIT_FAILED)
                EXPECT_TRUE(subject.still_calls_back(sink)) << "the refused shutdown stopped the callbacks";
            else
                ADD_FAILURE() << "the shutdown from a callback gave " << result_.load();
            if (order == Order::ShutdownFromAudio) {
                EXPECT_TRUE(eventually([&] { return sink.audioBlocks() >= audio + 10; }))
                    << "the refused shutdown stopped the audio";
            }
            shut_down(sink);
            break;
        }
        case Order::LoginInCallback:
            // What a pop-up preview of an alarming camera does: once the shutdown has begun
            // (it waits for this callback) the callback logs the device in and out again.
            subject.in_next_callback(sink, [this, &subject] {
                inside_ = true;
                if (!eventually([&] { return shutdown_begun(log()); }))
                    return;
                tDevLoginInfo info = subject.device_info();
                VexDevHandle again = Vex_Dev_Login(&info);
                result_ = again ? 1 : 0;
                second_ = Vex_Dev_Logout(again);
            });
            if (!eventually([&] { return inside_.load(); }))
                watchdog.hung("the callback to log in from never came (" + sink.progress() + ")");
            shut_down(sink);
            EXPECT_EQ(1, result_.load()) << (result_ == kNone ? "the callback came, but the shutdown did not begin while it ran"
                                                              : "the login from the callback gave no handle");
            EXPECT_EQ(0, second_.load());
            break;
        case Order::CallsAfter:
            shut_down(sink);
            subject.calls_after_shutdown(log(), kShutDown);
            break;
        case Order::CallsAfterNewInit:
            shut_down(sink);
            start_sdk();
            subject.calls_after_shutdown(log(), kMadeBefore);
            break;
        case Order::HeldOverGenerations: {
            shut_down(sink);
            start_sdk();
            // The same device anew in the middle generation, given back in the last.
            tDevLoginInfo info = subject.device_info();
            VexDevHandle middle = info.devId[0] ? Vex_Dev_Login(&info) : nullptr;
            shut_down(sink);
            start_sdk();
            if (middle) {
                EXPECT_EQ(0, Vex_Dev_Logout(middle));
            }
            break;
        }
        case Order::LogoutBeside:
            beside_the_shutdown(sink, [&] { subject.logout(); }, [] { return true; });
            break;
        case Order::CloudExitFirst:
            shut_down(sink);
            subject.finish();  // the cloud session ends before anything is given back
            break;
        case Order::AudioPeriodChange:
            subject.audio_period_change(sink, watchdog);
            shut_down(sink);
            break;
        case Order::LastLinkAtCameraStop: {
            subject.close();  // the device alone holds its camera record now
            LastLinkAtCameraStop hold(subject.take_device());
            shut_down(sink);
            EXPECT_TRUE(hold.join()) << "the logout did not give the last link back while the camera layer stopped";
            break;
        }
        case Order::OpenBeside:
            // Held where the open's work begins in the first and last rounds; a free race between.
            open_beside_the_shutdown(subject, sink, round_ != 1);
            break;
        case Order::FailedStart: {
            shut_down(sink);
            {
                // The last step before the deliveries fails: every layer beneath has started
                // and has to stop again, and all the while the SDK is still shut down.
                FailingStart fail("playbacks", [&] {
                    wait_schedulers_named(log());
                    subject.calls_after_shutdown(log(), kShutDown);
                });
                EXPECT_EQ(VEX_INIT_FAILED, Vex_Device_Init());
            }
            EXPECT_TRUE(log().wait_contains("Vex_Device_Init: the playbacks failed to start"))
                << "the start failed, but not with the failing step's line";
            expect_no_sdk_thread();
            expect_refused(log(), "Vex_DevStream_Open",
                           [] { EXPECT_EQ(nullptr, Vex_DevStream_Open(nullptr, STREAM_TYPE_MAIN, nullptr)); });
            EXPECT_EQ(VEX_INIT_ALREADY, Vex_Device_UnInit()) << "a failed start left the SDK started";
            start_sdk();  // a good start after it; the next round's start shows it works
            break;
        }
        case Order::CloudStartBesideExit: {
            std::atomic<int> created{kNone};
            std::thread start;
            {
                CloudStopHeld hold([&] {
                    start = std::thread(
                        [&] { created = Vex_Cloud_CreateSession(1, 1, "installer", "password"); });
                    EXPECT_TRUE(eventually([&] { return CloudStopHeld::waits() > 0 || created != kNone; }))
                        << "the session's start neither waited for the end under way nor returned";
                });
                EXPECT_EQ(0, Vex_Cloud_Exit());
                start.join();
                EXPECT_TRUE(hold.held());
                EXPECT_EQ(1, CloudStopHeld::waits()) << "the session's start did not wait for its end under way";
            }
            EXPECT_EQ(VEX_CLOUD_OK, created.load());
            EXPECT_GT(cloud_search_finds(subject.device_info().devId), 0)
                << "the session started last does not list the device";
            shut_down(sink);
            break;
        }
        case Order::TwoCloudExits: {
            std::atomic<bool> secondDone{false};
            std::thread second;
            {
                CloudStopHeld hold([&] {
                    second = std::thread([&] {
                        EXPECT_EQ(0, Vex_Cloud_Exit());
                        secondDone = true;
                    });
                    EXPECT_TRUE(eventually([&] { return CloudStopHeld::waits() > 0 || secondDone; }))
                        << "the second end neither waited for the first nor returned";
                });
                EXPECT_EQ(0, Vex_Cloud_Exit());
                second.join();
                EXPECT_TRUE(hold.held());
                EXPECT_EQ(0, hold.beside()) << "a second end of the session stopped the layer beside the first";
                EXPECT_EQ(1, CloudStopHeld::waits()) << "the second end did not wait for the first";
            }
            shut_down(sink);
            break;
        }
        case Order::CloudSearchDuringExit: {
            const char* iotId = subject.device_info().devId;
            int found = -1;
            {
                CloudStopHeld hold([&] { found = cloud_search_finds(iotId); });
                EXPECT_EQ(0, Vex_Cloud_Exit());
                EXPECT_TRUE(hold.held());
            }
            EXPECT_GT(found, 0) << "the search during the session's end listed nothing";
            // A new session's search keeps the list fresh again.
            EXPECT_EQ(VEX_CLOUD_OK, Vex_Cloud_CreateSession(1, 1, "installer", "password"));
            EXPECT_GT(cloud_search_finds(iotId), 0);
            const int lists = linkv_control::call_count("GetDeviceList");
            EXPECT_TRUE(eventually([&] { return linkv_control::call_count("GetDeviceList") > lists; }))
                << "the cloud list is not refreshed any more";
            shut_down(sink);
            break;
        }
        }
    }

    static constexpr int kNone = -2;
    int round_ = 0;
    std::atomic<bool> inside_{false};
    std::atomic<int> result_{kNone}, second_{kNone};
};

TEST_P(FlatShutdown, NothingCallsBackAndNothingIsLeft)
{
    const Row row = GetParam();
    const auto began = std::chrono::steady_clock::now();
    Watchdog watchdog(row_name(row));
    std::unique_ptr<Subject> subject = make_subject(row.kind);
    for (int round = 0; round < kRounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        round_ = round;
        if (!started_)
            start_sdk();
        inside_ = false;
        result_ = second_ = kNone;
        StreamSink sink;
        subject->start(sink);
        if (!HasFatalFailure())
            run(row.order, *subject, sink, watchdog);
        subject->give_back();
        EXPECT_EQ(0, subject->late(sink)) << "callbacks after the shutdown had returned";
        EXPECT_EQ(0, vex::ListedHandles());
        EXPECT_EQ(0, shmbuf_mng_in_use()) << "rings of the pool still handed out";
        if (subject->cloud()) {
            for (const char* thread : kCloudThreads)
                EXPECT_TRUE(no_thread_named(thread)) << thread << " once the cloud session ended";
        }
        if (HasFatalFailure())
            break;
    }
    if (started_) {
        Vex_Device_UnInit();
        started_ = false;
    }
    subject.reset();
    EXPECT_EQ(0, shmbuf_mng_count()) << "rings left in the pool";
    EXPECT_EQ(0, shmbuf_mng_in_use()) << "rings kept past the pool's end";
    printf("%s: %.1f s\n", row_name(row).c_str(),
           std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

INSTANTIATE_TEST_SUITE_P(Table, FlatShutdown, ::testing::ValuesIn(table()),
                         [](const auto& test) { return row_name(test.param); });

}  // namespace
}  // namespace vs::test
