// The one log call of the SDK, with this module's source path in every line.
#pragma once

int debug_log_print(const char *file, int line, int level, const char *format, ...)
    __attribute__((format(printf, 4, 5)));

#define ONVIF_LOG_TRACE 1
#define ONVIF_LOG_ERROR 2
#define ONVIF_LOG(file, level, ...) debug_log_print(file, __LINE__, level, __VA_ARGS__)
