#include "decoder_thread.h"

bool DecoderThread::Create(const char *name) {
    sched_ = vs_create_scheduler(name);
    return sched_ != nullptr;
}

int DecoderThread::Run(vs_function_cb fn, void *arg) {
    std::shared_lock<std::shared_mutex> g(threadLock_);
    return sched_ ? vs_run_function(sched_, fn, arg, 1) : -1;
}

int DecoderThread::IsSelf() {
    std::shared_lock<std::shared_mutex> g(threadLock_);
    return sched_ ? vs_scheduler_is_self(sched_) : -1;
}

int DecoderThread::StartTicks(int first_ms, int period_ms, vs_timer_cb tick, void *user) {
    std::lock_guard<std::mutex> g(tickLock_);
    if (stopping_.load()) return -1;
    if (!timer_) timer_ = vs_create_timer(sched_, first_ms, period_ms, tick, user);
    return timer_ ? 0 : -1;
}

int DecoderThread::SetTickPeriod(int period_ms) {
    std::lock_guard<std::mutex> g(tickLock_);
    return timer_ ? vs_modify_timer_time(timer_, period_ms) : -1;
}

void DecoderThread::StopTicks() {
    vs_timer_t *timer;
    {
        std::lock_guard<std::mutex> g(tickLock_);
        stopping_.store(true);
        timer = timer_;
        timer_ = nullptr;
    }
    if (timer) vs_delete_timer(timer);
}

void DecoderThread::End() {
    std::unique_lock<std::shared_mutex> g(threadLock_);
    if (sched_) vs_delete_scheduler(sched_);
    sched_ = nullptr;
}
