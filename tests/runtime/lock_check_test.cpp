// The lock check: this program is linked with its wraps, so its own locks count as the
// SDK's do. Every kind of lock the SDK takes is counted until released; a caller's
// callback entered with one held, and a wait for another thread with one held, abort with
// a message that names the delivery or the wait and the count. So does a callback entered
// on a thread marked for none, as the RTSP client marks its session threads.
#include <pthread.h>
#include <uv.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include <gtest/gtest.h>

#include "delivery_gate.h"
#include "lock_check.h"
#include "vs_rtsp_client.h"
#include "vs_scheduler.h"

namespace {

using namespace std::chrono_literals;

struct LockKind {
    const char *name;
    std::function<void()> take, give;
};

TEST(LockCheck, EveryKindOfLockIsCountedUntilItIsReleased)
{
    std::mutex m;
    std::recursive_mutex rm;
    std::shared_mutex sm;
#if !defined(VS_THREAD_SANITIZER)
    std::timed_mutex tm;
#endif
    pthread_mutex_t pm = PTHREAD_MUTEX_INITIALIZER;
    pthread_rwlock_t prw = PTHREAD_RWLOCK_INITIALIZER;
    uv_mutex_t um;
    uv_rwlock_t urw;
    ASSERT_EQ(uv_mutex_init(&um), 0);
    ASSERT_EQ(uv_rwlock_init(&urw), 0);
    const LockKind kinds[] = {
        {"std::mutex", [&] { m.lock(); }, [&] { m.unlock(); }},
        {"std::mutex::try_lock", [&] { ASSERT_TRUE(m.try_lock()); }, [&] { m.unlock(); }},
        {"std::recursive_mutex", [&] { rm.lock(); }, [&] { rm.unlock(); }},
        {"std::shared_mutex shared", [&] { sm.lock_shared(); }, [&] { sm.unlock_shared(); }},
        {"std::shared_mutex", [&] { sm.lock(); }, [&] { sm.unlock(); }},
#if !defined(VS_THREAD_SANITIZER)  // ThreadSanitizer does not see pthread_mutex_clocklock
        {"std::timed_mutex::try_lock_for", [&] { ASSERT_TRUE(tm.try_lock_for(1s)); }, [&] { tm.unlock(); }},
#endif
        {"pthread_mutex", [&] { pthread_mutex_lock(&pm); }, [&] { pthread_mutex_unlock(&pm); }},
        {"pthread_rwlock read", [&] { pthread_rwlock_rdlock(&prw); }, [&] { pthread_rwlock_unlock(&prw); }},
        {"pthread_rwlock write", [&] { pthread_rwlock_wrlock(&prw); }, [&] { pthread_rwlock_unlock(&prw); }},
        {"uv_mutex", [&] { uv_mutex_lock(&um); }, [&] { uv_mutex_unlock(&um); }},
        {"uv_mutex_trylock", [&] { ASSERT_EQ(uv_mutex_trylock(&um), 0); }, [&] { uv_mutex_unlock(&um); }},
        {"uv_rwlock read", [&] { uv_rwlock_rdlock(&urw); }, [&] { uv_rwlock_rdunlock(&urw); }},
        {"uv_rwlock write", [&] { uv_rwlock_wrlock(&urw); }, [&] { uv_rwlock_wrunlock(&urw); }},
    };
    for (const LockKind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_EQ(vex::SdkLocksHeld(), 0);
        kind.take();
        EXPECT_EQ(vex::SdkLocksHeld(), 1);
        kind.give();
        EXPECT_EQ(vex::SdkLocksHeld(), 0);
    }
    uv_rwlock_destroy(&urw);
    uv_mutex_destroy(&um);
}

TEST(LockCheck, ALockNotTakenIsNotCountedAndReleasesMayComeInAnyOrder)
{
    pthread_mutex_t a = PTHREAD_MUTEX_INITIALIZER, b = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&a);
    EXPECT_NE(pthread_mutex_trylock(&a), 0);
    EXPECT_EQ(vex::SdkLocksHeld(), 1);
    pthread_mutex_lock(&b);
    pthread_mutex_unlock(&a);
    EXPECT_EQ(vex::SdkLocksHeld(), 1);
    pthread_mutex_unlock(&b);
    EXPECT_EQ(vex::SdkLocksHeld(), 0);
}

TEST(LockCheck, ACallOutWithoutALockCallsTheFunction)
{
    int got = 0;
    vex::CallOut("a test's fnEvent", nullptr, [](int code, int *out) { *out = code; }, 7, &got);
    EXPECT_EQ(got, 7);
}

// A condition wait releases its mutex while it sleeps: the count keeps it, and the wait is
// no break. Nor is a call asked on a scheduler's own thread, which runs at once.
TEST(LockCheck, AConditionWaitOnItsOwnMutexAndANestedRunPass)
{
    std::mutex m;
    std::condition_variable cv;
    bool ready = false;
    std::thread notifier([&] {
        std::lock_guard<std::mutex> hold(m);
        ready = true;
        cv.notify_all();
    });
    {
        std::unique_lock<std::mutex> hold(m);
        cv.wait(hold, [&] { return ready; });
        EXPECT_EQ(vex::SdkLocksHeld(), 1);
    }
    notifier.join();

    vs_scheduler_t *s = vs_create_scheduler("lock-check");
    ASSERT_NE(s, nullptr);
    struct Nested {
        vs_scheduler_t *s = nullptr;
        std::mutex lock;
        bool ran = false;
    } nested;
    nested.s = s;
    ASSERT_EQ(vs_run_function(
                  s,
                  [](void *u) {
                      auto *n = static_cast<Nested *>(u);
                      std::lock_guard<std::mutex> hold(n->lock);
                      vs_run_function(n->s, [](void *v) { *static_cast<bool *>(v) = true; }, &n->ran, 1);
                  },
                  &nested, 1),
              0);
    EXPECT_TRUE(nested.ran);
    EXPECT_EQ(vs_delete_scheduler(s), 0);
}

