// The one-shot VXP sender against the fake camera site, inside private namespaces.
#include "Vex_SendVxpcmd.h"
#include "held_port.h"
#include "log_catcher.h"
#include "settings_store.h"
#include "tcp_vxp_face.h"
#include "test_lan.h"
#include "udp_face.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vs::test;
using namespace std::chrono;

namespace {

// Replies "[Success]id=<id>;cmd=<command>;" so a test sees which camera answered what.
class EchoResponder : public VxpResponder {
public:
    explicit EchoResponder(std::string id) : id_(std::move(id)) {}
    std::string answer(const std::string& cmd) override { return "[Success]id=" + id_ + ";cmd=" + cmd + ";"; }

private:
    std::string id_;
};

TEST(VxpReplyClassification, MarksDecideTheResult) {
    struct Case {
        const char* reply;
        int expected;
    } cases[] = {
        {"[Success]enable=1;", VXP_REPLY_SUCCESS},
        {"[Error]unknown command", VXP_REPLY_ERROR},
        {"[Success]a=1;[Error]b", VXP_REPLY_ERROR},  // the error mark wins
        {"x[Error]", VXP_REPLY_ERROR},
        {"enable=1;", VXP_REPLY_NONE},
        {"[success]", VXP_REPLY_NONE},  // marks are case-sensitive
        {"", VXP_REPLY_EMPTY},
        {nullptr, VXP_REPLY_EMPTY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Vex_CheckVxpReply("label", c.reply), c.expected) << (c.reply ? c.reply : "(null)");
}

TEST(VxpSender, RefusesBadArgumentsAndOverlongRequestsWithoutSending) {
    char reply[64];
    EXPECT_EQ(Vex_SendVxpcmd(nullptr, "192.168.1.20", "x", reply, sizeof reply), VXP_SEND_BAD_PARAM);
    EXPECT_EQ(Vex_SendVxpcmd("ID", "192.168.1.20", "x", nullptr, 16), VXP_SEND_BAD_PARAM);
    EXPECT_EQ(Vex_SendVxpcmd("ID", "192.168.1.20", "x", reply, 0), VXP_SEND_BAD_PARAM);
    // The datagram holds 1,023 characters: 33 of frame, the ID and the command. A refused
    // request sends nothing, so this runs safely outside any test namespace.
    std::string too_long(1023 - 33 - 2 + 1, 'c');
    EXPECT_EQ(Vex_SendVxpcmdByTcp("192.168.1.20", std::string(1100, 'c').c_str(), reply, sizeof reply),
              VXP_SEND_BAD_PARAM);
    EXPECT_EQ(Vex_SendVxpcmd("ID", "192.168.1.20", too_long.c_str(), reply, sizeof reply), VXP_SEND_BAD_PARAM);
}

class VxpSenderSite : public ::testing::Test {
protected:
    void SetUp() override {
        VS_REQUIRE_NETNS();
        lan_ = std::make_unique<TestLan>();
        lan_->add_adapter("eth0", "192.168.1.5/24", "02:00:00:00:01:05", "lan0",
                          {"192.168.1.20/24", "192.168.1.21/24", "172.16.0.20/24"});
    }

    void start_site() { site_.start(&lan_->lan); }

    std::unique_ptr<TestLan> lan_;
    CameraSite site_;
};

TEST_F(VxpSenderSite, CameraAnswersTheBroadcastAndTheGroupCopyIsNeverSent) {
    auto cam = FakeCamera::wired("CAM001", "192.168.1.20");
    cam.responder = std::make_shared<FixedVxpResponder>("[Success]ethip=192.168.1.20;ethmask=255.255.255.0;");
    site_.add(cam);
    start_site();

    char reply[1024] = {0};
    int rc;
    {
        NetNamespace::Scope in(lan_->pc);
        rc = Vex_SendVxpcmd("CAM001", "192.168.1.20", "netcfg -act list", reply, sizeof reply);
    }
    EXPECT_EQ(rc, VXP_REPLY_SUCCESS);
    EXPECT_STREQ(reply, "[Success]ethip=192.168.1.20;ethmask=255.255.255.0;");
    EXPECT_FALSE(site_.wait_received(2, milliseconds(300))) << "the group copy went out after an answer";
    auto got = site_.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes, "VXPMETHOD * HDS/1.0\r\nID=CAM001#VxpCmd=netcfg -act list#");
    EXPECT_EQ(got[0].dst_ip, "255.255.255.255");
    EXPECT_EQ(got[0].src_ip, "192.168.1.5");  // bound to the address in the camera's subnet
    EXPECT_GE(got[0].src_port, 30000);
    EXPECT_LE(got[0].src_port, 62767);
    EXPECT_EQ(site_.vxp_commands("CAM001"), std::vector<std::string>{"netcfg -act list"});
}

TEST_F(VxpSenderSite, EveryReplyKindIsClassifiedAndCopied) {
    struct Case {
        std::string id, reply;
        bool empty;
        int expected;
    } cases[] = {
        {"OK1", "[Success]a=1;", false, VXP_REPLY_SUCCESS},
        {"ERR1", "[Error]no such command", false, VXP_REPLY_ERROR},
        {"ODD1", "changed", false, VXP_REPLY_NONE},
        {"EMPTY1", "", true, VXP_REPLY_EMPTY},
    };
    for (const auto& c : cases) {
        auto cam = FakeCamera::wired(c.id, "192.168.1.20");
        cam.responder = std::make_shared<FixedVxpResponder>(c.reply);
        cam.empty_vxp_reply = c.empty;
        site_.add(cam);
    }
    start_site();
    NetNamespace::Scope in(lan_->pc);
    for (const auto& c : cases) {
        char reply[256];
        memset(reply, 'z', sizeof reply);
        EXPECT_EQ(Vex_SendVxpcmd(c.id.c_str(), "192.168.1.20", "sysctrl -act list", reply, sizeof reply), c.expected)
            << c.id;
        EXPECT_EQ(std::string(reply), c.reply) << c.id;
    }
}

TEST_F(VxpSenderSite, LongReplyIsCutToTheCallersBuffer) {
    std::string body = "[Success]" + std::string(2000, 'v');
    auto cam = FakeCamera::wired("CAM001", "192.168.1.20");
    cam.responder = std::make_shared<FixedVxpResponder>(body);
    site_.add(cam);
    start_site();
    NetNamespace::Scope in(lan_->pc);

    char buf[80];
    memset(buf, 'G', sizeof buf);
    EXPECT_EQ(Vex_SendVxpcmd("CAM001", "192.168.1.20", "x", buf, 64), VXP_REPLY_SUCCESS);
    EXPECT_EQ(std::string(buf), body.substr(0, 63));
    for (int i = 64; i < 80; ++i)
        ASSERT_EQ(buf[i], 'G') << "written past the buffer at " << i;

    // A reply bigger than the mark-free prefix: the whole datagram is judged, not the cut.
    char tiny[4];
    EXPECT_EQ(Vex_SendVxpcmd("CAM001", "192.168.1.20", "x", tiny, sizeof tiny), VXP_REPLY_SUCCESS);
    EXPECT_STREQ(tiny, "[Su");
}

TEST_F(VxpSenderSite, RequestOfExactlyTheDatagramRoomGoesOutWhole) {
    site_.add(FakeCamera::wired("ID", "192.168.1.20"));
    start_site();
    std::string command(1023 - 33 - 2, 'c');
    char reply[16];
    {
        NetNamespace::Scope in(lan_->pc);
        EXPECT_EQ(Vex_SendVxpcmd("ID", "192.168.1.20", command.c_str(), reply, sizeof reply), VXP_REPLY_SUCCESS);
        EXPECT_EQ(Vex_SendVxpcmd("ID", "192.168.1.20", (command + "c").c_str(), reply, sizeof reply),
                  VXP_SEND_BAD_PARAM);
    }
    ASSERT_TRUE(site_.wait_received(1));
    auto got = site_.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].bytes.size(), 1023u);
    EXPECT_EQ(site_.vxp_commands("ID"), std::vector<std::string>{command});
}

