#include <gtest/gtest.h>

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "delivery_gate.h"
#include "event_limit.h"
#include "ipc_dev_alarm.h"
#include "log_catcher.h"
#include "thread_names.h"

namespace {

using vs::test::kEventLimit;
using vs::test::wait_until;

struct Delivered {
    std::string id, ip;
    bool null_texts = false;
    int code = -100;
    void *user = nullptr;
    std::string thread;
};

// What the callback received, in order, from the delivery thread.
class Recorder {
public:
    void add(const char *id, const char *ip, int code, void *user)
    {
        Delivered d;
        d.null_texts = !id && !ip;
        d.id = id ? id : "";
        d.ip = ip ? ip : "";
        d.code = code;
        d.user = user;
        char name[32] = "";
        pthread_getname_np(pthread_self(), name, sizeof name);
        d.thread = name;
        std::lock_guard<std::mutex> hold(lock_);
        seen_.push_back(d);
        added_.notify_all();
    }
    // Waits until n alarms came; false after the event limit.
    bool wait_for(size_t n)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return added_.wait_for(hold, kEventLimit, [&] { return seen_.size() >= n; });
    }
    std::vector<Delivered> seen()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return seen_;
    }
    std::vector<int> codes()
    {
        std::vector<int> out;
        for (const Delivered &d : seen())
            out.push_back(d.code);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> hold(lock_);
        seen_.clear();
    }

private:
    std::mutex lock_;
    std::condition_variable added_;
    std::vector<Delivered> seen_;
};

Recorder g_recorder;

void record_alarm(const char *id, const char *ip, int code, void *user) { g_recorder.add(id, ip, code, user); }

// A marker raised last: once it came, every alarm queued before it has been delivered.
constexpr int kMarker = 99;
bool marker_delivered()
{
    ipc_dev_alarm_raise(kMarker);
    return wait_until([] {
        std::vector<int> codes = g_recorder.codes();
        return !codes.empty() && codes.back() == kMarker;
    });
}

class AlarmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ipc_dev_alarm_clear();
        g_recorder.clear();
    }
    void TearDown() override { ipc_dev_alarm_clear(); }
};

struct ParseCase {
    const char *frame;
    int code;
};

TEST_F(AlarmTest, EveryTypeTextGivesItsCode)
{
    const ParseCase cases[] = {
        {"TYPE=KVT_PLAYING", 0},
        {"TYPE=KVT_STREAMERR", 1},
        {"TYPE=VIDEOLOSS", 2},
        {"TYPE=MOTIONDETECT;CHN=1;TIME=2024-01-01 10:00:00;", 4},
        {"TYPE=ALARMIN", 5},
        {"TYPE=VIDEOSHIELD", 6},
        {"TYPE=CABDIS", 7},
        {"TYPE=IPCONFLICT", 8},
        {"TYPE=DISKFULL", 9},
        {"TYPE=DISKERR", 10},
        {"TYPE=VGLINEDETECT", 11},
        {"TYPE=VGRECTDETECT", 12},
        {"TYPE=HUMANDETECT", 13},
        {"TYPE=FACEDEDETECT", 14},
        {"TYPE=PLATEDEDETECT", 15},
        {"TYPE=PLATEDETECT", 16},
        {"TYPE=EBIKEDETECT", 18},
        {"TYPE=THROWDETECT", 19},
        {"TYPE=CIGARETTEDETECT", 20},
        {"TYPE=PASSENGERDETECT", 21},
        {"TYPE=FALLDETECT", 22},
        {"TYPE=FACERECOGDETECT", 23},
        // The name may stand anywhere; the earlier table entry wins when two are named.
        {"CHN=2;TYPE=VIDEOLOSS", 2},
        {"TYPE=ALARMIN;TYPE=MOTIONDETECT", 4},
        {"TYPE=KVT_STREAMERR;DEV_ERR=3;STREAM_STATE=0;", 1},
    };
    for (const ParseCase &c : cases) {
        int code = -100;
        EXPECT_EQ(0, _alarm_parse_type(c.frame, &code)) << c.frame;
        EXPECT_EQ(c.code, code) << c.frame;
    }
}

