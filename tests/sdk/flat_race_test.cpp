// The last reference of a handle dropped on one thread while other threads call into it:
// the object and its layer record outlive every call that got in, every call that comes
// later is refused, and nothing is used after it is freed; listening asked for before a
// stream's description came, met on the SDK's threads when it comes; and the SDK's shutdown
// while streams play, after which nothing calls them back (run under ASan and TSan).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QBaseDev.h"
#include "config_records.h"
#include "Vex_HandleTable.h"
#include "early_listening.h"
#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "rtsp_face.h"
#include "stream_sink.h"
#include "talk_face.h"
#include "thread_names.h"
#include "vxp_responder.h"

namespace vs::test {
namespace {

// A device whose GetState waits inside the call until the test lets it go, and which says
// when it is destroyed.
class HeldDevice : public vex::QBaseDev {
public:
    HeldDevice(std::atomic<bool>* destroyed) : destroyed_(destroyed) {}
    ~HeldDevice() override { *destroyed_ = true; }
    int GetState() override
    {
        std::unique_lock<std::mutex> hold(lock_);
        inside_ = true;
        changed_.notify_all();
        changed_.wait(hold, [this] { return released_; });
        return 0;
    }
    void WaitInside()
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return inside_; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::atomic<bool>* destroyed_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool inside_ = false, released_ = false;
};

TEST(FlatReference, TheLastLogoutWaitsForTheCallInsideBeforeTheObjectGoes)
{
    std::atomic<bool> destroyed{false};
    auto* dev = new HeldDevice(&destroyed);
    auto handle = static_cast<VexDevHandle>(const_cast<void*>(vex::ListHandle(dev, vex::HandleKind::Device)));
    int state = -1;
    std::thread caller([&] { state = Vex_Dev_GetState(handle); });
    dev->WaitInside();
    EXPECT_EQ(0, Vex_Dev_Logout(handle));  // the caller's only reference
    EXPECT_FALSE(destroyed.load());
    EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(handle));  // no new call gets in
    dev->Release();
    caller.join();
    EXPECT_EQ(0, state);
    EXPECT_TRUE(destroyed.load());
    EXPECT_EQ(0, vex::ListedHandles());
}

// Runs calls on n threads until each has seen the handle refused, with fn returning false
// for a refusal; the threads start together and each reports its first success.
class Callers {
public:
    template <class Fn>
    Callers(int n, Fn fn) : n_(n)
    {
        for (int i = 0; i < n; i++)
            threads_.emplace_back([this, fn, i] {
                for (;;) {
                    bool ok = fn(i);
                    if (ok && !counted_[i]) {
                        counted_[i] = true;
                        started_++;
                    }
                    if (!ok && started_ == n_)
                        return;
                }
            });
    }
    ~Callers()
    {
        for (auto& t : threads_)
            t.join();
    }
    // Waits until every thread got at least one call in.
    bool all_in() { return eventually([this] { return started_.load() == n_; }); }

private:
    const int n_;
    std::atomic<int> started_{0};
    bool counted_[16] = {};
    std::vector<std::thread> threads_;
};

class ScriptedReply : public VxpResponder {
public:
    std::string answer(const std::string&) override { return "[Success]x=1;"; }
};

TEST_F(FlatSdk, ADeviceLoggedOutWhileOtherThreadsCallItStaysWholeForThem)
{
    CameraRtspFace face(std::make_shared<ScriptedReply>());
    for (int round = 0; round < 10; round++) {
        tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, "CAM-RACE", "127.0.0.1", face.port());
        VexDevHandle dev = Vex_Dev_Login(&info);
        ASSERT_NE(nullptr, dev);
        ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(dev) == VEX_STATE_CONNECTED; }));
        {
            Callers callers(4, [dev](int i) {
                char reply[64];
                tDevLoginInfo out;
                switch (i) {
                case 0:
                    return Vex_Dev_SendVxpText(dev, "sysctrl -act list", reply, sizeof reply, 1000) != VEX_VXP_TEXT_ERROR;
                case 1:
                    return Vex_Dev_GetLoginInfo(dev, &out) == 1;
                case 2: {
                    tVersionCfg version{};
                    version.cfgSize = sizeof version;
                    Vex_Dev_ConfigGet(dev, 49, &version);
                    return Vex_Dev_GetLoginInfo(dev, &out) == 1;
                }
                default:
                    Vex_Dev_AddRef(dev);  // a reference taken and given back in turn
                    Vex_Dev_Release(dev);
                    return Vex_Dev_GetState(dev) != VEX_STATE_OTHER || Vex_Dev_GetLoginInfo(dev, &out) == 1;
                }
            });
            ASSERT_TRUE(callers.all_in());
            EXPECT_EQ(0, Vex_Dev_Logout(dev));
        }
        EXPECT_EQ(0, vex::ListedHandles()) << "round " << round;
    }
}

