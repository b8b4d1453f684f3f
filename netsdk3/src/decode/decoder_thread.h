// A decoder's own thread and the ticks it decodes on. Both the owner's delete and the SDK's
// shutdown end them, in either order and while other threads still call the decoder: calls
// that need the thread are refused once it has ended, ticks once they have stopped. No lock
// is held here while a call waits for the thread: the thread may be inside its owner's
// callback, and that callback may call the decoder.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "vs_scheduler.h"

class DecoderThread {
public:
    // false when the thread could not be made.
    bool Create(const char *name);
    // Runs fn on the thread and waits for it (at once on the thread itself); -1 once the
    // thread has ended.
    int Run(vs_function_cb fn, void *arg) { return Queue(fn, arg, 1); }
    // Runs fn on the thread after what is queued there, without waiting (at once on the
    // thread itself); -1 once the thread has ended.
    int Post(vs_function_cb fn, void *arg) { return Queue(fn, arg, 0); }
    // 1 on the decoder's own thread, 0 on another, -1 once the thread has ended.
    int IsSelf();

    // Starts the ticks unless they run. Their timer is made on the thread, so nothing here
    // waits for it: the caller may hold a lock that the thread's callbacks take. -1 once
    // stopped or once the thread has ended.
    int StartTicks(int first_ms, int period_ms, vs_timer_cb tick, void *user);
    // The period from the next tick on, taken up by the tick itself. -1 when no ticks run.
    int SetTickPeriod(int period_ms);
    // Ends the ticks for good, waiting for one under way without a lock held: its callback
    // may start or switch this decoder meanwhile (refused from now on).
    void StopTicks();
    bool Stopping() const { return stopping_.load(); }

    // Ends the thread (after StopTicks), once the calls that queue work on it have
    // returned; idempotent, and a second caller waits for the first. false when the thread
    // did not end (the decoder must then stay allocated): never on the thread itself.
    bool End();

    // For a delete asked on the decoder's own thread (IsSelf() == 1), from inside its owner's
    // callback: the thread cannot join itself and the code that called back still uses the
    // decoder. Stops the ticks and hands finish(decoder) (the rest of the delete) to the
    // finisher, which runs it once that callback has returned.
    void EndOnFinisher(vs_function_cb finish, void *decoder);

private:
    static void OnTick(void *self);
    static void MakeTimer(void *self);
    int Queue(vs_function_cb fn, void *arg, int wait);
    // The thread for a call that queues work on it, counted until Release; null once it is
    // ending.
    vs_scheduler_t *Use();
    void Release();

    std::mutex lock_;  // the fields below; never held while waiting for the thread
    std::condition_variable changed_;
    vs_scheduler_t *sched_ = nullptr;
    bool ending_ = false;
    int users_ = 0;            // calls queueing work on the thread, or waiting for it
    bool ticksAsked_ = false;  // StartTicks ran: the timer is made or about to be
    std::atomic<vs_timer_t *> timer_{nullptr};
    vs_timer_cb tick_ = nullptr;
    void *tickUser_ = nullptr;
    int firstMs_ = 0;
    std::atomic<int> wantedPeriod_{0};
    int tickPeriod_ = 0;  // the period the timer runs at (decoder thread)
    std::atomic<bool> stopping_{false};
};