TEST_F(AlarmTest, UnknownTypeIsRefusedAndLogged)
{
    vs::test::LogCatcher log("ipc-dev-alarm-test");
    ASSERT_TRUE(log.ok());
    const char *frames[] = {"TYPE=SMOKEDETECT", "", "type=motiondetect", "MOTIONDETECT"};
    for (const char *f : frames) {
        int code = 77;
        EXPECT_EQ(-1, _alarm_parse_type(f, &code)) << f;
        EXPECT_EQ(77, code) << "code written for " << f;
    }
    EXPECT_EQ(-1, _alarm_parse_type(nullptr, nullptr));
    EXPECT_TRUE(log.wait_contains("_alarm_parse_type error! frame:TYPE=SMOKEDETECT"));
}

// Alarms reach the callback on the delivery thread, in the order they came, with copies of
// the camera's texts; stream states and unknown texts never do.
TEST_F(AlarmTest, AlarmsComeInOrderOnTheDeliveryThreadStreamStatesDoNot)
{
    int user = 0;
    EXPECT_EQ(1, ipc_dev_alarm_register(record_alarm, &user));
    char streamErr[256];
    snprintf(streamErr, sizeof(streamErr), "TYPE=KVT_STREAMERR;DEV_ERR=%d;STREAM_STATE=%d;", 3, 0);
    std::string id = "CAM-1_NVRIPC_3", ip = "192.168.1.20";
    const char *frames[] = {"TYPE=KVT_PLAYING", streamErr, "TYPE=SMOKEDETECT", "TYPE=MOTIONDETECT;X=1",
                            "TYPE=FACERECOGDETECT"};
    for (const char *f : frames) {
        EXPECT_EQ(1, ipc_dev_alarm_on_frame(id.c_str(), ip.c_str(), f));
    }
    EXPECT_EQ(0, ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH));
    EXPECT_EQ(1, ipc_dev_alarm_on_frame(id.c_str(), ip.c_str(), "TYPE=VIDEOLOSS"));
    id.assign(id.size(), 'x');  // the reader's texts go once it returned
    ip.assign(ip.size(), 'x');
    ASSERT_TRUE(marker_delivered());
    const std::vector<Delivered> seen = g_recorder.seen();
    ASSERT_EQ(5u, seen.size());
    EXPECT_EQ((std::vector<int>{4, 23, ALARM_TYPE_CLOUD_AUTH, 2, kMarker}), g_recorder.codes());
    for (const Delivered &d : seen) {
        const bool camera = d.code != ALARM_TYPE_CLOUD_AUTH && d.code != kMarker;
        EXPECT_EQ(camera ? "CAM-1_NVRIPC_3" : "", d.id) << d.code;
        EXPECT_EQ(camera ? "192.168.1.20" : "", d.ip) << d.code;
        EXPECT_EQ(!camera, d.null_texts) << d.code;
        EXPECT_EQ(&user, d.user);
        EXPECT_EQ("alarmDeliver", d.thread);
    }
}

TEST_F(AlarmTest, WithoutCallbackFramesAreNotDecoded)
{
    vs::test::LogCatcher log("ipc-dev-alarm-test");
    ASSERT_TRUE(log.ok());
    EXPECT_EQ(1, ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=NOSUCHTHING"));
    EXPECT_EQ(0, ipc_dev_alarm_raise(25));
    // A marker line proves the viewer was listening when the frame was handled.
    _alarm_parse_type("marker-after-frame", nullptr);
    ASSERT_TRUE(log.wait_contains("marker-after-frame"));
    EXPECT_FALSE(log.any_contains("TYPE=NOSUCHTHING"));
    ipc_dev_alarm_register(record_alarm, nullptr);
    ASSERT_TRUE(marker_delivered());
    EXPECT_EQ(std::vector<int>{kMarker}, g_recorder.codes());
}

TEST_F(AlarmTest, SecondRegistrationKeepsTheFirst)
{
    int first = 0, second = 0;
    ipc_dev_alarm_register(record_alarm, &first);
    EXPECT_EQ(1, ipc_dev_alarm_register([](const char *, const char *, int, void *) { ADD_FAILURE(); }, &second));
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=DISKFULL");
    ASSERT_TRUE(g_recorder.wait_for(1));
    EXPECT_EQ(&first, g_recorder.seen()[0].user);
    // After a clear a new registration takes effect.
    ipc_dev_alarm_clear();
    ipc_dev_alarm_register(record_alarm, &second);
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=DISKFULL");
    ASSERT_TRUE(g_recorder.wait_for(2));
    EXPECT_EQ(&second, g_recorder.seen()[1].user);
}

TEST_F(AlarmTest, RaisedCodeComesWithoutDeviceTexts)
{
    int user = 0;
    ipc_dev_alarm_register(record_alarm, &user);
    EXPECT_EQ(0, ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH));
    ASSERT_TRUE(g_recorder.wait_for(1));
    const Delivered d = g_recorder.seen()[0];
    EXPECT_TRUE(d.null_texts);
    EXPECT_EQ(25, d.code);
    EXPECT_EQ(&user, d.user);
}

