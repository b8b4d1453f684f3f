// The program's diagnostic lines: the user interface logs at its own two levels, so a
// debug viewer can tell its lines from the device SDK's.
#pragma once

#include "debug_log.h"

#define VEX_LOG_ERR(...) VS_LOG(DEBUG_LOG_UI_ERROR, __VA_ARGS__)
#define VEX_LOG_TRACE(...) VS_LOG(DEBUG_LOG_UI_TRACE, __VA_ARGS__)
