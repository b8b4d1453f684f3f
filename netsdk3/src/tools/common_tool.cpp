// Key/value cutters for device replies, wall-clock helpers and base64.
#include "common_tool.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/time.h>

#include "debug_log.h"
#include "log_mask.h"

namespace {

// Compares ASCII ranges directly, so the locale plays no part and a byte of a multi-byte UTF-8
// character counts as a boundary before a key.
bool is_word_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// First occurrence of key that starts the text or follows a character that cannot be
// part of a longer key; a key that itself begins with a separator matches anywhere.
const char *find_key(const char *text, const char *key) {
    bool needs_boundary = is_word_char(key[0]);
    // Restarts one character after the rejected hit, not past the whole key, so overlapping
    // occurrences are tried too. The key must not be empty: strstr would then match at the
    // terminating zero and p + 1 would leave the text.
    for (const char *p = strstr(text, key); p; p = strstr(p + 1, key)) {
        // The p == text test has to come before p[-1], which would otherwise read in front of the
        // text.
        if (!needs_boundary || p == text || !is_word_char(p[-1]))
            return p;
    }
    return nullptr;
}

}  // namespace

// On every failure out is left unwritten, so a caller must look at the result code before reading
// it.
extern "C" int common_tool_get_str(const char *text, const char *key, const char *terminator, char *out,
                                   int out_size) {
    // An empty text is reported as bad input, not as a missing key. The out_size check also keeps
    // out_size - 1 below from going negative.
    if (text == nullptr || key == nullptr || terminator == nullptr || out == nullptr || out_size <= 0 ||
        text[0] == 0 || key[0] == 0 || terminator[0] == 0) {
        VS_LOG_ERR("cmd str error!\n");
        return COMMON_TOOL_BAD_INPUT;
    }
    const char *hit = find_key(text, key);
    if (hit == nullptr) {
        VS_LOG_ERR("cmd:%s not have key:%s\n", log_mask_text(text).c_str(), key);
        return COMMON_TOOL_NO_KEY;
    }
    const char *value = hit + strlen(key);
    // Searching from the value on means that a terminator earlier in the text, or inside the key,
    // does not count. One directly after the key gives an empty value and still COMMON_TOOL_OK.
    const char *end = strstr(value, terminator);
    if (end == nullptr) {
        VS_LOG_ERR("cmd:%s not have key:%s\n", log_mask_text(text).c_str(), terminator);
        return COMMON_TOOL_BAD_INPUT;
    }
    size_t len = (size_t)(end - value);
    if (len > (size_t)out_size - 1)
        len = (size_t)out_size - 1;  // cut to the caller's buffer
    memcpy(out, value, len);
    out[len] = 0;
    return COMMON_TOOL_OK;
}

extern "C" int common_tool_get_int(const char *text, const char *key, const char *terminator, int *out) {
    // Room for 15 characters and the zero; common_tool_get_str cuts longer values.
    // "12345678901234567890" becomes 123456789012345, which is then clamped to INT_MAX.
    char value[16];
    int rc = common_tool_get_str(text, key, terminator, value, (int)sizeof value);
    int number = 0;
    // value holds nothing readable unless the cut succeeded, so the number stays 0 otherwise.
    if (rc == COMMON_TOOL_OK) {
        long long v = strtoll(value, nullptr, 10);  // at most 15 characters: no overflow
        if (v > INT_MAX)
            v = INT_MAX;
        if (v < INT_MIN)
            v = INT_MIN;
        number = (int)v;
    }
    if (out != nullptr)
        *out = number;
    return rc;
}

extern "C" int common_tool_read_int(const char *text, int *out) {
    if (text == nullptr || out == nullptr)
        return -1;
    const char *p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Just one sign is skipped, so "--5", "- 5" and an empty text all end here.
    if (*p < '0' || *p > '9')
        return -1;
    // Accumulated as a negative number, whose range holds INT_MIN as well.
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 - (*p - '0');
        // Checking after each digit keeps value within int range before the next multiplication,
        // so even a very long run of digits cannot overflow long long.
        if (value < (long long)INT_MIN)
            return -1;
    }
    // "2147483648" passes the loop as -2147483648, which only a minus sign may keep.
    if (!negative && value < -(long long)INT_MAX)
        return -1;
    *out = (int)(negative ? value : -value);
    // Blanks and sign are counted: "  -12;" stores -12 and returns 5.
    return (int)(p - text);
}

extern "C" double common_tool_now_seconds(void) {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (double)tv.tv_sec + (double)(tv.tv_usec / 1000) / 1000.0;
}

