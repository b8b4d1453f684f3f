// Two handles whose callbacks call into each other at the same moment: each callback waits
// until the other has entered, then gives back the other's handle, or starts the other's
// kind (its search again; a new stream, playback, recording or push of its device; the alarm
// callback registered again). The kinds: a camera's live stream, a camera's memory-card playback, an MP4 recording, a search
// of each kind (camera, NVR, ONVIF, cloud), a firmware push and the alarm handler. In every
// cell both calls return within their bound; each is carried out, or refused at once with
// its failure and one "<call> from a callback refused: it would wait for a callback that
// waits for this one" line, and then the other one is carried out; what is left is given
// back from the test's thread, no callback comes after its give-back had returned, and the
// SDK's shutdown leaves no thread, handle or ring behind (run under ASan and TSan).
//
// Nested rows: a callback of one handle starts a cloud search, whose result comes on the
// same thread inside that start and gives back the first handle: the give-back is the one
// from the first handle's own callback (refused for a stream, a search and a push, carried
// out for a recording, the alarm handler and a playback), however deep the nesting.
//
// One program per cell: a call that waits for good can end only its own program (the
// watchdog names the call that did not return, or the callback that never came).
//
// Left out, where the pair cannot exist:
// - the alarm handler with itself: there is one per process, and its alarms come one at a
//   time on one thread;
// - two NVR searches: both listen on the NVR's answer port 10001 of the same address, and
//   the system hands each answer to one of the two sockets only, so both never report;
// - stops apart from give-backs: the flat interface has none but the playback's Close,
//   which is the playback's give-back here (its deletion afterwards waits for nothing).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Vex_HandleTable.h"
#include "Vex_TestHooks.h"
#include "callback_matrix_rows.h"
#include "callback_wait_peers.h"
#include "shmbuf_mng.h"
#include "temp_dir.h"

namespace vs::test {
namespace {

enum class Kind { Stream, Playback, Recording, SearchCamera, SearchNvr, SearchOnvif, SearchCloud, Push, Alarm };
constexpr const char* kKindNames[] = {"Stream",      "Playback",    "Recording", "SearchCamera", "SearchNvr",
                                      "SearchOnvif", "SearchCloud", "Push",      "Alarm"};
constexpr int kKinds = static_cast<int>(sizeof kKindNames / sizeof kKindNames[0]);

const char* name_of(Kind k) { return kKindNames[static_cast<int>(k)]; }
bool is_search(Kind k)
{
    return k == Kind::SearchCamera || k == Kind::SearchNvr || k == Kind::SearchOnvif || k == Kind::SearchCloud;
}

// What a cell does: each callback gives back, or starts again, the other's handle; or, nested,
// the first handle's callback starts a cloud search whose result gives the first handle back.
enum class Op { GiveBack, Start, Nested };
constexpr const char* kOpNames[] = {"GiveBack", "Start", "Nested"};

struct Cell {
    Kind a;
    Kind b;  // Nested: the cloud search whose result comes nested
    Op op;
};

// The pairs that exist (see the list at the top).
std::vector<Cell> cells()
{
    std::vector<Cell> out;
    for (int i = 0; i < kKinds; i++)
        for (int j = i; j < kKinds; j++) {
            const Kind a = static_cast<Kind>(i), b = static_cast<Kind>(j);
            if (a == b && (a == Kind::Alarm || a == Kind::SearchNvr))
                continue;
            out.push_back({a, b, Op::GiveBack});
            out.push_back({a, b, Op::Start});
        }
    for (int i = 0; i < kKinds; i++)
        out.push_back({static_cast<Kind>(i), Kind::SearchCloud, Op::Nested});
    return out;
}

std::string cell_name(const Cell& c)
{
    if (c.op == Op::Nested)
        return std::string("Nested") + name_of(c.a);
    return std::string(name_of(c.a)) + "_" + name_of(c.b) + "_" + kOpNames[static_cast<int>(c.op)];
}
void PrintTo(const Cell& c, std::ostream* os) { *os << cell_name(c); }

constexpr const char kCycleRefused[] = " from a callback refused: it would wait for a callback that waits for this one";
constexpr int kMeetMs = 20000;          // a callback's wait for the other to enter
constexpr long kAtOnceMs = 10000;       // a starved process's room for a call that returns at once
constexpr std::chrono::seconds kProgramLimit{280};  // short of the CTest time-out

// One call of a cell: its name (as its refusal line gives it), what it returned, what it
// returns when carried out and when refused, and how long it took.
struct Outcome {
    std::string call;
    int result = 0;
    int success = 0;
    int failure = 0;
    long ms = 0;
    bool refused() const { return result == failure; }
};

// Milliseconds since t0.
long ms_since(std::chrono::steady_clock::time_point t0)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count());
}

