// The lock and wait calls of the SDK's own code, routed here by its link (cmake:
// vs_count_sdk_locks names each with --wrap): locks taken and released move the calling
// thread's count; condition waits and joins are waits for another thread and are checked.
// Only the link that names the wraps pulls this file in: nothing else refers to it.
#include <pthread.h>
#include <uv.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "lock_check.h"

namespace {

// Inlined into each wrap, so the return address is the locking code's. The uv calls that
// return nothing pass 0 (taken).
#define TAKEN(lock, rc) Taken(lock, __builtin_return_address(0), rc)

// The real lock call is an argument of this one, so it has finished before the body runs: a thread
// still blocked on a lock is not yet counted as holding it.
inline int Taken(const void *lock, void *taker, int rc)
{
    // A try that found the lock busy or a timed one that ran out returns nonzero and must not be
    // counted, since no release would follow to take it off again.
    if (rc == 0)
        vs_lock_check_taken(lock, taker);
    return rc;
}

// Runs after the real unlock, when another thread may already have taken or destroyed the lock.
// That does no harm, because the record only compares the address and never reads the lock.
int Released(const void *lock, int rc)
{
    if (rc == 0)
        vs_lock_check_released(lock);
    return rc;
}

// These names land in the abort message, as in "a thread join waits for another thread holding 1
// SDK lock(s)".
const char kConditionWait[] = "a condition wait";
const char kJoin[] = "a thread join";

}  // namespace

extern "C" {

// With --wrap, the linker sends a call of X to __wrap_X and resolves __real_X to X itself. No
// header declares these names and C linkage carries no types, so each signature here has to match
// the real function by hand.
int __real_pthread_mutex_lock(pthread_mutex_t *m);
int __real_pthread_mutex_trylock(pthread_mutex_t *m);
int __real_pthread_mutex_timedlock(pthread_mutex_t *m, const struct timespec *t);
int __real_pthread_mutex_clocklock(pthread_mutex_t *m, clockid_t c, const struct timespec *t);
int __real_pthread_mutex_unlock(pthread_mutex_t *m);
int __real_pthread_rwlock_rdlock(pthread_rwlock_t *l);
int __real_pthread_rwlock_tryrdlock(pthread_rwlock_t *l);
int __real_pthread_rwlock_timedrdlock(pthread_rwlock_t *l, const struct timespec *t);
int __real_pthread_rwlock_clockrdlock(pthread_rwlock_t *l, clockid_t c, const struct timespec *t);
int __real_pthread_rwlock_wrlock(pthread_rwlock_t *l);
int __real_pthread_rwlock_trywrlock(pthread_rwlock_t *l);
int __real_pthread_rwlock_timedwrlock(pthread_rwlock_t *l, const struct timespec *t);
int __real_pthread_rwlock_clockwrlock(pthread_rwlock_t *l, clockid_t c, const struct timespec *t);
int __real_pthread_rwlock_unlock(pthread_rwlock_t *l);
int __real_pthread_cond_wait(pthread_cond_t *c, pthread_mutex_t *m);
int __real_pthread_cond_timedwait(pthread_cond_t *c, pthread_mutex_t *m, const struct timespec *t);
int __real_pthread_cond_clockwait(pthread_cond_t *c, pthread_mutex_t *m, clockid_t k, const struct timespec *t);
int __real_pthread_join(pthread_t thread, void **result);
void __real_uv_mutex_lock(uv_mutex_t *m);
int __real_uv_mutex_trylock(uv_mutex_t *m);
void __real_uv_mutex_unlock(uv_mutex_t *m);
void __real_uv_rwlock_rdlock(uv_rwlock_t *l);
int __real_uv_rwlock_tryrdlock(uv_rwlock_t *l);
void __real_uv_rwlock_rdunlock(uv_rwlock_t *l);
void __real_uv_rwlock_wrlock(uv_rwlock_t *l);
int __real_uv_rwlock_trywrlock(uv_rwlock_t *l);
void __real_uv_rwlock_wrunlock(uv_rwlock_t *l);
void __real_uv_cond_wait(uv_cond_t *c, uv_mutex_t *m);
int __real_uv_cond_timedwait(uv_cond_t *c, uv_mutex_t *m, uint64_t timeout);
int __real_uv_thread_join(uv_thread_t *thread);
// std::condition_variable::wait(std::unique_lock<std::mutex> &) and std::thread::join(),
// the two that the C++ library carries out inside itself.
void __real__ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE(std::condition_variable *c,
                                                                       std::unique_lock<std::mutex> &l);
// A member function takes its object as a hidden first argument, which is why a plain function
// with a pointer in front can stand for it under its mangled name.
void __real__ZNSt6thread4joinEv(std::thread *t);

}  // extern "C"

