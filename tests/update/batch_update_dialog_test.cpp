// The batch firmware update dialog over the scripted SDK, whose pushes call back from
// threads of their own when the test says: the count and each device's outcome, devices
// that cannot have a push, the cancel question (also when the close timer fires while it
// is open), cancels racing pushes that keep reporting, a missing scheduler, and the form.
#include <QElapsedTimer>
#include <QPointer>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "descriptor_limit.h"
#include "dialog_kit.h"
#include "dialogframe.h"
#include "fake_device_sdk.h"
#include "qsettingmanage.h"
#include "screenshots.h"
#include "test_resources.h"
#include "thread_wait.h"
#include "try_checks.h"
#include "update_dialog_driver.h"

Q_DECLARE_METATYPE(vs::test::FakePushCall)

using namespace vs::test;

namespace {

const QString kUser = "admin";
const QString kPassword = "pass123";
const QString kFirmware = "/var/tmp/fw/IPC_V5.2.1.tgz";
const QString kSuccess = kUpdateSuccess;
const QString kFailure = kUpdateFailure;
const QString kNetwork = kUpdateNetworkFailure;

UpdateRun RunThroughFactory(const QList<tVBatchInformation> &devices, std::function<void(QWidget *)> act,
                            const QString &user = kUser) {
    return vs::test::RunThroughFactory(devices, user, kPassword, kFirmware, std::move(act));
}

QList<tVBatchInformation> Cameras(int n) {
    QList<tVBatchInformation> devices;
    for (int i = 1; i <= n; ++i)
        devices << DeviceRecord(QString("C%1").arg(i), QString("10.9.0.%1").arg(i + 1), i == 2 ? 4 : 0);
    return devices;
}

QStringList LoggedIn(const FakeDeviceSdk &sdk) {
    QStringList ids;
    for (const tDevLoginInfo &login : sdk.Logins())
        ids << QString::fromUtf8(login.devId);
    return ids;
}

}  // namespace

class BatchUpdateDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The close timer's 100 rounds run its delay at a tenth; every other test keeps the
    // real one.
    void init() {
        const bool shortTimers = QByteArray(QTest::currentTestFunction()) == "closeTimerDuringTheQuestion";
        resources_ = std::make_unique<TestResources>(shortTimers ? QVariantMap{{"TIMER_PERCENT", 10}} : QVariantMap{});
        QCOMPARE(g_SettingManage.Load(resources_->iniPath()), 0);
    }
    void cleanup() { resources_.reset(); }

    void mainPathThroughTheFactory();
    void eachEndGivesOneOutcome_data();
    void eachEndGivesOneOutcome();
    void devicesWithoutAPushFailAtOnce_data();
    void devicesWithoutAPushFailAtOnce();
    void emptyListWaitsForCancel();
    void cancelAsksFirst();
    void closeTimerDuringTheQuestion();
    void cancelRacingReportingPushes();
    void cancelDuringLoginsStartsNoMore();
    void cancelWhileAnEndIsHandled();
    void endsDuringTheStopChangeNothing();
    void sameDeviceTwiceIsFreedOnce();
    void deletedWithItsParentFreesEveryPush();
    void noSchedulerFailsEveryDevice();
    void outcomeWithoutAStoreIsDroppedOnce();
    void screenshotShowsTheCountInBlue();
    void chineseForm();

private:
    std::unique_ptr<TestResources> resources_;
};