// Once the gate is closed and no delivery is under way no thread calls back: a wait then
// is no break (the SDK's shutdown holds its layers' locks while it ends their threads).
TEST(LockCheck, AWaitWhileNothingCanCallBackPasses)
{
    vex::CloseGate();
    std::mutex m;
    std::thread t([] {});
    {
        std::lock_guard<std::mutex> hold(m);
        t.join();
    }
    vex::OpenGate();
}

// A delivery knocking at the closed gate is counted for a moment before it is refused: it
// calls nothing back, and a wait beside it is no break.
TEST(LockCheck, DeliveriesRefusedByTheClosedGateLetWaitsPass)
{
    vex::CloseGate();
    std::atomic<bool> stop{false};
    std::atomic<long> refused{0};
    std::thread knocker([&] {
        while (!stop.load()) {
            vex::GatePass pass(vex::PassKind::Delivery);
            if (!pass)
                refused++;
        }
    });
    long mayRun = 0;
    while (refused.load() < 200000)
        mayRun += vex::DeliveriesMayRun();
    stop = true;
    knocker.join();
    vex::OpenGate();
    EXPECT_EQ(mayRun, 0);
}

// What each death test does in its child.
void CallOutWithALockHeld()
{
    std::mutex m;
    std::lock_guard<std::mutex> hold(m);
    vex::CallOut("a test's fnVideo", nullptr, [] {});
}

void CallOutWithTwoLocksHeld()
{
    std::mutex m;
    std::shared_mutex sm;
    std::lock_guard<std::mutex> hold(m);
    std::shared_lock<std::shared_mutex> shared(sm);
    vex::CallOut("a test's fnVideo", nullptr, [] {});
}

void RunOnAnotherSchedulerWithALockHeld()
{
    vs_scheduler_t *s = vs_create_scheduler("lock-check");
    std::mutex m;
    std::lock_guard<std::mutex> hold(m);
    vs_run_function(s, [](void *) {}, nullptr, 1);
}

void WaitOnAConditionWithAnotherLockHeld()
{
    std::mutex other, m;
    std::condition_variable cv;
    std::lock_guard<std::mutex> held(other);
    std::unique_lock<std::mutex> hold(m);
    cv.wait_for(hold, 1ms);
}

void JoinWithALockHeld()
{
    std::thread t([] {});
    pthread_mutex_t m = PTHREAD_MUTEX_INITIALIZER;
    pthread_mutex_lock(&m);
    t.join();
}

void CallOutOnAMarkedThread()
{
    vex::MarkNoCallbackThread("a test's marked thread");
    vex::CallOut("a test's fnEvent", nullptr, [] {});
}

// A session whose connection is refused reports its error on its session thread, where the
// report hands on to a caller's function.
void CallOutFromAnRtspSessionsError()
{
    ASSERT_EQ(0, rtsp_client_lib_init(1));
    static std::atomic<bool> calledOut{false};
    auto onError = [](void *, rtsp_client_error) {
        vex::CallOut("a test's fnEvent", nullptr, [] {});
        calledOut = true;
    };
    VRTSPCliSession *s = rtsp_client_create_session(nullptr, onError, nullptr);
    ASSERT_NE(nullptr, s);
    // Port 1 of the loopback: nothing listens there.
    rtsp_client_open_session(s, "rtsp://127.0.0.1:1/none", "", "", RTSP_CLIENT_TRANSPORT_TCP);
    // Without the abort the function returns, and the program goes on living.
    for (int i = 0; i < 6000 && !calledOut; i++)
        std::this_thread::sleep_for(10ms);
}

class LockCheckDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(LockCheckDeathTest, ACallbackEnteredWithALockHeldAborts)
{
    EXPECT_DEATH(CallOutWithALockHeld(), "lock check: a test's fnVideo entered holding 1 SDK lock\\(s\\)");
}

TEST_F(LockCheckDeathTest, ACallbackEnteredWithTwoLocksHeldAbortsCountingBoth)
{
    EXPECT_DEATH(CallOutWithTwoLocksHeld(), "lock check: a test's fnVideo entered holding 2 SDK lock\\(s\\)");
}

TEST_F(LockCheckDeathTest, AWaitForAnotherSchedulerWithALockHeldAborts)
{
    EXPECT_DEATH(RunOnAnotherSchedulerWithALockHeld(),
                 "lock check: vs_run_function with wait waits for another thread holding 1 SDK lock\\(s\\)");
}

TEST_F(LockCheckDeathTest, AConditionWaitWithAnotherLockHeldAborts)
{
    EXPECT_DEATH(WaitOnAConditionWithAnotherLockHeld(),
                 "lock check: a condition wait waits for another thread holding 1 SDK lock\\(s\\)");
}

TEST_F(LockCheckDeathTest, AJoinWithALockHeldAborts)
{
    EXPECT_DEATH(JoinWithALockHeld(), "lock check: a thread join waits for another thread holding 1 SDK lock\\(s\\)");
}

TEST_F(LockCheckDeathTest, ACallbackEnteredOnAThreadMarkedForNoneAborts)
{
    EXPECT_DEATH(CallOutOnAMarkedThread(),
                 "lock check: a test's fnEvent entered on a test's marked thread, which no callback may run on");
}

TEST_F(LockCheckDeathTest, ACallbackEnteredOnAnRtspSessionThreadAborts)
{
    EXPECT_DEATH(CallOutFromAnRtspSessionsError(),
                 "lock check: a test's fnEvent entered on an RTSP client session thread, which no callback may run on");
}

}  // namespace