// The lines naming a call's refusal so far.
int count_refusals(LogCatcher& log, const std::string& call)
{
    return static_cast<int>(log.count_containing(call + kCycleRefused));
}

// One handle of a cell with the callbacks it delivers.
class Party {
public:
    virtual ~Party() = default;
    // Makes the handle and waits for its callbacks; a fatal failure when it does not run.
    virtual void open() = 0;
    // Runs fn inside the handle's next callback, having its peer send what makes one. May
    // wait for that callback (a cloud search reports inside its start).
    virtual void in_next(std::function<void()> fn) = 0;
    // The handle's give-back, from any thread: kept for the test's thread when refused.
    virtual Outcome give_back() = 0;
    // A start of the kind on the handle (its search again) or on its device (a new stream,
    // playback, recording or push; the alarm callback registered again): given back later.
    virtual Outcome start() = 0;
    // Gives back everything that is left, from the test's thread.
    virtual void cleanup() = 0;
    // Callbacks once the handle's give-back had returned.
    virtual int late() const = 0;
    // The line of the handle's give-back refused in its own callback; empty when carried out.
    virtual std::string own_refusal() const { return ""; }
};

// A live stream of a camera of its own.
class StreamParty : public Party {
public:
    explicit StreamParty(const std::string& name) : subject_(name) {}
    void open() override { subject_.start(sink_); }
    void in_next(std::function<void()> fn) override { sink_.in_next_picture(std::move(fn)); }
    Outcome give_back() override
    {
        VexStreamHandle stream = subject_.take_stream();
        Outcome o{"Vex_DevStream_Close", Vex_DevStream_Close(stream), 1, 0};
        if (o.refused())
            kept_ = stream;
        else
            sink_.closed();
        return o;
    }
    Outcome start() override
    {
        tStreamCallback cb = quiet_.callbacks();
        VexStreamHandle s = Vex_DevStream_Open(subject_.device(), STREAM_TYPE_MAIN, &cb);
        std::lock_guard<std::mutex> hold(lock_);
        if (s)
            started_.push_back(s);
        return {"Vex_DevStream_Open", s ? 1 : 0, 1, 0};
    }
    void cleanup() override
    {
        for (VexStreamHandle s : started_) {
            EXPECT_EQ(1, Vex_DevStream_Close(s));
        }
        quiet_.closed();
        if (kept_) {
            EXPECT_EQ(1, Vex_DevStream_Close(kept_));
        }
        subject_.give_back();
        sink_.closed();
    }
    int late() const override { return sink_.late() + quiet_.late(); }
    std::string own_refusal() const override { return "Vex_DevStream_Close from the stream's own callback refused"; }

private:
    CameraLive subject_;
    StreamSink sink_, quiet_;
    std::mutex lock_;
    std::vector<VexStreamHandle> started_;
    VexStreamHandle kept_ = nullptr;
};

// A playback of a camera's memory-card recording: the first of a program plays the
// subject's own, a second one plays the same recording of the same camera.
class PlaybackParty : public Party {
public:
    PlaybackParty(NetNamespace& ns, std::shared_ptr<CameraPlayback> shared)
        : own_(!shared), subject_(own_ ? std::make_shared<CameraPlayback>(ns) : std::move(shared))
    {
    }
    std::shared_ptr<CameraPlayback> subject() const { return subject_; }
    void open() override
    {
        if (own_) {
            subject_->start(sink_);
            return;
        }
        second_ = std::make_unique<vex::QIpc_PlayBackDev>(layer_of(subject_->device()));
        cb_ = sink_.callbacks();
        ASSERT_EQ(0, second_->Open(PeerPlayback::request(), &cb_));
        ASSERT_TRUE(eventually([&] { return sink_.pictures() >= 5; })) << "the second playback did not play";
    }
    void in_next(std::function<void()> fn) override { sink_.in_next_picture(std::move(fn)); }
    Outcome give_back() override { return {"playback Close", playback().Close(), 0, -1}; }
    Outcome start() override
    {
        auto pb = std::make_unique<vex::QIpc_PlayBackDev>(layer_of(subject_->device()));
        tStreamCallback cb = quiet_.callbacks();
        const int r = pb->Open(PeerPlayback::request(), &cb);
        std::lock_guard<std::mutex> hold(lock_);
        started_.push_back(std::move(pb));
        return {"playback Open", r, 0, -1};
    }
    void cleanup() override
    {
        started_.clear();
        quiet_.closed();
        if (own_)
            subject_->give_back();
        else
            second_.reset();
        sink_.closed();
    }
    int late() const override { return sink_.late() + quiet_.late(); }

private:
        vex::VPlayBackDev& playback() { return own_ ? *subject_->playback() : *second_; }

