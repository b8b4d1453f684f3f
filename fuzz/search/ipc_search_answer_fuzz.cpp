// Camera search answers come from anyone on the LAN: parse arbitrary datagrams.
#include "ipc_dev_search.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool is_address(const char* text, bool may_be_empty) {
    in_addr address;
    return (may_be_empty && text[0] == '\0') || inet_pton(AF_INET, text, &address) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);  // stops at a zero byte, as the receiver does
    tSearchResult result;
    memset(&result, 0, sizeof result);
    result.ipc.nDevKind = ipc_dev_search_device_kind(text.c_str());
    const int rc = ipc_dev_search_parse_reply(text.c_str(), &result);
    // Every text field must stay terminated inside its own size.
    const tIpcSearchFields& r = result.ipc;
    if (!memchr(r.sDevId, 0, sizeof r.sDevId) || !memchr(r.sIp, 0, sizeof r.sIp) ||
        !memchr(r.sVerServer, 0, sizeof r.sVerServer) || !memchr(r.sDevType, 0, sizeof r.sDevType) ||
        !memchr(r.sMask, 0, sizeof r.sMask) || !memchr(r.sGateWay, 0, sizeof r.sGateWay) ||
        !memchr(r.sWifiIp, 0, sizeof r.sWifiIp))
        __builtin_trap();
    // An accepted answer lists only dotted IPv4 addresses.
    if (rc == 0 && (!is_address(r.sIp, false) || !is_address(r.sMask, true) || !is_address(r.sGateWay, true) ||
                    !is_address(r.sWifiIp, true)))
        __builtin_trap();
    return 0;
}
