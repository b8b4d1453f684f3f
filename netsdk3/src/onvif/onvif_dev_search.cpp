/*
 * Finds ONVIF devices by sending a discovery probe from the local addresses and hands each
 * distinct answer to the caller's callback. A search request runs start on the scheduler thread:
 * it clears the previous window, sends the probes and arms a timer. While the window is open,
 * on_readable passes answers through on_match; window_over then reads the last ones and frees the
 * probes. A restart asked for from inside a callback is only noted, and carried out when the
 * current reading has ended.
 */
#include "onvif_dev_search.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <set>
#include <string>
#include <vector>

#include "debug_log.h"
#include "lock_check.h"
#include "onvif_discovery.h"
#include "socket_tool.h"
#include "vs_scheduler.h"

// Everything but the callback copy is touched only on the search's scheduler thread.
struct tOnvifDevSearchMng {
    tSearchCallback callback;
    vs_scheduler_t *scheduler = nullptr;
    // One adapter's discovery context and the reader watching its socket. The reader stays null
    // when the context has no socket.
    struct Probe {
        struct soap *context;
        vs_reader_t *reader;
    };
    std::vector<Probe> probes;
    // Null while no window is open.
    vs_timer_t *window = nullptr;
    std::set<std::string> found;  // devices delivered in this window
    // A start asked from a result callback: it frees the probes being read, so it runs once
    // that reading is over.
    bool startAsked = false;
};

namespace {

void on_match(const tOnvifProbeMatch *m, void *user)
{
    auto *search = static_cast<tOnvifDevSearchMng *>(user);
    // One device, one result: by its endpoint, else by where its service is.
    std::string key = m->uuid[0] ? std::string(m->uuid) : std::string(m->addr) + ":" + std::to_string(m->port);
    if (!search->found.insert(key).second)
        return;
    // The result lives on this stack frame, so a callback that needs it later must copy it.
    tSearchResult r;
    memset(&r, 0, sizeof(r));
    snprintf(r.onvif.sDevId, sizeof(r.onvif.sDevId), "%s", m->uuid);
    snprintf(r.onvif.sIp, sizeof(r.onvif.sIp), "%s", m->addr);
    snprintf(r.onvif.sName, sizeof(r.onvif.sName), "%s", m->name);
    r.onvif.nPort = m->port;
    r.searchType = SEARCH_TYPE_ONVIF;
    if (search->callback.fnResult)
        vex::CallOut("an ONVIF search's fnResult", search, search->callback.fnResult, &r, search->callback.user);
}

void read_probes(tOnvifDevSearchMng *search)
{
    for (auto &p : search->probes)
        if (p.reader && onvif_soap_get_socket(p.context) >= 0)
            onvif_discovery_read_matches(p.context, on_match, search);
}

void start(void *user);

void start_if_asked(tOnvifDevSearchMng *search)
{
    if (!search->startAsked)
        return;
    // Lowered before the restart, so several requests made during one reading open a single new
    // window.
    search->startAsked = false;
    start(search);
}

void on_readable(int, int events, void *user)
{
    auto *search = static_cast<tOnvifDevSearchMng *>(user);
    if (events)
        read_probes(search);
    // Must come last: start frees the probes that read_probes walks through.
    start_if_asked(search);
}

// Ends the window: readers, sockets and timer go, so nothing runs until the next start.
void stop(void *user)
{
    auto *search = static_cast<tOnvifDevSearchMng *>(user);
    if (search->window) {
        vs_delete_timer(search->window);
        search->window = nullptr;
    }
    for (auto &p : search->probes) {
        // The reader goes first, because freeing the context closes the socket it watches.
        if (p.reader)
            vs_delete_reader(p.reader);
        onvif_discovery_free(p.context);
    }
    search->probes.clear();
}

void window_over(void *user)
{
    auto *search = static_cast<tOnvifDevSearchMng *>(user);
    // Answers that came in with the window's end are still read.
    read_probes(search);
    vs_timer_t *t = search->window;
    // Taken out of the record so that stop leaves this timer alone; its own callback is running
    // here, so it is deleted asynchronously below.
    search->window = nullptr;
    stop(search);
    vs_delete_timer_async(t, nullptr, nullptr);
    start_if_asked(search);
}

void probe_adapter(const tNetInfo *info, void *user)
{
    auto *search = static_cast<tOnvifDevSearchMng *>(user);
    if (!info->sIp || strcmp(info->sIp, "0.0.0.0") == 0)
        return;
    // Waits at most 1 ms per read: sockets are read only once they have data, and a longer wait
    // would hold up the other adapters.
    struct soap *ctx = onvif_discovery_start(info->sIp, ONVIF_DISCOVERY_PORT, 1);
    if (!ctx)
        return;
    vs_reader_t *reader = nullptr;
    int fd = onvif_soap_get_socket(ctx);
    if (fd >= 0)
        vs_create_reader_r(search->scheduler, fd, VS_EV_READ, on_readable, search, &reader);
    // Kept even without a reader, so that stop still frees the context.
    search->probes.push_back({ctx, reader});
}

void start(void *user)
{
    auto *search = static_cast<tOnvifDevSearchMng *>(user);
    stop(search);
    search->found.clear();
    VS_LOG_DBG("STATR ONVIF RECV\n");
    socket_enum_local_ips(probe_adapter, search);
    vs_create_timer_r(search->scheduler, ONVIF_SEARCH_WINDOW_MS, 0, window_over, search, &search->window);
}

}  // namespace

tOnvifDevSearchMng *onvif_dev_search_create(const tSearchCallback *callback)
{
    if (!callback) {
        VS_LOG_ERR("onvif_dev_search_create pHandle error!\n");
        return nullptr;
    }
    auto *search = new (std::nothrow) tOnvifDevSearchMng;
    if (!search) {
        VS_LOG_ERR("malloc [tOnvifDevSearchMng] error!\n");
        return nullptr;
    }
    // The record is copied, but what its user pointer refers to must outlive the search.
    search->callback = *callback;
    search->scheduler = vs_create_scheduler("onvifSearchScher");
    if (!search->scheduler) {
        VS_LOG_ERR("vs_create_scheduler [onvifSearchScher] error!\n");
        delete search;
        return nullptr;
    }
    return search;
}

int onvif_dev_search(tOnvifDevSearchMng *search)
{
    if (!search) {
        VS_LOG_ERR("onvif_dev_search param error!\n");
        return -1;
    }
    if (vs_scheduler_is_self(search->scheduler)) {
        // From a result callback: the new window opens once the reading that called back is over.
        search->startAsked = true;
        return 0;
    }
    vs_run_function(search->scheduler, start, search, 1);
    return 0;
}

int onvif_dev_search_delete(tOnvifDevSearchMng *search)
{
    if (!search) {
        VS_LOG_ERR("onvif_dev_search_delete param error!\n");
        return -1;
    }
    if (vs_scheduler_is_self(search->scheduler)) {
        VS_LOG_ERR("onvif_dev_search_delete from its own callback\n");
        return -1;
    }
    // Run on the search's own thread so it cannot overlap a reading. The record is freed last, and
    // kept if the thread does not end, since that thread still uses it.
    vs_run_function(search->scheduler, stop, search, 1);
    if (vs_delete_scheduler(search->scheduler) == -1) {
        VS_LOG_ERR("onvif_dev_search_delete: the search thread did not end\n");
        return -1;
    }
    delete search;
    return 0;
}
