// How long a test waits for something that must come before it calls it a hang.
#pragma once

#include <chrono>

namespace vs::test {

// A guard against a hang, not a measure of speed: beside a full build and another test
// run, a starved process takes many times its usual time, and only a failing test waits
// this out. Waits for what never comes, and times that the design itself fixes, keep
// their own windows.
constexpr int kEventLimitMs = 60000;
constexpr std::chrono::milliseconds kEventLimit{kEventLimitMs};

}  // namespace vs::test