// Three cameras, each push ends with 100: the count falls 3, 2, 1, 0, every device is
// reported with the reboot mark, the logins carry the typed credentials, nothing stays
// logged in or pushing, no log line is written, and the dialog goes about 200 ms after the
// last end.
void BatchUpdateDialogTest::mainPathThroughTheFactory() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    const QList<tVBatchInformation> devices = Cameras(3);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QString firstText;
    QSize size;
    QPoint pos;
    const UpdateRun run = RunThroughFactory(devices, [&](QWidget *dialog) {
        firstText = ShownText(dialog);
        size = dialog->size();
        pos = dialog->pos();
        VS_TRY_COMPARE(sdk.LivePushes(), 3);
        for (const QString &id : QStringList{"C1", "C2", "C3"}) {
            QVERIFY(sdk.EndPush(id, {{false, 37}, {false, 100}}));
            QTest::qWait(20);
        }
    });
    QVERIFY(run.opened);
    QCOMPARE(firstText, CountText(3));
    QCOMPARE(size, QSize(400, 200));
    QCOMPARE(pos, QPoint((1920 - 400) / 2, (1080 - 200) / 2));
    QCOMPARE(run.counts, QList<int>({2, 1, 0}));
    QCOMPARE(run.lastText, CountText(0));
    // Its 200 ms timer, late only by what a loaded machine takes to run the GUI thread.
    QVERIFY2(run.endedAtMs - run.zeroAtMs >= 150 && run.endedAtMs - run.zeroAtMs <= 200 + 1500,
             qPrintable(QString("closed %1 ms after the last end").arg(run.endedAtMs - run.zeroAtMs)));
    QCOMPARE(run.destroyed, 1);
    for (const QString &id : QStringList{"C1", "C2", "C3"}) {
        const tVBatchInformation stored = StoredDevice(id);
        QCOMPARE(stored.sStatus, kSuccess);
        QCOMPARE(stored.nRebooting, 1);
    }
    QCOMPARE(LoggedIn(sdk), QStringList({"C1", "C2", "C3"}));
    for (const tDevLoginInfo &login : sdk.Logins()) {
        QCOMPARE(QString::fromUtf8(login.user), kUser);
        QCOMPARE(QString::fromUtf8(login.password), kPassword);
        QCOMPARE(login.linkMode, 0);
    }
    QCOMPARE(sdk.Logins().at(1).devType, 4);
    QCOMPARE(sdk.Calls("UpdateCreate").size(), 3);
    QCOMPARE(sdk.Calls("UpdateCreate").first().detail, kFirmware);
    QCOMPARE(sdk.LivePushes(), 0);
    QCOMPARE(sdk.StaleFrees(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
    QVERIFY(runtime.log().lines().isEmpty());
}

void BatchUpdateDialogTest::eachEndGivesOneOutcome_data() {
    QTest::addColumn<QVector<FakePushCall>>("calls");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("rebooting");
    QTest::newRow("progress then 100") << QVector<FakePushCall>{{false, 20}, {false, 99}, {false, 100}} << kSuccess << 1;
    QTest::newRow("error 1: no file status") << QVector<FakePushCall>{{true, 1}} << kFailure << -1;
    QTest::newRow("error 2: file not opened") << QVector<FakePushCall>{{true, 2}} << kFailure << -1;
    QTest::newRow("error 3: connection") << QVector<FakePushCall>{{true, 3}} << kNetwork << -1;
    QTest::newRow("error 4: connection lost") << QVector<FakePushCall>{{true, 4}} << kNetwork << -1;
    QTest::newRow("error 0 is no success") << QVector<FakePushCall>{{true, 0}} << kFailure << -1;
    QTest::newRow("error 3 then 100") << QVector<FakePushCall>{{true, 3}, {false, 100}} << kNetwork << -1;
    QTest::newRow("100 then error 3") << QVector<FakePushCall>{{false, 100}, {true, 3}} << kSuccess << 1;
    QTest::newRow("100 twice") << QVector<FakePushCall>{{false, 100}, {false, 100}} << kSuccess << 1;
}

// A push's first end decides its device's outcome; what comes after it changes nothing and
// is not counted again.
void BatchUpdateDialogTest::eachEndGivesOneOutcome() {
    QFETCH(QVector<FakePushCall>, calls);
    QFETCH(QString, status);
    QFETCH(int, rebooting);
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    const QList<tVBatchInformation> devices = Cameras(2);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    const UpdateRun run = RunThroughFactory(devices, [&](QWidget *) {
        VS_TRY_COMPARE(sdk.LivePushes(), 2);
        QVERIFY(sdk.EndPush("C1", calls));
        QVERIFY(sdk.EndPush("C2", {{false, 100}}));
    });
    QCOMPARE(run.counts, QList<int>({1, 0}));
    QCOMPARE(StoredDevice("C1").sStatus, status);
    QCOMPARE(StoredDevice("C1").nRebooting, rebooting);
    QCOMPARE(StoredStatus("C2"), kSuccess);
    QCOMPARE(sdk.LivePushes(), 0);
    QCOMPARE(sdk.StaleFrees(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
}

void BatchUpdateDialogTest::devicesWithoutAPushFailAtOnce_data() {
    QTest::addColumn<tVBatchInformation>("device");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("loggedIn");
    const QString longText(64, 'u');
    tVBatchInformation cloud = DeviceRecord("X1", "10.9.0.9", 0);
    cloud.nLinkMode = 1;
    tVBatchInformation longAddress = DeviceRecord("X1", QString(64, '1'), 0);
    QTest::newRow("ONVIF device") << DeviceRecord("X1", "10.9.0.9", 3) << false << kUser << false;
    QTest::newRow("NVR channel (kind 1)") << DeviceRecord("X1", "10.9.0.9", 1) << false << kUser << false;
    QTest::newRow("kind unknown") << DeviceRecord("X1", "10.9.0.9", -1) << false << kUser << false;
    QTest::newRow("cloud camera") << cloud << false << kUser << false;
    QTest::newRow("push refused by the SDK") << DeviceRecord("X1", "10.9.0.9", 0) << true << kUser << true;
    QTest::newRow("NVR push refused") << DeviceRecord("X1", "10.9.0.9", 2) << true << kUser << true;
    QTest::newRow("user of 64 bytes") << DeviceRecord("X1", "10.9.0.9", 0) << false << longText << false;
    QTest::newRow("user of 64 bytes in 32 characters")
        << DeviceRecord("X1", "10.9.0.9", 0) << false << QString(32, QChar(0x00e9)) << false;
    QTest::newRow("address of 64 bytes") << longAddress << false << kUser << false;
    QTest::newRow("device ID of 64 bytes") << DeviceRecord(QString(64, 'D'), "10.9.0.9", 0) << false << kUser
                                           << false;
}

// Such a device is finished as a failure at once, so the count still reaches 0 and the
// dialog closes by itself; a device beside it is pushed as usual. A device that was logged
// in is logged out again.
void BatchUpdateDialogTest::devicesWithoutAPushFailAtOnce() {
    QFETCH(tVBatchInformation, device);
    QFETCH(bool, refused);
    QFETCH(QString, user);
    QFETCH(bool, loggedIn);
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    if (refused)
        sdk.RefusePush(device.sDeviceID);
    // The typed user name is every device's: one that does not fit fails them all.
    const bool otherPushed = user == kUser;
    const QList<tVBatchInformation> devices = {device, DeviceRecord("C9", "10.9.0.10", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    const UpdateRun run = RunThroughFactory(
        devices,
        [&](QWidget *) {
            if (otherPushed) {
                VS_TRY_COMPARE(sdk.LivePushes(), 1);
                QVERIFY(sdk.EndPush("C9", {{false, 100}}));
            }
        },
        user);
    QCOMPARE(run.lastText, CountText(0));
    QCOMPARE(run.destroyed, 1);
    QCOMPARE(StoredStatus(device.sDeviceID), kFailure);
    QCOMPARE(StoredDevice(device.sDeviceID).nRebooting, -1);
    QCOMPARE(StoredStatus("C9"), otherPushed ? kSuccess : kFailure);
    QCOMPARE(LoggedIn(sdk).contains(device.sDeviceID), loggedIn);
    QCOMPARE(LoggedIn(sdk).contains("C9"), otherPushed);
    QCOMPARE(sdk.LiveDevices(), 0);
}

// Nothing to push: the count shows 0 and the dialog waits for the user.
void BatchUpdateDialogTest::emptyListWaitsForCancel() {
    FakeDeviceSdk sdk;
    DialogRuntime runtime(&sdk, {});
    QVERIFY(runtime.ok());
    QString shown;
    bool stillOpen = false;
    bool closing = true;
    bool asleep = false;
    const UpdateRun run = RunThroughFactory({}, [&](QWidget *dialog) {
        // A count or close would come from "DeviceUpdate" once it ran its task, and start
        // the close timer once delivered here.
        asleep = WaitThreadsAsleep("DeviceUpdate");
        QCoreApplication::sendPostedEvents();
        closing = false;
        for (const QTimer *timer : dialog->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
            closing = closing || timer->isActive();
        shown = ShownText(dialog);
        stillOpen = dialog->isVisible();
        AnswerQuestion(true);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QCOMPARE(shown, CountText(0));
    QVERIFY(asleep);
    QVERIFY(stillOpen);
    QVERIFY(!closing);
    QVERIFY(run.counts.isEmpty());
    QCOMPARE(run.destroyed, 1);
    QVERIFY(sdk.Calls("Login").isEmpty());
}

// Esc, the close button and a close from the window system all ask; "Cancel" leaves the
// pushes running, Return does nothing, OK frees every push and logs every device out,
// leaving their statuses as they were.
void BatchUpdateDialogTest::cancelAsksFirst() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    const QList<tVBatchInformation> devices = Cameras(3);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QString asked;
    int pushesAfterNo = -1;
    bool openAfterNo = false;
    const UpdateRun run = RunThroughFactory(devices, [&](QWidget *dialog) {
        VS_TRY_COMPARE(sdk.LivePushes(), 3);
        QVERIFY(sdk.EndPush("C1", {{false, 100}}));
        VS_TRY_COMPARE(ShownText(dialog), CountText(2));
        AnswerQuestion(false, &asked);
        QTest::keyClick(dialog, Qt::Key_Escape);
        AnswerQuestion(false);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_close"), Qt::LeftButton);
        AnswerQuestion(false);
        dialog->close();
        QTest::keyClick(dialog, Qt::Key_Return);
        QTest::keyClick(dialog, Qt::Key_Enter);
        pushesAfterNo = sdk.LivePushes();
        openAfterNo = dialog->isVisible();
        AnswerQuestion(true);
        dialog->close();
    });
    QCOMPARE(asked, QString("Are you sure you want to cancel the upgrade? This can lead to serious consequences!"));
    QCOMPARE(pushesAfterNo, 2);
    QVERIFY(openAfterNo);
    QCOMPARE(run.counts, QList<int>({2}));
    QCOMPARE(run.destroyed, 1);
    QCOMPARE(sdk.LivePushes(), 0);
    QCOMPARE(sdk.StaleFrees(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
    QCOMPARE(sdk.Calls("UpdateFree").size(), 3);
    QCOMPARE(StoredStatus("C1"), kSuccess);
    QCOMPARE(StoredStatus("C2"), QString());
    QCOMPARE(StoredStatus("C3"), QString());
}

// The last push ends while the cancel question is open: the close timer stops the dialog
// inside the question's own loop, and the answer that follows (OK or Cancel) stops nothing
// a second time and touches no deleted dialog.
void BatchUpdateDialogTest::closeTimerDuringTheQuestion() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    const QList<tVBatchInformation> devices = Cameras(2);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    for (int round = 0; round < 100; ++round) {
        const bool answerOk = round % 2 == 0;
        bool hiddenBeforeAnswer = false;
        const UpdateRun run = RunThroughFactory(devices, [&](QWidget *dialog) {
            VS_TRY_COMPARE(sdk.LivePushes(), 2);
            QVERIFY(sdk.EndPush("C1", {{false, 100}}));
            QPointer<QWidget> batch(dialog);
            WhenModalOf("QAffirmDialog", [&, batch](QWidget *question) {
                QVERIFY(sdk.EndPush("C2", {{false, 100}}));
                VS_TRY_VERIFY(batch.isNull() || !batch->isVisible());
                hiddenBeforeAnswer = true;
                QTest::mouseClick(question->findChild<QPushButton *>(answerOk ? "pushButton_OK" : "pushButton_Cancel"),
                                  Qt::LeftButton);
            });
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVERIFY2(hiddenBeforeAnswer, qPrintable(QString("round %1").arg(round)));
        QCOMPARE(run.destroyed, 1);
        QCOMPARE(run.counts, QList<int>({1, 0}));
        QCOMPARE(sdk.Calls("UpdateFree").size(), 2 * (round + 1));
        QCOMPARE(sdk.StaleFrees(), 0);
        QCOMPARE(sdk.LiveDevices(), 0);
    }
    QCOMPARE(StoredStatus("C2"), kSuccess);
}

// Pushes that keep reporting progress from their threads, and one that ends on a thread of
// the test at the moment of the cancel: every run stops, frees each push exactly once and
// leaves nothing logged in.
void BatchUpdateDialogTest::cancelRacingReportingPushes() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    sdk.SetPushTicking(true);
    const QList<tVBatchInformation> devices = Cameras(3);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    for (int round = 0; round < 100; ++round) {
        std::thread ender;
        const UpdateRun run = RunThroughFactory(devices, [&](QWidget *dialog) {
            VS_TRY_COMPARE(sdk.LivePushes(), 3);
            WhenModalOf("QAffirmDialog", [&](QWidget *question) {
                ender = std::thread([&sdk, round] { sdk.EndPush("C3", {{true, round % 4}, {false, 100}}); });
                QTest::mouseClick(question->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
            });
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        ender.join();
        QCOMPARE(run.destroyed, 1);
        QCOMPARE(sdk.LivePushes(), 0);
        QCOMPARE(sdk.StaleFrees(), 0);
        QCOMPARE(sdk.LiveDevices(), 0);
        QCOMPARE(sdk.Calls("UpdateFree").size(), 3 * (round + 1));
    }
}

// Logins that take their time (an NVR's waits for its session): a cancel meanwhile waits
// for the login under way only, starts no further device, and frees what was started.
void BatchUpdateDialogTest::cancelDuringLoginsStartsNoMore() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    sdk.SetLoginDelay(100);
    // The third login is held until the cancel is confirmed: exactly three have started
    // when the stop comes, the third one under way.
    std::atomic<int> started{0};
    std::atomic<bool> confirmed{false};
    sdk.SetLoginHook([&](const QString &) {
        if (++started == 3)
            (void)wait_until([&] { return confirmed.load(); });
    });
    const QList<tVBatchInformation> devices = Cameras(20);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    const UpdateRun run = RunThroughFactory(devices, [&](QWidget *dialog) {
        VS_TRY_COMPARE(started.load(), 3);
        QCOMPARE(sdk.LivePushes(), 2);
        WhenModalOf("QAffirmDialog", [&](QWidget *question) {
            QTest::mouseClick(question->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
            confirmed = true;
        });
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QCOMPARE(run.destroyed, 1);
    QVERIFY2(confirmed, "the cancel was not confirmed");
    QCOMPARE(sdk.Calls("Login").size(), 3);
    QCOMPARE(sdk.Logins().size(), 3);  // the one under way finished
    QCOMPARE(sdk.LivePushes(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
    QCOMPARE(sdk.Calls("UpdateFree").size(), sdk.Calls("UpdateCreate").size());
}

// "DeviceUpdate" finishes a push's end while the GUI thread is busy answering the cancel
// question, so the count it sends is still pending when the stop joins that thread: a
// count that waited for the GUI thread would wait forever. The end handled before the stop
// is reported; the other device keeps its status.
void BatchUpdateDialogTest::cancelWhileAnEndIsHandled() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    const QList<tVBatchInformation> devices = Cameras(2);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    std::atomic<bool> answering{false};
    // Holds the handler of C1's end until the question is being answered.
    sdk.SetUpdateFreeHook([&answering](const QString &id) {
        QElapsedTimer waited;
        waited.start();
        while (id == "C1" && !answering && waited.elapsed() < kEventLimitMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const UpdateRun run = RunThroughFactory(devices, [&](QWidget *dialog) {
        VS_TRY_COMPARE(sdk.LivePushes(), 2);
        QVERIFY(sdk.EndPush("C1", {{false, 100}}));
        WhenModalOf("QAffirmDialog", [&](QWidget *question) {
            answering = true;
            // Busy without handling events: the handler's count arrives meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            QTest::mouseClick(question->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        });
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(answering);
    QCOMPARE(run.destroyed, 1);
    QCOMPARE(StoredStatus("C1"), kSuccess);
    QCOMPARE(StoredStatus("C2"), QString());
    QCOMPARE(sdk.LivePushes(), 0);
    QCOMPARE(sdk.StaleFrees(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
}

// A push that ends while the stop is freeing it calls back into a dialog whose scheduler
// is gone: the callbacks queue nothing, and the device keeps its status.
void BatchUpdateDialogTest::endsDuringTheStopChangeNothing() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    const QList<tVBatchInformation> devices = Cameras(2);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    bool endedWhileFreed = false;
    sdk.SetUpdateFreeHook([&](const QString &id) {
        if (id == "C2")
            endedWhileFreed = sdk.EndPush("C2", {{true, 3}, {false, 100}});
    });
    const UpdateRun run = RunThroughFactory(devices, [&](QWidget *dialog) {
        VS_TRY_COMPARE(sdk.LivePushes(), 2);
        QVERIFY(sdk.EndPush("C1", {{true, 2}}));
        VS_TRY_COMPARE(ShownText(dialog), CountText(1));
        AnswerQuestion(true);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVERIFY(endedWhileFreed);
    QCOMPARE(run.destroyed, 1);
    QCOMPARE(StoredStatus("C1"), kFailure);
    QCOMPARE(StoredStatus("C2"), QString());
    QCOMPARE(sdk.LivePushes(), 0);
    QCOMPARE(sdk.StaleFrees(), 0);
}

// Entries are told apart by their push, not by the device ID: both pushes of one ID are
// freed once each.
void BatchUpdateDialogTest::sameDeviceTwiceIsFreedOnce() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("C1", "10.9.0.2", 0)};
    DialogRuntime runtime(&sdk, {devices.first()});
    QVERIFY(runtime.ok());
    const UpdateRun run = RunThroughFactory(devices, [&](QWidget *dialog) {
        VS_TRY_COMPARE(sdk.LivePushes(), 2);
        QVERIFY(sdk.EndPush("C1", {{false, 100}}));
        VS_TRY_COMPARE(ShownText(dialog), CountText(1));
        AnswerQuestion(true);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QCOMPARE(run.destroyed, 1);
    QCOMPARE(sdk.Calls("UpdateFree").size(), 2);
    QCOMPARE(sdk.StaleFrees(), 0);
    QCOMPARE(sdk.LivePushes(), 0);
}

// A dialog deleted while its pushes run (its parent went) stops them first: no push or
// login is left to call back into freed memory.
void BatchUpdateDialogTest::deletedWithItsParentFreesEveryPush() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    sdk.SetPushTicking(true);
    const QList<tVBatchInformation> devices = Cameras(3);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    auto *parent = new QWidget;
    new QVexBatchUpdateDialog(devices, kUser, kPassword, kFirmware, parent);
    VS_TRY_COMPARE(sdk.LivePushes(), 3);
    delete parent;
    QCOMPARE(sdk.LivePushes(), 0);
    QCOMPARE(sdk.StaleFrees(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
    QCOMPARE(StoredStatus("C1"), QString());
}

// With no room for the scheduler's thread loop, no device is logged in: each fails at once
// and the dialog closes by itself.
void BatchUpdateDialogTest::noSchedulerFailsEveryDevice() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    const QList<tVBatchInformation> devices = Cameras(2);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QVexBatchUpdateDialog *dialog = nullptr;
    {
        DescriptorLimit limit;
        QVERIFY(limit.ok());
        dialog = new QVexBatchUpdateDialog(devices, kUser, kPassword, kFirmware);
    }
    QPointer<QVexBatchUpdateDialog> alive(dialog);
    QCOMPARE(ShownText(dialog), CountText(0));
    QElapsedTimer clock;
    clock.start();
    RunAndDeleteDialog(dialog);
    QVERIFY(clock.elapsed() >= 150);
    QVERIFY(alive.isNull());
    QCOMPARE(StoredStatus("C1"), kFailure);
    QCOMPARE(StoredStatus("C2"), kFailure);
    QVERIFY(sdk.Calls("Login").isEmpty());
}

// Without the device store (gone at the program's end) an outcome has nowhere to go: the
// store's refusal frees the record, which nobody frees again.
void BatchUpdateDialogTest::outcomeWithoutAStoreIsDroppedOnce() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    AppSdkScope scope(&sdk);
    const UpdateRun run = RunThroughFactory({DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("X1", "10.9.0.9", 3)},
                                            [&](QWidget *) {
                                                VS_TRY_COMPARE(sdk.LivePushes(), 1);
                                                QVERIFY(sdk.EndPush("C1", {{false, 100}}));
                                            });
    QCOMPARE(run.lastText, CountText(0));
    QCOMPARE(run.destroyed, 1);
    QCOMPARE(sdk.LiveDevices(), 0);
}

// The form: the white rounded panel with its grey border and nothing around it, the dark
// title, and the count
// drawn in #4177ef (the darkest blue pixel of the label is the full-coverage glyph colour).
void BatchUpdateDialogTest::screenshotShowsTheCountInBlue() {
    FakeDeviceSdk sdk;
    sdk.AcceptPushes(true);
    const QList<tVBatchInformation> devices = Cameras(3);
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    const UpdateRun run = RunThroughFactory(devices, [&](QWidget *dialog) {
        VS_TRY_COMPARE(sdk.LivePushes(), 3);
        QVERIFY(sdk.EndPush("C1", {{false, 100}}));
        VS_TRY_COMPARE(ShownText(dialog), CountText(2));
        const QImage shot = SaveScreenshot(dialog, "update", "batch_update_fake");
        VS_VERIFY_PIXEL(shot, 200, 185, 255, 255, 255);
        VS_VERIFY_PIXEL(shot, 20, 100, 255, 255, 255);
        QVERIFY(qGray(shot.pixel(200, 0)) < 160);  // the panel's border
        // outside the rounded corner: what lies behind, not the dialog's own grey ground
        QVERIFY(shot.pixelColor(1, 1) != dialog->palette().color(QPalette::Window));
        const QString colours = CountColourMismatch(shot);
        QVERIFY2(colours.isEmpty(), qPrintable(colours));
        AnswerQuestion(true);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QCOMPARE(run.destroyed, 1);
}

// The Chinese form: title and count text translated, the count still in its blue.
void BatchUpdateDialogTest::chineseForm() {
    QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    DialogRuntime runtime(&sdk, {});
    QVERIFY(runtime.ok());
    QVexBatchUpdateDialog dialog({}, kUser, kPassword, kFirmware);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventLimitMs));
    QCOMPARE(dialog.findChild<QLabel *>("label")->text(), QString::fromUtf8("正在升级设备"));
    QCOMPARE(ShownText(&dialog), QString::fromUtf8("正在升级的设备数量 <font color = #4177ef>0</font>"));
    const QImage shot = SaveScreenshot(&dialog, "update", "batch_update_zh");
    const QString colours = CountColourMismatch(shot);
    QVERIFY2(colours.isEmpty(), qPrintable(colours));
}

QTEST_MAIN(BatchUpdateDialogTest)
#include "batch_update_dialog_test.moc"
