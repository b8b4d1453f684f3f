// The cloud's callbacks that belong to no stream. Its own alarm (code 25, no camera) through
// the process-wide alarm callback, from either thread that raises it: the cloud library's
// service thread (an authentication error event) or the cloud layer's list-refresh timer (a
// device list that fails); a cloud camera is logged in beside it, as the callback's device.
// And a cloud search, whose results come on the thread that starts it, before the start
// returns.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>

#include "linkv_stream_control.h"
#include "shutdown_callback_subjects.h"
#include "shutdown_stream_subjects.h"

namespace vs::test {

class CloudAlarm : public Subject {
public:
    enum class From { Library, RefreshTimer };

    explicit CloudAlarm(From from) : from_(from) {}
    ~CloudAlarm() override
    {
        if (registered_.exchange(false))
            Vex_ClearAlarmCallback();
    }
    void start(StreamSink& sink) override
    {
        relay_.attach(sink);
        session_.open(kIotId);
        session_.sign_in();
        dev_ = login_with(CloudSession::device(kIotId));
        ASSERT_NE(nullptr, dev_.load());
        ASSERT_EQ(1, Vex_SetAlarmCallback(&CloudAlarm::on_alarm, this));
        registered_ = true;
    }
    // The registration's give-back, then the refresh's search.
    void close() override
    {
        if (registered_.exchange(false)) {
            EXPECT_EQ(1, Vex_ClearAlarmCallback());
        }
        relay_.detach();
        if (VexSearchHandle search = search_.exchange(nullptr)) {
            EXPECT_EQ(1, Vex_SearchDev_Release(search));
        }
    }
    void finish() override
    {
        session_.close();
        linkv_control::set_list_failure(false);
    }
    bool cloud() const override { return true; }
    std::vector<std::string> received() const override { return cloud_thing_calls(); }
    void calls_after_shutdown(LogCatcher&, const char*) override {}
    // fn runs in the next alarm the row's source raises. A cloud search started here refreshes
    // the list at once (its alarm queued before the start returns) and starts the refresh
    // timer, whose first refresh comes a second later: fn waits for the timer's alarm.
    void in_next_callback(StreamSink& sink, std::function<void()> fn) override
    {
        if (from_ == From::Library) {
            arm(std::move(fn));
            linkv_control::raise_event(0, LINKV_EVENT_AUTH_ERROR, "token expired");
            return;
        }
        linkv_control::set_list_failure(true);
        ASSERT_EQ(nullptr, search_.load()) << "one refresh timer a round";
        VexSearchHandle search = Vex_SearchDev_Create();
        ASSERT_NE(nullptr, search);
        search_ = search;
        static const tSearchCallback none{[](const tSearchResult*, void*) {}, nullptr, nullptr};
        const int before = sink.record_events();
        EXPECT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_CLOUD, &none));
        ASSERT_TRUE(eventually([&] { return sink.record_events() > before; })) << "the search's own alarm";
        arm(std::move(fn));
    }
    // Another alarm comes: the library's next error event, or the refresh timer's next
    // failed refresh.
    bool still_calls_back(StreamSink& sink) override
    {
        const int before = sink.record_events();
        if (from_ == From::Library)
            linkv_control::raise_event(0, LINKV_EVENT_AUTH_ERROR, "token expired");
        return eventually([&] { return sink.record_events() > before; });
    }
    int late(const StreamSink& sink) const override { return sink.late() + relay_.strays(); }

private:
    static constexpr const char* kIotId = "cam-alarm";

    void arm(std::function<void()> fn)
    {
        std::lock_guard<std::mutex> hold(nextLock_);
        next_ = std::move(fn);
    }
    static void on_alarm(const char*, const char*, int code, void* user)
    {
        CloudAlarm* self = static_cast<CloudAlarm*>(user);
        std::function<void()> once;
        {
            std::lock_guard<std::mutex> hold(self->nextLock_);
            once = std::move(self->next_);
            self->next_ = nullptr;
        }
        self->relay_.report(code, once);
    }

    const From from_;
    CloudSession session_;
    CallbackRelay relay_;
    std::atomic<bool> registered_{false};
    std::atomic<VexSearchHandle> search_{nullptr};
    std::mutex nextLock_;
    std::function<void()> next_;
};

// A cloud search of the session's one camera.
class CloudSearch : public SearchSubject {
public:
    void start(StreamSink& sink) override
    {
        relay_.attach(sink);
        session_.open(kIotId);
        session_.sign_in();
        VexSearchHandle search = Vex_SearchDev_Create();
        ASSERT_NE(nullptr, search);
        search_ = search;
        cb_ = {&CloudSearch::on_result, nullptr, this};
        ASSERT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_CLOUD, &cb_));
        ASSERT_GT(sink.record_events(), 0) << "the camera was not reported before the start returned";
    }
    void close() override
    {
        if (VexSearchHandle search = search_.exchange(nullptr)) {
            EXPECT_EQ(1, Vex_SearchDev_Release(search));
        }
        relay_.detach();
    }
    void finish() override { session_.close(); }
    bool cloud() const override { return true; }
    void calls_after_shutdown(LogCatcher&, const char*) override {}
    // fn runs in the next result, on this thread inside the start.
    void in_next_callback(StreamSink&, std::function<void()> fn) override
    {
        {
            std::lock_guard<std::mutex> hold(nextLock_);
            next_ = std::move(fn);
        }
        EXPECT_EQ(1, Vex_SearchDev_Start(search_.load(), SEARCH_TYPE_CLOUD, &cb_));
    }
    bool still_calls_back(StreamSink& sink) override
    {
        const int before = sink.record_events();
        return Vex_SearchDev_Start(search_.load(), SEARCH_TYPE_CLOUD, &cb_) == 1 && sink.record_events() > before;
    }
    int late(const StreamSink& sink) const override { return sink.late() + relay_.strays(); }
    int restart() override
    {
        restartedFrom_ = results_.load();
        return Vex_SearchDev_Start(search_.load(), SEARCH_TYPE_CLOUD, &cb_);
    }
    void expect_restart_answered() override
    {
        EXPECT_GT(results_.load(), restartedFrom_) << "the restarted search reported nothing";
    }

private:
    static constexpr const char* kIotId = "cam-listed";

    static void on_result(const tSearchResult*, void* user)
    {
        CloudSearch* self = static_cast<CloudSearch*>(user);
        self->results_++;
        std::function<void()> once;
        {
            std::lock_guard<std::mutex> hold(self->nextLock_);
            once = std::move(self->next_);
            self->next_ = nullptr;
        }
        self->relay_.report(0, once);
    }

    CloudSession session_;
    CallbackRelay relay_;
    tSearchCallback cb_{};
    std::atomic<int> results_{0};
    int restartedFrom_ = 0;
    std::mutex nextLock_;
    std::function<void()> next_;
};

}  // namespace vs::test
