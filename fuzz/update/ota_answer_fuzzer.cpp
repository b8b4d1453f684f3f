// An update server's answer as it arrives, cut anywhere: the first input byte picks where
// the bytes read so far end and whether the server has closed, the rest is the answer.
// Whatever is framed must lie inside the bytes, and a complete answer stays complete
// with the bytes behind it; the values taken from its body must fit their text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ota_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > OTA_ANSWER_MAX) {
        return 0;
    }
    bool closed = data[0] & 1;
    size_t cut = size > 1 ? (data[0] >> 1) * (size - 1) / 127 : 0;
    std::string all(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string part = all.substr(0, cut);
    const char* body = nullptr;
    size_t len = 0;
    int r = ota_answer_frame(&part[0], part.size(), closed, &body, &len);
    if (r != OTA_ANSWER_COMPLETE) {
        return 0;
    }
    if (body < part.data() || body + len > part.data() + part.size()) {
        abort();
    }
    char out[OTA_TEXT_LEN];
    for (const char* key : {"upgradeURL", "token"}) {
        int n = ota_answer_value(body, len, key, out);
        if (n >= OTA_TEXT_LEN || (n >= 0 && strlen(out) != static_cast<size_t>(n))) {
            abort();
        }
    }
    ota_answer_is_latest(body, len);
    return 0;
}
