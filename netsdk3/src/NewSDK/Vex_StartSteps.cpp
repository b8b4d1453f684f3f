/*
 * Walks a table of start functions, where a test hook may veto a step before its start runs.
 */
#include "Vex_StartSteps.h"

#include "Vex_TestHooks.h"
#include "debug_log.h"

namespace vex {

int StartInOrder(const StartStep *steps, int count)
{
    for (int i = 0; i < count; i++) {
        const TestHooks *hooks = CurrentTestHooks();
        if ((!hooks || !hooks->starting || hooks->starting(steps[i].name) >= 0) && steps[i].start() >= 0)
            continue;
        VS_LOG_ERR("Vex_Device_Init: the %s failed to start\n", steps[i].name);
        // The decrement precedes the stop, so a failure at step 2 stops 1, then 0, but not 2
        // itself.
        while (i-- > 0)
            steps[i].stop();
        return -1;
    }
    return 0;
}

}  // namespace vex
