// Reading the answers of both searches: "Key:value" lines, each ending in CRLF.
#pragma once

#include <stddef.h>

#include "common_tool.h"

namespace search_answer {

constexpr char kLineEnd[] = "\r\n";

// Cuts one value into a field of its own size; common_tool's result code.
template <size_t N>
int get_field(const char *text, const char *key, char (&field)[N]) {
    return common_tool_get_str(text, key, kLineEnd, field, static_cast<int>(N));
}

inline int get_int(const char *text, const char *key, int *out) {
    return common_tool_get_int(text, key, kLineEnd, out);
}

}  // namespace search_answer