TEST_F(VxpSenderSite, NoReplyGivesZeroAfterBroadcastAndGroupCopy) {
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    start_site();
    char reply[64] = {0};
    auto t0 = steady_clock::now();
    int rc;
    {
        NetNamespace::Scope in(lan_->pc);
        rc = Vex_SendVxpcmd("NOBODY", "192.168.1.20", "sysctrl -act list", reply, sizeof reply);
    }
    auto ms = duration_cast<milliseconds>(steady_clock::now() - t0).count();
    EXPECT_EQ(rc, VXP_REPLY_NONE);
    EXPECT_STREQ(reply, "");
    // Two waits of 200 ms; past them only by what a loaded machine takes to run the sender.
    EXPECT_GE(ms, 390);
    EXPECT_LT(ms, 400 + 1500);
    ASSERT_TRUE(site_.wait_received(2));
    auto got = site_.received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].dst_ip, "255.255.255.255");
    EXPECT_EQ(got[1].dst_ip, "230.230.230.230");
    EXPECT_EQ(got[0].bytes, got[1].bytes);
    EXPECT_EQ(got[0].src_port, got[1].src_port);
    EXPECT_TRUE(site_.vxp_commands("CAM001").empty()) << "a camera answered for another ID";
}

TEST_F(VxpSenderSite, CameraOutsideEveryLocalSubnetIsStillReached) {
    // No PC address lies in 172.16.0.0/24: the socket stays unbound and the default route
    // carries the request; the camera answers the address the request came from.
    site_.add(FakeCamera::wired("FAR001", "172.16.0.20"));
    start_site();
    char reply[64] = {0};
    NetNamespace::Scope in(lan_->pc);
    EXPECT_EQ(Vex_SendVxpcmd("FAR001", "172.16.0.20", "sysctrl -act list", reply, sizeof reply), VXP_REPLY_SUCCESS);
    EXPECT_STREQ(reply, "[Success]");
}

