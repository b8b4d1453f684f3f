// WS-Discovery search inside private namespaces: a PC with two adapters on one LAN of five
// fake cameras answering after random delays and a computer announced by wsdd. Every
// camera is found once, through whichever adapter, with its name and address; the computer
// is not listed; the search sleeps once its window is over.
#include <gtest/gtest.h>

#include <dirent.h>
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fake_discovery.h"
#include "fake_rtsp_server.h"
#include "onvif_dev_search.h"
#include "onvif_discovery.h"
#include "test_lan.h"

using namespace vs::test;

namespace {

// The results a search delivered, by device.
class Found {
public:
    tSearchCallback callback() { return {&Found::on_result, nullptr, this}; }
    std::vector<tSearchResult> all() const
    {
        std::lock_guard<std::mutex> lk(mu_);
        return results_;
    }
    size_t size() const { return all().size(); }

private:
    static void on_result(const tSearchResult *r, void *user)
    {
        auto *self = static_cast<Found *>(user);
        std::lock_guard<std::mutex> lk(self->mu_);
        self->results_.push_back(*r);
    }
    mutable std::mutex mu_;
    std::vector<tSearchResult> results_;
};

// Bytes waiting in the receive queues of the calling thread's namespace's UDP sockets
// bound to ip (any port but 3702), and how many such sockets there are.
std::pair<long, int> udp_queued(const std::string &ip)
{
    unsigned a, b, c, d;
    sscanf(ip.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    char local[16];
    snprintf(local, sizeof(local), "%02X%02X%02X%02X:", d, c, b, a);
    std::ifstream in("/proc/thread-self/net/udp");
    std::string line;
    std::getline(in, line);
    long queued = 0;
    int sockets = 0;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string slot, addr, rem, st, queues;
        f >> slot >> addr >> rem >> st >> queues;
        if (addr.rfind(local, 0) != 0 || addr.substr(9) == "0E76")
            continue;
        ++sockets;
        queued += strtol(queues.substr(queues.find(':') + 1).c_str(), nullptr, 16);
    }
    return {queued, sockets};
}

// How many times the search's thread was switched out so far (it waited, or was preempted
// while running): an idle thread adds none, one that polls adds one per poll. -1 when no
// such thread is found.
long search_thread_switches()
{
    DIR *dir = opendir("/proc/self/task");
    std::string tid;
    while (struct dirent *e = dir ? readdir(dir) : nullptr) {
        std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
        std::string name;
        if (std::getline(comm, name) && name == "onvifSearchSche")
            tid = e->d_name;
    }
    if (dir)
        closedir(dir);
    if (tid.empty())
        return -1;
    std::ifstream status("/proc/self/task/" + tid + "/status");
    long switches = 0;
    for (std::string line; std::getline(status, line);)
        if (line.find("ctxt_switches:") != std::string::npos)
            switches += std::stol(line.substr(line.find(':') + 1));
    return switches;
}

constexpr char kWsddUuid[] = "2f0c7a5e-1b9d-4c8e-9a4f-5d6e7f809123";

}  // namespace