// Called only from inside the link that routes to them: no call needs to go through a table.
#pragma GCC visibility push(hidden)
extern "C" {

int __wrap_pthread_mutex_lock(pthread_mutex_t *m) { return TAKEN(m, __real_pthread_mutex_lock(m)); }
int __wrap_pthread_mutex_trylock(pthread_mutex_t *m) { return TAKEN(m, __real_pthread_mutex_trylock(m)); }
int __wrap_pthread_mutex_timedlock(pthread_mutex_t *m, const struct timespec *t)
{
    return TAKEN(m, __real_pthread_mutex_timedlock(m, t));
}
int __wrap_pthread_mutex_clocklock(pthread_mutex_t *m, clockid_t c, const struct timespec *t)
{
    return TAKEN(m, __real_pthread_mutex_clocklock(m, c, t));
}
int __wrap_pthread_mutex_unlock(pthread_mutex_t *m) { return Released(m, __real_pthread_mutex_unlock(m)); }

// Read locks count just like write locks: a callback that asks for the write side would block on a
// reader too.
int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t *l) { return TAKEN(l, __real_pthread_rwlock_rdlock(l)); }
int __wrap_pthread_rwlock_tryrdlock(pthread_rwlock_t *l) { return TAKEN(l, __real_pthread_rwlock_tryrdlock(l)); }
int __wrap_pthread_rwlock_timedrdlock(pthread_rwlock_t *l, const struct timespec *t)
{
    return TAKEN(l, __real_pthread_rwlock_timedrdlock(l, t));
}
int __wrap_pthread_rwlock_clockrdlock(pthread_rwlock_t *l, clockid_t c, const struct timespec *t)
{
    return TAKEN(l, __real_pthread_rwlock_clockrdlock(l, c, t));
}
int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t *l) { return TAKEN(l, __real_pthread_rwlock_wrlock(l)); }
int __wrap_pthread_rwlock_trywrlock(pthread_rwlock_t *l) { return TAKEN(l, __real_pthread_rwlock_trywrlock(l)); }
int __wrap_pthread_rwlock_timedwrlock(pthread_rwlock_t *l, const struct timespec *t)
{
    return TAKEN(l, __real_pthread_rwlock_timedwrlock(l, t));
}
int __wrap_pthread_rwlock_clockwrlock(pthread_rwlock_t *l, clockid_t c, const struct timespec *t)
{
    return TAKEN(l, __real_pthread_rwlock_clockwrlock(l, c, t));
}
// One call ends both read and write holds, so the record is found by address and needs no mode.
int __wrap_pthread_rwlock_unlock(pthread_rwlock_t *l) { return Released(l, __real_pthread_rwlock_unlock(l)); }

int __wrap_pthread_cond_wait(pthread_cond_t *c, pthread_mutex_t *m)
{
    // The 1 stands for m, which the wait itself releases. Holding only m gives 1 > 1 and passes;
    // one more lock gives 2 > 1 and aborts while deliveries may run, reporting 1 lock.
    vex::CheckNoLockWhileWaiting(kConditionWait, 1);
    return __real_pthread_cond_wait(c, m);
}
int __wrap_pthread_cond_timedwait(pthread_cond_t *c, pthread_mutex_t *m, const struct timespec *t)
{
    // A time limit does not exempt a wait: the check comes first, whatever the timeout.
    vex::CheckNoLockWhileWaiting(kConditionWait, 1);
    return __real_pthread_cond_timedwait(c, m, t);
}
int __wrap_pthread_cond_clockwait(pthread_cond_t *c, pthread_mutex_t *m, clockid_t k, const struct timespec *t)
{
    vex::CheckNoLockWhileWaiting(kConditionWait, 1);
    return __real_pthread_cond_clockwait(c, m, k, t);
}
int __wrap_pthread_join(pthread_t thread, void **result)
{
    // A join releases no lock, so own stays 0 and a single held lock is enough to fail.
    vex::CheckNoLockWhileWaiting(kJoin);
    // Lives until the return, so its scope spans the whole join.
    vex::ThreadWait wait(kJoin, thread);
    return __real_pthread_join(thread, result);
}