TEST_F(VxpSenderSite, SecondAdapterCarriesTheRequestToItsOwnSubnet) {
    lan_->add_adapter("eth1", "10.0.0.7/8", "02:00:00:00:02:07", "lan1", {"10.0.0.20/8"});
    site_.add(FakeCamera::wired("CAM010", "10.0.0.20", "255.0.0.0"));
    start_site();
    char reply[64] = {0};
    {
        NetNamespace::Scope in(lan_->pc);
        EXPECT_EQ(Vex_SendVxpcmd("CAM010", "10.0.0.20", "x", reply, sizeof reply), VXP_REPLY_SUCCESS);
    }
    ASSERT_TRUE(site_.wait_received(1));
    auto got = site_.received();
    ASSERT_GE(got.size(), 1u);
    EXPECT_EQ(got[0].src_ip, "10.0.0.7");
    EXPECT_EQ(got[0].ifname, "lan1");
}

// The adapter list is kept between commands; an address added or removed since it was
// taken is still honoured by the very next command.
TEST_F(VxpSenderSite, AdapterChangedBetweenCommandsIsSeenByTheNextOne) {
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    site_.add(FakeCamera::wired("CAM010", "10.0.0.20", "255.0.0.0"));
    char reply[64] = {0};
    auto send = [&](const char* id, const char* ip) {
        NetNamespace::Scope in(lan_->pc);
        return Vex_SendVxpcmd(id, ip, "x", reply, sizeof reply);
    };
    // The list is taken here, before the site answers (the site opens its sockets on the
    // segments that exist when it starts).
    ASSERT_EQ(send("CAM001", "192.168.1.20"), VXP_REPLY_NONE);

    lan_->add_adapter("eth1", "10.0.0.7/8", "02:00:00:00:02:07", "lan1", {"10.0.0.20/8"});
    start_site();
    ASSERT_EQ(send("CAM010", "10.0.0.20"), VXP_REPLY_SUCCESS);
    ASSERT_TRUE(site_.wait_received(1));
    auto got = site_.received();
    EXPECT_EQ(got[0].src_ip, "10.0.0.7") << "the new adapter was not used";
    EXPECT_EQ(got[0].ifname, "lan1");

    // The address the kept list names is gone: the command goes out unbound, as it would
    // had the adapters been listed for it, instead of failing on the stale address. The
    // default route leads to the other segment, where no camera has that ID's address.
    lan_->pc.must("ip addr del 10.0.0.7/8 dev eth1");
    EXPECT_EQ(send("CAM010", "10.0.0.20"), VXP_REPLY_NONE);
    ASSERT_TRUE(site_.wait_received(2));
    got = site_.received();
    EXPECT_EQ(got[1].src_ip, "192.168.1.5");
    EXPECT_EQ(got[1].ifname, "lan0");
}

