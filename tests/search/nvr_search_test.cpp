// NVR search and NVR text commands: the answer parser on its own, then whole searches
// against the fake NVR site inside private namespaces.
#include "log_catcher.h"
#include "nvr_dev_search.h"
#include "search_face.h"
#include "search_site_test.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <memory>
#include <set>
#include <string>

using namespace vs::test;
using namespace std::chrono;

namespace {

// A running receive loop ends at its next check, at most 500 ms away; a loaded machine may
// take another second and a half to run the threads that wait for it.
const long long kLoopEndMs = 500 + 1500;

struct Parsed {
    int rc;
    tSearchResult r;
};

Parsed parse(const std::string& text) {
    Parsed p{};
    memset(&p.r, 0, sizeof p.r);
    p.rc = nvr_dev_search_parse_reply(text.c_str(), &p.r);
    return p;
}

TEST(NvrSearchAnswer, FullAnswerFillsEveryField) {
    auto nvr = FakeNvr::standard("NVR0001", "192.168.1.30");
    nvr.set("NVR-IP0:", "192.168.1.20,255.255.255.0,a,b");
    auto p = parse(nvr.search_answer());
    ASSERT_EQ(p.rc, 0);
    const auto& r = p.r.nvr;
    EXPECT_STREQ(r.sDevId, "NVR0001");
    EXPECT_STREQ(r.sName, "NVR-NVR0001");
    EXPECT_STREQ(r.sSoftVersion, "V3.4.0 build 20240115");
    EXPECT_STREQ(r.sHardwareVersion, "HW-1.2");
    EXPECT_STREQ(r.sCpu, "HI3536");
    EXPECT_STREQ(r.sSerial, "SNNVR0001");
    EXPECT_STREQ(r.sP2pId, "P2PNVR0001");
    EXPECT_EQ(r.nChannels, 16);
    EXPECT_EQ(r.nRtspPort, 554);
    EXPECT_EQ(r.nCmdPort, 8000);
    EXPECT_EQ(r.nSystemTime, 93784);
    EXPECT_STREQ(r.sIp, "192.168.1.20");
    EXPECT_STREQ(r.sMask, "255.255.255.0");
    EXPECT_STREQ(r.sIpField3, "a");
    EXPECT_STREQ(r.sIpField4, "b");
}

TEST(NvrSearchAnswer, AddressLineFieldsStopAtTheFirstMissingComma) {
    struct Case {
        const char* line;
        const char *ip, *mask, *f3, *f4;
    } cases[] = {
        {"1.2.3.4", "1.2.3.4", "", "", ""},
        {"1.2.3.4,255.0.0.0", "1.2.3.4", "255.0.0.0", "", ""},
        {"1.2.3.4,255.0.0.0,gw", "1.2.3.4", "255.0.0.0", "gw", ""},
        {"1.2.3.4,255.0.0.0,gw,x,y", "1.2.3.4", "255.0.0.0", "gw", "x,y"},  // the fourth runs to the line end
        {"1.2.3.4,,,", "1.2.3.4", "", "", ""},
    };
    for (const auto& c : cases) {
        auto p = parse(std::string("NVR-ID:N\r\nNVR-IP0:") + c.line + "\r\n");
        ASSERT_EQ(p.rc, 0) << c.line;
        EXPECT_STREQ(p.r.nvr.sIp, c.ip) << c.line;
        EXPECT_STREQ(p.r.nvr.sMask, c.mask) << c.line;
        EXPECT_STREQ(p.r.nvr.sIpField3, c.f3) << c.line;
        EXPECT_STREQ(p.r.nvr.sIpField4, c.f4) << c.line;
    }
}

TEST(NvrSearchAnswer, AnswerWithoutAddressLineIsDroppedAndMissingKeysStayEmpty) {
    auto nvr = FakeNvr::standard("NVR0001", "192.168.1.30");
    nvr.erase("NVR-IP0:");
    EXPECT_EQ(parse(nvr.search_answer()).rc, -1);
    EXPECT_EQ(parse("NVR-ID:N\r\nNVR-IP0:1.2.3.4").rc, -1);  // line never ends
    EXPECT_EQ(parse("").rc, -1);
    auto p = parse("NVR-IP0:1.2.3.4,255.0.0.0,,\r\n");
    ASSERT_EQ(p.rc, 0);
    EXPECT_STREQ(p.r.nvr.sDevId, "");
    EXPECT_EQ(p.r.nvr.nCmdPort, 0);
}

TEST(NvrSearchAnswer, OverlongValuesAreCutToTheirFields) {
    std::string f(40, 'f');
    auto nvr = FakeNvr::standard("N", "192.168.1.30");
    nvr.set("NVR-IP0:", "192.168.1.30,255.255.255.0," + f + "," + f);
    nvr.set("NVR-Name:", std::string(500, 'n'));
    nvr.set("NVR-SoftVersion:", std::string(500, 's'));
    nvr.set("NVR-P2P-ID:", std::string(500, 'p'));
    auto p = parse(nvr.search_answer());
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(std::string(p.r.nvr.sIpField3), std::string(31, 'f'));  // 32-byte field
    EXPECT_EQ(std::string(p.r.nvr.sIpField4), std::string(32, 'f'));
    EXPECT_EQ(std::string(p.r.nvr.sName), std::string(63, 'n'));
    EXPECT_EQ(std::string(p.r.nvr.sSoftVersion), std::string(127, 's'));
    EXPECT_EQ(std::string(p.r.nvr.sP2pId), std::string(63, 'p'));
    EXPECT_STREQ(p.r.nvr.sDevId, "N");  // a neighbour of a cut field is intact
}

// The address and the mask of "NVR-IP0:" are dotted IPv4 addresses (the mask may be
// missing or blank), or the answer is dropped with a log line: a LAN host's markup, a name
// or a cut-off value never becomes a listed address.
TEST(NvrSearchAnswer, AnswersWithAnAddressThatIsNoDottedIpv4AddressAreDropped) {
    const std::string f(40, 'f');
    const std::string lines[] = {
        "<font color=red size=7>192.168.1.99</font>,255.255.255.0,a,b",
        "<b>192.168.1.20</b>",
        "192.168.1.20<img src=\"x.png\">,255.255.255.0",
        "<a href=\"http://x/\">192.168.1.20</a>,255.255.255.0",
        "192.168.1.20,<b>255.255.255.0</b>,a,b",
        "192.168.1.20,mask",
        "nvr.local,255.255.255.0",
        "192.168.1.256,255.255.255.0",
        " 192.168.1.20,255.255.255.0",
        f + "," + f + "," + f + "," + f,  // every field longer than its room
        ",,,",
        "",
    };
    for (const auto& line : lines) {
        LogCatcher log("nvr_search_test");
        EXPECT_EQ(parse("NVR-ID:N\r\nNVR-IP0:" + line + "\r\n").rc, -1) << line;
        EXPECT_TRUE(log.any_contains("NVR-IP0: check error!")) << line;
    }
}

TEST(NvrSearch, NullArgumentsAndOverlongTextCommandsAreRefused) {
    EXPECT_EQ(nvr_dev_search_create(nullptr), nullptr);
    EXPECT_EQ(nvr_dev_search(nullptr), -1);
    EXPECT_EQ(nvr_dev_search_delete(nullptr), -1);
    EXPECT_EQ(nvr_dev_send_text_cmd(nullptr), -1);
    // Refused before any socket exists, so this sends nothing from the host.
    EXPECT_EQ(nvr_dev_send_text_cmd(std::string(NVR_TEXT_CMD_MAX + 1, 'x').c_str()), -1);
}

class NvrSearchSite
    : public SearchSiteTest<NvrSite, tNVRDevSearchMng, nvr_dev_search_create, nvr_dev_search_delete> {
protected:
    NvrSearchSite() : SearchSiteTest({"192.168.1.30/24", "192.168.1.31/24"}) {}

    int start() {
        NetNamespace::Scope in(lan_->pc);
        return nvr_dev_search(search_);
    }
};

TEST_F(NvrSearchSite, OneAdapterSendsThreeRequestsAndReadsAnswersOnItsOwnAddress) {
    site_.add(FakeNvr::standard("NVR0001", "192.168.1.30"));
    site_.start(&lan_->lan);
    create();
    EXPECT_EQ(start(), 0);
    ASSERT_TRUE(sink_.wait_for(3));
    ASSERT_TRUE(site_.wait_received(3));
    auto got = site_.received();
    std::multiset<std::string> destinations;
    for (const auto& d : got) {
        EXPECT_EQ(d.bytes, "SEARCH *NVR/");
        destinations.insert(d.dst_ip);
        if (d.dst_ip == "236.236.236.236") {
            EXPECT_EQ(d.src_ip, "192.168.1.5");
            EXPECT_EQ(d.src_port, 10001);
        }
    }
    EXPECT_EQ(destinations, (std::multiset<std::string>{"255.255.255.255", "236.236.236.236", "192.168.1.255"}));
    auto results = sink_.results();
    EXPECT_EQ(results.size(), 3u) << "one answer per request";
    for (const auto& r : results) {
        EXPECT_EQ(r.searchType, SEARCH_TYPE_NVR);
        EXPECT_STREQ(r.nvr.sDevId, "NVR0001");
        EXPECT_STREQ(r.nvr.sIp, "192.168.1.30");
    }
    EXPECT_NE(sink_.thread(), std::this_thread::get_id());
}

TEST_F(NvrSearchSite, TwoAdaptersSendGroupAndDirectedBroadcastOnEach) {
    lan_->add_adapter("eth1", "10.0.0.7/8", "02:00:00:00:02:07", "lan1", {"10.0.0.30/8"});
    site_.add(FakeNvr::standard("NVR0001", "192.168.1.30"));
    site_.add(FakeNvr::standard("NVR0010", "10.0.0.30", "255.0.0.0"));
    site_.start(&lan_->lan);
    create();
    start();
    // eth0 carries the default route, so the limited broadcast goes out there only.
    ASSERT_TRUE(sink_.wait_for(5));
    ASSERT_TRUE(site_.wait_received(5));
    std::multiset<std::string> seen;
    for (const auto& d : site_.received())
        seen.insert(d.ifname + " " + d.dst_ip);
    EXPECT_EQ(seen, (std::multiset<std::string>{"lan0 255.255.255.255", "lan0 236.236.236.236", "lan0 192.168.1.255",
                                                "lan1 236.236.236.236", "lan1 10.255.255.255"}));
    std::multiset<std::string> ids;
    for (const auto& r : sink_.results())
        ids.insert(r.nvr.sDevId);
    EXPECT_EQ(ids, (std::multiset<std::string>{"NVR0001", "NVR0001", "NVR0001", "NVR0010", "NVR0010"}));
}

TEST_F(NvrSearchSite, ASecondStartEndsTheFirstLoopAndListensOnNewSockets) {
    site_.add(FakeNvr::standard("NVR0001", "192.168.1.30"));
    site_.start(&lan_->lan);
    create();
    start();
    ASSERT_TRUE(sink_.wait_for(3));
    auto t0 = steady_clock::now();
    start();
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), kLoopEndMs);
    ASSERT_TRUE(sink_.wait_for(6));
    EXPECT_FALSE(sink_.wait_for(7, milliseconds(200)));
}

