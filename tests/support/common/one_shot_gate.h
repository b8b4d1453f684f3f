// A gate that opens once: threads wait for it as for an event (a hook reached, a call
// returned), up to the event limit, so a step that never comes fails instead of hanging.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "event_limit.h"

namespace vs::test {

class OneShotGate {
public:
    void open()
    {
        std::lock_guard<std::mutex> hold(lock_);
        open_ = true;
        opened_.notify_all();
    }
    bool is_open()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return open_;
    }
    // True once open; false when the limit passed first.
    bool wait(std::chrono::milliseconds limit = kEventLimit)
    {
        std::unique_lock<std::mutex> hold(lock_);
        return opened_.wait_for(hold, limit, [this] { return open_; });
    }

private:
    std::mutex lock_;
    std::condition_variable opened_;
    bool open_ = false;
};

}  // namespace vs::test
