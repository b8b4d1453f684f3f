// A camera that has the command but holds its answer: wraps another VxpResponder, and while
// holding, each command waits in the face's thread until the test lets the answers go.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "event_limit.h"
#include "vxp_responder.h"

namespace vs::test {

class HeldAnswers : public VxpResponder {
public:
    explicit HeldAnswers(std::shared_ptr<VxpResponder> inner) : inner_(std::move(inner)) {}

    std::string answer(const std::string& cmd) override
    {
        {
            std::unique_lock<std::mutex> hold(lock_);
            if (holding_) {
                held_++;
                changed_.notify_all();
                if (!changed_.wait_for(hold, kEventLimit, [&] { return !holding_; }))
                    heldTooLong_ = true;
            }
        }
        return inner_->answer(cmd);
    }
    // Answers wait from the next command on, until release().
    void hold()
    {
        std::lock_guard<std::mutex> g(lock_);
        holding_ = true;
    }
    void release()
    {
        std::lock_guard<std::mutex> g(lock_);
        holding_ = false;
        changed_.notify_all();
    }
    // Waits until n commands came while holding; false after the event limit.
    bool wait_held(int n)
    {
        std::unique_lock<std::mutex> g(lock_);
        return changed_.wait_for(g, kEventLimit, [&] { return held_ >= n; });
    }
    // An answer was held until the event limit ran out, never released.
    bool held_too_long()
    {
        std::lock_guard<std::mutex> g(lock_);
        return heldTooLong_;
    }

private:
    std::shared_ptr<VxpResponder> inner_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool holding_ = false, heldTooLong_ = false;
    int held_ = 0;
};

}  // namespace vs::test
