// The namespace helper is what keeps every broadcast test off the host's network, so it
// is tested itself: traffic between two private hosts arrives, and a thread that left
// the namespace is back in the host's.
#include "netns.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

using vs::test::NetNamespace;

ino_t current_netns() {
    struct stat st {};
    // The inode of this entry identifies a network namespace. thread-self is needed because a
    // namespace is entered per thread, while /proc/self would show that of the main thread.
    stat("/proc/thread-self/ns/net", &st);
    return st.st_ino;
}

int udp_socket_bound(uint16_t port) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int one = 1;
    // Without this option the kernel refuses a send to a broadcast address.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    // The address is left zero, so the socket listens on every local address, which lets
    // broadcasts in. Port 0 has the kernel choose a free one.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // After 2 s a receive fails instead of hanging the test when nothing arrives.
    timeval tv{2, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

TEST(NetNamespace, BroadcastCrossesTheVethAndNothingElse) {
    VS_REQUIRE_NETNS();
    NetNamespace tool("tool"), site("site");
    vs::test::veth_link(tool, "lan0", site, "dev0");
    tool.add_address("lan0", "192.0.2.1/24");
    site.add_address("dev0", "192.0.2.50/24");

    const ino_t host = current_netns();
    // A socket stays in the namespace it was created in, so the host thread can read from it after
    // run has returned. It is bound before the send, and the datagram waits in its queue.
    int receiver = site.run([] { return udp_socket_bound(47000); });
    ASSERT_GE(receiver, 0);

    tool.run([] {
        int s = udp_socket_bound(0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(47000);
        to.sin_addr.s_addr = inet_addr("192.0.2.255");
        sendto(s, "hello", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(s);
    });

    // Zeroed and longer than the message, so the five received bytes end in a zero for the string
    // comparison.
    char buf[16] = {};
    sockaddr_in from{};
    socklen_t fromlen = sizeof from;
    ssize_t n = recvfrom(receiver, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &fromlen);
    close(receiver);
    ASSERT_EQ(n, 5);
    EXPECT_STREQ(buf, "hello");
    EXPECT_STREQ(inet_ntoa(from.sin_addr), "192.0.2.1");
    EXPECT_EQ(current_netns(), host);
}

TEST(NetNamespace, ScopeReturnsTheThreadToTheHost) {
    VS_REQUIRE_NETNS();
    const ino_t host = current_netns();
    NetNamespace ns;
    {
        // The thread is in the namespace for as long as this object lives; the closing brace takes
        // it back.
        NetNamespace::Scope in(ns);
        EXPECT_NE(current_netns(), host);
        EXPECT_EQ(ns.exec("true"), 0);
    }
    EXPECT_EQ(current_netns(), host);
}

}  // namespace
