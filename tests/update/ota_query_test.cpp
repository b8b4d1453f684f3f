// The over-the-air query against a scripted update server on port 9520 in a private
// network namespace: answers however they are framed and cut, every refusal of an answer,
// and the firmware information of a camera (fake camera's RTSP face) and of an NVR (fake
// NVR) on the request line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_rtsp_server.h"
#include "ipc_dev_sdk.h"
#include "ipc_dev_update.h"
#include "layer_environment.h"
#include "log_catcher.h"
#include "login_record.h"
#include "netns.h"
#include "nvr_dev_sdk.h"
#include "nvr_dev_update.h"
#include "protocol_face.h"
#include "rtsp_face.h"
#include "scripted_http_server.h"
#include "settings_store.h"

namespace vs::test {
namespace {

using Answer = ScriptedHttpServer::Answer;

::testing::Environment* const kLayers = ::testing::AddGlobalTestEnvironment(
    new LayerEnvironment({{ipc_dev_sdk_init, ipc_dev_sdk_uninit}, {nvr_dev_sdk_init, nvr_dev_sdk_uninit}}));

const std::string kUrlBody = R"({"code":0,"upgradeURL":"http://dl.example.com/fw/get?id=9&fileName=nvr-3.5.0.bin"})";
const std::string kTokenBody = R"({"code":0,"token":"tk-123"})";
const char kUrl[] = "http://dl.example.com/fw/get?id=9&fileName=nvr-3.5.0.bin&token=tk-123";

std::string url_body(const std::string& url)
{
    return R"({"code":0,"upgradeURL":")" + url + R"("})";
}

std::string request_line(const std::string& target)
{
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:9520\r\n\r\n";
}

// The update server lives at 127.0.0.1:9520 of a namespace of the test's own; the query
// runs there too (the devices' own connections, made before, stay where they are).
class OtaQueryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        VS_REQUIRE_NETNS();
        ns_ = std::make_unique<NetNamespace>("ota");
        ota_set_server("127.0.0.1");
    }

    void TearDown() override
    {
        scope_.reset();
        server_.reset();
        ota_set_server(nullptr);
    }

    // Enters the namespace and starts the server with its script.
    void serve(std::vector<Answer> script)
    {
        scope_ = std::make_unique<NetNamespace::Scope>(*ns_);
        server_ = std::make_unique<ScriptedHttpServer>("127.0.0.1", OTA_SERVER_PORT);
        server_->script(std::move(script));
    }

    std::unique_ptr<NetNamespace> ns_;
    std::unique_ptr<NetNamespace::Scope> scope_;
    std::unique_ptr<ScriptedHttpServer> server_;
};

