// Diagnostics of the RTSP client library: one line on the standard error stream,
// "<vs_rtsp_log> [file:line]:" followed by the message. The library never goes
// through the SDK log call, so it can run before the rest of the SDK is up.
#pragma once

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Formats the whole line first and writes it with one call, so lines of several
// session threads never run into each other.
void rtsp_log_print(const char *file, int line, const char *format, ...) __attribute__((format(printf, 3, 4)));

#ifdef __cplusplus
}
#endif

#define RTSP_LOG(...) rtsp_log_print(__FILE__, __LINE__, __VA_ARGS__)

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
