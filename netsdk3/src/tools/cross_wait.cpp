#include "cross_wait.h"

#include <execinfo.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "debug_log.h"

namespace vex {

namespace {

// One thread's part of the graph: the owners whose callbacks are under way on it (innermost
// last), the owners it waits for, and the threads it waits for.
struct ThreadState {
    pthread_t id = pthread_self();
    std::vector<const void *> delivering;
    std::vector<const void *> waiting;
    std::vector<pthread_t> waitingThreads;
};

// Every thread that has delivered or waited, under one lock: a wait is checked and
// registered in one step, so of two waits that close a cycle the second sees the first.
// Never freed: threads may end after the statics are gone.
std::mutex &GraphLock()
{
    static std::mutex *lock = new std::mutex;
    return *lock;
}
std::vector<ThreadState *> &Threads()
{
    static auto *threads = new std::vector<ThreadState *>;
    return *threads;
}

// Takes the calling thread out of the graph when it ends.
struct ThreadEntry {
    ThreadState *state = nullptr;
    ~ThreadEntry()
    {
        if (!state)
            return;
        std::lock_guard<std::mutex> hold(GraphLock());
        auto &threads = Threads();
        threads.erase(std::find(threads.begin(), threads.end(), state));
        delete state;
    }
};
thread_local ThreadEntry t_entry;

// Under GraphLock.
ThreadState &Self()
{
    if (!t_entry.state) {
        t_entry.state = new ThreadState;
        Threads().push_back(t_entry.state);
    }
    return *t_entry.state;
}

bool Has(const std::vector<const void *> &list, const void *owner)
{
    return std::find(list.begin(), list.end(), owner) != list.end();
}

void Remove(std::vector<const void *> &list, const void *owner)
{
    auto at = std::find(list.rbegin(), list.rend(), owner);
    if (at != list.rend())
        list.erase(std::next(at).base());
}

// Under GraphLock: whether a wait of self for owner or for thread (either may be null)
// would close a cycle. From an owner to the threads delivering for it, from a thread to the
// owners and threads it waits for, and so on; reaching self closes the cycle. self's own
// deliveries of the owner waited for first are not a cycle: the call's own rules decide.
class CycleSearch {
public:
    explicit CycleSearch(const ThreadState &self) : self_(self) {}

    bool Closes(const void *owner, const pthread_t *thread)
    {
        if (owner && Owner(owner, true))
            return true;
        if (thread && Thread(*thread))
            return true;
        for (size_t next = 0; next < threads_.size(); next++) {
            const ThreadState *t = threads_[next];
            for (const void *waited : t->waiting)
                if (Owner(waited, false))
                    return true;
            for (pthread_t id : t->waitingThreads)
                if (Thread(id))
                    return true;
        }
        return false;
    }

private:
    bool Owner(const void *owner, bool first)
    {
        if (Has(owners_, owner))
            return false;
        owners_.push_back(owner);
        for (const ThreadState *t : Threads()) {
            if (!Has(t->delivering, owner))
                continue;
            if (t == &self_) {
                if (first)
                    continue;
                return true;
            }
            Add(t);
        }
        return false;
    }
    bool Thread(pthread_t id)
    {
        if (pthread_equal(id, self_.id))
            return true;
        for (const ThreadState *t : Threads())
            if (pthread_equal(t->id, id))
                Add(t);
        return false;
    }
    void Add(const ThreadState *t)
    {
        if (std::find(threads_.begin(), threads_.end(), t) == threads_.end())
            threads_.push_back(t);
    }

    const ThreadState &self_;
    std::vector<const void *> owners_;
    std::vector<const ThreadState *> threads_;
};

}  // namespace

DeliveryMark::DeliveryMark(const void *owner) : owner_(owner)
{
    std::lock_guard<std::mutex> hold(GraphLock());
    Self().delivering.push_back(owner);
}

DeliveryMark::~DeliveryMark()
{
    std::lock_guard<std::mutex> hold(GraphLock());
    Remove(Self().delivering, owner_);
}

bool DeliveringFor(const void *owner)
{
    std::lock_guard<std::mutex> hold(GraphLock());
    return t_entry.state && Has(t_entry.state->delivering, owner);
}

CrossWait::CrossWait(const char *call, const void *owner) : owner_(owner)
{
    {
        std::lock_guard<std::mutex> hold(GraphLock());
        ThreadState &self = Self();
        entered_ = !owner || !CycleSearch(self).Closes(owner, nullptr);
        if (entered_ && owner)
            self.waiting.push_back(owner);
    }
    if (!entered_)
        VS_LOG_ERR("%s from a callback refused: it would wait for a callback that waits for this one\n", call);
}

CrossWait::~CrossWait()
{
    if (!entered_ || !owner_)
        return;
    std::lock_guard<std::mutex> hold(GraphLock());
    Remove(Self().waiting, owner_);
}

ThreadWait::ThreadWait(const char *what, pthread_t target) : target_(target)
{
    if (pthread_equal(target, pthread_self()))
        return;
    {
        std::lock_guard<std::mutex> hold(GraphLock());
        ThreadState &self = Self();
        entered_ = !CycleSearch(self).Closes(nullptr, &target);
        if (entered_)
            self.waitingThreads.push_back(target);
    }
    if (entered_)
        return;
#ifdef VS_LOCK_CHECK_ON
    fprintf(stderr, "lock check: %s would close a wait cycle that no call refused\n", what);
    void *frames[48];
    backtrace_symbols_fd(frames, backtrace(frames, 48), STDERR_FILENO);
    abort();
#else
    VS_LOG_ERR("%s refused: it would wait for a thread that waits for this one\n", what);
#endif
}

ThreadWait::~ThreadWait()
{
    if (!entered_)
        return;
    std::lock_guard<std::mutex> hold(GraphLock());
    auto &waiting = Self().waitingThreads;
    auto at = std::find_if(waiting.rbegin(), waiting.rend(), [this](pthread_t t) { return pthread_equal(t, target_); });
    if (at != waiting.rend())
        waiting.erase(std::next(at).base());
}

}  // namespace vex
