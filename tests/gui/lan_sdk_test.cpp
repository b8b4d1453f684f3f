// The program's SDK interface over the real SDK, from the PC of the test LAN: a camera's
// login with VXP text inside its session, an NVR's login with its configuration commands,
// the one-shot sender's results as the dialogs read them, and a start-up that cannot
// happen reported as such.
#include <QtTest>

#include <cstring>
#include <memory>
#include <mutex>

#include "descriptor_limit.h"
#include "lan_fixture.h"
#include "protocol_face.h"
#include "rtsp_face.h"
#include "try_checks.h"

using namespace vs::test;

namespace {

const char kNvrId[] = "NVR2001";
const char kNvrIp[] = "192.168.1.31";
constexpr int kNvrPort = 8000;
constexpr int kNvrInfoCommand = 97;
constexpr int kNvrInfoBytes = 136;
constexpr int kNvrRebootCommand = 203;

// A camera's answer to VXP text that the test changes between sends.
class SettableReply : public VxpResponder {
public:
    std::string answer(const std::string &) override {
        std::lock_guard<std::mutex> hold(lock_);
        return reply_;
    }
    void Set(const std::string &reply) {
        std::lock_guard<std::mutex> hold(lock_);
        reply_ = reply;
    }

private:
    std::mutex lock_;
    std::string reply_;
};

tDevLoginInfo LoginRecord(int devType, const char *id, const char *ip, int port, int channel = -1) {
    tDevLoginInfo info{};
    info.linkMode = LINK_MODE_LAN;
    info.devType = devType;
    info.port = port;
    info.channel = channel;
    snprintf(info.devId, sizeof info.devId, "%s", id);
    snprintf(info.ip, sizeof info.ip, "%s", ip);
    snprintf(info.user, sizeof info.user, "admin");
    snprintf(info.password, sizeof info.password, "123456");
    return info;
}

}  // namespace

class LanSdkTest : public QObject {
    Q_OBJECT

private slots:
    void cameraLoginCarriesVxpTextInItsSession();
    void nvrLoginAnswersConfigurationCommands();
    void oneShotResultsReadAsTheDialogsCodes();
    void aStartThatCannotHappenIsReported();

private:
    std::unique_ptr<GuiLan> StartedSite(std::vector<FakeCamera> cameras = {}) {
        auto site = std::make_unique<GuiLan>(std::move(cameras),
                                             std::vector<FakeNvr>{FakeNvr::standard(kNvrId, kNvrIp)});
        if (site->sdk.Init() != 0)
            return nullptr;
        return site;
    }
};

void LanSdkTest::cameraLoginCarriesVxpTextInItsSession() {
    VS_GUI_REQUIRE_NETNS();
    auto site = StartedSite();
    QVERIFY(site);
    auto reply = std::make_shared<SettableReply>();
    CameraRtspFace camera(reply);  // on the PC's loopback
    QVERIFY(camera.port() > 0);

    // The login completes a camera's record with channel -1 in its own copy only.
    const tDevLoginInfo info = LoginRecord(DEV_TYPE_IPC, "IPC1001", "127.0.0.1", camera.port(), 7);
    SdkDevice *device = site->sdk.Login(info);
    QVERIFY(device != nullptr);
    QCOMPARE(info.channel, 7);
    VS_TRY_COMPARE(site->sdk.GetState(device), static_cast<int>(DEVICE_STATE_ONLINE));

    struct Case {
        const char *answer;
        int result;
    };
    const Case cases[] = {
        {"[Success]sim4gen=1;", 1},
        {"[Error]", -1},
        {"sim4gen=1;", 0},
    };
    for (const Case &c : cases) {
        reply->Set(c.answer);
        QString text;
        QCOMPARE(site->sdk.SendVxpText(device, "sim4g -act list", &text), c.result);
        QCOMPARE(text, QString(c.answer));
    }
    QCOMPARE(camera.commands().size(), size_t(3));
    QCOMPARE(camera.commands().back(), std::string("sim4g -act list"));

    QCOMPARE(site->sdk.Logout(device), 0);
    // The handle is gone with the logout: refused, never touched.
    QCOMPARE(site->sdk.GetState(device), static_cast<int>(DEVICE_STATE_NONE));
    QString text;
    QCOMPARE(site->sdk.SendVxpText(device, "sim4g -act list", &text), -1);
    QCOMPARE(camera.commands().size(), size_t(3));
    site->sdk.UnInit();
}

