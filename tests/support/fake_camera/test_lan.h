// A private test network: a "pc" namespace where the code under test runs, and a "lan"
// namespace where the fake devices live, joined by one veth pair per adapter of the PC.
// Addresses get broadcast addresses, so directed broadcasts work as on a real network.
#pragma once

#include "netns.h"

#include <string>
#include <vector>

namespace vs::test {

class TestLan {
public:
    TestLan();

    // Adds a PC adapter pc_if (address pc_cidr, hardware address mac "02:00:..") joined
    // to lan_if in the lan namespace, which gets the addresses lan_cidrs. The first
    // adapter carries the PC's default route.
    void add_adapter(const std::string& pc_if, const std::string& pc_cidr, const std::string& mac,
                     const std::string& lan_if, const std::vector<std::string>& lan_cidrs);

    NetNamespace pc;
    NetNamespace lan;

private:
    int adapters_ = 0;
};

// "a.b.c.d" for host number n (1-based) counted from base "a.b.c.0"; n may pass 255.
std::string host_address(const std::string& base, int n);

}  // namespace vs::test
