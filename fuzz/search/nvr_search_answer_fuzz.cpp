// NVR search answers come from anyone on the LAN: parse arbitrary datagrams.
#include "nvr_dev_search.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    tSearchResult result;
    memset(&result, 0, sizeof result);
    const int rc = nvr_dev_search_parse_reply(text.c_str(), &result);
    const tNvrSearchFields& r = result.nvr;
    if (!memchr(r.sIp, 0, sizeof r.sIp) || !memchr(r.sMask, 0, sizeof r.sMask) ||
        !memchr(r.sIpField3, 0, sizeof r.sIpField3) || !memchr(r.sIpField4, 0, sizeof r.sIpField4) ||
        !memchr(r.sSoftVersion, 0, sizeof r.sSoftVersion))
        __builtin_trap();
    // An accepted answer lists a dotted IPv4 address, and a mask only as one.
    in_addr address;
    if (rc == 0 && (inet_pton(AF_INET, r.sIp, &address) != 1 ||
                    (r.sMask[0] != '\0' && inet_pton(AF_INET, r.sMask, &address) != 1)))
        __builtin_trap();
    return 0;
}