TEST_F(FlatSdk, TalkClosedWhileOtherThreadsSend)
{
    ns_->must("ip addr add 127.0.0.2/8 dev lo");
    for (int round = 0; round < 10; round++) {
        TalkFace face(true, "127.0.0.2", TalkFace::kPort);
        tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, "CAM-TALK", "127.0.0.2", closed_port());
        VexDevHandle dev = Vex_Dev_Login(&info);
        _tDevHandleInfo* talk = Vex_Dev_TalkOpen(dev);
        ASSERT_NE(nullptr, talk);
        EXPECT_EQ(0, Vex_Dev_Logout(dev));  // the talk record keeps the device
        {
            Callers callers(3, [talk](int) {
                static const uint8_t pcm[320] = {};
                return Vex_Dev_TalkSend(talk, pcm, sizeof pcm) != -1;
            });
            ASSERT_TRUE(callers.all_in());
            EXPECT_EQ(0, Vex_Dev_TalkClose(talk));
        }
        EXPECT_EQ(0, vex::ListedHandles()) << "round " << round;
    }
}

TEST_F(FlatSdk, ASearchReleasedWhileOtherThreadsStartIt)
{
    for (int round = 0; round < 10; round++) {
        VexSearchHandle search = Vex_SearchDev_Create();
        std::atomic<int> results{0};
        tSearchCallback cb{[](const tSearchResult*, void* u) { (*static_cast<std::atomic<int>*>(u))++; }, nullptr,
                           &results};
        {
            Callers callers(3, [search, &cb](int i) {
                return Vex_SearchDev_Start(search, i == 0 ? SEARCH_TYPE_IPC : SEARCH_TYPE_NVR, &cb) == 1;
            });
            ASSERT_TRUE(callers.all_in());
            EXPECT_EQ(1, Vex_SearchDev_Release(search));
        }
        EXPECT_EQ(0, vex::ListedHandles()) << "round " << round;
    }
}

// Threads that start one kind of a new search at once share the one search that the first
// of them makes (the making waits for the search's new thread, with no lock held).
TEST_F(FlatSdk, FirstStartsOfOneKindAtOnceMakeOneSearch)
{
    tSearchCallback cb{[](const tSearchResult*, void*) {}, nullptr, nullptr};
    constexpr int kStarters = 4;
    for (int round = 0; round < 20; round++) {
        VexSearchHandle search = Vex_SearchDev_Create();
        std::atomic<int> ready{0};
        std::vector<std::thread> starters;
        for (int i = 0; i < kStarters; i++)
            starters.emplace_back([&] {
                ready++;
                while (ready.load() < kStarters)
                    std::this_thread::yield();
                EXPECT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_NVR, &cb));
            });
        for (auto& t : starters)
            t.join();
        EXPECT_EQ(1, threads_named("NVRSearchScher")) << "round " << round;
        EXPECT_EQ(1, Vex_SearchDev_Release(search));
        ASSERT_TRUE(no_thread_named("NVRSearchScher")) << "round " << round;
    }
}

// A live stream closed while other threads switch its audio and ask for snapshots, and
// while its own picture callback calls into it.
TEST_F(FlatSdk, AStreamClosedWhileCalledFromOtherThreadsAndItsOwnCallback)
{
    vs_test::GstRtspServer server("open");
    REQUIRE_GST_SERVER(server);
    tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, "CAM-STREAM", "127.0.0.1", server.port());
    VexDevHandle dev = Vex_Dev_Login(&info);
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(dev) == VEX_STATE_CONNECTED; }));
    const std::string jpg = "/tmp/flat-race-" + std::to_string(getpid()) + ".jpg";
    for (int round = 0; round < 5; round++) {
        struct Own {
            std::atomic<VexStreamHandle> stream{nullptr};
            std::atomic<int> pictures{0};
            std::atomic<int> closedInside{-1};
        } own;
        tStreamCallback cb{[](const tStreamVideoFrame*, void* u) {
                               auto* o = static_cast<Own*>(u);
                               o->pictures++;
                               Vex_DevStream_EnableAudio(o->stream.load(), o->pictures % 2);
                               if (o->stream.load() && o->closedInside < 0)
                                   o->closedInside = Vex_DevStream_Close(o->stream.load());
                           },
                           nullptr, nullptr, &own};
        VexStreamHandle stream = Vex_DevStream_Open(dev, STREAM_TYPE_SUB, &cb);
        own.stream = stream;
        ASSERT_TRUE(eventually([&] { return own.pictures >= 3 && own.closedInside >= 0; }));
        EXPECT_EQ(0, own.closedInside.load());  // a stream cannot close itself from its callback
        {
            Callers callers(3, [stream, &jpg](int i) {
                return i == 0 ? Vex_DevStream_CaptureJpg(stream, jpg.c_str()) == 1
                              : Vex_DevStream_EnableAudio(stream, i % 2) == 1;
            });
            ASSERT_TRUE(callers.all_in());
            EXPECT_EQ(1, Vex_DevStream_Close(stream));
        }
        EXPECT_EQ(1, vex::ListedHandles()) << "round " << round;  // the device
    }
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
    unlink(jpg.c_str());
}

