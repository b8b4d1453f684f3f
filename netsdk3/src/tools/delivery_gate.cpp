#include "delivery_gate.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "debug_log.h"
#include "lock_check.h"

namespace vex {

namespace {

// Every picture and audio block of every stream passes here: counts and flag are atomics,
// and the lock is taken only to wake a waiting shutdown. All accesses are sequentially
// consistent, so a pass that misses the closing sees its count seen by the closer, and a
// leaver that misses a waiter leaves a count the waiter sees.
std::atomic<bool> g_closed{false};
std::atomic<int> g_passes{0};     // passes under way, on every thread
std::atomic<int> g_giveBacks{0};  // of them, give-backs
std::atomic<int> g_deliveries{0};  // of them, deliveries (counted before the gate is looked at)
std::atomic<int> g_waiters{0};
std::atomic<int> g_giveBackWaiters{0};
std::atomic<int> g_closers{0};  // closings waiting for passes
std::atomic<unsigned> g_era{0};
std::mutex g_lock;
std::condition_variable g_idle;

thread_local int t_deliveries = 0;

void Left(PassKind kind)
{
    if (kind == PassKind::GiveBack)
        g_giveBacks.fetch_sub(1);
    else if (kind == PassKind::Delivery)
        g_deliveries.fetch_sub(1);
    g_passes.fetch_sub(1);
    if (g_waiters.load() > 0) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_idle.notify_all();
    }
}

void WaitForNone(const std::atomic<int> &count, const char *what)
{
    CheckNoLockWhileWaiting(what);
    g_waiters.fetch_add(1);
    {
        std::unique_lock<std::mutex> hold(g_lock);
        g_idle.wait(hold, [&count] { return count.load() == 0; });
    }
    g_waiters.fetch_sub(1);
}

}  // namespace

unsigned GateEra() { return g_era.load(); }

GatePass::GatePass(PassKind kind, const char *call, unsigned era) : kind_(kind) { Enter(call, era); }

// Counted before the gate is looked at: a closer that misses this pass's check sees its
// count, and one that comes first is seen by the check.
void GatePass::Enter(const char *call, unsigned era)
{
    g_passes.fetch_add(1);
    if (kind_ == PassKind::GiveBack)
        g_giveBacks.fetch_add(1);
    else if (kind_ == PassKind::Delivery)
        g_deliveries.fetch_add(1);
    const bool closed = g_closed.load();
    const bool stale = era != kAnyEra && era != g_era.load();
    entered_ = kind_ == PassKind::GiveBack || (!closed && !stale);
    if (entered_) {
        if (kind_ == PassKind::Delivery)
            ++t_deliveries;
        return;
    }
    Left(kind_);
    if (call && closed)
        VS_LOG_ERR("%s refused: the SDK is shut down\n", call);
    else if (call)
        LogMadeBeforeShutdown(call);
}

void LogMadeBeforeShutdown(const char *call)
{
    VS_LOG_ERR("%s refused: made before the SDK was last shut down\n", call);
}

GatePass::~GatePass()
{
    if (!entered_)
        return;
    if (kind_ == PassKind::Delivery)
        --t_deliveries;
    Left(kind_);
}

bool InDelivery() { return t_deliveries > 0; }

bool DeliveriesMayRun()
{
    // Once a closing has waited for every pass that got in, none gets in until the gate
    // opens: a delivery refused meanwhile is counted for a moment, and calls nothing.
    return !g_closed.load() || (g_closers.load() > 0 && g_deliveries.load() > 0);
}

bool RefusedInDelivery(const char *call)
{
    if (!InDelivery())
        return false;
    VS_LOG_ERR("%s from a callback refused\n", call);
    return true;
}

void CloseGate()
{
    // Counted before the gate closes: closed with no closer means every pass that got in
    // has ended.
    g_closers.fetch_add(1);
    g_closed.store(true);
    g_era.fetch_add(1);
    WaitGateIdle();
    g_closers.fetch_sub(1);
}

bool ClosingWaitsForPasses() { return g_closers.load() > 0 && g_passes.load() > 0; }

void WaitGateIdle() { WaitForNone(g_passes, "the gate's wait for the passes under way"); }

void WaitForGiveBacks()
{
    g_giveBackWaiters.fetch_add(1);
    WaitForNone(g_giveBacks, "the gate's wait for the give-backs under way");
    g_giveBackWaiters.fetch_sub(1);
}

bool WaitingForGiveBacks() { return g_giveBackWaiters.load() > 0; }

void OpenGate()
{
    g_era.fetch_add(1);
    g_closed.store(false);
}

}  // namespace vex
