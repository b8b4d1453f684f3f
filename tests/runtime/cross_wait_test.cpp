// The wait graph: a wait for an owner's callbacks is refused at once when a thread delivering
// for that owner is itself waiting, directly or through other waits, for a callback under
// way on the calling thread; every other wait is entered. Threads held in place stand for
// callbacks under way and for calls waiting inside them.
#include <pthread.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cross_wait.h"
#include "debug_log.h"
#include "log_catcher.h"

namespace {

// Owners stand for handles whose callbacks run.
const char kA = 'A', kB = 'B', kC = 'C', kD = 'D', kInner = 'I';
const char *const kRefusal = "probe from a callback refused: it would wait for a callback that waits for this one";

// A thread inside a callback of delivers (and of nested, inside it) that then waits for the
// callbacks of waitsFor, or for the test's own thread: registered and held until released.
struct Holder {
    const void *delivers = nullptr;
    const void *nested = nullptr;
    const void *waitsFor = nullptr;
    bool waitsForTestThread = false;
};

// The refusals logged so far: counted once a line logged after them has come back.
size_t Refusals(const vs::test::LogCatcher &log)
{
    static int marks = 0;
    const std::string mark = "cross wait test mark " + std::to_string(++marks);
    VS_LOG_ERR("%s\n", mark.c_str());
    EXPECT_TRUE(log.wait_contains(mark)) << "the test's own line never came back";
    return log.count_containing(kRefusal);
}

class HeldThreads {
public:
    // Returns once every holder has registered its wait.
    HeldThreads(const std::vector<Holder> &holders, pthread_t testThread)
    {
        for (const Holder &h : holders)
            threads_.emplace_back([this, h, testThread] { Run(h, testThread); });
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [&] { return ready_ == (int)holders.size(); });
    }
    ~HeldThreads()
    {
        {
            std::lock_guard<std::mutex> hold(lock_);
            released_ = true;
        }
        changed_.notify_all();
        for (std::thread &t : threads_)
            t.join();
    }
    bool AllEntered() const { return entered_ == (int)threads_.size(); }

private:
    void Run(const Holder &h, pthread_t testThread)
    {
        std::unique_ptr<vex::DeliveryMark> outer, inner;
        if (h.delivers)
            outer = std::make_unique<vex::DeliveryMark>(h.delivers);
        if (h.nested)
            inner = std::make_unique<vex::DeliveryMark>(h.nested);
        vex::CrossWait owners("holder", h.waitsFor);
        std::unique_ptr<vex::ThreadWait> joining;
        if (h.waitsForTestThread)
            joining = std::make_unique<vex::ThreadWait>("a holder's join", testThread);
        std::unique_lock<std::mutex> hold(lock_);
        entered_ += owners && (!joining || *joining) ? 1 : 0;
        ready_++;
        changed_.notify_all();
        changed_.wait(hold, [this] { return released_; });
    }

    std::mutex lock_;
    std::condition_variable changed_;
    int ready_ = 0;
    int entered_ = 0;
    bool released_ = false;
    std::vector<std::thread> threads_;
};

struct CycleCase;
void PrintTo(const CycleCase &c, std::ostream *out);

struct CycleCase {
    const char *name;
    std::vector<Holder> holders;
    const void *probeDelivers;  // the test thread's own callback under way (may be null)
    const void *probeNested;    // and one nested inside it
    const void *probeWaitsFor;
    bool refused;
};

void PrintTo(const CycleCase &c, std::ostream *out) { *out << c.name; }

class CrossWaitCycles : public testing::TestWithParam<CycleCase> {};

TEST_P(CrossWaitCycles, AWaitIsRefusedExactlyWhenItClosesACycle)
{
    const CycleCase &c = GetParam();
    vs::test::LogCatcher log("cross_wait_test");
    HeldThreads held(c.holders, pthread_self());
    ASSERT_TRUE(held.AllEntered()) << "a holder's own wait was refused: the case is built wrong";
    std::unique_ptr<vex::DeliveryMark> outer, inner;
    if (c.probeDelivers)
        outer = std::make_unique<vex::DeliveryMark>(c.probeDelivers);
    if (c.probeNested)
        inner = std::make_unique<vex::DeliveryMark>(c.probeNested);
    {
        vex::CrossWait probe("probe", c.probeWaitsFor);
        EXPECT_EQ(!probe, c.refused);
    }
    EXPECT_EQ(Refusals(log), c.refused ? 1u : 0u);
}

const void *O(const char &owner) { return &owner; }

