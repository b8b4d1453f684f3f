// How long a test waits for something that must come before it calls it a hang, and the
// wait for what offers nothing to wait on.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vs::test {

// A guard against a hang, not a measure of speed: beside a full build and another test
// run, a starved process takes many times its usual time, and only a failing test waits
// this out. Waits for what never comes, and times that the design itself fixes, keep
// their own windows.
constexpr int kEventLimitMs = 60000;
constexpr std::chrono::milliseconds kEventLimit{kEventLimitMs};

// Checks cond again and again until it holds, for effects on other threads that offer
// nothing to wait on; false once the limit has passed.
inline bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds limit = kEventLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline bool wait_until(const std::function<bool()>& cond, int limit_ms)
{
    return wait_until(cond, std::chrono::milliseconds(limit_ms));
}

}  // namespace vs::test