TEST(OnvifDiscoveryText, AddressesNamesAndMessageIds)
{
    struct XAddr {
        const char *text;
        int rc;
        const char *host;
        int port;
    } xaddrs[] = {
        {"http://192.168.1.20/onvif/device_service", 0, "192.168.1.20", 80},
        {"http://192.168.1.20:8080/onvif/device_service", 0, "192.168.1.20", 8080},
        {"http://[fe80::1]:80/onvif/device_service http://10.0.0.7:81/onvif/device_service", 0, "10.0.0.7", 81},
        {"https://10.0.0.8/onvif", 0, "10.0.0.8", 443},
        {"http://camera.local/onvif/device_service", -1, "", 0},
        {"http://10.0.0.9:99999/onvif", -1, "", 0},
        {"http://10.0.0.9:/x http://10.0.0.10", 0, "10.0.0.10", 80},
        {"ftp://10.0.0.9/", -1, "", 0},
        {"", -1, "", 0},
        {nullptr, -1, "", 0},
    };
    for (const auto &x : xaddrs) {
        SCOPED_TRACE(x.text ? x.text : "(null)");
        char host[64] = "";
        int port = 0;
        EXPECT_EQ(onvif_parse_xaddr(x.text, host, &port), x.rc);
        if (x.rc == 0) {
            EXPECT_STREQ(host, x.host);
            EXPECT_EQ(port, x.port);
        }
    }
    struct Scope {
        const char *scopes, *name;
    } scopes[] = {
        {"onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/Cam1 onvif://www.onvif.org/hardware/X", "Cam1"},
        {"onvif://www.onvif.org/name/My%20Cam%C3%A9", "My Cam\xc3\xa9"},
        {"onvif://www.onvif.org/name/Bad%zzName", "Bad%zzName"},
        {"onvif://www.onvif.org/location/Hall", ""},
        {"onvif://www.onvif.org/name/Line%0ABreak", "Line"},
        {nullptr, ""},
    };
    for (const auto &s : scopes) {
        char name[64];
        onvif_scope_name(s.scopes, name);
        EXPECT_STREQ(name, s.name);
    }
    char a[48], b[48];
    onvif_discovery_message_id(a);
    onvif_discovery_message_id(b);
    EXPECT_STRNE(a, b);
    EXPECT_EQ(strlen(a), 41u);
    EXPECT_EQ(strncmp(a, "uuid:", 5), 0);
    EXPECT_EQ(a[19], '4') << "a version 4 UUID";
    EXPECT_NE(strchr("89ab", a[24]), nullptr) << "of the standard variant";
}