void LanSdkTest::nvrLoginAnswersConfigurationCommands() {
    VS_GUI_REQUIRE_NETNS();
    auto site = StartedSite();
    QVERIFY(site);
    FakeNvrProtocol::Options options;
    options.listen_ip = kNvrIp;
    options.listen_port = kNvrPort;
    options.online = 1;
    options.p2p_id = "P2P-NVR-2001";
    std::unique_ptr<FakeNvrProtocol> nvr;
    site->lan.lan.run([&] { nvr = std::make_unique<FakeNvrProtocol>(options); });
    QCOMPARE(nvr->port(), kNvrPort);

    SdkDevice *device = site->sdk.Login(LoginRecord(DEV_TYPE_NVR, kNvrId, kNvrIp, kNvrPort));
    QVERIFY(device != nullptr);
    QCOMPARE(site->sdk.GetState(device), static_cast<int>(DEVICE_STATE_ONLINE));

    QByteArray out(kNvrInfoBytes, '\0');
    QCOMPARE(site->sdk.NvrConfigGet(device, kNvrInfoCommand, QByteArray(), &out), 0);
    int32_t online = 0;
    memcpy(&online, out.constData() + 4, sizeof online);
    QCOMPARE(online, 1);
    QCOMPARE(QByteArray(out.constData() + 8), QByteArray("P2P-NVR-2001"));

    const int32_t reboot = 1;
    QCOMPARE(site->sdk.NvrConfigSet(device, kNvrRebootCommand,
                                    QByteArray(reinterpret_cast<const char *>(&reboot), sizeof reboot)),
             0);
    const std::vector<NvrRequest> reboots = nvr->requests_of(kNvrRebootCommand);
    QCOMPARE(reboots.size(), size_t(1));
    QCOMPARE(reboots[0].body, std::vector<uint8_t>({1, 0, 0, 0}));

    // An NVR has no VXP text channel: refused, with an empty reply.
    QString text = "old";
    QCOMPARE(site->sdk.SendVxpText(device, "sysctrl -act list", &text), -2);
    QVERIFY(text.isEmpty());
    QCOMPARE(site->sdk.Logout(device), 0);
    QByteArray after(kNvrInfoBytes, '\0');
    QCOMPARE(site->sdk.NvrConfigGet(device, kNvrInfoCommand, QByteArray(), &after), -1);
    site->sdk.UnInit();
}

// The sender's own codes come back unchanged, and VxpDialogResult gives the codes the
// dialogs test: a refusal never reads as success, and nothing sent never as no answer.
void LanSdkTest::oneShotResultsReadAsTheDialogsCodes() {
    VS_GUI_REQUIRE_NETNS();
    FakeCamera refusing = FakeCamera::wired("IPC1002", "192.168.1.22");
    refusing.responder = std::make_shared<FixedVxpResponder>("[Error]");
    FakeCamera empty = FakeCamera::wired("IPC1003", "192.168.1.23");
    empty.empty_vxp_reply = true;
    auto site = StartedSite({FakeCamera::wired("IPC1001", "192.168.1.21"), refusing, empty});
    QVERIFY(site);
    struct Case {
        const char *id;
        const char *ip;
        int sent;
        int dialog;
    };
    const Case cases[] = {
        {"IPC1001", "192.168.1.21", VXP_RESULT_SUCCESS, VXP_DIALOG_SUCCESS},
        {"IPC1002", "192.168.1.22", VXP_RESULT_ERROR, VXP_DIALOG_ERROR},
        {"IPC1003", "192.168.1.23", VXP_RESULT_EMPTY, VXP_DIALOG_EMPTY},
        {"IPC9999", "192.168.1.29", VXP_RESULT_NONE, VXP_DIALOG_NONE},
        {"IPC#1", "192.168.1.21", VXP_RESULT_BAD_REQUEST, VXP_DIALOG_NOT_SENT},
    };
    for (const Case &c : cases) {
        QString reply;
        const int sent = site->sdk.SendVxpCommand(c.id, c.ip, "sysctrl -act list", &reply);
        QCOMPARE(sent, c.sent);
        QCOMPARE(DeviceSdk::VxpDialogResult(sent), c.dialog);
    }
    QCOMPARE(site->cameras.vxp_commands("IPC1002"), std::vector<std::string>({"sysctrl -act list"}));
    site->sdk.UnInit();
}

// With no descriptor left for the layers' threads and sockets the SDK cannot start: Init
// says so and leaves nothing running. Once descriptors are there again it starts.
void LanSdkTest::aStartThatCannotHappenIsReported() {
    VexDeviceSdk sdk;
    int started = 0;
    {
        DescriptorLimit none;
        QVERIFY(none.ok());
        started = sdk.Init();
    }
    QCOMPARE(started, -1);
    QCOMPARE(sdk.UnInit(), 1);  // nothing was left running

    QCOMPARE(sdk.Init(), 0);
    QCOMPARE(sdk.Init(), 1);
    QCOMPARE(sdk.UnInit(), 0);
}

QTEST_MAIN(LanSdkTest)
#include "lan_sdk_test.moc"
