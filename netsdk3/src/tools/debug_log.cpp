// The log call. The caller's format is formatted on its own with vsnprintf (never joined
// to the file path or time stamp before formatting, so a "%" in a path cannot be read as
// a conversion), then joined to the line's prefix. Short lines are built on the stack,
// long ones in one heap block, up to the 65,535-character cut. Lines of the levels the
// program chose are also copied to the standard error stream.
#include "debug_log.h"

#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

#include "vs_debug_viewer.h"

namespace {

// The levels copied to stderr; kUnread until the environment was read. Every line reads
// it, so it is one relaxed load rather than a guarded static.
const int kUnread = -1;
std::atomic<int> g_terminal_levels{kUnread};

int terminal_levels() {
    int levels = g_terminal_levels.load(std::memory_order_relaxed);
    if (levels != kUnread)
        return levels;
    const char *env = getenv("VS_LOG_STDERR");
    int from_env = env != nullptr && strcmp(env, "1") == 0 ? DEBUG_LOG_ALL_LEVELS : 0;
    // A choice the program made meanwhile wins over the environment.
    g_terminal_levels.compare_exchange_strong(levels, from_env, std::memory_order_relaxed);
    return g_terminal_levels.load(std::memory_order_relaxed);
}

bool is_named_level(int level) {
    return level == DEBUG_LOG_TRACE || level == DEBUG_LOG_ERROR || level == DEBUG_LOG_UI_ERROR ||
           level == DEBUG_LOG_INFO || level == DEBUG_LOG_UI_TRACE;
}

// One write per line, so lines of different threads never interleave on the terminal.
void write_terminal(const char *text, int len) {
    struct iovec parts[2] = {{const_cast<char *>(text), (size_t)len}, {const_cast<char *>("\n"), 1}};
    int count = (len > 0 && text[len - 1] == '\n') ? 1 : 2;
    ssize_t n;
    do {
        n = writev(STDERR_FILENO, parts, count);
    } while (n < 0 && errno == EINTR);
}

// The reader inside the process. Each line reads the flag; the lock is taken only while a
// reader is set, and removing the reader waits for a call under way.
std::atomic<bool> g_has_reader{false};
std::mutex g_reader_lock;
debug_log_reader g_reader = nullptr;
void *g_reader_context = nullptr;

void hand_to_reader(const char *text, int len) {
    std::lock_guard<std::mutex> hold(g_reader_lock);
    if (g_reader != nullptr)
        g_reader(g_reader_context, text, len);
}

}  // namespace

extern "C" void debug_log_set_reader(debug_log_reader reader, void *context) {
    std::lock_guard<std::mutex> hold(g_reader_lock);
    g_reader = reader;
    g_reader_context = context;
    g_has_reader.store(reader != nullptr, std::memory_order_relaxed);
}

extern "C" void debug_log_set_terminal_levels(int levels) {
    g_terminal_levels.store(levels & DEBUG_LOG_ALL_LEVELS, std::memory_order_relaxed);
}

extern "C" int debug_log_terminal_levels(void) { return terminal_levels(); }

extern "C" int debug_log_timestamp(char *buffer) {
    if (buffer == nullptr)
        return -1;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm local;
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    snprintf(buffer, 32, "%02d-%02d %02d:%02d:%02d:%03d", local.tm_mon + 1, local.tm_mday, local.tm_hour,
             local.tm_min, local.tm_sec, (int)(tv.tv_usec / 1000));
    return 0;
}

extern "C" int debug_log_format_line(char *out, int size, const char *file, int line, int level,
                                     const char *timestamp, const char *message) {
    if (out == nullptr || size <= 0)
        return 0;
    if (file == nullptr)
        file = "";
    if (message == nullptr)
        message = "";
    if (timestamp == nullptr)
        timestamp = "";
    int n;
    switch (level) {
    case DEBUG_LOG_TRACE:
        n = snprintf(out, (size_t)size, "$$@@%s(%d)$$@@%d$$@@[%s][-DBG-]%s", file, line, 4096, timestamp, message);
        break;
    case DEBUG_LOG_ERROR:
        n = snprintf(out, (size_t)size, "$$@@%s(%d)$$@@%d$$@@[%s][*ERR*]%s", file, line, 16, timestamp, message);
        break;
    case DEBUG_LOG_UI_ERROR:
    case DEBUG_LOG_INFO:
    case DEBUG_LOG_UI_TRACE:
        n = snprintf(out, (size_t)size, "$$@@%s(%d)$$@@%d$$@@%s", file, line, level, message);
        break;
    default:
        out[0] = 0;
        return 0;
    }
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    return n < size ? n : size - 1;
}

