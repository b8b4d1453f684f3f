// Cross-thread stress of the scheduler, meant to run under ThreadSanitizer as well:
// producers queueing functions with and without waiting, timer create/modify/delete
// storms racing each other, and readers on socketpairs coming and going under traffic.
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "runtime_test_util.h"
#include "vs_scheduler.h"

namespace {

using Stress = rt::SchedulerFixture;

// Each producer's functions run in its own order, none is lost, and a waiting call sees
// every function it queued before it as already run.
TEST_F(Stress, ProducersQueueFunctionsWithAndWithoutWaiting) {
    constexpr int kProducers = 8;
    constexpr int kPerProducer = 3000;
    struct Producer {
        int next_expected = 0;  // touched only on the scheduler thread
        int out_of_order = 0;
        std::atomic<int> ran{0};
    };
    std::vector<Producer> producers(kProducers);
    struct Call {
        Producer *p;
        int seq;
    };
    auto fn = [](void *u) {
        Call *c = static_cast<Call *>(u);
        if (c->seq != c->p->next_expected)
            c->p->out_of_order++;
        c->p->next_expected = c->seq + 1;
        c->p->ran++;
        delete c;
    };
    std::vector<std::thread> threads;
    std::atomic<int> wait_violations{0};
    for (int i = 0; i < kProducers; ++i)
        threads.emplace_back([&, i] {
            Producer &p = producers[i];
            for (int k = 0; k < kPerProducer; ++k) {
                bool wait = k % 7 == 0;
                ASSERT_EQ(vs_run_function(s, fn, new Call{&p, k}, wait ? 1 : 0), 0);
                if (wait && p.ran.load() != k + 1)
                    wait_violations++;
            }
        });
    for (auto &t : threads)
        t.join();
    ASSERT_EQ(vs_run_function(s, [](void *) {}, nullptr, 1), 0);
    for (auto &p : producers) {
        EXPECT_EQ(p.ran.load(), kPerProducer);
        EXPECT_EQ(p.out_of_order, 0);
    }
    EXPECT_EQ(wait_violations.load(), 0);
}

// Threads create timers and modify them while racers on other threads modify the same
// timers and deletes land in between; every call returns, a modify that loses the race
// to a delete is refused, and nothing is used after it was freed. The racer is done
// before the record can be freed: the delete's completion callback (which runs before
// the free) waits for it.
TEST_F(Stress, TimerCreateModifyDeleteStorm) {
    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    std::atomic<long> fired{0};
    auto tick = [](void *u) { static_cast<std::atomic<long> *>(u)->fetch_add(1); };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            for (int k = 0; k < kRounds; ++k) {
                vs_timer_t *t = vs_create_timer(s, k % 3, (k + i) % 4, tick, &fired);
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(vs_modify_timer_time(t, 3), 0);
                if (k % 2) {
                    std::thread racer([&] { EXPECT_EQ(vs_modify_timer_time(t, 1 + k % 5), 0); });
                    EXPECT_EQ(vs_modify_timer_time(t, 2 + k % 7), 0);
                    racer.join();
                    EXPECT_EQ(vs_delete_timer(t), 0);
                    continue;
                }
                struct Done {
                    rt::Gate racer_finished, freed;
                } done;
                std::thread racer([&] {
                    for (int m = 0; m < 50; ++m)
                        if (vs_modify_timer_time(t, 1 + m) != 0)
                            break;
                });
                EXPECT_EQ(vs_delete_timer_async(t, [](void *u) {
                    Done *d = static_cast<Done *>(u);
                    d->racer_finished.wait();
                    d->freed.open();
                }, &done), 0);
                racer.join();
                done.racer_finished.open();
                EXPECT_TRUE(done.freed.wait());
            }
        });
    for (auto &t : threads)
        t.join();
}

// Readers on socketpairs are created, fed, modified and deleted from several threads.
TEST_F(Stress, ReadersOnSocketpairsComeAndGo) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 150;
    std::atomic<long> bytes{0};
    auto on_read = [](int fd, int events, void *u) {
        char buf[256];
        if (events & VS_EV_READ) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n > 0)
                static_cast<std::atomic<long> *>(u)->fetch_add(n);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < kRounds; ++k) {
                int fds[2];
                ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds), 0);
                vs_reader_t *r = vs_create_reader(s, fds[0], VS_EV_READ, on_read, &bytes);
                ASSERT_NE(r, nullptr);
                ASSERT_EQ(write(fds[1], "0123456789", 10), 10);
                if (k % 3 == 0) {
                    EXPECT_EQ(vs_modify_reader_event(r, VS_EV_READ | VS_EV_WRITE), 0);
                }
                if (k % 2) {
                    EXPECT_EQ(vs_delete_reader(r), 0);
                } else {
                    rt::Gate closed;
                    EXPECT_EQ(vs_delete_reader_async(r, [](void *u) { static_cast<rt::Gate *>(u)->open(); }, &closed), 0);
                    EXPECT_TRUE(closed.wait());
                }
                close(fds[0]);
                close(fds[1]);
            }
        });
    for (auto &t : threads)
        t.join();
    EXPECT_GT(bytes.load(), 0);
}

// Schedulers are created and deleted while producers still queue work on them; the
// producers stop before the delete, as users must.
TEST(StressLifecycle, ManySchedulersStartAndStop) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([] {
            for (int k = 0; k < 25; ++k) {
                vs_scheduler_t *s = vs_create_scheduler("short");
                ASSERT_NE(s, nullptr);
                std::atomic<int> ran{0};
                for (int f = 0; f < 20; ++f)
                    vs_run_function(s, [](void *u) { static_cast<std::atomic<int> *>(u)->fetch_add(1); }, &ran, f % 2);
                vs_create_timer(s, 0, 1, [](void *) {}, nullptr);  // left for the stop to free
                EXPECT_EQ(vs_delete_scheduler(s), 0);
                EXPECT_EQ(ran.load(), 20);
            }
        });
    for (auto &t : threads)
        t.join();
}

}  // namespace
