// Every call that ends or restarts something, made from inside every kind of callback of
// the flat interface: pictures, audio and events of the live streams and of the playbacks
// (and a playback's last pictures, handed out together as it ends), alarms from each
// thread that raises them, the results of a LAN and of a cloud search, a recording's
// reports and a push's progress and errors. A callback's own stream, search or push
// refuses its give-back, and starts, stops and restarts are refused, each with one log
// line; every other give-back is carried out. In every cell the call returns, nothing
// calls back once its give-back has returned, everything is given back cleanly afterwards,
// and the SDK's shutdown leaves no thread, handle or ring behind (run under ASan and TSan).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Vex_HandleTable.h"
#include "callback_matrix_rows.h"
#include "shmbuf_mng.h"
#include "temp_dir.h"

namespace vs::test {
namespace {

enum class Call {
    OwnGiveBack,        // the callback's own stream, playback (deleted), alarm registration,
                        // search, recording or push given back
    PlaybackClose,      // the callback's playback closed, the object kept
    OtherStreamClose,   // another stream, open on the callback's device where it streams
    DeviceRecordStop,   // a recording of the callback's device's live stream stopped
    DeviceTalkClose,    // a talk channel of the callback's device closed
    Logout,             // the callback's device logged out (its last handle)
    Release,            // the callback's device's last reference given back
    Reconnect,          // the callback's device renewed
    CloudExit,
    CloudCreateSession,
    CloudCreateSessionByAuth,
    DeviceUnInit,
    DeviceInit,
};
constexpr const char* kCallNames[] = {"OwnGiveBack", "PlaybackClose", "OtherStreamClose", "DeviceRecordStop",
                                      "DeviceTalkClose", "Logout", "Release", "Reconnect", "CloudExit",
                                      "CloudCreateSession", "CloudCreateSessionByAuth", "DeviceUnInit",
                                      "DeviceInit"};

// The cells left out, where the pair cannot exist:
// - PlaybackClose: only playbacks have a close that keeps the object.
// - DeviceRecordStop: only the live streams' devices deliver a live stream to record (the
//   recording row's own stop is its OwnGiveBack; the playbacks' and the push's devices
//   stream nothing, the alarming cameras' faces send no pictures, an NVR has no stream).
// - DeviceTalkClose: ONVIF devices and NVRs have no talk channel; a search has no device.
// - Logout, Release, Reconnect: a search's results belong to no device.
bool applies(const Row& row, Call call)
{
    switch (call) {
    case Call::PlaybackClose:
        return is_playback(row.source);
    case Call::DeviceRecordStop:
        return is_stream(row.source);
    case Call::DeviceTalkClose:
        return device_talks(row.source);
    case Call::Logout:
    case Call::Release:
    case Call::Reconnect:
        return !is_search(row.source);
    default:
        return true;
    }
}

struct Cell {
    Row row;
    Call call;
};

std::string cell_name(const Cell& cell) { return std::string(cell.row.name) + "_" + kCallNames[static_cast<int>(cell.call)]; }

// The calls that are refused inside every callback: the rest are give-backs.
bool global_refusal(Call call) { return call >= Call::Reconnect; }

// One program runs a row's give-backs, another its refusals: the subject's peers are set up
// once for all cells of a program.
struct Part {
    Row row;
    bool refusals;
};

std::string part_name(const Part& part) { return std::string(part.row.name) + (part.refusals ? "_Refusals" : "_GiveBacks"); }

void PrintTo(const Part& part, std::ostream* os) { *os << part_name(part); }

// Besides every callback: the last pictures of a playback, which its decoder hands out
// together in one tick as the recording's stream fails. A give-back from the first of them
// must silence the rest.
constexpr Row kLastPictures = {"CloudPlaybackLastPictures", Source::CloudPlaybackEnd, Callback::Picture};

std::vector<Part> parts()
{
    std::vector<Part> out;
    for (const Row& row : kRows)
        for (bool refusals : {false, true})
            out.push_back({row, refusals});
    for (bool refusals : {false, true})
        out.push_back({kLastPictures, refusals});
    return out;
}

std::vector<Cell> cells(const Part& part)
{
    std::vector<Cell> out;
    for (int c = 0; c < static_cast<int>(sizeof kCallNames / sizeof kCallNames[0]); c++)
        if (global_refusal(static_cast<Call>(c)) == part.refusals && applies(part.row, static_cast<Call>(c)))
            out.push_back({part.row, static_cast<Call>(c)});
    return out;
}

// What the call gives inside the callback, and the line of its refusal (none: carried out).
struct Outcome {
    int result;
    const char* refusal;
};

Outcome expected(const Cell& cell)
{
    const Source s = cell.row.source;
    switch (cell.call) {
    case Call::OwnGiveBack:
        if (is_stream(s))
            return {0, "Vex_DevStream_Close from the stream's own callback refused"};
        if (is_search(s))
            return {0, "Vex_SearchDev_Release from the search's own callback refused"};
        if (s == Source::Push)
            return {-1, "Vex_Dev_UpdateFree from the push's own callback refused"};
        return {0, nullptr};  // by the subject's own give-back, which checks its result
    case Call::PlaybackClose:
        return {0, nullptr};
    case Call::OtherStreamClose:
        return {1, nullptr};
    case Call::DeviceRecordStop:
    case Call::DeviceTalkClose:
    case Call::Logout:
        return {0, nullptr};
    case Call::Release:
        return {0, nullptr};
    case Call::Reconnect:
        return {-1, "Vex_Dev_Reconnect from a callback refused"};
    case Call::CloudExit:
        return {-1, "Vex_Cloud_Exit from a callback refused"};
    case Call::CloudCreateSession:
        return {VEX_CLOUD_NOT_STARTED, "Vex_Cloud_CreateSession from a callback refused"};
    case Call::CloudCreateSessionByAuth:
        return {-1, "Vex_Cloud_CreateSessionByAuth from a callback refused"};
    case Call::DeviceUnInit:
        return {VEX_INIT_FAILED, "Vex_Device_UnInit from a callback refused"};
    case Call::DeviceInit:
        return {VEX_INIT_FAILED, "Vex_Device_Init from a callback refused"};
    }
    return {0, nullptr};
}

const int kRounds = 3;

class FlatCallbackMatrix : public FlatSdk, public ::testing::WithParamInterface<Part> {
protected:
    // What the call ends besides the subject's own, made before the callback; given back in
    // the round's end unless the call did.
    struct Target {
        StreamSink sink;  // the other stream's or the device recording's callbacks
        VexDevHandle spare = nullptr;
        std::atomic<VexStreamHandle> stream{nullptr};
        std::atomic<VexRecordHandle> record{nullptr};
        std::atomic<_tDevHandleInfo*> talk{nullptr};
        tStreamCallback streamCb{};
        tRecordCallback recordCb{};
    };

