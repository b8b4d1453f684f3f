// The main window's answers to its device tables' requests and its batch commands, over
// the scripted SDK with the recording stand-in for the dialogs: which request opens which
// dialog or shows which tip, the row counts, the forced lights, reboot, factory reset and
// time synchronisation of cameras and NVRs, the openers with their refusals, and the
// firmware file choice.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDesktopWidget>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <ctime>
#include <memory>
#include <thread>

#include "appevents.h"
#include "devicestore.h"
#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "qvexdialogfactory.h"
#include "recorders.h"
#include "recording_dialog_factory.h"
#include "screenshots.h"
#include "scripted_app_sdk.h"
#include "table_fixture.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"
#include "window_manager.h"

using namespace vs::test;

namespace {

const char *const kSuite = "mainwindow_dispatch";
// Both commands are matched whole, because they differ in their last digit alone. A prefix check
// would let a factory reset pass for a reboot.
const QString kReboot = "sysctrl -act set -cmd 0";
const QString kReset = "sysctrl -act set -cmd 2";

// The tests use kinds 0 and 4 as cameras, 2 as an NVR and 3 as an ONVIF device. Port 8000 and
// channel 4 come back in nvr(), which expects them in the login. The default light type, -1, is
// one of those for which forcedLight() expects nothing to be sent.
tVBatchInformation Device(const QString &id, const QString &ip, int kind, int lightType = -1) {
    tVBatchInformation device = Camera(id, ip);
    device.eDevicetype = kind;
    device.nLightType = lightType;
    device.nLinkMode = 0;
    device.nPort = 8000;
    device.nChannel = 4;
    return device;
}

}  // namespace

// Each test drives a fresh window through RecvOutputCommand or a tool bar slot and reads the
// outcome from the scripted SDK's call list, the device store, logs_, boxes_ and dialogs_. Batch
// commands run on another thread, so a test calls WaitForDeviceCommands() before it counts what
// was sent. Statuses and log lines can arrive later still, and are polled with the VS_TRY macros.
// The window's own timers also send reading commands, which is why tests that store devices count
// SettingsSent() and not all VXP calls.
class MainWindowDispatchTest : public QObject {
    Q_OBJECT

private slots:
    // LogLines() unpacks recorded signal arguments as tLogTableManage values, so the types are
    // registered before the first window opens. The window manager is shared by all tests, as
    // Open() waits for its window to be exposed.
    void initTestCase() {
        RegisterRecordMetaTypes();
        manager_ = std::make_unique<WindowManager>();
        QVERIFY(manager_->running());
    }

    // A failing check inside Open() returns from Open() alone. Qt Test then sees that init()
    // failed and does not run the test function on a half-built window.
    void init() { Open(); }

    // The order is the reverse of Open(): the recorder goes before the window it listens to, and
    // the window before the SDK whose address it was given. The dialog record is emptied last,
    // once no window can use it. Assigning to the member keeps its address, so the next window can
    // be given the same one.
    void cleanup() {
        boxes_.reset();
        logs_.reset();
        window_.reset();
        app_.reset();
        dialogs_ = RecordingDialogFactory();
    }

    // Code 10 sets the count of its own table, also when it comes from another thread;
    // other table types change nothing.
    void rowCounts() {
        // The position in this list is the table type that a command carries: 0 for cameras, 1 for
        // NVRs, 2 for ONVIF devices.
        const QStringList labels = {"label_ipcDeviceNumber", "label_nvrDeviceNumber", "label_onvifDeviceNumber"};
        const auto texts = [&] {
            QStringList shown;
            for (const QString &name : labels)
                shown << window_->findChild<QLabel *>(name)->text();
            return shown;
        };
        BATCHTABLEMANAGE count = Command(TABLE_ROW_COUNT, {}, 1);
        count.nValue = 0;
        // A value set by hand makes the zero meaningful: without it the label could show 0 because
        // the command was ignored.
        window_->findChild<QLabel *>("label_nvrDeviceNumber")->setText("7");
        window_->RecvOutputCommand(count);
        QCOMPARE(texts(), (QStringList{"0", "0", "0"}));
        count.nTableType = 2;
        count.nValue = 12;
        window_->RecvOutputCommand(count);
        // No label belongs to type 5. The comparison below covers both commands at once: 12 must
        // have reached the third label and 99 none of them.
        count.nTableType = 5;
        count.nValue = 99;
        window_->RecvOutputCommand(count);
        QCOMPARE(texts(), (QStringList{"0", "0", "12"}));

        count.nTableType = 0;
        count.nValue = 31;
        // Widgets may be touched on the GUI thread only, so the new text may arrive after the call
        // has returned. join() therefore proves nothing about the label, and the text is polled.
        std::thread([this, count] { window_->RecvOutputCommand(count); }).join();
        VS_TRY_COMPARE(texts().at(0), QString("31"));

        // The camera table reports its rows itself.
        StoreAll({Device("C1", "192.168.1.21", 0), Device("C2", "192.168.1.22", 4)});
        // The 31 set above is replaced by the table's own count, 2, which includes the camera of
        // kind 4.
        VS_TRY_COMPARE(texts().at(0), QString("2"));
    }

