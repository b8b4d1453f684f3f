// The IP settings dialog over the scripted SDK: the text check and the numbering of the
// selected devices (which addresses each device gets, which are refused and with which
// tip), the commands cameras and NVRs receive, what each outcome stores and logs, the
// hidden switch rows of an NVR-first selection, the keys, the factory and the look.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "dialog_kit.h"
#include "event_limit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qvexdialogfactory.h"
#include "qvexipsetdialog.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

const int kCamera = 0;
const int kSecondFamily = 4;
const int kNvr = 2;
const int kOnvif = 3;

// A device as the store holds it after a search and the detail fetch.
tVBatchInformation Device(int n, int kind, const QString &ip = QString()) {
    tVBatchInformation device = DeviceRecord(QString("D%1").arg(n), ip.isEmpty() ? QString("10.9.7.%1").arg(n) : ip, kind);
    device.sMask = "255.255.255.0";
    device.sGateway = "10.9.7.1";
    device.nDHCP = 0;
    device.nIPAdaptive = 1;
    return device;
}

QList<tVBatchInformation> Devices(const QList<int> &kinds) {
    QList<tVBatchInformation> devices;
    for (int i = 0; i < kinds.size(); ++i)
        devices << Device(i + 1, kinds.at(i));
    return devices;
}

void Type(QWidget *dialog, const QString &gateway, const QString &mask, const QString &ip) {
    dialog->findChild<QLineEdit *>("lineEdit_Gate")->setText(gateway);
    dialog->findChild<QLineEdit *>("lineEdit_Mask")->setText(mask);
    dialog->findChild<QLineEdit *>("lineEdit_IP")->setText(ip);
}

// Every command the devices were sent, as "ID: text" for cameras and "NVR: text" for the
// multicast NVR commands, in order.
QStringList Sent(const FakeDeviceSdk &sdk) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls()) {
        if (call.operation == "SendVxpCommand")
            sent << call.deviceId + ": " + call.detail;
        else if (call.operation == "SendNvrCommand")
            sent << "NVR: " + call.detail;
    }
    return sent;
}

QString CameraCommand(const QString &ip, const QString &mask, const QString &gateway, const QString &switches) {
    return QString("ethcfg -act set -ethip %1 -ethmask %2 -ethgw %3").arg(ip, mask, gateway) + switches;
}

QStringList Tips(const QSignalSpy &spy) {
    QStringList tips;
    for (const QList<QVariant> &arguments : spy)
        tips << arguments.at(0).toString();
    return tips;
}

const char kInconsistent[] = "The ip address is inconsistent with the gateway";
const char kBadIp[] = "Please enter the correct IP address";
const char kFullIp[] = "Please enter the full IP address";
const char kBadGateway[] = "Please enter the correct gataway address";
const char kBadMask[] = "Please enter the correct mask address";

}  // namespace

Q_DECLARE_METATYPE(QList<int>)

class IPSetDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void numberingAndTextCheck_data();
    void numberingAndTextCheck();
    void getNextIP_data();
    void getNextIP();
    void formStartsFromTheFirstRecord();
    void eachDeviceReportsItsOwnOutcome();
    void anNvrSendThatFailsIsAFailure();
    void nvrFirstHidesAndKeepsTheCamerasSwitches();
    void keys_data();
    void keys();
    void factoryShowsTheTipsAndOpensCentred();
    void screenshots();
    void chineseTexts();

private:
    std::unique_ptr<TestResources> resources_;
};

