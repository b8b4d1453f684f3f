// The IP settings, scheduled reboot, account and MAC dialogs with the real SDK against the
// fake site on the test LAN: what each camera's settings store receives and lists
// afterwards, the NVR's SETIP datagram as the fake NVR and tshark see it, and what the
// status column and the log say.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "dialog_lan.h"
#include "event_limit.h"
#include "gui_driver.h"
#include "lan_capture.h"
#include "qvexdialogfactory.h"
#include "qvexipsetdialog.h"
#include "qvexmacsettingdialog.h"
#include "qvexmaintaindialog.h"
#include "qvexusersetting.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// Opens the dialogs against simulated cameras and an NVR and checks a change at both ends: the
// commands and values in a camera's settings store, and the stored record and log on the PC side.
// Before each test a new LAN is built and searched, because the dialogs are given the device
// records that the search produced. For a modal dialog the test registers a WhenModal handler,
// then calls the factory, which returns after the handler has closed the dialog. The MAC dialog is
// instead shown directly and watched through signal spies.
const std::vector<DialogLanCamera> kCameras = {
    {"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}, {"IPC1003", "192.168.1.23", 0}};
// The order counts: the address test derives the expected address from the index in this list.
const std::vector<std::string> kCameraIds = {"IPC1001", "IPC1002", "IPC1003"};

// A datagram the fake NVRs ignore, to the port and group of their text commands.
const QByteArray kProbe = "capture probe";

// Sends a single UDP datagram to the NVRs' multicast group. The socket is not bound, so the system
// picks the source port; the capture test tells this datagram from the dialog's by its payload.
void SendToNvrGroup(const QByteArray &payload) {
    const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in group{};
    group.sin_family = AF_INET;
    // The port goes on the wire in network byte order, hence htons. It must be the port named in
    // the capture filter, or the probe would never be seen.
    group.sin_port = htons(10000);
    ::inet_pton(AF_INET, "236.236.236.236", &group.sin_addr);
    ::sendto(s, payload.constData(), payload.size(), 0, reinterpret_cast<const sockaddr *>(&group), sizeof group);
    ::close(s);
}

// Types into the IP settings dialog and presses OK, as the installer does.
void TypeAndConfirm(QWidget *dialog, const QString &ip, const QString &mask, const QString &gateway) {
    // make_pair turns each name into a const char *, so the three pairs share one type, which the
    // braced list needs in order to be looped over.
    for (const auto &field : {std::make_pair("lineEdit_IP", ip), std::make_pair("lineEdit_Mask", mask),
                              std::make_pair("lineEdit_Gate", gateway)}) {
        auto *edit = dialog->findChild<QLineEdit *>(field.first);
        // The field may already hold an address. Selecting it makes the typing replace the old
        // text instead of adding to it.
        edit->selectAll();
        // Typed as key events rather than set with setText(), so the field handles the input as it
        // would from a keyboard.
        QTest::keyClicks(edit, field.second);
    }
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
}

}  // namespace

class NetworkDialogsLanTest : public QObject {
    Q_OBJECT

private slots:
    // QSignalSpy keeps signal arguments by their meta type, so the record type is registered once
    // before any test runs.
    void initTestCase() { qRegisterMetaType<tVBatchInformation>(); }
    void init() {
        VS_GUI_REQUIRE_NETNS();
        resources_ = std::make_unique<TestResources>();
        lan_ = std::make_unique<DialogLan>(kCameras,
                                           std::vector<FakeNvr>{FakeNvr::standard("NVR2001", "192.168.1.31")});
        QVERIFY(lan_->runtime.ok());
        // Without a finished search there would be no records to hand to the dialogs, so a failure
        // here stops the test before it opens one.
        QVERIFY(lan_->searched());
    }
    // Taken down in the reverse of the order in init(): the LAN and its runtime go before the
    // resources they were built on.
    void cleanup() {
        lan_.reset();
        resources_.reset();
    }

    void camerasAndAnNvrAreReaddressed();
    void theRebootScheduleReachesEveryCamera();
    void theAccountIsReadAndWrittenWhateverTheListingOrder();
    void theMacAddressIsSet();

private:
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<DialogLan> lan_;
};

void NetworkDialogsLanTest::camerasAndAnNvrAreReaddressed() {
    const QList<tVBatchInformation> cameras = lan_->records(kCameraIds);
    // The dialog is expected to send the first camera's two flags to all the cameras. Anything
    // other than 1 counts as 0, so the command never carries a third value.
    const int dhcp = cameras.first().nDHCP == 1 ? 1 : 0;
    const int adaptive = cameras.first().nIPAdaptive == 1 ? 1 : 0;
    QWidget mainWindow;
    // Set inside the handler, so that a factory call that showed no dialog fails here and not in a
    // less clear check further down.
    bool opened = false;
    WhenModal([&](QWidget *dialog) {
        opened = true;
        TypeAndConfirm(dialog, "10.9.0.20", "255.255.255.0", "10.9.0.1");
    });
    QVexDialogFactory().OpenIPSetDialog(cameras, &mainWindow);
    QVERIFY(opened);

    QStringList lines;
    for (size_t i = 0; i < kCameraIds.size(); ++i) {
        const std::string &id = kCameraIds[i];
        const std::string ip = "10.9.0." + std::to_string(20 + i);
        // The whole command list is compared, which also shows that this dialog sends the cameras
        // no read.
        QCOMPARE(lan_->settings(id).commands(),
                 std::vector<std::string>({"ethcfg -act set -ethip " + ip + " -ethmask 255.255.255.0 -ethgw 10.9.0.1" +
                                           " -ethdhcp " + std::to_string(dhcp) + " -ipadaen " + std::to_string(adaptive)}));
        QCOMPARE(lan_->settings(id).value("ethcfg", "ethip"), ip);
        QCOMPARE(lan_->settings(id).value("ethcfg", "ethgw"), std::string("10.9.0.1"));
        const tVBatchInformation stored = StoredDevice(QString::fromStdString(id));
        QCOMPARE(stored.sStatus, QString("IP address changed successfully"));
        // For a camera that confirmed, the stored address is already the new one, and the log line
        // names the new address too.
        QCOMPARE(stored.sIP, QString::fromStdString(ip));
        lines << QString("Modify Ethernet information successfully(%1)").arg(QString::fromStdString(ip));
    }
    QCOMPARE(lan_->runtime.log().lines(), lines);

    // The NVR: one datagram from port 15022 to the group, recorded by the NVR it names.
    LanCapture capture(lan_->site.lan.lan, "lan0", "udp dst port 10000");
    QVERIFY2(capture.capturing(), qPrintable(capture.error()));
    // The probe shows that the capture is running and sees the group's traffic before the one
    // datagram that matters is sent; otherwise a missing datagram could just mean a late start.
    QVERIFY(capture.prime([] { SendToNvrGroup(kProbe); }, kProbe));
    // Drops the camera lines so that the final comparison sees the NVR's line alone.
    lan_->runtime.log().clear();
    // The payload is compared byte for byte, including the closing #, both at the NVR and on the
    // wire.
    const QByteArray expected = "METHOD ID=NVR2001#CMD=SETIP#PARAM=10.9.0.30,255.255.255.0,10.9.0.1#";
    WhenModal([&](QWidget *dialog) { TypeAndConfirm(dialog, "10.9.0.30", "255.255.255.0", "10.9.0.1"); });
    QVexDialogFactory().OpenIPSetDialog(lan_->records({"NVR2001"}), &mainWindow);
    // The datagram gets no reply the dialog could wait for, so it may arrive after the dialog has
    // closed.
    QVERIFY(QTest::qWaitFor(
        [&] { return !lan_->site.nvrs.text_commands("NVR2001").empty(); }, kEventLimitMs));
    QCOMPARE(lan_->site.nvrs.text_commands("NVR2001"), std::vector<std::string>({expected.toStdString()}));
    const auto isSetIp = [&](const CapturedDatagram &d) { return d.payload == expected; };
    // The capture runs beside the NVR and may lag behind it, so it needs its own wait before it is
    // stopped.
    QVERIFY(capture.waitFor([&](const QVector<CapturedDatagram> &seen) {
        return std::any_of(seen.begin(), seen.end(), isSetIp);
    }));
    const QVector<CapturedDatagram> wire = capture.stop();
    // Filtering by payload leaves the probe out of the count. The 1L matches the signed type
    // count_if returns here, since QCOMPARE wants both sides of the same type.
    QCOMPARE(std::count_if(wire.begin(), wire.end(), isSetIp), 1L);
    // find_if cannot return end() here: the comparison above leaves the test unless there is
    // exactly one match.
    const CapturedDatagram datagram = *std::find_if(wire.begin(), wire.end(), isSetIp);
    QCOMPARE(datagram.src, QString(GuiLan::kPcAddress));
    QCOMPARE(datagram.srcPort, 15022);
    QCOMPARE(datagram.dst, QString("236.236.236.236"));
    QCOMPARE(datagram.dstPort, 10000);
    // Sent is not done: the NVR's address changes when a search finds it there.
    const tVBatchInformation nvr = StoredDevice("NVR2001");
    QCOMPARE(nvr.sStatus, QString("IP address change sent"));
    QCOMPARE(nvr.sIP, QString("192.168.1.31"));
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"IP address change sent(10.9.0.30)"}));
}

