#include "delivery_gate.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "debug_log.h"

namespace vex {

namespace {

// Every picture and audio block of every stream passes here: counts and flag are atomics,
// and the lock is taken only to wake a waiting shutdown. All accesses are sequentially
// consistent, so a pass that misses the closing sees its count seen by the closer, and a
// leaver that misses a waiter leaves a count the waiter sees.
std::atomic<bool> g_closed{false};
std::atomic<int> g_passes{0};     // passes under way, on every thread
std::atomic<int> g_giveBacks{0};  // of them, give-backs
std::atomic<int> g_waiters{0};
std::mutex g_lock;
std::condition_variable g_idle;

thread_local int t_deliveries = 0;

void Left(PassKind kind)
{
    if (kind == PassKind::GiveBack)
        g_giveBacks.fetch_sub(1);
    g_passes.fetch_sub(1);
    if (g_waiters.load() > 0) {
        std::lock_guard<std::mutex> hold(g_lock);
        g_idle.notify_all();
    }
}

void WaitForNone(const std::atomic<int> &count)
{
    g_waiters.fetch_add(1);
    {
        std::unique_lock<std::mutex> hold(g_lock);
        g_idle.wait(hold, [&count] { return count.load() == 0; });
    }
    g_waiters.fetch_sub(1);
}

}  // namespace

GatePass::GatePass(PassKind kind) : kind_(kind)
{
    g_passes.fetch_add(1);
    if (kind == PassKind::GiveBack)
        g_giveBacks.fetch_add(1);
    entered_ = kind == PassKind::GiveBack || !g_closed.load();
    if (!entered_)
        Left(kind);
    else if (kind == PassKind::Delivery)
        ++t_deliveries;
}

GatePass::~GatePass()
{
    if (!entered_)
        return;
    if (kind_ == PassKind::Delivery)
        --t_deliveries;
    Left(kind_);
}

StartPass::StartPass(const char *call) : GatePass(PassKind::Start)
{
    if (!*this)
        VS_LOG_ERR("%s refused: the SDK is shut down\n", call);
}

bool InDelivery() { return t_deliveries > 0; }

void CloseGate()
{
    g_closed.store(true);
    WaitGateIdle();
}

void WaitGateIdle() { WaitForNone(g_passes); }

void WaitForGiveBacks() { WaitForNone(g_giveBacks); }

void OpenGate() { g_closed.store(false); }

}  // namespace vex
