#include "mp4_common.h"

#include <stdarg.h>
#include <stdio.h>
#include <time.h>

void libmp4_assert_report(const char *file, int line, const char *text) {
    fprintf(stderr, "Assertion failed in %s on line %d: %s\n", file, line, text);
}

void libmp4_print(const char *format, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, format);
    vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    printf("%s\n", line);
}

uint32_t libmp4_box_time(void) {
    return (uint32_t)((uint64_t)time(nullptr) + LIBMP4_EPOCH_1904_OFFSET);
}
