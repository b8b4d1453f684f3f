// The console and the alarm test over the real SDK on the fake LAN: the exact command
// texts each camera's settings store receives, its replies shown as they came, and a
// refusing camera's result in the log and in the dialog.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>

#include "device_records.h"
#include "lan_fixture.h"
#include "log_catcher.h"
#include "qvexalarmtestdialog.h"
#include "qvexdebugdialog.h"
#include "settings_store.h"
#include "test_resources.h"
#include "vexlog.h"

using namespace vs::test;

namespace {

const char kShellListing[] = "[Success]bin\netc\n<dir> proc";

QStringList Received(const SettingsStore &store) {
    QStringList out;
    for (const std::string &command : store.commands())
        out << QString::fromStdString(command);
    return out;
}

// Sends one line from a console, as the installer would: type, pick the kind, Return.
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
        answering_ = std::make_shared<SettingsStore>();
        answering_->setShellReply(kShellListing);
        refusing_ = std::make_shared<SettingsStore>();
        refusing_->refuse("*");
        FakeCamera first = FakeCamera::wired("IPC1001", "192.168.1.21");
        first.responder = answering_;
        FakeCamera second = FakeCamera::wired("IPC1002", "192.168.1.22");
        second.responder = refusing_;
        site_ = std::make_unique<GuiLan>(std::vector<FakeCamera>{first, second}, std::vector<FakeNvr>{});
    }
    void cleanup() {
        site_.reset();
        log_.reset();
        resources_.reset();
    }

    void consoleShellLineReachesTheCamera();
    void consoleToARefusingCameraLogsItsCode();
    void everyAlarmTypeReachesTheCamera();
    void refusedAlarmTestIsShownAsFailed();

private:
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<LogCatcher> log_;
    std::shared_ptr<SettingsStore> answering_;
    std::shared_ptr<SettingsStore> refusing_;
    std::unique_ptr<GuiLan> site_;
};

void ToolDialogsLanTest::consoleShellLineReachesTheCamera() {
    QVexDebugDialog console(DeviceRecord("IPC1001", "192.168.1.21"), &site_->sdk);
    console.show();
    QCOMPARE(SendFromConsole(console, "ls", true), QString(kShellListing));
    QCOMPARE(SendFromConsole(console, "sysctrl -act set -reboot 1", false), QString("[Success]"));
    QCOMPARE(Received(*answering_), QStringList({"KVT=2.0 sh ls", "sysctrl -act set -reboot 1"}));
    QVERIFY(refusing_->commands().empty());
    QVERIFY(console.isVisible());
}

void ToolDialogsLanTest::consoleToARefusingCameraLogsItsCode() {
    QVexDebugDialog console(DeviceRecord("IPC1002", "192.168.1.22"), &site_->sdk);
    console.show();
    QCOMPARE(SendFromConsole(console, "devappopt -act list", false), QString("[Error]"));
    QVERIFY(log_->wait_contains("ret = 255"));
    QCOMPARE(Received(*refusing_), QStringList{"devappopt -act list"});
}

void ToolDialogsLanTest::everyAlarmTypeReachesTheCamera() {
    QVexAlarmTestDialog dialog(DeviceRecord("IPC1001", "192.168.1.21"), &site_->sdk);
    dialog.show();
    auto *box = dialog.findChild<QComboBox *>("comboBox");
    QStringList expected;
    for (int index = 0; index < box->count(); ++index) {
        box->setCurrentIndex(index);
        QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        QCOMPARE(dialog.findChild<QLabel *>("label_result")->text(), QString("Alarm simulation sent"));
    }
    for (int type : {1, 2, 3, 13, 4, 12, 6, 7, 8})
        expected << QString("alarmtest -act set -alarmtype %1 -filter 0").arg(type);
    QCOMPARE(Received(*answering_), expected);
    QVERIFY(dialog.isVisible());
}

void ToolDialogsLanTest::refusedAlarmTestIsShownAsFailed() {
    QVexAlarmTestDialog dialog(DeviceRecord("IPC1002", "192.168.1.22"), &site_->sdk);
    dialog.show();
    QTest::mouseClick(dialog.findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    QCOMPARE(dialog.findChild<QLabel *>("label_result")->text(), QString("Alarm simulation failed"));
    QCOMPARE(Received(*refusing_), QStringList{"alarmtest -act set -alarmtype 1 -filter 0"});
}

QTEST_MAIN(ToolDialogsLanTest)
#include "tool_dialogs_lan_test.moc"