    void prepare(Call call, Subject& subject, Target& t)
    {
        switch (call) {
        case Call::OtherStreamClose: {
            t.streamCb = t.sink.callbacks();
            VexStreamHandle s = Vex_DevStream_Open(subject.device(), STREAM_TYPE_MAIN, &t.streamCb);
            if (!s) {
                // The device streams nothing (an NVR): a camera's stream that fails.
                tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, "CAM-SPARE", "127.0.0.1", closed_port());
                t.spare = Vex_Dev_Login(&info);
                ASSERT_NE(nullptr, t.spare);
                s = Vex_DevStream_Open(t.spare, STREAM_TYPE_MAIN, &t.streamCb);
            }
            ASSERT_NE(nullptr, s);
            t.stream = s;
            break;
        }
        case Call::DeviceRecordStop: {
            tRecordRequest rq{STREAM_TYPE_MAIN, {}};
            snprintf(rq.path, sizeof rq.path, "%s", (dir_.path() + "/device.mp4").c_str());
            t.recordCb = t.sink.record_callback();
            VexRecordHandle rec = nullptr;
            ASSERT_TRUE(eventually([&] { return (rec = Vex_Dev_StartRecord(subject.device(), &rq, &t.recordCb)) != nullptr; }))
                << "every start of the device's recording was refused";
            t.record = rec;
            break;
        }
        case Call::DeviceTalkClose: {
            _tDevHandleInfo* talk = Vex_Dev_TalkOpen(subject.device());
            ASSERT_NE(nullptr, talk);
            t.talk = talk;
            break;
        }
        default:
            break;
        }
    }

    void give_back(Target& t)
    {
        if (VexStreamHandle s = t.stream.exchange(nullptr)) {
            EXPECT_EQ(1, Vex_DevStream_Close(s));
        }
        if (VexRecordHandle r = t.record.exchange(nullptr)) {
            EXPECT_EQ(0, Vex_Dev_StopRecord(r));
        }
        if (_tDevHandleInfo* talk = t.talk.exchange(nullptr)) {
            EXPECT_EQ(0, Vex_Dev_TalkClose(talk));
        }
        if (t.spare) {
            EXPECT_EQ(0, Vex_Dev_Logout(t.spare));
        }
    }

    // The call, on the callback's thread. A give-back that was carried out closes the sink
    // of what it gave back as it returns: a callback from then on counts as late.
    int call_inside(Call call, Subject& subject, StreamSink& sink, Target& t)
    {
        static tCloudAuthRequest auth{};
        const Source source = GetParam().row.source;
        switch (call) {
        case Call::OwnGiveBack:
            if (is_stream(source))
                return subject.close_from_callback();
            if (is_search(source) || source == Source::Push)
                return own_give_back_refused(source, subject);
            subject.close();
            sink.closed();
            return 0;
        case Call::PlaybackClose:
            static_cast<PlaybackSubject&>(subject).stop_playing();
            sink.closed();
            return 0;
        case Call::OtherStreamClose: {
            const int r = Vex_DevStream_Close(t.stream.exchange(nullptr));
            t.sink.closed();
            return r;
        }
        case Call::DeviceRecordStop:
            return Vex_Dev_StopRecord(t.record.exchange(nullptr));
        case Call::DeviceTalkClose:
            return Vex_Dev_TalkClose(t.talk.exchange(nullptr));
        case Call::Logout:
            return Vex_Dev_Logout(subject.take_device());
        case Call::Release:
            Vex_Dev_Release(subject.take_device());
            return 0;
        case Call::Reconnect:
            return Vex_Dev_Reconnect(subject.device(), 1);
        case Call::CloudExit:
            return Vex_Cloud_Exit();
        case Call::CloudCreateSession:
            return Vex_Cloud_CreateSession(1, 1, "installer", "password");
        case Call::CloudCreateSessionByAuth:
            return Vex_Cloud_CreateSessionByAuth(&auth);
        case Call::DeviceUnInit:
            return Vex_Device_UnInit();
        case Call::DeviceInit:
            return Vex_Device_Init();
        }
        return kNone;
    }