// Session threads deliver while the application registers and clears: every call must see
// a callback together with its own user value, never one half of a cleared pair.
std::atomic<int> g_mismatch{0};
std::atomic<int> g_calls{0};
int g_userA = 0, g_userB = 0;
void callback_a(const char *, const char *, int, void *u)
{
    g_calls++;
    if (u != &g_userA)
        g_mismatch++;
}
void callback_b(const char *, const char *, int, void *u)
{
    g_calls++;
    if (u != &g_userB)
        g_mismatch++;
}

TEST_F(AlarmTest, ClearWhileDeliveringNeverSplitsThePair)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; i++) {
        senders.emplace_back([&] {
            while (!stop)
                ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=MOTIONDETECT");
        });
    }
    for (int i = 0; i < 20000; i++) {
        ipc_dev_alarm_register((i & 1) ? callback_a : callback_b, (i & 1) ? &g_userA : &g_userB);
        ipc_dev_alarm_clear();
    }
    stop = true;
    for (auto &t : senders)
        t.join();
    EXPECT_EQ(0, g_mismatch.load());
}

// A callback held until the test lets it go; counts how many run at once.
struct Held {
    std::mutex lock;
    std::condition_variable changed;
    bool hold = true;
    int inside = 0, most = 0, calls = 0;
    std::vector<int> codes;

    static void callback(const char *, const char *, int code, void *user)
    {
        Held *h = static_cast<Held *>(user);
        std::unique_lock<std::mutex> g(h->lock);
        h->calls++;
        h->codes.push_back(code);
        h->most = std::max(h->most, ++h->inside);
        h->changed.notify_all();
        h->changed.wait(g, [h] { return !h->hold; });
        h->inside--;
        h->changed.notify_all();
    }
    bool wait_calls(int n)
    {
        std::unique_lock<std::mutex> g(lock);
        return changed.wait_for(g, kEventLimit, [&] { return calls >= n; });
    }
    void release()
    {
        std::lock_guard<std::mutex> g(lock);
        hold = false;
        changed.notify_all();
    }
    // Registered, held in a motion alarm, with `waiting` alarm inputs queued behind it.
    bool held_with_waiting(int waiting)
    {
        ipc_dev_alarm_register(Held::callback, this);
        ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=MOTIONDETECT");
        if (!wait_calls(1))
            return false;
        for (int i = 0; i < waiting; i++)
            ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=ALARMIN");
        return true;
    }
};

// The thread that reads an alarm only queues it: it returns while the callback still runs.
TEST_F(AlarmTest, TheReaderReturnsWhileTheCallbackRuns)
{
    Held held;
    ASSERT_TRUE(held.held_with_waiting(1));
    EXPECT_EQ(0, ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH));
    held.release();
    ASSERT_TRUE(held.wait_calls(3));
    ipc_dev_alarm_clear();
    EXPECT_EQ((std::vector<int>{4, 5, ALARM_TYPE_CLOUD_AUTH}), held.codes);
    EXPECT_EQ(1, held.most) << "callbacks ran at once";
}

// The application frees its user value once the clear has returned: a delivery that took the
// registration before the clear must be over by then.
std::atomic<bool> g_in_callback{false};
std::atomic<bool> g_release_callback{false};
void slow_callback(const char *, const char *, int, void *)
{
    g_in_callback = true;
    while (!g_release_callback)
        std::this_thread::yield();
}

