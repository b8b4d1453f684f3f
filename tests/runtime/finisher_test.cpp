// The finisher: the thread that carries out the ends a thread cannot carry out itself (an
// owner ended from inside its own scheduler's callback).
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_test_util.h"
#include "thread_names.h"
#include "vs_finisher.h"

namespace {

using namespace std::chrono_literals;

long this_tid() { return static_cast<long>(syscall(SYS_gettid)); }

bool thread_alive(long tid) { return access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0; }

struct Log {
    std::mutex lock;
    std::vector<int> order;
    void add(int n) {
        std::lock_guard<std::mutex> hold(lock);
        order.push_back(n);
    }
};

struct Job {
    Log *log;
    int n;
};

TEST(Finisher, RunsJobsInTheOrderHandedOver) {
    Log log;
    std::vector<Job> jobs;
    for (int i = 0; i < 200; ++i)
        jobs.push_back(Job{&log, i});
    for (Job &j : jobs)
        ASSERT_EQ(vs_finish_later([](void *u) { auto *p = static_cast<Job *>(u); p->log->add(p->n); }, &j), 0);
    vs_finisher_drain();
    ASSERT_EQ(log.order.size(), jobs.size());
    for (size_t i = 0; i < jobs.size(); ++i)
        EXPECT_EQ(log.order[i], static_cast<int>(i));
    EXPECT_EQ(threads_named("vs_finisher"), 0);
}

// A drain that starts while a job runs returns only after that job and every job handed
// over before the drain.
TEST(Finisher, DrainWaitsForJobsUnderWay) {
    struct Slow {
        std::atomic<bool> draining{false};
        std::atomic<int> finished{0};
    } slow;
    auto job = [](void *u) {
        auto *p = static_cast<Slow *>(u);
        // Starts its work only once the drain is asked, and takes a while over it.
        ASSERT_TRUE(vs::test::wait_until([p] { return p->draining.load(); }));
        std::this_thread::sleep_for(20ms);
        p->finished++;
    };
    ASSERT_EQ(vs_finish_later(job, &slow), 0);
    ASSERT_EQ(vs_finish_later([](void *u) { static_cast<Slow *>(u)->finished++; }, &slow), 0);
    int finished_at_return = -1;
    std::thread drainer([&] {
        slow.draining.store(true);
        vs_finisher_drain();
        finished_at_return = slow.finished.load();
    });
    drainer.join();
    EXPECT_EQ(finished_at_return, 2);
    EXPECT_EQ(threads_named("vs_finisher"), 0);
}

// A job handed over after a drain makes a new thread, which the next drain ends again.
TEST(Finisher, JobAfterADrainGetsANewThread) {
    vs_finisher_drain();
    ASSERT_EQ(threads_named("vs_finisher"), 0);
    struct Seen {
        std::atomic<long> tid{0};
        rt::Gate ran;
        rt::Gate release;
    } seen;
    ASSERT_EQ(vs_finish_later(
                  [](void *u) {
                      auto *p = static_cast<Seen *>(u);
                      p->tid = this_tid();
                      p->ran.open();
                      p->release.wait();
                  },
                  &seen),
              0);
    ASSERT_TRUE(seen.ran.wait());
    EXPECT_EQ(threads_named("vs_finisher"), 1);
    EXPECT_NE(seen.tid.load(), this_tid());
    seen.release.open();
    vs_finisher_drain();
    EXPECT_EQ(threads_named("vs_finisher"), 0);
    EXPECT_FALSE(thread_alive(seen.tid.load()));
}

// An end asked inside a callback is handed over only once that callback has returned; a
// drain that starts in between returns only after that end has run, so nothing an owner
// ended from its own callback runs after the shutdown that drains the finisher.
TEST(Finisher, DrainWaitsForAnEndAnnouncedInACallbackStillUnderWay) {
    vs_scheduler_t *own = vs_create_scheduler("test");
    ASSERT_NE(own, nullptr);
    struct Owner {
        vs_scheduler_t *own;
        rt::Gate announced;
        rt::Gate release;
        std::atomic<int> ended{0};
        std::atomic<long> drainer{0};
        std::atomic<bool> drained{false};
        std::atomic<int> endedAtDrain{-1};
    } owner;
    owner.own = own;
    ASSERT_EQ(vs_run_function(
                  own,
                  [](void *u) {
                      auto *o = static_cast<Owner *>(u);
                      EXPECT_EQ(vs_finish_after_callback(
                                    o->own, [](void *e) { static_cast<Owner *>(e)->ended++; }, o),
                                0);
                      o->announced.open();
                      EXPECT_TRUE(o->release.wait());  // the callback goes on after announcing its end
                  },
                  &owner, 0),
              0);
    ASSERT_TRUE(owner.announced.wait());
    std::thread drainer([&] {
        owner.drainer = this_tid();
        vs_finisher_drain();
        owner.endedAtDrain = owner.ended.load();
        owner.drained = true;
    });
    // The callback is let go once the drain has returned or waits.
    bool drainWaitsOrReturned = rt::eventually(
        [&] { return owner.drained.load() || (owner.drainer.load() != 0 && thread_asleep(static_cast<pid_t>(owner.drainer.load()))); });
    owner.release.open();
    drainer.join();
    EXPECT_TRUE(drainWaitsOrReturned);
    EXPECT_EQ(owner.endedAtDrain.load(), 1) << "the drain returned before the end announced in a callback ran";
    EXPECT_EQ(threads_named("vs_finisher"), 0);
    EXPECT_EQ(vs_delete_scheduler(own), 0);
    vs_finisher_drain();
    EXPECT_EQ(owner.ended.load(), 1);
}

}  // namespace
