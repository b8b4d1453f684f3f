// The device factory and the login functions of the flat interface (internal).
#pragma once

#include "QBaseDev.h"

// The device object for info's link mode and kind, with no reference yet; null when none
// fits (or no memory). For LAN kinds 0 and 4 info->channel is set to -1.
vex::QBaseDev *Vex_Dev_New(tDevLoginInfo *info);
