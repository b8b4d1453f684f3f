// VXP text and configuration records over the cloud's thing service, against the fake
// camera's settings store; the service's JSON replies as a platform may send them; the
// properties; and secrets kept out of every log line.
#include <memory>
#include <string>

#include "cloud_face.h"
#include "cloud_fixture.h"
#include "config_manage.h"
#include "log_catcher.h"
#include "p2p_dev_config.h"
#include "settings_store.h"
#include "unbuildable_writes.h"

using namespace cloudtest;
using vs::test::CameraCloudFace;
using vs::test::SettingsStore;

namespace {

// Binds one iotId to both ends of a round trip: dev_ is the handle under test, and store_ holds
// the settings behind the cloud face. Tests write through dev_ and check what arrived in store_,
// or replace the service with set_service when the raw reply is itself the case.
class CloudConfig : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        store_ = std::make_shared<SettingsStore>();
        face_ = std::make_unique<CameraCloudFace>("cam-cfg", store_);
        ASSERT_EQ(0, p2p_dev_refresh());
        dev_ = p2p_dev_create("cam-cfg");
        ASSERT_NE(nullptr, dev_);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so dev_ can still be null.
        // The device goes before the base class closes the session; face_ and store_ are members
        // and outlive both steps.
        if (dev_) p2p_dev_delete(dev_);
        CloudTest::TearDown();
    }

    std::shared_ptr<SettingsStore> store_;
    std::unique_ptr<CameraCloudFace> face_;
    tP2pDev* dev_ = nullptr;
};

TEST_F(CloudConfig, RecordsRoundTripThroughTheThingService) {
    store_->setSeparatorTail(" ");  // firmware that lists "key=value; key=value; ..."
    tNtpCfg ntp{};
    // This record carries its own size, filled in before each read; the video encoding record
    // below is read without one.
    ntp.cfgSize = sizeof ntp;
    ASSERT_EQ(0, p2p_dev_config_get(dev_, IPC_CONF_GET_NTP, &ntp));
    EXPECT_STREQ("pool.ntp.org", ntp.ntphost);
    EXPECT_EQ(123, ntp.ntpport);
    snprintf(ntp.ntphost, sizeof ntp.ntphost, "time.example.org");
    ntp.interval = 15;
    // The record just read is sent back with two fields changed, so the fields left alone must
    // survive the write too.
    ASSERT_EQ(0, p2p_dev_config_set(dev_, IPC_CONF_SET_NTP, &ntp));
    EXPECT_EQ("time.example.org", store_->value("ntpcfg", "ntphost"));
    EXPECT_EQ("15", store_->value("ntpcfg", "interval"));

    tNtpCfg again{};
    again.cfgSize = sizeof again;
    ASSERT_EQ(0, p2p_dev_config_get(dev_, IPC_CONF_GET_NTP, &again));
    // Compares every byte, including those behind the host's terminator. The new host (16
    // characters) is longer than the old one (12), so no tail of the old name is left to differ
    // from a fresh read.
    EXPECT_EQ(0, memcmp(&ntp, &again, sizeof ntp));

    // Grouped records too: the sub stream of the video encoding.
    tVideoEncCfg venc{};
    ASSERT_EQ(0, p2p_dev_config_get(dev_, IPC_CONF_GET_VENC, &venc));
    EXPECT_EQ(512, venc.subStream.bps);
    EXPECT_EQ(1920, venc.mainStream.width);
}

TEST_F(CloudConfig, UnbuildableWritesSendNothing) {
    for (const auto& w : cfgtest::unbuildableWrites())
        EXPECT_EQ(-1, p2p_dev_config_set(dev_, w.id, w.record.data())) << w.label;
    // Zero calls in total: each write must be refused with -1 before anything reaches the service,
    // and the set-up must not have used it either.
    EXPECT_EQ(0, linkv_control::call_count("ThingService"));
    EXPECT_EQ(0u, store_->commandCount());
}

