// Starts the runtime (a scheduler and the event bus with the application's events) and
// stops it again. The Qt application grows from here.
#include <stdio.h>

#include "debug_log.h"
#include "vs_event.h"
#include "vs_scheduler.h"

namespace {

// The application's events, carried by the bus as numbers.
enum AppEvent {
    EVENT_DEVICE_ADDED = 0,
    EVENT_DEVICE_REMOVED = 1,
    EVENT_DEVICE_UPDATED = 2,
    EVENT_LOG_LINE = 3,
    EVENT_SEARCH_REQUEST = 4,
    EVENT_CREDENTIALS_REQUEST = 5,
    EVENT_COLUMNS_CHANGED = 6,
};

void started(void *user) { *static_cast<int *>(user) = 1; }

}  // namespace

int main() {
    vs_event_mng_t *bus = vs_event_create();
    if (bus == nullptr)
        return 1;
    vs_event_set_debug(bus, 1);
    for (int event = EVENT_DEVICE_ADDED; event <= EVENT_COLUMNS_CHANGED; ++event)
        vs_event_register(bus, event);

    vs_scheduler_t *main_scheduler = vs_create_scheduler("vs_main");
    int ran = 0;
    if (main_scheduler == nullptr || vs_run_function(main_scheduler, started, &ran, 1) != 0 || !ran) {
        vs_event_delete(bus);
        return 1;
    }
    VS_LOG(DEBUG_LOG_INFO, "runtime started\n");
    int rc = vs_delete_scheduler(main_scheduler);
    vs_event_delete(bus);
    return rc == 0 ? 0 : 1;
}
