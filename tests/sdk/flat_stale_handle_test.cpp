// Handles made before Vex_Device_UnInit, used after it: a camera, its live stream, its talk
// channel, its recording and a search. Every call that would work through the layers is
// refused (while the SDK is down, and once a new Vex_Device_Init has started another
// generation), with its null result and one line, and starts nothing; the state and the
// login record still read; every handle is still given back cleanly. After a new start the
// same camera logged in again plays on undisturbed beside the old handles, and the old
// camera's logout after the next shutdown touches nothing that shutdown freed (run under
// ASan and TSan).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Vex_Devcie.h"
#include "Vex_HandleTable.h"
#include "debug_log.h"
#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "shutdown_subject.h"
#include "stream_sink.h"
#include "talk_face.h"
#include "temp_dir.h"
#include "thread_names.h"

namespace vs::test {
namespace {

enum class Phase {
    AfterShutdown,  // the SDK is down
    AfterNewInit,   // started again: the handles belong to the generation before
};

const char* phase_name(Phase phase)
{
    return phase == Phase::AfterShutdown ? "AfterShutdown" : "AfterNewInit";
}

void PrintTo(Phase phase, std::ostream* os)
{
    *os << phase_name(phase);
}

// The camera's talk channel goes to port 8004 of its own address: a second loopback
// address keeps that port the test's.
const char kCameraIp[] = "127.0.0.2";
const char kKey[] = "CAM-STALE";
// One block of talk samples: 20 ms of silence.
const uint8_t kPcm[320] = {};

// What the caller still holds when the SDK goes down.
struct OldHandles {
    VexDevHandle camera = nullptr;  // three caller references: Close, Release and Logout
    VexStreamHandle stream = nullptr;
    _tDevHandleInfo* talk = nullptr;
    VexRecordHandle record = nullptr;
    VexSearchHandle search = nullptr;
};

// A call that would work through the layers: the call, expecting its null result.
struct Refused {
    std::string name;
    std::function<void()> call;
};

// A give-back: the call, expecting its success, and how many handles leave the list with it.
struct GiveBack {
    std::string name;
    std::function<void()> call;
    int unlisted;
    // After a new start: kept until the next shutdown, so that the old camera's layer record
    // outlives a whole later generation before its logout.
    bool afterNextShutdown;
};

class FlatStaleHandle : public FlatSdk, public ::testing::WithParamInterface<Phase> {
protected:
    void SetUp() override
    {
        FlatSdk::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ns_->must(std::string("ip addr add ") + kCameraIp + "/8 dev lo");
        vs_test::GstRtspServer::Options o = small_camera();
        o.address = kCameraIp;
        server_ = std::make_unique<vs_test::GstRtspServer>(o);
        REQUIRE_GST_SERVER(*server_);
        ASSERT_FALSE(dir_.path().empty());
    }
    void TearDown() override
    {
        face_.reset();
        FlatSdk::TearDown();
        server_.reset();
    }

    std::string file(const char* name) const { return dir_.path() + "/" + name; }

    // The camera logged in under kKey with its main stream connected; null when it did not
    // come.
    VexDevHandle login_camera() { return connected_camera(server_->port(), kKey, kCameraIp); }

    // Camera, stream, talk channel, recording and search, all running.
    void make_old_handles()
    {
        old_.camera = login_camera();
        ASSERT_NE(nullptr, old_.camera);
        Vex_Dev_AddRef(old_.camera);
        Vex_Dev_AddRef(old_.camera);

        oldCb_ = oldSink_.callbacks();
        old_.stream = Vex_DevStream_Open(old_.camera, STREAM_TYPE_MAIN, &oldCb_);
        ASSERT_NE(nullptr, old_.stream);
        EXPECT_EQ(1, Vex_DevStream_EnableAudio(old_.stream, 1));
        ASSERT_TRUE(eventually([&] { return oldSink_.pictures() >= 5; }));

        face_ = std::make_unique<TalkFace>(true, kCameraIp, TalkFace::kPort);
        old_.talk = Vex_Dev_TalkOpen(old_.camera);
        ASSERT_NE(nullptr, old_.talk);
        ASSERT_NE(nullptr, old_.talk->subHandle);
        ASSERT_EQ(0, Vex_Dev_TalkSend(old_.talk, kPcm, sizeof kPcm));
        EXPECT_EQ(sizeof kPcm, face_->wait_bytes(sizeof kPcm).size());

        tRecordRequest rq{STREAM_TYPE_MAIN, {}};
        snprintf(rq.path, sizeof rq.path, "%s", file("before.mp4").c_str());
        recordCb_ = oldSink_.record_callback();
        VexRecordHandle rec = nullptr;
        ASSERT_TRUE(eventually([&] { return (rec = Vex_Dev_StartRecord(old_.camera, &rq, &recordCb_)) != nullptr; }));
        old_.record = rec;
        ASSERT_TRUE(eventually([&] { return file_size(rq.path) > 20 * 1024; }));  // pictures are being written

        old_.search = Vex_SearchDev_Create();
        ASSERT_NE(nullptr, old_.search);
        EXPECT_EQ(5, vex::ListedHandles());
    }

