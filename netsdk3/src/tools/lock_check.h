// The SDK's locks counted per thread, and the two rules that keep a caller's callback from
// deadlocking the SDK: no SDK lock is held while a caller's function runs, and none while a
// thread waits for another SDK thread (any of them may be calling back, and the callback
// may ask for that lock). A break of either aborts the process with a message that names
// the delivery or the wait, the count, and where each lock held was taken.
//
// The count is kept by the library's link (cmake: vs_count_sdk_locks): every mutex, read-write
// lock and libuv lock that the SDK's own code takes passes a counter of the calling thread,
// std::mutex and std::shared_mutex included. Locks taken inside other libraries (libuv's
// own, the C++ library's) are not counted. A condition wait keeps its mutex counted: no code
// of the waiting thread runs before it holds it again. Without that link the count stays 0
// and the checks pass.
#pragma once

#include "cross_wait.h"

namespace vex {

// The SDK locks the calling thread holds.
int SdkLocksHeld();

// A caller's function is about to be called for delivery what ("a stream's fnVideo"):
// aborts when the calling thread holds an SDK lock, and (in lock-check builds) on a thread
// marked below.
void CheckNoLockAcrossCallback(const char *what);

// Marks the calling thread as one no caller's function may run on: an RTSP client's session
// thread, which alone reads the answers of the devices it serves, so a callback there that
// waited for one would wait for itself. owner names the thread in the abort's message.
void MarkNoCallbackThread(const char *owner);

// The calling thread is about to wait for another SDK thread (what: "vs_run_function with
// wait", "a thread join"): aborts when it holds an SDK lock besides the own locks that the
// wait itself releases (a condition wait's mutex), unless no delivery can be under way (the
// SDK's shutdown has closed the gate and the last one has ended).
void CheckNoLockWhileWaiting(const char *what, int own = 0);

// Calls fn(args...), a caller's function, for delivery what of owner (the object whose
// callback it is): the one way a delivery reaches its caller, so the check above sits at
// the call itself, and the thread is known to be inside owner's callback while it runs.
template <class Fn, class... Args>
void CallOut(const char *what, const void *owner, Fn &&fn, Args &&...args)
{
    CheckNoLockAcrossCallback(what);
    DeliveryMark mark(owner);
    fn(static_cast<Args &&>(args)...);
}

}  // namespace vex

// The record the link's lock wraps keep (lock_check_wraps.cpp): lock taken by the code at
// taker, and released.
extern "C" void vs_lock_check_taken(const void *lock, void *taker);
extern "C" void vs_lock_check_released(const void *lock);
