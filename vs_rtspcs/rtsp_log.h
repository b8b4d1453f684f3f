// Diagnostics of the RTSP client library: one line on the standard error stream,
// "<vs_rtsp_log> [file:line]:" followed by the message. The library never goes
// through the SDK log call, so it can run before the rest of the SDK is up.
#pragma once

#include <stdio.h>

#define RTSP_LOG(...)                                                        \
    do {                                                                     \
        fprintf(stderr, "<vs_rtsp_log> [%s:%d]:", __FILE__, __LINE__);       \
        fprintf(stderr, __VA_ARGS__);                                        \
        fputc('\n', stderr);                                                 \
    } while (0)

#define rtsp_return_val_if_fail(expr, val)                                   \
    do {                                                                     \
        if (!(expr)) {                                                       \
            RTSP_LOG("*** return_val_if_fail ***");                          \
            return (val);                                                    \
        }                                                                    \
    } while (0)

#define rtsp_return_if_fail(expr)                                            \
    do {                                                                     \
        if (!(expr)) {                                                       \
            RTSP_LOG("*** return_if_fail ***");                              \
            return;                                                          \
        }                                                                    \
    } while (0)