// What the query makes of the server's answers, however they are framed and cut, and of
// every answer it cannot use.
TEST_F(OtaQueryTest, AnswersAreReadWholeAndRefusedWhenUnusable)
{
    const std::string overlong(300, 'u');
    struct Case {
        const char* what;
        std::vector<Answer> script;
        int result;
        size_t requests;
    } cases[] = {
        {"lengths, cut in pieces",
         {{ScriptedHttpServer::with_length(kUrlBody), {5, 40, 150}},
          {ScriptedHttpServer::with_length(kTokenBody), {10}}},
         OTA_RESULT_OK, 2},
        {"chunked, cut in pieces",
         {{ScriptedHttpServer::chunked(kUrlBody, 7), {13, 90}}, {ScriptedHttpServer::chunked(kTokenBody, 3), {}}},
         OTA_RESULT_OK, 2},
        {"latest version",
         {{ScriptedHttpServer::with_length(R"({"code":10,"msg":"current version is latest version"})"), {}}},
         OTA_RESULT_LATEST, 1},
        {"no upgrade address", {{ScriptedHttpServer::with_length(R"({"code":1})"), {}}}, OTA_RESULT_BAD_ANSWER, 1},
        {"upgrade address too short", {{ScriptedHttpServer::with_length(url_body("ab")), {}}},
         OTA_RESULT_BAD_ANSWER, 1},
        {"upgrade address without a file name",
         {{ScriptedHttpServer::with_length(url_body("http://dl.example.com/fw")), {}}}, OTA_RESULT_BAD_ANSWER, 1},
        {"upgrade address too long",
         {{ScriptedHttpServer::with_length(url_body("http://x/?fileName=" + overlong)), {}}},
         OTA_RESULT_BAD_ANSWER, 1},
        {"no token",
         {{ScriptedHttpServer::with_length(kUrlBody), {}}, {ScriptedHttpServer::with_length(R"({"code":0})"), {}}},
         OTA_RESULT_BAD_ANSWER, 2},
        {"token too long",
         {{ScriptedHttpServer::with_length(kUrlBody), {}},
          {ScriptedHttpServer::with_length(R"({"token":")" + overlong + R"("})"), {}}},
         OTA_RESULT_BAD_ANSWER, 2},
        {"address and token too long together",
         {{ScriptedHttpServer::with_length(url_body("http://x/?fileName=" + std::string(200, 'f'))), {}},
          {ScriptedHttpServer::with_length(R"({"token":")" + std::string(60, 't') + R"("})"), {}}},
         OTA_RESULT_BAD_ANSWER, 2},
        {"first answer ends at the close",
         {{ScriptedHttpServer::until_close(kUrlBody), {20}, 20, true}}, OTA_RESULT_FAILED, 1},
        {"no answer", {}, OTA_RESULT_FAILED, 1},
        {"not HTTP", {{"SSH-2.0-OpenSSH_9.2\r\n\r\n", {}}}, OTA_RESULT_FAILED, 1},
    };
    scope_ = std::make_unique<NetNamespace::Scope>(*ns_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server_ = std::make_unique<ScriptedHttpServer>("127.0.0.1", OTA_SERVER_PORT);
        server_->script(c.script);
        char url[OTA_TEXT_LEN] = "unchanged";
        char file[OTA_TEXT_LEN] = "unchanged";
        EXPECT_EQ(c.result, ota_query_download_url("nvr", "devclass=x", url, file));
        auto requests = server_->requests();
        EXPECT_EQ(c.requests, requests.size());
        if (c.result == OTA_RESULT_OK) {
            EXPECT_STREQ(kUrl, url);
            EXPECT_STREQ("nvr-3.5.0.bin", file);
            ASSERT_EQ(2u, requests.size());
            EXPECT_EQ(request_line("/otaUpgradeService/queryOtaInfo?devclass=x"), requests[0]);
            EXPECT_EQ(request_line("/otaUpgradeService/querySupportDownload"), requests[1]);
        }
        server_.reset();
    }
}

TEST_F(OtaQueryTest, UnreachableServerFails)
{
    scope_ = std::make_unique<NetNamespace::Scope>(*ns_);
    char url[OTA_TEXT_LEN];
    char file[OTA_TEXT_LEN];
    EXPECT_EQ(OTA_RESULT_FAILED, ota_query_download_url("ipc", "devclass=x", url, file));
}

// Device texts go on the request line unchanged when they are plain, and encoded when
// they could end the line or add a field.
TEST(OtaQueryText, DeviceTextsCannotBreakTheRequest)
{
    EXPECT_EQ("devclass=ipc&version=5.2.1&compiledate=2024-05-01",
              ota_query_text({{"devclass", "ipc"}, {"version", "5.2.1"}, {"compiledate", "2024-05-01"}}));
    EXPECT_EQ("version=V1%202%26admin%3D1&customer=a%0D%0AHost:%20evil",
              ota_query_text({{"version", "V1 2&admin=1"}, {"customer", "a\r\nHost: evil"}}));
}

