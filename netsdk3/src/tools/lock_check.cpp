#include "lock_check.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <atomic>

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

// Locks held across a wait or a delivery in layers that other changes mend: a break whose
// stack passes one of these functions is reported once and let through until they land.
// Each entry names where its lock is taken.
struct Pending {
    const char *function;
    std::atomic<bool> reported;
};
Pending g_mendedElsewhere[] = {
    // Camera layer: the login's record lock, the reconnect lock and the ONVIF login's lock
    // held while a session opens and waits for its RTSP thread.
    {"ipc_dev_session_open", {false}},
    // Camera layer: the session's command lock held while the session closes.
    {"ipc_dev_session_close", {false}},
    {"ipc_dev_stream_reconnect", {false}},
    // Camera layer: the command lock and the record's session lock held while a VXP answer
    // is awaited from the RTSP thread.
    {"ipc_dev_session_do_vxpcmd", {false}},
    // ONVIF layer: its lock held while a function runs on its scheduler.
    {"onvif_dev_run_on_scheduler", {false}},
    // Searches: VSearchDev::Start's lock held while the searches start (and while a cloud
    // search reports its results); the NVR search's lock while it runs on its thread.
    {"VSearchDev5Start", {false}},
    {"nvr_dev_search", {false}},
    // Cloud layer: the start/stop lock across the layer's start and stop, the refresh lock
    // across the refresh's alarm and its decoders.
    {"p2p_dev_sdk_init", {false}},
    {"p2p_dev_sdk_uninit", {false}},
    {"p2p_dev_refresh", {false}},
    {"p2p_dev_search", {false}},
};

// The function of the stack that an entry above names, or null.
Pending *MendedElsewhere(void *const *frames, int n)
{
    for (int i = 0; i < n; i++) {
        Dl_info info;
        const ElfW(Sym) *symbol = nullptr;
        if (!dladdr1(frames[i], &info, (void **)&symbol, RTLD_DL_SYMENT) || !info.dli_sname || !symbol)
            continue;
        // dladdr names the nearest exported function below the address: a local one after it
        // lies past its end.
        if ((uintptr_t)frames[i] >= (uintptr_t)info.dli_saddr + symbol->st_size)
            continue;
        for (Pending &p : g_mendedElsewhere) {
            if (strstr(info.dli_sname, p.function))
                return &p;
        }
    }
    return nullptr;
}

void Fail(const char *line, const char *what, int held)
{
    void *frames[kFrames];
    int n = backtrace(frames, kFrames);
    if (Pending *pending = MendedElsewhere(frames, n)) {
        if (!pending->reported.exchange(true)) {
            fprintf(stderr, line, what, held);
            fprintf(stderr, "lock check: let through inside %s, which another change mends\n", pending->function);
        }
        return;
    }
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
