/*
 * Keeps one process-wide hooks pointer in an atomic, so threads swap and read it without a lock.
 */
#include "Vex_TestHooks.h"

#include <atomic>

namespace vex {

namespace {
std::atomic<const TestHooks *> g_hooks{nullptr};
}  // namespace

void SetTestHooks(const TestHooks *hooks) { g_hooks.store(hooks); }

const TestHooks *CurrentTestHooks() { return g_hooks.load(); }

}  // namespace vex
