// Configuration writes carried by the one-shot VXP datagram to the fake camera's UDP face,
// inside private namespaces: what is built reaches the camera's settings, and a write that
// cannot be built never leaves the PC.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Vex_SendVxpcmd.h"
#include "settings_store.h"
#include "test_lan.h"
#include "udp_face.h"
#include "unbuildable_writes.h"

using namespace vs::test;
using namespace cfgtest;

namespace {

const char kCameraId[] = "CAM-CFG";
const char kCameraIp[] = "192.168.1.20";

// The datagram carrier: one Vex_SendVxpcmd per command to the camera named in kCameraId.
int datagram_transport(void*, const char* cmd, char* reply, size_t replySize) {
    int r = Vex_SendVxpcmd(kCameraId, kCameraIp, cmd, reply, static_cast<int>(replySize));
    return r < 0 || r == VXP_REPLY_NONE ? -1 : r;
}

class DatagramCarrier : public ::testing::Test {
protected:
    void SetUp() override {
        VS_REQUIRE_NETNS();
        lan_ = std::make_unique<TestLan>();
        lan_->add_adapter("eth0", "192.168.1.5/24", "02:00:00:00:01:05", "lan0", {"192.168.1.20/24"});
        store_ = std::make_shared<SettingsStore>();
        auto cam = FakeCamera::wired(kCameraId, kCameraIp);
        cam.responder = store_;
        site_.add(cam);
        site_.start(&lan_->lan);
    }

    std::unique_ptr<TestLan> lan_;
    std::shared_ptr<SettingsStore> store_;
    CameraSite site_;
};

// Counting datagrams would race the one-shot sender: a camera that answers after the first
// 200 ms gets the same command again by multicast, and that copy may be seen after the
// write has returned. What reached the camera is read by content instead, once a last
// command has been answered: the site handles its datagrams in order.
TEST_F(DatagramCarrier, BuiltWritesArriveAndUnbuildableOnesNeverLeave) {
    NetNamespace::Scope in(lan_->pc);
    tTimeCfg time{static_cast<int32_t>(sizeof(tTimeCfg)), 1765549999, 3};
    ASSERT_EQ(VXP_CFG_OK, config_manage_set_config(IPC_CONF_SET_TIME, &time, datagram_transport, nullptr));
    ASSERT_EQ("1765549999", store_->value("timecfg", "time"));
    const std::vector<std::string> built = store_->commands();
    ASSERT_FALSE(built.empty());
    const std::string timeWrite = built.front();
    ASSERT_EQ(0u, timeWrite.rfind("timecfg -act set", 0)) << timeWrite;

    for (const auto& w : unbuildableWrites()) {
        EXPECT_NE(VXP_CFG_OK, config_manage_set_config(w.id, w.record.data(), datagram_transport, nullptr))
            << w.label;
    }
    const char kLast[] = "sysctrl -act list";
    char reply[1024] = {};
    ASSERT_EQ(VXP_REPLY_SUCCESS, Vex_SendVxpcmd(kCameraId, kCameraIp, kLast, reply, sizeof reply));
    const std::vector<std::string> arrived = site_.vxp_commands(kCameraId);
    ASSERT_FALSE(arrived.empty());
    EXPECT_EQ(kLast, arrived.back());
    for (const std::string& cmd : arrived)
        EXPECT_TRUE(cmd == timeWrite || cmd == kLast) << cmd;
    for (const std::string& cmd : store_->commands())
        EXPECT_TRUE(cmd == timeWrite || cmd == kLast) << cmd;
}

}  // namespace