    // Shuts the SDK down; sink's stream calls nothing back from here on.
    void shut_down(StreamSink& sink)
    {
        EXPECT_EQ(VEX_INIT_DONE, Vex_Device_UnInit());
        started_ = false;
        sink.closed();
    }

    // The same camera logged in again in the new generation, playing.
    void start_fresh_camera()
    {
        fresh_ = login_camera();
        ASSERT_NE(nullptr, fresh_);
        freshCb_ = freshSink_.callbacks();
        freshStream_ = Vex_DevStream_Open(fresh_, STREAM_TYPE_MAIN, &freshCb_);
        ASSERT_NE(nullptr, freshStream_);
        ASSERT_TRUE(eventually([&] { return freshSink_.pictures() >= 5; }));
    }

    // The new generation's camera is still connected and its pictures keep coming.
    void expect_fresh_plays(const char* after)
    {
        if (!freshStream_)
            return;
        EXPECT_EQ(VEX_STATE_CONNECTED, Vex_Dev_GetState(fresh_)) << after;
        const int pictures = freshSink_.pictures();
        EXPECT_TRUE(eventually([&] { return freshSink_.pictures() >= pictures + 5; })) << after;
    }

    // Every call that would work through the layers on one of the old handles. Anything a
    // call makes against expectation is given back through undo_ once it has been counted.
    std::vector<Refused> refused_calls()
    {
        static char reply[256];
        static uint8_t record[4096];  // room for any configuration record (49: the version)
        static uint8_t nvrOut[136];
        static const tSearchCallback searchCb{[](const tSearchResult*, void*) {}, [](void*) {}, nullptr};
        static const tUpdateCallback updateCb{[](void*, void*, int) {}, [](void*, void*, int) {}, nullptr};
        const OldHandles old = old_;
        auto undo_stream = [this](VexStreamHandle s) {
            if (s)
                undo_.push_back([s] { Vex_DevStream_Close(s); });
        };
        return {
            {"Vex_Dev_ConfigGet", [=] { EXPECT_EQ(-1, Vex_Dev_ConfigGet(old.camera, 49, record)); }},
            {"Vex_Dev_ConfigSet", [=] { EXPECT_EQ(-1, Vex_Dev_ConfigSet(old.camera, 49, record)); }},
            {"Vex_Dev_NvrConfigGet", [=] { EXPECT_EQ(-1, Vex_Dev_NvrConfigGet(old.camera, 97, nullptr, nvrOut)); }},
            {"Vex_Dev_NvrConfigSet", [=] { EXPECT_EQ(-1, Vex_Dev_NvrConfigSet(old.camera, 97, nvrOut, nullptr)); }},
            // With the stored record (the call that revived a record of the ended layer) and
            // with the layer's own values.
            {"Vex_Dev_Reconnect", [=] { EXPECT_EQ(-1, Vex_Dev_Reconnect(old.camera, 1)); }},
            {"Vex_Dev_Reconnect", [=] { EXPECT_EQ(-1, Vex_Dev_Reconnect(old.camera, 0)); }},
            {"Vex_Dev_SendPcm", [=] { EXPECT_EQ(-1, Vex_Dev_SendPcm(old.camera, kPcm, sizeof kPcm)); }},
            {"Vex_Dev_OpenNvrChannel",
             [=] {
                 VexDevHandle chn = Vex_Dev_OpenNvrChannel(old.camera, 0);
                 EXPECT_EQ(nullptr, chn);
                 if (chn)
                     undo_.push_back([chn] { Vex_Dev_Logout(chn); });
             }},
            {"Vex_Dev_SendVxpText",
             [=] {
                 EXPECT_EQ(VEX_VXP_TEXT_ERROR,
                           Vex_Dev_SendVxpText(old.camera, "GET /version", reply, sizeof reply, 500));
             }},
            {"Vex_Dev_GetWakeState", [=] { EXPECT_EQ(0, Vex_Dev_GetWakeState(old.camera)); }},
            {"Vex_Dev_SetWakeState", [=] { Vex_Dev_SetWakeState(old.camera, 1); }},
            // A reference taken here would keep the camera listed after its last give-back.
            {"Vex_Dev_AddRef", [=] { Vex_Dev_AddRef(old.camera); }},
            {"Vex_DevStream_Open",
             [=] {
                 VexStreamHandle s = Vex_DevStream_Open(old.camera, STREAM_TYPE_MAIN, &lateCb_);
                 EXPECT_EQ(nullptr, s);
                 undo_stream(s);
             }},
            {"Vex_DevStream_New",
             [=] {
                 VexStreamHandle s = Vex_DevStream_New(old.camera);
                 EXPECT_EQ(nullptr, s);
                 undo_stream(s);
             }},
            {"Vex_DevStream_EnableAudio", [=] { EXPECT_EQ(0, Vex_DevStream_EnableAudio(old.stream, 1)); }},
            {"Vex_DevStream_CaptureJpg",
             [=] { EXPECT_EQ(0, Vex_DevStream_CaptureJpg(old.stream, file("after.jpg").c_str())); }},
            {"Vex_Dev_TalkOpen",
             [=] {
                 _tDevHandleInfo* talk = Vex_Dev_TalkOpen(old.camera);
                 EXPECT_EQ(nullptr, talk);
                 if (talk)
                     undo_.push_back([talk] { Vex_Dev_TalkClose(talk); });
             }},
            {"Vex_Dev_TalkSend", [=] { EXPECT_EQ(-1, Vex_Dev_TalkSend(old.talk, kPcm, sizeof kPcm)); }},
            {"Vex_Dev_StartRecord",
             [=] {
                 tRecordRequest rq{STREAM_TYPE_MAIN, {}};
                 snprintf(rq.path, sizeof rq.path, "%s", file("after.mp4").c_str());
                 VexRecordHandle rec = Vex_Dev_StartRecord(old.camera, &rq, &recordCb_);
                 EXPECT_EQ(nullptr, rec);
                 EXPECT_EQ(-1, file_size(rq.path)) << "a file was made";
                 if (rec)
                     undo_.push_back([rec] { Vex_Dev_StopRecord(rec); });
             }},
            {"Vex_Dev_UpdateCreate",
             [=] {
                 _tDevHandleInfo* push = Vex_Dev_UpdateCreate(old.camera, firmware_.c_str(), &updateCb);
                 EXPECT_EQ(nullptr, push);
                 if (push)
                     undo_.push_back([push] { Vex_Dev_UpdateFree(push); });
             }},
            {"Vex_SearchDev_Start", [=] { EXPECT_EQ(0, Vex_SearchDev_Start(old.search, 0, &searchCb)); }},
        };
    }

