// The search driver and the heartbeat with the real SDK against fake cameras and a fake
// NVR in their own namespace: a search stores what the devices answered, each camera is
// asked once per beat with the exact datagram (seen on the wire by tshark), and a camera
// that falls silent leaves at its third missed beat.
#include <QtTest>

#include <atomic>
#include <memory>

#include "appevents.h"
#include "device_events.h"
#include "devicestore.h"
#include "lan_capture.h"
#include "lan_fixture.h"
#include "qdevicelist.h"
#include "stored_devices.h"
#include "vxp_responder.h"

using namespace vs::test;

namespace {

// Answers like a camera until told to fall silent.
class SwitchableResponder : public VxpResponder {
public:
    std::string answer(const std::string &) override { return silent ? std::string() : std::string("[Success]"); }
    std::atomic<bool> silent{false};
};

QByteArray AliveDatagram(const QString &id) {
    return "VXPMETHOD * HDS/1.0\r\nID=" + id.toUtf8() + "#VxpCmd=sysctrl -act list#";
}

}  // namespace

class LanHeartbeatTest : public QObject {
    Q_OBJECT

private slots:
    void searchStoresEveryDeviceAndBeatsRemoveTheSilentOne();
};

void LanHeartbeatTest::searchStoresEveryDeviceAndBeatsRemoveTheSilentOne() {
    VS_GUI_REQUIRE_NETNS();
    auto silentOne = std::make_shared<SwitchableResponder>();
    FakeCamera third = FakeCamera::wired("IPC1003", "192.168.1.23");
    third.responder = silentOne;
    GuiLan site({FakeCamera::wired("IPC1001", "192.168.1.21"), FakeCamera::wired("IPC1002", "192.168.1.22"), third},
                {FakeNvr::standard("NVR2001", "192.168.1.31")});
    LanCapture capture(site.lan.lan, "lan0", "udp dst port 8002");
    QVERIFY2(capture.capturing(), qPrintable(capture.error()));

    QCOMPARE(CreateAppEventBus(), 0);
    QCOMPARE(DeviceStore_Create(&site.sdk), 0);
    auto events = std::make_unique<DeviceEventRecorder>();
    tDeviceListTiming beatsOnly;  // the detail fetch would ask the cameras too
    beatsOnly.infoFirstMs = -1;
    auto list = std::make_unique<QDeviceList>(&site.sdk, nullptr, beatsOnly);

    EmitSearch(SEARCH_TYPE_IPC);
    EmitSearch(SEARCH_TYPE_NVR);
    QVERIFY(events->waitFor([](const std::vector<DeviceEvent> &e) {
        return std::count_if(e.begin(), e.end(), [](const DeviceEvent &d) { return d.event == EVENT_DEVICE_ADD; }) == 4;
    }));
    const QList<tVBatchInformation> stored = StoredDevices();
    QCOMPARE(stored.size(), 4);
    for (const tVBatchInformation &d : stored) {
        if (d.eDevicetype == DEV_TYPE_NVR) {
            QCOMPARE(d.sDeviceID, QString("NVR2001"));
            QCOMPARE(d.sIP, QString("192.168.1.31"));
            QCOMPARE(d.sName, QString("NVR-NVR2001"));
            QCOMPARE(d.sMask, QString("255.255.255.0"));
            QCOMPARE(d.sPlatform, QString("V3.4.0 build 20240115"));
            QCOMPARE(d.sGateway, QString("192.168.1.1"));
            QCOMPARE(d.sOnlineTime, QString("1 days 2:3:4"));  // 93784 s
            QCOMPARE(d.nPort, 8000);
            QCOMPARE(d.nChannel, 16);
            continue;
        }
        QCOMPARE(d.eDevicetype, static_cast<int>(DEV_TYPE_IPC));
        const QString n = d.sDeviceID.right(1);
        QCOMPARE(d.sIP, "192.168.1.2" + n);
        QCOMPARE(d.sName, "IPC-" + d.sDeviceID);
        QCOMPARE(d.sMAC, "00-1A-2B-A8-01-" + QString::number(20 + n.toInt(), 16).toUpper());
        QCOMPARE(d.sPlatform, QString("V5.2.1 build 20240301"));
        QCOMPARE(d.sMask, QString("255.255.255.0"));
        QCOMPARE(d.sGateway, QString("192.168.1.1"));
        QCOMPARE(d.sDevType, QString("IPC"));
        QCOMPARE(d.nPort, 554);
        QCOMPARE(d.nNetType, 0);
        QCOMPARE(d.nOffLinNumber, 0);
    }

    // Two beats with every camera answering, then the third camera falls silent.
    QTRY_VERIFY_WITH_TIMEOUT(site.cameras.vxp_commands("IPC1003").size() >= 2, 20000);
    silentOne->silent = true;
    QVERIFY(events->waitFor(
        [](const std::vector<DeviceEvent> &e) {
            return std::any_of(e.begin(), e.end(), [](const DeviceEvent &d) {
                return d.event == EVENT_DEVICE_DEL && d.record.sDeviceID == "IPC1003";
            });
        },
        30000));
    const std::vector<DeviceEvent> removals = events->events(EVENT_DEVICE_DEL);
    QCOMPARE(removals.size(), size_t(1));
    QCOMPARE(removals[0].record.nOffLinNumber, 3);
    list.reset();
    // The removal follows the third multicast at once; tshark reports with a lag.
    QVERIFY(capture.waitFor([](const QVector<CapturedDatagram> &seen) {
        return std::count_if(seen.begin(), seen.end(), [](const CapturedDatagram &d) {
                   return d.payload == AliveDatagram("IPC1003") && d.dst == "230.230.230.230";
               }) >= 3;
    }));
    const QVector<CapturedDatagram> wire = capture.stop();

    // Answering cameras were asked exactly once per beat; the NVR never.
    const size_t beats = site.cameras.vxp_commands("IPC1001").size();
    QVERIFY(beats >= 5);
    for (const char *id : {"IPC1001", "IPC1002"}) {
        const std::vector<std::string> asked = site.cameras.vxp_commands(id);
        QVERIFY(asked.size() + 1 >= beats && asked.size() <= beats + 1);
        for (const std::string &command : asked)
            QCOMPARE(QString::fromStdString(command), QString("sysctrl -act list"));
    }
    // On the wire: the exact datagram, first by broadcast, one beat every 3 s. The silent
    // camera's beats also went to the multicast group once the broadcast got no answer.
    QVector<double> beatTimes;
    int silentMulticasts = 0;
    for (const CapturedDatagram &d : wire) {
        if (d.payload == AliveDatagram("IPC1001") && d.dst == "255.255.255.255")
            beatTimes << d.time;
        if (d.payload == AliveDatagram("IPC1003") && d.dst == "230.230.230.230")
            ++silentMulticasts;
    }
    QVERIFY(beatTimes.size() >= 5);
    QCOMPARE(silentMulticasts, 3);
    QStringList spacing;
    for (int i = 1; i < beatTimes.size(); ++i) {
        const double gap = beatTimes[i] - beatTimes[i - 1];
        spacing << QString::number(gap, 'f', 3);
        QVERIFY2(gap > 2.9, qPrintable(QString("beats %1 s apart").arg(gap)));
    }
    qInfo("beat spacing on the wire (s): %s", qPrintable(spacing.join(' ')));

    events.reset();
    QCOMPARE(DeviceStore_Destroy(), 0);
    QCOMPARE(DeleteAppEventBus(), 0);
}

QTEST_GUILESS_MAIN(LanHeartbeatTest)
#include "lan_heartbeat_test.moc"