TEST(OnvifDiscovery, EveryCameraOnceThroughTwoAdaptersAndNoComputer)
{
    VS_REQUIRE_NETNS();
    if (system("command -v wsdd > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "wsdd (package wsdd) is not installed";
    TestLan lan;
    lan.add_adapter("eth0", "192.168.1.5/24", "02:00:00:00:01:05", "lan0",
                    {"192.168.1.1/24", "192.168.1.21/24", "192.168.1.22/24", "192.168.1.23/24"});
    lan.add_adapter("eth1", "192.168.2.5/24", "02:00:00:00:02:05", "lan1", {"192.168.2.1/24"});
    const std::vector<std::string> joinOn = {"192.168.1.1", "192.168.2.1"};

    struct Camera {
        std::string uuid, xaddrs, scopes, ip, name;
        int port;
    } cameras[] = {
        {"a0000000-0000-4000-8000-000000000001", "http://192.168.1.21/onvif/device_service",
         "onvif://www.onvif.org/name/Gate onvif://www.onvif.org/type/video_encoder", "192.168.1.21", "Gate", 80},
        {"a0000000-0000-4000-8000-000000000002", "http://192.168.1.22:8080/onvif/device_service",
         "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/Yard%20East", "192.168.1.22",
         "Yard East", 8080},
        {"a0000000-0000-4000-8000-000000000003",
         "http://[fe80::3]/onvif/device_service http://192.168.1.23:81/onvif/device_service",
         "onvif://www.onvif.org/name/Dual", "192.168.1.23", "Dual", 81},
        // Only a host name: the camera is where it answered from.
        {"a0000000-0000-4000-8000-000000000004", "http://cam4.local/onvif/device_service",
         "onvif://www.onvif.org/name/Named", "", "Named", 80},
        {"a0000000-0000-4000-8000-000000000005", "http://192.168.2.30/onvif/device_service",
         "onvif://www.onvif.org/name/Back", "192.168.2.30", "Back", 80},
    };
    std::vector<std::unique_ptr<FakeDiscoveryResponder>> responders;
    std::unique_ptr<WsddBridge> wsdd;
    {
        NetNamespace::Scope inLan(lan.lan);
        for (const auto &c : cameras) {
            FakeDiscoveryMatch m;
            m.uuid = c.uuid;
            m.xaddrs = c.xaddrs;
            m.scopes = c.scopes;
            m.joinOn = joinOn;
            responders.push_back(std::make_unique<FakeDiscoveryResponder>(m));
        }
        wsdd = std::make_unique<WsddBridge>("lan0", "192.168.1.1", joinOn);
        // wsdd is a Python program: on a loaded machine its start alone takes seconds (up
        // to 9 s seen beside a full test run). The wait ends with its first answer.
        ASSERT_FALSE(wsdd->ask_wsdd(60000).empty()) << "wsdd answers in the lan";
    }

    NetNamespace::Scope inPc(lan.pc);
    Found found;
    tSearchCallback cb = found.callback();
    tOnvifDevSearchMng *search = onvif_dev_search_create(&cb);
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(onvif_dev_search(search), 0);

    // Every answer sent, relayed and read; deleting the search then waits for the last
    // one's handling.
    auto all_answered = [&] {
        for (const auto &r : responders)
            if (r->answers_sent() < 2)
                return false;
        return wsdd->answers_relayed() >= 2;
    };
    ASSERT_TRUE(vs_test::wait_until(all_answered)) << "each camera answers through both adapters";
    ASSERT_TRUE(vs_test::wait_until(
        [] { return udp_queued("192.168.1.5").first == 0 && udp_queued("192.168.2.5").first == 0; }));
    EXPECT_EQ(onvif_dev_search_delete(search), 0);
    for (const auto &r : responders)
        EXPECT_EQ(r->probes_seen(), 2) << "one probe per adapter, none anywhere else";

    std::map<std::string, tSearchResult> byUuid;
    for (const auto &r : found.all()) {
        EXPECT_EQ(r.searchType, SEARCH_TYPE_ONVIF);
        EXPECT_TRUE(byUuid.emplace(r.onvif.sDevId, r).second) << "found twice: " << r.onvif.sDevId;
        EXPECT_STRNE(r.onvif.sDevId, kWsddUuid) << "a computer is no camera";
    }
    EXPECT_EQ(found.size(), 5u);
    for (const auto &c : cameras) {
        SCOPED_TRACE(c.name);
        auto it = byUuid.find(c.uuid);
        ASSERT_NE(it, byUuid.end());
        EXPECT_STREQ(it->second.onvif.sName, c.name.c_str());
        EXPECT_EQ(it->second.onvif.nPort, c.port);
        if (!c.ip.empty()) {
            EXPECT_STREQ(it->second.onvif.sIp, c.ip.c_str());
        } else {
            std::string ip = it->second.onvif.sIp;
            EXPECT_TRUE(ip == "192.168.1.1" || ip == "192.168.2.1") << ip;
        }
    }
}

// One adapter on 192.168.1.0/24 and three cameras answering probes in the lan.
std::vector<std::unique_ptr<FakeDiscoveryResponder>> three_cameras(TestLan &lan)
{
    lan.add_adapter("eth0", "192.168.1.5/24", "02:00:00:00:01:05", "lan0", {"192.168.1.1/24"});
    std::vector<std::unique_ptr<FakeDiscoveryResponder>> responders;
    NetNamespace::Scope inLan(lan.lan);
    for (int i = 0; i < 3; ++i) {
        FakeDiscoveryMatch m;
        m.uuid = "b0000000-0000-4000-8000-00000000000" + std::to_string(i);
        m.xaddrs = "http://192.168.1." + std::to_string(40 + i) + "/onvif/device_service";
        m.joinOn = {"192.168.1.1"};
        responders.push_back(std::make_unique<FakeDiscoveryResponder>(m));
    }
    return responders;
}

// Once a search's window is over its probe sockets are gone and its thread sleeps; a new
// start finds the cameras again.
TEST(OnvifDiscovery, IdleBetweenWindowsAndFoundAgainOnEachStart)
{
    VS_REQUIRE_NETNS();
    TestLan lan;
    auto responders = three_cameras(lan);
    NetNamespace::Scope inPc(lan.pc);
    Found found;
    tSearchCallback cb = found.callback();
    tOnvifDevSearchMng *search = onvif_dev_search_create(&cb);
    ASSERT_NE(search, nullptr);
    ASSERT_EQ(onvif_dev_search(search), 0);
    ASSERT_TRUE(vs_test::wait_until([&] { return found.size() >= 3; }));
    ASSERT_TRUE(vs_test::wait_until([] { return udp_queued("192.168.1.5").second == 0; },
                                    ONVIF_SEARCH_WINDOW_MS + 5000));
    // Once the window is closed nothing is due: over a second the thread wakes at most to
    // finish that close, where one that polls every few milliseconds wakes a hundred times
    // or more. Load may cost a poller some wake-ups; it gives an idle thread none.
    const long before = search_thread_switches();
    ASSERT_GE(before, 0) << "the search's thread";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_LE(search_thread_switches() - before, 2) << "no CPU while idle";
    ASSERT_EQ(onvif_dev_search(search), 0);
    EXPECT_TRUE(vs_test::wait_until([&] { return found.size() >= 6; }));
    EXPECT_EQ(onvif_dev_search_delete(search), 0);
    EXPECT_EQ(found.size(), 6u);
}

// The callback of the window's last result starts the search again and tries to delete it:
// the probe of the new window goes out once the reading that called back is over and finds
// every camera again; the delete is refused (the search thread would wait for itself).
TEST(OnvifDiscovery, ARestartFromTheResultCallbackProbesAgainAndADeleteThereIsRefused)
{
    VS_REQUIRE_NETNS();
    TestLan lan;
    auto responders = three_cameras(lan);
    NetNamespace::Scope inPc(lan.pc);
    struct Probe {
        Found found;
        tOnvifDevSearchMng *search = nullptr;
        std::atomic<int> restarted{1}, deleted{0};
    } probe;
    tSearchCallback cb{[](const tSearchResult *r, void *user) {
                           auto *p = static_cast<Probe *>(user);
                           tSearchCallback record = p->found.callback();
                           record.fnResult(r, record.user);
                           if (p->found.size() != 3)
                               return;
                           p->restarted = onvif_dev_search(p->search);
                           p->deleted = onvif_dev_search_delete(p->search);
                       },
                       nullptr, &probe};
    probe.search = onvif_dev_search_create(&cb);
    ASSERT_NE(probe.search, nullptr);
    ASSERT_EQ(onvif_dev_search(probe.search), 0);
    EXPECT_TRUE(vs_test::wait_until([&] { return probe.found.size() >= 6; })) << "no camera found in the new window";
    EXPECT_EQ(probe.restarted.load(), 0);
    EXPECT_EQ(probe.deleted.load(), -1);
    for (const auto &r : responders)
        EXPECT_EQ(r->probes_seen(), 2) << "one probe per start";
    EXPECT_EQ(onvif_dev_search_delete(probe.search), 0);
    std::map<std::string, int> times;
    for (const auto &r : probe.found.all())
        times[r.onvif.sDevId]++;
    EXPECT_EQ(times.size(), 3u);
    for (const auto &t : times)
        EXPECT_EQ(t.second, 2) << t.first << ": once in each window";
}

TEST(OnvifDiscovery, NoAdapterNoProbeAndBadCallsAreRefused)
{
    VS_REQUIRE_NETNS();
    NetNamespace lonely("onvifalone");
    NetNamespace::Scope in(lonely);
    Found found;
    tSearchCallback cb = found.callback();
    tOnvifDevSearchMng *search = onvif_dev_search_create(&cb);
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(onvif_dev_search(search), 0);
    EXPECT_EQ(udp_queued("127.0.0.1").second, 0) << "loopback is no adapter";
    EXPECT_EQ(onvif_dev_search_delete(search), 0);
    EXPECT_EQ(onvif_dev_search_create(nullptr), nullptr);
    EXPECT_EQ(onvif_dev_search(nullptr), -1);
    EXPECT_EQ(onvif_dev_search_delete(nullptr), -1);
}
