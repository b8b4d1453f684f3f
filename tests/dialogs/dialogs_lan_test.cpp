// The switch dialogs with the real SDK against fake cameras on the test LAN: each camera's
// settings store receives exactly its command and lists the new value afterwards, a
// camera that refuses or does not answer gets the failure texts, and an NVR or ONVIF
// selection sends nothing.
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "dialog_lan.h"
#include "event_limit.h"
#include "gui_driver.h"
#include "qvexdhcpdialog.h"
#include "qvexipadaptivedialog.h"
#include "qvexptzdialog.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// Also the type of the "which" column in the test tables, so a row carries the dialog it
// exercises.
enum class Switch { DHCP, IPAdaptive, PTZ };

struct Expected {
    const char *name;
    std::string word;  // the configuration the command changes
    // The key inside that configuration; the test reads it back from the camera's store after the
    // command.
    std::string key;
    // Stops short of the value: the test appends " 1" for Open or " 0" for Close, giving for
    // example "ethcfg -act set -ethdhcp 1".
    const char *command;
    const char *success;
    const char *failure;
};

// The entries are function statics, so a returned reference stays valid for the whole run and a
// test may hold it.
const Expected &Expect(Switch s) {
    static const Expected dhcp{"DHCP", "ethcfg", "ethdhcp", "ethcfg -act set -ethdhcp", "Modified DHCP successfully",
                               "Modified DHCP failure"};
    static const Expected adaptive{"IP adaptation", "ethcfg", "ipadaen", "ethcfg -act set -ipadaen",
                                   "Modify IP adaptive success", "Modify IP adaptive failure"};
    static const Expected ptz{"PTZ", "devappopt", "ptz", "devappopt -act set -ptz", "set PTZ settings successfully",
                              "Failed to set PTZ settings"};
    return s == Switch::DHCP ? dhcp : s == Switch::IPAdaptive ? adaptive : ptz;
}

// Hands out a raw pointer that the tests keep in a QPointer: the dialog deletes itself once OK is
// handled, and the pointer turning null shows it. PTZ leaves the switch so that the function ends
// in a return on every path.
QVexSettingDialog *Make(Switch s, const QList<tVBatchInformation> &devices) {
    switch (s) {
    case Switch::DHCP:
        return new QVexDHCPDialog(devices);
    case Switch::IPAdaptive:
        return new QVexIPAdaptiveDialog(devices);
    case Switch::PTZ:
        break;
    }
    return new QVexPTZDialog(devices);
}

// Chooses Open or Close and presses OK, as the installer does.
void ChooseAndConfirm(QVexSettingDialog *dialog, bool open) {
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QTest::mouseClick(dialog->findChild<QRadioButton *>(open ? "radioButton_Open" : "radioButton_Close"),
                      Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
}

// The third value is the device kind that the search must report. The order counts as well,
// because the expected log lines are built by walking this list.
const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}};

}  // namespace

// QTest's addColumn and QFETCH need Switch as a metatype, and the macro has to stand at global
// scope.
Q_DECLARE_METATYPE(Switch)

class DialogsLanTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, so every row starts with a new LAN whose cameras have received no
    // command. A QVERIFY that fails here keeps the row's test from running.
    void init() {
        VS_GUI_REQUIRE_NETNS();
        resources_ = std::make_unique<TestResources>();
        lan_ = std::make_unique<DialogLan>(kCameras, std::vector<FakeNvr>{FakeNvr::standard("NVR2001", "192.168.1.31")});
        QVERIFY(lan_->runtime.ok());
        QVERIFY(lan_->searched());
    }
    // The reverse of the order in init: the LAN goes before the resources it was started on.
    void cleanup() {
        lan_.reset();
        resources_.reset();
    }

    void theSearchGivesEachDeviceItsKind();
    void camerasGetTheCommandAndReport_data();
    void camerasGetTheCommandAndReport();
    void aSilentCameraFails();
    void anNvrSelectionSendsNothing_data();
    void anNvrSelectionSendsNothing();

private:
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<DialogLan> lan_;
};

void DialogsLanTest::theSearchGivesEachDeviceItsKind() {
    const QList<tVBatchInformation> found = lan_->records({"IPC1001", "IPC1002", "NVR2001"});
    QCOMPARE(found.at(0).eDevicetype, 0);
    QCOMPARE(found.at(0).sIP, QString("192.168.1.21"));
    QCOMPARE(found.at(1).eDevicetype, 4);
    QCOMPARE(found.at(1).sIP, QString("192.168.1.22"));
    QCOMPARE(found.at(2).eDevicetype, 2);
    QCOMPARE(found.at(2).sIP, QString("192.168.1.31"));
}