TEST_F(VxpSenderSite, ConcurrentCallsEachGetTheirOwnCamerasReply) {
    const int kCameras = 2;
    const int kRounds = 40;
    for (int i = 0; i < kCameras; ++i) {
        std::string id = "CC" + std::to_string(i);
        auto cam = FakeCamera::wired(id, "192.168.1." + std::to_string(20 + i));
        cam.responder = std::make_shared<EchoResponder>(id);
        site_.add(cam);
    }
    start_site();
    std::atomic<int> wrong{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            NetNamespace::Scope in(lan_->pc);
            for (int r = 0; r < kRounds / 8 * kCameras; ++r) {
                int i = (t + r) % kCameras;
                std::string id = "CC" + std::to_string(i);
                std::string cmd = "cmd-" + std::to_string(t) + "-" + std::to_string(r);
                char reply[256] = {0};
                int rc = Vex_SendVxpcmd(id.c_str(), ("192.168.1." + std::to_string(20 + i)).c_str(), cmd.c_str(),
                                        reply, sizeof reply);
                if (rc != VXP_REPLY_SUCCESS)
                    ++failed;
                else if (std::string(reply) != "[Success]id=" + id + ";cmd=" + cmd + ";")
                    ++wrong;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(wrong.load(), 0) << "a call took another call's reply";
}

TEST_F(VxpSenderSite, APortHeldByAnotherSocketIsNeverShared) {
    // Another socket (say, a concurrent call) holds the port this call draws first, with
    // address reuse on. Sharing the port would hand the camera's reply to one of the two
    // at random, so the call must move to another port.
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    start_site();
    NetNamespace::Scope in(lan_->pc);
    srand(4242);
    int held_port = 30000 + (rand() & 0x7FFF);
    int holder = hold_udp_port("192.168.1.5", held_port);
    ASSERT_GE(holder, 0);
    srand(4242);
    char reply[64] = {0};
    EXPECT_EQ(Vex_SendVxpcmd("CAM001", "192.168.1.20", "x", reply, sizeof reply), VXP_REPLY_SUCCESS);
    close(holder);
    ASSERT_TRUE(site_.wait_received(1));
    auto got = site_.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].src_port, held_port);
}

TEST_F(VxpSenderSite, SetIpByBroadcastSendsAddressMaskGatewayInOrder) {
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    start_site();
    const char addresses[3][32] = {"192.168.1.30", "255.255.255.0", "192.168.1.1"};
    // Fields that fill all 32 bytes without a terminating zero are read to their end.
    char unterminated[3][32];
    memset(unterminated, '9', sizeof unterminated);
    {
        NetNamespace::Scope in(lan_->pc);
        EXPECT_EQ(Vex_SetIpByBroadcast("CAM001", "192.168.1.20", 90, addresses), VXP_REPLY_SUCCESS);
        EXPECT_EQ(Vex_SetIpByBroadcast("CAM001", "192.168.1.20", 7, addresses), VXP_REPLY_SUCCESS);
        EXPECT_EQ(Vex_SetIpByBroadcast("CAM001", "192.168.1.20", 90, unterminated), VXP_REPLY_SUCCESS);
    }
    std::string nines(32, '9');
    EXPECT_EQ(site_.vxp_commands("CAM001"),
              (std::vector<std::string>{"ethcfg -act set -ethip 192.168.1.30 -ethmask 255.255.255.0 -ethgw 192.168.1.1",
                                        "", "ethcfg -act set -ethip " + nines + " -ethmask " + nines + " -ethgw " + nines}));
}

