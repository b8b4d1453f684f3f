// The process's finisher: one thread that carries out the ends a thread cannot carry out
// itself. An owner asked to end on its own scheduler's thread (from inside one of its
// callbacks) cannot join that thread, and the code that called back still uses what the
// owner would free; the finisher does both once that callback has returned.
#pragma once

#include "vs_scheduler.h"

#ifdef __cplusplus
extern "C" {
#endif

// Runs end(user) on the finisher's thread, after every end handed over before it; the
// thread is made when none runs. 0; -1 when no thread could be made (end has not run).
int vs_finish_later(vs_function_cb end, void *user);

// The same for an end asked inside a callback of the scheduler own, on its thread: end is
// handed over once that callback has returned, so the finisher's join of that thread never
// waits for a caller's callback (and one slow callback holds up no other owner's end). The
// drain below waits for it from the call on.
int vs_finish_after_callback(vs_scheduler_t *own, vs_function_cb end, void *user);

// Waits until every end handed over so far has been carried out, then ends the finisher's
// thread (a later end makes a new one). Does nothing on the finisher's own thread.
void vs_finisher_drain(void);

#ifdef __cplusplus
}
#endif