// The uv call returns nothing, so the comma expression runs it and then yields 0, which counts as
// taken. libuv aborts when the lock fails, so coming back means it is held.
void __wrap_uv_mutex_lock(uv_mutex_t *m) { TAKEN(m, (__real_uv_mutex_lock(m), 0)); }
int __wrap_uv_mutex_trylock(uv_mutex_t *m) { return TAKEN(m, __real_uv_mutex_trylock(m)); }
void __wrap_uv_mutex_unlock(uv_mutex_t *m) { Released(m, (__real_uv_mutex_unlock(m), 0)); }
void __wrap_uv_rwlock_rdlock(uv_rwlock_t *l) { TAKEN(l, (__real_uv_rwlock_rdlock(l), 0)); }
int __wrap_uv_rwlock_tryrdlock(uv_rwlock_t *l) { return TAKEN(l, __real_uv_rwlock_tryrdlock(l)); }
// libuv has separate unlocks for readers and writers; both end in the same release by address.
void __wrap_uv_rwlock_rdunlock(uv_rwlock_t *l) { Released(l, (__real_uv_rwlock_rdunlock(l), 0)); }
void __wrap_uv_rwlock_wrlock(uv_rwlock_t *l) { TAKEN(l, (__real_uv_rwlock_wrlock(l), 0)); }
int __wrap_uv_rwlock_trywrlock(uv_rwlock_t *l) { return TAKEN(l, __real_uv_rwlock_trywrlock(l)); }
void __wrap_uv_rwlock_wrunlock(uv_rwlock_t *l) { Released(l, (__real_uv_rwlock_wrunlock(l), 0)); }
void __wrap_uv_cond_wait(uv_cond_t *c, uv_mutex_t *m)
{
    vex::CheckNoLockWhileWaiting(kConditionWait, 1);
    __real_uv_cond_wait(c, m);
}
int __wrap_uv_cond_timedwait(uv_cond_t *c, uv_mutex_t *m, uint64_t timeout)
{
    vex::CheckNoLockWhileWaiting(kConditionWait, 1);
    // The mutex is held again on return, timed out or not, so the count needs no change and the
    // result passes through as it is.
    return __real_uv_cond_timedwait(c, m, timeout);
}
int __wrap_uv_thread_join(uv_thread_t *thread)
{
    vex::CheckNoLockWhileWaiting(kJoin);
    // The handle is passed by value here, while the real call below takes the pointer.
    vex::ThreadWait wait(kJoin, *thread);
    return __real_uv_thread_join(thread);
}

// The wait that takes a predicate is a header template that loops over this one, so each round of
// such a loop is checked again. WaitForNone in the gate comes through here holding only its own
// mutex, which the 1 allows for.
void __wrap__ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE(std::condition_variable *c,
                                                                       std::unique_lock<std::mutex> &l)
{
    vex::CheckNoLockWhileWaiting(kConditionWait, 1);
    __real__ZNSt18condition_variable4waitERSt11unique_lockISt5mutexE(c, l);
}
void __wrap__ZNSt6thread4joinEv(std::thread *t)
{
    vex::CheckNoLockWhileWaiting(kJoin);
    // The handle has to be read before the join, which clears it in the thread object.
    vex::ThreadWait wait(kJoin, t->native_handle());
    __real__ZNSt6thread4joinEv(t);
}

}  // extern "C"
#pragma GCC visibility pop
