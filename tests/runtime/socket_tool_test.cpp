// Socket tools over loopback (ephemeral ports), and the adapter functions inside network
// namespaces with more adapters and addresses than the system listing once held.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <signal.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netns.h"
#include "socket_tool.h"
#include "vs_adapters.h"

namespace {

using Clock = std::chrono::steady_clock;

int listening_tcp(int *port) {
    int s = socket_create(AF_INET, SOCK_STREAM, 0);
    EXPECT_GE(s, 0);
    EXPECT_EQ(socket_bind_ip(s, 0, "127.0.0.1"), 0);
    EXPECT_EQ(socket_listen(s, 4), 0);
    EXPECT_EQ(socket_get_local_port(s, port), 0);
    return s;
}

// A TCP connection over loopback: the listening server, the client connected to it and
// the peer the server accepted. Whatever is still open is closed at the end.
struct TcpLink {
    int server = -1, client = -1, peer = -1;

    // client_sendbuf: a send buffer size the client gets before it connects (0: default).
    void open(int client_sendbuf = 0) {
        int port = 0;
        server = listening_tcp(&port);
        client = socket_create(AF_INET, SOCK_STREAM, 0);
        if (client_sendbuf > 0)
            socket_set_sendbuf_size(client, client_sendbuf);
        ASSERT_EQ(socket_connect(client, "127.0.0.1", port), 0);
        peer = socket_accept(server);
        ASSERT_GE(peer, 0);
    }
    static void close(int &fd) {
        if (fd >= 0)
            socket_close(fd);
        fd = -1;
    }
    ~TcpLink() {
        close(peer);
        close(client);
        close(server);
    }
};

TEST(SocketTool, TcpSendRecvOverLoopback) {
    TcpLink link;
    ASSERT_NO_FATAL_FAILURE(link.open());
    int client = link.client, peer = link.peer;
    char ip[16];
    ASSERT_EQ(socket_get_local_ip(client, ip), 0);
    EXPECT_STREQ(ip, "127.0.0.1");
    std::string big(300000, 'k');
    std::thread reader([&] {
        std::string got;
        char buf[65536];
        while (got.size() < big.size()) {
            int n = socket_recv(peer, buf, sizeof buf, 0);
            ASSERT_GT(n, 0);
            got.append(buf, (size_t)n);
        }
        EXPECT_EQ(got, big);
    });
    EXPECT_EQ(socket_send(client, big.data(), (int)big.size(), 0), (int)big.size());
    reader.join();
    TcpLink::close(link.client);
    char c;
    EXPECT_EQ(socket_recv(peer, &c, 1, 0), 0) << "peer closed";
}

TEST(SocketTool, SendToAClosedPeerFailsWithoutSigpipe) {
    // A SIGPIPE would end the test program; the send must report -1 instead.
    TcpLink link;
    ASSERT_NO_FATAL_FAILURE(link.open());
    socket_set_linger(link.peer, 1, 0);  // close with a reset
    TcpLink::close(link.peer);
    std::vector<char> data(100000, 'z');
    int rc = 0;
    for (int i = 0; i < 5 && rc >= 0; ++i)
        rc = socket_send(link.client, data.data(), (int)data.size(), 0);
    EXPECT_EQ(rc, -1);
}

// A peer that never drains: the send gives up after its wait budget, and because part of
// the data already went out it reports a failure, not "no progress".
TEST(SocketTool, PartialSendReportsFailure) {
    TcpLink link;
    ASSERT_NO_FATAL_FAILURE(link.open(4096));
    int client = link.client;
    socket_set_recvbuf_size(link.peer, 4096);
    ASSERT_EQ(socket_set_no_block(client), 0);
    std::vector<char> data(4 * 1024 * 1024, 'p');
    auto start = Clock::now();
    EXPECT_EQ(socket_send(client, data.data(), (int)data.size(), 0), -1);
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GT(secs, 14.0);
    EXPECT_LT(secs, 30.0);
}

// A window that is already full: the send moves no byte at all within its wait budget,
// which is "no progress" (0), not an error.
TEST(SocketTool, SendThatMovesNothingGivesUpWithZero) {
    TcpLink link;
    ASSERT_NO_FATAL_FAILURE(link.open(4096));
    socket_set_recvbuf_size(link.peer, 4096);
    ASSERT_EQ(socket_set_no_block(link.client), 0);
    char chunk[4096] = {0};
    while (send(link.client, chunk, sizeof chunk, MSG_NOSIGNAL) > 0) {
    }
    ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
    EXPECT_EQ(socket_send(link.client, "x", 1, 0), 0);
}

TEST(SocketTool, DatagramsOverLoopback) {
    int rx = socket_create(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(socket_bind_ip(rx, 0, "127.0.0.1"), 0);
    int port = 0;
    ASSERT_EQ(socket_get_local_port(rx, &port), 0);
    int tx = socket_create(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(socket_sendto(tx, "hello", 5, "127.0.0.1", port), 5);
    EXPECT_EQ(socket_sendto_once(tx, "again", 5, "127.0.0.1", port), 1);
    char buf[16];
    EXPECT_EQ(socket_recvfrom(rx, buf, sizeof buf, nullptr, 0), 5);
    EXPECT_EQ(memcmp(buf, "hello", 5), 0);
    EXPECT_EQ(socket_recvfrom(rx, buf, sizeof buf, nullptr, 0), 5);
    EXPECT_EQ(memcmp(buf, "again", 5), 0);
    // Failures are negative error numbers, never a value that reads as success.
    EXPECT_EQ(socket_sendto_once(tx, "x", 1, "not-an-ip", port), -EINVAL);
    EXPECT_EQ(socket_sendto(tx, "x", 1, "999.1.1.1", port), -1);
    int rc = socket_sendto_once(-1, "x", 1, "127.0.0.1", port);
    EXPECT_EQ(rc, -EBADF);
    socket_close(tx);
    socket_close(rx);
}

TEST(SocketTool, RecvGivesUpAfterItsTries) {
    int rx = socket_create(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(socket_bind_ip(rx, 0, "127.0.0.1"), 0);
    ASSERT_EQ(socket_set_no_block(rx), 0);
    char buf[8];
    auto start = Clock::now();
    EXPECT_EQ(socket_recv(rx, buf, sizeof buf, 0), 0);
    double secs = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_GT(secs, 2.5);  // 100 tries 30 ms apart
    EXPECT_EQ(socket_recv(-1, buf, sizeof buf, 0), -1) << "other errors fail at once";
    socket_close(rx);
}

TEST(SocketTool, SelectOnAFailedConnectIsAnError) {
    // A port nobody listens on: bind one, note it, close it.
    int port = 0;
    int probe = listening_tcp(&port);
    socket_close(probe);
    int s = socket_create(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(socket_set_no_block(s), 0);
    socket_connect(s, "127.0.0.1", port);
    int rd = 0, wr = 1;
    EXPECT_EQ(socket_select(s, &rd, &wr, 2, 0), -1);
    socket_close(s);
}

TEST(SocketTool, SelectReadinessTimeoutAndHighDescriptors) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    // A descriptor past the 1024 that select could handle.
    int high = fcntl(fds[0], F_DUPFD_CLOEXEC, 1500);
    ASSERT_GE(high, 1500);
    int rd = 1, wr = 0;
    auto start = Clock::now();
    EXPECT_EQ(socket_select(high, &rd, &wr, 0, 50000), 0) << "time-out";
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - start).count(), 0.045);
    EXPECT_EQ(rd, 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    rd = 1;
    wr = 1;
    EXPECT_EQ(socket_select(high, &rd, &wr, 1, 0), 2);
    EXPECT_EQ(rd, 1);
    EXPECT_EQ(wr, 1);
    rd = 1;
    EXPECT_EQ(socket_select(high, &rd, nullptr, 1, 0), 1);
    EXPECT_EQ(socket_select(high, nullptr, nullptr, 1, 0), -1) << "nothing to wait for";
    close(high);
    close(fds[0]);
    close(fds[1]);
}

// The largest time-outs a caller can pass must not overflow the deadline arithmetic.
TEST(SocketTool, SelectTakesTheLargestTimeouts) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    int rd = 1;
    EXPECT_EQ(socket_select(fds[0], &rd, nullptr, INT_MAX, INT_MAX), 1);
    EXPECT_EQ(rd, 1);
    close(fds[0]);
    close(fds[1]);
}

TEST(SocketTool, ThirdField) {
    char out[4];
    EXPECT_EQ(socket_get_ip_third_field("192.168.17.20", out), 0);
    EXPECT_STREQ(out, "17");
    EXPECT_EQ(socket_get_ip_third_field("1.2.34567.4", out), 0);
    EXPECT_STREQ(out, "345");
    EXPECT_EQ(socket_get_ip_third_field("1.2", out), -1);
}

// A search asks for far more receive room than the system's default cap; a privileged
// process (the test runs as root in CI) gets all of it, not a silently capped share.
TEST(SocketTool, ReceiveBufferGoesPastTheSystemCapWhenPrivileged) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to go past net.core.rmem_max";
    const int kBytes = 16 << 20;
    int s = socket_create(AF_INET, SOCK_DGRAM, 0);
    ASSERT_EQ(socket_set_recvbuf_size(s, kBytes), 0);
    EXPECT_GE(socket_get_recvbuf_size(s), kBytes);
    socket_close(s);
}

TEST(SocketTool, OptionsAndFailures) {
    int s = socket_create(AF_INET, SOCK_DGRAM, 0);
    EXPECT_EQ(socket_set_reuse_addr(s, 1), 0);
    EXPECT_EQ(socket_set_broadcast(s, 1), 0);
    EXPECT_EQ(socket_set_recvbuf_size(s, 65536), 0);
    EXPECT_GE(socket_get_recvbuf_size(s), 65536);
    EXPECT_EQ(socket_set_sendbuf_size(s, 65536), 0);
    EXPECT_GE(socket_get_sendbuf_size(s), 65536);
    EXPECT_EQ(socket_set_ip_multicast_if(s, "127.0.0.1"), 0);
    EXPECT_EQ(socket_set_ip_multicast_if(s, "bogus"), -1);
    EXPECT_EQ(socket_bind_ip(s, 0, "bogus"), -1);
    socket_close(s);
    EXPECT_EQ(socket_set_reuse_addr(-1, 1), -1);
    EXPECT_EQ(socket_get_recvbuf_size(-1), -1);
    EXPECT_EQ(socket_listen(-1, 1), -1);
    EXPECT_EQ(socket_accept(-1), -1);
    char ip[16];
    EXPECT_EQ(socket_get_local_ip(-1, ip), -1);
}

// ---- adapters inside namespaces ----------------------------------------------------------

struct Seen {
    std::vector<std::string> lines;  // "ip/mask mac"
};

void collect(const tNetInfo *info, void *user) {
    static_cast<Seen *>(user)->lines.push_back(std::string(info->sIp) + "/" + info->sMask + " " + info->sMac);
}

// Twelve adapters (more than the eight the system listing once held), one of them with
// three addresses and one with none.
struct AdapterNs : ::testing::Test {
    std::unique_ptr<vs::test::NetNamespace> host, far;
    void SetUp() override {
        VS_REQUIRE_NETNS();
        host = std::make_unique<vs::test::NetNamespace>("adapters");
        far = std::make_unique<vs::test::NetNamespace>("far");
        for (int i = 0; i < 12; ++i) {
            std::string ifa = "v" + std::to_string(i);
            vs::test::veth_link(*host, ifa, *far, "p" + std::to_string(i));
            char mac[32];
            snprintf(mac, sizeof mac, "02:00:00:00:00:%02x", i + 1);
            host->must("ip link set dev " + ifa + " address " + mac);
            if (i == 5)
                continue;  // no address
            host->add_address(ifa, "10." + std::to_string(i) + ".1.2/24");
        }
        host->add_address("v3", "172.16.5.9/16");
        host->add_address("v3", "192.168.7.1/24");
    }
};

TEST_F(AdapterNs, ListingShowsEveryAdapterWithItsAddresses) {
    host->run([] {
        vs_adapter_t *list = nullptr;
        int count = 0;
        ASSERT_EQ(vs_adapters_list(&list, &count), 0);
        std::set<std::string> names;
        for (int i = 0; i < count; ++i)
            names.insert(list[i].name);
        EXPECT_EQ(count, 12);
        EXPECT_EQ(names.count("lo"), 0u) << "loopback is excluded";
        for (int i = 1; i < count; ++i)
            EXPECT_LT(list[i - 1].index, list[i].index) << "interface-index order";
        vs_adapters_free(list, count);

        Seen all;
        ASSERT_EQ(socket_enum_local_ips(collect, &all), 0);
        EXPECT_EQ(all.lines.size(), 14u);  // 11 first addresses, 2 more on v3, 0.0.0.0 on v5
        auto has = [&](const std::string &s) {
            return std::find(all.lines.begin(), all.lines.end(), s) != all.lines.end();
        };
        EXPECT_TRUE(has("10.3.1.2/255.255.255.0 02-00-00-00-00-04"));
        EXPECT_TRUE(has("172.16.5.9/255.255.0.0 02-00-00-00-00-04"));
        EXPECT_TRUE(has("192.168.7.1/255.255.255.0 02-00-00-00-00-04"));
        EXPECT_TRUE(has("0.0.0.0/0.0.0.0 02-00-00-00-00-06"));

        Seen first;
        ASSERT_EQ(socket_enum_adapters(collect, &first), 0);
        EXPECT_EQ(first.lines.size(), 11u) << "first address only; the adapter without one skipped";
        EXPECT_EQ(std::count(first.lines.begin(), first.lines.end(), "172.16.5.9/255.255.0.0 02-00-00-00-00-04"), 0);

        char mac[13];
        ASSERT_EQ(socket_get_local_mac(mac), 0);
        EXPECT_STREQ(mac, "020000000001");
    });
}

TEST_F(AdapterNs, LocalAddressIsChosenBySubnet) {
    host->run([] {
        struct Case {
            const char *device;
            int rc;
            const char *local;
        } cases[] = {
            {"10.7.1.200", 0, "10.7.1.2"},
            {"172.16.200.3", 0, "172.16.5.9"},  // a /16 on the adapter's second address
            {"192.168.7.44", 0, "192.168.7.1"},
            {"10.7.2.200", -1, nullptr},         // same third field as nothing; other subnet
            {"192.168.1.20", -1, nullptr},       // third field "1" matches 10.x.1.2: not a subnet match
            {"not-an-ip", -1, nullptr},
        };
        for (const Case &c : cases) {
            char out[16];
            strcpy(out, "unchanged");
            EXPECT_EQ(socket_get_same_gateway_local_ip(c.device, out), c.rc) << c.device;
            EXPECT_STREQ(out, c.rc == 0 ? c.local : "unchanged") << c.device;
        }
    });
}

// An interface that is down, or whose cable is out (the veth's peer is down), keeps its
// addresses in the system's list, but nothing sent through it arrives anywhere.
TEST_F(AdapterNs, DisconnectedAdaptersOfferNoAddress) {
    host->must("ip link set dev v7 down");
    far->must("ip link set dev p8 down");
    // The kernel reports a carrier change with a delay of up to a second.
    for (int i = 0; i < 50 && host->exec("ip link show dev v8 | grep -q NO-CARRIER") != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    host->run([] {
        Seen first;
        ASSERT_EQ(socket_enum_adapters(collect, &first), 0);
        EXPECT_EQ(first.lines.size(), 9u);
        for (const std::string &line : first.lines) {
            EXPECT_EQ(line.rfind("10.7.", 0), std::string::npos) << line;
            EXPECT_EQ(line.rfind("10.8.", 0), std::string::npos) << line;
        }
        Seen all;
        ASSERT_EQ(socket_enum_local_ips(collect, &all), 0);
        EXPECT_EQ(std::count(all.lines.begin(), all.lines.end(), "0.0.0.0/0.0.0.0 02-00-00-00-00-08"), 1);
        EXPECT_EQ(std::count(all.lines.begin(), all.lines.end(), "0.0.0.0/0.0.0.0 02-00-00-00-00-09"), 1);
        char out[16] = "unchanged";
        EXPECT_EQ(socket_get_same_gateway_local_ip("10.7.1.200", out), -1);
        EXPECT_EQ(socket_get_same_gateway_local_ip("10.8.1.200", out), -1);
        EXPECT_EQ(socket_get_same_gateway_local_ip("10.9.1.200", out), 0);
        EXPECT_STREQ(out, "10.9.1.2");
    });
}

TEST(AdapterNsEmpty, NoAdaptersIsAFailureForTheFirstAddressListing) {
    VS_REQUIRE_NETNS();
    vs::test::NetNamespace lonely("lonely");
    lonely.run([] {
        Seen seen;
        EXPECT_EQ(socket_enum_adapters(collect, &seen), -1);
        EXPECT_EQ(socket_enum_local_ips(collect, &seen), 0);
        EXPECT_TRUE(seen.lines.empty());
        char mac[13];
        EXPECT_EQ(socket_get_local_mac(mac), -1);
        char out[16] = "x";
        EXPECT_EQ(socket_get_same_gateway_local_ip("10.0.0.1", out), -1);
    });
}

}  // namespace
