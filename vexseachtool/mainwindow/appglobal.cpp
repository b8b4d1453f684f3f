/*
 * Brings the program's shared services up and down as a pair.
 */
#include "appglobal.h"

#include "appevents.h"
#include "devicestore.h"

int InitGlobal(DeviceSdk *sdk) {
    if (CreateAppEventBus() != 0)
        return -1;
    vs_event_set_debug(g_pEventMng, 1);
    return DeviceStore_Create(sdk);
}

int UninitGlobal() {
    // Both steps also run after a failed InitGlobal.
    DeleteAppEventBus();
    return DeviceStore_Destroy();
}