// One row: what the installer types for a selection of device kinds, and which address each
// device is sent ("" for none), with the mask and gateway as they go out, the tips shown
// and whether the dialog closed.
void IPSetDialogTest::numberingAndTextCheck_data() {
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("kinds");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QString>("sentMask");
    QTest::addColumn<QString>("sentGateway");
    QTest::addColumn<QStringList>("tips");
    QTest::addColumn<bool>("closes");
    const QString m24 = "255.255.255.0";
    const QList<int> fourCameras = {kCamera, kCamera, kSecondFamily, kCamera};
    const QList<int> threeCameras = {kCamera, kCamera, kCamera};

    QTest::newRow("consecutive addresses")
        << "10.9.0.1" << m24 << "10.9.0.20" << threeCameras << QStringList{"10.9.0.20", "10.9.0.21", "10.9.0.22"}
        << m24 << "10.9.0.1" << QStringList() << true;
    QTest::newRow("carry: the broadcast is skipped, the next network refused once")
        << "192.168.1.1" << m24 << "192.168.1.254" << fourCameras << QStringList{"192.168.1.254", "", "", ""} << m24
        << "192.168.1.1" << QStringList{kInconsistent} << true;
    QTest::newRow("the gateway's own address is skipped")
        << "10.9.0.21" << m24 << "10.9.0.20" << threeCameras << QStringList{"10.9.0.20", "10.9.0.22", "10.9.0.23"}
        << m24 << "10.9.0.21" << QStringList() << true;
    QTest::newRow("x.y.255.255 is a broadcast address")
        << "10.9.255.1" << m24 << "10.9.255.255" << QList<int>{kCamera} << QStringList{""} << "" << ""
        << QStringList{kBadIp} << false;
    QTest::newRow("x.y.255.255 is the /16 broadcast too")
        << "10.9.0.1" << "255.255.0.0" << "10.9.255.255" << QList<int>{kCamera} << QStringList{""} << "" << ""
        << QStringList{kBadIp} << false;
    QTest::newRow(".0 is the /24 network address")
        << "192.168.1.1" << m24 << "192.168.1.0" << threeCameras << QStringList{"", "", ""} << "" << ""
        << QStringList{kBadIp} << false;
    QTest::newRow(".0 is a host address of a /16, numbering runs past .255")
        << "192.168.0.1" << "255.255.0.0" << "192.168.1.0" << threeCameras
        << QStringList{"192.168.1.0", "192.168.1.1", "192.168.1.2"} << "255.255.0.0" << "192.168.0.1" << QStringList()
        << true;
    QTest::newRow("/16 carries into the third part")
        << "172.16.0.1" << "255.255.0.0" << "172.16.3.254" << threeCameras
        << QStringList{"172.16.3.254", "172.16.3.255", "172.16.4.0"} << "255.255.0.0" << "172.16.0.1" << QStringList()
        << true;
    QTest::newRow("/25 upper half ends before its broadcast")
        << "10.9.0.129" << "255.255.255.128" << "10.9.0.253" << threeCameras << QStringList{"10.9.0.253", "10.9.0.254", ""}
        << "255.255.255.128" << "10.9.0.129" << QStringList{kInconsistent} << true;
    QTest::newRow("/25 lower half: .127 is its broadcast, .128 another network")
        << "10.9.0.1" << "255.255.255.128" << "10.9.0.126" << threeCameras << QStringList{"10.9.0.126", "", ""}
        << "255.255.255.128" << "10.9.0.1" << QStringList{kInconsistent} << true;
    QTest::newRow("/25: an address of the other half is refused")
        << "10.9.0.1" << "255.255.255.128" << "10.9.0.130" << QList<int>{kCamera} << QStringList{""} << "" << ""
        << QStringList{kInconsistent} << false;
    QTest::newRow("leading zeros read as decimal and sent without them")
        << "192.168.001.001" << "255.255.255.000" << "192.168.001.010" << QList<int>{kCamera, kCamera}
        << QStringList{"192.168.1.10", "192.168.1.11"} << m24 << "192.168.1.1" << QStringList() << true;
    QTest::newRow("leading zeros compared by value, not as text")
        << "192.168.1.1" << m24 << "192.168.001.008" << QList<int>{kCamera} << QStringList{"192.168.1.8"} << m24
        << "192.168.1.1" << QStringList() << true;
    QTest::newRow("blanks around the texts")
        << " 10.9.0.1 " << " 255.255.255.0" << "10.9.0.20 " << QList<int>{kCamera} << QStringList{"10.9.0.20"} << m24
        << "10.9.0.1" << QStringList() << true;
    QTest::newRow("empty gateway") << "" << m24 << "10.9.0.20" << QList<int>{kCamera} << QStringList{""} << "" << ""
                                   << QStringList{kBadGateway} << false;
    QTest::newRow("empty mask") << "10.9.0.1" << "" << "10.9.0.20" << QList<int>{kCamera} << QStringList{""} << ""
                                << "" << QStringList{kBadMask} << false;
    QTest::newRow("mask that is not contiguous")
        << "10.9.0.1" << "255.0.255.0" << "10.9.0.20" << QList<int>{kCamera} << QStringList{""} << "" << ""
        << QStringList{kBadMask} << false;
    QTest::newRow("mask that leaves no host")
        << "10.9.0.1" << "255.255.255.255" << "10.9.0.1" << QList<int>{kCamera} << QStringList{""} << "" << ""
        << QStringList{kBadMask} << false;
    QTest::newRow("gateway that is its network's address")
        << "10.9.0.0" << m24 << "10.9.0.20" << QList<int>{kCamera} << QStringList{""} << "" << ""
        << QStringList{kBadGateway} << false;
    QTest::newRow("gateway part out of range")
        << "10.9.0.256" << m24 << "10.9.0.20" << QList<int>{kCamera} << QStringList{""} << "" << ""
        << QStringList{kBadGateway} << false;
    QTest::newRow("address part out of range")
        << "10.9.0.1" << m24 << "10.9.0.300" << QList<int>{kCamera} << QStringList{""} << "" << ""
        << QStringList{kBadIp} << false;
    QTest::newRow("the gateway's address typed") << "10.9.0.1" << m24 << "10.9.0.1" << QList<int>{kCamera}
                                                 << QStringList{""} << "" << "" << QStringList{kBadIp} << false;
    QTest::newRow("another network typed") << "10.9.0.1" << m24 << "10.9.1.20" << QList<int>{kCamera}
                                           << QStringList{""} << "" << "" << QStringList{kInconsistent} << false;
    QTest::newRow("three parts") << "10.9.0.1" << m24 << "10.9.0" << QList<int>{kCamera} << QStringList{""} << "" << ""
                                 << QStringList{kFullIp} << false;
    QTest::newRow("fourth part empty") << "10.9.0.1" << m24 << "10.9.0." << QList<int>{kCamera} << QStringList{""}
                                       << "" << "" << QStringList{kFullIp} << false;
    QTest::newRow("five parts") << "192.168.1.1" << m24 << "192.168.1.1.1" << QList<int>{kCamera} << QStringList{""}
                                << "" << "" << QStringList{kBadIp} << false;
    QTest::newRow("letters at the end") << "10.9.0.1" << m24 << "10.9.0.2a" << QList<int>{kCamera} << QStringList{""}
                                        << "" << "" << QStringList{kBadIp} << false;
    QTest::newRow("letters inside") << "10.9.0.1" << m24 << "10.x.0.20" << QList<int>{kCamera} << QStringList{""} << ""
                                    << "" << QStringList{kBadIp} << false;
    QTest::newRow("Chinese text") << "10.9.0.1" << m24 << QString::fromUtf8("十.9.0.20") << QList<int>{kCamera}
                                  << QStringList{""} << "" << "" << QStringList{kBadIp} << false;
    QTest::newRow("empty address") << "10.9.0.1" << m24 << "" << QList<int>{kCamera} << QStringList{""} << "" << ""
                                   << QStringList{kFullIp} << false;
    QTest::newRow("ONVIF and unknown devices take no address")
        << "10.9.0.1" << m24 << "10.9.0.20" << QList<int>{kCamera, kOnvif, -1, kCamera}
        << QStringList{"10.9.0.20", "", "", "10.9.0.21"} << m24 << "10.9.0.1" << QStringList() << true;
    QTest::newRow("NVR first, cameras after it")
        << "10.9.0.1" << m24 << "10.9.0.30" << QList<int>{kNvr, kCamera, kSecondFamily}
        << QStringList{"10.9.0.30", "10.9.0.31", "10.9.0.32"} << m24 << "10.9.0.1" << QStringList() << true;
}

