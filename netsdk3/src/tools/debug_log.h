// The one log call of the program: formats one line and hands it to the debug viewer.
//   levels 1 and 2: "$$@@<file>(<line>)$$@@<4096|16>$$@@[<time stamp>][-DBG-|*ERR*]<message>"
//   levels 16, 256, 4096: "$$@@<file>(<line>)$$@@<level>$$@@<message>"
//   any other level: an empty text.
// The program may also choose levels whose lines are copied to the standard error stream
// (none by default). Nothing is ever written to the standard output stream.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define DEBUG_LOG_TRACE    1     // device SDK traces
#define DEBUG_LOG_ERROR    2     // device SDK errors
#define DEBUG_LOG_UI_ERROR 16    // user interface errors
#define DEBUG_LOG_INFO     256   // information
#define DEBUG_LOG_UI_TRACE 4096  // user interface traces

// Every named level; the levels are distinct bits, so a set of them is their OR.
#define DEBUG_LOG_ALL_LEVELS \
    (DEBUG_LOG_TRACE | DEBUG_LOG_ERROR | DEBUG_LOG_UI_ERROR | DEBUG_LOG_INFO | DEBUG_LOG_UI_TRACE)

// Longest text handed to the viewer (without its terminating zero); longer is cut.
#define DEBUG_LOG_MAX_TEXT 65535

#if defined(__GNUC__)
#define DEBUG_LOG_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define DEBUG_LOG_PRINTF(f, a)
#endif

int debug_log_print(const char *file, int line, int level, const char *format, ...)
    DEBUG_LOG_PRINTF(4, 5);

// Chooses which levels also reach the standard error stream: an OR of DEBUG_LOG_* levels,
// 0 for none. Until the program chooses, the set is empty, or every level when the
// environment has VS_LOG_STDERR=1. Callable from any thread.
void debug_log_set_terminal_levels(int levels);
int debug_log_terminal_levels(void);

// A reader inside the process that gets every line a viewer would be sent, on the logging
// thread, whether or not a viewer listens; null removes it. Once the call returns, the
// reader no longer runs and the one given before is called no more. For tests, which must
// not lose a line the way a slow viewer may. The reader must not log.
typedef void (*debug_log_reader)(void *context, const char *text, int len);
void debug_log_set_reader(debug_log_reader reader, void *context);

// Writes "%02d-%02d %02d:%02d:%02d:%03d" (month, day, hour, minute, second, ms of the
// local time) into buffer (32 bytes). Returns 0.
int debug_log_timestamp(char *buffer);

// Builds the line for one message (already formatted) into out (size bytes, always
// zero-terminated); returns the text length. Used by the log call and its tests.
int debug_log_format_line(char *out, int size, const char *file, int line, int level,
                          const char *timestamp, const char *message);

// The module path of a source file: the part after ".../netsdk3/src/", or after the
// project's top folder, so lines name "ipc_dev/ipc_dev_session.cpp" and
// "vs_scheduler/vs_scheduler.cpp"; a file elsewhere keeps its whole path.
const char *debug_log_module_path(const char *file);

#ifdef __cplusplus
}
#endif

// Logs with the calling file's module path and line: VS_LOG_ERR("x:%d\n", x). Use the
// named macros; VS_LOG takes one of the DEBUG_LOG_* levels, never a bare number.
#define VS_LOG(level, ...) debug_log_print(debug_log_module_path(__FILE__), __LINE__, (level), __VA_ARGS__)
#define VS_LOG_DBG(...) VS_LOG(DEBUG_LOG_TRACE, __VA_ARGS__)
#define VS_LOG_ERR(...) VS_LOG(DEBUG_LOG_ERROR, __VA_ARGS__)
#define VS_LOG_INFO(...) VS_LOG(DEBUG_LOG_INFO, __VA_ARGS__)
#define VS_LOG_UI_ERR(...) VS_LOG(DEBUG_LOG_UI_ERROR, __VA_ARGS__)
#define VS_LOG_UI_TRACE(...) VS_LOG(DEBUG_LOG_UI_TRACE, __VA_ARGS__)