    const bool own_;
    std::shared_ptr<CameraPlayback> subject_;
    std::unique_ptr<vex::VPlayBackDev> second_;
    tStreamCallback cb_{};
    StreamSink sink_, quiet_;
    std::mutex lock_;
    std::vector<std::unique_ptr<vex::VPlayBackDev>> started_;
};

// An MP4 recording of a camera of its own; its report comes as the camera's connection is
// renewed.
class RecordingParty : public Party {
public:
    explicit RecordingParty(const std::string& name) : subject_(name) {}
    void open() override { subject_.start(sink_); }
    void in_next(std::function<void()> fn) override { subject_.in_next_callback(sink_, std::move(fn)); }
    Outcome give_back() override
    {
        VexRecordHandle rec = subject_.take_handle();
        Outcome o{"Vex_Dev_StopRecord", Vex_Dev_StopRecord(rec), 0, -1};
        if (o.refused())
            kept_ = rec;
        else
            sink_.closed();
        return o;
    }
    // The renewed connection's stream has to deliver its description before a recording of
    // it can start: asked again until it has.
    Outcome start() override
    {
        static std::atomic<int> files{0};
        tRecordRequest rq{STREAM_TYPE_MAIN, {}};
        snprintf(rq.path, sizeof rq.path, "%s", mp4_.file("started" + std::to_string(++files) + ".mp4").c_str());
        tRecordCallback cb = quiet_.record_callback();
        VexRecordHandle rec = nullptr;
        eventually([&] { return (rec = Vex_Dev_StartRecord(subject_.device(), &rq, &cb)) != nullptr; });
        std::lock_guard<std::mutex> hold(lock_);
        if (rec)
            started_.push_back(rec);
        return {"Vex_Dev_StartRecord", rec ? 1 : 0, 1, 0};
    }
    void cleanup() override
    {
        for (VexRecordHandle rec : started_) {
            EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
        }
        quiet_.closed();
        if (kept_) {
            EXPECT_EQ(0, Vex_Dev_StopRecord(kept_));
        }
        subject_.give_back();
        sink_.closed();
    }
    int late() const override { return sink_.late() + quiet_.late(); }

private:
    Recording subject_;
    media_test::TempDir mp4_;
    StreamSink sink_, quiet_;
    std::mutex lock_;
    std::vector<VexRecordHandle> started_;
    VexRecordHandle kept_ = nullptr;
};

// A search of one kind on the program's search site (the cloud's: its session's one camera).
// Its next callback is the next result after a start of its own; a cloud search's, the next
// result on the thread of that start, inside it.
class SearchParty : public Party {
public:
    explicit SearchParty(int kind) : kind_(kind) {}
    void open() override
    {
        VexSearchHandle search = Vex_SearchDev_Create();
        ASSERT_NE(nullptr, search);
        search_ = search;
        cb_ = {&SearchParty::on_result, nullptr, this};
        ASSERT_EQ(1, Vex_SearchDev_Start(search, kind_, &cb_));
        ASSERT_TRUE(eventually([&] { return results_.load() > 0; })) << "the search found nothing";
    }
    // The start holds a reference of its own until it returns: a release meanwhile is not
    // the last, and its results may still come until the start has returned.
    void in_next(std::function<void()> fn) override
    {
        arm(std::move(fn), kind_ == SEARCH_TYPE_CLOUD ? std::this_thread::get_id() : std::thread::id());
        starting_++;
        Vex_SearchDev_Start(search_.load(), kind_, &cb_);
        if (--starting_ == 0 && released_)
            givenBack_ = true;
    }
    // fn runs in the next result on this thread.
    void arm_here(std::function<void()> fn) { arm(std::move(fn), std::this_thread::get_id()); }
    Outcome give_back() override
    {
        VexSearchHandle search = search_.exchange(nullptr);
        Outcome o{"Vex_SearchDev_Release", Vex_SearchDev_Release(search), 1, 0};
        if (o.refused()) {
            kept_ = search;
        } else {
            released_ = true;
            if (starting_ == 0)
                givenBack_ = true;
        }
        return o;
    }
    Outcome start() override { return {"Vex_SearchDev_Start", Vex_SearchDev_Start(search_.load(), kind_, &cb_), 1, -1}; }
    void cleanup() override
    {
        for (VexSearchHandle search : {kept_, search_.exchange(nullptr)})
            if (search) {
                EXPECT_EQ(1, Vex_SearchDev_Release(search));
            }
        givenBack_ = true;
    }
    int late() const override { return late_.load(); }
    std::string own_refusal() const override { return "Vex_SearchDev_Release from the search's own callback refused"; }
    int results() const { return results_.load(); }

private:
    void arm(std::function<void()> fn, std::thread::id on)
    {
        std::lock_guard<std::mutex> hold(lock_);
        next_ = std::move(fn);
        nextOn_ = on;
    }
    static void on_result(const tSearchResult*, void* user)
    {
        SearchParty* self = static_cast<SearchParty*>(user);
        if (self->givenBack_)
            self->late_++;
        self->results_++;
        std::function<void()> once;
        {
            std::lock_guard<std::mutex> hold(self->lock_);
            if (self->next_ && (self->nextOn_ == std::thread::id() || self->nextOn_ == std::this_thread::get_id())) {
                once = std::move(self->next_);
                self->next_ = nullptr;
            }
        }
        if (once)
            once();
    }

