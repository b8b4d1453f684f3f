// Shared helpers of the MP4 library: the check report that never stops the program,
// the box time stamp and big-endian loads. Messages go through the program's log call.
#pragma once

#include <stdint.h>

#include "debug_log.h"

// Logs "Assertion failed in <file> on line <line>: <text>" as an error and goes on.
void libmp4_assert_report(const char *file, int line, const char *text);

// True when cond holds; otherwise reports the expression and gives false.
#define MP4_CHECK(cond) ((cond) ? true : (libmp4_assert_report(__FILE__, __LINE__, #cond), false))
#define MP4_REPORT(text) libmp4_assert_report(__FILE__, __LINE__, (text))

// Seconds since 1904-01-01 UTC, the epoch of MP4 box times.
uint32_t libmp4_box_time(void);
// Seconds between the 1904 and the 1970 epochs.
enum : uint32_t { LIBMP4_EPOCH_1904_OFFSET = 2082844800u };

static inline uint32_t libmp4_be32(const uint8_t *p) {
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
static inline uint32_t libmp4_be24(const uint8_t *p) { return (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2]; }
static inline uint16_t libmp4_be16(const uint8_t *p) { return (uint16_t)(p[0] << 8 | p[1]); }