TEST_F(AlarmTest, ClearReturnsOnlyAfterRunningDeliveries)
{
    g_in_callback = false;
    g_release_callback = false;
    ipc_dev_alarm_register(slow_callback, nullptr);
    std::thread session([] { ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=MOTIONDETECT"); });
    while (!g_in_callback)
        std::this_thread::yield();
    std::atomic<bool> cleared{false};
    std::thread app([&] {
        ipc_dev_alarm_clear();
        cleared = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(cleared.load()) << "the clear returned while the callback still ran";
    g_release_callback = true;
    session.join();
    app.join();
    EXPECT_TRUE(cleared.load());
}

// True once no callback is registered: a frame is then not even decoded, so an unknown text
// logs nothing before the marker line that follows it.
bool registration_gone(vs::test::LogCatcher &log)
{
    static int probes = 0;
    const std::string probe = "TYPE=PROBE-" + std::to_string(++probes);
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", probe.c_str());
    const std::string marker = "probe marker " + std::to_string(probes);
    _alarm_parse_type(marker.c_str(), nullptr);
    return log.wait_contains(marker) && !log.any_contains(probe);
}

// The alarms still waiting when the clear comes are never delivered, to the next
// registration neither.
TEST_F(AlarmTest, ClearDropsTheAlarmsStillWaiting)
{
    vs::test::LogCatcher log("ipc-dev-alarm-test");
    Held held;
    ASSERT_TRUE(held.held_with_waiting(3));
    std::thread app([] { ipc_dev_alarm_clear(); });
    EXPECT_TRUE(wait_until([&] { return registration_gone(log); }));
    // Registered again while the clear still waits for the callback: what waited before the
    // clear must not reach the new registration.
    ipc_dev_alarm_register(record_alarm, nullptr);
    held.release();
    app.join();
    ASSERT_TRUE(marker_delivered());
    EXPECT_EQ(1, held.calls) << "alarms queued before the clear were delivered after it";
    EXPECT_EQ(std::vector<int>{kMarker}, g_recorder.codes());
}

// Holds the thread that reads an alarm after it was decoded, before it is queued.
struct DecodedHold {
    std::mutex lock;
    std::condition_variable changed;
    bool decoded = false, release = false, neverReleased = false;

    static DecodedHold *current;
    static void hook()
    {
        DecodedHold &h = *current;
        std::unique_lock<std::mutex> g(h.lock);
        h.decoded = true;
        h.changed.notify_all();
        if (!h.changed.wait_for(g, kEventLimit, [&] { return h.release; }))
            h.neverReleased = true;
    }
};
DecodedHold *DecodedHold::current = nullptr;

// An alarm decoded for the registration before a clear and queued only after the clear and
// a new registration belongs to the cleared one: the new registration never gets it.
TEST_F(AlarmTest, AnAlarmReadBeforeTheClearIsNotDeliveredToTheNextRegistration)
{
    DecodedHold hold;
    DecodedHold::current = &hold;
    ipc_dev_alarm_set_decoded_hook(&DecodedHold::hook);
    ipc_dev_alarm_register(record_alarm, &g_userA);
    std::thread reader([] { ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=MOTIONDETECT"); });
    {
        std::unique_lock<std::mutex> g(hold.lock);
        EXPECT_TRUE(hold.changed.wait_for(g, kEventLimit, [&] { return hold.decoded; }))
            << "the reading thread never decoded the alarm";
    }
    ipc_dev_alarm_set_decoded_hook(nullptr);
    ipc_dev_alarm_clear();
    ipc_dev_alarm_register(record_alarm, &g_userB);
    {
        std::lock_guard<std::mutex> g(hold.lock);
        hold.release = true;
        hold.changed.notify_all();
    }
    reader.join();
    EXPECT_FALSE(hold.neverReleased) << "the reading thread was held until the limit";
    ASSERT_TRUE(marker_delivered()) << "the marker never came";
    EXPECT_EQ(std::vector<int>{kMarker}, g_recorder.codes()) << "an alarm read before the clear was delivered after it";
}

// A callback may clear the registration itself without waiting for its own delivery; what
// was queued behind it is dropped.
void clearing_callback(const char *, const char *, int code, void *)
{
    ipc_dev_alarm_clear();
    g_recorder.add(nullptr, nullptr, code, nullptr);
}

TEST_F(AlarmTest, CallbackMayClearItself)
{
    ipc_dev_alarm_register(clearing_callback, nullptr);
    ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    if (!g_recorder.wait_for(1)) {
        ADD_FAILURE() << "the clear from inside the callback waits for that callback";
        _exit(1);  // the delivery thread is stuck for good
    }
    ipc_dev_alarm_register(record_alarm, nullptr);
    ASSERT_TRUE(marker_delivered());
    EXPECT_EQ((std::vector<int>{ALARM_TYPE_CLOUD_AUTH, kMarker}), g_recorder.codes());
}

// An alarm raised from inside the callback (a handler whose call makes the cloud layer raise
// code 25) waits for its turn: it is never delivered inside the running one.
void raising_callback(const char *, const char *, int code, void *)
{
    static std::atomic<int> depth{0};
    const int inside = ++depth;
    if (code == 4)
        ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    g_recorder.add(nullptr, nullptr, inside == 1 ? code : -inside, nullptr);
    --depth;
}

TEST_F(AlarmTest, AnAlarmRaisedInsideTheCallbackComesAfterIt)
{
    ipc_dev_alarm_register(raising_callback, nullptr);
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=MOTIONDETECT");
    ASSERT_TRUE(g_recorder.wait_for(2));
    EXPECT_EQ((std::vector<int>{4, ALARM_TYPE_CLOUD_AUTH}), g_recorder.codes());
}

// Inside the callback the thread counts as inside a delivery, so the calls refused inside
// callbacks are refused there.
TEST_F(AlarmTest, TheCallbackRunsInsideADelivery)
{
    static std::atomic<int> inside{-1};
    ipc_dev_alarm_register([](const char *, const char *, int, void *) { inside = vex::InDelivery() ? 1 : 0; },
                           nullptr);
    ipc_dev_alarm_raise(ALARM_TYPE_CLOUD_AUTH);
    EXPECT_TRUE(wait_until([] { return inside.load() >= 0; }));
    EXPECT_EQ(1, inside.load());
}

// A flood of alarms while the callback is held: the queue keeps 1024, drops the rest with
// one line, and counts them once there is room again.
TEST_F(AlarmTest, AFloodIsCutAtTheQueuesBound)
{
    vs::test::LogCatcher log("ipc-dev-alarm-test");
    Held held;
    ASSERT_TRUE(held.held_with_waiting(1024 + 10));
    held.release();
    ASSERT_TRUE(held.wait_calls(1 + 1024));
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=VIDEOLOSS");
    ASSERT_TRUE(held.wait_calls(1 + 1024 + 1));
    // Both lines come from the calls of this thread, before they returned.
    EXPECT_EQ(1u, log.count_containing("10 alarms dropped while the alarm queue was full"));
    ipc_dev_alarm_clear();
    EXPECT_EQ(1 + 1024 + 1, held.calls);
    EXPECT_EQ(2, held.codes.back());
    EXPECT_EQ(1u, log.count_containing("alarm queue full (1024 waiting): alarm 5 dropped"));
}

// A flood's drop count is said at the shutdown and starts afresh at the next start: the first
// alarm of the new start reports no drops of the SDK's earlier life.
TEST_F(AlarmTest, TheDropCountStartsAfreshAtEachStart)
{
    vs::test::LogCatcher log("ipc-dev-alarm-test");
    Held held;
    ASSERT_TRUE(held.held_with_waiting(1024 + 7));
    std::thread shutdown([] {
        vex::CloseGate();
        ipc_dev_alarm_end_deliveries();
    });
    EXPECT_TRUE(wait_until([] { return vex::ClosingWaitsForPasses(); }));
    held.release();
    shutdown.join();
    EXPECT_EQ(1u, log.count_containing("7 alarms dropped while the alarm queue was full"));
    vex::OpenGate();
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=DISKFULL");
    ASSERT_TRUE(held.wait_calls(2)) << "the first alarm of the new start never came";
    ipc_dev_alarm_clear();
    EXPECT_EQ(1u, log.count_containing("alarms dropped while the alarm queue was full"))
        << "the new start reported drops of the last one";
}

// The SDK's shutdown: it waits for the callback under way (the gate's close), then the
// delivery thread ends with the alarms still waiting, and none is queued until the next start.
TEST_F(AlarmTest, TheShutdownWaitsForTheCallbackAndLeavesNoThread)
{
    Held held;
    ASSERT_TRUE(held.held_with_waiting(1));
    std::atomic<bool> closed{false};
    std::thread shutdown([&] {
        vex::CloseGate();
        closed = true;
        ipc_dev_alarm_end_deliveries();
    });
    EXPECT_TRUE(wait_until([] { return vex::ClosingWaitsForPasses(); }));
    EXPECT_FALSE(closed.load());
    held.release();
    shutdown.join();
    EXPECT_EQ(0, threads_named("alarmDeliver"));
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=VIDEOLOSS");
    EXPECT_EQ(0, threads_named("alarmDeliver")) << "an alarm of the shut-down SDK made the thread again";
    vex::OpenGate();
    ipc_dev_alarm_on_frame("CAM", "10.0.0.1", "TYPE=DISKFULL");
    ASSERT_TRUE(held.wait_calls(2));
    ipc_dev_alarm_clear();
    EXPECT_EQ((std::vector<int>{4, 9}), held.codes);
    EXPECT_EQ(1, threads_named("alarmDeliver"));
}

}  // namespace