// The SDK shut down while a stream plays pictures and audio and a snapshot may be under
// way: once Vex_Device_UnInit has returned, no thread of the SDK is left that could call
// the stream back (its decoders with their frame threads, its worker, the RTSP threads),
// and the stream's callbacks hear nothing more, not even at its close, where the pictures
// the decoder's frame threads held used to be handed out.
TEST_F(FlatSdk, NoStreamCallbackComesAfterTheShutdownHasReturned)
{
    vs_test::GstRtspServer server(small_camera());
    REQUIRE_GST_SERVER(server);
    const std::string jpg = "/tmp/flat-down-" + std::to_string(getpid()) + ".jpg";
    const int rounds = 20;
    int lateRounds = 0;
    for (int round = 0; round < rounds; round++) {
        if (!started_) {
            ASSERT_EQ(VEX_INIT_DONE, Vex_Device_Init());
            started_ = true;
        }
        VexDevHandle dev = connected_camera(server.port(), "CAM-DOWN");
        ASSERT_NE(nullptr, dev) << "round " << round;
        StreamSink sink;
        tStreamCallback cb = sink.callbacks();
        VexStreamHandle stream = Vex_DevStream_Open(dev, STREAM_TYPE_MAIN, &cb);
        ASSERT_TRUE(eventually([&] { return sink.pictures() >= 5; })) << "round " << round;
        EXPECT_EQ(1, Vex_DevStream_EnableAudio(stream, 1));
        ASSERT_TRUE(eventually([&] { return sink.audioBlocks() >= 1; })) << "round " << round;
        EXPECT_EQ(1, Vex_DevStream_CaptureJpg(stream, jpg.c_str()));  // its outcome may be due at the shutdown

        ASSERT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
        sink.closed();
        started_ = false;
        for (const char* thread : {"vs_vdecoder", "AudioDecScher", "vexStreamWork", "rtspclient"})
            EXPECT_TRUE(no_thread_named(thread)) << thread << ", round " << round;
        EXPECT_EQ(1, Vex_DevStream_Close(stream));
        EXPECT_EQ(0, Vex_Dev_Logout(dev));
        EXPECT_EQ(0, vex::ListedHandles()) << "round " << round;
        EXPECT_EQ(0, sink.late()) << "round " << round;
        lateRounds += sink.late() > 0;
    }
    printf("rounds with a callback after the shutdown: %d of %d\n", lateRounds, rounds);
    unlink(jpg.c_str());
}