void NetworkDialogsLanTest::theRebootScheduleReachesEveryCamera() {
    SettingsStore &first = lan_->settings("IPC1001");
    first.setValue("sysctrl", "arben", "1");
    first.setValue("sysctrl", "arbtm", "3");
    first.setValue("sysctrl", "arbweek", "9");  // a weekday the list has no item for
    // The last camera turns the command down, so the refusal must show up in its own outcome while
    // the two before it succeed.
    lan_->settings("IPC1003").refuse("sysctrl");
    QWidget mainWindow;
    WhenModal([](QWidget *dialog) {
        QCOMPARE(dialog->findChild<QRadioButton *>("radioButton_Maintain_Open")->isChecked(), true);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    });
    // The NVR stands second, between the cameras, to show that it is passed over without ending
    // the run.
    QVexDialogFactory().OpenMaintainDialog(lan_->records({"IPC1001", "NVR2001", "IPC1002", "IPC1003"}), &mainWindow);

    const std::string command = "sysctrl -act set -arben 1 -arbtm 3 -arbweek 9";
    // The first camera is asked for its schedule and then gets it back, including the 9 that the
    // form cannot show; the others receive the set without being read.
    QCOMPARE(first.commands(), std::vector<std::string>({"sysctrl -act list", command}));
    QCOMPARE(lan_->settings("IPC1002").commands(), std::vector<std::string>({command}));
    QCOMPARE(lan_->settings("IPC1002").value("sysctrl", "arbtm"), std::string("3"));
    QCOMPARE(lan_->settings("IPC1002").value("sysctrl", "arbweek"), std::string("9"));
    // The store records a command even when it refuses it, so this proves the set was sent and the
    // failure came from the camera.
    QCOMPARE(lan_->settings("IPC1003").commands(), std::vector<std::string>({command}));
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"Setup and maintenance successful(192.168.1.21)",
                                                       "Setup and maintenance successful(192.168.1.22)",
                                                       "Setup maintenance failure(192.168.1.23)"}));
    QCOMPARE(StoredStatus("IPC1003"), QString("Setup maintenance failure"));
    QCOMPARE(StoredStatus("NVR2001"), QString());
}