    const int kind_;
    tSearchCallback cb_{};
    std::atomic<VexSearchHandle> search_{nullptr};
    VexSearchHandle kept_ = nullptr;
    std::atomic<bool> givenBack_{false};  // the last reference is gone
    std::atomic<bool> released_{false};   // the caller's reference is
    std::atomic<int> starting_{0};
    std::atomic<int> results_{0}, late_{0};
    std::mutex lock_;
    std::function<void()> next_;
    std::thread::id nextOn_;  // none: any thread
};

// A firmware push to a camera, held back by the firmware face; its next progress report
// comes as the face reads on. The first of a program is the subject's own, a second one
// sends the same file to the same camera (the face lets every connection read as far).
class PushParty : public Party {
public:
    PushParty(NetNamespace& ns, std::shared_ptr<Push> shared)
        : own_(!shared), subject_(own_ ? std::make_shared<Push>(ns) : std::move(shared))
    {
    }
    std::shared_ptr<Push> subject() const { return subject_; }
    void open() override
    {
        if (own_) {
            subject_->start(sink_);
            return;
        }
        const tRecordCallback record = sink_.record_callback();
        cb_ = {record.fn, record.fn, record.user};
        _tDevHandleInfo* push = Vex_Dev_UpdateCreate(subject_->device(), subject_->file().c_str(), &cb_);
        ASSERT_NE(nullptr, push);
        second_ = push;
        ASSERT_TRUE(eventually([&] { return sink_.record_events() >= 2; })) << "no progress of the second push";
    }
    void in_next(std::function<void()> fn) override { subject_->in_next_callback(sink_, std::move(fn)); }
    Outcome give_back() override
    {
        _tDevHandleInfo* push = own_ ? subject_->take_handle() : second_.exchange(nullptr);
        Outcome o{"Vex_Dev_UpdateFree", Vex_Dev_UpdateFree(push), 0, -1};
        if (o.refused())
            kept_ = push;
        else
            sink_.closed();
        return o;
    }
    Outcome start() override
    {
        const tRecordCallback record = quiet_.record_callback();
        const tUpdateCallback cb = {record.fn, record.fn, record.user};
        _tDevHandleInfo* push = Vex_Dev_UpdateCreate(subject_->device(), subject_->file().c_str(), &cb);
        std::lock_guard<std::mutex> hold(lock_);
        if (push)
            started_.push_back(push);
        return {"Vex_Dev_UpdateCreate", push ? 1 : 0, 1, 0};
    }
    void cleanup() override
    {
        for (_tDevHandleInfo* push : {kept_, second_.exchange(nullptr)})
            if (push) {
                EXPECT_EQ(0, Vex_Dev_UpdateFree(push));
            }
        for (_tDevHandleInfo* push : started_) {
            EXPECT_EQ(0, Vex_Dev_UpdateFree(push));
        }
        quiet_.closed();
        if (own_)
            subject_->give_back();
        sink_.closed();
    }
    int late() const override { return (own_ ? subject_->late(sink_) : sink_.late()) + quiet_.late(); }
    std::string own_refusal() const override { return "Vex_Dev_UpdateFree from the push's own callback refused"; }

private:
    const bool own_;
    std::shared_ptr<Push> subject_;
    tUpdateCallback cb_{};
    std::atomic<_tDevHandleInfo*> second_{nullptr};
    StreamSink sink_, quiet_;
    std::mutex lock_;
    std::vector<_tDevHandleInfo*> started_;
    _tDevHandleInfo* kept_ = nullptr;
};

