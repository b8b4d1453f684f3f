// Ending a scheduler with vs_end_scheduler, from another thread and from inside one of its
// own callbacks, and the finisher that carries out the ends a thread cannot carry out itself.
#include <sys/socket.h>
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
#include "vs_scheduler.h"

namespace {

using namespace std::chrono_literals;

long this_tid() { return static_cast<long>(syscall(SYS_gettid)); }

bool thread_alive(long tid) { return access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0; }

// What done found, kept apart from the owner it frees.
struct DoneRecord {
    std::mutex lock;
    int runs = 0;
    bool thread_gone = false;
    int end_result = 0;           // vs_end_scheduler's result inside the callback
    bool done_before_end = true;  // done had run when the ending callback came to its end
    int late = -1;                // neighbours run after the ending callback returned
    rt::Gate ran;
};

// What a scheduler's callbacks use, freed by done once the scheduler is gone.
struct Owner {
    vs_scheduler_t *s = nullptr;
    DoneRecord *record = nullptr;
    std::atomic<bool> ended{false};  // set by the ending callback as the last thing it does
    std::atomic<int> late{0};
    long thread = 0;
    int end_result = 0;
    bool done_before_end = true;
    std::vector<char> payload = std::vector<char>(256, 'x');
};

void neighbour(void *user);

// An owner with its scheduler running and a neighbour timer due at every turn of its loop;
// done reports into record.
Owner *new_owner(DoneRecord &record, const char *name) {
    Owner *o = new Owner();
    o->record = &record;
    o->s = vs_create_scheduler(name);
    EXPECT_NE(o->s, nullptr);
    if (o->s) {
        EXPECT_NE(vs_create_timer(o->s, 0, 1, neighbour, o), nullptr);
    }
    return o;
}

void free_owner(void *user) {
    Owner *o = static_cast<Owner *>(user);
    DoneRecord *r = o->record;
    {
        std::lock_guard<std::mutex> hold(r->lock);
        r->runs++;
        r->thread_gone = !thread_alive(o->thread);
        r->end_result = o->end_result;
        r->done_before_end = o->done_before_end;
        r->late = o->late.load();
    }
    delete o;
    r->ran.open();
}

// A neighbour on the same thread: counts itself when the ending callback has returned.
void neighbour(void *user) {
    Owner *o = static_cast<Owner *>(user);
    if (o->ended.load())
        o->late++;
}

// The end from inside a callback. The owner is used after the call, as code that called
// back goes on using what it owns, and the finisher gets time to run meanwhile.
void end_here(void *user) {
    Owner *o = static_cast<Owner *>(user);
    o->thread = this_tid();
    o->end_result = vs_end_scheduler(o->s, free_owner, o);
    std::this_thread::sleep_for(5ms);
    for (char &c : o->payload)
        c = 'y';
    {
        std::lock_guard<std::mutex> hold(o->record->lock);
        o->done_before_end = o->record->runs != 0;
    }
    o->ended.store(true);
}

enum class From { Timer, Reader, QueuedFunction };

struct EndCase {
    const char *name;
    From from;
};

void PrintTo(const EndCase &c, std::ostream *os) { *os << c.name; }

class EndFromOwnThread : public ::testing::TestWithParam<EndCase> {
protected:
    void TearDown() override {
        for (int fd : fds_)
            close(fd);
    }
    // A socket pair whose first end stays readable.
    int readable() {
        int pair[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        EXPECT_EQ(write(pair[1], "r", 1), 1);
        fds_.push_back(pair[0]);
        fds_.push_back(pair[1]);
        return pair[0];
    }
    std::vector<int> fds_;
};

// Busy neighbours share the thread: a timer due at every turn of the loop, a reader that is
// always readable and, for a queued end, a function queued right behind it.
TEST_P(EndFromOwnThread, CallbackFinishesThenNothingRunsAndDoneFreesOnce) {
    DoneRecord record;
    Owner *o = new_owner(record, "end-own");
    ASSERT_NE(o->s, nullptr);
    ASSERT_NE(vs_create_reader(o->s, readable(), VS_EV_READ, [](int, int, void *u) { neighbour(u); }, o), nullptr);
    std::atomic<int> behind{0};
    struct Behind {
        Owner *o;
        std::atomic<int> *count;
    } b{o, &behind};
    rt::Gate go;  // a queued end and the function behind it go in one batch
    switch (GetParam().from) {
    case From::Timer:
        ASSERT_NE(vs_create_timer(o->s, 2, 0, end_here, o), nullptr);
        break;
    case From::Reader:
        ASSERT_NE(vs_create_reader(o->s, readable(), VS_EV_READ, [](int, int, void *u) { end_here(u); }, o), nullptr);
        break;
    case From::QueuedFunction:
        ASSERT_EQ(vs_run_function(o->s, [](void *u) { static_cast<rt::Gate *>(u)->wait(); }, &go, 0), 0);
        ASSERT_EQ(vs_run_function(o->s, end_here, o, 0), 0);
        ASSERT_EQ(vs_run_function(o->s,
                                  [](void *u) {
                                      auto *p = static_cast<Behind *>(u);
                                      if (p->o->ended.load())
                                          p->count->fetch_add(1);
                                  },
                                  &b, 0),
                  0);
        go.open();
        break;
    }
    ASSERT_TRUE(record.ran.wait()) << "done never ran";
    vs_finisher_drain();
    std::lock_guard<std::mutex> hold(record.lock);
    EXPECT_EQ(record.end_result, 1) << "an end on the scheduler's own thread is the finisher's";
    EXPECT_FALSE(record.done_before_end) << "done ran while the ending callback was under way";
    EXPECT_EQ(record.runs, 1);
    EXPECT_TRUE(record.thread_gone) << "done ran before the scheduler's thread had ended";
    EXPECT_EQ(record.late, 0) << "a timer or reader ran after the ending callback returned";
    EXPECT_EQ(behind.load(), 0) << "a function queued behind the end ran after it returned";
    EXPECT_EQ(threads_named("end-own"), 0);
    EXPECT_EQ(threads_named("vs_finisher"), 0);
}

INSTANTIATE_TEST_SUITE_P(Callbacks, EndFromOwnThread,
                         ::testing::Values(EndCase{"Timer", From::Timer}, EndCase{"Reader", From::Reader},
                                           EndCase{"QueuedFunction", From::QueuedFunction}),
                         [](const ::testing::TestParamInfo<EndCase> &c) { return std::string(c.param.name); });

// From another thread the end is carried out in the call: the thread is gone and done has
// run once when it returns, and no finisher is involved.
TEST(EndFromAnotherThread, EndsInTheCallAndRunsDoneOnce) {
    DoneRecord record;
    Owner *o = new_owner(record, "end-other");
    ASSERT_NE(o->s, nullptr);
    ASSERT_EQ(vs_run_function(o->s, [](void *u) { static_cast<Owner *>(u)->thread = this_tid(); }, o, 1), 0);
    EXPECT_EQ(vs_end_scheduler(o->s, free_owner, o), 0);
    std::lock_guard<std::mutex> hold(record.lock);
    EXPECT_EQ(record.runs, 1);
    EXPECT_TRUE(record.thread_gone);
    EXPECT_EQ(threads_named("end-other"), 0);
    EXPECT_EQ(threads_named("vs_finisher"), 0);
}

TEST(EndNull, RunsDoneAndFails) {
    int runs = 0;
    EXPECT_EQ(vs_end_scheduler(nullptr, [](void *u) { ++*static_cast<int *>(u); }, &runs), -1);
    EXPECT_EQ(runs, 1);
}

// ---- the finisher ----------------------------------------------------------------------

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

}  // namespace
