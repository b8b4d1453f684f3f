// Argument guards of the message and description modules: a guard that fails logs
// the call site as an error and returns.
#pragma once

#include "debug_log.h"

#define rtsp_return_val_if_fail(expr, val)                                   \
    do {                                                                     \
        if (!(expr)) {                                                       \
            VS_LOG_ERR("*** return_val_if_fail ***");                        \
            return (val);                                                    \
        }                                                                    \
    } while (0)

#define rtsp_return_if_fail(expr)                                            \
    do {                                                                     \
        if (!(expr)) {                                                       \
            VS_LOG_ERR("*** return_if_fail ***");                            \
            return;                                                          \
        }                                                                    \
    } while (0)