INSTANTIATE_TEST_SUITE_P(
    Table, CrossWaitCycles,
    testing::Values(
        CycleCase{"NothingDelivers", {}, nullptr, nullptr, O(kA), false},
        CycleCase{"OwnHandlesCallbackIsLeftToTheCallsOwnRule", {}, O(kA), nullptr, O(kA), false},
        CycleCase{"TwoCallbacksWaitingForEachOther", {{O(kA), nullptr, O(kB)}}, O(kB), nullptr, O(kA), true},
        CycleCase{"TheCallersCallbackIsOuterOfTwoNested", {{O(kA), nullptr, O(kB)}}, O(kB), O(kInner), O(kA), true},
        CycleCase{"TheWaitedThreadsOuterCallbackIsWaitedFor", {{O(kA), O(kInner), O(kB)}}, O(kB), nullptr, O(kA), true},
        CycleCase{"ThreeCallbacksInARing", {{O(kA), nullptr, O(kB)}, {O(kB), nullptr, O(kC)}}, O(kC), nullptr, O(kA),
                  true},
        CycleCase{"AChainThatEndsElsewhere", {{O(kA), nullptr, O(kB)}, {O(kB), nullptr, O(kD)}}, O(kC), nullptr,
                  O(kA), false},
        CycleCase{"TheWaitedCallbackWaitsForNobody", {{O(kA), nullptr, nullptr}}, O(kB), nullptr, O(kA), false},
        CycleCase{"ACallerOutsideAnyCallbackIsNeverRefused", {{O(kA), nullptr, O(kB)}}, nullptr, nullptr, O(kA),
                  false},
        CycleCase{"TheWaitedThreadJoinsTheCallersThread", {{O(kA), nullptr, nullptr, true}}, O(kB), nullptr, O(kA),
                  true}),
    [](const testing::TestParamInfo<CycleCase> &row) { return std::string(row.param.name); });

TEST(CrossWait, AWaitThatEndedClosesNoCycleAnyMore)
{
    vs::test::LogCatcher log("cross_wait_test");
    {
        HeldThreads held({{O(kA), nullptr, O(kB)}}, pthread_self());
        vex::DeliveryMark mine(O(kB));
        EXPECT_FALSE(vex::CrossWait("probe", O(kA)));
    }
    vex::DeliveryMark mine(O(kB));
    HeldThreads held({{O(kA), nullptr, nullptr}}, pthread_self());
    EXPECT_TRUE(vex::CrossWait("probe", O(kA)));
    EXPECT_EQ(Refusals(log), 1u);
}

TEST(CrossWait, ACallbackIsFoundAtAnyDepthOfNestingAndOnlyWhileItRuns)
{
    EXPECT_FALSE(vex::DeliveringFor(O(kA)));
    {
        vex::DeliveryMark outer(O(kA));
        vex::DeliveryMark inner(O(kB));
        EXPECT_TRUE(vex::DeliveringFor(O(kA)));
        EXPECT_TRUE(vex::DeliveringFor(O(kB)));
        bool seenElsewhere = true;
        std::thread([&] { seenElsewhere = vex::DeliveringFor(O(kA)); }).join();
        EXPECT_FALSE(seenElsewhere);
    }
    EXPECT_FALSE(vex::DeliveringFor(O(kA)));
    EXPECT_FALSE(vex::DeliveringFor(O(kB)));
}

// Of two callbacks that register their waits for each other at the same moment, exactly
// one is refused, however their registrations interleave.
TEST(CrossWait, OfTwoCallbacksWaitingForEachOtherAtOnceExactlyOneIsRefused)
{
    for (int round = 0; round < 200; round++) {
        std::mutex lock;
        std::condition_variable changed;
        int arrived = 0, refused = 0;
        auto side = [&](const void *mine, const void *theirs) {
            vex::DeliveryMark delivering(mine);
            {
                std::unique_lock<std::mutex> hold(lock);
                arrived++;
                changed.notify_all();
                changed.wait(hold, [&] { return arrived >= 2; });
            }
            vex::CrossWait wait("a race's side", theirs);
            std::unique_lock<std::mutex> hold(lock);
            refused += wait ? 0 : 1;
            arrived++;
            changed.notify_all();
            // Both stay registered until both have looked.
            changed.wait(hold, [&] { return arrived == 4; });
        };
        std::thread a(side, O(kA), O(kB)), b(side, O(kB), O(kA));
        a.join();
        b.join();
        ASSERT_EQ(refused, 1) << "round " << round;
    }
}

#ifdef VS_LOCK_CHECK_ON
// A wait for a thread that closes a cycle nothing refused before (the call has changed
// things by then) is a break.
TEST(CrossWaitDeathTest, AThreadWaitThatClosesACycleAborts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            vex::DeliveryMark mine(O(kB));
            std::mutex lock;
            std::condition_variable changed;
            bool waiting = false;
            std::thread holder([&] {
                vex::DeliveryMark theirs(O(kA));
                vex::CrossWait wait("holder", O(kB));
                std::unique_lock<std::mutex> hold(lock);
                waiting = true;
                changed.notify_all();
                changed.wait(hold, [] { return false; });
            });
            std::unique_lock<std::mutex> hold(lock);
            changed.wait(hold, [&] { return waiting; });
            hold.unlock();
            vex::ThreadWait join("a test's join", holder.native_handle());
        },
        "lock check: a test's join would close a wait cycle that no call refused");
}
#endif

}  // namespace