// The alarm handler with a camera's alarms: its give-back is the clear, its start a
// registration (which keeps the first).
class AlarmParty : public Party {
public:
    explicit AlarmParty(NetNamespace& ns) : subject_(ns) {}
    void open() override { subject_.start(sink_); }
    void in_next(std::function<void()> fn) override { subject_.in_next_callback(sink_, std::move(fn)); }
    Outcome give_back() override
    {
        Outcome o{"Vex_ClearAlarmCallback", subject_.clear(), 1, 0};
        if (!o.refused())
            sink_.closed();
        return o;
    }
    Outcome start() override
    {
        registered_ = true;
        return {"Vex_SetAlarmCallback", Vex_SetAlarmCallback(&AlarmParty::quiet, this), 1, 0};
    }
    void cleanup() override
    {
        if (registered_) {
            EXPECT_EQ(1, Vex_ClearAlarmCallback());
        }
        subject_.give_back();
        sink_.closed();
    }
    int late() const override { return subject_.late(sink_) + quiet_.load(); }

private:
    static void quiet(const char*, const char*, int, void* user) { static_cast<AlarmParty*>(user)->quiet_++; }

    Alarm subject_;
    StreamSink sink_;
    std::atomic<bool> registered_{false};
    std::atomic<int> quiet_{0};  // alarms to the second registration (kept out by the first)
};

// Where one side of a pair got to.
struct Side {
    std::atomic<bool> entered{false}, calling{false}, done{false};
    Outcome out;
};

class FlatCallbackPairMatrix : public FlatSdk, public ::testing::WithParamInterface<Cell> {
protected:
    const Cell& cell() const { return GetParam(); }

    // The peers the cell's searches need: the site with its camera, ONVIF device and NVR,
    // and the cloud session (opened before anything starts the SDK's cloud layer).
    void make_peers()
    {
        const Kind a = cell().a, b = cell().b;  // a nested cell's second handle: its cloud search
        if (a == Kind::SearchCloud || b == Kind::SearchCloud) {
            cloud_ = std::make_unique<CloudSession>();
            cloud_->open("cam-listed");
            cloud_->sign_in();
        }
        auto onSite = [](Kind k) { return is_search(k) && k != Kind::SearchCloud; };
        if (onSite(a) || onSite(b)) {
            lan_ = std::make_unique<SearchLan>(*ns_);
            onvif_ = std::make_unique<OnvifDiscovery>();
            nvrs_ = std::make_unique<NvrSearchSite>(*ns_);
        }
    }
    // A camera's name of its own for each handle.
    std::string device_name() { return "CAM-PAIR-" + std::to_string(++devices_); }
    std::unique_ptr<Party> make(Kind kind)
    {
        switch (kind) {
        case Kind::Stream:
            return std::make_unique<StreamParty>(device_name());
        case Kind::Playback: {
            auto p = std::make_unique<PlaybackParty>(*ns_, playback_);
            playback_ = p->subject();
            return p;
        }
        case Kind::Recording:
            return std::make_unique<RecordingParty>(device_name());
        case Kind::SearchCamera:
            return std::make_unique<SearchParty>(SEARCH_TYPE_IPC);
        case Kind::SearchNvr:
            return std::make_unique<SearchParty>(SEARCH_TYPE_NVR);
        case Kind::SearchOnvif:
            return std::make_unique<SearchParty>(SEARCH_TYPE_ONVIF);
        case Kind::SearchCloud:
            return std::make_unique<SearchParty>(SEARCH_TYPE_CLOUD);
        case Kind::Push: {
            auto p = std::make_unique<PushParty>(*ns_, push_);
            push_ = p->subject();
            return p;
        }
        case Kind::Alarm:
            return std::make_unique<AlarmParty>(*ns_);
        }
        return nullptr;
    }