void IPSetDialogTest::numberingAndTextCheck() {
    QFETCH(QString, gateway);
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QList<int>, kinds);
    QFETCH(QStringList, addresses);
    QFETCH(QString, sentMask);
    QFETCH(QString, sentGateway);
    QFETCH(QStringList, tips);
    QFETCH(bool, closes);
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = Devices(kinds);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());

    QPointer<QVexIPSetDialog> dialog = new QVexIPSetDialog(devices);
    QSignalSpy tipSpy(dialog.data(), &QVexSettingDialog::SendTip);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    Type(dialog, gateway, mask, typed);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);

    // Switches go along only when the first device is a camera (both from its record: DHCP
    // off, IP adaptation on).
    const QString switches = kinds.first() == kNvr ? QString() : QString(" -ethdhcp 0 -ipadaen 1");
    QStringList expected;
    for (int i = 0; i < devices.size(); ++i) {
        if (addresses.at(i).isEmpty())
            continue;
        const tVBatchInformation &d = devices.at(i);
        expected << (d.eDevicetype == kNvr
                         ? QString("NVR: METHOD ID=%1#CMD=SETIP#PARAM=%2,%3,%4#").arg(d.sDeviceID, addresses.at(i), sentMask,
                                                                                      sentGateway)
                         : d.sDeviceID + ": " + CameraCommand(addresses.at(i), sentMask, sentGateway, switches));
    }
    QCOMPARE(Sent(sdk), expected);
    QCOMPARE(Tips(tipSpy), tips);
    QCOMPARE(!dialog->isVisible(), closes);
    // A device given no address keeps its record and gets no status.
    for (int i = 0; i < devices.size(); ++i) {
        const tVBatchInformation stored = StoredDevice(devices.at(i).sDeviceID);
        if (addresses.at(i).isEmpty() || devices.at(i).eDevicetype == kNvr)
            QCOMPARE(stored.sIP, devices.at(i).sIP);
        else
            QCOMPARE(stored.sIP, addresses.at(i));
        if (addresses.at(i).isEmpty())
            QCOMPARE(stored.sStatus, QString());
    }
    if (!closes) {
        // The dialog keeps what was typed for the installer to correct.
        QCOMPARE(dialog->findChild<QLineEdit *>("lineEdit_IP")->text(), typed);
        QTest::keyClick(dialog, Qt::Key_Escape);
    }
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void IPSetDialogTest::getNextIP_data() {
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("tip");
    QTest::newRow("next host") << "10.9.0.1" << "255.255.255.0" << "10.9.0.20" << "10.9.0.21" << "";
    QTest::newRow("leading zeros") << "10.9.0.1" << "255.255.255.0" << "010.009.000.020" << "10.9.0.21" << "";
    QTest::newRow("over the gateway") << "10.9.0.21" << "255.255.255.0" << "10.9.0.20" << "10.9.0.22" << "";
    QTest::newRow("none after .254") << "10.9.0.1" << "255.255.255.0" << "10.9.0.254" << "" << kInconsistent;
    QTest::newRow("/16 carry") << "10.9.0.1" << "255.255.0.0" << "10.9.0.255" << "10.9.1.0" << "";
    QTest::newRow("none after the last /16 host") << "10.9.0.1" << "255.255.0.0" << "10.9.255.254" << "" << kInconsistent;
    QTest::newRow("the top of the address space")
        << "255.255.255.1" << "255.255.255.0" << "255.255.255.254" << "" << kInconsistent;
    QTest::newRow("refused text") << "10.9.0.1" << "255.255.255.0" << "10.9.0" << "" << kFullIp;
    QTest::newRow("refused gateway") << "" << "255.255.255.0" << "10.9.0.20" << "" << kBadGateway;
}