// A '#' ends a field of the datagram and a blank a parameter of the command: an ID, a
// command or an address that holds one would carry a command of its own to the camera.
TEST_F(VxpSenderSite, TextsThatWouldBreakTheFramingAreRefusedAndNothingIsSent) {
    site_.add(FakeCamera::wired("CAM001", "192.168.1.20"));
    start_site();
    const char injected_id[] = "CAM001#VxpCmd=sysctrl -act set -cmd 2#X=";
    const char address_with_param[3][32] = {"192.168.1.30 -ethdhcp 1", "255.255.255.0", "192.168.1.1"};
    const char address_with_mark[3][32] = {"192.168.1.30", "255.255.255.0#", "192.168.1.1"};
    char reply[64] = {0};
    {
        NetNamespace::Scope in(lan_->pc);
        EXPECT_EQ(Vex_SendVxpcmd(injected_id, "192.168.1.20", "version -act list", reply, sizeof reply),
                  VXP_SEND_BAD_PARAM);
        EXPECT_EQ(Vex_SendVxpcmd("CAM001", "192.168.1.20", "version -act list#VxpCmd=sysctrl -act set -cmd 2",
                                 reply, sizeof reply),
                  VXP_SEND_BAD_PARAM);
        EXPECT_EQ(Vex_SetIpByBroadcast("CAM001", "192.168.1.20", 90, address_with_param), VXP_SEND_BAD_PARAM);
        EXPECT_EQ(Vex_SetIpByBroadcast("CAM001", "192.168.1.20", 90, address_with_mark), VXP_SEND_BAD_PARAM);
    }
    EXPECT_FALSE(site_.wait_received(1, milliseconds(300))) << "a refused request went out";
    EXPECT_TRUE(site_.vxp_commands("CAM001").empty());
}

