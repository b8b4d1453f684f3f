// One holder at a time, as a mutex gives, for work that waits for other SDK threads (a
// start or a stop): the turn is a flag under a lock held only to take or give it, so no
// lock is held across the holder's work and its waits. A thread waiting for the turn still
// waits for the holder as for a lock: a holder must not wait for a thread that may be the
// one waiting (the callbacks of a layer refuse that layer's start and stop).
#pragma once

#include <condition_variable>
#include <mutex>

namespace vex {

class Turn {
public:
    void Take()
    {
        std::unique_lock<std::mutex> hold(lock_);
        free_.wait(hold, [this] { return !taken_; });
        taken_ = true;
    }
    // Takes the turn when it is free; false (nothing taken) when another holds it.
    bool TryTake()
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (taken_)
            return false;
        taken_ = true;
        return true;
    }
    void Give()
    {
        std::lock_guard<std::mutex> hold(lock_);
        taken_ = false;
        free_.notify_one();
    }

private:
    std::mutex lock_;
    std::condition_variable free_;
    bool taken_ = false;
};

// Holds a turn for its own life.
class TurnHeld {
public:
    explicit TurnHeld(Turn &turn) : turn_(turn) { turn_.Take(); }
    ~TurnHeld() { turn_.Give(); }
    TurnHeld(const TurnHeld &) = delete;
    TurnHeld &operator=(const TurnHeld &) = delete;

private:
    Turn &turn_;
};

}  // namespace vex
