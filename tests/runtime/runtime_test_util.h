// Small synchronisation helpers for the runtime tests: waits on conditions up to the event
// limit, so a hang shows up as a failure instead of a stuck suite.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <gtest/gtest.h>

#include "event_limit.h"
#include "vs_scheduler.h"

namespace rt {

// A one-shot gate: threads wait until it opens.
class Gate {
public:
    void open() {
        std::lock_guard<std::mutex> lock(m_);
        open_ = true;
        cv_.notify_all();
    }
    bool wait(std::chrono::milliseconds limit = vs::test::kEventLimit) {
        std::unique_lock<std::mutex> lock(m_);
        return cv_.wait_for(lock, limit, [&] { return open_; });
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool open_ = false;
};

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
