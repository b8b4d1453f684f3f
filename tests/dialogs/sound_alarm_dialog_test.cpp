// The sound alarm dialog over the scripted SDK: the form read from the first camera (keys
// matched whole, in any order), "Apply" only after that read, the set command each camera
// gets with its own outcome, the opener's refusals through the dialog factory, and the form.
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

#include "dialog_kit.h"
#include "event_limit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "openerchecks.h"
#include "qvexdialogfactory.h"
#include "recorders.h"
#include "qvexsoundlightdialog.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// The success and failure texts are expected twice per camera: as its stored status, and in the
// operation log with the address added in brackets.
const char kOk[] = "Modified Sound Alarm successfully";
const char kFailed[] = "Modified Sound Alarm failure";
// This and the offline text are the opener's reasons for not showing the dialog at all.
const char kUnsupported[] = "The device does not support setting sound alarm";
const char kOffline[] = "The device is offline";
const char kList[] = "audioalarmcfg -act list";

// The two radio buttons are checked separately, because after a failed read neither of them may be
// selected.
QRadioButton *Radio(QWidget *dialog, bool open) {
    return dialog->findChild<QRadioButton *>(open ? "radioButton_open" : "radioButton_close");
}
QComboBox *Sound(QWidget *dialog) { return dialog->findChild<QComboBox *>("comboBox"); }
QPushButton *Apply(QWidget *dialog) { return dialog->findChild<QPushButton *>("pushButton_apply"); }

// Gives one "id: command" string per recorded call, so a comparison also catches an extra command
// or a wrong order.
QStringList Sent(const FakeDeviceSdk &sdk) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        sent << call.deviceId + ": " + call.detail;
    return sent;
}

}  // namespace

class SoundAlarmDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each data row, and cleanup after it, so a translation installed by one test
    // doesn't reach the next.
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void theFormShowsWhatTheFirstCameraLists_data();
    void theFormShowsWhatTheFirstCameraLists();
    void applyWritesEachCamera_data();
    void applyWritesEachCamera();
    void withoutARead_nothingCanBeApplied_data();
    void withoutARead_nothingCanBeApplied();
    void cancelSendsNothing();
    void openerRefusesCamerasWithoutTheAlarm_data();
    void openerRefusesCamerasWithoutTheAlarm();
    void openerRunsTheDialog();
    void screenshot();
    void chineseTexts();

private:
    std::unique_ptr<TestResources> resources_;
};

// The sound column is the expected index in the combo box, which equals the listed type when that
// is known. In the last row a plain search for "enable=" would find lightenable=1 and show on, and
// "type=" would find soundtype=2; the right result is off and 1.
void SoundAlarmDialogTest::theFormShowsWhatTheFirstCameraLists_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("sound");
    QTest::newRow("on, barking") << "[Success]enable=1;type=1;place=1;" << true << 1;
    QTest::newRow("off, customised") << "[Success]enable=0;type=2;" << false << 2;
    QTest::newRow("any non-zero switch is on") << "[Success]enable=3;type=0;" << true << 0;
    QTest::newRow("no switch listed is off") << "[Success]type=1;" << false << 1;
    // Type 5 has no entry in the list, so the selection stays at index 0 while the switch is still
    // taken over.
    QTest::newRow("an unknown sound leaves the siren") << "[Success]enable=1;type=5;" << true << 0;
    // Longer keys that end in the wanted ones come first; only whole keys count.
    QTest::newRow("hostile order") << "[Success]lightenable=1;soundtype=2;enable=0;type=1;" << false << 1;
}

void SoundAlarmDialogTest::theFormShowsWhatTheFirstCameraLists() {
    QFETCH(QString, reply);
    QFETCH(bool, open);
    QFETCH(int, sound);
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", kList, {reply});
    // Installed before the dialog is made, because the read happens during construction.
    AppSdkScope scope(&sdk);
    std::unique_ptr<QVexSoundLightDialog> dialog(
        new QVexSoundLightDialog({DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("C2", "10.9.0.4", 0)}));
    // The dialog is never shown here, yet the command is already recorded. C2 is selected as well
    // but must not be asked.
    QCOMPARE(Sent(sdk), QStringList{QString("C1: ") + kList});
    QCOMPARE(Radio(dialog.get(), true)->isChecked(), open);
    QCOMPARE(Radio(dialog.get(), false)->isChecked(), !open);
    QCOMPARE(Sound(dialog.get())->currentIndex(), sound);
    QVERIFY(Apply(dialog.get())->isEnabled());
    // The cast gives null if the popup uses some other kind of view.
    QVERIFY(qobject_cast<QListView *>(Sound(dialog.get())->view()));
}

