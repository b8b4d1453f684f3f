// One slow callback holds up only its own handle. Each row holds one kind of callback of the
// flat interface (the rows of the callback matrix) for 5 s at least, and until the checks below
// are done. Meanwhile every other handle goes on: another camera's recording, stopped from
// another thread, has its file closed and its thread ended within 1 s of the stop's return;
// another camera's stream delivers pictures; its snapshot and its configuration are answered;
// another camera's alarm arrives; another search reports. Each check must be reached while the
// callback is still held, so a check that was only queued behind the held callback fails,
// whatever the load. Afterwards everything is given back and the SDK's shutdown leaves no
// thread, handle or ring behind.
//
// A recording's report stops its own recording before it takes its time, as a program does
// with a report that its recording ended: that stop is what the recorder's threads carry out
// while the report still runs. One more row closes a cloud playback from its own picture
// callback before that callback takes its time, while a camera playback is closed from its
// own picture callback too: the other playback's decoder thread ends within the bound all
// the same (the ends that a callback's own thread cannot carry out share one finisher).
//
// Left out, where the pair cannot exist: another alarm for the alarm rows (the process has one
// alarm callback, the held one, whose alarms come in turn); another camera search for the
// camera search's row, which searches ONVIF devices instead (the test's one search site is
// the held search's).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "Vex_HandleTable.h"
#include "callback_matrix_rows.h"
#include "callback_wait_peers.h"
#include "config_manage.h"
#include "config_records.h"
#include "search_sink.h"
#include "shmbuf_mng.h"
#include "temp_dir.h"

namespace vs::test {
namespace {

using Clock = std::chrono::steady_clock;

// How long each row holds its callback at least.
constexpr std::chrono::seconds kHold{5};
// The other recording's file is closed and its thread ended within 1 s of the stop's return;
// a starved process (2 cores, beside another full run under TSan) gets 2 s on top. Still short
// of the hold: a stop queued behind the held callback ends only once the hold has ended, which
// is not before every check is done, nor before 5 s.
constexpr int kStopEndsFileMs = 1000;
constexpr int kLoadRoomMs = 2000;
// A camera's configuration: up to 1.6 s per command, several commands; with the suite's room
// for a starved process.
constexpr int kConfigMs = 3 * 1600 + 10000;

long ms_since(Clock::time_point t)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// The held callback: it runs inside the row's callback, takes kHold at least, and returns only
// once the checks made meanwhile are done (or the row's watchdog ends the program).
class Hold {
public:
    void inside()
    {
        std::unique_lock<std::mutex> hold(lock_);
        began_ = Clock::now();
        entered_ = true;
        changed_.notify_all();
        changed_.wait_until(hold, began_ + kHold, [] { return false; });
        changed_.wait(hold, [this] { return checked_; });
        ended_ = Clock::now();
        over_ = true;
        changed_.notify_all();
    }
    bool wait_entered()
    {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(kEventLimitMs), [this] { return entered_; });
    }
    void checks_done()
    {
        std::lock_guard<std::mutex> hold(lock_);
        checked_ = true;
        changed_.notify_all();
    }
    bool wait_over()
    {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, std::chrono::milliseconds(kEventLimitMs), [this] { return over_; });
    }
    bool entered() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return entered_;
    }
    bool holding() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return entered_ && !over_;
    }
    Clock::time_point ended() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return ended_;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable changed_;
    bool entered_ = false, checked_ = false, over_ = false;
    Clock::time_point began_, ended_;
};

// A row of the callback matrix; gives_back: the held callback gives its own handle back
// first.
struct SlowRow {
    std::string name;
    Row row;
    bool givesBack;
};

void PrintTo(const SlowRow& r, std::ostream* os) { *os << r.name; }

std::vector<SlowRow> slow_rows()
{
    std::vector<SlowRow> rows;
    for (const Row& r : kRows) {
        rows.push_back({r.name, r, r.source == Source::Recording});
        if (r.source == Source::CloudPlayback && r.callback == Callback::Picture)
            rows.push_back({std::string(r.name) + "ClosesItself", r, true});
    }
    return rows;
}

