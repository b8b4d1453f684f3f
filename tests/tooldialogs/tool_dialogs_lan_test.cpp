// The console and the alarm test over the real SDK on the fake LAN, with the records a real
// search produced: the exact command texts each camera's settings store receives, its
// replies shown as they came, and a refusing camera's result in the log and in the dialog.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

#include "dialog_lan.h"
#include "log_catcher.h"
#include "qvexalarmtestdialog.h"
#include "qvexdebugdialog.h"
#include "test_resources.h"
#include "vexlog.h"

using namespace vs::test;

namespace {

const char kShellListing[] = "[Success]bin\netc\n<dir> proc";
const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}};

QStringList Received(const SettingsStore &store) {
    QStringList out;
    for (const std::string &command : store.commands())
        out << QString::fromStdString(command);
    return out;
}

// Sends one line from a console, as the installer would: pick the kind, type, Return.
QString SendFromConsole(QVexDebugDialog &console, const QString &line, bool shell) {
    console.findChild<QRadioButton *>(shell ? "radioButton_shell" : "radioButton_vxp")->click();
    auto *edit = console.findChild<QLineEdit *>("lineEdit_command");
    edit->setText(line);
    QTest::keyClick(edit, Qt::Key_Return);
    return console.findChild<QTextEdit *>("textEdit_returnKey")->toPlainText();
}

}  // namespace

class ToolDialogsLanTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        VS_GUI_REQUIRE_NETNS();
        resources_ = std::make_unique<TestResources>();
        // The log call keeps one sending socket, made by the first line of the process, and
        // a viewer is reached only from the network namespace it was bound in: the catcher
        // and that socket are both made here, before the GUI thread enters the PC's.
        log_ = std::make_unique<LogCatcher>("tooldialogs");
        VEX_LOG_TRACE("tool dialogs on the fake LAN\n");
        QVERIFY(log_->ok() && log_->wait_contains("tool dialogs on the fake LAN"));
        lan_ = std::make_unique<DialogLan>(kCameras, std::vector<FakeNvr>{});
        QVERIFY(lan_->runtime.ok());
        QVERIFY(lan_->searched());
        lan_->settings("IPC1001").setShellReply(kShellListing);
        lan_->settings("IPC1002").refuse("*");
    }
    void cleanup() {
        lan_.reset();
        log_.reset();
        resources_.reset();
    }

    void consoleShellLineReachesTheCamera();
    void consoleToARefusingCameraLogsItsCode();
    void everyAlarmTypeReachesTheCamera();
    void refusedAlarmTestIsShownAsFailed();

private:
    tVBatchInformation Found(const std::string &id) const { return lan_->records({id}).first(); }

    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<LogCatcher> log_;
    std::unique_ptr<DialogLan> lan_;
};

void ToolDialogsLanTest::consoleShellLineReachesTheCamera() {
    QVexDebugDialog console(Found("IPC1001"));
    console.show();
    QCOMPARE(SendFromConsole(console, "ls", true), QString(kShellListing));
    QCOMPARE(SendFromConsole(console, "ethcfg -act set -ethdhcp 1", false), QString("[Success]"));
    QCOMPARE(Received(lan_->settings("IPC1001")), QStringList({"KVT=2.0 sh ls", "ethcfg -act set -ethdhcp 1"}));
    QVERIFY(lan_->settings("IPC1002").commands().empty());
    QVERIFY(console.isVisible());
    QVERIFY(log_->wait_contains("ret = 1"));
}

void ToolDialogsLanTest::consoleToARefusingCameraLogsItsCode() {
    QVexDebugDialog console(Found("IPC1002"));
    console.show();
    QCOMPARE(SendFromConsole(console, "devappopt -act list", false), QString("[Error]"));
    QVERIFY(log_->wait_contains("ret = 255"));
    QCOMPARE(Received(lan_->settings("IPC1002")), QStringList{"devappopt -act list"});
}

void ToolDialogsLanTest::everyAlarmTypeReachesTheCamera() {
    QVexAlarmTestDialog dialog(Found("IPC1001"));
    dialog.show();
    auto *box = dialog.findChild<QComboBox *>("comboBox");
    for (int index = 0; index < box->count(); ++index) {
        box->setCurrentIndex(index);
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        QCOMPARE(dialog.findChild<QLabel *>("label_result")->text(), QString("Alarm simulation sent"));
    }
    QStringList expected;
    for (int type : {1, 2, 3, 13, 4, 12, 6, 7, 8})
        expected << QString("alarmtest -act set -alarmtype %1 -filter 0").arg(type);
    QCOMPARE(Received(lan_->settings("IPC1001")), expected);
    QVERIFY(dialog.isVisible());
}

// The second product family (kind 4) is a camera too; this one refuses.
void ToolDialogsLanTest::refusedAlarmTestIsShownAsFailed() {
    const tVBatchInformation camera = Found("IPC1002");
    QCOMPARE(camera.eDevicetype, 4);
    QVexAlarmTestDialog dialog(camera);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    QCOMPARE(dialog.findChild<QLabel *>("label_result")->text(), QString("Alarm simulation failed"));
    QCOMPARE(Received(lan_->settings("IPC1002")), QStringList{"alarmtest -act set -alarmtype 1 -filter 0"});
}

QTEST_MAIN(ToolDialogsLanTest)
#include "tool_dialogs_lan_test.moc"