extern "C" const char *debug_log_module_path(const char *file) {
    if (file == nullptr)
        return "";
    static const char marker[] = "/netsdk3/src/";
    const char *hit = strstr(file, marker);
    if (hit != nullptr)
        return hit + sizeof marker - 1;
    // The runtime and RTSP libraries live at the top of the tree: "vs_scheduler/...",
    // whether the file came by its full path or by its path from the build folder.
    static const char *const roots[] = {VS_SOURCE_ROOT, VS_SOURCE_ROOT_FROM_BUILD};
    for (const char *root : roots) {
        size_t n = strlen(root);
        if (n > 1 && strncmp(file, root, n) == 0)
            return file + n;
    }
    return file;
}

namespace {

// Formats one line and hands it on. Kept apart from the log call so the call itself stays
// small for the common case of a line that reaches no one.
__attribute__((noinline)) void send_line(const char *file, int line, int level, const char *format, va_list args,
                                         bool to_terminal, bool to_viewer, bool to_reader) {
    enum { STACK = 1024, PREFIX_ROOM = 512 };
    char stack_message[STACK];
    char stack_line[STACK + PREFIX_ROOM];
    char *message = stack_message;
    char *text = stack_line;
    int text_size = (int)sizeof stack_line;

    va_list again;
    va_copy(again, args);
    int need = vsnprintf(stack_message, sizeof stack_message, format, args);
    if (need < 0) {
        stack_message[0] = 0;
        need = 0;
    } else if (need >= (int)sizeof stack_message) {
        int len = need > DEBUG_LOG_MAX_TEXT ? DEBUG_LOG_MAX_TEXT : need;
        message = static_cast<char *>(malloc((size_t)len + 1));
        if (message != nullptr) {
            vsnprintf(message, (size_t)len + 1, format, again);
        } else {
            message = stack_message;  // out of memory: the line is sent cut
        }
    }
    va_end(again);

    char timestamp[32] = "";
    if (level == DEBUG_LOG_TRACE || level == DEBUG_LOG_ERROR)
        debug_log_timestamp(timestamp);

    const char *path = file ? file : "";
    size_t want = strlen(message) + strlen(path) + 96;
    if (want > (size_t)text_size) {
        size_t capped = want > (size_t)DEBUG_LOG_MAX_TEXT + 1 ? (size_t)DEBUG_LOG_MAX_TEXT + 1 : want;
        char *heap = static_cast<char *>(malloc(capped));
        if (heap != nullptr) {
            text = heap;
            text_size = (int)capped;
        }
    }
    int len = debug_log_format_line(text, text_size, path, line, level, timestamp, message);
    if (to_terminal)
        write_terminal(text, len);
    if (to_viewer)
        vs_debug_viewer_send(text, (size_t)len + 1);
    if (to_reader)
        hand_to_reader(text, len);

    if (text != stack_line)
        free(text);
    if (message != stack_message)
        free(message);
}

}  // namespace

extern "C" int debug_log_print(const char *file, int line, int level, const char *format, ...) {
    const bool to_terminal = (terminal_levels() & level) != 0 && is_named_level(level);
    const bool to_viewer = vs_debug_viewer_listening() != 0;
    const bool to_reader = g_has_reader.load(std::memory_order_relaxed);
    if (!to_terminal && !to_viewer && !to_reader)
        return 0;
    va_list args;
    va_start(args, format);
    send_line(file, line, level, format ? format : "", args, to_terminal, to_viewer, to_reader);
    va_end(args);
    return 0;
}
