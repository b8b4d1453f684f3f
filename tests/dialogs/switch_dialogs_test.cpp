// The DHCP, IP adaptation and PTZ dialogs over the scripted SDK: the start state from the
// first camera (an NVR or ONVIF device checked before it passed over), one command per LAN
// camera in list order, each camera's own status and log line, the stored field only on a
// confirmed change, closing without sending, and how the factory opens them.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "appevents.h"
#include "dialog_kit.h"
#include "event_limit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qvexdhcpdialog.h"
#include "qvexdialogfactory.h"
#include "qvexipadaptivedialog.h"
#include "qvexptzdialog.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// Runs one set of test bodies over three two-state dialogs. A Switch value picks the dialog
// through Make, and the command, texts and record field it must produce through Expect, so the
// bodies hold little that is specific to one dialog. A test first puts a scripted SDK in place,
// usually with a DialogRuntime that holds the device records, then makes the dialog and drives it.
// Afterwards it compares the commands sent, the log lines and the stored records with the
// expectation.
enum class Switch { DHCP, IPAdaptive, PTZ };
// The first three ways apply the dialog, the last three close it without sending. Return and Enter
// are separate because Qt reports the main key and the keypad key as different codes.
enum class Way { OkButton, Return, Enter, Escape, CancelButton, CloseButton };

// What each dialog must do, as the installer sees it.
struct Expected {
    // Compared with the meta object's class name and also used to name the data rows.
    const char *className;
    const char *command;  // followed by " 1" or " 0"
    // A pointer to member, so that one test body can read or write nDHCP, nIPAdaptive or nPTZ
    // through device.*field.
    int tVBatchInformation::*field;
    const char *success;
    const char *failure;
    QRect closeButton;
    const char *screenshot;
};

// The records are function statics, built on first use and kept until exit, so callers may hold
// the returned reference.
const Expected &Expect(Switch s) {
    static const Expected dhcp{"QVexDHCPDialog", "ethcfg -act set -ethdhcp", &tVBatchInformation::nDHCP,
                               "Modified DHCP successfully", "Modified DHCP failure", QRect(370, 5, 24, 24),
                               "dhcp"};
    static const Expected adaptive{"QVexIPAdaptiveDialog", "ethcfg -act set -ipadaen",
                                   &tVBatchInformation::nIPAdaptive, "Modify IP adaptive success",
                                   "Modify IP adaptive failure", QRect(370, 5, 24, 24), "ip_adaptive"};
    static const Expected ptz{"QVexPTZDialog", "devappopt -act set -ptz", &tVBatchInformation::nPTZ,
                              "set PTZ settings successfully", "Failed to set PTZ settings", QRect(370, 5, 24, 24),
                              "ptz"};
    // PTZ leaves the switch and is returned below it, which gives every path a value. A further
    // Switch value without its own case would therefore be tested against the PTZ texts; extend
    // this function and Make together.
    switch (s) {
    case Switch::DHCP:
        return dhcp;
    case Switch::IPAdaptive:
        return adaptive;
    case Switch::PTZ:
        break;
    }
    return ptz;
}

const QList<Switch> kSwitches = {Switch::DHCP, Switch::IPAdaptive, Switch::PTZ};

// The dialog gets no parent. A test that closes it holds it in a QPointer and expects it to delete
// itself; a test that never closes it owns it through a unique_ptr.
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

// Finds the button by its object name, so renaming it in the form breaks these tests: findChild
// then returns null.
QRadioButton *Radio(QWidget *dialog, bool open) {
    return dialog->findChild<QRadioButton *>(open ? "radioButton_Open" : "radioButton_Close");
}

void Use(QWidget *dialog, Way way) {
    switch (way) {
    case Way::OkButton:
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        break;
    case Way::Return:  // pressed on a radio button: Return applies from anywhere in the dialog
        QTest::keyClick(Radio(dialog, true), Qt::Key_Return);
        break;
    // The key lands on the Close button here and on the Open button for Return, whichever of them
    // is checked. In the row "Close by Return" the key goes to Open while Close is checked, and
    // the command must still end in 0.
    case Way::Enter:
        QTest::keyClick(Radio(dialog, false), Qt::Key_Enter);
        break;
    case Way::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case Way::CancelButton:
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Cancel"), Qt::LeftButton);
        break;
    case Way::CloseButton:
        QTest::mouseClick(dialog->findChild<QPushButton *>("Close"), Qt::LeftButton);
        break;
    }
}