class FlatSlowCallback : public FlatSdk, public ::testing::WithParamInterface<SlowRow> {
protected:
    const Row& row() const { return GetParam().row; }
    bool gives_back() const { return GetParam().givesBack; }
    bool alarm_row() const { return row().callback == Callback::Alarm; }

    // ---- the other handles ----

    void start_others()
    {
        cameras_ = std::make_unique<Cameras>(false);
        ASSERT_FALSE(HasFatalFailure());
        camera_ = cameras_->logins().front().dev;
        streamCb_ = streamSink_.callbacks();
        stream_ = Vex_DevStream_Open(camera_, STREAM_TYPE_MAIN, &streamCb_);
        ASSERT_NE(nullptr, stream_);
        ASSERT_TRUE(eventually([&] { return streamSink_.pictures() >= 5; })) << "the other stream delivered nothing";
        tRecordRequest rq{STREAM_TYPE_MAIN, {}};
        recPath_ = dir_.path() + "/other.mp4";
        snprintf(rq.path, sizeof rq.path, "%s", recPath_.c_str());
        recCb_ = recSink_.record_callback();
        ASSERT_TRUE(eventually([&] { return (rec_ = Vex_Dev_StartRecord(camera_, &rq, &recCb_)) != nullptr; }))
            << "the other recording did not start";
        ASSERT_TRUE(eventually([&] { return file_size(recPath_) > 20 * 1024; })) << "the other recording wrote nothing";
        if (!alarm_row()) {
            alarm_ = std::make_unique<Alarm>(*ns_);
            alarm_->start(alarmSink_);
            ASSERT_FALSE(HasFatalFailure());
        }
        if (gives_back() && is_playback(row().source)) {
            playback_ = std::make_unique<PeerPlayback>(camera_, cameras_->camera().server_port());
            ASSERT_FALSE(HasFatalFailure());
        }
        if (row().source == Source::Search) {
            onvif_ = std::make_unique<OnvifDiscovery>();
        } else {
            search_ = std::make_unique<Search>(*ns_);
            search_->start(searchSink_);
        }
    }
    void give_back_others()
    {
        if (rec_) {
            EXPECT_EQ(0, Vex_Dev_StopRecord(rec_));
            rec_ = nullptr;
        }
        if (stream_) {
            EXPECT_EQ(1, Vex_DevStream_Close(stream_));
            stream_ = nullptr;
        }
        streamSink_.closed();
        if (alarm_)
            alarm_->give_back();
        if (search_)
            search_->give_back();
        onvif_.reset();
        playback_.reset();
        cameras_.reset();
        EXPECT_EQ(0, streamSink_.late()) << "the other stream called back after its close had returned";
    }

    // ---- the checks made while the callback is held ----

