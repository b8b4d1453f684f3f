#include "lock_check.h"

#include <execinfo.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "delivery_gate.h"

namespace {

struct HeldLock {
    const void *lock;
    void *taker;  // the code that took it
};

constexpr int kNoted = 16;
constexpr int kFrames = 48;

// Initial-exec: the library is loaded with the program, and every lock passes here.
#define VS_LOCK_CHECK_TLS __attribute__((tls_model("initial-exec"))) thread_local
VS_LOCK_CHECK_TLS int t_count = 0;
VS_LOCK_CHECK_TLS HeldLock t_held[kNoted];
VS_LOCK_CHECK_TLS const char *t_noCallbackOwner = nullptr;  // MarkNoCallbackThread's owner

void Fail(const char *line, const char *what, int held)
{
    void *frames[kFrames];
    int n = backtrace(frames, kFrames);
    // Straight to the standard error stream: the log call takes locks of its own.
    fprintf(stderr, line, what, held);
    int noted = t_count < kNoted ? t_count : kNoted;
    for (int i = 0; i < noted; i++) {
        fprintf(stderr, "lock check: lock %p taken at ", t_held[i].lock);
        backtrace_symbols_fd(&t_held[i].taker, 1, STDERR_FILENO);
    }
    backtrace_symbols_fd(frames, n, STDERR_FILENO);
    abort();
}

}  // namespace

extern "C" void vs_lock_check_taken(const void *lock, void *taker)
{
    if (t_count < kNoted)
        t_held[t_count] = HeldLock{lock, taker};
    ++t_count;
}

extern "C" void vs_lock_check_released(const void *lock)
{
    int noted = t_count < kNoted ? t_count : kNoted;
    for (int i = noted - 1; i >= 0; i--) {
        if (t_held[i].lock == lock) {
            for (int j = i; j + 1 < noted; j++)
                t_held[j] = t_held[j + 1];
            break;
        }
    }
    --t_count;
}

namespace vex {

int SdkLocksHeld() { return t_count; }

void CheckNoLockAcrossCallback(const char *what)
{
#ifdef VS_LOCK_CHECK_ON
    if (t_noCallbackOwner) {
        fprintf(stderr, "lock check: %s entered on %s, which no callback may run on\n", what, t_noCallbackOwner);
        void *frames[kFrames];
        backtrace_symbols_fd(frames, backtrace(frames, kFrames), STDERR_FILENO);
        abort();
    }
#endif
    if (t_count > 0)
        Fail("lock check: %s entered holding %d SDK lock(s)\n", what, t_count);
}

void MarkNoCallbackThread(const char *owner) { t_noCallbackOwner = owner; }

void CheckNoLockWhileWaiting(const char *what, int own)
{
    // Once the gate is closed and no delivery is under way, no thread calls back.
    if (t_count > own && DeliveriesMayRun())
        Fail("lock check: %s waits for another thread holding %d SDK lock(s)\n", what, t_count - own);
}

}  // namespace vex