void IPSetDialogTest::getNextIP() {
    QFETCH(QString, gateway);
    QFETCH(QString, mask);
    QFETCH(QString, ip);
    QFETCH(QString, next);
    QFETCH(QString, tip);
    FakeDeviceSdk sdk;
    AppSdkScope scope(&sdk);
    QVexIPSetDialog dialog({Device(1, kCamera)});
    QSignalSpy tips(&dialog, &QVexSettingDialog::SendTip);
    Type(&dialog, gateway, mask, "10.9.0.20");
    QCOMPARE(dialog.GetNextIP(ip), next);
    QCOMPARE(Tips(tips), tip.isEmpty() ? QStringList() : QStringList{tip});
    QVERIFY(sdk.Calls().isEmpty());
}

void IPSetDialogTest::formStartsFromTheFirstRecord() {
    FakeDeviceSdk sdk;
    AppSdkScope scope(&sdk);
    struct Case {
        int dhcp, adaptive;
        bool dhcpOpen, adaptiveOpen;
    };
    for (const Case &c : {Case{1, 0, true, false}, Case{0, 1, false, true}, Case{-1, -1, false, false}}) {
        tVBatchInformation first = Device(1, kSecondFamily, "192.168.1.64");
        first.sMask = "255.255.0.0";
        first.sGateway = "192.168.0.1";
        first.nDHCP = c.dhcp;
        first.nIPAdaptive = c.adaptive;
        tVBatchInformation second = Device(2, kCamera);
        second.nDHCP = 1 - c.dhcp;
        QVexIPSetDialog dialog({first, second});
        QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_IP")->text(), QString("192.168.1.64"));
        QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_Mask")->text(), QString("255.255.0.0"));
        QCOMPARE(dialog.findChild<QLineEdit *>("lineEdit_Gate")->text(), QString("192.168.0.1"));
        QCOMPARE(dialog.findChild<QRadioButton *>("radioButton_DHCP_Open")->isChecked(), c.dhcpOpen);
        QCOMPARE(dialog.findChild<QRadioButton *>("radioButton_DHCP_Close")->isChecked(), !c.dhcpOpen);
        QCOMPARE(dialog.findChild<QRadioButton *>("radioButton_IP_Open")->isChecked(), c.adaptiveOpen);
        QCOMPARE(dialog.findChild<QRadioButton *>("radioButton_IP_Close")->isChecked(), !c.adaptiveOpen);
    }
    // Each pair excludes only its own partner.
    QVexIPSetDialog dialog({Device(1, kCamera)});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventLimitMs));
    QTest::mouseClick(dialog.findChild<QRadioButton *>("radioButton_DHCP_Open"), Qt::LeftButton);
    QVERIFY(dialog.findChild<QRadioButton *>("radioButton_DHCP_Open")->isChecked());
    QVERIFY(!dialog.findChild<QRadioButton *>("radioButton_DHCP_Close")->isChecked());
    QVERIFY(dialog.findChild<QRadioButton *>("radioButton_IP_Open")->isChecked());
    QTest::mouseClick(dialog.findChild<QRadioButton *>("radioButton_IP_Close"), Qt::LeftButton);
    QVERIFY(!dialog.findChild<QRadioButton *>("radioButton_IP_Open")->isChecked());
    QVERIFY(dialog.findChild<QRadioButton *>("radioButton_DHCP_Open")->isChecked());
    QVERIFY(sdk.Calls().isEmpty());
}

