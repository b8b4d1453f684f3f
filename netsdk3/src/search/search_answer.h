// Reading the answers of both searches: "Key:value" lines, each ending in CRLF.
#pragma once

#include <stddef.h>

#include <initializer_list>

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

// One address of an answer as it was filled in, with the key it came from. An optional
// one may also be empty (its key missing or left blank).
struct AddressField {
    const char *key;
    const char *value;
    bool optional;
};

// Whether every field holds a dotted IPv4 address; logs the first that does not. Anyone on
// the LAN can answer a search: any other text (a name, markup, a value cut to its field)
// would be listed as the device's address and every command to it would go astray, so the
// caller drops the answer.
bool check_addresses(std::initializer_list<AddressField> fields);

}  // namespace search_answer
