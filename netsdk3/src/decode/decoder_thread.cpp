#include "decoder_thread.h"

#include "debug_log.h"
#include "vs_finisher.h"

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
    if (timer_.load()) return 0;
    tick_ = tick;
    tickUser_ = user;
    tickPeriod_ = period_ms;
    wantedPeriod_.store(period_ms);
    vs_timer_t *timer = vs_create_timer(sched_, first_ms, period_ms, &DecoderThread::OnTick, this);
    timer_.store(timer);
    return timer ? 0 : -1;
}

int DecoderThread::SetTickPeriod(int period_ms) {
    if (period_ms < 0 || !timer_.load()) return -1;
    wantedPeriod_.store(period_ms);
    return 0;
}

void DecoderThread::OnTick(void *user) {
    auto *self = static_cast<DecoderThread *>(user);
    int wanted = self->wantedPeriod_.load();
    // Null only before StartTicks has kept the timer, or once the ticks are stopping.
    vs_timer_t *timer = self->timer_.load();
    if (wanted != self->tickPeriod_ && timer && vs_modify_timer_time(timer, wanted) == 0) self->tickPeriod_ = wanted;
    self->tick_(self->tickUser_);
}

void DecoderThread::StopTicks() {
    vs_timer_t *timer;
    {
        std::lock_guard<std::mutex> g(tickLock_);
        stopping_.store(true);
        timer = timer_.exchange(nullptr);
    }
    if (timer) vs_delete_timer(timer);
}

bool DecoderThread::End() {
    std::unique_lock<std::shared_mutex> g(threadLock_);
    // Never on the thread itself: a delete there goes through EndOnFinisher, and the
    // shutdown is refused in callbacks. The thread is kept when it did not end.
    if (sched_ && vs_delete_scheduler(sched_) == -1) {
        VS_LOG_ERR("decoder thread kept: it did not end\n");
        return false;
    }
    sched_ = nullptr;
    return true;
}

void DecoderThread::EndOnFinisher(vs_function_cb finish, void *decoder) {
    StopTicks();
    // Without a finisher the decoder stays allocated: better a leak than a free under its
    // own running code.
    if (vs_finish_later(finish, decoder) != 0) VS_LOG_ERR("[decoder:%p] left undeleted\n", decoder);
}