    // The search's and the push's handles are the subjects' own: their give-backs are
    // asked for here and stay with the subject when refused.
    int own_give_back_refused(Source source, Subject& subject)
    {
        if (is_search(source))
            return Vex_SearchDev_Release(static_cast<SearchSubject&>(subject).handle());
        return Vex_Dev_UpdateFree(static_cast<vs::test::Push&>(subject).handle());
    }

    void round(const Cell& cell, Subject& subject, const Watchdog& watchdog)
    {
        const Outcome want = expected(cell);
        static int marks = 0;
        const std::string mark = "callback matrix: " + cell_name(cell) + " returned " + std::to_string(++marks);
        StreamSink sink;
        Target t;
        subject.start(sink);
        if (!::testing::Test::HasFatalFailure())
            prepare(cell.call, subject, t);
        if (!::testing::Test::HasFatalFailure()) {
            const size_t refusals = log().count_containing(" callback refused");
            const size_t line = want.refusal ? log().count_containing(want.refusal) : 0;
            std::atomic<int> result{kNone};
            CallInCallback progress;
            in_next(cell.row, subject, sink, dir_.path() + "/snapshot.jpg", [&] {
                progress.callback_came();
                progress.call_made();
                const int r = call_inside(cell.call, subject, sink, t);
                VS_LOG_UI_TRACE("%s\n", mark.c_str());
                result = r;
                progress.returned();
            });
            progress.wait_returned(watchdog, sink);
            EXPECT_EQ(want.result, result.load());
            // A refusal's line comes before it.
            EXPECT_TRUE(log().wait_contains(mark)) << "the call returned, but its line never came back";
            if (want.refusal) {
                EXPECT_EQ(line + 1, log().count_containing(want.refusal)) << want.refusal;
                EXPECT_EQ(refusals + 1, log().count_containing(" callback refused"));
            } else {
                EXPECT_EQ(refusals, log().count_containing(" callback refused")) << "a give-back refused";
            }
            if (cell.call == Call::OwnGiveBack && want.refusal && cell.row.callback != Callback::Error) {
                EXPECT_TRUE(subject.still_calls_back(sink)) << "the refused give-back stopped the callbacks";
            }
        }
        give_back(t);
        subject.give_back();
        sink.closed();
        t.sink.closed();
        EXPECT_EQ(0, subject.late(sink)) << "callbacks after the give-back had returned";
        EXPECT_EQ(0, t.sink.late()) << "callbacks of the other stream after its close had returned";
        EXPECT_EQ(0, vex::ListedHandles());
        EXPECT_EQ(0, shmbuf_mng_in_use()) << "rings of the pool still handed out";
    }

    static constexpr int kNone = -1000;
    ::TempDir dir_{"vs-callback-matrix"};
};

TEST_P(FlatCallbackMatrix, CallReturnsAndNothingIsLeft)
{
    std::unique_ptr<Subject> subject = make_subject(GetParam().row, *ns_);
    for (const Cell& cell : cells(GetParam())) {
        const std::string name = cell_name(cell);
        SCOPED_TRACE(name);
        printf("%s starts\n", name.c_str());
        fflush(stdout);  // a sanitizer's report ends the program: it comes after its cell's name
        const auto began = std::chrono::steady_clock::now();
        Watchdog watchdog(name);
        if (!started_)
            start_sdk_and_wait(log());
        else
            wait_schedulers_named(log());
        started_ = true;
        const int failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        for (int r = 0; r < kRounds; r++) {
            SCOPED_TRACE("round " + std::to_string(r));
            round(cell, *subject, watchdog);
            if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > failures)
                break;
        }
        expect_shutdown_leaves_nothing();
        started_ = false;
        printf("%s: %.1f s\n", name.c_str(),
               std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
    }
    subject.reset();
    EXPECT_EQ(0, shmbuf_mng_count()) << "rings left in the pool";
}

INSTANTIATE_TEST_SUITE_P(Matrix, FlatCallbackMatrix, ::testing::ValuesIn(parts()),
                         [](const auto& test) { return part_name(test.param); });

}  // namespace
}  // namespace vs::test