    // Both callbacks under way at once, each calling into the other's handle.
    void pair(const Watchdog& watchdog)
    {
        Side sides[2];
        Party* parties[2] = {a_.get(), b_.get()};
        const Op op = cell().op;
        auto body = [&](int i) {
            sides[i].entered = true;
            eventually([&] { return sides[1 - i].entered.load(); }, kMeetMs);
            sides[i].calling = true;
            const auto t0 = std::chrono::steady_clock::now();
            Outcome out = op == Op::GiveBack ? parties[1 - i]->give_back() : parties[1 - i]->start();
            out.ms = ms_since(t0);
            sides[i].out = out;
            sides[i].done = true;
        };
        std::thread ta([&] { a_->in_next([&] { body(0); }); });
        std::thread tb([&] { b_->in_next([&] { body(1); }); });
        if (!eventually([&] { return sides[0].done && sides[1].done; }))
            watchdog.hung(stuck(sides));
        ta.join();
        tb.join();
        const Kind kinds[2] = {cell().a, cell().b};
        expect_outcomes({&sides[0].out, &sides[1].out});
        for (int i = 0; i < 2; i++) {
            const Outcome& o = sides[i].out;
            SCOPED_TRACE(std::string(o.call) + " from the " + name_of(kinds[i]) + "'s callback");
            EXPECT_TRUE(o.result == o.success || o.result == o.failure) << "returned " << o.result;
            EXPECT_LE(o.ms, kAtOnceMs) << "longer than its bound";
        }
        EXPECT_FALSE(sides[0].out.refused() && sides[1].out.refused()) << "both calls of the pair refused";
    }
    std::string stuck(const Side* sides) const
    {
        const Kind kinds[2] = {cell().a, cell().b};
        std::string what;
        for (int i = 0; i < 2; i++) {
            const std::string other = std::string(name_of(kinds[1 - i])) + (i == 0 ? " B" : " A");
            const std::string mine = std::string("the ") + name_of(kinds[i]) + (i == 0 ? " A" : " B");
            if (!sides[i].entered)
                what += mine + "'s callback never came; ";
            else if (!sides[i].calling)
                what += mine + "'s callback did not reach its call; ";
            else if (!sides[i].done)
                what += std::string("the ") + kOpNames[static_cast<int>(cell().op)] + " of the " + other +
                        " from " + mine + "'s callback did not return; ";
        }
        return what;
    }
    // Each refused call has its one line (none of another kind), each carried-out one none.
    void expect_outcomes(const std::vector<const Outcome*>& outs)
    {
        static int marks = 0;
        const std::string mark = "pair matrix: calls returned " + std::to_string(++marks);
        VS_LOG_UI_TRACE("%s\n", mark.c_str());
        ASSERT_TRUE(log().wait_contains(mark));  // the refusals' lines come before it
        int refused = 0;
        for (const Outcome* o : outs) {
            int named = 0;
            for (const Outcome* p : outs)
                named += p->call == o->call && p->refused();
            EXPECT_EQ(refusalsBefore_[o->call] + named, count_refusals(log(), o->call)) << o->call;
            refused += o->refused();
        }
        EXPECT_EQ(allBefore_ + refused, static_cast<int>(log().count_containing(" callback refused")))
            << "other refusals than the calls'";
    }
    void note_refusals(const std::vector<std::string>& calls)
    {
        for (const std::string& c : calls)
            refusalsBefore_[c] = count_refusals(log(), c);
        allBefore_ = static_cast<int>(log().count_containing(" callback refused"));
    }

    // The first handle's callback starts a cloud search; that search's result, inside the
    // start on the same thread, gives the first handle back.
    void nested(const Watchdog& watchdog)
    {
        SearchParty& inner = static_cast<SearchParty&>(*b_);
        std::atomic<bool> entered{false}, innerCame{false}, done{false};
        std::atomic<int> started{-100};
        Outcome out;
        const int results = inner.results();
        std::thread ta([&] {
            a_->in_next([&] {
                entered = true;
                inner.arm_here([&] {
                    innerCame = true;
                    const auto t0 = std::chrono::steady_clock::now();
                    out = a_->give_back();
                    out.ms = ms_since(t0);
                });
                started = inner.start().result;
                done = true;
            });
        });
        if (!eventually([&] { return done.load(); })) {
            watchdog.hung(!entered      ? "the first handle's callback never came"
                          : !innerCame  ? "the cloud search's start from the callback did not return"
                                        : "the give-back from the nested cloud result did not return");
        }
        ta.join();
        EXPECT_EQ(1, started.load()) << "the cloud search did not start";
        EXPECT_GT(inner.results(), results);
        ASSERT_TRUE(innerCame.load()) << "no nested result";
        static int marks = 0;
        const std::string mark = "pair matrix: nested give-back returned " + std::to_string(++marks);
        VS_LOG_UI_TRACE("%s\n", mark.c_str());
        ASSERT_TRUE(log().wait_contains(mark));
        const std::string line = a_->own_refusal();
        SCOPED_TRACE(out.call + " from a nested callback");
        if (line.empty()) {
            EXPECT_EQ(out.success, out.result) << "the give-back was not carried out";
            EXPECT_EQ(allBefore_, static_cast<int>(log().count_containing(" refused")));
        } else {
            EXPECT_EQ(out.failure, out.result) << "its own give-back was not refused";
            EXPECT_EQ(1, static_cast<int>(log().count_containing(line)));
            EXPECT_EQ(allBefore_ + 1, static_cast<int>(log().count_containing(" refused")));
        }
        EXPECT_LE(out.ms, kAtOnceMs) << "longer than its bound";
    }