TEST_F(VxpSenderSite, TcpFormSendsOneCmdRequestAndClassifiesTheAnswer) {
    TcpVxpCamera camera(lan_->lan, "192.168.1.20", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n[Success]enable=1;");
    ASSERT_TRUE(camera.ok());
    char reply[32] = {0};
    int rc;
    {
        NetNamespace::Scope in(lan_->pc);
        rc = Vex_SendVxpcmdByTcp("192.168.1.20", "alarm -act list", reply, sizeof reply);
    }
    EXPECT_EQ(rc, VXP_REPLY_SUCCESS);
    EXPECT_EQ(camera.request(),
              "CMD * RTSP/1.0\r\nCSeq: 1\r\nAccept:TEXT/VXP\r\nContent-Length:17\r\n\r\nalarm -act list\r\n");
    EXPECT_STREQ(reply, "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n[Su");  // cut to 31 characters
}

TEST_F(VxpSenderSite, TcpFormReportsARefusedConnection) {
    char reply[32] = {0};
    NetNamespace::Scope in(lan_->pc);
    EXPECT_EQ(Vex_SendVxpcmdByTcp("192.168.1.21", "x", reply, sizeof reply), VXP_SEND_NO_SOCKET);
}

// Passwords reach the camera and come back to the caller whole, whatever the outcome; the
// log lines of each outcome show them masked, in the request as in the reply.
TEST_F(VxpSenderSite, SecretsTravelWholeButNoLogLineShowsThem) {
    LogCatcher log("vxp-sender-test");
    auto store = std::make_shared<SettingsStore>();
    store->setValue("guobiaocfg", "password", "Gb-listed-pw");
    auto settings = FakeCamera::wired("CAM-SET", "192.168.1.20");
    settings.responder = store;
    auto refusing = FakeCamera::wired("CAM-REFUSE", "192.168.1.20");
    refusing.responder = std::make_shared<FixedVxpResponder>("[Error]");
    auto unmarked = FakeCamera::wired("CAM-ODD", "192.168.1.20");
    unmarked.responder = std::make_shared<FixedVxpResponder>("ssid=Shop;weppasswd=W1fi-listed-pw;");
    auto mute = FakeCamera::wired("CAM-MUTE", "192.168.1.20");
    mute.empty_vxp_reply = true;
    for (const FakeCamera& cam : {settings, refusing, unmarked, mute})
        site_.add(cam);
    start_site();
    TcpVxpCamera tcp(lan_->lan, "192.168.1.21", "RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n[Success]password=Tcp-listed-pw;");
    ASSERT_TRUE(tcp.ok());
    NetNamespace::Scope in(lan_->pc);

    struct Case {
        const char *id, *command;  // id null: the TCP form to 192.168.1.21
        int expected;
        std::vector<std::string> secrets;  // in the command, then in the reply
        std::vector<std::string> shown;    // texts of the log lines
    } cases[] = {
        {"CAM-SET", "userpasswd -act set -user root -password Ladder-2024!", VXP_REPLY_SUCCESS, {"Ladder-2024!"},
         {"-user root -password ******#"}},
        {"CAM-SET", "userpasswd -act set -user 'admin' -passwd 'N3w pass' -group 0", VXP_REPLY_SUCCESS, {"N3w pass"},
         {"-passwd '******' -group 0#"}},
        {"CAM-SET", "guobiaocfg -act list", VXP_REPLY_SUCCESS, {"Gb-listed-pw"}, {";username=gbuser;password=******;"}},
        {"CAM-REFUSE", "emailcfg -act set -smtppasswd 'Sm7p-pw'", VXP_REPLY_ERROR, {"Sm7p-pw"},
         {"-smtppasswd '******'#"}},
        {"CAM-ODD", "wificfg -act set -weppasswd W1fi-pw", VXP_REPLY_NONE, {"W1fi-pw", "W1fi-listed-pw"},
         {"-weppasswd ******#", "ssid=Shop;weppasswd=******;"}},
        {"CAM-MUTE", "aliconfcfg -act set -device_secret Al1-secret", VXP_REPLY_EMPTY, {"Al1-secret"},
         {"-device_secret ******#"}},
        {nullptr, "guobiaocfg -act set -password Tcp-pw", VXP_REPLY_SUCCESS, {"Tcp-pw", "Tcp-listed-pw"},
         {"guobiaocfg -act set -password ******", "[Success]password=******;"}},
    };
    for (const Case& c : cases) {
        char reply[1024] = {0};
        const int rc = c.id ? Vex_SendVxpcmd(c.id, "192.168.1.20", c.command, reply, sizeof reply)
                            : Vex_SendVxpcmdByTcp("192.168.1.21", c.command, reply, sizeof reply);
        EXPECT_EQ(rc, c.expected) << c.command;
        const std::string received = c.id ? site_.vxp_commands(c.id).back() : tcp.request();
        EXPECT_NE(received.find(c.command), std::string::npos) << received;
        if (c.secrets.size() > 1) {
            EXPECT_NE(std::string(reply).find(c.secrets[1]), std::string::npos) << reply;
        }
        // Logged by the sender before it returns.
        for (const std::string& text : c.shown)
            EXPECT_TRUE(log.any_contains(text)) << text;
    }
    EXPECT_EQ(store->value("userpasswd", "password"), "Ladder-2024!");
    EXPECT_EQ(store->value("userpasswd", "passwd"), "N3w pass");
    for (const std::string& line : log.lines()) {
        for (const Case& c : cases) {
            for (const std::string& secret : c.secrets)
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
    }
}

}  // namespace