extern "C" int common_tool_gettimeofday(common_tool_timeval_t *out) {
    if (out == nullptr)
        return -1;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    out->tv_sec = (int64_t)tv.tv_sec;
    // Integer division drops the part below a millisecond: 123456 becomes 123000.
    out->tv_usec = (int32_t)(tv.tv_usec / 1000) * 1000;
    return 0;
}

extern "C" int64_t common_tool_mktime(struct tm *calendar) {
    if (calendar == nullptr)
        return -1;
    // mktime reads the fields as local time and normalises the caller's struct in place. It also
    // returns -1 for a time it cannot represent, the same value as for null.
    return (int64_t)mktime(calendar);
}

// ---- base64 -------------------------------------------------------------------------

namespace {

// A character's index is its 6-bit value; decode_char must stay the exact inverse.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int decode_char(unsigned char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

}  // namespace

extern "C" void *base64_malloc(int size) {
    if (size < 0)
        return nullptr;
    return malloc((size_t)size);
}

extern "C" void base64_free(void *buffer) { free(buffer); }

extern "C" int base64_encode(const unsigned char *data, int len, char **out, int *out_len) {
    if (out == nullptr || out_len == nullptr || len < 0 || (data == nullptr && len > 0))
        return 0;
    // Computed in 64 bits because len + 2 could overflow an int. 4 bytes give 4 * (6 / 3) = 8
    // characters; length 0 gives an empty string and success.
    long long text_len = 4LL * ((len + 2LL) / 3);
    if (text_len + 1 > INT_MAX)
        return 0;
    char *text = static_cast<char *>(base64_malloc((int)text_len + 1));
    if (text == nullptr)
        return 0;
    char *p = text;
    int i = 0;
    for (; i + 3 <= len; i += 3) {
        unsigned v = (unsigned)data[i] << 16 | (unsigned)data[i + 1] << 8 | data[i + 2];
        *p++ = kAlphabet[v >> 18 & 63];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = kAlphabet[v >> 6 & 63];
        *p++ = kAlphabet[v & 63];
    }
    // The 8 bits fill one character and the top of a second: "M" (0x4D) gives indexes 19 and 16,
    // hence "TQ==".
    if (len - i == 1) {
        unsigned v = (unsigned)data[i] << 16;
        *p++ = kAlphabet[v >> 18 & 63];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = '=';
        *p++ = '=';
    } else if (len - i == 2) {
        unsigned v = (unsigned)data[i] << 16 | (unsigned)data[i + 1] << 8;
        *p++ = kAlphabet[v >> 18 & 63];
        *p++ = kAlphabet[v >> 12 & 63];
        *p++ = kAlphabet[v >> 6 & 63];
        *p++ = '=';
    }
    *p = 0;
    *out = text;
    *out_len = (int)(p - text);
    return 1;
}

extern "C" int base64_decode(const char *text, int len, unsigned char **out, int *out_len) {
    if (text == nullptr || out == nullptr || out_len == nullptr || len <= 0 || len % 4 != 0)
        return 0;
    const unsigned char *in = reinterpret_cast<const unsigned char *>(text);
    int pad = 0;
    // len is at least 4 by now, so both reads stay inside the text.
    if (in[len - 1] == '=')
        pad = in[len - 2] == '=' ? 2 : 1;
    // Every character but the final padding must be in the alphabet.
    for (int i = 0; i < len - pad; ++i)
        if (decode_char(in[i]) < 0)
            return 0;
    int size = len / 4 * 3 - pad;
    unsigned char *bytes = static_cast<unsigned char *>(base64_malloc(size + 4));
    if (bytes == nullptr)
        return 0;
    unsigned char *p = bytes;
    for (int i = 0; i < len; i += 4) {
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            // Padding positions supply zero bits, keeping the real bits at the same shifts as in a
            // full group.
            int d = i + k < len - pad ? decode_char(in[i + k]) : 0;
            v = v << 6 | (unsigned)d;
        }
        // Only the last group can be short: "TQ==" has pad 2, so one byte, 0x4D, is written.
        // Leftover low bits are ignored, so "TR==" decodes to the same byte.
        int take = i + 4 < len ? 3 : 3 - pad;
        if (take > 0)
            *p++ = (unsigned char)(v >> 16);
        if (take > 1)
            *p++ = (unsigned char)(v >> 8);
        if (take > 2)
            *p++ = (unsigned char)v;
    }
    *p = 0;
    *out = bytes;
    *out_len = size;
    return 1;
}
