#include "delivery_gate.h"

#include <condition_variable>
#include <mutex>

#include "debug_log.h"

namespace vex {

namespace {

std::mutex g_lock;
std::condition_variable g_idle;
bool g_closed = false;
int g_passes = 0;     // passes under way, on every thread
int g_giveBacks = 0;  // of them, give-backs

thread_local int t_deliveries = 0;

}  // namespace

GatePass::GatePass(PassKind kind) : kind_(kind)
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        entered_ = kind == PassKind::GiveBack || !g_closed;
        if (entered_)
            ++g_passes;
        if (kind == PassKind::GiveBack)
            ++g_giveBacks;
    }
    if (entered_ && kind_ == PassKind::Delivery)
        ++t_deliveries;
}

GatePass::~GatePass()
{
    if (!entered_)
        return;
    if (kind_ == PassKind::Delivery)
        --t_deliveries;
    std::lock_guard<std::mutex> hold(g_lock);
    --g_passes;
    if (kind_ == PassKind::GiveBack)
        --g_giveBacks;
    g_idle.notify_all();
}

StartPass::StartPass(const char *call) : GatePass(PassKind::Start)
{
    if (!*this)
        VS_LOG_ERR("%s refused: the SDK is shut down\n", call);
}

bool InDelivery() { return t_deliveries > 0; }

void CloseGate()
{
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_closed = true;
    }
    WaitGateIdle();
}

void WaitGateIdle()
{
    std::unique_lock<std::mutex> hold(g_lock);
    g_idle.wait(hold, [] { return g_passes == 0; });
}

void WaitForGiveBacks()
{
    std::unique_lock<std::mutex> hold(g_lock);
    g_idle.wait(hold, [] { return g_giveBacks == 0; });
}

void OpenGate()
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_closed = false;
}

}  // namespace vex
