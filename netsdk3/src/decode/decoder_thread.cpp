#include "decoder_thread.h"

#include "debug_log.h"
#include "vs_finisher.h"

bool DecoderThread::Create(const char *name) {
    sched_ = vs_create_scheduler(name);
    return sched_ != nullptr;
}

vs_scheduler_t *DecoderThread::Use() {
    std::lock_guard<std::mutex> g(lock_);
    if (!sched_ || ending_) return nullptr;
    users_++;
    return sched_;
}

void DecoderThread::Release() {
    std::lock_guard<std::mutex> g(lock_);
    if (--users_ == 0) changed_.notify_all();
}

int DecoderThread::Queue(vs_function_cb fn, void *arg, int wait) {
    vs_scheduler_t *s = Use();
    if (!s) return -1;
    int r = vs_run_function(s, fn, arg, wait);
    Release();
    return r;
}

int DecoderThread::IsSelf() {
    std::lock_guard<std::mutex> g(lock_);
    return sched_ ? vs_scheduler_is_self(sched_) : -1;
}

int DecoderThread::StartTicks(int first_ms, int period_ms, vs_timer_cb tick, void *user) {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (stopping_.load()) return -1;
        if (ticksAsked_) return 0;
        ticksAsked_ = true;
        tick_ = tick;
        tickUser_ = user;
        firstMs_ = first_ms;
        wantedPeriod_.store(period_ms);
    }
    if (Post(&DecoderThread::MakeTimer, this) == 0) return 0;
    std::lock_guard<std::mutex> g(lock_);
    ticksAsked_ = false;
    return -1;
}

// On the thread, where the timer is made at once. A stop that came first leaves it unmade.
void DecoderThread::MakeTimer(void *user) {
    auto *self = static_cast<DecoderThread *>(user);
    std::lock_guard<std::mutex> g(self->lock_);
    if (self->stopping_.load() || !self->sched_) return;
    self->tickPeriod_ = self->wantedPeriod_.load();
    vs_timer_t *timer = vs_create_timer(self->sched_, self->firstMs_, self->tickPeriod_, &DecoderThread::OnTick, self);
    if (!timer) VS_LOG_ERR("decoder ticks not started: no timer\n");
    self->timer_.store(timer);
}

int DecoderThread::SetTickPeriod(int period_ms) {
    std::lock_guard<std::mutex> g(lock_);
    if (period_ms < 0 || !ticksAsked_ || stopping_.load()) return -1;
    wantedPeriod_.store(period_ms);
    return 0;
}

void DecoderThread::OnTick(void *user) {
    auto *self = static_cast<DecoderThread *>(user);
    int wanted = self->wantedPeriod_.load();
    // Null once the ticks are stopping.
    vs_timer_t *timer = self->timer_.load();
    if (wanted != self->tickPeriod_ && timer && vs_modify_timer_time(timer, wanted) == 0) self->tickPeriod_ = wanted;
    self->tick_(self->tickUser_);
}

void DecoderThread::StopTicks() {
    vs_timer_t *timer;
    {
        std::lock_guard<std::mutex> g(lock_);
        stopping_.store(true);
        timer = timer_.exchange(nullptr);
    }
    if (timer) vs_delete_timer(timer);
}

bool DecoderThread::End() {
    vs_scheduler_t *s;
    {
        std::unique_lock<std::mutex> g(lock_);
        if (!sched_) return true;
        // Never on the thread itself: a delete there goes through EndOnFinisher, and the
        // shutdown is refused in callbacks. The thread is kept.
        if (vs_scheduler_is_self(sched_)) {
            VS_LOG_ERR("decoder thread kept: it did not end\n");
            return false;
        }
        if (ending_) {
            changed_.wait(g, [this] { return !ending_; });
            return sched_ == nullptr;
        }
        ending_ = true;
        changed_.wait(g, [this] { return users_ == 0; });
        s = sched_;
    }
    int rc = vs_delete_scheduler(s);
    std::lock_guard<std::mutex> g(lock_);
    ending_ = false;
    changed_.notify_all();
    if (rc == -1) {
        VS_LOG_ERR("decoder thread kept: it did not end\n");
        return false;
    }
    sched_ = nullptr;
    return true;
}

void DecoderThread::EndOnFinisher(vs_function_cb finish, void *decoder) {
    StopTicks();
    // Handed over once the callback under way has returned: the finisher, which every
    // decoder shares, then joins a thread that calls nobody. Without a finisher the decoder
    // stays allocated: better a leak than a free under its own running code.
    vs_scheduler_t *own;
    {
        std::lock_guard<std::mutex> g(lock_);
        own = sched_;
    }
    if (vs_finish_after_callback(own, finish, decoder) != 0) VS_LOG_ERR("[decoder:%p] left undeleted\n", decoder);
}
