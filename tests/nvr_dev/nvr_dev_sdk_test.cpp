// The NVR device layer against the fake NVR: login with the channel count, shared
// records, channels opened as camera records, reconnect, logout while a command runs,
// and uninit.
#include <atomic>
#include <cstring>
#include <thread>

#include "fake_rtsp_server.h"
#include "held_point.h"
#include "ipc_dev_sdk.h"
#include "layer_environment.h"
#include "login_record.h"
#include "nvr_dev_config.h"
#include "nvr_dev_sdk.h"
#include "nvr_session_fixture.h"

namespace vs::test {
namespace {

using Reply = FakeNvrProtocol::Reply;

// Channels open through the camera layer, which the program starts once.
::testing::Environment* const kCameraLayer =
    ::testing::AddGlobalTestEnvironment(new LayerEnvironment({{ipc_dev_sdk_init, ipc_dev_sdk_uninit}}));

class NvrLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tNvrSessionIntervals iv = fast_intervals();
        nvr_dev_session_set_intervals(&iv);
        ASSERT_EQ(0, nvr_dev_sdk_init());
    }

    void TearDown() override
    {
        nvr_dev_sdk_uninit();
        nvr_dev_session_set_intervals(nullptr);
    }

    void start_fake(FakeNvrProtocol::Options opt = {}) { fake_ = std::make_unique<FakeNvrProtocol>(opt); }

    tDevLoginParam login_for(const std::string& key, const std::string& password = "123456") const
    {
        return login_record(key, fake_->ip(), fake_->port(), "admin", password);
    }

    std::unique_ptr<FakeNvrProtocol> fake_;
};

// What a login leaves: its result, the state and the channel count, for NVRs that report
// their video inputs, report none, report more than a record is built for, or refuse the
// password.
TEST_F(NvrLayerTest, LoginReadsTheChannelCount)
{
    struct Case {
        int channels;
        std::string password;
        int result, state, max_chn;
        const char* logged;
    } cases[] = {
        {4, "123456", 0, NVR_DEV_STATE_LOGGED_IN, 4, "pDev->max_chn[4]"},
        {0, "123456", -1, NVR_DEV_STATE_LOGGED_IN, 0, "NVR_CMD_GETDEVINFO_REQ error! videoin_chns:0"},
        {200, "123456", 0, NVR_DEV_STATE_LOGGED_IN, NVR_MAX_CHANNELS, "pDev->max_chn[64]"},
        {4, "wrong", -1, NVR_DEV_STATE_FAILED, 0, "nvr_dev_session_open error!"},
    };
    for (const auto& c : cases) {
        LogCatcher log("nvr-layer-test");
        FakeNvrProtocol::Options opt;
        opt.channels = c.channels;
        start_fake(opt);
        tDevLoginParam p = login_for("NVR-A", c.password);
        tNVRDev* dev = nullptr;
        EXPECT_EQ(c.result, nvr_dev_login(&p, &dev)) << c.channels << " " << c.password;
        ASSERT_NE(nullptr, dev) << "the record comes back also from a failed login";
        EXPECT_EQ(c.state, nvr_dev_get_state(dev)) << c.channels << " " << c.password;
        EXPECT_EQ(c.max_chn, dev->max_chn.load()) << c.channels << " " << c.password;
        EXPECT_TRUE(log.wait_contains(c.logged)) << c.logged;
        EXPECT_EQ(0, nvr_dev_logout(dev));
        EXPECT_TRUE(fake_->wait_disconnected()) << "the last logout closes the connection";
    }
}

