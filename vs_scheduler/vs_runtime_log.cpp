/*
 * Builds a log line with its source position in a fixed stack buffer and writes it to stderr,
 * cutting what does not fit.
 */
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "vs_runtime_internal.h"

void vs_runtime_log(const char *file, int line, const char *format, ...) {
    // One write per line so lines of different threads do not interleave.
    char text[1024];
    int n = snprintf(text, sizeof text, "<vs_log> [%s:%d]:", file, line);
    if (n < 0)
        return;
    // snprintf returns the untruncated length, so 1024 or more means the prefix alone filled the
    // buffer.
    if ((size_t)n < sizeof text) {
        va_list args;
        va_start(args, format);
        vsnprintf(text + n, sizeof text - (size_t)n, format, args);
        va_end(args);
    }
    size_t len = strlen(text);
    if (len > 0 && text[len - 1] != '\n') {
        // At length 1023 the last character gives way: newline at 1022, terminator at 1023.
        if (len + 1 >= sizeof text)
            len = sizeof text - 2;
        text[len++] = '\n';
        text[len] = 0;
    }
    fputs(text, stderr);
}
