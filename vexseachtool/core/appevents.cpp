#include "appevents.h"

#include <condition_variable>
#include <mutex>

#include "vexlog.h"

vs_event_mng_t *g_pEventMng = nullptr;

namespace {

// Raises in progress keep the bus alive: deleting it under a raise running on another
// thread (the store's, at shutdown) would free the bus under that thread.
std::mutex g_busLock;
std::condition_variable g_busIdle;
int g_raising = 0;
thread_local int tls_raising = 0;

// A heap payload being raised on this thread, innermost first: its taker, if any, is
// recorded here so that the raiser frees it when nobody took it, and never twice.
struct OwnedRaise {
    const void *payload;
    bool taken;
    OwnedRaise *outer;
};
thread_local OwnedRaise *tls_owned = nullptr;

template <class T>
void EmitOwned(int event, T *payload) {
    OwnedRaise raise{payload, false, tls_owned};
    tls_owned = &raise;
    EmitAppEvent(event, payload, static_cast<int>(sizeof(void *)));
    tls_owned = raise.outer;
    if (!raise.taken)
        delete payload;
}

}  // namespace

int CreateAppEventBus() {
    std::lock_guard<std::mutex> hold(g_busLock);
    if (g_pEventMng != nullptr)
        return -1;
    vs_event_mng_t *bus = vs_event_create();
    if (bus == nullptr) {
        VEX_LOG_ERR("vs_event_create failed\n");
        return -1;
    }
    for (int event = EVENT_DEVICE_ADD; event < EVENT_APP_COUNT; ++event)
        vs_event_register(bus, event);
    g_pEventMng = bus;
    return 0;
}

int DeleteAppEventBus() {
    if (tls_raising > 0)
        return -1;
    vs_event_mng_t *bus = nullptr;
    {
        std::unique_lock<std::mutex> hold(g_busLock);
        bus = g_pEventMng;
        g_pEventMng = nullptr;
        g_busIdle.wait(hold, [] { return g_raising == 0; });
    }
    return bus == nullptr ? -1 : vs_event_delete(bus);
}

void EmitAppEvent(int event, const void *data, int len) {
    vs_event_mng_t *bus = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_busLock);
        bus = g_pEventMng;
        if (bus == nullptr)
            return;
        ++g_raising;
    }
    ++tls_raising;
    vs_event_emit(bus, event, data, len);
    --tls_raising;
    std::lock_guard<std::mutex> hold(g_busLock);
    if (--g_raising == 0)
        g_busIdle.notify_all();
}

void EmitAddLog(const QString &line) { EmitOwned(EVENT_ADD_LOG, new QString(line)); }

void EmitHeaderStyle(const QMap<eBatchTableType, int> &style) {
    EmitOwned(EVENT_HEADER_STYLE, new QMap<eBatchTableType, int>(style));
}

void EmitSearch(int kind) {
    tSearchRequest request;
    request.nSearchType = kind;
    EmitAppEvent(EVENT_SEARCH, &request, static_cast<int>(sizeof request));
}

QString RequestCredentials() {
    QString credentials;
    EmitAppEvent(EVENT_GET_PASSWORD, &credentials, static_cast<int>(sizeof(void *)));
    return credentials;
}

void *TakeEventPayloadData(void *data) {
    for (OwnedRaise *raise = tls_owned; raise != nullptr; raise = raise->outer) {
        if (raise->payload != data)
            continue;
        if (raise->taken)
            return nullptr;
        raise->taken = true;
        return data;
    }
    // Raised by a caller that hands the payload over unconditionally.
    return data;
}
