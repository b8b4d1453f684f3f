#!/usr/bin/env bash
# Runs a test program where nothing it sends can reach a real network, and fails it when it
# tried: offlink_guard.sh PROGRAM [ARGS...]
#
# The program runs in a network namespace of its own whose only way off loopback is one end of
# a veth pair, vs-guard (192.0.2.1/24, a documentation address, carrying the default route;
# IPv6 off). Its other end, vs-guard-end, has no address and takes in nothing. A search,
# broadcast or multicast made from there leaves through vs-guard, which counts the packet,
# and ends nowhere. Namespaces the test makes itself
# (the fake LANs) have links of their own and are not counted. After the program ends, any
# packet counted fails the run, whatever the program's own verdict: on a developer's machine
# that packet would have gone out to the real LAN.
#
# The guard wraps every test, so its own start-up is paid a thousand times a run: it starts
# one ip process and otherwise uses shell builtins.
#
# Needs root for the namespace. Without it the program runs as it is: tests that search do so
# only in namespaces they make, and skip where they cannot make them.
set -uo pipefail

# Listing a GoogleTest program's cases (CTest's discovery after each link) runs none of them.
if [[ ${2:-} == --gtest_list_tests ]]; then
    exec "$@"
fi
if [[ ${VS_OFFLINK_GUARD_INSIDE:-} != 1 ]]; then
    if [[ $EUID == 0 ]] && unshare --net true 2>/dev/null; then
        VS_OFFLINK_GUARD_INSIDE=1 exec unshare --net -- "$0" "$@"
    fi
    exec "$@"
fi
unset VS_OFFLINK_GUARD_INSIDE

guard=vs-guard
set -e
# Links made from here on start with IPv6 off: no chatter of the kernel's own on the pair.
if [[ -d /proc/sys/net/ipv6/conf/default ]]; then echo 1 > /proc/sys/net/ipv6/conf/default/disable_ipv6; fi
ip -batch - <<END
link set lo up
link add name $guard type veth peer name $guard-end
link set $guard-end up
link set $guard up
addr add 192.0.2.1/24 dev $guard
route add default dev $guard
END
set +e

# Transmit packets and bytes of the guard interface (/proc/net/dev is this namespace's).
sent() {
    local name rx_bytes rx_packets skip tx_bytes tx_packets
    while read -r name rx_bytes rx_packets skip skip skip skip skip skip tx_bytes tx_packets skip; do
        if [[ $name == "$guard:" ]]; then
            echo "$tx_packets packets ($tx_bytes bytes)"
            return
        fi
    done < /proc/net/dev
}
before=$(sent)

"$@"
rc=$?

after=$(sent)
if [[ $after != "$before" ]]; then
    echo "offlink_guard: FAIL: the test sent off loopback outside the namespaces it made:" \
         "$after left through $guard (before the test: $before). Run what searches, broadcasts" \
         "or multicasts inside a namespace of the test's own." >&2
    [[ $rc == 0 ]] && rc=97
fi
exit $rc