// The first answer's callback starts the search again and tries to delete it: the new pass
// goes out at once and the running loop reads its answers; the delete is refused (the
// search thread would wait for itself).
TEST_F(NvrSearchSite, ARestartFromTheResultCallbackSendsANewPassAndADeleteThereIsRefused) {
    site_.add(FakeNvr::standard("NVR0001", "192.168.1.30"));
    site_.start(&lan_->lan);
    struct Probe : ReentryProbe<tNVRDevSearchMng> {
        std::atomic<int> restarted{1}, deleted{0}, after{0};
    } ctx;
    create({[](const tSearchResult*, void* user) {
                auto* c = static_cast<Probe*>(user);
                if (++c->calls > 1) {
                    ++c->after;
                    return;
                }
                c->restarted = nvr_dev_search(c->search);
                c->deleted = nvr_dev_search_delete(c->search);
            },
            nullptr, &ctx});
    ctx.search = search_;
    start();
    ASSERT_TRUE(site_.wait_received(6)) << "the second pass did not go out";
    // One answer per request of the second pass, read by the loop that called back: so the
    // first callback has returned, and what it got back is stored.
    ctx.wait_calls(4);
    EXPECT_GE(ctx.after.load(), 3);
    EXPECT_EQ(ctx.restarted.load(), 0);
    EXPECT_EQ(ctx.deleted.load(), -1);
}

