// Small synchronisation helpers for the runtime tests: waits on conditions up to the event
// limit, so a hang shows up as a failure instead of a stuck suite.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include "event_limit.h"
#include "one_shot_gate.h"
#include "vs_scheduler.h"

namespace rt {

// A one-shot gate: threads wait until it opens.
using Gate = vs::test::OneShotGate;

// Polls pred until it holds or the limit passes (for effects on other threads that
// offer nothing to wait on).
inline bool eventually(const std::function<bool()> &pred,
                       std::chrono::milliseconds limit = vs::test::kEventLimit) {
    return vs::test::wait_until(pred, limit);
}

// A running scheduler for one test, deleted again at its end.
struct SchedulerFixture : ::testing::Test {
    vs_scheduler_t *s = nullptr;
    void SetUp() override {
        s = vs_create_scheduler("test");
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override {
        if (s) {
            EXPECT_EQ(vs_delete_scheduler(s), 0);
        }
    }
};

}  // namespace rt
