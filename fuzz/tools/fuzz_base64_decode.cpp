// base64 text from devices and peers (SDP parameter sets, authentication headers): decode
// must refuse or decode without reading or writing out of bounds, and whatever it accepts
// must encode back to the same text when the input was canonical.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>

#include "common_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 16)
        return 0;
    // An exact-size copy so any over-read past the text is caught.
    std::string text(reinterpret_cast<const char *>(data), size);
    char *exact = new char[size ? size : 1];
    memcpy(exact, text.data(), size);
    unsigned char *bytes = nullptr;
    int len = 0;
    if (base64_decode(exact, (int)size, &bytes, &len) == 1) {
        if (len < 0 || len > (int)size)
            __builtin_trap();
        char *back = nullptr;
        int back_len = 0;
        if (base64_encode(bytes, len, &back, &back_len) != 1 || back_len != (int)size)
            __builtin_trap();
        // Only the spare bits of the last group may differ from the input.
        if (size >= 4 && memcmp(back, exact, size - 4) != 0)
            __builtin_trap();
        base64_free(back);
        base64_free(bytes);
    }
    delete[] exact;
    return 0;
}
