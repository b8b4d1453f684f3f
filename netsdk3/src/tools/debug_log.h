// The one log call of the program: formats one line and hands it to the debug viewer.
//   levels 1 and 2: "$$@@<file>(<line>)$$@@<4096|16>$$@@[<time stamp>][-DBG-|*ERR*]<message>"
//   levels 16, 256, 4096: "$$@@<file>(<line>)$$@@<level>$$@@<message>"
//   any other level: an empty text.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define DEBUG_LOG_TRACE    1     // device SDK traces
#define DEBUG_LOG_ERROR    2     // device SDK errors
#define DEBUG_LOG_UI_ERROR 16    // user interface errors
#define DEBUG_LOG_INFO     256   // information
#define DEBUG_LOG_UI_TRACE 4096  // user interface traces

// Longest text handed to the viewer (without its terminating zero); longer is cut.
#define DEBUG_LOG_MAX_TEXT 65535

#if defined(__GNUC__)
#define DEBUG_LOG_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define DEBUG_LOG_PRINTF(f, a)
#endif

int debug_log_print(const char *file, int line, int level, const char *format, ...)
    DEBUG_LOG_PRINTF(4, 5);

// Writes "%02d-%02d %02d:%02d:%02d:%03d" (month, day, hour, minute, second, ms of the
// local time) into buffer (32 bytes). Returns 0.
int debug_log_timestamp(char *buffer);

// Builds the line for one message (already formatted) into out (size bytes, always
// zero-terminated); returns the text length. Used by the log call and its tests.
int debug_log_format_line(char *out, int size, const char *file, int line, int level,
                          const char *timestamp, const char *message);

// The module path of a source file: the part after ".../netsdk3/src/" (or after the
// project's top folder), so lines name "ipc_dev/ipc_dev_session.cpp".
const char *debug_log_module_path(const char *file);

#ifdef __cplusplus
}
#endif

// Logs with the calling file's module path and line: VS_LOG(DEBUG_LOG_ERROR, "x:%d\n", x).
#define VS_LOG(level, ...) debug_log_print(debug_log_module_path(__FILE__), __LINE__, (level), __VA_ARGS__)
#define VS_LOG_DBG(...) VS_LOG(DEBUG_LOG_TRACE, __VA_ARGS__)
#define VS_LOG_ERR(...) VS_LOG(DEBUG_LOG_ERROR, __VA_ARGS__)