// The radio buttons become -enable 1 or 0, and the combo index is written unchanged as -type.
void SoundAlarmDialogTest::applyWritesEachCamera_data() {
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("sound");
    QTest::addColumn<QString>("command");
    QTest::newRow("open, barking") << true << 1 << "audioalarmcfg -act set -enable 1 -type 1";
    QTest::newRow("close, siren") << false << 0 << "audioalarmcfg -act set -enable 0 -type 0";
    QTest::newRow("open, customised") << true << 2 << "audioalarmcfg -act set -enable 1 -type 2";
}

// A mixed selection: only the cameras get the command, each with its own status and line.
void SoundAlarmDialogTest::applyWritesEachCamera() {
    QFETCH(bool, open);
    QFETCH(int, sound);
    QFETCH(QString, command);
    FakeDeviceSdk sdk;
    // The form starts as off with sound 2, so the first row has to change both values before it
    // applies.
    sdk.ScriptVxp("C1", kList, {"[Success]enable=0;type=2;"});
    // Only the start of the command is scripted, so one entry serves the switch and sound of each
    // row.
    sdk.ScriptVxp("C1", "audioalarmcfg -act set", {"[Success]"});
    sdk.ScriptVxp("C2", "audioalarmcfg -act set", {"[Error]", VXP_RESULT_ERROR});
    // C3 has no script and is expected to count as failed, like the refusing C2. The NVR stands
    // between the cameras to show that it is skipped without ending the run.
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("N1", "10.9.0.30", 2),
                                               DeviceRecord("C2", "10.9.0.4", 4), DeviceRecord("C3", "10.9.0.6", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSoundLightDialog> dialog = new QVexSoundLightDialog(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QTest::mouseClick(Radio(dialog, open), Qt::LeftButton);
    Sound(dialog)->setCurrentIndex(sound);
    QTest::mouseClick(Apply(dialog), Qt::LeftButton);
    // One read from C1, then the same set command for the three cameras in selection order; the
    // refusal by C2 does not stop C3.
    QCOMPARE(Sent(sdk), QStringList({QString("C1: ") + kList, "C1: " + command, "C2: " + command, "C3: " + command}));
    QCOMPARE(runtime.log().lines(), QStringList({QString(kOk) + "(10.9.0.2)", QString(kFailed) + "(10.9.0.4)",
                                                 QString(kFailed) + "(10.9.0.6)"}));
    QCOMPARE(StoredStatus("C1"), QString(kOk));
    QCOMPARE(StoredStatus("C2"), QString(kFailed));
    QCOMPARE(StoredStatus("C3"), QString(kFailed));
    // The NVR was neither asked nor written, so its status stays empty.
    QCOMPARE(StoredStatus("N1"), QString());
    // The dialog closes even though two of the three cameras failed; the user learns of that from
    // the status and the log.
    QVERIFY(dialog->isHidden());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// The kind is used for both devices, except that an NVR is followed by an ONVIF device, so the
// last row holds no camera at all.
void SoundAlarmDialogTest::withoutARead_nothingCanBeApplied_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("refused") << 0 << int(VXP_RESULT_ERROR);
    QTest::newRow("no answer") << 0 << int(VXP_RESULT_NONE);
    QTest::newRow("empty answer") << 4 << int(VXP_RESULT_EMPTY);
    // The later device is a camera only when the first one is: a camera after an NVR is read
    // (the mixed selection test).
    QTest::newRow("no camera: an NVR, an ONVIF device") << 2 << int(VXP_RESULT_SUCCESS);
}

// A failed read would otherwise write "-enable 0 -type 0", switching the alarm off on every
// selected camera; Apply and Return stay without effect and the dialog stays open.
void SoundAlarmDialogTest::withoutARead_nothingCanBeApplied() {
    QFETCH(int, kind);
    QFETCH(int, result);
    FakeDeviceSdk sdk;
    // The last row offers a good answer on purpose: the form must stay blank because no camera was
    // asked, not because the reply was bad.
    sdk.SetDefaultVxp({result == VXP_RESULT_SUCCESS ? "[Success]enable=1;type=1;" : "", result});
    const QList<tVBatchInformation> devices = {DeviceRecord("D1", "10.9.0.2", kind),
                                               DeviceRecord("C2", "10.9.0.4", kind == 2 ? 3 : kind)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    std::unique_ptr<QVexSoundLightDialog> dialog(new QVexSoundLightDialog(devices));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    // Counted after construction, since the failed read may itself have sent a command; only what
    // follows must add nothing.
    const int before = sdk.Calls("SendVxpCommand").size();
    QVERIFY(!Apply(dialog.get())->isEnabled());
    // With neither button checked, the form doesn't pass off an unread state as on or off.
    QVERIFY(!Radio(dialog.get(), true)->isChecked() && !Radio(dialog.get(), false)->isChecked());
    QTest::mouseClick(Apply(dialog.get()), Qt::LeftButton);
    QTest::keyClick(Sound(dialog.get()), Qt::Key_Return);
    // Calls the slot directly, past the disabled button, so the handler itself has to refuse when
    // nothing was read.
    dialog->OnButtonAffirm();
    QCOMPARE(sdk.Calls("SendVxpCommand").size(), before);
    QVERIFY(runtime.log().lines().isEmpty());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->findChild<QLabel *>("label_tip")->text(), QString("Failed to read the device parameters"));
}

// Both ways out are tried with a fresh SDK and runtime per round, so the command list holds only
// that round's read.
void SoundAlarmDialogTest::cancelSendsNothing() {
    for (const char *button : {"pushButton_cancel", "Close"}) {
        FakeDeviceSdk sdk;
        sdk.SetDefaultVxp({"[Success]enable=1;type=1;"});
        const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
        DialogRuntime runtime(&sdk, devices);
        QVERIFY(runtime.ok());
        QPointer<QVexSoundLightDialog> dialog = new QVexSoundLightDialog(devices);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
        QCOMPARE(Sent(sdk), QStringList{QString("C1: ") + kList});
        QVERIFY(dialog->isHidden());
        QVERIFY(GoneAfterDeferredDelete(dialog));
    }
}

// Only an explicit refusal, or a selection without cameras, gives the unsupported tip; the other
// failed results count as offline. The asked column is false where there is no camera to send the
// question to.
void SoundAlarmDialogTest::openerRefusesCamerasWithoutTheAlarm_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("asked");
    QTest::newRow("refused") << 0 << int(VXP_RESULT_ERROR) << kUnsupported << true;
    QTest::newRow("no answer") << 0 << int(VXP_RESULT_NONE) << kOffline << true;
    QTest::newRow("empty answer") << 4 << int(VXP_RESULT_EMPTY) << kOffline << true;
    QTest::newRow("no socket") << 0 << int(VXP_RESULT_NO_SOCKET) << kOffline << true;
    QTest::newRow("command not sent") << 0 << int(VXP_RESULT_BAD_REQUEST) << kOffline << true;
    QTest::newRow("no camera: an NVR, an ONVIF device") << 2 << int(VXP_RESULT_SUCCESS) << kUnsupported << false;
    QTest::newRow("no camera: two ONVIF devices") << 3 << int(VXP_RESULT_SUCCESS) << kUnsupported << false;
}

void SoundAlarmDialogTest::openerRefusesCamerasWithoutTheAlarm() {
    QFETCH(int, kind);
    QFETCH(int, result);
    QFETCH(QString, tip);
    QFETCH(bool, asked);
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"", result});
    AppSdkScope scope(&sdk);
    const QList<tVBatchInformation> devices = {DeviceRecord("D1", "10.9.0.2", kind),
                                               DeviceRecord("C2", "10.9.0.4", kind == 2 ? 3 : kind)};
    // This direct call sends the list command once by itself, which counts in the check of sent
    // commands below.
    QCOMPARE(SoundAlarmOpenerTip(&sdk, devices), tip);
    // Through the factory: the window's tip display gets the text, no dialog is made.
    TipWindow mainWindow;
    QVexDialogFactory().OpenSoundLightDialog(devices, &mainWindow);
    QCOMPARE(mainWindow.tips, QStringList{tip});
    QVERIFY(mainWindow.findChildren<QVexSoundLightDialog *>().isEmpty());
    // Two reads: one from the direct call above and one from the factory. Compared here because
    // the second factory call below would add another.
    QCOMPARE(Sent(sdk), asked ? QStringList({QString("D1: ") + kList, QString("D1: ") + kList}) : QStringList());
    // Without a tip display of its own the parent still lets the user see it.
    QWidget plain;
    QString shown;
    // Has to be set up before the factory call, which blocks in the modal window until Escape
    // closes it.
    WhenModal([&](QWidget *modal) {
        shown = modal->findChild<QLabel *>("label_tipmsg")->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QVexDialogFactory().OpenSoundLightDialog(devices, &plain);
    // Only the beginning is compared, so the window may show more after the tip.
    QVERIFY2(shown.startsWith(tip), qPrintable(shown));
}

void SoundAlarmDialogTest::openerRunsTheDialog() {
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", kList, {"[Success]enable=1;type=1;"});
    AppSdkScope scope(&sdk);
    TipWindow mainWindow;
    // Tracks the dialog beyond the handler, which is the only place where the test gets hold of
    // it.
    QPointer<QWidget> seen;
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QCOMPARE(dialog->metaObject()->className(), "QVexSoundLightDialog");
        QCOMPARE(dialog->parentWidget(), &mainWindow);
        // Centred on a 1920 x 1080 screen: (1920 - 410) / 2 = 755 and (1080 - 275) / 2 = 402 in
        // whole numbers. The test depends on that screen size.
        QCOMPARE(dialog->pos(), QPoint((1920 - 410) / 2, (1080 - 275) / 2));
        // The stay-on-top flag is in the mask but not in the expected value, so the check fails if
        // it is set.
        QCOMPARE(dialog->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
                 Qt::FramelessWindowHint | Qt::Dialog);
        QVERIFY(Radio(dialog, true)->isChecked());
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QVexDialogFactory().OpenSoundLightDialog({DeviceRecord("C1", "10.9.0.2", 0)}, &mainWindow);
    // Shows that the handler ran and that the dialog still exists when the opener returns; its
    // deletion follows with the deferred deletes at the end.
    QVERIFY(seen);
    QVERIFY(mainWindow.tips.isEmpty());
    // The opener's check, then the dialog's own read.
    QCOMPARE(Sent(sdk), QStringList({QString("C1: ") + kList, QString("C1: ") + kList}));
    QVERIFY(GoneAfterDeferredDelete(seen));
}

void SoundAlarmDialogTest::screenshot() {
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", kList, {"[Success]enable=1;type=1;"});
    AppSdkScope scope(&sdk);
    std::unique_ptr<QVexSoundLightDialog> dialog(new QVexSoundLightDialog({DeviceRecord("C1", "10.9.0.2", 0)}));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    const QImage shot = SaveDialogScreenshot(dialog.get(), "sound_alarm");
    QCOMPARE(shot.size(), QSize(410, 275));
    const QString frame = FrameMismatch(shot);
    QVERIFY2(frame.isEmpty(), qPrintable(frame));
    // Three points close to the left, right and bottom edges of the 410 x 275 form, which share
    // the green of the buttons.
    VS_VERIFY_PIXEL(shot, 4, 150, 54, 171, 76);
    VS_VERIFY_PIXEL(shot, 405, 150, 54, 171, 76);
    VS_VERIFY_PIXEL(shot, 200, 270, 54, 171, 76);
    VS_VERIFY_PIXEL(shot, 200, 190, 255, 250, 250);
    const QRect close = dialog->findChild<QPushButton *>("Close")->geometry();
    QCOMPARE(close, QRect(380, 5, 24, 24));
    // For the rectangle at (380, 5) the centre is (391, 16) in whole numbers, so the point tested
    // is (392, 17).
    VS_VERIFY_PIXEL(shot, close.center().x() + 1, close.center().y() + 1, 255, 255, 255);
    for (const char *name : {"pushButton_apply", "pushButton_cancel"}) {
        const QRect button = dialog->findChild<QPushButton *>(name)->geometry();
        // Sampled 8 pixels in from the left edge, away from the centred caption, whose letters
        // have another colour.
        VS_VERIFY_PIXEL(shot, button.left() + 8, button.center().y(), 54, 171, 76);
    }
    for (const char *name : {"label", "label_2", "label_tip"}) {
        auto *label = dialog->findChild<QLabel *>(name);
        // The label must be at least as wide as its text when drawn, or the text would be cut off.
        QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), name);
    }
}

void SoundAlarmDialogTest::chineseTexts() {
    // Installed before the dialog is built, so that the texts set during construction are already
    // translated.
    QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]enable=1;type=1;"});
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSoundLightDialog> dialog = new QVexSoundLightDialog(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    // Index 1 is the barking sound, the same number that is sent as the type.
    QCOMPARE(Sound(dialog)->itemText(1), QString::fromUtf8("狗叫"));
    QCOMPARE(Apply(dialog)->text(), QString::fromUtf8("应用"));
    SaveDialogScreenshot(dialog, "sound_alarm_zh");
    // Takes effect here, unlike in the test without a read, because the default reply filled the
    // form first; the same reply then answers the set command as a success.
    dialog->OnButtonAffirm();
    QCOMPARE(runtime.log().lines(), QStringList{QString::fromUtf8("修改声音报警成功(10.9.0.2)")});
    // A lone NVR gets the translated unsupported tip.
    QCOMPARE(SoundAlarmOpenerTip(&sdk, {DeviceRecord("N1", "10.9.0.30", 2)}),
             QString::fromUtf8("设备不支持设置声音报警"));
}

QTEST_MAIN(SoundAlarmDialogTest)
#include "sound_alarm_dialog_test.moc"