    std::vector<GiveBack> give_backs()
    {
        const OldHandles old = old_;
        return {
            {"Vex_DevStream_Close", [=] { EXPECT_EQ(1, Vex_DevStream_Close(old.stream)); }, 1, false},
            {"Vex_Dev_TalkClose", [=] { EXPECT_EQ(0, Vex_Dev_TalkClose(old.talk)); }, 1, false},
            {"Vex_Dev_StopRecord", [=] { EXPECT_EQ(0, Vex_Dev_StopRecord(old.record)); }, 1, false},
            {"Vex_SearchDev_Release", [=] { EXPECT_EQ(1, Vex_SearchDev_Release(old.search)); }, 1, false},
            {"Vex_Dev_Close", [=] { EXPECT_EQ(0, Vex_Dev_Close(old.camera)); }, 0, false},
            {"Vex_Dev_Release", [=] { Vex_Dev_Release(old.camera); }, 0, true},
            {"Vex_Dev_Logout", [=] { EXPECT_EQ(0, Vex_Dev_Logout(old.camera)); }, 1, true},  // the last reference
        };
    }

    // Refused with one line naming the call and reason (and no line of another reason), no
    // SDK thread started, nothing listed.
    void expect_stale_refused(const Refused& row, const char* reason)
    {
        SCOPED_TRACE(row.name);
        const std::string anyReason = row.name + " refused";
        const size_t refusals = log().count_containing(anyReason);
        const int listed = vex::ListedHandles();
        expect_refused(log(), row.name, row.call, reason);
        EXPECT_EQ(refusals + 1, log().count_containing(anyReason));
        EXPECT_EQ(listed, vex::ListedHandles());
        for (auto& undo : undo_)
            undo();
        undo_.clear();
    }

