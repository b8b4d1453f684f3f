// Texts that log lines copy come from devices and from anyone on the LAN: the masking must
// never read past the text it is given, and a text that names no secret and holds no user
// part of an address comes out exactly as it went in.
#include <stddef.h>
#include <stdint.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_mask.h"

namespace {

bool names_a_secret(const std::string &text) {
    for (const char *word : {"passwd", "password", "pwd", "secret", "token"}) {
        for (size_t i = 0; i + strlen(word) <= text.size(); ++i) {
            if (strncasecmp(text.c_str() + i, word, strlen(word)) == 0)
                return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    // Exactly size bytes, not terminated: a read past them is reported.
    std::vector<char> bytes(data, data + size);
    const std::string masked = log_mask_text(bytes.data(), bytes.size());
    log_mask_header_value("Authorization", bytes.data(), bytes.size());
    const std::string text(bytes.data(), strnlen(bytes.data(), bytes.size()));
    // A mask is a few characters more than the shortest secret it stands for.
    if (masked.size() > 8 * text.size())
        __builtin_trap();
    if (!names_a_secret(text) && text.find('@') == std::string::npos && masked != text)
        __builtin_trap();
    return 0;
}