// The first camera lists longer keys first and its guest account ahead of account 0; the
// second refuses the mode. Each camera gets the mode, then the account.
void NetworkDialogsLanTest::theAccountIsReadAndWrittenWhateverTheListingOrder() {
    SettingsStore &first = lan_->settings("IPC1001");
    first.setHostileOrder(true);
    first.setValue("authmode", "mode", "1");
    // The values differ on purpose. A search for "mode=" that stopped inside "rtspmode=2" would
    // read 2 instead of 1, and the Basic button would not be checked.
    first.setValue("authmode", "rtspmode", "2");
    // The last argument is the account's index. The form must show account 0, root, although guest
    // is listed first.
    first.setValue("userpasswd", "user", "root", 0);
    first.setValue("userpasswd", "user", "guest", 1);
    first.setValue("userpasswd", "group", "1", 1);
    lan_->settings("IPC1002").refuse("authmode");
    QWidget mainWindow;
    WhenModal([](QWidget *dialog) {
        QVERIFY(dialog->findChild<QRadioButton *>("radioButton_Basic")->isChecked());
        QCOMPARE(dialog->findChild<QLineEdit *>("lineEdit_admin_name")->text(), QString("root"));
        // The password is not filled in from the camera; the installer has to type one.
        QCOMPARE(dialog->findChild<QLineEdit *>("lineEdit_password")->text(), QString());
        QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_Digest"), Qt::LeftButton);
        QTest::keyClicks(dialog->findChild<QLineEdit *>("lineEdit_password"), "Ladder-2024!");
        QTest::keyClick(dialog->findChild<QLineEdit *>("lineEdit_password"), Qt::Key_Return);
    });
    QVexDialogFactory().OpenUserSetting(lan_->records(kCameraIds), &mainWindow);

    const std::string mode = "authmode -act set -mode 2";
    const std::string account = "userpasswd -act set -user root -password Ladder-2024!";
    // Both reads come before the first write, and the mode goes before the account.
    QCOMPARE(first.commands(),
             std::vector<std::string>({"authmode -act list", "userpasswd -act list", mode, account}));
    // IPC1002 refuses the mode and still receives the account command: a refused first step does
    // not cancel the second.
    for (const char *id : {"IPC1002", "IPC1003"})
        QCOMPARE(lan_->settings(id).commands(), std::vector<std::string>({mode, account}));
    QCOMPARE(first.value("authmode", "mode"), std::string("2"));
    // Changing the mode from 1 to 2 leaves the separate rtspmode as it was, and the guest account
    // below stays in place too.
    QCOMPARE(first.value("authmode", "rtspmode"), std::string("2"));
    QCOMPARE(first.value("userpasswd", "user", 0), std::string("root"));
    QCOMPARE(first.value("userpasswd", "user", 1), std::string("guest"));
    QCOMPARE(first.value("userpasswd", "password"), std::string("Ladder-2024!"));
    // One refused command out of two is enough to report the camera as failed, even though its
    // account command was sent.
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"User modification succeeded(192.168.1.21)",
                                                       "User modification failure(192.168.1.22)",
                                                       "User modification succeeded(192.168.1.23)"}));
}