// Only a reply that carries code 200 and a result text is an answer.
TEST_F(CloudConfig, ServiceRepliesAreCheckedBeforeTheyCount) {
    // result is the return value and text is what the caller's buffer holds afterwards. A camera's
    // "[Error]" still returns 1, because the exchange itself worked; -1 means there was no valid
    // answer, and the buffer must then keep "untouched".
    struct Case {
        const char* name;
        bool callOk;
        const char* reply;
        int result;
        const char* text;
    } cases[] = {
        {"result", true, R"({"code":200,"data":{"result":"[Success]time=5;"}})", 1, "[Success]time=5;"},
        {"code as text", true, R"({"code":"200","data":{"result":"[Error]"}})", 1, "[Error]"},
        {"refused by the platform", true, R"({"code":400,"data":{"result":"[Success]"}})", -1, "untouched"},
        {"no code", true, R"({"data":{"result":"[Success]time=5;"}})", -1, "untouched"},
        {"no data", true, R"({"code":200})", -1, "untouched"},
        {"result not a text", true, R"({"code":200,"data":{"result":7}})", -1, "untouched"},
        {"not JSON", true, "[Success]time=5;", -1, "untouched"},
        {"call failed", false, "", -1, "untouched"},
    };
    for (const Case& c : cases) {
        linkv_control::set_service("cam-cfg", [&](const std::string&, const std::string&, std::string& reply) {
            reply = c.reply;
            return c.callOk;
        });
        // Filled anew for each case, so a text left by an earlier case cannot pass for this one's.
        char reply[P2P_VXP_REPLY_SIZE] = "untouched";
        EXPECT_EQ(c.result, p2p_dev_config_send_vxp(dev_, "timecfg -act list", reply)) << c.name;
        EXPECT_STREQ(c.text, reply) << c.name;
    }
    char reply[P2P_VXP_REPLY_SIZE];
    EXPECT_EQ(-1, p2p_dev_config_send_vxp(nullptr, "x", reply));
    EXPECT_EQ(-1, p2p_dev_config_send_vxp(dev_, nullptr, reply));
}

TEST_F(CloudConfig, ALongResultIsCutToTheReplyArea) {
    // The 5000 characters alone exceed the 4095-byte limit, so the cut falls inside the result
    // text and the closing quote and braces are lost.
    std::string result = "[Success]name=" + std::string(5000, 'n') + ";";
    linkv_control::set_service("cam-cfg", [&](const std::string&, const std::string&, std::string& reply) {
        reply = vs::test::cloud_vxp_reply(result);
        return true;
    });
    char reply[P2P_VXP_REPLY_SIZE + 16];
    memset(reply, 'G', sizeof reply);
    // The service's own reply is cut to 4095 bytes and is no JSON any more.
    EXPECT_EQ(-1, p2p_dev_config_send_vxp(dev_, "osdcfg -act list", reply));
    // The fill byte is still first, so the failed call stored neither a partial text nor an empty
    // string.
    EXPECT_EQ('G', reply[0]);
}