// A stream's audio callback that calls into its stream while the shutdown waits for it to
// return: held until the shutdown has begun (a start is refused from then on), it switches
// its audio on again. The shutdown holds nothing that switch needs while it waits, and
// returns once the callback has.
TEST_F(FlatSdk, ACallbackCallingItsStreamDuringTheShutdownDoesNotHoldItUp)
{
    vs_test::GstRtspServer server(small_camera());
    REQUIRE_GST_SERVER(server);
    VexDevHandle dev = connected_camera(server.port(), "CAM-DOWN");
    ASSERT_NE(nullptr, dev);
    struct Own {
        LogCatcher* log = nullptr;
        std::atomic<VexStreamHandle> stream{nullptr};
        std::atomic<int> blocks{0};
        std::atomic<bool> hold{false}, inside{false}, shutdownSeen{false};
        std::atomic<int> switched{-1};
    } own;
    own.log = &log();
    tStreamCallback cb{nullptr,
                       [](const tStreamAudioFrame*, void* u) {
                           auto* o = static_cast<Own*>(u);
                           o->blocks++;
                           if (!o->hold.exchange(false))
                               return;
                           o->inside = true;
                           o->shutdownSeen = eventually([o] {
                               Vex_DevStream_CaptureJpg(o->stream.load(), "");
                               return o->log->any_contains("Vex_DevStream_CaptureJpg refused: the SDK is shut down");
                           });
                           o->switched = Vex_DevStream_EnableAudio(o->stream.load(), 1);
                       },
                       nullptr, &own};
    VexStreamHandle stream = Vex_DevStream_Open(dev, STREAM_TYPE_MAIN, &cb);
    own.stream = stream;
    EXPECT_EQ(1, Vex_DevStream_EnableAudio(stream, 1));
    ASSERT_TRUE(eventually([&] { return own.blocks >= 1; }));
    own.hold = true;
    ASSERT_TRUE(eventually([&] { return own.inside.load(); }));

    ASSERT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());  // a hold-up fails the test by its time-out
    started_ = false;
    EXPECT_TRUE(own.shutdownSeen.load()) << "the callback ran on without seeing the shutdown begin";
    EXPECT_EQ(1, own.switched.load());
    EXPECT_TRUE(no_thread_named("AudioDecScher"));
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
}

// Listening switched on from the stream's own audio callback while other threads switch it
// on too: neither waits for the other. A switch used to wait, holding the stream's audio
// lock, for the audio decoder's thread, which sat in this callback waiting for that lock.
TEST_F(FlatSdk, AudioSwitchedFromItsOwnCallbackAndOtherThreadsAtOnce)
{
    vs_test::GstRtspServer server(small_camera());
    REQUIRE_GST_SERVER(server);
    VexDevHandle dev = connected_camera(server.port(), "CAM-AUDIO");
    ASSERT_NE(nullptr, dev);
    struct Own {
        std::atomic<VexStreamHandle> stream{nullptr};
        std::atomic<int> blocks{0};
    } own;
    tStreamCallback cb{nullptr,
                       [](const tStreamAudioFrame*, void* u) {
                           auto* o = static_cast<Own*>(u);
                           o->blocks++;
                           Vex_DevStream_EnableAudio(o->stream.load(), 1);
                       },
                       nullptr, &own};
    VexStreamHandle stream = Vex_DevStream_Open(dev, STREAM_TYPE_MAIN, &cb);
    own.stream = stream;
    EXPECT_EQ(1, Vex_DevStream_EnableAudio(stream, 1));
    ASSERT_TRUE(eventually([&] { return own.blocks >= 1; }));

    const int target = own.blocks + 50;
    std::atomic<bool> done{false};
    std::vector<std::thread> switchers;
    for (int i = 0; i < 2; i++)
        switchers.emplace_back([&] {
            while (!done) {
                Vex_DevStream_EnableAudio(stream, 1);
                std::this_thread::yield();
            }
        });
    if (!eventually([&] { return own.blocks >= target; })) {
        // Deadlocked threads cannot be joined: the program ends with its verdict here.
        ADD_FAILURE() << "audio stopped at block " << own.blocks << " of " << target
                      << ": the switches wait for each other";
        fflush(stdout);
        _exit(1);
    }
    done = true;
    for (auto& t : switchers)
        t.join();
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
}

// Listening asked for on the caller's thread before the stream's description came; the
// description arrives on an RTSP thread and its audio ring is handed on from the video
// decoder's thread.
TEST_F(FlatSdk, ListeningAskedForBeforeTheDescriptionIsKept)
{
    vs_test::GstRtspServer server("open");
    REQUIRE_GST_SERVER(server);
    // GStreamer refuses a set-up while a shared pipeline shuts down after its last client:
    // a camera kept logged in keeps both pipelines up.
    tDevLoginInfo keeperInfo = login_info(0, DEV_TYPE_IPC, "CAM-KEEPER", "127.0.0.1", server.port());
    VexDevHandle keeper = Vex_Dev_Login(&keeperInfo);
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(keeper) == VEX_STATE_CONNECTED; }));
    listen_before_the_description(server, log(), 20, [&](int round) {
        tDevLoginInfo info =
            login_info(0, DEV_TYPE_IPC, "CAM-EARLY-" + std::to_string(round), "127.0.0.1", server.port());
        return Vex_Dev_Login(&info);
    });
    EXPECT_EQ(0, Vex_Dev_Logout(keeper));
}

}  // namespace
}  // namespace vs::test
