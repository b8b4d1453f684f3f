#include "vs_finisher.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>

#include "debug_log.h"
#include "lock_check.h"

namespace {

struct Job {
    vs_function_cb end;
    void *user;
};

// One thread at a time; each has a leave flag of its own, so a thread told to leave never
// takes the jobs handed to the one made after it.
struct Worker {
    std::thread thread;
    bool leave = false;  // under g_lock
};

std::mutex g_lock;
std::condition_variable g_changed;
std::deque<Job> g_jobs;
std::unique_ptr<Worker> g_worker;
int g_running = 0;  // jobs taken and not finished yet
int g_announced = 0;  // ends to be handed over once a callback has returned
thread_local bool t_finisher = false;

void serve(Worker *self) {
    t_finisher = true;
    pthread_setname_np(pthread_self(), "vs_finisher");
    std::unique_lock<std::mutex> hold(g_lock);
    for (;;) {
        g_changed.wait(hold, [self] { return self->leave || !g_jobs.empty(); });
        if (self->leave)
            return;
        Job job = g_jobs.front();
        g_jobs.pop_front();
        g_running++;
        hold.unlock();
        job.end(job.user);
        hold.lock();
        g_running--;
        g_changed.notify_all();
    }
}

// Queues end for the finisher's thread, made when none runs. Under g_lock.
int queue_job(vs_function_cb end, void *user) {
    if (!g_worker) {
        auto worker = std::make_unique<Worker>();
        try {
            worker->thread = std::thread(serve, worker.get());
        } catch (const std::exception &) {
            VS_LOG_ERR("vs_finish_later: no thread for the finisher\n");
            return -1;
        }
        g_worker = std::move(worker);
    }
    g_jobs.push_back(Job{end, user});
    g_changed.notify_all();
    return 0;
}

// A one-shot tick on the owner's thread: the callback that asked for the end has returned.
void hand_over(void *user) {
    std::unique_ptr<Job> job(static_cast<Job *>(user));
    std::lock_guard<std::mutex> hold(g_lock);
    if (queue_job(job->end, job->user) != 0)
        VS_LOG_ERR("vs_finish_after_callback: end %p dropped\n", job->user);
    g_announced--;
    g_changed.notify_all();
}

}  // namespace

extern "C" {

int vs_finish_later(vs_function_cb end, void *user) {
    if (end == nullptr)
        return -1;
    std::lock_guard<std::mutex> hold(g_lock);
    return queue_job(end, user);
}

int vs_finish_after_callback(vs_scheduler_t *own, vs_function_cb end, void *user) {
    if (end == nullptr)
        return -1;
    auto *job = new (std::nothrow) Job{end, user};
    if (job) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_announced++;
    }
    // Made on the owner's own thread, where it is made at once; its tick runs after the
    // callback under way.
    if (job && vs_create_timer(own, 0, 0, hand_over, job))
        return 0;
    if (job) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_announced--;
        g_changed.notify_all();
    }
    delete job;
    return vs_finish_later(end, user);
}

void vs_finisher_drain(void) {
    if (t_finisher)
        return;
    vex::CheckNoLockWhileWaiting("vs_finisher_drain");
    std::unique_ptr<Worker> worker;
    {
        std::unique_lock<std::mutex> hold(g_lock);
        g_changed.wait(hold, [] { return g_jobs.empty() && g_running == 0 && g_announced == 0; });
        if (!g_worker)
            return;
        worker = std::move(g_worker);
        worker->leave = true;
        g_changed.notify_all();
    }
    worker->thread.join();
}

}  // extern "C"