TEST_F(OtaQueryTest, NvrFirmwareInformationIsTheQuery)
{
    auto fake = [this] {
        NetNamespace::Scope in(*ns_);
        return std::make_unique<FakeNvrProtocol>();
    }();
    tDevLoginParam p = login_record("NVR-OTA", fake->ip(), fake->port(), "admin", "123456");
    serve({{ScriptedHttpServer::with_length(kUrlBody), {}}, {ScriptedHttpServer::with_length(kTokenBody), {}}});
    tNVRDev* dev = nullptr;
    ASSERT_EQ(0, nvr_dev_login(&p, &dev));
    char url[OTA_TEXT_LEN];
    char file[OTA_TEXT_LEN];
    EXPECT_EQ(OTA_RESULT_OK, nvr_dev_ota_download_file(dev, url, file));
    EXPECT_STREQ(kUrl, url);
    auto requests = server_->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(request_line("/otaUpgradeService/queryOtaInfo?devclass=nvr&cpu=hi3536&flash=nand128m&version=3.4.9"
                           "&compiledate=2024-03-18&customer=std&ddr=ddr3-1g&devtype=N16&wifi=none&upgrade_time=7"),
              requests[0]);
    // An NVR that refuses the firmware information, and one without a device class.
    fake->set_result(281, 1);
    EXPECT_EQ(OTA_RESULT_NO_DEVICE_CLASS, nvr_dev_ota_download_file(dev, url, file));
    EXPECT_EQ(OTA_RESULT_NO_DEVICE, nvr_dev_ota_download_file(nullptr, url, file));
    EXPECT_EQ(0, nvr_dev_logout(dev));
    EXPECT_EQ(2u, server_->requests().size()) << "no query without firmware information";
}

TEST_F(OtaQueryTest, NvrWithoutDeviceClassIsNotQueried)
{
    FakeNvrProtocol::Options opt;
    opt.ota.devclass = "";
    serve({});
    FakeNvrProtocol fake(opt);
    tDevLoginParam p = login_record("NVR-NOCLASS", fake.ip(), fake.port(), "admin", "123456");
    tNVRDev* dev = nullptr;
    ASSERT_EQ(0, nvr_dev_login(&p, &dev));
    char url[OTA_TEXT_LEN];
    char file[OTA_TEXT_LEN];
    EXPECT_EQ(OTA_RESULT_NO_DEVICE_CLASS, nvr_dev_ota_download_file(dev, url, file));
    EXPECT_TRUE(server_->requests().empty());
    EXPECT_EQ(0, nvr_dev_logout(dev));
}

// The camera's firmware information comes from its RTSP session; the update hands the
// address found to the camera, and a failed query hands nothing and says it failed.
class CameraOtaTest : public OtaQueryTest {
protected:
    void SetUp() override
    {
        OtaQueryTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The camera stays in the test program's own namespace, where the RTSP threads are.
        store_ = std::make_shared<SettingsStore>();
        face_ = std::make_unique<CameraRtspFace>(store_);
        tDevLoginParam p = login_record("CAM-OTA", "127.0.0.1", face_->port());
        ASSERT_EQ(0, ipc_dev_login(&p, &dev_));
        ASSERT_TRUE(vs_test::wait_until([this] { return ipc_dev_get_state(dev_, 0) == IPC_DEV_STATE_CONNECTED; }));
    }

    void TearDown() override
    {
        OtaQueryTest::TearDown();
        if (dev_) {
            ipc_dev_logout(dev_);
        }
        face_.reset();
    }

    std::shared_ptr<SettingsStore> store_;
    std::unique_ptr<CameraRtspFace> face_;
    tIPCDev* dev_ = nullptr;
};

TEST_F(CameraOtaTest, UpdateHandsTheFoundAddressToTheCamera)
{
    serve({{ScriptedHttpServer::with_length(kUrlBody), {}}, {ScriptedHttpServer::with_length(kTokenBody), {}}});
    EXPECT_EQ(OTA_RESULT_OK, ipc_dev_ota_update(dev_));
    auto requests = server_->requests();
    ASSERT_EQ(2u, requests.size());
    EXPECT_EQ(request_line("/otaUpgradeService/queryOtaInfo?devclass=ipc&cpu=hi3516ev300&flash=nor16m&version=5.2.1"
                           "&compiledate=2024-05-01&customer=std&sensor=imx307&devtype=B2&upgrade_time=30"),
              requests[0]);
    EXPECT_EQ(kUrl, store_->value("otaUpgradeUrl", "url"));
}