    std::unique_ptr<CloudSession> cloud_;
    std::unique_ptr<SearchLan> lan_;
    std::unique_ptr<OnvifDiscovery> onvif_;
    std::unique_ptr<NvrSearchSite> nvrs_;
    std::shared_ptr<CameraPlayback> playback_;  // shared by a cell's two playbacks
    std::shared_ptr<Push> push_;                // and by its two pushes
    std::unique_ptr<Party> a_, b_;
    std::map<std::string, int> refusalsBefore_;
    int allBefore_ = 0;
    int devices_ = 0;
};

TEST_P(FlatCallbackPairMatrix, NeitherWaitsForGoodAndNothingIsLeft)
{
    const std::string name = cell_name(cell());
    // Named before CTest's time-out ends the program without a word.
    Watchdog program(name, kProgramLimit);
    {
        Watchdog watchdog(name + " set-up");
        make_peers();
        ASSERT_FALSE(HasFatalFailure());
        a_ = make(cell().a);
        b_ = make(cell().b);
        a_->open();
        ASSERT_FALSE(HasFatalFailure()) << "the first handle did not run";
        b_->open();
        ASSERT_FALSE(HasFatalFailure()) << "the second handle did not run";
    }
    printf("%s starts\n", name.c_str());
    fflush(stdout);  // a sanitizer's report ends the program: it comes after this
    {
        Watchdog watchdog(name);
        if (cell().op == Op::Nested) {
            allBefore_ = static_cast<int>(log().count_containing(" refused"));
            nested(watchdog);
        } else {
            note_refusals({"Vex_DevStream_Close", "playback Close", "Vex_Dev_StopRecord", "Vex_SearchDev_Release",
                           "Vex_Dev_UpdateFree", "Vex_ClearAlarmCallback", "Vex_DevStream_Open", "playback Open",
                           "Vex_Dev_StartRecord", "Vex_SearchDev_Start", "Vex_Dev_UpdateCreate",
                           "Vex_SetAlarmCallback"});
            pair(watchdog);
        }
    }
    {
        Watchdog watchdog(name + " give-back and shutdown");
        b_->cleanup();
        a_->cleanup();
        if (cloud_)
            cloud_->close();
        EXPECT_EQ(0, a_->late()) << "callbacks of the first handle after its give-back had returned";
        EXPECT_EQ(0, b_->late()) << "callbacks of the second handle after its give-back had returned";
        expect_shutdown_leaves_nothing();
        started_ = false;
        b_.reset();
        a_.reset();
        playback_.reset();
        push_.reset();
        nvrs_.reset();
        onvif_.reset();
        lan_.reset();
    }
    EXPECT_EQ(0, shmbuf_mng_count()) << "rings left in the pool";
}

INSTANTIATE_TEST_SUITE_P(Pairs, FlatCallbackPairMatrix, ::testing::ValuesIn(cells()),
                         [](const auto& test) { return cell_name(test.param); });

// A cell the pairs above lack: A's callback switches B's audio while B's owner closes B and
// B's callback closes A. The switch's reference of B is then its last one, whose end waits
// for B's decoders, one of them inside B's callback, which waits for A's callback: one of
// the two calls from the callbacks is refused (the one that came second), and nothing
// waits for good. The switch is held where it has its reference of B, so the owner's close
// of B comes while it holds B; B's callback closes A before or after the switch began.
enum class First { Switch, Close };
const char* name_of(First f) { return f == First::Switch ? "SwitchFirst" : "CloseFirst"; }
void PrintTo(First f, std::ostream* os) { *os << name_of(f); }

class FlatAudioSwitchBesideCloses : public FlatSdk, public ::testing::WithParamInterface<First> {
protected:
    // Holds the switch made on A's callback thread until let go.
    class SwitchHeld {
    public:
        SwitchHeld()
        {
            held_ = letGo_ = false;
            switcher_ = std::thread::id();
            vex::SetTestHooks(&kHooks);
        }
        ~SwitchHeld() { vex::SetTestHooks(nullptr); }
        void hold_on_this_thread() { switcher_ = std::this_thread::get_id(); }
        bool held() const { return held_.load(); }
        void let_go() { letGo_ = true; }

    private:
        static void switching()
        {
            if (std::this_thread::get_id() != switcher_.load())
                return;
            held_ = true;
            EXPECT_TRUE(eventually([] { return letGo_.load(); })) << "the held audio switch was never let go";
        }
        static constexpr vex::TestHooks kHooks{nullptr, nullptr, switching};
        static inline std::atomic<std::thread::id> switcher_{};
        static inline std::atomic<bool> held_{false}, letGo_{false};
    };

    void note_refusals()
    {
        switchRefusals_ = count_refusals(log(), "Vex_DevStream_EnableAudio");
        closeRefusals_ = count_refusals(log(), "Vex_DevStream_Close");
        allRefusals_ = static_cast<int>(log().count_containing(" callback refused"));
    }
    int switchRefusals_ = 0, closeRefusals_ = 0, allRefusals_ = 0;
};