// Needs no session, as the parser works on plain text. The value may be "1" or 1, but a code other
// than 200, or none, outweighs a good value. Unknown is -1, which keeps it apart from a real 0.
TEST(CloudProperty, ParseTakesTheValueOfItsName) {
    struct Case {
        const char* reply;
        int expected;
    } cases[] = {
        {R"({"code":200,"data":{"ActiveStatus":{"value":"1","time":1}}})", 1},
        {R"({"code":200,"data":{"ActiveStatus":{"value":"0"}}})", 0},
        {R"({"code":200,"data":{"ActiveStatus":{"value":1}}})", 1},
        {R"({"code":29003,"data":{"ActiveStatus":{"value":"1"}}})", -1},
        {R"({"data":{"ActiveStatus":{"value":"1"}}})", -1},
        {R"({"code":200,"data":{"Other":{"value":"1"}}})", -1},
        {R"({"code":200,"data":{"ActiveStatus":{}}})", -1},
        {R"({"code":200})", -1},
        {"not json", -1},
        {"", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, p2p_dev_parse_property(c.reply, "ActiveStatus")) << c.reply;
}

TEST_F(CloudConfig, WakeStateAndStreamQualityAreProperties) {
    // The value is given as raw JSON: with inner quotes it is a text, without them, as in the next
    // one, a number.
    linkv_control::set_property("cam-cfg", "ActiveStatus", "\"1\"");
    EXPECT_EQ(1, p2p_dev_get_wake_state(dev_));
    linkv_control::set_property("cam-cfg", "ActiveStatus", "0");
    EXPECT_EQ(0, p2p_dev_get_wake_state(dev_));
    linkv_control::set_property_code("cam-cfg", 29003);
    // The stored value is still 0, so -1 shows that the platform's code decides before the value
    // does.
    EXPECT_EQ(-1, p2p_dev_get_wake_state(dev_));
    linkv_control::set_property_code("cam-cfg", LINKV_CODE_OK);

    // Success is 1 here, while setting the stream type below returns 0.
    EXPECT_EQ(1, p2p_dev_set_wake_state(dev_, 1));
    EXPECT_EQ("\"1\"", linkv_control::property("cam-cfg", "DeviceWakeAndSleep")) << "the state goes as text";

    EXPECT_EQ(0, p2p_dev_set_stream_type(dev_, 1));
    EXPECT_EQ(0, p2p_dev_set_stream_type(dev_, 1));
    EXPECT_EQ("1", linkv_control::property("cam-cfg", "StreamVideoQuality"));
    // The one subtracted is the wake state's call above. Two calls in total leave one for the two
    // equal quality requests.
    EXPECT_EQ(1, linkv_control::call_count("ThingSetProperty") - 1) << "an unchanged quality is not set again";
    EXPECT_EQ(-1, p2p_dev_set_stream_type(dev_, 2));
    EXPECT_EQ(-1, p2p_dev_get_wake_state(nullptr));
    EXPECT_EQ(-1, p2p_dev_set_wake_state(nullptr, 1));
}

// Passwords and secrets travel to the platform and the camera, never into a log line: not
// the session's, not a written account's, not one a camera lists back, not a property the
// platform lists.
TEST(CloudSecrets, NeverInALogLine) {
    // Catching starts before the session opens, so the sign-in's own lines are searched too. The
    // CloudTest fixture would have signed in before the test body could start it.
    vs::test::LogCatcher log("p2p-config-test");
    ASSERT_TRUE(log.ok());
    linkv_control::reset();
    shmbuf_mng_init();
    tP2pSessionRequest r = sessionRequest();
    ASSERT_EQ(LINKV_CODE_OK, p2p_dev_session_open(&r));
    auto store = std::make_shared<SettingsStore>();
    CameraCloudFace face("cam-sec", store);
    tP2pDev* dev = p2p_dev_create("cam-sec");
    ASSERT_NE(nullptr, dev);

    const char* kAccountPass = "N3w-Acc0unt-Pass";
    tUserCfg user{};
    ASSERT_EQ(0, p2p_dev_config_get(dev, IPC_CONF_GET_USER, &user));
    snprintf(user.passwd, sizeof user.passwd, "%s", kAccountPass);
    ASSERT_EQ(0, p2p_dev_config_set(dev, IPC_CONF_SET_USER, &user));
    // Proves that the password really travelled; otherwise its absence from the log would mean
    // nothing.
    ASSERT_EQ(kAccountPass, store->value("userpasswd", "passwd"));
    tEmailCfg mail{};
    ASSERT_EQ(0, p2p_dev_config_get(dev, IPC_CONF_GET_EMAIL, &mail));
    tAliConfCfg ali{};
    ASSERT_EQ(0, p2p_dev_config_get(dev, IPC_CONF_GET_ALICONF, &ali));
    store->refuse("wificfg");
    tWifiCfg wifi{};
    // The store refuses this command, and the return value is left unchecked: the call is made for
    // what a refused read logs.
    p2p_dev_config_get(dev, IPC_CONF_GET_WIFI, &wifi);
    // The property reply is logged whole, twice when it lacks the wake state.
    linkv_control::set_property("cam-sec", "WifiPassword", "\"Pr0p-pw\"");
    EXPECT_EQ(-1, p2p_dev_get_wake_state(dev));
    p2p_dev_delete(dev);
    p2p_dev_session_close();
    shmbuf_mng_uninit();

    // Checked after the session has closed, so lines written during the shutdown count as well.
    // Finding the write and the masked property first shows that the catcher works, which gives
    // the zero counts below their meaning.
    EXPECT_TRUE(log.wait_contains("set cmd:userpasswd -act set")) << "the write itself is logged";
    EXPECT_EQ(2u, log.count_containing("\"WifiPassword\":******")) << "the property replies are logged";
    for (const char* secret : {kPassword, kAppSecret, kAccountPass, "mailpw", "s3cr3t", "Pr0p-pw"}) {
        EXPECT_EQ(0u, log.count_containing(secret)) << secret;
        // The library's record of its calls is searched as well, and must not show the secrets
        // either.
        for (const std::string& call : linkv_control::calls()) EXPECT_EQ(std::string::npos, call.find(secret)) << call;
    }
}

}  // namespace
