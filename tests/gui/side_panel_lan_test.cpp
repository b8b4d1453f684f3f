// The side panel on the fake LAN: the real SDK in pc, fake cameras with settings stores in
// lan, the window's own search filling the camera table. A camera shown in the panel gets
// exactly the panel's "-act set" texts, its row's status and the log table tell the
// outcome, showing it again shows what it now has, and a camera that stops answering gets
// the failure texts.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <map>
#include <memory>

#include "appevents.h"
#include "appglobal.h"
#include "dialog_kit.h"
#include "dialog_lan.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "table_fixture.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"
#include "window_lookup.h"

using namespace vs::test;

namespace {

const char *const kCamera = "IPC1001";
const char *const kCameraIp = "192.168.1.21";
const char *const kSilent = "IPC1002";
const char *const kSilentIp = "192.168.1.22";

}  // namespace

class SidePanelLanTest : public QObject {
    Q_OBJECT

private slots:
    void setsTheShownCamera();
};

void SidePanelLanTest::setsTheShownCamera() {
    VS_GUI_REQUIRE_NETNS();
    RegisterRecordMetaTypes();
    std::map<std::string, std::shared_ptr<SettingsStore>> stores;
    GuiLan site(CamerasWithStores({{kCamera, kCameraIp}, {kSilent, kSilentIp}}, &stores), {});
    TestResources resources;
    QCOMPARE(g_SettingManage.Load(resources.iniPath()), 0);
    QCOMPARE(InitGlobal(&site.sdk), 0);
    auto window = std::make_unique<VexSeachTool>(&site.sdk);
    window->show();
    QWidget *w = window.get();
    auto *table = Find<QVexBatchTableWidget>(w, "tableWidget_seekIPC");
    VS_TRY_COMPARE(RowIds(*table).size(), 2);
    SettingsStore &camera = *stores.at(kCamera);

    window->RecvSelectDeviceMsg(StoredDevice(kCamera));
    QCOMPARE(Find<QLineEdit>(w, "lineEdit_IP")->text(), QString(kCameraIp));
    // The camera's channel 0 overlays, asked for now or read by the detail fetch.
    QCOMPARE(Find<QLineEdit>(w, "lineEdit_OSD")->text(), QString("Front door"));
    QVERIFY(!Find<QCheckBox>(w, "checkBox_BPS")->isChecked());
    camera.clearCommands();

    const int row = RowIds(*table).indexOf(kCamera);
    const auto apply = [&](const char *button, const QString &status) {
        QTest::mouseClick(Find<QPushButton>(w, button), Qt::LeftButton);
        VS_TRY_COMPARE(CellText(*table, row, BATCH_COLUMN_STATUS), status);
        VS_TRY_VERIFY(LogRows(w).contains(status + "(" + kCameraIp + ")"));
    };
    Find<QCheckBox>(w, "checkBox_BPS")->setChecked(true);
    Find<QRadioButton>(w, "radioButton_BPS_RightBottom")->setChecked(true);
    apply("pushButton_Apply_BPS", "Modify the BPS configuration successfully");
    Find<QLineEdit>(w, "lineEdit_DeviceName")->setText("Gate");
    Find<QLineEdit>(w, "lineEdit_DeviceType")->setText("IPC");
    apply("pushButton_Apply_Device", "Modify device information successfully");
    Find<QRadioButton>(w, "radioButton_HDetect_Open")->setChecked(true);
    Find<QRadioButton>(w, "radioButton_HF_Detect_Close")->setChecked(true);
    apply("pushButton_Apply_Human", "Set the humanoid setting successfully");
    // The address stays (the fake answers on it); the gateway moves.
    Find<QLineEdit>(w, "lineEdit_gateway")->setText("192.168.1.254");
    apply("pushButton_Apply_IP", "Modify Ethernet information successfully");

    std::vector<std::string> sets;
    for (const std::string &command : camera.commands())
        if (command.find("-act set") != std::string::npos)
            sets.push_back(command);
    const std::vector<std::string> expected = {
        "osdcfg -act set -bpsen 1 -bpsleft 1920 -bpstop 1080",
        "version -act set -devname 'Gate' -devtype 'IPC'",
        "humandetectcfg -act set -enable 1 -screenenable 0",
        "ethcfg -act set -ethip 192.168.1.21 -ethmask 255.255.255.0 -ethgw 192.168.1.254",
    };
    QCOMPARE(sets, expected);
    QCOMPARE(camera.value("osdcfg", "bpsen", 0), std::string("1"));
    QCOMPARE(camera.value("version", "devname"), std::string("Gate"));
    QCOMPARE(camera.value("ethcfg", "ethgw"), std::string("192.168.1.254"));

    // Shown again after another camera, the panel holds what the camera now has.
    window->RecvSelectDeviceMsg(StoredDevice(kSilent));
    window->RecvSelectDeviceMsg(StoredDevice(kCamera));
    QVERIFY(Find<QCheckBox>(w, "checkBox_BPS")->isChecked());
    QVERIFY(Find<QRadioButton>(w, "radioButton_BPS_RightBottom")->isChecked());
    QCOMPARE(Find<QLineEdit>(w, "lineEdit_DeviceName")->text(), QString("Gate"));
    QVERIFY(Find<QRadioButton>(w, "radioButton_HDetect_Open")->isChecked());
    QCOMPARE(Find<QLineEdit>(w, "lineEdit_gateway")->text(), QString("192.168.1.254"));

    // A camera that stopped answering: the failure status in its row and the log.
    stores.at(kSilent)->silence();
    window->RecvSelectDeviceMsg(StoredDevice(kSilent));
    const int silentRow = RowIds(*table).indexOf(kSilent);
    QTest::mouseClick(Find<QPushButton>(w, "pushButton_Apply_BPS"), Qt::LeftButton);
    VS_TRY_COMPARE(CellText(*table, silentRow, BATCH_COLUMN_STATUS),
                              QString("Failed to modify BPS configuration"));
    VS_TRY_VERIFY(LogRows(w).contains(QString("Failed to modify BPS configuration(%1)").arg(kSilentIp)));

    window->StopWorkers();
    QCOMPARE(UninitGlobal(), 0);
}

QTEST_MAIN(SidePanelLanTest)
#include "side_panel_lan_test.moc"