TEST_F(CameraOtaTest, FailedQueryIsAFailureAndSendsNothing)
{
    struct Case {
        const char* what;
        bool refuse_information;
        std::vector<Answer> script;
        bool server;
        int result;
    } cases[] = {
        {"server unreachable", false, {}, false, OTA_RESULT_FAILED},
        {"latest version", false,
         {{ScriptedHttpServer::with_length(R"({"msg":"current version is latest version"})"), {}}}, true,
         OTA_RESULT_LATEST},
        {"camera refuses its firmware information", true, {}, true, OTA_RESULT_NO_DEVICE_CLASS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        store_->refuse("otainfocfg", c.refuse_information);
        if (c.server) {
            serve(c.script);
        } else {
            scope_ = std::make_unique<NetNamespace::Scope>(*ns_);
        }
        size_t before = store_->commandCount();
        EXPECT_EQ(c.result, ipc_dev_ota_update(dev_));
        for (size_t i = before; i < store_->commands().size(); ++i) {
            EXPECT_EQ(std::string::npos, store_->commands()[i].find("otaUpgradeUrl")) << store_->commands()[i];
        }
        server_.reset();
        scope_.reset();
    }
    EXPECT_EQ(OTA_RESULT_NO_DEVICE, ipc_dev_ota_update(nullptr));
}

// The download token goes to the camera whole. No log line shows it: not the address the
// query found, not the command that hands it over, not the failure to hand over an address
// that no command can carry (a quote would end its text), not a token refused as too short,
// not one in an address the query refuses.
TEST_F(CameraOtaTest, TheDownloadTokenReachesTheCameraButNoLogLine)
{
    LogCatcher log("ota-query-test");
    ASSERT_TRUE(log.ok());
    const Answer token = {ScriptedHttpServer::with_length(kTokenBody), {}};
    serve({{ScriptedHttpServer::with_length(kUrlBody), {}}, token});
    EXPECT_EQ(OTA_RESULT_OK, ipc_dev_ota_update(dev_));
    EXPECT_EQ(kUrl, store_->value("otaUpgradeUrl", "url"));
    serve({{ScriptedHttpServer::with_length(url_body("http://dl.example.com/fw/get?id='9'&fileName=fw.bin")), {}},
           token});
    EXPECT_EQ(OTA_RESULT_FAILED, ipc_dev_ota_update(dev_));
    serve({{ScriptedHttpServer::with_length(kUrlBody), {}},
           {ScriptedHttpServer::with_length(R"({"code":0,"token":"Z9"})"), {}}});
    EXPECT_EQ(OTA_RESULT_BAD_ANSWER, ipc_dev_ota_update(dev_));
    serve({{ScriptedHttpServer::with_length(url_body("http://dl.example.com/fw/get?id=9&token=Srv-tk")), {}}});
    EXPECT_EQ(OTA_RESULT_BAD_ANSWER, ipc_dev_ota_update(dev_));

    const std::string shown = "http://dl.example.com/fw/get?id=9&fileName=nvr-3.5.0.bin&token=******";
    for (const std::string& text :
         {"url:" + shown + ", fileName:nvr-3.5.0.bin", "set cmd:otaUpgradeUrl -act set -url '" + shown + "'",
          std::string("IPC_CONF_SET_OTA_UPDATE error! urlBuf:http://dl.example.com/fw/get?id='9'&fileName=fw.bin"
                      "&token=******"),
          std::string("ota token error! tokenBuf:******"),
          std::string("urlBuf parse error!urlBuf:http://dl.example.com/fw/get?id=9&token=******")})
        EXPECT_TRUE(log.wait_contains(text)) << text;
    for (const std::string& line : log.lines()) {
        EXPECT_EQ(std::string::npos, line.find("tk-123")) << line;
        EXPECT_EQ(std::string::npos, line.find("Z9")) << line;
        EXPECT_EQ(std::string::npos, line.find("Srv-tk")) << line;
    }
}

}  // namespace
}  // namespace vs::test