TEST_F(NvrLayerTest, TwoLoginsShareOneRecordAndOneSession)
{
    start_fake();
    tDevLoginParam p = login_for("NVR-SHARED");
    tNVRDev* first = nullptr;
    tNVRDev* second = nullptr;
    ASSERT_EQ(0, nvr_dev_login(&p, &first));
    ASSERT_EQ(0, nvr_dev_login(&p, &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(1, fake_->connections());
    EXPECT_EQ(0, nvr_dev_logout(first));
    // Still in use by the second login.
    uint8_t online[136] = {};
    EXPECT_EQ(0, nvr_dev_config_get(second, NVR_CMD_ONLINE_REQ, nullptr, online));
    EXPECT_EQ(NVR_DEV_STATE_LOGGED_IN, nvr_dev_get_state(second));
    EXPECT_EQ(0, nvr_dev_logout(second));
    EXPECT_TRUE(fake_->wait_disconnected());
    // The key is free again: a new login makes a new record and connection.
    tNVRDev* third = nullptr;
    ASSERT_EQ(0, nvr_dev_login(&p, &third));
    EXPECT_EQ(2, fake_->connections());
    EXPECT_EQ(0, nvr_dev_logout(third));
}

TEST_F(NvrLayerTest, ChannelsOpenAsCameraRecordsOfTheNvrsRtspService)
{
    start_fake();
    tDevLoginParam p = login_for("NVR-CH");
    tNVRDev* dev = nullptr;
    ASSERT_EQ(0, nvr_dev_login(&p, &dev));
    LogCatcher log("nvr-layer-test");
    for (int refused : {4, -1, 64}) {
        EXPECT_EQ(nullptr, nvr_dev_open_channel(dev, refused)) << refused;
    }
    EXPECT_TRUE(log.wait_contains("chn:4 max_chn:4, error!"));
    tIPCDev* cam = nvr_dev_open_channel(dev, 3);
    ASSERT_NE(nullptr, cam);
    EXPECT_STREQ("NVR-CH_NVRIPC_3", cam->key);
    EXPECT_EQ(3, cam->channel);
    EXPECT_EQ(NVR_DEV_RTSP_PORT, cam->port);
    EXPECT_STREQ("rtsp://127.0.0.1:554/media=0/channel=3&level=0", cam->url[0]);
    EXPECT_STREQ("rtsp://127.0.0.1:554/media=0/channel=3&level=1", cam->url[1]);
    EXPECT_STREQ("admin", cam->user);
    EXPECT_STREQ("123456", cam->password);
    ipc_dev_logout(cam);
    EXPECT_EQ(0, nvr_dev_logout(dev));
}

TEST_F(NvrLayerTest, ReconnectReplacesAFailedSession)
{
    start_fake();
    tDevLoginParam p = login_for("NVR-RC");
    tNVRDev* dev = nullptr;
    ASSERT_EQ(0, nvr_dev_login(&p, &dev));
    fake_->close_connections();
    ASSERT_TRUE(vs_test::wait_until([&] { return nvr_dev_get_state(dev) == NVR_DEV_STATE_FAILED; }));
    LogCatcher log("nvr-layer-test");
    EXPECT_EQ(1, nvr_dev_reconnect(dev, &p));
    EXPECT_EQ(NVR_DEV_STATE_LOGGED_IN, nvr_dev_get_state(dev));
    EXPECT_EQ(2, fake_->logins_ok());
    EXPECT_TRUE(log.wait_contains("nvr_dev_reconnect ok. ip:127.0.0.1."));
    uint8_t online[136] = {};
    EXPECT_EQ(0, nvr_dev_config_get(dev, NVR_CMD_ONLINE_REQ, nullptr, online));
    EXPECT_EQ(0, nvr_dev_logout(dev));
}

// Once the layer starts again, a record its stop ended is not connected anew: the new
// session would belong to no registry, and the next stop would leave its thread running.
TEST_F(NvrLayerTest, ARecordFromBeforeTheStopIsNotReconnected)
{
    start_fake();
    tDevLoginParam p = login_for("NVR-BEFORE");
    tNVRDev* dev = nullptr;
    ASSERT_EQ(0, nvr_dev_login(&p, &dev));
    ASSERT_EQ(0, nvr_dev_sdk_uninit());
    ASSERT_EQ(0, nvr_dev_sdk_init());
    EXPECT_EQ(-1, nvr_dev_reconnect(dev, &p));
    EXPECT_EQ(1, fake_->logins_ok()) << "no second login went out";
    EXPECT_EQ(nullptr, dev->session);
    EXPECT_EQ(0, nvr_dev_logout(dev));
}

// A login that found the layer running asks again under the registry's lock: held between
// the two while the stop ends the registry, it is refused without a record and never reaches
// the NVR. A record made then would belong to no registry, and no stop would close it.
TEST_F(NvrLayerTest, ALoginHeldBesideTheStopIsRefusedWithoutARecord)
{
    start_fake();
    HeldPoint checked;
    static const nvr_dev_test_hooks hooks{HeldPoint::hold};
    nvr_dev_set_test_hooks(&hooks);
    tDevLoginParam p = login_for("NVR-BESIDE-STOP");
    tNVRDev* dev = nullptr;
    int result = 1;
    std::thread login([&] { result = nvr_dev_login(&p, &dev); });
    EXPECT_TRUE(checked.wait_arrived()) << "the login never found the layer running";
    EXPECT_EQ(0, nvr_dev_sdk_uninit());
    checked.let_go();
    login.join();
    nvr_dev_set_test_hooks(nullptr);
    EXPECT_EQ(-1, result);
    EXPECT_EQ(nullptr, dev) << "the login made a record after the layer's stop";
    EXPECT_EQ(0, fake_->connections()) << "the refused login reached the NVR";
    if (dev)
        nvr_dev_logout(dev);
    ASSERT_EQ(0, nvr_dev_sdk_init());
}

// A reconnect that cannot log in says so, and one with another key leaves the record
// registered under the key it had: a login with that key still finds it.
TEST_F(NvrLayerTest, FailedReconnectIsLoggedAsAFailureAndKeepsTheKey)
{
    start_fake();
    tDevLoginParam p = login_for("NVR-KEY");
    tNVRDev* dev = nullptr;
    ASSERT_EQ(0, nvr_dev_login(&p, &dev));
    LogCatcher log("nvr-layer-test");
    tDevLoginParam wrong = login_for("NVR-OTHER", "wrong");
    EXPECT_EQ(-1, nvr_dev_reconnect(dev, &wrong));
    EXPECT_EQ(NVR_DEV_STATE_FAILED, nvr_dev_get_state(dev));
    EXPECT_TRUE(log.wait_contains("nvr_dev_reconnect failed. ip:127.0.0.1."));
    EXPECT_FALSE(log.any_contains("nvr_dev_reconnect ok"));
    EXPECT_STREQ("NVR-KEY", dev->key);
    tNVRDev* again = nullptr;
    EXPECT_EQ(0, nvr_dev_login(&p, &again));
    EXPECT_EQ(dev, again);
    EXPECT_EQ(0, nvr_dev_logout(again));
    EXPECT_EQ(1, nvr_dev_reconnect(dev, &p));
    EXPECT_EQ(0, nvr_dev_logout(dev));
}

// The last logout while a command waits for its reply: the command fails at once and
// its final hold on the session never touches the freed record (the sanitizer build
// watches that).
TEST_F(NvrLayerTest, LogoutWhileACommandWaits)
{
    start_fake();
    tDevLoginParam p = login_for("NVR-BUSY");
    tNVRDev* dev = nullptr;
    ASSERT_EQ(0, nvr_dev_login(&p, &dev));
    fake_->set_reply(NVR_CMD_ONLINE_REQ, Reply::Silent);
    int result = 0;
    std::thread caller([&] {
        uint8_t online[136];
        result = nvr_dev_config_get(dev, NVR_CMD_ONLINE_REQ, nullptr, online);
    });
    ASSERT_TRUE(fake_->wait_requests_of(NVR_CMD_ONLINE_REQ, 1));
    EXPECT_EQ(0, nvr_dev_logout(dev));
    caller.join();
    EXPECT_EQ(-1, result);
    EXPECT_TRUE(fake_->wait_disconnected());
}

// Uninit leaves no session running: every NVR's connection closes, and the holders can
// still give their records back.
TEST_F(NvrLayerTest, UninitStopsEverySession)
{
    start_fake();
    tNVRDev* devs[3] = {};
    for (int i = 0; i < 3; ++i) {
        tDevLoginParam p = login_for("NVR-U" + std::to_string(i));
        ASSERT_EQ(0, nvr_dev_login(&p, &devs[i]));
    }
    EXPECT_EQ(3, fake_->connections());
    EXPECT_EQ(0, nvr_dev_sdk_uninit());
    EXPECT_TRUE(fake_->wait_disconnected());
    for (tNVRDev* dev : devs) {
        EXPECT_EQ(NVR_DEV_STATE_FAILED, nvr_dev_get_state(dev));
        EXPECT_EQ(0, nvr_dev_logout(dev));
    }
    EXPECT_EQ(-1, nvr_dev_sdk_uninit());
}

TEST_F(NvrLayerTest, RefusesWhatItCannotUse)
{
    start_fake();
    tNVRDev* dev = nullptr;
    EXPECT_EQ(-1, nvr_dev_login(nullptr, &dev));
    tDevLoginParam p = login_for("NVR-X");
    memset(p.key, 'k', sizeof(p.key));  // no terminator inside the field
    EXPECT_EQ(-1, nvr_dev_login(&p, &dev));
    EXPECT_EQ(nullptr, dev);
    EXPECT_EQ(-1, nvr_dev_logout(nullptr));
    EXPECT_EQ(NVR_DEV_STATE_FAILED, nvr_dev_get_state(nullptr));
    EXPECT_EQ(-1, nvr_dev_reconnect(nullptr, &p));
    EXPECT_EQ(nullptr, nvr_dev_open_channel(nullptr, 0));
    EXPECT_EQ(1, nvr_dev_sdk_init()) << "already running";
    EXPECT_EQ(0, fake_->connections());
}

}  // namespace
}  // namespace vs::test