    // The other recording's stop: the stop returns at once, and the file is closed and the
    // recording's thread ended within the bound of its return.
    void other_recording_stops(const Hold& hold)
    {
        const std::string closedLine = "mp4writer Close. filename:" + recPath_;
        const char joinedLine[] = "[scheduler:mp4 record]uv_loop_close";
        const size_t joined = log().count_containing(joinedLine);
        const auto asked = Clock::now();
        EXPECT_EQ(0, Vex_Dev_StopRecord(rec_)) << "the other recording's stop";
        rec_ = nullptr;
        const long stopMs = ms_since(asked);
        EXPECT_LE(stopMs, kLoadRoomMs) << "the other recording's stop did not return at once";
        const auto stopped = Clock::now();
        auto ended = [&] { return log().any_contains(closedLine) && log().count_containing(joinedLine) > joined; };
        const bool inTime = eventually(ended, kStopEndsFileMs + kLoadRoomMs);
        const long endedMs = ms_since(stopped);
        const bool held = hold.holding();
        if (inTime && held) {
            printf("the other recording ended %ld ms after its stop returned\n", endedMs);
            return;
        }
        const bool closed = log().any_contains(closedLine);
        ADD_FAILURE() << "the other recording's stop returned after " << stopMs << " ms; "
                      << kStopEndsFileMs + kLoadRoomMs << " ms later its file was "
                      << (closed ? "closed" : "still open") << " and its thread "
                      << (log().count_containing(joinedLine) > joined ? "ended" : "still running")
                      << (held ? "" : "; the held callback had returned by then");
        stopped_ = stopped;
        recordingLate_ = true;
    }
    // After the hold, for the failure's message: when the other recording did end.
    void report_late_recording(const Hold& hold)
    {
        if (!recordingLate_)
            return;
        const std::string closedLine = "mp4writer Close. filename:" + recPath_;
        if (!eventually([&] { return log().any_contains(closedLine); })) {
            ADD_FAILURE() << "the other recording's file was never closed";
            return;
        }
        const long holdEnded = static_cast<long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(hold.ended() - stopped_).count());
        ADD_FAILURE() << "the other recording's file was closed " << ms_since(stopped_)
                      << " ms after its stop returned; the held callback returned " << holdEnded
                      << " ms after the stop";
    }

    void other_stream_delivers(const Hold& hold)
    {
        const int pictures = streamSink_.pictures();
        const bool came = eventually([&] { return streamSink_.pictures() >= pictures + 5; });
        EXPECT_TRUE(came && hold.holding())
            << "the other stream delivered " << streamSink_.pictures() - pictures << " pictures "
            << (hold.holding() ? "while the callback was held" : "by the time the held callback returned");
    }

    void other_calls_answer(const Hold& hold)
    {
        tImageCfg image{};
        image.cfgSize = sizeof image;
        const auto asked = Clock::now();
        const int got = Vex_Dev_ConfigGet(camera_, IPC_CONF_GET_IMAGE, &image);
        const long ms = ms_since(asked);
        EXPECT_EQ(0, got) << "the other camera's configuration was not answered";
        EXPECT_TRUE(ms <= kConfigMs && hold.holding())
            << "the other camera's configuration took " << ms << " ms"
            << (hold.holding() ? "" : " and returned only after the held callback");

        const std::string jpg = dir_.path() + "/other.jpg";
        const size_t written = count_snapshots();
        EXPECT_EQ(1, Vex_DevStream_CaptureJpg(stream_, jpg.c_str())) << "the other stream's snapshot";
        const bool came = eventually([&] { return count_snapshots() > written; });
        EXPECT_TRUE(came && hold.holding())
            << (came ? "the other stream's snapshot was written only after the held callback returned"
                     : "the other stream's snapshot was never written");
    }
    size_t count_snapshots() const
    {
        size_t n = 0;
        for (int e : streamSink_.events())
            n += e == STREAM_EVENT_SNAPSHOT_WRITTEN;
        return n;
    }

    void other_alarm_arrives(const Hold& hold)
    {
        if (!alarm_)
            return;
        const bool came = alarm_->still_calls_back(alarmSink_);
        EXPECT_TRUE(came && hold.holding())
            << (came ? "the other camera's alarm arrived only after the held callback returned"
                     : "the other camera's alarm never arrived");
    }

    void other_search_reports(const Hold& hold)
    {
        if (search_) {
            const bool came = search_->still_calls_back(searchSink_);
            EXPECT_TRUE(came && hold.holding())
                << (came ? "the other search reported only after the held callback returned"
                         : "the other search reported nothing");
            return;
        }
        SearchSink found;
        tSearchCallback cb = found.callback();
        VexSearchHandle search = Vex_SearchDev_Create();
        ASSERT_NE(nullptr, search);
        EXPECT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_ONVIF, &cb)) << "the ONVIF search did not start";
        const bool came = found.wait_for(1);
        EXPECT_TRUE(came && hold.holding())
            << (came ? "the ONVIF search reported only after the held callback returned"
                     : "the ONVIF search reported nothing");
        EXPECT_EQ(1, Vex_SearchDev_Release(search));
    }

    // Another playback closed from its own picture callback: the close returns, and its
    // video decoder's thread, which the close cannot end from inside its own callback, ends
    // within the bound.
    void other_playback_closes_itself(const Hold& hold)
    {
        if (!playback_)
            return;
        const char joinedLine[] = "[scheduler:vs_vdecoder]uv_loop_close";
        const size_t joined = log().count_containing(joinedLine);
        std::atomic<bool> closed{false};
        playback_->sink().in_next_picture([&] {
            playback_->playback().Close();
            closed = true;
        });
        ASSERT_TRUE(eventually([&] { return closed.load(); })) << "the other playback's close never returned";
        const auto returned = Clock::now();
        const bool ended = eventually([&] { return log().count_containing(joinedLine) > joined; },
                                      kStopEndsFileMs + kLoadRoomMs);
        const long ms = ms_since(returned);
        EXPECT_TRUE(ended && hold.holding())
            << "the other playback's decoder thread "
            << (ended ? "ended only after the held callback returned" : "was still running") << ", " << ms
            << " ms after its close returned";
    }

    // Every check at once, each on a thread of the test's own, while the callback is held;
    // then lets the callback return. At once: a check stalled behind the held callback takes
    // its whole limit, and the others are not kept waiting for it.
    void check_others(Hold& hold)
    {
        std::vector<std::thread> checks;
        checks.emplace_back([&] { other_recording_stops(hold); });
        checks.emplace_back([&] { other_stream_delivers(hold); });
        checks.emplace_back([&] { other_calls_answer(hold); });
        checks.emplace_back([&] { other_alarm_arrives(hold); });
        checks.emplace_back([&] { other_search_reports(hold); });
        checks.emplace_back([&] { other_playback_closes_itself(hold); });
        for (std::thread& check : checks)
            check.join();
        hold.checks_done();
    }

    std::unique_ptr<Subject> subject_;
    std::unique_ptr<StreamSink> sink_ = std::make_unique<StreamSink>();
    std::unique_ptr<Cameras> cameras_;
    VexDevHandle camera_ = nullptr;
    StreamSink streamSink_, recSink_, alarmSink_, searchSink_;
    tStreamCallback streamCb_{};
    tRecordCallback recCb_{};
    VexStreamHandle stream_ = nullptr;
    VexRecordHandle rec_ = nullptr;
    std::string recPath_;
    Clock::time_point stopped_;
    bool recordingLate_ = false;
    std::unique_ptr<Alarm> alarm_;
    std::unique_ptr<Search> search_;
    std::unique_ptr<OnvifDiscovery> onvif_;
    std::unique_ptr<PeerPlayback> playback_;
    ::TempDir dir_{"vs-slow-callback"};
};