// The record is taken by value, so the change is made to a copy and the result can be used
// directly inside a device list.
tVBatchInformation WithField(tVBatchInformation device, Switch s, int value) {
    device.*Expect(s).field = value;
    return device;
}

// Joins device and command into one string, such as "C1: ethcfg -act set -ethdhcp 1", so that a
// single list comparison covers the receiver, the text, the order and the number of commands.
QStringList SentCommands(const FakeDeviceSdk &sdk) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        sent << call.deviceId + ": " + call.detail;
    return sent;
}

}  // namespace

// Lets the enums travel through addColumn and QFETCH as QVariant values. The macro specialises a
// Qt template, so it has to stand at global scope, after the anonymous namespace is closed.
Q_DECLARE_METATYPE(Switch)
Q_DECLARE_METATYPE(Way)

class SwitchDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around every data row, not just once per function, so each
    // row works with its own TestResources.
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void startStateComesFromTheFirstCamera_data();
    void startStateComesFromTheFirstCamera();
    void eachCameraGetsItsCommandAndReportsItsOutcome_data();
    void eachCameraGetsItsCommandAndReportsItsOutcome();
    void onlyAConfirmedChangeSucceeds_data();
    void onlyAConfirmedChangeSucceeds();
    void devicesThatAreNotCamerasGetNothing_data();
    void devicesThatAreNotCamerasGetNothing();
    void closingSendsNothing_data();
    void closingSendsNothing();
    void reopeningShowsTheStateJustSet_data();
    void reopeningShowsTheStateJustSet();
    void withoutAStoreCommandsAndLogLinesStillGoOut();
    void withoutAnSdkEveryCameraFails();
    void factoryOpensTheRealDialog_data();
    void factoryOpensTheRealDialog();
    void screenshots_data();
    void screenshots();
    void chineseTexts();

private:
    std::unique_ptr<TestResources> resources_;
};

void SwitchDialogsTest::startStateComesFromTheFirstCamera_data() {
    QTest::addColumn<Switch>("which");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("before");  // the kind of a device checked before the cameras, -1 none
    for (Switch s : kSwitches) {
        const QByteArray name = Expect(s).className;
        // The second camera holds the opposite state, so a dialog that read the wrong camera would
        // check the wrong button.
        QTest::newRow(name + " on") << s << 1 << 0 << true << -1;
        QTest::newRow(name + " off") << s << 0 << 1 << false << -1;
        // Only 1 means Open. An unset -1 and an unexpected 2 must both show Close, while the
        // second camera's 1 would show Open if it were read.
        QTest::newRow(name + " unset") << s << -1 << 1 << false << -1;
        QTest::newRow(name + " not a switch value") << s << 2 << 1 << false << -1;
        // The first camera's state, not that of the device before it.
        QTest::newRow(name + " on, an NVR first") << s << 1 << 0 << true << 2;
        QTest::newRow(name + " off, an ONVIF device first") << s << 0 << 1 << false << 3;
    }
}

void SwitchDialogsTest::startStateComesFromTheFirstCamera() {
    QFETCH(Switch, which);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(bool, open);
    QFETCH(int, before);
    FakeDeviceSdk sdk;
    // Installed before the dialog is made. Locals are destroyed in reverse order, so the dialog
    // goes first, then the scope, and the fake SDK last.
    AppSdkScope scope(&sdk);
    QList<tVBatchInformation> devices = {WithField(DeviceRecord("C1", "10.9.0.2", 0), which, first),
                                         WithField(DeviceRecord("C2", "10.9.0.4", 0), which, second)};
    // The leading device holds the opposite of the expected state. In the row "on, an NVR first"
    // the list is D1 with 0, C1 with 1 and C2 with 0, and Open must be checked.
    if (before != -1)
        devices.prepend(WithField(DeviceRecord("D1", "10.9.0.30", before), which, open ? 0 : 1));
    std::unique_ptr<QVexSettingDialog> dialog(Make(which, devices));
    // Both buttons are compared, so a form with neither or both of them checked fails too.
    QCOMPARE(Radio(dialog.get(), true)->isChecked(), open);
    QCOMPARE(Radio(dialog.get(), false)->isChecked(), !open);
    QVERIFY(sdk.Calls("SendVxpCommand").isEmpty());  // these dialogs read nothing from the devices
}