    void dispatch_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("kind");    // the dialog opened, "" none
        QTest::addColumn<bool>("wholeList");  // the dialog got every device, not only the first
        QTest::newRow("preview") << 12 << "QVexPreviewDialog" << false;
        QTest::newRow("set IP") << 13 << "QVexIPSetDialog" << true;
        QTest::newRow("DHCP") << 14 << "QVexDHCPDialog" << true;
        QTest::newRow("IP adaptive") << 18 << "QVexIPAdaptiveDialog" << true;
        QTest::newRow("audio") << 19 << "QVexAudioSetting" << true;
        QTest::newRow("video") << 20 << "QVexChannelSetting" << true;
        QTest::newRow("user") << 22 << "QVexUserSetting" << true;
        QTest::newRow("fill light") << 23 << "QVexSupLight" << true;
        QTest::newRow("alarm test") << 25 << "QVexAlarmTestDialog" << false;
        QTest::newRow("sound alarm") << 26 << "QVexSoundLightDialog" << true;
        QTest::newRow("national standard") << 27 << "QVexGuoBiaoCfgDialog" << false;
        QTest::newRow("maintenance") << 28 << "QVexMaintainDialog" << true;
        QTest::newRow("debug") << 32 << "QVexDebugDialog" << false;
        // These codes lie below, between and above those that open a dialog. For them the test
        // expects no dialog, no tip and no VXP command.
        for (int code : {-1, 0, 1, 5, 6, 8, 9, 33, 100})
            QTest::newRow(qPrintable(QString("nothing for %1").arg(code))) << code << "" << false;
    }

    // Each request reaches its dialog through the factory, with the window as the parent,
    // modal, frameless; unknown codes do nothing at all.
    void dispatch() {
        QFETCH(int, code);
        QFETCH(QString, kind);
        QFETCH(bool, wholeList);
        window_->findChild<QLineEdit *>("lineEdit_username")->setText("installer");
        window_->findChild<QLineEdit *>("lineEdit_password")->setText("s3cret");
        // Two devices of different kinds tell the two sorts of dialog apart: those for a single
        // device get C1 alone, the others get both with C1 still first.
        const QList<tVBatchInformation> devices = {Device("C1", "192.168.1.21", 0), Device("C2", "192.168.1.22", 4)};
        window_->RecvOutputCommand(Command(code, devices));
        // The checks that nothing happened would pass too early if something were still queued, so
        // events are handled for a moment first.
        QTest::qWait(50);
        QCOMPARE(boxes_->texts, QStringList());
        QCOMPARE(app_->sdk.Calls("SendVxpCommand").size(), 0);
        if (kind.isEmpty()) {
            // The rows without a dialog end here. The request without devices at the end is tried
            // only with codes that are known to open one.
            QCOMPARE(dialogs_.opened().size(), 0);
            return;
        }
        QCOMPARE(dialogs_.opened().size(), 1);
        const OpenedDialog opened = dialogs_.opened().first();
        QCOMPARE(opened.kind, kind);
        QCOMPARE(opened.devices.size(), wholeList ? 2 : 1);
        QCOMPARE(opened.devices.first().sDeviceID, QString("C1"));
        QCOMPARE(opened.parent, window_.get());
        QVERIFY(opened.ranModal);
        QVERIFY(opened.flags.testFlag(Qt::FramelessWindowHint));
        // Of the dialogs in this table, only the preview is checked for the credentials typed into
        // the window.
        if (code == TABLE_PREVIEW) {
            QCOMPARE(opened.user, QString("installer"));
            QCOMPARE(opened.password, QString("s3cret"));
        }
        // A request without devices does nothing.
        window_->RecvOutputCommand(Command(code, {}));
        // The record is not cleared in between, so a count that is still 1 means that the empty
        // list opened nothing.
        QCOMPARE(dialogs_.opened().size(), 1);
    }

    // The kind of the device decides the tip: 2 gives the NVR text and 3 the ONVIF text. The tips
    // are compared by their beginnings, in the order of the requests.
    void previewRefusals() {
        window_->RecvOutputCommand(Command(TABLE_PREVIEW, {Device("N1", "192.168.1.30", 2)}));
        window_->RecvOutputCommand(Command(TABLE_PREVIEW, {Device("O1", "192.168.1.40", 3)}));
        QCOMPARE(boxes_->texts.size(), 2);
        QVERIFY(boxes_->texts.at(0).startsWith("NVR does not support this function"));
        QVERIFY(boxes_->texts.at(1).startsWith("ONVIF does not support this function"));
        QCOMPARE(dialogs_.opened().size(), 0);
    }

    // A camera that does not answer its probe is offline; nothing is connected to.
    void audioTestOffline() {
        // No reply is scripted for C1, so its probe fails. The one VXP call recorded must be that
        // probe, a listing, which shows that the test went no further.
        window_->RecvOutputCommand(Command(TABLE_AUDIO_TEST, {Device("C1", "192.168.1.21", 0)}));
        QCOMPARE(boxes_->texts.size(), 1);
        QVERIFY(boxes_->texts.first().startsWith("The device is offline"));
        QCOMPARE(app_->sdk.Calls("SendVxpCommand").size(), 1);
        QCOMPARE(app_->sdk.Calls("SendVxpCommand").first().detail, QString("sysctrl -act list"));
    }

    void forcedLight_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("lightType");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<QString>("command");  // "" nothing sent
        QTest::addColumn<QString>("log");      // "" no line
        // The time window from 0:00 to 23:59 keeps the light on all day. White light is devtype 1,
        // and the infrared row below has the same window with devtype 0.
        const QString on = "lightextcfg -act set -devtype 1 -irswitchmode 3 -beginhour 0 -beginmin 0 -endhour 23 "
                           "-endmin 59";
        QTest::newRow("white on") << 29 << 2 << true << on << "Forced white light on successfully(192.168.1.64)";
        QTest::newRow("white, silent") << 29 << 2 << false << on << "Failed to force white light on(192.168.1.64)";
        QTest::newRow("infrared")
            << 30 << 2 << true
            << "lightextcfg -act set -devtype 0 -irswitchmode 3 -beginhour 0 -beginmin 0 -endhour 23 -endmin 59"
            << "Forced infrared light on successfully(192.168.1.64)";
        // Switching off is the white light's command with a window that starts and ends at 0:00.
        // This row is also left without an answer, so it expects the failure line.
        QTest::newRow("off") << 31 << 2 << false
                             << "lightextcfg -act set -devtype 1 -irswitchmode 3 -beginhour 0 -beginmin 0 -endhour 0 "
                                "-endmin 0"
                             << "Failed to force lights off(192.168.1.64)";
        // The camera would answer in these rows, so the missing command can only come from the
        // light type and not from a silent device.
        for (int type : {0, 1, -1})
            QTest::newRow(qPrintable(QString("light type %1").arg(type))) << 29 << type << true << "" << "";
    }

    // Only to a dual-light camera; the outcome goes to the log alone.
    void forcedLight() {
        QFETCH(int, code);
        QFETCH(int, lightType);
        QFETCH(bool, answers);
        QFETCH(QString, command);
        QFETCH(QString, log);
        // Without a script the camera stays silent, which is how the failure lines are brought
        // about.
        if (answers)
            app_->sdk.ScriptVxp("L1", "lightextcfg", {"[Success]"});
        const tVBatchInformation device = Device("L1", "192.168.1.64", 0, lightType);
        window_->RecvOutputCommand(Command(code, {device}));
        // The calls are read without WaitForDeviceCommands(), since this command has been sent by
        // the time RecvOutputCommand returns, unlike those of the reboot batch.
        const QVector<FakeSdkCall> sent = app_->sdk.Calls("SendVxpCommand");
        QCOMPARE(sent.size(), command.isEmpty() ? 0 : 1);
        if (!command.isEmpty())
            QCOMPARE(sent.first().detail, command);
        // In the rows without a log line a late one would go unnoticed if the log were compared at
        // once.
        QTest::qWait(50);
        QCOMPARE(LogLines(), log.isEmpty() ? QStringList() : QStringList{log});
        QCOMPARE(boxes_->texts, QStringList());
    }

    void rebootAndReset_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("failure");
        QTest::newRow("reboot") << 17 << "Make sure to restart the device?" << kReboot
                                << "Reboot the device successfully" << "Failed to restart the device";
        QTest::newRow("reset") << 16 << "Identify the initialization device?" << kReset
                               << "Factory reset was successful" << "Factory reset failed";
    }

    // Two cameras, the first confirming: each its own status and log line; the second
    // is not marked as rebooting. An ONVIF device is skipped without a trace.
    void rebootAndReset() {
        QFETCH(int, code);
        QFETCH(QString, question);
        QFETCH(QString, command);
        QFETCH(QString, success);
        QFETCH(QString, failure);
        const QList<tVBatchInformation> devices = {Device("C1", "192.168.1.21", 0), Device("C2", "192.168.1.22", 4),
                                                   Device("O1", "192.168.1.40", 3)};
        StoreAll(devices);
        // The reply belongs to C1 and to this very command. C2 has none, so one batch shows both a
        // success and a failure.
        app_->sdk.ScriptVxp("C1", command, {"[Success]"});

        // The list holds a single refusal for the first question. The second question finds it
        // used up and is accepted, as the commands sent afterwards show.
        boxes_->answers = {false};
        window_->RecvOutputCommand(Command(code, devices));
        // Waiting before the count matters here too: a command sent wrongly from the other thread
        // would otherwise be missed.
        window_->WaitForDeviceCommands();
        QCOMPARE(boxes_->texts, QStringList{question});
        QCOMPARE(SettingsSent().size(), 0);

        window_->RecvOutputCommand(Command(code, devices));
        window_->WaitForDeviceCommands();
        const QVector<FakeSdkCall> sent = SettingsSent();
        // Three devices were asked for and two commands are expected, in the order of the list:
        // C1, C2 and nothing for O1.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).deviceId, QString("C1"));
        QCOMPARE(sent.at(0).detail, command);
        QCOMPARE(sent.at(1).deviceId, QString("C2"));
        QCOMPARE(sent.at(1).detail, command);
        QVERIFY(sent.at(0).thread != std::this_thread::get_id());  // the window stays free
        // C2 is last in the batch, so its status is the one to poll. Once it is there, that of C1
        // has been stored as well and can be compared directly.
        VS_TRY_COMPARE(StoredDevice("C2").sStatus, failure);
        QCOMPARE(StoredDevice("C1").sStatus, success);
        QCOMPARE(StoredDevice("C1").nRebooting, 1);
        // Only the value 1 marks a device as rebooting. The test does not rely on which other
        // value an untouched record holds.
        QVERIFY(StoredDevice("C2").nRebooting != 1);
        QVERIFY(StoredDevice("O1").sStatus.isEmpty());
        VS_TRY_COMPARE(LogLines(), (QStringList{success + "(192.168.1.21)", failure + "(192.168.1.22)"}));
    }

    // The window going away while a batch runs: the device in progress finishes, the rest
    // are left alone, and nothing reaches the SDK afterwards.
    void stopDuringBatch() {
        QList<tVBatchInformation> devices;
        for (int i = 0; i < 20; ++i)
            devices << Device(QString("C%1").arg(i), QString("192.168.1.%1").arg(100 + i), 0);
        app_->sdk.SetDefaultVxp({"", VXP_RESULT_NONE, 100});
        // The second reboot is held until the window has let its device list go, its last
        // step before it stops the batch: the stop then comes while exactly two reboots
        // have started, the second one in progress.
        FakeDeviceSdk *sdk = &app_->sdk;
        // The hook stays in the SDK after this function has returned, so it shares ownership of
        // the counter instead of referring to a local variable. The counter is atomic because the
        // batch thread raises it while the test reads it.
        auto started = std::make_shared<std::atomic<int>>(0);
        sdk->SetVxpHook([sdk, started](const QString &, const QString &command) {
            // The command is compared first, so a probe or heartbeat passing through the hook does
            // not raise the counter. The wait has a limit of its own, and its result is dropped:
            // if the searches never end, the counts below fail instead of the hook hanging.
            if (command == kReboot && ++*started == 2)
                (void)wait_until([sdk] { return sdk->LiveSearches() == 0; });
        });
        // This test must not call WaitForDeviceCommands() here: it would wait for the whole batch,
        // and the stop has to come in the middle of it.
        window_->RecvOutputCommand(Command(TABLE_RESTART, devices));
        QVERIFY(wait_until([&] { return started->load() == 2; }));
        // The second command is already counted while the hook still holds it, so 2 is the right
        // number both before and after the stop. The other 18 devices must not add to it.
        QCOMPARE(SettingsSent().size(), 2);
        window_->StopWorkers();
        QCOMPARE(SettingsSent().size(), 2);
        // This counts every VXP command, the reading ones included, so the pause below also shows
        // that the window's own timers have gone quiet.
        const int calls = app_->sdk.Calls("SendVxpCommand").size();
        QTest::qWait(300);
        QCOMPARE(app_->sdk.Calls("SendVxpCommand").size(), calls);
        // Asked again afterwards, it does nothing at all.
        window_->RecvOutputCommand(Command(TABLE_RESTART, devices));
        // After the stop this wait must still return, though no batch was started.
        window_->WaitForDeviceCommands();
        QCOMPARE(app_->sdk.Calls("SendVxpCommand").size(), calls);
    }

    void nvr_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("state");  // after login
        QTest::addColumn<QString>("sent");  // NvrConfigSet's command and body, "" none
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("log");
        // The text is the command number followed by the bytes of a little-endian 32-bit value: 1
        // is 01000000, and in the reset row 0x40 is 40000000. For a reboot the stored status and
        // the log line are worded differently.
        QTest::newRow("reboot") << 17 << int(DEVICE_STATE_ONLINE) << "203 01000000" << "Reboot reset was successful"
                                << "Reboot the device successfully(192.168.1.30)";
        QTest::newRow("reset") << 16 << int(DEVICE_STATE_ONLINE) << "201 40000000" << "Factory reset was successful"
                               << "Factory reset was successful(192.168.1.30)";
        // When the login fails no command goes out, but the device still gets its failure status
        // and log line.
        QTest::newRow("reboot, login failed") << 17 << int(DEVICE_STATE_FAILED) << "" << "Reboot reset failed"
                                              << "Failed to restart the device(192.168.1.30)";
        QTest::newRow("reset, login failed") << 16 << int(DEVICE_STATE_FAILED) << "" << "Factory reset failed"
                                             << "Factory reset failed(192.168.1.30)";
    }

    // Login with the typed credentials (cut to 63 bytes), the command with its value, and
    // the logout whatever happened.
    void nvr() {
        QFETCH(int, code);
        QFETCH(int, state);
        QFETCH(QString, sent);
        QFETCH(QString, status);
        QFETCH(QString, log);
        const tVBatchInformation nvr = Device("N1", "192.168.1.30", 2);
        StoreAll({nvr});
        app_->sdk.ScriptLogin("N1", state);
        // Both commands would succeed if they were sent. In the rows with a failed login it is
        // therefore the login alone that keeps them back.
        app_->sdk.ScriptNvrConfig("N1", 203, {0, {}});
        app_->sdk.ScriptNvrConfig("N1", 201, {0, {}});
        // The 70 characters make 140 bytes. A cut at 63 bytes would fall inside the 32nd
        // character, which takes up bytes 63 and 64, so keeping characters whole leaves 31 times
        // 2, or 62 bytes.
        const QString longUser = QString(70, QChar(0x00e9));  // two bytes each in UTF-8
        window_->findChild<QLineEdit *>("lineEdit_username")->setText(longUser);
        window_->findChild<QLineEdit *>("lineEdit_password")->setText("pw");

        window_->RecvOutputCommand(Command(code, {nvr}, 1));
        window_->WaitForDeviceCommands();
        const QVector<FakeSdkCall> sets = app_->sdk.Calls("NvrConfigSet");
        QCOMPARE(sets.size(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty())
            QCOMPARE(sets.first().detail, sent);
        // Every login is logged out: the command's, and any of the detail fetch, which reads
        // from the stored NVR on its own timer with the credentials typed at the time.
        QVERIFY(!app_->sdk.Calls("Logout").isEmpty());
        // The detail fetch may be logged in at this very moment, so the two counts are polled
        // until they agree.
        VS_TRY_COMPARE(app_->sdk.Calls("Logout").size(), app_->sdk.Calls("Login").size());
        VS_TRY_COMPARE(app_->sdk.LiveDevices(), 0);
        // The last login may be the detail fetch's instead of the command's. Both use the
        // credentials typed above, so the checks hold for either.
        const tDevLoginInfo login = app_->sdk.Logins().last();
        QCOMPARE(QByteArray(login.user), longUser.toUtf8().left(62));  // 31 whole characters
        QCOMPARE(QByteArray(login.password), QByteArray("pw"));
        QCOMPARE(QByteArray(login.ip), QByteArray("192.168.1.30"));
        QCOMPARE(login.port, 8000);
        QCOMPARE(login.channel, 4);
        QCOMPARE(login.devType, 2);
        VS_TRY_COMPARE(StoredDevice("N1").sStatus, status);
        // A reset marks the NVR as rebooting just as a reboot does, but only if the command was
        // sent: a failed login must leave the mark unset.
        QCOMPARE(StoredDevice("N1").nRebooting == 1, !sent.isEmpty());
        VS_TRY_COMPARE(LogLines(), QStringList{log});
    }

    void syncTime_data() {
        QTest::addColumn<QDateTime>("now");
        // Summer and winter in a zone with daylight saving, and a date past 2038.
        QTest::newRow("summer") << QDateTime::fromSecsSinceEpoch(1782900000, Qt::UTC);  // 2026-07-01
        QTest::newRow("winter") << QDateTime::fromSecsSinceEpoch(1767268800, Qt::UTC);  // 2026-01-01
        // The value is larger than 2147483647, the most that a signed 32-bit integer holds, so a
        // time kept in such a type on the way would not come out right.
        QTest::newRow("2100") << QDateTime::fromSecsSinceEpoch(4102444800LL, Qt::UTC);
    }

    // The camera gets the true seconds of the instant, whole; NVRs are left alone.
    void syncTime() {
        QFETCH(QDateTime, now);
        const QByteArray savedTz = qgetenv("TZ");
        // A zone other than UTC is needed, or local time and UTC would agree and the test could
        // not tell them apart. The C library takes up the new value with tzset().
        qputenv("TZ", "Europe/Berlin");
        tzset();
        // The clock hands out local time, as the system clock does.
        window_->SetClock([now] { return now.toLocalTime(); });
        const QList<tVBatchInformation> devices = {Device("C1", "192.168.1.21", 0), Device("N1", "192.168.1.30", 2)};
        StoreAll(devices);
        // The reply is scripted by the command's first word alone, since the rest of it contains
        // the instant and changes from row to row.
        app_->sdk.ScriptVxp("C1", "timecfg", {"[Success]"});
        window_->RecvOutputCommand(Command(TABLE_SYNC_TIME, devices));
        window_->WaitForDeviceCommands();
        // The zone belongs to the whole process. This comes before the checks because a failing
        // QCOMPARE returns at once and would leave Berlin set for the tests that follow.
        qputenv("TZ", savedTz);
        tzset();
        QCOMPARE(boxes_->texts, QStringList{"Are you sure about synchronization time?"});
        const QVector<FakeSdkCall> sent = SettingsSent();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().detail, QString("timecfg -act set -time %1").arg(now.toSecsSinceEpoch()));
        // Nothing changes the NVR (the detail fetch may log into it on its own timer, to read).
        QCOMPARE(app_->sdk.Calls("NvrConfigSet").size(), 0);
        QCOMPARE(app_->sdk.Calls("SendNvrCommand").size(), 0);
        VS_TRY_COMPARE(StoredDevice("C1").sStatus, QString("set SyncTime settings successfully"));
        QVERIFY(StoredDevice("N1").sStatus.isEmpty());
        VS_TRY_COMPARE(LogLines(), QStringList{"set SyncTime settings successfully(192.168.1.21)"});
    }

    void openers_data() {
        QTest::addColumn<QString>("slot");
        QTest::addColumn<int>("searchType");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QString>("tip");   // "" none
        QTest::addColumn<QString>("kind");  // the dialog opened, "" none
        QTest::addColumn<int>("devices");   // handed to it
        const QString nvrTip = "NVR does not support this function";
        const QString onvifTip = "ONVIF does not support this function";
        const QString noneTip = "please check some devices first";
        // The search type is the index of the device type box: 0 for cameras, 1 for NVRs, 2 for
        // ONVIF devices. A slot that is missing from the refusals is not covered for that type.
        for (const char *slot : {"OnButtonBatchSetIP", "OnButtonUpdate", "OnButtonFactory", "OnButtonRestart",
                                 "OnButtonMaintenance", "OnButtonVideo", "OnButtonHuman"})
            QTest::newRow(qPrintable(QString("%1 ONVIF").arg(slot))) << slot << 2 << true << onvifTip << "" << 0;
        QTest::newRow("video NVR") << "OnButtonVideo" << 1 << true << nvrTip << "" << 0;
        QTest::newRow("human NVR") << "OnButtonHuman" << 1 << true << nvrTip << "" << 0;
        // These rows stay with the camera type and check no row, so the tip about missing devices
        // is the only one that can apply.
        for (const char *slot : {"OnButtonDHCP", "OnButtonRestart", "OnButtonSoundAlarm", "OnButtonPTZ"})
            QTest::newRow(qPrintable(QString("%1 unchecked").arg(slot))) << slot << 0 << false << noneTip << "" << 0;
        const QList<QPair<const char *, const char *>> dialogs = {
            {"OnButtonBatchSetIP", "QVexIPSetDialog"},   {"OnButtonDHCP", "QVexDHCPDialog"},
            {"OnButtonIPAdaptive", "QVexIPAdaptiveDialog"}, {"OnButtonAudioSet", "QVexAudioSetting"},
            {"OnButtonUserSet", "QVexUserSetting"},     {"OnButtonVideo", "QVexChannelSetting"},
            {"OnButtonMaintenance", "QVexMaintainDialog"}, {"OnButtonSoundAlarm", "QVexSoundLightDialog"},
            {"OnButtonPTZ", "QVexPTZDialog"}};
        for (const auto &d : dialogs)
            QTest::newRow(d.first) << d.first << 0 << true << "" << d.second << 2;
        // Unlike the openers above, this one hands over a single device although two rows are
        // checked.
        QTest::newRow("OnButtonHuman") << "OnButtonHuman" << 0 << true << "" << "QVexHumanSetting" << 1;
    }

    // The checked rows of the table shown, after the refusals of the search type.
    void openers() {
        QFETCH(QString, slot);
        QFETCH(int, searchType);
        QFETCH(bool, checked);
        QFETCH(QString, tip);
        QFETCH(QString, kind);
        QFETCH(int, devices);
        auto *table = window_->findChild<QVexBatchTableWidget *>("tableWidget_seekIPC");
        StoreAll({Device("C1", "192.168.1.21", 0), Device("C2", "192.168.1.22", 0), Device("C3", "192.168.1.23", 0)});
        VS_TRY_COMPARE(table->rowCount(), 3);
        // C2, between the two, stays unchecked, so a handler that takes all rows or simply the
        // first ones is caught. Rows are looked up by ID because the table's order need not be
        // that of storing.
        if (checked) {
            SetRowChecked(*table, RowIds(*table).indexOf("C1"), true);
            SetRowChecked(*table, RowIds(*table).indexOf("C3"), true);
        }
        // For types 1 and 2 the checks made above are in the camera table, which is no longer the
        // one asked for. The refusal is expected all the same, so the type is judged before the
        // checked rows.
        window_->findChild<QComboBox *>("comboBox_Devicetype")->setCurrentIndex(searchType);

        // The slot is called by its name from the data table. The call returns false if there is
        // no such slot, so a misspelt row fails here.
        QVERIFY(QMetaObject::invokeMethod(window_.get(), qPrintable(slot)));
        window_->WaitForDeviceCommands();
        QCOMPARE(boxes_->texts.size(), tip.isEmpty() ? 0 : 1);
        if (!tip.isEmpty())
            QVERIFY2(boxes_->texts.first().startsWith(tip), qPrintable(boxes_->texts.first()));
        QCOMPARE(dialogs_.opened().size(), kind.isEmpty() ? 0 : 1);
        if (!kind.isEmpty()) {
            QCOMPARE(dialogs_.opened().first().kind, kind);
            QStringList ids;
            const QList<tVBatchInformation> handed = dialogs_.opened().first().devices;
            for (const tVBatchInformation &device : handed)
                ids << device.sDeviceID;
            // The number is compared exactly, but the IDs only have to be among the checked ones.
            // Neither the order nor which of the two the single-device dialog gets is laid down.
            QCOMPARE(ids.size(), devices);
            for (const QString &id : ids)
                QVERIFY2(id == "C1" || id == "C3", qPrintable(id));
        }
        QCOMPARE(SettingsSent().size(), 0);
    }

    // The checked cameras are rebooted from the tool bar after the question.
    void restartButton() {
        auto *table = window_->findChild<QVexBatchTableWidget *>("tableWidget_seekIPC");
        StoreAll({Device("C1", "192.168.1.21", 0), Device("C2", "192.168.1.22", 0)});
        VS_TRY_COMPARE(table->rowCount(), 2);
        SetRowChecked(*table, RowIds(*table).indexOf("C2"), true);
        // A real click also covers the connection from the button to its slot, which openers()
        // goes around by calling the slots directly.
        QTest::mouseClick(window_->findChild<QPushButton *>("pushButton_restart"), Qt::LeftButton);
        window_->WaitForDeviceCommands();
        // No answer was prepared, and the question counts as accepted, as the command checked
        // below shows.
        QCOMPARE(boxes_->texts, QStringList{"Make sure to restart the device?"});
        const QVector<FakeSdkCall> sent = SettingsSent();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().deviceId, QString("C2"));
        QCOMPARE(sent.first().detail, kReboot);
    }

    void invertChecks() {
        auto *table = window_->findChild<QVexBatchTableWidget *>("tableWidget_seekIPC");
        StoreAll({Device("C1", "192.168.1.21", 0), Device("C2", "192.168.1.22", 0)});
        VS_TRY_COMPARE(table->rowCount(), 2);
        SetRowChecked(*table, 0, true);
        QTest::mouseClick(window_->findChild<QPushButton *>("pushButton_selRev"), Qt::LeftButton);
        // Both rows are tested in one condition: the checked one must be cleared and the other
        // set, so neither "check all" nor "clear all" would pass.
        VS_TRY_VERIFY(!RowChecked(*table, 0) && RowChecked(*table, 1));
    }

    void fillLightOpener_data() {
        QTest::addColumn<QString>("reply");  // to "devappopt -act list", "" none
        QTest::addColumn<QString>("cloud");  // to "aliconfcfg -act list", "" none
        QTest::addColumn<bool>("nvr");       // the NVR table with an NVR checked
        QTest::addColumn<QString>("tip");
        QTest::newRow("lamp selected") << "[Success]lampselect=1;" << "" << false << "";
        QTest::newRow("no lamp") << "[Success]lampselect=0;" << "" << false
                                 << "The device has no dual light source function";
        // The cloud product's fill light goes on to the dialog, whose probe accepts it too.
        QTest::newRow("cloud product") << "[Success]lampselect=0;" << "[Success]productkey=b4kRtGHLmsQ;" << false
                                       << "";
        // Silence and a clear "no lamp" are kept apart: without a reply the tip also allows for a
        // device that is busy with its light configuration.
        QTest::newRow("no answer") << "" << "" << false
                                   << "The device does not support the dual light source function or the device is "
                                      "updating the dual light source configuration";
        QTest::newRow("NVR") << "" << "" << true << "The device has no dual light source function";
    }

    void fillLightOpener() {
        QFETCH(QString, reply);
        QFETCH(QString, cloud);
        QFETCH(bool, nvr);
        QFETCH(QString, tip);
        auto *table = window_->findChild<QVexBatchTableWidget *>(nvr ? "tableWidget_seekNVR" : "tableWidget_seekIPC");
        const QList<tVBatchInformation> devices = {Device("D1", "192.168.1.21", nvr ? 2 : 0),
                                                   Device("D2", "192.168.1.22", nvr ? 2 : 0)};
        StoreAll(devices);
        VS_TRY_COMPARE(table->rowCount(), 2);
        SetRowChecked(*table, 0, true);
        SetRowChecked(*table, 1, true);
        window_->findChild<QComboBox *>("comboBox_Devicetype")->setCurrentIndex(nvr ? 1 : 0);
        // Only the device in the first row is given replies, as the decision rests on it. In the
        // accepted rows the second device stays silent and is still handed to the dialog with the
        // first.
        if (!reply.isEmpty())
            app_->sdk.ScriptVxp(RowIds(*table).first(), "devappopt -act list", {reply});
        if (!cloud.isEmpty())
            app_->sdk.ScriptVxp(RowIds(*table).first(), "aliconfcfg -act list", {cloud});
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "OnButtonSupLight"));
        QCOMPARE(boxes_->texts.size(), tip.isEmpty() ? 0 : 1);
        if (!tip.isEmpty())
            QVERIFY2(boxes_->texts.first().startsWith(tip), qPrintable(boxes_->texts.first()));
        QCOMPARE(dialogs_.opened().size(), tip.isEmpty() ? 1 : 0);
        if (tip.isEmpty()) {
            QCOMPARE(dialogs_.opened().first().kind, QString("QVexSupLight"));
            QCOMPARE(dialogs_.opened().first().devices.size(), 2);
        }
    }

    // A device that is no camera is told that it has no sound alarm (not the fill light's
    // text), without asking it.
    void soundAlarmOfNvr() {
        // Without the recording factory the window falls back on the real dialogs, as in
        // screenshots(). The recording one would note an opening and leave out what the real
        // dialog does with an NVR.
        window_->SetDialogFactory(nullptr);
        window_->RecvOutputCommand(Command(TABLE_SOUND_ALARM, {Device("N1", "192.168.1.30", 2)}, 1));
        QCOMPARE(boxes_->texts.size(), 1);
        QVERIFY2(boxes_->texts.first().startsWith("The device does not support setting sound alarm"),
                 qPrintable(boxes_->texts.first()));
        QCOMPARE(app_->sdk.Calls("SendVxpCommand").size(), 0);
    }

    void update_data() {
        QTest::addColumn<int>("kind");         // of the devices
        QTest::addColumn<QString>("chosen");   // "" cancels the file dialog
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("key");      // where the choice is kept, "" none
        QTest::newRow("cameras") << 0 << "fw.tgz" << true << "UPDATE_IPC";
        // The choice is kept as soon as the file is picked, so declining the question afterwards
        // still leaves the new path in the settings.
        QTest::newRow("cameras, declined") << 4 << "fw.tgz" << false << "UPDATE_IPC";
        QTest::newRow("cameras, cancelled") << 0 << "" << true << "";
        QTest::newRow("NVRs") << 2 << "nvr.tgz" << true << "UPDATE_NVR";
        // For ONVIF devices not even the file dialog comes up, so nothing is chosen, kept or
        // asked.
        QTest::newRow("ONVIF") << 3 << "" << true << "";
    }

    // Cameras get their time first; the file is chosen from the last folder, kept, and
    // confirmed before the update dialog gets the list, the credentials and the path.
    void update() {
        QFETCH(int, kind);
        QFETCH(QString, chosen);
        QFETCH(bool, confirmed);
        QFETCH(QString, key);
        const QString folder = app_->resources.dir();
        const QString file = chosen.isEmpty() ? QString() : folder + "/" + chosen;
        // The file has to exist before the file dialog can choose it; its content does not matter,
        // so it stays empty.
        if (!file.isEmpty()) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // The file named here is never created, since only its folder is needed as the place to
        // start. No path is stored for NVRs, so their dialog starts in the current directory.
        g_SettingManage.SetValue(UPDATE_IPC, folder + "/old.tgz");
        // D1 has the kind under test and, being first, decides how the request is handled. D2 is a
        // camera in every row.
        const QList<tVBatchInformation> devices = {Device("D1", "192.168.1.21", kind), Device("D2", "192.168.1.22", 0)};
        StoreAll(devices);
        app_->sdk.SetDefaultVxp({"[Success]"});
        window_->findChild<QLineEdit *>("lineEdit_password")->setText("pw");

        bool asked = false;
        QString startDir;
        // The handler is set up before the command because the file dialog blocks until it is
        // closed. A modal window of another class is left alone and asked stays false. The ONVIF
        // row expects no dialog, so it gets a limit of 300 ms.
        WhenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (dialog == nullptr)
                return;
            asked = true;
            // The folder is read before the file is chosen, because choosing may move the dialog
            // to another one.
            startDir = dialog->directory().absolutePath();
            if (file.isEmpty()) {
                dialog->reject();
                return;
            }
            ChooseFile(dialog, file);
        }, kind == 3 ? 300 : kEventLimitMs);
        boxes_->answers = {confirmed};
        window_->RecvOutputCommand(Command(TABLE_UPDATE_FIRMWARE, devices));
        window_->WaitForDeviceCommands();

        QCOMPARE(asked, kind != 3);
        if (asked)
            QCOMPARE(startDir, kind == 2 ? QDir::currentPath() : folder);
        const QVector<FakeSdkCall> sent = SettingsSent();
        // With D2 always a camera, kinds 0 and 4 make two time commands and kinds 2 and 3 make
        // one. They are expected even when the file dialog is cancelled or the question declined,
        // since the time is set first.
        const int cameras = (kind == 0 || kind == 4) ? 2 : 1;
        QCOMPARE(sent.size(), cameras);
        for (const FakeSdkCall &call : sent)
            QVERIFY(call.detail.startsWith("timecfg -act set -time "));
        QSettings ini(app_->resources.iniPath(), QSettings::IniFormat);
        const QString ipc = ini.value("VSearchTool/UPDATE_IPC").toString();
        const QString nvr = ini.value("VSearchTool/UPDATE_NVR").toString();
        // Cancelling must leave the old path in place, and choosing an NVR file must not overwrite
        // the cameras' entry.
        QCOMPARE(ipc, key == "UPDATE_IPC" ? file : folder + "/old.tgz");
        QCOMPARE(nvr, key == "UPDATE_NVR" ? file : QString());
        QCOMPARE(boxes_->texts.size(), key.isEmpty() ? 0 : 1);
        if (!key.isEmpty())
            QCOMPARE(boxes_->texts.first(), "Sure to use(" + file + ")to upgrade equipment?");
        // The dialog needs both a chosen file and a confirmed question; either one missing leaves
        // the record empty.
        QCOMPARE(dialogs_.opened().size(), key.isEmpty() || !confirmed ? 0 : 1);
        if (!dialogs_.opened().isEmpty()) {
            const OpenedDialog opened = dialogs_.opened().first();
            QCOMPARE(opened.kind, QString("QVexBatchUpdateDialog"));
            QCOMPARE(opened.devices.size(), 2);
            // The user name field is not touched by this test, so this is the name that the window
            // starts with.
            QCOMPARE(opened.user, QString("admin"));
            QCOMPARE(opened.password, QString("pw"));
            QCOMPARE(opened.firmware, file);
        }
    }

    // The visible-columns dialog, then a new search of the current type.
    void columnsThenSearch() {
        // The window starts one search by itself when it opens. The test waits for it, so that the
        // second one can only come from the columns dialog.
        VS_TRY_COMPARE(app_->sdk.Calls("SearchStart").size(), 1);
        QTest::qWait(1100);  // searches closer than a second apart are held
        bool shown = false;
        // The dialog is recognised and closed through its class and slot names, without its
        // header. It is closed with reject, and the search is expected even so.
        WhenModal([&shown](QWidget *dialog) {
            shown = dialog->inherits("QVexTableHeaderStyleDialog");
            QMetaObject::invokeMethod(dialog, "reject");
        });
        QVERIFY(QMetaObject::invokeMethod(window_.get(), "OnButtonActionTableHaeder"));
        QVERIFY(shown);
        VS_TRY_COMPARE(app_->sdk.Calls("SearchStart").size(), 2);
    }

    // A question and a real dialog, centred on the screen, as the user sees them.
    void screenshots() {
        boxes_->answers = {false};
        // The picture is taken while the question is open; once RecvOutputCommand returns the box
        // is gone. The question is refused, so no reboot follows.
        boxes_->onShown = [](QWidget *box) { SaveScreenshot(box, kSuite, "reboot_question"); };
        window_->RecvOutputCommand(Command(TABLE_RESTART, {Device("C1", "192.168.1.21", 0)}));
        QCOMPARE(boxes_->texts, QStringList{"Make sure to restart the device?"});

        window_->SetDialogFactory(nullptr);
        QPoint at;
        QSize size;
        WhenModal([&](QWidget *dialog) {
            // The dialog needs some time to be laid out and painted before its position, size and
            // picture mean anything. They are noted here because it no longer exists when the
            // command returns.
            QTest::qWait(200);
            at = dialog->pos();
            size = dialog->size();
            const QImage shot = SaveScreenshot(dialog, kSuite, "debug_dialog");
            VS_VERIFY_PIXEL(shot, shot.width() / 2, 5, 54, 171, 76);  // the green title band
            QMetaObject::invokeMethod(dialog, "reject");
        });
        window_->RecvOutputCommand(Command(TABLE_DEBUG, {Device("C1", "192.168.1.21", 0)}));
        const QRect desktop = QApplication::desktop()->geometry();
        // The integer division rounds down: on a desktop 1280 wide, a dialog 401 wide is expected
        // at (1280 - 401) / 2 = 439.
        QCOMPARE(at, QPoint((desktop.width() - size.width()) / 2, (desktop.height() - size.height()) / 2));
    }