void DialogsLanTest::camerasGetTheCommandAndReport_data() {
    QTest::addColumn<Switch>("which");
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("refusing");  // the camera that answers "[Error]", "" none
    for (Switch s : {Switch::DHCP, Switch::IPAdaptive, Switch::PTZ}) {
        const QByteArray name = Expect(s).name;
        QTest::newRow(name + " Open, both confirm") << s << true << QString();
        QTest::newRow(name + " Close, the second refuses") << s << false << QString("IPC1002");
        QTest::newRow(name + " Open, the first refuses") << s << true << QString("IPC1001");
    }
}

void DialogsLanTest::camerasGetTheCommandAndReport() {
    QFETCH(Switch, which);
    QFETCH(bool, open);
    QFETCH(QString, refusing);
    const Expected &e = Expect(which);
    // The opposite of what the command sets, so a changed value proves the write. For Open the
    // store starts at "0": a confirming camera ends at "1", a refusing one stays at "0".
    const std::string before = open ? "0" : "1";
    for (const DialogLanCamera &c : kCameras) {
        lan_->settings(c.id).setValue(e.word, e.key, before);
        lan_->settings(c.id).refuse(e.word, refusing.toStdString() == c.id);
    }
    // The NVR rides along in the selection, as when the whole site is checked.
    QPointer<QVexSettingDialog> dialog = Make(which, lan_->records({"IPC1001", "NVR2001", "IPC1002"}));
    ChooseAndConfirm(dialog, open);
    QVERIFY(GoneAfterDeferredDelete(dialog));

    const std::string command = std::string(e.command) + (open ? " 1" : " 0");
    QStringList lines;
    for (const DialogLanCamera &c : kCameras) {
        const QString id = QString::fromStdString(c.id);
        const bool confirmed = id != refusing;
        // The whole list is compared, so a repeated or additional command fails the row just as a
        // missing one does.
        QCOMPARE(lan_->settings(c.id).commands(), std::vector<std::string>({command}));
        QCOMPARE(lan_->settings(c.id).value(e.word, e.key), confirmed ? std::string(open ? "1" : "0") : before);
        const QString text = confirmed ? e.success : e.failure;
        QCOMPARE(StoredStatus(id), text);
        lines << text + "(" + QString::fromStdString(c.ip) + ")";
    }
    // Equality of the full log also proves that the NVR between the two cameras added no line.
    QCOMPARE(lan_->runtime.log().lines(), lines);
    QCOMPARE(StoredStatus("NVR2001"), QString());
}

// A camera that left the network after the search costs the SDK's waits and fails alone.
void DialogsLanTest::aSilentCameraFails() {
    // Built by hand, since no camera of this id runs on the LAN. It is put first, so the success
    // of IPC1001 shows that the failure does not stop the loop.
    const tVBatchInformation gone = DeviceRecord("IPC1009", "192.168.1.29", 0);
    QPointer<QVexSettingDialog> dialog = Make(Switch::DHCP, {gone, lan_->records({"IPC1001"}).first()});
    ChooseAndConfirm(dialog, true);
    QCOMPARE(lan_->runtime.log().lines(),
             QStringList({"Modified DHCP failure(192.168.1.29)", "Modified DHCP successfully(192.168.1.21)"}));
    QCOMPARE(lan_->settings("IPC1001").commands(), std::vector<std::string>({"ethcfg -act set -ethdhcp 1"}));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void DialogsLanTest::anNvrSelectionSendsNothing_data() {
    QTest::addColumn<Switch>("which");
    for (Switch s : {Switch::DHCP, Switch::IPAdaptive, Switch::PTZ})
        QTest::newRow(Expect(s).name) << s;
}

void DialogsLanTest::anNvrSelectionSendsNothing() {
    QFETCH(Switch, which);
    QPointer<QVexSettingDialog> dialog = Make(which, lan_->records({"NVR2001"}));
    ChooseAndConfirm(dialog, true);
    QVERIFY(GoneAfterDeferredDelete(dialog));
    // Both cameras are on the LAN but not selected, so a dialog that reached beyond its selection
    // would show up here.
    for (const DialogLanCamera &c : kCameras)
        QCOMPARE(lan_->settings(c.id).commandCount(), size_t(0));
    QVERIFY(lan_->runtime.log().lines().isEmpty());
    QCOMPARE(StoredStatus("NVR2001"), QString());
}

QTEST_MAIN(DialogsLanTest)
#include "dialogs_lan_test.moc"
