// Starts the runtime (a scheduler and the event bus with the application's events) and
// stops it again. The Qt application grows from here.
#include "appevents.h"
#include "debug_log.h"
#include "vs_scheduler.h"

namespace {

void started(void *user) { *static_cast<int *>(user) = 1; }

}  // namespace

int main() {
    if (CreateAppEventBus() != 0)
        return 1;
    vs_event_set_debug(g_pEventMng, 1);

    vs_scheduler_t *main_scheduler = vs_create_scheduler("vs_main");
    int ran = 0;
    if (main_scheduler == nullptr || vs_run_function(main_scheduler, started, &ran, 1) != 0 || !ran) {
        DeleteAppEventBus();
        return 1;
    }
    VS_LOG(DEBUG_LOG_INFO, "runtime started\n");
    int rc = vs_delete_scheduler(main_scheduler);
    DeleteAppEventBus();
    return rc == 0 ? 0 : 1;
}
