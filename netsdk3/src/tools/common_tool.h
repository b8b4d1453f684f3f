// Text cutters with which device replies are read, wall-clock helpers, and base64.
//
// A reply holds values that follow their key directly and end at a terminator ("enable=1;"
// with ";", "NVR-Name:x\r\n" with "\r\n"). A key matches only at the start of the text or
// right after a character that is not a letter, digit or underscore, so "ip=" is not found
// inside "ethip="; the first such match wins.
#pragma once

#include <stdint.h>
#include <time.h>

#ifdef __cplusplus
extern "C" {
#endif

#define COMMON_TOOL_OK         0
#define COMMON_TOOL_BAD_INPUT  -1  // bad arguments, or the terminator is missing
#define COMMON_TOOL_NO_KEY     -2  // key absent

// Copies the value after key up to terminator into out (out_size bytes, always
// zero-terminated; a longer value is cut to out_size - 1 characters). 0 found (possibly
// empty), -1 bad input or terminator missing, -2 key absent.
int common_tool_get_str(const char *text, const char *key, const char *terminator,
                        char *out, int out_size);
// The value's first 15 characters as a decimal number (leading blanks and sign accepted,
// stops at the first non-digit, 0 when there is none). Same result codes; *out is 0 when
// the key or terminator is missing.
int common_tool_get_int(const char *text, const char *key, const char *terminator, int *out);

// Reads the decimal number at the start of text (blanks and tabs, an optional sign, then
// at least one digit) into *out. Returns how many characters it read, or -1 when there is
// no number or it does not fit an int (*out is then left alone): a device's "4294967297"
// is refused, never taken for 1. What follows the digits is the caller's to judge.
int common_tool_read_int(const char *text, int *out);

typedef struct common_tool_timeval_s {
    int64_t tv_sec;
    int32_t tv_usec;  // milliseconds x 1000
} common_tool_timeval_t;

// Local wall clock as seconds since the epoch plus milliseconds / 1000.
double common_tool_now_seconds(void);
int common_tool_gettimeofday(common_tool_timeval_t *out);
int64_t common_tool_mktime(struct tm *calendar);

// Standard alphabet with "=" padding, no line breaks. 1 on success with a zero-terminated
// buffer in *out (free with base64_free) and its length in *out_len; 0 on error.
int base64_encode(const unsigned char *data, int len, char **out, int *out_len);
// Refuses (0, nothing allocated) a length that is not a positive multiple of 4, any
// character outside the alphabet, and "=" anywhere but the last one or two places.
int base64_decode(const char *text, int len, unsigned char **out, int *out_len);
void base64_free(void *buffer);
void *base64_malloc(int size);

#ifdef __cplusplus
}
#endif
