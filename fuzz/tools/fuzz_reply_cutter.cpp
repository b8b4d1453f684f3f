// Reply texts from devices (VXP replies, search replies): the cutters must never read
// past the text or write past the output, whatever the key, terminator and reply.
// Input layout: key '\0' terminator '\0' reply.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "common_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string in(reinterpret_cast<const char *>(data), size);
    size_t a = in.find('\0');
    if (a == std::string::npos)
        return 0;
    size_t b = in.find('\0', a + 1);
    if (b == std::string::npos)
        return 0;
    std::string key = in.substr(0, a);
    std::string term = in.substr(a + 1, b - a - 1);
    std::string reply = in.substr(b + 1);
    for (size_t out_size : {1u, 7u, 64u}) {
        char *out = new char[out_size];
        int rc = common_tool_get_str(reply.c_str(), key.c_str(), term.c_str(), out, (int)out_size);
        if (rc == 0 && strlen(out) >= out_size)
            __builtin_trap();
        if (rc != 0 && rc != -1 && rc != -2)
            __builtin_trap();
        delete[] out;
    }
    int value = 0;
    common_tool_get_int(reply.c_str(), key.c_str(), term.c_str(), &value);
    return 0;
}
