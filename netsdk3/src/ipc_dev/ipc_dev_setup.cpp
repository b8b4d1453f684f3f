/*
 * Lets one set-up at a time run on a record. A begin sleeps until no kind is marked, then marks
 * its own; the matching end clears the mark and wakes the sleepers, which check it again. The mark
 * is touched only under the mutex once the object has been handed out.
 */
#include "ipc_dev_setup.h"

#include <condition_variable>
#include <mutex>
#include <new>

struct tIPCDevSetup {
    std::mutex lock;
    std::condition_variable ended;
    int kind = IPC_DEV_SETUP_NONE;
};

namespace {

// A caller asking for LOGIN passes straight through a running RECONNECT; one asking for NONE is
// held by either.
bool waits_for(int underWay, int kind)
{
    return underWay != IPC_DEV_SETUP_NONE && (kind == IPC_DEV_SETUP_NONE || underWay == kind);
}

}  // namespace

tIPCDevSetup *ipc_dev_setup_new(int kind)
{
    tIPCDevSetup *setup = new (std::nothrow) tIPCDevSetup;
    if (setup)
        setup->kind = kind;
    return setup;
}

void ipc_dev_setup_free(tIPCDevSetup *setup) { delete setup; }

int ipc_dev_setup_begin(tIPCDevSetup *setup, int kind, const int *ended)
{
    std::unique_lock<std::mutex> hold(setup->lock);
    setup->ended.wait(hold, [setup] { return setup->kind == IPC_DEV_SETUP_NONE; });
    // Read under the lock that the stop's wait takes after setting it: either the stop
    // waits for this set-up, or this one sees the record ended.
    if (__atomic_load_n(ended, __ATOMIC_ACQUIRE))
        return -1;
    setup->kind = kind;
    return 0;
}

void ipc_dev_setup_end(tIPCDevSetup *setup)
{
    std::lock_guard<std::mutex> hold(setup->lock);
    setup->kind = IPC_DEV_SETUP_NONE;
    // Wakes them all because sleepers wait for different things: a begin for no set-up, a wait
    // perhaps for one kind.
    setup->ended.notify_all();
}

void ipc_dev_setup_wait(tIPCDevSetup *setup, int kind)
{
    if (!setup)
        return;
    std::unique_lock<std::mutex> hold(setup->lock);
    setup->ended.wait(hold, [setup, kind] { return !waits_for(setup->kind, kind); });
}

int ipc_dev_setup_kind(tIPCDevSetup *setup)
{
    if (!setup)
        return IPC_DEV_SETUP_NONE;
    std::lock_guard<std::mutex> hold(setup->lock);
    return setup->kind;
}