void NetworkDialogsLanTest::theMacAddressIsSet() {
    // This dialog takes a single record, not a selection. It is held in a QPointer because it
    // deletes itself after closing.
    QPointer<QVexMacSettingDialog> dialog = new QVexMacSettingDialog(lan_->records({"IPC1002"}).first());
    // No opener connects the dialog here, so the spies stand in for the receivers. They are
    // attached before any input so that no signal is missed.
    QSignalSpy logs(dialog.data(), &QVexSettingDialog::SendAddlog);
    QSignalSpy changes(dialog.data(), &QVexSettingDialog::SendModifyDevice);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    auto *mac = dialog->findChild<QLineEdit *>("lineEdit_MAC");
    mac->selectAll();
    QTest::keyClicks(mac, "02:00:0A:0B:0C:0D");
    QTest::keyClick(mac, Qt::Key_Return);
    QCOMPARE(lan_->settings("IPC1002").commands(), std::vector<std::string>({"ethcfg -act set -ethmac 02:00:0A:0B:0C:0D"}));
    QCOMPARE(lan_->settings("IPC1002").value("ethcfg", "ethmac"), std::string("02:00:0A:0B:0C:0D"));
    // One change signal, carrying the record with the new address, is how the rest of the program
    // learns of it.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.at(0).at(0).value<tVBatchInformation>().sMAC, QString("02:00:0A:0B:0C:0D"));
    QCOMPARE(logs.size(), 1);
    // The second argument holds the message. It names the camera by its IP address, which a new
    // MAC address does not alter.
    QCOMPARE(logs.at(0).at(1).toString(), QString("[Success]Set mac address successfully(192.168.1.22)"));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

QTEST_MAIN(NetworkDialogsLanTest)
#include "network_dialogs_lan_test.moc"