private:
    // The VXP commands that set something. The window's heartbeat and detail fetch run on
    // their real timers and reach the stored cameras too, but they only read; on a loaded
    // machine a test may well last past their first period.
    QVector<FakeSdkCall> SettingsSent() const {
        QVector<FakeSdkCall> settings;
        for (const FakeSdkCall &call : app_->sdk.Calls("SendVxpCommand")) {
            // The spaces around the words keep the match to the whole option: "timecfg -act set
            // -time 5" is kept and "sysctrl -act list" is dropped.
            if (call.detail.contains(" -act set "))
                settings << call;
        }
        return settings;
    }

    // The SDK comes first because the window is built on it, and the factory is set before any
    // request can open a dialog. The recorder and the box answers are in place before the window
    // is shown, so that nothing raised from then on is missed.
    void Open() {
        app_ = std::make_unique<ScriptedStartUp>();
        QVERIFY(app_->settingsLoaded);
        QVERIFY(app_->runtime.ok());
        window_ = std::make_unique<VexSeachTool>(&app_->sdk);
        window_->SetDialogFactory(&dialogs_);
        logs_ = std::make_unique<QueuedRecorder>(window_.get(), &VexSeachTool::SendInputLogCommand);
        boxes_ = std::make_unique<MessageBoxAnswers>();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kEventLimitMs));
    }

    // To be called before the command under test, because it starts the log afresh. The store gets
    // a heap copy of each device, which is not freed here.
    void StoreAll(const QList<tVBatchInformation> &devices) {
        for (const tVBatchInformation &device : devices)
            DeviceStore_Add(new tVBatchInformation(device));
        // A record may turn up some time after it was added, so each ID is polled until the store
        // holds exactly one. A failure here returns to the calling test, which goes on.
        for (const tVBatchInformation &device : devices)
            VS_TRY_COMPARE(StoredRecordsOf(device.sDeviceID).size(), 1);
        // The pause lets the "new device" lines reach the old recorder. The new one then starts
        // empty, and LogLines() shows only what the test itself causes.
        QTest::qWait(50);
        logs_ = std::make_unique<QueuedRecorder>(window_.get(), &VexSeachTool::SendInputLogCommand);
    }

    // The log lines raised so far (the "new device" lines of StoreAll left out).
    QStringList LogLines() const {
        QStringList lines;
        // One signal may carry several lines, so all of them are put into one list in the order
        // they were raised.
        for (int i = 0; i < logs_->count(); ++i)
            for (const tVLogInformation &line : logs_->arguments(i).at(0).value<tLogTableManage>().logs)
                lines << line.text;
        return lines;
    }

    std::unique_ptr<WindowManager> manager_;
    std::unique_ptr<ScriptedStartUp> app_;
    std::unique_ptr<VexSeachTool> window_;
    std::unique_ptr<QueuedRecorder> logs_;
    std::unique_ptr<MessageBoxAnswers> boxes_;
    // This is a plain member and not a pointer, because the window keeps its address: it has to
    // exist for as long as a window may open dialogs.
    RecordingDialogFactory dialogs_;
};

QTEST_MAIN(MainWindowDispatchTest)
#include "mainwindow_dispatch_test.moc"
