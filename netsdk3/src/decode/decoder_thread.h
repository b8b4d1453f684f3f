// A decoder's own thread and the ticks it decodes on. Both the owner's delete and the SDK's
// shutdown end them, in either order and while other threads still call the decoder: calls
// that need the thread are refused once it has ended, ticks once they have stopped.
#pragma once

#include <atomic>
#include <mutex>
#include <shared_mutex>

#include "vs_scheduler.h"

class DecoderThread {
public:
    // false when the thread could not be made.
    bool Create(const char *name);
    // Runs fn on the thread and waits for it; -1 once the thread has ended.
    int Run(vs_function_cb fn, void *arg);
    // 1 on the decoder's own thread, 0 on another, -1 once the thread has ended.
    int IsSelf();

    // Starts the ticks unless they run; -1 once stopped or when no timer could be made.
    int StartTicks(int first_ms, int period_ms, vs_timer_cb tick, void *user);
    // The period from the next tick on, taken up by the tick itself: the caller may hold a
    // lock that the decoder's callback waits for, so nothing here waits for the thread.
    // -1 when no ticks run.
    int SetTickPeriod(int period_ms);
    // Ends the ticks for good, waiting for one under way without the ticks' lock: its
    // callback may start or switch this decoder meanwhile (refused from now on).
    void StopTicks();
    bool Stopping() const { return stopping_.load(); }

    // Ends the thread (after StopTicks); idempotent. false when the thread did not end (the
    // decoder must then stay allocated).
    bool End();

    // For a delete asked on the decoder's own thread (IsSelf() == 1), from inside its owner's
    // callback: the thread cannot join itself and the code that called back still uses the
    // decoder. Stops the ticks and hands finish(decoder) (the rest of the delete) to the
    // finisher, which runs it once that callback has returned.
    void EndOnFinisher(vs_function_cb finish, void *decoder);

private:
    static void OnTick(void *self);

    std::shared_mutex threadLock_;  // held shared by calls that queue work on the thread
    vs_scheduler_t *sched_ = nullptr;
    std::mutex tickLock_;  // starts and stops of the ticks
    std::atomic<vs_timer_t *> timer_{nullptr};
    vs_timer_cb tick_ = nullptr;
    void *tickUser_ = nullptr;
    std::atomic<int> wantedPeriod_{0};
    int tickPeriod_ = 0;  // the period the timer runs at (decoder thread)
    std::atomic<bool> stopping_{false};
};
