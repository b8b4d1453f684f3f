/*
 * Logs failed checks with their source position and returns, and converts the system clock to
 * 32-bit box times.
 */
#include "mp4_common.h"

#include <time.h>

void libmp4_assert_report(const char *file, int line, const char *text) {
    const char *module = debug_log_module_path(file);
    debug_log_print(module, line, DEBUG_LOG_ERROR, "Assertion failed in %s on line %d: %s\n", module, line, text);
}

uint32_t libmp4_box_time(void) {
    return (uint32_t)((uint64_t)time(nullptr) + LIBMP4_EPOCH_1904_OFFSET);
}