void SwitchDialogsTest::eachCameraGetsItsCommandAndReportsItsOutcome_data() {
    QTest::addColumn<Switch>("which");
    QTest::addColumn<bool>("open");
    QTest::addColumn<Way>("way");
    for (Switch s : kSwitches) {
        const QByteArray name = Expect(s).className;
        // Three rows per dialog cover both states and the three applying ways without trying every
        // combination.
        QTest::newRow(name + " Open by OK") << s << true << Way::OkButton;
        QTest::newRow(name + " Close by Return") << s << false << Way::Return;
        QTest::newRow(name + " Open by Enter") << s << true << Way::Enter;
    }
}

// A mixed selection: an answering camera, an NVR, a camera of the second family whose
// answer holds "[Error]" besides "[Success]", an ONVIF device and a silent camera.
void SwitchDialogsTest::eachCameraGetsItsCommandAndReportsItsOutcome() {
    QFETCH(Switch, which);
    QFETCH(bool, open);
    QFETCH(Way, way);
    const Expected &e = Expect(which);
    // The records start in the opposite state, which makes a missing or a wrong write visible. For
    // Open, before is 0 and value is 1: C1 must end at 1, while C2 and C3 must still hold 0.
    const int before = open ? 0 : 1;
    const int value = open ? 1 : 0;
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", "", {"[Success]", VXP_RESULT_SUCCESS});
    // The result code says error although the text also holds the success mark, and the camera
    // must be reported as failed. C3 is given no script at all.
    sdk.ScriptVxp("C2", "", {"[Error][Success]", VXP_RESULT_ERROR});
    const QList<tVBatchInformation> devices = {
        WithField(DeviceRecord("C1", "10.9.0.2", 0), which, before), DeviceRecord("N1", "10.9.0.30", 2),
        WithField(DeviceRecord("C2", "10.9.0.4", 4), which, before), DeviceRecord("O1", "10.9.0.40", 3),
        WithField(DeviceRecord("C3", "10.9.0.6", 0), which, before)};
    // Takes the same records as the dialog; the StoredDevice checks below look at what the dialog
    // changed in them.
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());

    // The dialog deletes itself after closing. QPointer turns null at that moment, which is what
    // the last check of the test relies on.
    QPointer<QVexSettingDialog> dialog = Make(which, devices);
    dialog->show();
    // Input is sent once the window is really on screen; the wait ends after kEventLimitMs at the
    // latest.
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QTest::mouseClick(Radio(dialog, open), Qt::LeftButton);
    Use(dialog, way);

    const QString command = QString("%1 %2").arg(e.command).arg(value);
    // An exact list: a command for N1 or O1, a repeated one or a changed order would fail here.
    QCOMPARE(SentCommands(sdk), QStringList({"C1: " + command, "C2: " + command, "C3: " + command}));
    QCOMPARE(runtime.log().lines(), QStringList({QString(e.success) + "(10.9.0.2)", QString(e.failure) + "(10.9.0.4)",
                                                 QString(e.failure) + "(10.9.0.6)"}));
    // The line travels as a pointer to a string: its length is a pointer's.
    QCOMPARE(runtime.log().lengths(), QList<int>({int(sizeof(void *)), int(sizeof(void *)), int(sizeof(void *))}));
    // A failed camera still gets its status text, but its field keeps the old value, because the
    // change was not confirmed.
    const tVBatchInformation c1 = StoredDevice("C1"), c2 = StoredDevice("C2"), c3 = StoredDevice("C3");
    QCOMPARE(c1.sStatus, QString(e.success));
    QCOMPARE(c1.*e.field, value);
    QCOMPARE(c2.sStatus, QString(e.failure));
    QCOMPARE(c2.*e.field, before);
    QCOMPARE(c3.sStatus, QString(e.failure));
    QCOMPARE(c3.*e.field, before);
    QCOMPARE(StoredStatus("N1"), QString());
    QCOMPARE(StoredStatus("O1"), QString());
    // Visibility has to be checked first: the next line lets the pending deletion run, after which
    // the pointer is null.
    QVERIFY(!dialog->isVisible());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void SwitchDialogsTest::onlyAConfirmedChangeSucceeds_data() {
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("success");
    // The results are cast to int because the type streamed into a row must match the type of its
    // column.
    QTest::newRow("confirmed") << int(VXP_RESULT_SUCCESS) << true;
    QTest::newRow("refused") << int(VXP_RESULT_ERROR) << false;
    QTest::newRow("empty answer") << int(VXP_RESULT_EMPTY) << false;
    QTest::newRow("answer without a verdict, or none") << int(VXP_RESULT_NONE) << false;
    QTest::newRow("no socket") << int(VXP_RESULT_NO_SOCKET) << false;
    QTest::newRow("command the datagram cannot carry") << int(VXP_RESULT_BAD_REQUEST) << false;
}

