#include "vs_finisher.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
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

}  // namespace

extern "C" {

int vs_finish_later(vs_function_cb end, void *user) {
    if (end == nullptr)
        return -1;
    std::lock_guard<std::mutex> hold(g_lock);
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

void vs_finisher_drain(void) {
    if (t_finisher)
        return;
    vex::CheckNoLockWhileWaiting("vs_finisher_drain");
    std::unique_ptr<Worker> worker;
    {
        std::unique_lock<std::mutex> hold(g_lock);
        g_changed.wait(hold, [] { return g_jobs.empty() && g_running == 0; });
        if (!g_worker)
            return;
        worker = std::move(g_worker);
        worker->leave = true;
        g_changed.notify_all();
    }
    worker->thread.join();
}

}  // extern "C"