// A camera that confirms, an NVR, a camera that refuses and one that is silent: each gets its
// own status and log line; only a confirmed camera's record takes the new settings, and the
// NVR's record keeps its address until a search finds it at the new one.
void IPSetDialogTest::eachDeviceReportsItsOwnOutcome() {
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("D1", "", {"[Success]", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("D3", "", {"[Error]", VXP_RESULT_ERROR});
    const QList<tVBatchInformation> devices = Devices({kCamera, kNvr, kSecondFamily, kCamera});
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexIPSetDialog> dialog = new QVexIPSetDialog(devices);
    Type(dialog, "10.9.0.1", "255.255.255.0", "10.9.0.20");
    dialog->findChild<QRadioButton *>("radioButton_DHCP_Open")->setChecked(true);
    dialog->findChild<QRadioButton *>("radioButton_IP_Close")->setChecked(true);
    dialog->OnButtonAffirm();

    const QString switches = " -ethdhcp 1 -ipadaen 0";
    QCOMPARE(Sent(sdk), QStringList({"D1: " + CameraCommand("10.9.0.20", "255.255.255.0", "10.9.0.1", switches),
                                     "NVR: METHOD ID=D2#CMD=SETIP#PARAM=10.9.0.21,255.255.255.0,10.9.0.1#",
                                     "D3: " + CameraCommand("10.9.0.22", "255.255.255.0", "10.9.0.1", switches),
                                     "D4: " + CameraCommand("10.9.0.23", "255.255.255.0", "10.9.0.1", switches)}));
    // Each camera's command leaves by the adapter that reaches the camera's current address.
    QStringList adapters;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        adapters << call.address;
    QCOMPARE(adapters, QStringList({"10.9.7.1", "10.9.7.3", "10.9.7.4"}));

    QCOMPARE(runtime.log().lines(), QStringList({"Modify Ethernet information successfully(10.9.0.20)",
                                                 "IP address change sent(10.9.0.21)",
                                                 "Failed to modify Ethernet information(10.9.0.22)",
                                                 "Failed to modify Ethernet information(10.9.0.23)"}));
    const tVBatchInformation d1 = StoredDevice("D1");
    QCOMPARE(d1.sStatus, QString("IP address changed successfully"));
    QCOMPARE(d1.sIP, QString("10.9.0.20"));
    QCOMPARE(d1.sMask, QString("255.255.255.0"));
    QCOMPARE(d1.sGateway, QString("10.9.0.1"));
    QCOMPARE(d1.nDHCP, 1);
    QCOMPARE(d1.nIPAdaptive, 0);
    const tVBatchInformation d2 = StoredDevice("D2");
    QCOMPARE(d2.sStatus, QString("IP address change sent"));
    QCOMPARE(d2.sIP, QString("10.9.7.2"));
    QCOMPARE(d2.sGateway, QString("10.9.7.1"));
    for (const char *failed : {"D3", "D4"}) {
        const tVBatchInformation d = StoredDevice(failed);
        QCOMPARE(d.sStatus, QString("Failed to change IP address"));
        QCOMPARE(d.sIP, devices.at(QString(failed).mid(1).toInt() - 1).sIP);
        QCOMPARE(d.sGateway, QString("10.9.7.1"));
        QCOMPARE(d.nDHCP, 0);
        QCOMPARE(d.nIPAdaptive, 1);
    }
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void IPSetDialogTest::anNvrSendThatFailsIsAFailure() {
    FakeDeviceSdk sdk;
    sdk.SetNvrSendResult(-1);
    const QList<tVBatchInformation> devices = Devices({kNvr});
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexIPSetDialog> dialog = new QVexIPSetDialog(devices);
    Type(dialog, "10.9.0.1", "255.255.255.0", "10.9.0.30");
    dialog->OnButtonAffirm();
    QCOMPARE(StoredStatus("D1"), QString("Failed to change IP address"));
    QCOMPARE(runtime.log().lines(), QStringList({"Failed to modify Ethernet information(10.9.0.30)"}));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// With an NVR first the switch rows are hidden; the cameras after it are readdressed but
// keep their own DHCP and IP adaptation, in the command and in the store.
void IPSetDialogTest::nvrFirstHidesAndKeepsTheCamerasSwitches() {
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = Devices({kNvr, kCamera});
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexIPSetDialog> dialog = new QVexIPSetDialog(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    for (const char *hidden : {"label_DHCP", "radioButton_DHCP_Open", "radioButton_DHCP_Close", "label_IP_adaptive",
                               "radioButton_IP_Open", "radioButton_IP_Close"})
        QVERIFY2(!dialog->findChild<QWidget *>(hidden)->isVisible(), hidden);
    for (const char *shown : {"lineEdit_IP", "lineEdit_Mask", "lineEdit_Gate", "label_IP", "label_Mask", "label_Gate"})
        QVERIFY2(dialog->findChild<QWidget *>(shown)->isVisible(), shown);
    SaveDialogScreenshot(dialog, "ip_set_nvr_first");
    Type(dialog, "10.9.0.1", "255.255.255.0", "10.9.0.30");
    QTest::keyClick(dialog->findChild<QLineEdit *>("lineEdit_IP"), Qt::Key_Return);
    QCOMPARE(Sent(sdk), QStringList({"NVR: METHOD ID=D1#CMD=SETIP#PARAM=10.9.0.30,255.255.255.0,10.9.0.1#",
                                     "D2: ethcfg -act set -ethip 10.9.0.31 -ethmask 255.255.255.0 -ethgw 10.9.0.1"}));
    const tVBatchInformation camera = StoredDevice("D2");
    QCOMPARE(camera.sIP, QString("10.9.0.31"));
    QCOMPARE(camera.nDHCP, 0);
    QCOMPARE(camera.nIPAdaptive, 1);
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

enum class Way { ReturnInAddress, EnterInMask, OkButton, Escape, CancelButton, CloseButton };
Q_DECLARE_METATYPE(Way)

void IPSetDialogTest::keys_data() {
    QTest::addColumn<Way>("way");
    QTest::addColumn<bool>("applies");
    QTest::newRow("Return in the address field") << Way::ReturnInAddress << true;
    QTest::newRow("Enter in the mask field") << Way::EnterInMask << true;
    QTest::newRow("OK") << Way::OkButton << true;
    QTest::newRow("Escape") << Way::Escape << false;
    QTest::newRow("Cancel") << Way::CancelButton << false;
    QTest::newRow("close button") << Way::CloseButton << false;
}

void IPSetDialogTest::keys() {
    QFETCH(Way, way);
    QFETCH(bool, applies);
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = Devices({kCamera});
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexIPSetDialog> dialog = new QVexIPSetDialog(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    Type(dialog, "10.9.0.1", "255.255.255.0", "10.9.0.20");
    switch (way) {
    case Way::ReturnInAddress:
        QTest::keyClick(dialog->findChild<QLineEdit *>("lineEdit_IP"), Qt::Key_Return);
        break;
    case Way::EnterInMask:
        QTest::keyClick(dialog->findChild<QLineEdit *>("lineEdit_Mask"), Qt::Key_Enter);
        break;
    case Way::OkButton:
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        break;
    case Way::Escape:
        QTest::keyClick(dialog->findChild<QLineEdit *>("lineEdit_Gate"), Qt::Key_Escape);
        break;
    case Way::CancelButton:
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Cancel"), Qt::LeftButton);
        break;
    case Way::CloseButton:
        QTest::mouseClick(dialog->findChild<QPushButton *>("Close"), Qt::LeftButton);
        break;
    }
    QCOMPARE(sdk.Calls("SendVxpCommand").size(), applies ? 1 : 0);
    QCOMPARE(StoredStatus("D1"), applies ? QString("IP address changed successfully") : QString());
    QVERIFY(!dialog->isVisible());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// Opened as the main window opens it: centred, frameless, not on top; a refused input shows
// its tip in the program's tip box and leaves the dialog open for the correction.
void IPSetDialogTest::factoryShowsTheTipsAndOpensCentred() {
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = Devices({kCamera});
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QWidget mainWindow;
    QPointer<QWidget> seen;
    QString tipShown;
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QCOMPARE(dialog->metaObject()->className(), "QVexIPSetDialog");
        QCOMPARE(dialog->parentWidget(), &mainWindow);
        QCOMPARE(dialog->pos(), QPoint((1920 - 400) / 2, (1080 - 422) / 2));
        QCOMPARE(dialog->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
                 Qt::FramelessWindowHint | Qt::Dialog);
        Type(dialog, "", "255.255.255.0", "10.9.0.20");
        WhenModal([&](QWidget *tip) {
            const QList<QLabel *> labels = tip->findChildren<QLabel *>();
            for (QLabel *label : labels)
                tipShown += label->text();
            QTest::keyClick(tip, Qt::Key_Escape);
        });
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        Type(dialog, "10.9.0.1", "255.255.255.0", "10.9.0.20");
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    });
    QVexDialogFactory().OpenIPSetDialog(devices, &mainWindow);
    QVERIFY(seen);
    QVERIFY2(tipShown.contains(kBadGateway), qPrintable(tipShown));
    QCOMPARE(StoredStatus("D1"), QString("IP address changed successfully"));
    QVERIFY(GoneAfterDeferredDelete(seen));
}

void IPSetDialogTest::screenshots() {
    FakeDeviceSdk sdk;
    AppSdkScope scope(&sdk);
    tVBatchInformation first = Device(1, kCamera, "192.168.1.64");
    first.sGateway = "192.168.1.1";
    first.nDHCP = 1;
    std::unique_ptr<QVexIPSetDialog> dialog(new QVexIPSetDialog({first}));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    const QImage shot = SaveDialogScreenshot(dialog.get(), "ip_set");
    QCOMPARE(shot.size(), QSize(400, 422));
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    VS_VERIFY_PIXEL(shot, 5, 416, 54, 171, 76);      // the bottom margin
    VS_VERIFY_PIXEL(shot, 394, 200, 54, 171, 76);    // the right margin
    VS_VERIFY_PIXEL(shot, 30, 320, 255, 250, 250);   // the client area below the fields
    VS_VERIFY_PIXEL(shot, 75, 345, 54, 171, 76);     // OK
    VS_VERIFY_PIXEL(shot, 343, 345, 54, 171, 76);    // Cancel
    VS_VERIFY_PIXEL(shot, 383, 18, 255, 255, 255);   // the close button's cross
    // The rows are laid out top to bottom, each label left of its field, nothing cut.
    QWidget *previous = nullptr;
    for (const char *row : {"label_DHCP", "label_IP_adaptive", "label_IP", "label_Mask", "label_Gate"}) {
        auto *label = dialog->findChild<QLabel *>(row);
        QVERIFY(label->width() >= label->sizeHint().width());
        if (previous != nullptr)
            QVERIFY(label->y() > previous->y());
        previous = label;
    }
    // The longest address shows whole: the frame and the text margins take about 8 pixels.
    for (const char *field : {"lineEdit_IP", "lineEdit_Mask", "lineEdit_Gate"}) {
        auto *edit = dialog->findChild<QLineEdit *>(field);
        QVERIFY2(edit->width() >= edit->fontMetrics().horizontalAdvance("255.255.255.255") + 8, field);
    }
    auto *title = dialog->findChild<QLabel *>("label_tip");
    QCOMPARE(title->pos(), QPoint(10, 10));
    QVERIFY(title->height() >= title->fontMetrics().height());
}

void IPSetDialogTest::chineseTexts() {
    QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = Devices({kCamera});
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexIPSetDialog> dialog = new QVexIPSetDialog(devices);
    QSignalSpy tips(dialog.data(), &QVexSettingDialog::SendTip);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QCOMPARE(dialog->findChild<QLabel *>("label_Gate")->text(), QString::fromUtf8("网关"));
    SaveDialogScreenshot(dialog, "ip_set_zh");
    Type(dialog, "10.9.0.1", "255.255.255.0", "10.9.1.20");
    dialog->OnButtonAffirm();
    QCOMPARE(Tips(tips), QStringList({QString::fromUtf8("IP地址与网关不在同一网段")}));
    Type(dialog, "10.9.0.1", "255.255.255.0", "10.9.0.20");
    dialog->OnButtonAffirm();
    QCOMPARE(StoredStatus("D1"), QString::fromUtf8("修改IP地址成功"));
    QCOMPARE(runtime.log().lines(), QStringList({QString::fromUtf8("修改网络信息成功(10.9.0.20)")}));
}

QTEST_MAIN(IPSetDialogTest)
#include "ip_set_dialog_test.moc"