void SwitchDialogsTest::onlyAConfirmedChangeSucceeds() {
    QFETCH(int, result);
    QFETCH(bool, success);
    FakeDeviceSdk sdk;
    // The answer text is the same in every row, so the outcome can follow from the result code
    // alone.
    sdk.ScriptVxp("C1", "", {"", result});
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSettingDialog> dialog = Make(Switch::DHCP, devices);
    // Calls the slot behind OK directly; the dialog is never shown in this test.
    dialog->OnButtonAffirm();
    QCOMPARE(StoredStatus("C1"), QString(success ? "Modified DHCP successfully" : "Modified DHCP failure"));
    // The record starts with nDHCP at -1, which the form shows as Close. A confirmed change
    // therefore stores 0, and anything else leaves the -1 in place.
    QCOMPARE(StoredDevice("C1").nDHCP, success ? 0 : -1);
}

void SwitchDialogsTest::devicesThatAreNotCamerasGetNothing_data() {
    QTest::addColumn<Switch>("which");
    for (Switch s : kSwitches)
        QTest::newRow(Expect(s).className) << s;
}

void SwitchDialogsTest::devicesThatAreNotCamerasGetNothing() {
    QFETCH(Switch, which);
    FakeDeviceSdk sdk;
    // Any command would be answered with success, so one sent by mistake would show up as a call,
    // a log line and a stored status.
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    // Kinds 2, 3 and -1 must all be passed over. N1 carries a 1 so that the check on its field can
    // tell an untouched value from an overwritten one.
    const QList<tVBatchInformation> devices = {WithField(DeviceRecord("N1", "10.9.0.30", 2), which, 1),
                                               DeviceRecord("O1", "10.9.0.40", 3), DeviceRecord("X1", "10.9.0.50", -1)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSettingDialog> dialog = Make(which, devices);
    QVERIFY(Radio(dialog, true)->isChecked());  // without a camera the start state follows the first record
    dialog->show();
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    QVERIFY(sdk.Calls("SendVxpCommand").isEmpty());
    QVERIFY(runtime.log().lines().isEmpty());
    QCOMPARE(StoredDevice("N1").sStatus, QString());
    QCOMPARE(StoredDevice("N1").*Expect(which).field, 1);
    // OK closes the dialog even when there was no camera to send to.
    QVERIFY(!dialog->isVisible());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void SwitchDialogsTest::closingSendsNothing_data() {
    QTest::addColumn<Switch>("which");
    QTest::addColumn<Way>("way");
    for (Switch s : kSwitches) {
        const QByteArray name = Expect(s).className;
        QTest::newRow(name + " Escape") << s << Way::Escape;
        QTest::newRow(name + " Cancel") << s << Way::CancelButton;
        QTest::newRow(name + " close button") << s << Way::CloseButton;
    }
}

void SwitchDialogsTest::closingSendsNothing() {
    QFETCH(Switch, which);
    QFETCH(Way, way);
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSettingDialog> dialog = Make(which, devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    // Open is chosen first because the record starts as Close, so there is a real change for the
    // closing to discard.
    QTest::mouseClick(Radio(dialog, true), Qt::LeftButton);
    Use(dialog, way);
    QVERIFY(!dialog->isVisible());
    QVERIFY(GoneAfterDeferredDelete(dialog));
    // Checked after the dialog is gone, so that a command sent while it closes or is destroyed
    // would be counted as well.
    QVERIFY(sdk.Calls("SendVxpCommand").isEmpty());
    QVERIFY(runtime.log().lines().isEmpty());
    QCOMPARE(StoredStatus("C1"), QString());
}

void SwitchDialogsTest::reopeningShowsTheStateJustSet_data() {
    QTest::addColumn<Switch>("which");
    for (Switch s : kSwitches)
        QTest::newRow(Expect(s).className) << s;
}

// A dialog opened again for a camera it just switched shows what the camera now has; the
// PTZ dialog stores its state too, although the form alone would not need it.
void SwitchDialogsTest::reopeningShowsTheStateJustSet() {
    QFETCH(Switch, which);
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = {WithField(DeviceRecord("C1", "10.9.0.2", 0), which, 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    // The second pass builds on the first. The store starts at 0 and the form shows Close;
    // applying Open stores 1; the next pass must start from Open and applies Close, which stores 0
    // again.
    for (bool open : {true, false}) {
        // Made from the stored record, not from the list above, which still holds the 0 from the
        // start.
        QPointer<QVexSettingDialog> dialog = Make(which, {StoredDevice("C1")});
        QCOMPARE(Radio(dialog, true)->isChecked(), !open);
        Radio(dialog, open)->setChecked(true);
        dialog->OnButtonAffirm();
        QVERIFY(GoneAfterDeferredDelete(dialog));
        // This second dialog is only looked at and never closed, so the unique_ptr deletes it
        // before the next pass.
        std::unique_ptr<QVexSettingDialog> again(Make(which, {StoredDevice("C1")}));
        QCOMPARE(Radio(again.get(), true)->isChecked(), open);
    }
}

void SwitchDialogsTest::withoutAStoreCommandsAndLogLinesStillGoOut() {
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    // There is no DialogRuntime in this test, so it creates and deletes the event bus itself; 0
    // means that the call succeeded.
    QCOMPARE(CreateAppEventBus(), 0);
    {
        // The inner block ends before the bus is deleted, so the recorder and the SDK scope are
        // destroyed while the bus still exists.
        AppSdkScope scope(&sdk);
        LogLineRecorder log;
        QPointer<QVexSettingDialog> dialog =
            Make(Switch::DHCP, {DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("C2", "10.9.0.4", 4)});
        Radio(dialog, true)->setChecked(true);
        dialog->OnButtonAffirm();
        QCOMPARE(SentCommands(sdk),
                 QStringList({"C1: ethcfg -act set -ethdhcp 1", "C2: ethcfg -act set -ethdhcp 1"}));
        QCOMPARE(log.lines(),
                 QStringList({"Modified DHCP successfully(10.9.0.2)", "Modified DHCP successfully(10.9.0.4)"}));
        QVERIFY(GoneAfterDeferredDelete(dialog));
    }
    QCOMPARE(DeleteAppEventBus(), 0);
}

void SwitchDialogsTest::withoutAnSdkEveryCameraFails() {
    FakeDeviceSdk sdk;
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("C2", "10.9.0.4", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    // Declared after the runtime, so it takes away the SDK that was set up there, and it is
    // destroyed before the runtime.
    AppSdkScope none(nullptr);
    QPointer<QVexSettingDialog> dialog = Make(Switch::PTZ, devices);
    dialog->OnButtonAffirm();
    // Both cameras are reported: the first failure does not end the run through the list.
    QCOMPARE(runtime.log().lines(),
             QStringList({"Failed to set PTZ settings(10.9.0.2)", "Failed to set PTZ settings(10.9.0.4)"}));
    QCOMPARE(StoredStatus("C2"), QString("Failed to set PTZ settings"));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void SwitchDialogsTest::factoryOpensTheRealDialog_data() {
    QTest::addColumn<Switch>("which");
    for (Switch s : kSwitches)
        QTest::newRow(Expect(s).className) << s;
}

void SwitchDialogsTest::factoryOpensTheRealDialog() {
    QFETCH(Switch, which);
    FakeDeviceSdk sdk;
    AppSdkScope scope(&sdk);
    QWidget mainWindow;
    QPointer<QWidget> seen;
    // Has to be registered before the factory is called, because this callback is what presses
    // Cancel on the dialog. It captures the locals by reference, so they must outlive the call.
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QCOMPARE(dialog->metaObject()->className(), Expect(which).className);
        QCOMPARE(dialog->parentWidget(), &mainWindow);
        // Centred on a 1920 by 1080 screen: a 400 by 300 dialog belongs at (760, 390).
        QCOMPARE(dialog->pos(), QPoint((1920 - 400) / 2, (1080 - 300) / 2));
        // The mask includes the stay-on-top flag and the expected value does not, so the
        // comparison also proves that this flag is off.
        QCOMPARE(dialog->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
                 Qt::FramelessWindowHint | Qt::Dialog);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Cancel"), Qt::LeftButton);
    });
    QVexDialogFactory factory;
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
    switch (which) {
    case Switch::DHCP:
        factory.OpenDHCPDialog(devices, &mainWindow);
        break;
    case Switch::IPAdaptive:
        factory.OpenIPAdaptiveDialog(devices, &mainWindow);
        break;
    case Switch::PTZ:
        factory.OpenPTZDialog(devices, &mainWindow);
        break;
    }
    // A null pointer here would mean that the callback never ran, or that the dialog was already
    // destroyed when the factory returned; its deletion is expected later.
    QVERIFY(seen);
    QVERIFY(GoneAfterDeferredDelete(seen));
}

// In both languages; each screenshot checks that no text is cut and nothing overlaps.
void SwitchDialogsTest::screenshots_data() {
    QTest::addColumn<Switch>("which");
    QTest::addColumn<QString>("language");
    // Gives six rows, named like "QVexDHCPDialog en".
    for (const char *language : {"en", "zh"})
        for (Switch s : kSwitches)
            QTest::addRow("%s %s", Expect(s).className, language) << s << QString(language);
}

void SwitchDialogsTest::screenshots() {
    QFETCH(Switch, which);
    QFETCH(QString, language);
    // The translation has to be installed before the dialog is made for its texts to come out in
    // Chinese.
    if (language == "zh")
        QVERIFY(resources_->InstallTranslation("zh"));
    const Expected &e = Expect(which);
    FakeDeviceSdk sdk;
    AppSdkScope scope(&sdk);
    std::unique_ptr<QVexSettingDialog> dialog(Make(which, {WithField(DeviceRecord("C1", "10.9.0.2", 0), which, 1)}));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    const QImage shot =
        SaveDialogScreenshot(dialog.get(), QString(e.screenshot) + (language == "zh" ? "_zh" : ""));
    QCOMPARE(shot.size(), QSize(400, 300));
    // An empty string means that the frame matches; otherwise it holds the text shown with the
    // failure.
    const QString frame = FrameMismatch(shot);
    QVERIFY2(frame.isEmpty(), qPrintable(frame));
    QCOMPARE(dialog->findChild<QPushButton *>("Close")->geometry(), e.closeButton);
    // The close icon's white cross sits at the button's centre, on the green band.
    VS_VERIFY_PIXEL(shot, e.closeButton.center().x() + 1, e.closeButton.center().y() + 1, 255, 255, 255);
    VS_VERIFY_PIXEL(shot, e.closeButton.left() - 3, e.closeButton.center().y(), 54, 171, 76);
    QCOMPARE(dialog->findChild<QLabel *>("label_tip")->pos(), QPoint(10, 10));
}

void SwitchDialogsTest::chineseTexts() {
    QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSettingDialog> dialog = Make(Switch::DHCP, devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QCOMPARE(Radio(dialog, true)->text(), QString::fromUtf8("开启"));
    QCOMPARE(dialog->findChild<QPushButton *>("pushButton_OK")->text(), QString::fromUtf8("确定"));
    const QImage shot = SaveDialogScreenshot(dialog, "dhcp_zh");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    dialog->OnButtonAffirm();
    // The log line is the translated text with the address added behind it; the stored status is
    // the same text without the address.
    QCOMPARE(runtime.log().lines(), QStringList({QString::fromUtf8("修改DHCP成功(10.9.0.2)")}));
    QCOMPARE(StoredStatus("C1"), QString::fromUtf8("修改DHCP成功"));
}

// Supplies main with an application object and runs the private slots. The moc include below it is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(SwitchDialogsTest)
#include "switch_dialogs_test.moc"
