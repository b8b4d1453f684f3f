// A point in the code under test where a test holds one thread (through the code's test
// hook): the thread tells that it arrived and waits there until the test lets it go, each
// up to the event limit.
#pragma once

#include <atomic>

#include "one_shot_gate.h"

namespace vs::test {

class HeldPoint {
public:
    HeldPoint() { current_ = this; }
    ~HeldPoint() { current_ = nullptr; }
    HeldPoint(const HeldPoint&) = delete;
    HeldPoint& operator=(const HeldPoint&) = delete;

    // The hook's body, on the held thread: the one HeldPoint of the moment holds it.
    static void hold()
    {
        HeldPoint* point = current_.load();
        point->arrived_.open();
        point->goes_.wait();
    }
    // False when no thread arrived within the event limit.
    bool wait_arrived() { return arrived_.wait(); }
    void let_go() { goes_.open(); }

private:
    OneShotGate arrived_, goes_;
    static inline std::atomic<HeldPoint*> current_{nullptr};
};

}  // namespace vs::test
