/*
 * Wires the two namespaces together one adapter at a time, creating each link before addressing
 * its ends, and computes host addresses by integer arithmetic.
 */
#include "test_lan.h"

#include "datagram_site.h"

#include <arpa/inet.h>

namespace vs::test {

TestLan::TestLan() : pc("pc"), lan("lan") {}

void TestLan::add_adapter(const std::string& pc_if, const std::string& pc_cidr, const std::string& mac,
                          const std::string& lan_if, const std::vector<std::string>& lan_cidrs) {
    veth_link(pc, pc_if, lan, lan_if);
    pc.must("ip link set dev " + pc_if + " address " + mac);
    add_addresses(pc, pc_if, {pc_cidr});
    add_addresses(lan, lan_if, lan_cidrs);
    if (adapters_++ == 0)
        pc.add_route("default", pc_if);
}

std::string host_address(const std::string& base, int n) {
    in_addr a;
    inet_pton(AF_INET, base.c_str(), &a);
    a.s_addr = htonl(ntohl(a.s_addr) + static_cast<uint32_t>(n));
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

}  // namespace vs::test
