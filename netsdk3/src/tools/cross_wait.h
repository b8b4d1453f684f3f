// Who waits for whom among the SDK's threads, so that no two callbacks ever wait for each
// other. Every delivery to a caller marks its thread as inside a callback of an owner (the
// object whose callback it is: a stream, a playback, a recording, a search, a push, the
// alarm registration). Every call that waits for an owner's callbacks or for the threads
// that deliver them (a give-back, a stop, a search's start) first registers that wait here.
// A wait that would close a cycle (some thread delivering for the owner is itself waiting,
// directly or through other waits, for a callback under way on the calling thread) is
// refused at once, before the call changes anything: the call returns its documented
// failure, logged "<call> from a callback refused: it would wait for a callback that waits
// for this one". Of two such calls the one that registered first goes on, as
// pthread_join's EDEADLK lets one of two threads joining each other through.
#pragma once

#include <pthread.h>

namespace vex {

// Marks the calling thread as inside a callback of owner for its own life (nested marks
// stack up).
class DeliveryMark {
public:
    explicit DeliveryMark(const void *owner);
    ~DeliveryMark();
    DeliveryMark(const DeliveryMark &) = delete;
    DeliveryMark &operator=(const DeliveryMark &) = delete;

private:
    const void *owner_;
};

// True when a callback of owner is under way on the calling thread, at any depth of nesting.
bool DeliveringFor(const void *owner);

// A wait of the calling thread for the callbacks of owner (and the threads delivering
// them), registered for the object's life; a null owner is no wait. Deliveries of the owner
// on the calling thread itself are left out: what a call does from its own handle's
// callback is its own rule.
class CrossWait {
public:
    // Refused (false, logged with call's name) when the wait would close a cycle.
    CrossWait(const char *call, const void *owner);
    ~CrossWait();
    CrossWait(const CrossWait &) = delete;
    CrossWait &operator=(const CrossWait &) = delete;
    explicit operator bool() const { return entered_; }

private:
    const void *owner_;
    bool entered_ = false;
};

// A wait of the calling thread for thread target itself (a join, work asked of a
// scheduler's thread with wait), registered for the object's life; the schedulers and the
// lock check's joins register every such wait. A call must have been refused before it
// changed anything (CrossWait): one that closes a cycle here is a break, which aborts in
// lock-check builds; elsewhere it is refused (false, logged with what) and the caller fails
// as when the thread is gone. A wait for the calling thread itself is never entered.
class ThreadWait {
public:
    ThreadWait(const char *what, pthread_t target);
    ~ThreadWait();
    ThreadWait(const ThreadWait &) = delete;
    ThreadWait &operator=(const ThreadWait &) = delete;
    explicit operator bool() const { return entered_; }

private:
    pthread_t target_;
    bool entered_ = false;
};

}  // namespace vex
