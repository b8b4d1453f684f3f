// Camera search: the answer parser on its own, then whole searches against the fake camera
// site inside private namespaces.
#include "held_port.h"
#include "ipc_dev_search.h"
#include "log_catcher.h"
#include "search_site_test.h"
#include "udp_face.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <set>
#include <cstring>
#include <memory>
#include <string>

using namespace vs::test;
using namespace std::chrono;

namespace {

// One parse's return code beside the record it filled, so a test can check both from one call.
struct Parsed {
    int rc;
    tSearchResult r;
};

// The record starts all zero, so a field the parser does not write reads as "" or 0. The kind is
// worked out by a call of its own and stored before the parse, because the tests read nDevKind
// from the parsed record.
Parsed parse(const std::string& text) {
    Parsed p{};
    memset(&p.r, 0, sizeof p.r);
    p.r.ipc.nDevKind = ipc_dev_search_device_kind(text.c_str());
    p.rc = ipc_dev_search_parse_reply(text.c_str(), &p.r);
    return p;
}

std::string answer(const FakeCamera& cam) { return cam.search_answer(); }

// The expected values not set here (name, version, port, mask, gateway, MAC) come from
// FakeCamera::wired, so a change of its defaults must be followed here.
TEST(IpcSearchAnswer, WiredAnswerFillsEveryField) {
    auto cam = FakeCamera::wired("IPC0001", "192.168.1.20");
    cam.set("Device-WIFI-IP:", "192.168.8.20");
    // A MAC unlike the wired one: if the parser mixed the two sets of keys, it would turn up in
    // sMac below.
    cam.set("Device-WIFI-Mac:", "AA-AA-AA-AA-AA-AA");
    auto p = parse(answer(cam));
    ASSERT_EQ(p.rc, 0);
    const auto& r = p.r.ipc;
    EXPECT_STREQ(r.sDevId, "IPC0001");
    EXPECT_STREQ(r.sName, "IPC-IPC0001");
    EXPECT_STREQ(r.sDevType, "IPC");
    EXPECT_STREQ(r.sVerServer, "V5.2.1 build 20240301");
    EXPECT_EQ(r.nRtspPort, 554);
    EXPECT_EQ(r.nNetType, 0);
    EXPECT_STREQ(r.sIp, "192.168.1.20");  // the wired set wins over the Wi-Fi one
    EXPECT_STREQ(r.sMask, "255.255.255.0");
    EXPECT_STREQ(r.sGateWay, "192.168.1.1");
    EXPECT_STREQ(r.sMac, "00-1A-2B-A8-01-14");
    EXPECT_STREQ(r.sWifiIp, "192.168.8.20");  // filled also when the wired set is used
    EXPECT_STREQ(r.sProduct, "");
    EXPECT_EQ(r.nDevKind, DEV_TYPE_IPC);
}

TEST(IpcSearchAnswer, WifiOnlyAnswerTakesEveryAddressFieldFromTheWifiKeys) {
    FakeCamera cam;
    // Replaces the camera's whole list of lines, so no wired key, name or port is left for the
    // parser to find.
    cam.lines = {{"Device-ID:", "W1"},
                 {"Device-WIFI-IP:", "192.168.8.20"},
                 {"Device-WIFI-SubMask:", "255.255.0.0"},
                 {"Device-WIFI-GateWay:", "192.168.8.1"},
                 {"Device-WIFI-Mac:", "AA-BB-CC-DD-EE-FF"}};
    auto p = parse(answer(cam));
    ASSERT_EQ(p.rc, 0);
    EXPECT_STREQ(p.r.ipc.sIp, "192.168.8.20");
    EXPECT_STREQ(p.r.ipc.sWifiIp, "192.168.8.20");
    EXPECT_STREQ(p.r.ipc.sMask, "255.255.0.0");
    EXPECT_STREQ(p.r.ipc.sGateWay, "192.168.8.1");
    EXPECT_STREQ(p.r.ipc.sMac, "AA-BB-CC-DD-EE-FF");
    EXPECT_EQ(p.r.ipc.nRtspPort, 0);  // missing key
    EXPECT_STREQ(p.r.ipc.sName, "");
}

// The kind follows from how the product code begins, with case counting: "zfr" and "zfr-x1" give
// 4, while "ZFR", the too short "zf" and "xzfr", where the mark is not at the start, give 0.
TEST(IpcSearchAnswer, ProductCodeDecidesTheDeviceKind) {
    struct Case {
        const char* product;
        int kind;
    } cases[] = {{"zfr", 4}, {"zfr-x1", 4}, {"ZFR", 0}, {"zf", 0}, {"", 0}, {"xzfr", 0}, {nullptr, 0}};
    for (const auto& c : cases) {
        auto cam = FakeCamera::wired("P1", "192.168.1.20");
        // A null product leaves the camera without the line, while "" sends the line with no
        // value; both must give kind 0.
        if (c.product)
            cam.set("Device-Product:", c.product);
        auto p = parse(answer(cam));
        ASSERT_EQ(p.rc, 0);
        EXPECT_EQ(p.r.ipc.nDevKind, c.kind) << (c.product ? c.product : "(no product line)");
        // The code shows only in the kind: the text field is expected to stay empty even for
        // "zfr".
        EXPECT_STREQ(p.r.ipc.sProduct, "");
    }
}

TEST(IpcSearchAnswer, AnswersWithoutAddressOrMarkAreDropped) {
    auto no_address = FakeCamera::wired("X", "192.168.1.20");
    no_address.erase("Device-IP:");
    EXPECT_EQ(parse(answer(no_address)).rc, -1);
    // A key cut off before its line end is not a usable address.
    EXPECT_EQ(parse("SEARCH * HDS/1.0\r\nDevice-ID:X\r\nDevice-IP:192.168.1.20").rc, -1);
    // The address line is whole here, line end included, so only the missing word SEARCH can cause
    // the drop.
    EXPECT_EQ(parse("HDS/1.0 200 OK\r\nDevice-ID:X\r\nDevice-IP:192.168.1.20\r\n").rc, -1);
    // Wi-Fi keys are not taken for the wired ones, nor the other way round.
    EXPECT_EQ(parse("SEARCH\r\nDevice-WIFI-IPX:1.2.3.4\r\nXDevice-IP:1.2.3.4\r\n").rc, -1);
}

// Each text keeps as many characters as its field holds beside the terminating zero: of 300, the
// name keeps 63, the type 31 and the version 127. These numbers move with the sizes of the fields
// in the result record.
TEST(IpcSearchAnswer, OverlongValuesAreCutToTheirFields) {
    auto cam = FakeCamera::wired("ID", "192.168.1.20");
    cam.set("Device-Name:", std::string(300, 'n'));
    cam.set("Device-DevType:", std::string(300, 't'));
    cam.set("Device-VerServer:", std::string(300, 'v'));
    cam.set("Device-Mac:", std::string(300, 'm'));
    // Even 15 digits, 123456789012345, are beyond a 32-bit int, so no value of nNetType is checked
    // below, only that the answer is still accepted.
    cam.set("Device-NetType:", "12345678901234567890");  // converted from its first 15 characters
    // The code is far too long, but its first three letters still decide the kind.
    cam.set("Device-Product:", "zfr" + std::string(300, 'p'));
    auto p = parse(answer(cam));
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(std::string(p.r.ipc.sName), std::string(63, 'n'));
    EXPECT_EQ(std::string(p.r.ipc.sDevType), std::string(31, 't'));
    EXPECT_EQ(std::string(p.r.ipc.sVerServer), std::string(127, 'v'));
    EXPECT_EQ(std::string(p.r.ipc.sMac), std::string(63, 'm'));
    EXPECT_EQ(p.r.ipc.nDevKind, 4);
}

// Every address of an answer is a dotted IPv4 address, or the answer is dropped with a log
// line naming the key: a LAN host's markup, a name or a cut-off value never becomes a
// listed address.
TEST(IpcSearchAnswer, AnswersWithAnAddressThatIsNoDottedIpv4AddressAreDropped) {
    struct Case {
        const char* name;
        bool wifi_only;  // the camera answers with its Wi-Fi keys alone
        // Both the line to replace in the answer and the text the log line must hold, colon
        // included.
        const char* key;
        std::string value;
    } cases[] = {
        {"markup around the address", false, "Device-IP:", "<font color=red size=7>192.168.1.99</font>"},
        {"bold address", false, "Device-IP:", "<b>192.168.1.20</b>"},
        {"image after the address", false, "Device-IP:", "192.168.1.20<img src=\"x.png\">"},
        {"link", false, "Device-IP:", "<a href=\"http://192.168.1.99/\">192.168.1.20</a>"},
        {"blank address", false, "Device-IP:", ""},
        {"host name", false, "Device-IP:", "camera.local"},
        {"three parts", false, "Device-IP:", "192.168.1"},
        {"part over 255", false, "Device-IP:", "192.168.1.256"},
        {"leading blank", false, "Device-IP:", " 192.168.1.20"},
        {"IPv6", false, "Device-IP:", "fe80::1"},
        {"longer than its field", false, "Device-IP:", std::string(300, '1')},
        {"markup mask", false, "Device-SubMask:", "<b>255.255.255.0</b>"},
        {"markup gateway", false, "Device-GateWay:", "<font size=7>192.168.1.1</font>"},
        {"markup Wi-Fi address beside the wired one", false, "Device-WIFI-IP:", "<img src=\"x.png\">"},
        {"markup Wi-Fi address", true, "Device-WIFI-IP:", "<b>192.168.8.20</b>"},
        {"markup Wi-Fi mask", true, "Device-WIFI-SubMask:", "<a href=\"x\">255.255.0.0</a>"},
        {"markup Wi-Fi gateway", true, "Device-WIFI-GateWay:", "gw"},
    };
    for (const auto& c : cases) {
        FakeCamera cam;
        if (c.wifi_only)
            cam.lines = {{"Device-ID:", "W1"},
                         {"Device-WIFI-IP:", "192.168.8.20"},
                         {"Device-WIFI-SubMask:", "255.255.0.0"},
                         {"Device-WIFI-GateWay:", "192.168.8.1"}};
        else
            cam = FakeCamera::wired("IPC0001", "192.168.1.20");
        // Exactly one value is spoiled in an otherwise good answer, so the drop can only come from
        // that key.
        cam.set(c.key, c.value);
        // A catcher for each case, in place before the parse: with one shared by all cases, the
        // line logged for an earlier case with the same key would satisfy the check below.
        LogCatcher log("ipc_search_test");
        // This holds for a bad Wi-Fi address beside a good wired one too: the whole answer goes,
        // not just the bad field.
        EXPECT_EQ(parse(answer(cam)).rc, -1) << c.name;
        EXPECT_TRUE(log.any_contains(std::string(c.key) + " check error!")) << c.name;
    }
}

// Mask, gateway and Wi-Fi address may be missing or blank (a camera without Wi-Fi, one
// that does not report them); texts that are no addresses are carried as the camera sent
// them, markup included, for the program to show as typed.
TEST(IpcSearchAnswer, EmptyOptionalAddressesAndMarkupInOtherFieldsAreAccepted) {
    auto cam = FakeCamera::wired("<b>IPC0001</b>", "192.168.1.20");
    cam.set("Device-Name:", "<font color=red size=7>Gate</font>");
    cam.set("Device-Mac:", "<a href=\"http://x/\">00-1A</a>");
    // A line without a value and, for the gateway below, no line at all must end the same way, as
    // an empty field. Device-IP has no such freedom: blank, it drops the answer.
    cam.set("Device-SubMask:", "");
    cam.erase("Device-GateWay:");
    cam.set("Device-WIFI-IP:", "");
    auto p = parse(answer(cam));
    ASSERT_EQ(p.rc, 0);
    EXPECT_STREQ(p.r.ipc.sIp, "192.168.1.20");
    EXPECT_STREQ(p.r.ipc.sMask, "");
    EXPECT_STREQ(p.r.ipc.sGateWay, "");
    EXPECT_STREQ(p.r.ipc.sWifiIp, "");
    EXPECT_STREQ(p.r.ipc.sDevId, "<b>IPC0001</b>");
    EXPECT_STREQ(p.r.ipc.sName, "<font color=red size=7>Gate</font>");
    EXPECT_STREQ(p.r.ipc.sMac, "<a href=\"http://x/\">00-1A</a>");

    // All zeros is still a well-formed dotted address, so the check of the form lets it pass.
    cam.set("Device-WIFI-IP:", "0.0.0.0");  // a Wi-Fi module that is not connected
    EXPECT_EQ(parse(answer(cam)).rc, 0);
}

// Whole searches from the PC's namespace against cameras in the LAN's. The tests that need answers
// add their cameras and start the site before the search starts, so that someone is there to hear
// its requests.
class IpcSearchSite
    : public SearchSiteTest<CameraSite, tIPCDevSearchMng, ipc_dev_search_create, ipc_dev_search_delete> {
protected:
    // The addresses the cameras of these tests may use; one on another network needs an adapter of
    // its own, as in the test with two adapters.
    IpcSearchSite() : SearchSiteTest({"192.168.1.20/24", "192.168.1.21/24"}) {}

    // Sends datagrams from the lan namespace to the search's port on the PC.
    void stranger_sends(const std::string& bytes) {
        // The port is asked from the search itself, so create() must have run. The datagram goes
        // straight to the PC's address, with no request before it.
        send_datagrams(lan_->lan, "192.168.1.5", static_cast<uint16_t>(ipc_dev_search_local_port(search_)), {bytes});
    }
};

TEST_F(IpcSearchSite, OneAdapterSendsGroupAndBroadcastAndEveryCameraAnswersEach) {
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    auto wifi = FakeCamera::wired("CAM002", "192.168.1.21");
    wifi.set("Device-Product:", "zfr-x1");
    site_.add(wifi);
    site_.start(&lan_->lan);
    create();
    EXPECT_EQ(ipc_dev_search_start(search_), 0);
    // Two cameras each answer two requests, one sent to the group and one to the broadcast
    // address, which makes four results.
    ASSERT_TRUE(sink_.wait_for(4));

    int port = ipc_dev_search_local_port(search_);
    EXPECT_GE(port, 2021);
    EXPECT_LE(port, 3021);
    // The request carries the address and port to answer to as text, and the adapter's MAC with
    // dashes instead of colons.
    std::string request = "SEARCH *HDS/1.0 LOCALIP=192.168.1.5#LOCALPORT=" + std::to_string(port) +
                          "#LOCALMAC=02-00-00-00-01-05#";
    ASSERT_TRUE(site_.wait_received(2));
    auto got = site_.received();
    ASSERT_EQ(got.size(), 2u);
    // The order matters: the group request goes out first, the broadcast second, both with the
    // same text.
    EXPECT_EQ(got[0].bytes, request);
    EXPECT_EQ(got[0].dst_ip, "230.230.230.230");
    EXPECT_EQ(got[1].bytes, request);
    EXPECT_EQ(got[1].dst_ip, "255.255.255.255");
    EXPECT_EQ(got[1].src_ip, "192.168.1.5");
    // Requests leave from port 8002, not from the port that takes the answers, so a camera has to
    // read LOCALPORT from the text and cannot simply reply to the sender.
    EXPECT_EQ(got[1].src_port, 8002);

    auto results = sink_.results();
    EXPECT_EQ(results.size(), 4u) << "one answer per camera and request";
    int cam1 = 0, cam2 = 0;
    for (const auto& r : results) {
        EXPECT_EQ(r.searchType, SEARCH_TYPE_IPC);
        if (std::string(r.ipc.sDevId) == "CAM001") {
            ++cam1;
            EXPECT_STREQ(r.ipc.sIp, "192.168.1.20");
            EXPECT_EQ(r.ipc.nDevKind, DEV_TYPE_IPC);
        } else if (std::string(r.ipc.sDevId) == "CAM002") {
            ++cam2;
            EXPECT_EQ(r.ipc.nDevKind, DEV_TYPE_IPC_ZFR);
        }
    }
    EXPECT_EQ(cam1, 2);
    EXPECT_EQ(cam2, 2);
    // Results come on another thread than the one that started the search, so whatever a callback
    // touches must stand use from two threads.
    EXPECT_NE(sink_.thread(), std::this_thread::get_id());
}

TEST_F(IpcSearchSite, TwoAdaptersEachSendTheirOwnRequestsOnTheirOwnNetwork) {
    lan_->add_adapter("eth1", "10.0.0.7/8", "02:00:00:00:02:07", "lan1", {"10.0.0.20/8"});
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    site_.add(FakeCamera::wired("CAM010", "10.0.0.20", "255.0.0.0"));
    site_.start(&lan_->lan);
    create();
    ipc_dev_search_start(search_);
    // Two adapters with one camera each, and two requests per adapter, again make four.
    ASSERT_TRUE(sink_.wait_for(4));
    ASSERT_TRUE(site_.wait_received(4));
    std::string port = std::to_string(ipc_dev_search_local_port(search_));
    // A multiset, because the order between the adapters is not promised, yet a request sent twice
    // or left out must still show.
    std::multiset<std::string> seen;
    for (const auto& d : site_.received()) {
        // lan0 is the LAN's end of the first adapter and lan1 that of eth1. Each request must name
        // the address and MAC of the adapter it left by, but both name the same port.
        if (d.ifname == "lan0") {
            EXPECT_EQ(d.bytes, "SEARCH *HDS/1.0 LOCALIP=192.168.1.5#LOCALPORT=" + port + "#LOCALMAC=02-00-00-00-01-05#");
        } else {
            EXPECT_EQ(d.bytes, "SEARCH *HDS/1.0 LOCALIP=10.0.0.7#LOCALPORT=" + port + "#LOCALMAC=02-00-00-00-02-07#");
        }
        seen.insert(d.ifname + " " + d.dst_ip);
    }
    EXPECT_EQ(seen, (std::multiset<std::string>{"lan0 230.230.230.230", "lan0 255.255.255.255",
                                                "lan1 230.230.230.230", "lan1 255.255.255.255"}));
    std::multiset<std::string> ids;
    for (const auto& r : sink_.results())
        ids.insert(r.ipc.sDevId);
    EXPECT_EQ(ids, (std::multiset<std::string>{"CAM001", "CAM001", "CAM010", "CAM010"}));
}

TEST_F(IpcSearchSite, StrangersDatagramsAreDroppedAndLaterAnswersStillArrive) {
    site_.start(&lan_->lan);
    // The search is never started here: its port takes answers from create() on.
    create();
    stranger_sends("");
    stranger_sends("SEARCH");                         // 10 bytes or less
    stranger_sends("hello there, no mark at all");    // no "SEARCH"
    stranger_sends("SEARCH * HDS/1.0 200 OK\r\nDevice-ID:X\r\n");  // no address
    // 65006 bytes still fit into one UDP datagram, and the mark is in it, so it gets past the
    // checks of length and mark.
    stranger_sends(std::string(65000, 'S') + "SEARCH");               // huge, no keys
    std::string overlong = "SEARCH\r\nDevice-IP:" + std::string(60000, '9') + "\r\nDevice-ID:BIG\r\n";
    stranger_sends(overlong);  // no address once cut to its field
    stranger_sends(FakeCamera::wired("LAST", "192.168.1.20").search_answer());
    // The answers are handled in the order sent: once the last is in, every other was dropped.
    ASSERT_TRUE(sink_.wait_for(1));
    auto results = sink_.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(results[0].ipc.sDevId, "LAST");
}

TEST_F(IpcSearchSite, AnswersToEveryPassArriveAtTheSamePort) {
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    site_.start(&lan_->lan);
    create();
    ipc_dev_search_start(search_);
    // Waiting for the first pass's two answers keeps the passes apart, so the requests arrive as
    // group, broadcast, group, broadcast.
    ASSERT_TRUE(sink_.wait_for(2));
    ipc_dev_search_start(search_);
    // The sink counts on from the first pass: two and two.
    ASSERT_TRUE(sink_.wait_for(4));
    ASSERT_TRUE(site_.wait_received(4));
    auto got = site_.received();
    ASSERT_EQ(got.size(), 4u);
    // The group requests of the two passes. Equal texts mean an equal LOCALPORT, so the second
    // start did not move to a new port.
    EXPECT_EQ(got[0].bytes, got[2].bytes);
}

TEST_F(IpcSearchSite, ATakenPortIsNotSharedAndTheRequestNamesThePortInUse) {
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    site_.start(&lan_->lan);
    int holder = -1;
    int held_port = 0;
    {
        // Ports belong to a network namespace, so the holder has to bind in the PC's, where the
        // search will look for its own.
        NetNamespace::Scope in(lan_->pc);
        srand(777);
        // Gives 2021 to 3021, the range the search's port is checked against above. The formula
        // must match the search's own draw, or the held port is not the first one it tries.
        held_port = rand() % 1001 + 2021;
        holder = hold_udp_port("0.0.0.0", held_port);
        ASSERT_GE(holder, 0);
        // Seeding again rewinds rand(), so the next draw in this process gives held_port once
        // more. Nothing may call rand() between here and create().
        srand(777);
    }
    create();
    int port = ipc_dev_search_local_port(search_);
    EXPECT_NE(port, held_port);
    ipc_dev_search_start(search_);
    ASSERT_TRUE(sink_.wait_for(2));
    ASSERT_TRUE(site_.wait_received(1));
    auto got = site_.received();
    ASSERT_FALSE(got.empty());
    EXPECT_NE(got[0].bytes.find("#LOCALPORT=" + std::to_string(port) + "#"), std::string::npos);
    // Held until the end, so the port stayed taken through the whole search.
    close(holder);
}

TEST_F(IpcSearchSite, APcWithoutAdaptersSendsNothingAndStillDeletesCleanly) {
    TestLan empty;  // namespaces with loopback only
    site_.start(&lan_->lan);
    {
        // The search is made by hand inside the empty namespace and kept in search_, where the
        // fixture finds it to delete.
        NetNamespace::Scope in(empty.pc);
        tSearchCallback cb = sink_.callback();
        search_ = ipc_dev_search_create(&cb);
    }
    ASSERT_NE(search_, nullptr);
    // Having no adapter to send from is no failure of the start.
    EXPECT_EQ(ipc_dev_search_start(search_), 0);
    // To show that nothing comes, the wait must run its full time, so each passing run spends
    // these 200 ms.
    EXPECT_FALSE(site_.wait_received(1, milliseconds(200)));
}

TEST_F(IpcSearchSite, DeletingFromTheResultCallbackIsRefusedAndTheSearchGoesOn) {
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    site_.start(&lan_->lan);
    // Reaches the callback through its user pointer, since a lambda given as a plain function
    // pointer can capture nothing.
    ReentryProbe<tIPCDevSearchMng> ctx;
    create({[](const tSearchResult*, void* user) {
                auto* c = static_cast<ReentryProbe<tIPCDevSearchMng>*>(user);
                if (ipc_dev_search_delete(c->search) == -1)
                    ++c->refused;
                // Counted after the refusal, so once calls has reached 2, refused is final too.
                ++c->calls;
            },
            nullptr, &ctx});
    // The handle exists only after create() has returned. It is set before the start, as the
    // camera answers only once it is asked.
    ctx.search = search_;
    ipc_dev_search_start(search_);
    ASSERT_TRUE(site_.wait_received(2));
    // One camera and two requests make two calls. Both must be over before the test ends, because
    // ctx goes with it.
    ctx.wait_calls(2);
    EXPECT_EQ(ctx.calls.load(), 2);
    EXPECT_EQ(ctx.refused.load(), 2);
}

// No site or namespace is needed: the null is turned down before any search exists.
TEST(IpcSearch, NullArgumentsAreRefused) {
    EXPECT_EQ(ipc_dev_search_create(nullptr), nullptr);
    EXPECT_EQ(ipc_dev_search_start(nullptr), -1);
    EXPECT_EQ(ipc_dev_search_delete(nullptr), -1);
}

}  // namespace
