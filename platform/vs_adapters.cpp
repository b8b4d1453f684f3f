// The adapter list from getifaddrs: one entry per non-loopback interface (the link-layer
// entry gives the hardware address, the IPv4 entries the addresses and masks).
// getifaddrs also lists the addresses of interfaces that are down or have no carrier;
// a search or a one-shot command sent through one of those goes nowhere, so such an
// interface is listed without addresses, as a disconnected adapter shows none.
#include "vs_adapters.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Adapter {
    std::string name;
    int index = 0;
    bool connected = false;
    unsigned char mac[6] = {0, 0, 0, 0, 0, 0};
    std::vector<vs_adapter_addr_t> addrs;
};

}  // namespace

extern "C" int vs_adapters_list(vs_adapter_t **out, int *count) {
    if (out == nullptr || count == nullptr)
        return -1;
    *out = nullptr;
    *count = 0;
    struct ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return -1;
    std::vector<Adapter> adapters;
    auto find = [&](const char *name) -> Adapter & {
        for (Adapter &a : adapters)
            if (a.name == name)
                return a;
        adapters.emplace_back();
        adapters.back().name = name;
        adapters.back().index = (int)if_nametoindex(name);
        return adapters.back();
    };
    for (struct ifaddrs *ifa = list; ifa; ifa = ifa->ifa_next) {
        if (ifa->ifa_name == nullptr || (ifa->ifa_flags & IFF_LOOPBACK))
            continue;
        Adapter &a = find(ifa->ifa_name);
        a.connected = (ifa->ifa_flags & (IFF_UP | IFF_RUNNING)) == (IFF_UP | IFF_RUNNING);
        if (ifa->ifa_addr == nullptr)
            continue;
        if (ifa->ifa_addr->sa_family == AF_PACKET) {
            const struct sockaddr_ll *ll = reinterpret_cast<const struct sockaddr_ll *>(ifa->ifa_addr);
            if (ll->sll_halen == 6)
                memcpy(a.mac, ll->sll_addr, 6);
        } else if (ifa->ifa_addr->sa_family == AF_INET) {
            vs_adapter_addr_t addr;
            addr.addr = reinterpret_cast<const struct sockaddr_in *>(ifa->ifa_addr)->sin_addr.s_addr;
            addr.mask = ifa->ifa_netmask
                            ? reinterpret_cast<const struct sockaddr_in *>(ifa->ifa_netmask)->sin_addr.s_addr
                            : 0;
            a.addrs.push_back(addr);
        }
    }
    freeifaddrs(list);
    // Interfaces with only IPv6 or no address at all still count as adapters (with no
    // IPv4 address), as the system's adapter listing shows them.
    std::stable_sort(adapters.begin(), adapters.end(),
                     [](const Adapter &x, const Adapter &y) { return x.index < y.index; });
    if (adapters.empty())
        return 0;
    vs_adapter_t *result = static_cast<vs_adapter_t *>(calloc(adapters.size(), sizeof(vs_adapter_t)));
    if (result == nullptr)
        return -1;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const Adapter &a = adapters[i];
        vs_adapter_t &r = result[i];
        snprintf(r.name, sizeof r.name, "%s", a.name.c_str());
        r.index = a.index;
        memcpy(r.mac, a.mac, 6);
        if (a.connected && !a.addrs.empty()) {
            r.addrs = static_cast<vs_adapter_addr_t *>(calloc(a.addrs.size(), sizeof(vs_adapter_addr_t)));
            if (r.addrs == nullptr) {
                vs_adapters_free(result, (int)i);
                return -1;
            }
            memcpy(r.addrs, a.addrs.data(), a.addrs.size() * sizeof(vs_adapter_addr_t));
            r.addr_count = (int)a.addrs.size();
        }
    }
    *out = result;
    *count = (int)adapters.size();
    return 0;
}

extern "C" void vs_adapters_free(vs_adapter_t *list, int count) {
    if (list == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        free(list[i].addrs);
    free(list);
}