    // Given back with its success: no line names the call (no refusal, no "no reference of
    // the caller left", no null handle) and the handles it ends leave the list.
    void expect_given_back(const GiveBack& row)
    {
        static int calls = 0;
        SCOPED_TRACE(row.name);
        const size_t lines = log().count_containing(row.name);
        const int listed = vex::ListedHandles();
        row.call();
        const std::string mark = "stale handles: give-back " + std::to_string(++calls) + " returned";
        VS_LOG_UI_TRACE("%s\n", mark.c_str());
        ASSERT_TRUE(log().wait_contains(mark));
        EXPECT_EQ(lines, log().count_containing(row.name)) << "a line about the give-back";
        EXPECT_TRUE(eventually([&] { return vex::ListedHandles() == listed - row.unlisted; }))
            << vex::ListedHandles() << " listed, " << listed - row.unlisted << " expected";
    }

    // The state and the login record read as before, without a refusal.
    void expect_reads_answer()
    {
        EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(old_.camera));
        tDevLoginInfo info{};
        EXPECT_EQ(1, Vex_Dev_GetLoginInfo(old_.camera, &info));
        EXPECT_STREQ(kKey, info.devId);
        EXPECT_STREQ(kCameraIp, info.ip);
        EXPECT_EQ(server_->port(), info.port);
        EXPECT_EQ(-1, info.channel);
        VS_LOG_UI_TRACE("stale handles: reads done\n");
        ASSERT_TRUE(log().wait_contains("stale handles: reads done"));
        EXPECT_EQ(0u, log().count_containing("Vex_Dev_GetState refused"));
        EXPECT_EQ(0u, log().count_containing("Vex_Dev_GetLoginInfo refused"));
    }

    std::unique_ptr<vs_test::GstRtspServer> server_;
    std::unique_ptr<TalkFace> face_;
    TempDir dir_{"vs-stale-handle"};
    std::string firmware_;
    OldHandles old_;
    StreamSink oldSink_, freshSink_, lateSink_;
    tStreamCallback oldCb_{}, freshCb_{}, lateCb_{};
    tRecordCallback recordCb_{};
    VexDevHandle fresh_ = nullptr;
    VexStreamHandle freshStream_ = nullptr;
    std::vector<std::function<void()>> undo_;
};

TEST_P(FlatStaleHandle, WorkIsRefusedAndGiveBacksStayClean)
{
    const Phase phase = GetParam();
    Watchdog watchdog(phase_name(phase));
    firmware_ = file("firmware.bin");
    {
        FILE* f = fopen(firmware_.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fputs("firmware", f);
        fclose(f);
    }
    lateSink_.closed();  // a stream opened on an old handle must never call back
    lateCb_ = lateSink_.callbacks();

    make_old_handles();
    if (HasFatalFailure())
        return;
    shut_down(oldSink_);
    for (const char* thread : kSdkThreads)
        EXPECT_TRUE(no_thread_named(thread)) << thread << " after the shutdown";

    const char* reason = kShutDown;
    if (phase == Phase::AfterNewInit) {
        start_sdk_and_wait(log());
        started_ = true;
        reason = kMadeBefore;
        start_fresh_camera();
        if (HasFatalFailure())
            return;
    }

    expect_reads_answer();
    for (const Refused& row : refused_calls())
        expect_stale_refused(row, reason);
    expect_reads_answer();
    expect_fresh_plays("the refused calls");

    std::vector<GiveBack> later;
    for (const GiveBack& row : give_backs()) {
        if (phase == Phase::AfterNewInit && row.afterNextShutdown)
            later.push_back(row);
        else
            expect_given_back(row);
    }
    if (phase == Phase::AfterNewInit) {
        expect_fresh_plays("the old handles' give-backs");
        EXPECT_EQ(VEX_STATE_OTHER, Vex_Dev_GetState(old_.camera));
        shut_down(freshSink_);
        for (const GiveBack& row : later)
            expect_given_back(row);
        EXPECT_EQ(1, Vex_DevStream_Close(freshStream_));
        EXPECT_EQ(0, Vex_Dev_Logout(fresh_));
    }

    EXPECT_EQ(0, vex::ListedHandles());
    for (const char* thread : kSdkThreads)
        EXPECT_TRUE(no_thread_named(thread)) << thread << " after the give-backs";
    EXPECT_EQ(0, oldSink_.late()) << "callbacks of the old stream or recording after the shutdown";
    EXPECT_EQ(0, freshSink_.late()) << "callbacks of the new stream after its shutdown";
    EXPECT_EQ(0, lateSink_.late()) << "callbacks of a stream opened on an old handle";
    // Sends are done when they return: the one block from before is all the face got.
    EXPECT_EQ(sizeof kPcm, face_->wait_bytes(sizeof kPcm).size()) << "talk samples sent after the shutdown";
}

INSTANTIATE_TEST_SUITE_P(Phases, FlatStaleHandle, ::testing::Values(Phase::AfterShutdown, Phase::AfterNewInit),
                         [](const auto& test) { return std::string(phase_name(test.param)); });

}  // namespace
}  // namespace vs::test
