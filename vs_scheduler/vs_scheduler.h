// Named schedulers: one thread and one libuv loop each, carrying timers, socket readers
// and queued functions. A call made on the scheduler's own thread acts at once; a call
// from any other thread becomes a command carried out on the scheduler's thread, and
// waiting calls block until it has been carried out (or refused).
//
// Results: 0 success, -1 refused (bad argument, out of memory, record being deleted,
// scheduler stopping), or a negative libuv error code where noted.
#pragma once

#include "vs_ptr_array.h"
#include "vs_wait.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct vs_scheduler_s vs_scheduler_t;
typedef struct vs_timer_s vs_timer_t;
typedef struct vs_reader_s vs_reader_t;

typedef void (*vs_timer_cb)(void *user);
// events: 1 readable, 2 writable, 4 disconnect; 0 means the watch failed on a socket
// error and polling has stopped.
typedef void (*vs_reader_cb)(int socket, int events, void *user);
typedef void (*vs_function_cb)(void *user);
typedef void (*vs_done_cb)(void *done_user);

// Reader event bits (libuv's poll bits).
#define VS_EV_READ       1
#define VS_EV_WRITE      2
#define VS_EV_DISCONNECT 4

// The name is cut to 31 characters. Null when the loop or the thread cannot be started.
vs_scheduler_t *vs_create_scheduler(const char *name);
// A result the caller must look at: ignoring it is a compile warning.
#ifdef __cplusplus
#define VS_MUST_USE [[nodiscard]]
#else
#define VS_MUST_USE
#endif

// Stops the scheduler, closes and frees the timers and readers its users left, joins the
// thread and frees the record. -1 when nothing was done: from the scheduler's own thread
// (refused), for a null scheduler, or when the stop cannot be queued; the owner must then free
// nothing the thread uses and keep the handle. Else the loop-close result (0, or
// UV_EBUSY), the scheduler gone. An owner that may be ended from inside its own
// scheduler's callbacks hands its end to the finisher (vs_finisher.h).
VS_MUST_USE int vs_delete_scheduler(vs_scheduler_t *scheduler);

vs_timer_t *vs_create_timer(vs_scheduler_t *scheduler, int first_ms, int repeat_ms,
                            vs_timer_cb callback, void *user);
// On failure *out_timer is null and the result is -1.
int vs_create_timer_r(vs_scheduler_t *scheduler, int first_ms, int repeat_ms,
                      vs_timer_cb callback, void *user, vs_timer_t **out_timer);
// Waiting delete: once it returns, the callback never runs again and the record is freed.
int vs_delete_timer(vs_timer_t *timer);
// Non-waiting delete: done(done_user) runs on the scheduler thread once the close is over.
int vs_delete_timer_async(vs_timer_t *timer, vs_done_cb done, void *done_user);
// New repeat interval; the next expiry comes repeat_ms from now. 0 keeps the pending
// expiry and stops repeating after it. 0 at once when unchanged; -1 while deleting.
int vs_modify_timer_time(vs_timer_t *timer, int repeat_ms);

vs_reader_t *vs_create_reader(vs_scheduler_t *scheduler, int socket, int events,
                              vs_reader_cb callback, void *user);
// events are watched as ((events & 3) or 1 when that is 0) | 4. On failure *out_reader is
// null and the result is -1 (or a libuv error on the scheduler's own thread).
int vs_create_reader_r(vs_scheduler_t *scheduler, int socket, int events,
                       vs_reader_cb callback, void *user, vs_reader_t **out_reader);
int vs_delete_reader(vs_reader_t *reader);
int vs_delete_reader_async(vs_reader_t *reader, vs_done_cb done, void *done_user);
// -1 when (events & 3) is 0, when the set is unchanged, or while deleting.
int vs_modify_reader_event(vs_reader_t *reader, int events);

// Runs function(user) on the scheduler thread. From another thread it is queued behind
// every command queued before it; with wait the call returns after the function has
// returned, -1 when the scheduler stopped before running it. On the scheduler's own thread
// it runs at once, nested in the callback under way, and returns 0 whatever wait says: the
// caller must hold no lock the function takes, and the function must be safe in the
// middle of that callback (else it belongs on a one-shot timer, which runs after it).
// Waiting from another thread holding an SDK lock is a break the lock check reports
// (lock_check.h): the scheduler's callbacks may call back.
int vs_run_function(vs_scheduler_t *scheduler, vs_function_cb function, void *user, int wait);

int vs_dump_scheduler(vs_scheduler_t *scheduler);
int vs_dbg_on(vs_scheduler_t *scheduler);
int vs_dbg_off(vs_scheduler_t *scheduler);
void vs_sleep(int ms);

// True when the calling thread is the scheduler's own thread.
int vs_scheduler_is_self(const vs_scheduler_t *scheduler);

#ifdef __cplusplus
}
#endif