TEST_F(NvrSearchSite, StrangersDatagramsAreDropped) {
    site_.start(&lan_->lan);
    create();
    start();
    send_datagrams(lan_->lan, "192.168.1.5", NVR_ANSWER_PORT,
                   {std::string(), "NVR-IP0:", std::string(40000, 'x'),
                    "NVR-IP0:" + std::string(32000, ',') + "\r\n",
                    FakeNvr::standard("LAST", "192.168.1.30").search_answer()});
    // The answers are handled in the order sent: once the last is in, every other was dropped.
    ASSERT_TRUE(sink_.wait_for(1));
    auto results = sink_.results();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_STREQ(results[0].nvr.sDevId, "LAST");
}

TEST_F(NvrSearchSite, WithoutAdaptersTheLoopSleepsInsteadOfSpinning) {
    TestLan empty;
    {
        NetNamespace::Scope in(empty.pc);
        tSearchCallback cb = sink_.callback();
        search_ = nvr_dev_search_create(&cb);
        ASSERT_NE(search_, nullptr);
        EXPECT_EQ(nvr_dev_search(search_), 0);
    }
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(milliseconds(600));
    getrusage(RUSAGE_SELF, &after);
    auto us = [](const rusage& r) {
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1000000L + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    EXPECT_LT(us(after) - us(before), 60000) << "the receive loop burns CPU with no socket to watch";
    auto t0 = steady_clock::now();
    EXPECT_EQ(nvr_dev_search_delete(search_), 0);
    search_ = nullptr;
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - t0).count(), kLoopEndMs);
}

TEST_F(NvrSearchSite, TextCommandGoesFromPort15022ToTheGroup) {
    site_.add(FakeNvr::standard("NVR0001", "192.168.1.30"));
    site_.add(FakeNvr::standard("NVR0002", "192.168.1.31"));
    site_.start(&lan_->lan);
    std::string cmd = "METHOD ID=NVR0001#CMD=SETIP#PARAM=192.168.1.40,255.255.255.0,192.168.1.1#";
    int sent;
    {
        NetNamespace::Scope in(lan_->pc);
        sent = nvr_dev_send_text_cmd(cmd.c_str());
    }
    EXPECT_EQ(sent, static_cast<int>(cmd.size()));
    ASSERT_TRUE(site_.wait_received(1));
    auto got = site_.received();
    EXPECT_EQ(got[0].bytes, cmd);
    EXPECT_EQ(got[0].dst_ip, "236.236.236.236");
    EXPECT_EQ(got[0].src_port, 15022);
    EXPECT_EQ(site_.text_commands("NVR0001"), std::vector<std::string>{cmd});
    EXPECT_TRUE(site_.text_commands("NVR0002").empty());
}

}  // namespace
