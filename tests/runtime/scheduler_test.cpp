// Scheduler behaviour: thread affinity, timers, readers, queued functions, deletes that
// race other commands, and commands that arrive after the stop.
#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "log_catcher.h"
#include "runtime_test_util.h"
#include "vs_scheduler.h"

namespace {

using namespace std::chrono_literals;

struct SchedulerTest : rt::SchedulerFixture {
    // Runs fn on the scheduler thread and waits for it.
    template <class F>
    void on_loop(F fn) {
        auto call = [](void *u) { (*static_cast<F *>(u))(); };
        ASSERT_EQ(vs_run_function(s, call, &fn, 1), 0);
    }
    // Blocks the scheduler thread until the returned gate opens.
    void block_loop(rt::Gate &release) {
        ASSERT_EQ(vs_run_function(s, [](void *u) { static_cast<rt::Gate *>(u)->wait(); }, &release, 0), 0);
    }
};

void count_cb(void *u) { static_cast<std::atomic<int> *>(u)->fetch_add(1); }

TEST_F(SchedulerTest, OneShotTimerFiresOnceAndStaysUntilDeleted) {
    std::atomic<int> fired{0};
    vs_timer_t *t = vs_create_timer(s, 0, 0, count_cb, &fired);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(rt::eventually([&] { return fired.load() == 1; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(fired.load(), 1);
    EXPECT_EQ(vs_delete_timer(t), 0);
}

TEST_F(SchedulerTest, WaitingDeleteMeansTheCallbackNeverRunsAgain) {
    struct State {
        std::atomic<int> calls{0};
        std::atomic<bool> deleted{false};
        std::atomic<int> late{0};
    } st;
    auto cb = [](void *u) {
        State *p = static_cast<State *>(u);
        if (p->deleted.load())
            p->late++;
        p->calls++;
    };
    vs_timer_t *t = vs_create_timer(s, 1, 1, cb, &st);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(rt::eventually([&] { return st.calls.load() >= 3; }));
    ASSERT_EQ(vs_delete_timer(t), 0);
    st.deleted = true;
    on_loop([] {});  // a full loop turn after the return
    std::this_thread::sleep_for(10ms);
    on_loop([] {});
    EXPECT_EQ(st.late.load(), 0);
}

TEST_F(SchedulerTest, ArgumentsAreRefusedAndFailedCreateStoresNull) {
    vs_timer_t *t = reinterpret_cast<vs_timer_t *>(0x1);
    EXPECT_EQ(vs_create_timer_r(s, -1, 0, count_cb, nullptr, &t), -1);
    EXPECT_EQ(t, nullptr);
    t = reinterpret_cast<vs_timer_t *>(0x1);
    EXPECT_EQ(vs_create_timer_r(s, 0, -5, count_cb, nullptr, &t), -1);
    EXPECT_EQ(t, nullptr);
    EXPECT_EQ(vs_create_timer_r(nullptr, 0, 0, count_cb, nullptr, &t), -1);
    EXPECT_EQ(vs_create_timer_r(s, 0, 0, nullptr, nullptr, &t), -1);
    vs_reader_t *r = reinterpret_cast<vs_reader_t *>(0x1);
    EXPECT_EQ(vs_create_reader_r(s, -1, 1, [](int, int, void *) {}, nullptr, &r), -1);
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(vs_run_function(nullptr, count_cb, nullptr, 1), -1);
    EXPECT_EQ(vs_run_function(s, nullptr, nullptr, 1), -1);
    EXPECT_EQ(vs_delete_timer(nullptr), -1);
    EXPECT_EQ(vs_delete_reader(nullptr), -1);
    EXPECT_EQ(vs_modify_timer_time(nullptr, 5), -1);
    EXPECT_EQ(vs_modify_reader_event(nullptr, 1), -1);
    EXPECT_EQ(vs_delete_scheduler(nullptr), -1);
    EXPECT_EQ(vs_dump_scheduler(nullptr), -1);
    EXPECT_EQ(vs_dbg_on(nullptr), -1);
    EXPECT_EQ(vs_dbg_off(nullptr), -1);
}

TEST_F(SchedulerTest, SecondDeleteOfATimerIsRefused) {
    std::atomic<int> fired{0};
    vs_timer_t *t = vs_create_timer(s, 1000, 0, count_cb, &fired);
    ASSERT_NE(t, nullptr);
    // Both deletes are queued while the loop is blocked, so the record still exists.
    rt::Gate release;
    block_loop(release);
    std::atomic<int> done{0};
    EXPECT_EQ(vs_delete_timer_async(t, count_cb, &done), 0);
    EXPECT_EQ(vs_delete_timer_async(t, count_cb, &done), -1);
    EXPECT_EQ(vs_modify_timer_time(t, 50), -1) << "a modify on a deleting timer is refused";
    release.open();
    ASSERT_TRUE(rt::eventually([&] { return done.load() == 1; }));
    EXPECT_EQ(fired.load(), 0);
}

TEST_F(SchedulerTest, ModifyTimerTime) {
    std::atomic<int> fired{0};
    vs_timer_t *t = vs_create_timer(s, 5, 5, count_cb, &fired);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(vs_modify_timer_time(t, 5), 0) << "unchanged interval";
    ASSERT_TRUE(rt::eventually([&] { return fired.load() >= 2; }));
    // 0 keeps the pending expiry and stops repeating after it.
    int seen = -1;
    on_loop([&] {
        EXPECT_EQ(vs_modify_timer_time(t, 0), 0);
        seen = fired.load();
    });
    ASSERT_TRUE(rt::eventually([&] { return fired.load() == seen + 1; }));
    std::this_thread::sleep_for(40ms);
    EXPECT_EQ(fired.load(), seen + 1);
    // A new interval restarts it.
    EXPECT_EQ(vs_modify_timer_time(t, 2), 0);
    ASSERT_TRUE(rt::eventually([&] { return fired.load() >= seen + 3; }));
    EXPECT_EQ(vs_delete_timer(t), 0);
}

TEST_F(SchedulerTest, TimerDeletedInsideItsOwnCallback) {
    struct State {
        vs_timer_t *t = nullptr;
        std::atomic<int> calls{0};
        int delete_rc = 1;
        int second_rc = 1;
    } st;
    auto cb = [](void *u) {
        State *p = static_cast<State *>(u);
        p->calls++;
        p->delete_rc = vs_delete_timer(p->t);  // own thread: at once, no wait
        p->second_rc = vs_delete_timer(p->t);
    };
    // The caller's copy of the handle is stored before the timer can first fire.
    ASSERT_EQ(vs_create_timer_r(s, 0, 1, cb, &st, &st.t), 0);
    ASSERT_TRUE(rt::eventually([&] { return st.calls.load() == 1; }));
    on_loop([] {});
    EXPECT_EQ(st.delete_rc, 0);
    EXPECT_EQ(st.second_rc, -1);
    std::this_thread::sleep_for(10ms);
    EXPECT_EQ(st.calls.load(), 1);
}

// A modify waiting in the queue behind a delete made on the scheduler thread is answered
// with a failure instead of being left blocked or run on the freed record; one that comes
// after the delete is refused. The scheduler thread stays blocked after the delete until
// the modifier has its answer, so the record cannot be freed under it.
TEST_F(SchedulerTest, ModifyQueuedBehindAnOwnThreadDeleteFailsInsteadOfHanging) {
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> fired{0};
        vs_timer_t *t = vs_create_timer(s, 1000, 1000, count_cb, &fired);
        ASSERT_NE(t, nullptr);
        struct Ctx {
            vs_timer_t *t;
            rt::Gate go, modifier_done;
            int delete_rc = 1;
        } ctx;
        ctx.t = t;
        auto del = [](void *u) {
            Ctx *c = static_cast<Ctx *>(u);
            c->go.wait();
            c->delete_rc = vs_delete_timer(c->t);
            c->modifier_done.wait();
        };
        ASSERT_EQ(vs_run_function(s, del, &ctx, 0), 0);
        int modify_rc = 0;
        std::thread modifier([&] { modify_rc = vs_modify_timer_time(t, 7 + round % 3); });
        if (round % 2)
            std::this_thread::sleep_for(std::chrono::microseconds(500));  // mostly queued first
        ctx.go.open();
        modifier.join();
        ctx.modifier_done.open();
        EXPECT_EQ(modify_rc, -1);
        on_loop([] {});
        EXPECT_EQ(ctx.delete_rc, 0);
    }
}

TEST_F(SchedulerTest, RunFunctionOrderAndWaiting) {
    std::vector<int> order;
    struct Item {
        std::vector<int> *order;
        int n;
    };
    std::vector<Item> items;
    for (int i = 0; i < 100; ++i)
        items.push_back({&order, i});
    for (auto &it : items)
        ASSERT_EQ(vs_run_function(s, [](void *u) { auto *p = static_cast<Item *>(u); p->order->push_back(p->n); },
                                  &it, 0),
                  0);
    bool ran = false;
    ASSERT_EQ(vs_run_function(s, [](void *u) { *static_cast<bool *>(u) = true; }, &ran, 1), 0);
    EXPECT_TRUE(ran) << "a waiting call returns after the function has run";
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    // On its own thread the function runs at once, inside the call.
    on_loop([&] {
        bool inner = false;
        EXPECT_EQ(vs_run_function(s, [](void *u) { *static_cast<bool *>(u) = true; }, &inner, 0), 0);
        EXPECT_TRUE(inner);
        EXPECT_TRUE(vs_scheduler_is_self(s));
    });
    EXPECT_FALSE(vs_scheduler_is_self(s));
}

TEST_F(SchedulerTest, DeleteFromOwnThreadIsRefusedAndSchedulerKeepsRunning) {
    vs::test::LogCatcher log("scheduler-test");
    int rc = 0;
    on_loop([&] { rc = vs_delete_scheduler(s); });
    EXPECT_EQ(rc, -1);
    EXPECT_TRUE(log.wait_contains("cann't delete scheduler in self thread callback"));
    bool ran = false;
    EXPECT_EQ(vs_run_function(s, [](void *u) { *static_cast<bool *>(u) = true; }, &ran, 1), 0);
    EXPECT_TRUE(ran);
}

TEST(SchedulerLifecycle, NameIsCutTo31Characters) {
    vs::test::LogCatcher log("scheduler-test");
    vs_scheduler_t *s = vs_create_scheduler("0123456789012345678901234567890123456789");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(vs_delete_scheduler(s), 0);
    EXPECT_TRUE(log.wait_contains("schername:0123456789012345678901234567890!"));
}

// Start and stop lines go to the log call only: a program that chose no terminal levels
// sees nothing on its own streams.
TEST(SchedulerLifecycle, StartAndStopPrintNothingByDefault) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    vs_scheduler_t *s = vs_create_scheduler("quiet");
    ASSERT_NE(s, nullptr);
    bool ran = false;
    EXPECT_EQ(vs_run_function(s, [](void *u) { *static_cast<bool *>(u) = true; }, &ran, 1), 0);
    EXPECT_EQ(vs_delete_scheduler(s), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(ran);
}

// Timers and readers the users left are closed and freed by the stop (the leak checker
// of the sanitizer build sees any that are not), and async deletes still queued at the
// stop complete with their callbacks.
TEST(SchedulerLifecycle, StopClosesLeftoversAndFinishesQueuedDeletes) {
    vs_scheduler_t *s = vs_create_scheduler("leftovers");
    ASSERT_NE(s, nullptr);
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::atomic<int> fired{0};
    for (int i = 0; i < 5; ++i)
        ASSERT_NE(vs_create_timer(s, 1000, 1000, count_cb, &fired), nullptr);
    ASSERT_NE(vs_create_reader(s, fds[0], VS_EV_READ, [](int, int, void *) {}, nullptr), nullptr);
    vs_timer_t *t = vs_create_timer(s, 1000, 0, count_cb, &fired);
    ASSERT_NE(t, nullptr);
    rt::Gate release;
    ASSERT_EQ(vs_run_function(s, [](void *u) { static_cast<rt::Gate *>(u)->wait(); }, &release, 0), 0);
    std::atomic<int> done{0};
    ASSERT_EQ(vs_delete_timer_async(t, count_cb, &done), 0);
    std::thread stopper([&] { EXPECT_EQ(vs_delete_scheduler(s), 0); });
    std::this_thread::sleep_for(5ms);
    release.open();
    stopper.join();
    EXPECT_EQ(done.load(), 1);
    EXPECT_EQ(fired.load(), 0);
    close(fds[0]);
    close(fds[1]);
}

// Calls that reach a scheduler once its stop is queued are refused at once with -1 (a
// failed create stores null), even while the scheduler thread is still busy; none of
// them waits. Work queued before the stop still runs.
TEST(SchedulerLifecycle, CallsAfterTheStopAreRefused) {
    vs_scheduler_t *s = vs_create_scheduler("stopping");
    ASSERT_NE(s, nullptr);
    std::atomic<int> fired{0};
    vs_timer_t *t = vs_create_timer(s, 1000, 1000, count_cb, &fired);
    ASSERT_NE(t, nullptr);
    rt::Gate release;
    ASSERT_EQ(vs_run_function(s, [](void *u) { static_cast<rt::Gate *>(u)->wait(); }, &release, 0), 0);
    std::atomic<int> before{0};
    ASSERT_EQ(vs_run_function(s, count_cb, &before, 0), 0);
    std::thread stopper([&] { EXPECT_EQ(vs_delete_scheduler(s), 0); });
    // The scheduler thread is blocked, so the record lives until the gate opens.
    std::atomic<int> probes{0};
    ASSERT_TRUE(rt::eventually([&] { return vs_run_function(s, count_cb, &probes, 0) == -1; }));
    std::atomic<int> ran{0};
    EXPECT_EQ(vs_run_function(s, count_cb, &ran, 1), -1);
    vs_timer_t *late = reinterpret_cast<vs_timer_t *>(0x1);
    EXPECT_EQ(vs_create_timer_r(s, 0, 0, count_cb, &ran, &late), -1);
    EXPECT_EQ(late, nullptr);
    EXPECT_EQ(vs_modify_timer_time(t, 5), -1);
    EXPECT_EQ(vs_dump_scheduler(s), -1);
    release.open();
    stopper.join();
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(before.load(), 1);
}

// ---- readers ------------------------------------------------------------------------

struct ReaderTest : SchedulerTest {
    int fds[2] = {-1, -1};
    void SetUp() override {
        SchedulerTest::SetUp();
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
    }
    void TearDown() override {
        SchedulerTest::TearDown();
        for (int fd : fds)
            if (fd >= 0)
                close(fd);
    }
};

struct ReadState {
    std::atomic<int> calls{0};
    std::atomic<int> last_events{-1};
    std::atomic<int> bytes{0};
};

void read_cb(int fd, int events, void *u) {
    ReadState *st = static_cast<ReadState *>(u);
    st->last_events = events;
    if (events & VS_EV_READ) {
        char buf[64];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0)
            st->bytes += (int)n;
    }
    st->calls++;
}

TEST_F(ReaderTest, ReadableAndNormalisedEvents) {
    ReadState st;
    vs_reader_t *r = vs_create_reader(s, fds[0], 0, read_cb, &st);
    ASSERT_NE(r, nullptr);
    // Events 0 were watched as readable + disconnect, so asking for readable is no change.
    EXPECT_EQ(vs_modify_reader_event(r, VS_EV_READ), -1);
    EXPECT_EQ(vs_modify_reader_event(r, VS_EV_DISCONNECT), -1) << "(events & 3) == 0";
    ASSERT_EQ(write(fds[1], "hello", 5), 5);
    ASSERT_TRUE(rt::eventually([&] { return st.bytes.load() == 5; }));
    EXPECT_TRUE(st.last_events.load() & VS_EV_READ);
    // Now watch writability (a socketpair is writable at once).
    ASSERT_EQ(vs_modify_reader_event(r, VS_EV_WRITE), 0);
    ASSERT_TRUE(rt::eventually([&] { return st.last_events.load() & VS_EV_WRITE; }));
    EXPECT_EQ(vs_delete_reader(r), 0);
}

TEST_F(ReaderTest, PeerCloseReportsDisconnect) {
    ReadState st;
    vs_reader_t *r = vs_create_reader(s, fds[0], VS_EV_READ, read_cb, &st);
    ASSERT_NE(r, nullptr);
    close(fds[1]);
    fds[1] = -1;
    ASSERT_TRUE(rt::eventually([&] { return (st.last_events.load() & VS_EV_DISCONNECT) != 0; }));
    EXPECT_EQ(vs_delete_reader(r), 0);
}

TEST_F(ReaderTest, ReaderOnAnUnpollableDescriptorFails) {
    int file = open("/proc/self/stat", O_RDONLY);
    ASSERT_GE(file, 0);
    ReadState st;
    vs_reader_t *r = reinterpret_cast<vs_reader_t *>(0x1);
    vs::test::LogCatcher log("scheduler-test");
    EXPECT_EQ(vs_create_reader_r(s, file, VS_EV_READ, read_cb, &st, &r), -1);
    EXPECT_EQ(r, nullptr);
    int own_rc = 0;
    vs_reader_t *own = reinterpret_cast<vs_reader_t *>(0x1);
    on_loop([&] { own_rc = vs_create_reader_r(s, file, VS_EV_READ, read_cb, &st, &own); });
    EXPECT_LT(own_rc, 0) << "a libuv error on the scheduler's own thread";
    EXPECT_EQ(own, nullptr);
    EXPECT_TRUE(log.wait_contains("init reader:"));
    close(file);
    // The scheduler is unharmed.
    vs_reader_t *ok = vs_create_reader(s, fds[0], VS_EV_READ, read_cb, &st);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(vs_delete_reader(ok), 0);
}

TEST_F(ReaderTest, AsyncDeleteRunsDoneOnTheSchedulerThread) {
    ReadState st;
    vs_reader_t *r = vs_create_reader(s, fds[0], VS_EV_READ, read_cb, &st);
    ASSERT_NE(r, nullptr);
    struct Done {
        vs_scheduler_t *s;
        std::atomic<int> calls{0};
        std::atomic<bool> on_loop{false};
    } done{s};
    ASSERT_EQ(vs_delete_reader_async(r, [](void *u) {
        Done *d = static_cast<Done *>(u);
        d->on_loop = vs_scheduler_is_self(d->s) != 0;
        d->calls++;
    }, &done), 0);
    ASSERT_TRUE(rt::eventually([&] { return done.calls.load() == 1; }));
    EXPECT_TRUE(done.on_loop.load());
    // Data after the delete reaches nobody.
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    on_loop([] {});
    EXPECT_EQ(st.bytes.load(), 0);
}

// ---- wait object and pointer array ------------------------------------------------------

TEST(VsWait, PostBeforeWaitIsKeptAndBitsAreFiltered) {
    vs_wait_t *w = vs_wait_create();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(vs_wait_post(w, 1), 0);
    uint32_t got = 0;
    EXPECT_EQ(vs_wait_for(w, 1, &got), 0);
    EXPECT_EQ(got, 1u);
    std::thread poster([&] {
        std::this_thread::sleep_for(5ms);
        vs_wait_post(w, 4);  // not wanted: the waiter keeps sleeping
        std::this_thread::sleep_for(5ms);
        vs_wait_post(w, 2);
    });
    EXPECT_EQ(vs_wait_for(w, 3, &got), 0);
    EXPECT_EQ(got, 2u);
    poster.join();
    EXPECT_EQ(vs_wait_delete(w), 0);
    EXPECT_EQ(vs_wait_delete(nullptr), -1);
    EXPECT_EQ(vs_wait_post(nullptr, 1), -1);
    EXPECT_EQ(vs_wait_for(nullptr, 1, &got), -1);
}

TEST(PtrArray, InsertRemoveFindGet) {
    ptr_array_t *a = ptr_array_new();
    int x[5];
    EXPECT_EQ(ptr_array_append(a, &x[1]), 1);
    EXPECT_EQ(ptr_array_insert(a, 0, &x[0]), 2);
    EXPECT_EQ(ptr_array_insert(a, 2, &x[3]), 3);
    EXPECT_EQ(ptr_array_insert(a, 2, &x[2]), 4);
    EXPECT_EQ(ptr_array_insert(a, 6, &x[4]), -1) << "index past the count";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(ptr_array_get(a, i), &x[i]);
        EXPECT_EQ(ptr_array_find(a, &x[i]), i);
    }
    EXPECT_EQ(ptr_array_get(a, 4), nullptr) << "index equal to the count";
    EXPECT_EQ(ptr_array_get(a, -1), nullptr);
    EXPECT_EQ(ptr_array_find(a, &x[4]), -1);
    ptr_array_remove(a, 4);
    ptr_array_remove(a, -1);
    EXPECT_EQ(ptr_array_count(a), 4);
    ptr_array_remove(a, 1);
    EXPECT_EQ(ptr_array_get(a, 1), &x[2]);
    ptr_array_remove(a, 0);
    ptr_array_remove(a, 0);
    ptr_array_remove(a, 0);
    EXPECT_EQ(ptr_array_count(a), 0);
    EXPECT_EQ(a->items, nullptr) << "removing the last item frees the block";
    EXPECT_EQ(ptr_array_count(nullptr), 0);
    EXPECT_EQ(ptr_array_get(nullptr, 0), nullptr);
    ptr_array_free(a);
}

}  // namespace