TEST_P(FlatSlowCallback, OtherHandlesGoOn)
{
    Watchdog watchdog(GetParam().name);
    wait_schedulers_named(log());
    subject_ = make_subject(row(), *ns_);
    subject_->start(*sink_);
    ASSERT_FALSE(HasFatalFailure());
    start_others();
    ASSERT_FALSE(HasFatalFailure());
    const int handles = vex::ListedHandles();

    Hold hold;
    std::thread checker([&] {
        if (hold.wait_entered())
            check_others(hold);
        else
            hold.checks_done();
    });
    in_next(row(), *subject_, *sink_, dir_.path() + "/event.jpg", [&] {
        // The held callback gives its own handle back first (see the top).
        if (gives_back() && row().source == Source::Recording)
            subject_->close();
        else if (gives_back())
            static_cast<PlaybackSubject&>(*subject_).stop_playing();
        hold.inside();
    });
    checker.join();
    ASSERT_TRUE(hold.entered()) << "the held callback never came";
    ASSERT_TRUE(hold.wait_over()) << "the held callback did not return once the checks were done";
    report_late_recording(hold);
    // The recording the checks stopped is one handle fewer.
    EXPECT_TRUE(eventually([&] { return vex::ListedHandles() <= handles; }))
        << vex::ListedHandles() << " handles listed, " << handles << " before";

    give_back_others();
    subject_->give_back();
    sink_->closed();
    EXPECT_EQ(0, subject_->late(*sink_)) << "callbacks after the give-back had returned";
    expect_shutdown_leaves_nothing();
    started_ = false;
    subject_.reset();
}

INSTANTIATE_TEST_SUITE_P(Rows, FlatSlowCallback, ::testing::ValuesIn(slow_rows()),
                         [](const auto& test) { return test.param.name; });

}  // namespace
}  // namespace vs::test
