// Camera search answers come from anyone on the LAN: parse arbitrary datagrams.
#include "ipc_dev_search.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);  // stops at a zero byte, as the receiver does
    tSearchResult result;
    memset(&result, 0, sizeof result);
    result.ipc.nDevKind = ipc_dev_search_device_kind(text.c_str());
    ipc_dev_search_parse_reply(text.c_str(), &result);
    // Every text field must stay terminated inside its own size.
    if (!memchr(result.ipc.sDevId, 0, sizeof result.ipc.sDevId) || !memchr(result.ipc.sIp, 0, sizeof result.ipc.sIp) ||
        !memchr(result.ipc.sVerServer, 0, sizeof result.ipc.sVerServer) ||
        !memchr(result.ipc.sDevType, 0, sizeof result.ipc.sDevType))
        __builtin_trap();
    return 0;
}
