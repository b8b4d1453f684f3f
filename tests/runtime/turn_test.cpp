// vex::Turn, the one-holder-at-a-time of the SDK's starts and stops: two threads that try
// for a free turn at the same moment, one of them gets it. The thread sanitizer watches
// the flag both read.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "turn.h"

namespace {

TEST(Turn, OfTwoRacingTryTakesExactlyOneGetsTheTurn)
{
    for (int round = 0; round < 200; round++) {
        vex::Turn turn;
        std::atomic<int> ready{0}, got{0};
        // Both try only once both are there, so neither try is ordered before the other.
        auto tryFor = [&] {
            ready++;
            while (ready.load() < 2)
                std::this_thread::yield();
            if (turn.TryTake())
                got++;
        };
        std::thread a(tryFor), b(tryFor);
        a.join();
        b.join();
        ASSERT_EQ(got.load(), 1) << "round " << round;
        EXPECT_FALSE(turn.TryTake()) << "round " << round << ": the turn taken was free again";
        turn.Give();
        EXPECT_TRUE(turn.TryTake()) << "round " << round << ": the turn given back was not free";
    }
}

}  // namespace