TEST_P(FlatAudioSwitchBesideCloses, OneOfTheCallbacksCallsIsRefusedAndNothingWaitsForGood)
{
    const bool switchFirst = GetParam() == First::Switch;
    const std::string name = name_of(GetParam());
    Watchdog program(name, kProgramLimit);
    CameraLive a("CAM-AUDIO-A"), b("CAM-AUDIO-B");
    StreamSink sa, sb;
    {
        Watchdog watchdog(name + " set-up");
        a.start(sa);
        ASSERT_FALSE(HasFatalFailure()) << "stream A did not run";
        b.start(sb);
        ASSERT_FALSE(HasFatalFailure()) << "stream B did not run";
    }
    const VexStreamHandle streamA = a.take_stream(), streamB = b.take_stream();
    note_refusals();
    constexpr int kNotYet = -100;
    std::atomic<int> switched{kNotYet}, closedA{kNotYet};
    std::atomic<bool> aEntered{false}, aMayCall{switchFirst}, bMayCall{!switchFirst}, bCalling{false};
    std::atomic<pid_t> bThread{0};
    SwitchHeld held;
    sa.in_next_picture([&] {
        held.hold_on_this_thread();
        aEntered = true;
        eventually([&] { return aMayCall.load(); });
        switched = Vex_DevStream_EnableAudio(streamB, 0);
    });
    sb.in_next_picture([&] {
        bThread = gettid();
        eventually([&] { return aEntered && bMayCall; });
        bCalling = true;
        closedA = Vex_DevStream_Close(streamA);
    });
    // B's close of A returned, or waits for A's callback.
    auto bClosing = [&] { return closedA != kNotYet || (bCalling && thread_asleep(bThread)); };
    {
        Watchdog watchdog(name);
        if (!eventually([&] { return aEntered && bThread != 0; }))
            watchdog.hung(std::string(aEntered ? "B" : "A") + "'s callback never came");
        if (switchFirst) {
            if (!eventually([&] { return held.held(); }))
                watchdog.hung("the audio switch from A's callback never got B");
        } else {
            if (!eventually(bClosing))
                watchdog.hung("B's callback's close of A neither returned nor waited");
            aMayCall = true;
            if (!eventually([&] { return held.held() || switched != kNotYet; }))
                watchdog.hung("the audio switch from A's callback neither got B nor returned");
        }
        EXPECT_EQ(1, Vex_DevStream_Close(streamB));  // B's owner
        bMayCall = true;
        if (switchFirst && !eventually(bClosing))
            watchdog.hung("B's callback's close of A neither returned nor waited");
        held.let_go();
        if (!eventually([&] { return switched != kNotYet && closedA != kNotYet; }))
            watchdog.hung(switched == kNotYet ? "the audio switch from A's callback did not return"
                                              : "the close of A from B's callback did not return");
    }
    sb.closed();  // the last reference of B is gone: the switch's or the owner's
    // The one that came second is refused, with its line.
    const int refusedSwitch = switchFirst ? 0 : 1;
    EXPECT_EQ(refusedSwitch ? 0 : 1, switched.load()) << "Vex_DevStream_EnableAudio from A's callback";
    EXPECT_EQ(refusedSwitch ? 1 : 0, closedA.load()) << "Vex_DevStream_Close of A from B's callback";
    static int marks = 0;
    const std::string mark = "audio switch beside closes: calls returned " + std::to_string(++marks);
    VS_LOG_UI_TRACE("%s\n", mark.c_str());
    ASSERT_TRUE(log().wait_contains(mark));
    EXPECT_EQ(refusedSwitch, count_refusals(log(), "Vex_DevStream_EnableAudio") - switchRefusals_);
    EXPECT_EQ(1 - refusedSwitch, count_refusals(log(), "Vex_DevStream_Close") - closeRefusals_);
    EXPECT_EQ(1, static_cast<int>(log().count_containing(" callback refused")) - allRefusals_);
    {
        Watchdog watchdog(name + " give-back and shutdown");
        if (closedA == 0) {
            EXPECT_EQ(1, Vex_DevStream_Close(streamA));
        }
        sa.closed();
        EXPECT_EQ(0, sa.late()) << "callbacks of A after its close had returned";
        EXPECT_EQ(0, sb.late()) << "callbacks of B after its last reference was gone";
        a.give_back();
        b.give_back();
        expect_shutdown_leaves_nothing();
        started_ = false;
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, FlatAudioSwitchBesideCloses, ::testing::Values(First::Switch, First::Close),
                         [](const auto& test) { return name_of(test.param); });

}  // namespace
}  // namespace vs::test
