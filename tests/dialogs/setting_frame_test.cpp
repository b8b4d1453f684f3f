// The settings dialog frame: the read-failure rule (a dialog whose values could not be
// read never writes), the opener that deletes its dialog after exec(), and the message
// window dialog.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "dialog_kit.h"
#include "dialogframe.h"
#include "event_limit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "log_catcher.h"
#include "qvextipwindowdialog.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// A reading dialog as the later ones are built: the frame's form conventions, values read
// from the first camera of the selection while it is being built, one set command per
// camera on OK.
class ReaderProbe : public QVexSettingDialog {
public:
    // The read runs inside the constructor, so read, reply and the look of the form are settled
    // before a test first touches the dialog. The program's SDK therefore has to be in place
    // before a probe is built. The selection is copied into devices_, which the later ApplySetting
    // uses again.
    explicit ReaderProbe(const QList<tVBatchInformation> &devices) : devices_(devices) {
        resize(400, 300);
        auto *title = new QLabel("Audio Set", this);
        // The tests look the widgets up by these object names, and the title label is also where
        // the failure text is expected.
        title->setObjectName("label_tip");
        title->setGeometry(10, 10, 71, 16);
        auto *close = new QPushButton(this);
        close->setObjectName("Close");
        close->setGeometry(370, 5, 24, 24);
        auto *ok = new QPushButton("OK", this);
        ok->setObjectName("pushButton_OK");
        ok->setGeometry(50, 250, 128, 30);
        ok->setStyleSheet(kActionButtonStyle);
        auto *cancel = new QPushButton("Cancel", this);
        cancel->setObjectName("pushButton_Cancel");
        cancel->setGeometry(230, 250, 128, 30);
        cancel->setStyleSheet(kActionButtonStyle);
        // Called only once the title and the three buttons exist as named children of the dialog.
        ConnectFrameButtons();
        // This comes last because a failed read is expected to change widgets made above: OK is
        // disabled and the title replaced.
        read = ReadDeviceConfig(FirstCamera(devices_), "audiocfg", &reply);
    }

    // Stays false unless the constructor's read succeeds; the tests compare it with the state of
    // the OK button.
    bool read = false;
    QString reply;

protected:
    // Returns true whatever the cameras answered, so the form may close after any attempt; the
    // outcome of each camera is left to ApplyToCameras.
    bool ApplySetting() override {
        tCameraChange change;
        // The device argument is ignored, so the same text goes to each camera. The volume of 80
        // differs from the scripted 50 and 60, so a set command can't be mistaken for values read
        // back.
        change.command = [](const tVBatchInformation &) { return QString("audiocfg -act set -involume 80"); };
        change.successText = "set audio settings successfully";
        change.failureText = "Failed to set audio settings";
        ApplyToCameras(AppDeviceSdk(), devices_, change);
        return true;
    }

private:
    QList<tVBatchInformation> devices_;
};

// Flattens the recorded calls to strings such as "C1: audiocfg -act list", in the order they are
// recorded. One list comparison then checks device, text, order and number of commands together.
QStringList SentCommands(const FakeDeviceSdk &sdk) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        sent << call.deviceId + ": " + call.detail;
    return sent;
}

// Return is the main key and Enter the one on the keypad; Qt reports them as different keys, so
// both are tried.
enum class Way { OkButton, Return, Enter, Escape, CloseButton };

// The keys are sent to the dialog itself and not to a button, so closing doesn't depend on which
// child has the focus.
void Use(QWidget *dialog, Way way) {
    switch (way) {
    case Way::OkButton:
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        break;
    case Way::Return:
        QTest::keyClick(dialog, Qt::Key_Return);
        break;
    case Way::Enter:
        QTest::keyClick(dialog, Qt::Key_Enter);
        break;
    case Way::Escape:
        QTest::keyClick(dialog, Qt::Key_Escape);
        break;
    case Way::CloseButton:
        QTest::mouseClick(dialog->findChild<QPushButton *>("Close"), Qt::LeftButton);
        break;
    }
}

}  // namespace

// QTest::addColumn and QFETCH carry values through Qt's meta type system, which has to know both
// types. The macro must stand at global scope, after the types are declared.
Q_DECLARE_METATYPE(QList<tVBatchInformation>)
Q_DECLARE_METATYPE(Way)

class SettingFrameTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init and cleanup around each data row, not just each function, so no row
    // inherits the resources of the one before.
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void valuesNeverReadAreNeverWritten_data();
    void valuesNeverReadAreNeverWritten();
    void readFailureLook();
    void theStoresSdkIsTheProgramsWhileItLives();
    void aSetCommandWithoutAnSdkIsLoggedWithoutItsPassword();
    void openerDeletesItsDialogExactlyOnce_data();
    void openerDeletesItsDialogExactlyOnce();
    void messageWindowWrapsALongText();
    void messageWindowWithAnEmptyText();
    void messageWindowCloses_data();
    void messageWindowCloses();

private:
    std::unique_ptr<TestResources> resources_;
};

// The last argument of DeviceRecord is the device kind: in these rows 0 and 4 are cameras, 2 is an
// NVR and 3 an ONVIF device. The read column says whether the form may write afterwards, and
// readCommands what may be sent while it is built.
void SettingFrameTest::valuesNeverReadAreNeverWritten_data() {
    QTest::addColumn<QList<tVBatchInformation>>("devices");
    QTest::addColumn<int>("listResult");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("readCommands");
    const tVBatchInformation camera = DeviceRecord("C1", "10.9.0.2", 0);
    const tVBatchInformation second = DeviceRecord("C2", "10.9.0.4", 4);
    const tVBatchInformation nvr = DeviceRecord("N1", "10.9.0.30", 2);
    // Used by failing rows too: the first camera is asked once, and after a refusal or silence the
    // second one is not tried in its place.
    const QStringList askedC1 = {"C1: audiocfg -act list"};
    QTest::newRow("camera answers") << QList<tVBatchInformation>{camera, second} << int(VXP_RESULT_SUCCESS) << true
                                    << askedC1;
    // The order of the selection decides which camera is read, not the kind: with C2 in front, C2
    // alone is asked.
    QTest::newRow("second-family camera answers")
        << QList<tVBatchInformation>{second, camera} << int(VXP_RESULT_SUCCESS) << true
        << QStringList{"C2: audiocfg -act list"};
    QTest::newRow("camera refuses") << QList<tVBatchInformation>{camera, second} << int(VXP_RESULT_ERROR) << false
                                    << askedC1;
    QTest::newRow("camera silent") << QList<tVBatchInformation>{camera, second} << int(VXP_RESULT_NONE) << false
                                   << askedC1;
    const tVBatchInformation onvif = DeviceRecord("O1", "10.9.0.40", 3);
    // Devices that are not cameras are passed over, so C1 in second place counts as the first
    // camera.
    QTest::newRow("an NVR first") << QList<tVBatchInformation>{nvr, camera} << int(VXP_RESULT_SUCCESS) << true
                                  << askedC1;
    QTest::newRow("an ONVIF device and an NVR first")
        << QList<tVBatchInformation>{onvif, nvr, second, camera} << int(VXP_RESULT_SUCCESS) << true
        << QStringList{"C2: audiocfg -act list"};
    QTest::newRow("the first camera after an NVR refuses")
        << QList<tVBatchInformation>{nvr, camera, second} << int(VXP_RESULT_ERROR) << false << askedC1;
    // The scripted result is a success, yet the read fails because there is no camera to ask;
    // hence the empty command list.
    QTest::newRow("no camera") << QList<tVBatchInformation>{nvr, onvif} << int(VXP_RESULT_SUCCESS) << false
                               << QStringList();
    QTest::newRow("no device") << QList<tVBatchInformation>{} << int(VXP_RESULT_SUCCESS) << false << QStringList();
}

void SettingFrameTest::valuesNeverReadAreNeverWritten() {
    QFETCH(QList<tVBatchInformation>, devices);
    QFETCH(int, listResult);
    QFETCH(bool, read);
    QFETCH(QStringList, readCommands);
    FakeDeviceSdk sdk;
    // The text starts with "[Success]" even in the rows whose result is an error or none, so the
    // read has to go by the result code and not by the text.
    sdk.ScriptVxp("C1", "audiocfg -act list", {"[Success]involume=50;", listResult});
    sdk.ScriptVxp("C2", "audiocfg -act list", {"[Success]involume=60;", listResult});
    // Answers the set commands, which have no script of their own.
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    // Has to exist before the probe, whose constructor already asks for the program's SDK.
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());

    // The QPointer turns null when the dialog is deleted, which is how the test sees that closing
    // also frees it. Nothing here deletes the dialog by hand.
    QPointer<ReaderProbe> dialog = new ReaderProbe(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QCOMPARE(dialog->read, read);
    QCOMPARE(SentCommands(sdk), readCommands);
    auto *ok = dialog->findChild<QPushButton *>("pushButton_OK");
    auto *title = dialog->findChild<QLabel *>("label_tip");
    QCOMPARE(ok->isEnabled(), read);
    QCOMPARE(title->text(), QString(read ? "Audio Set" : "Failed to read the device parameters"));
    if (read) {
        QVERIFY(dialog->reply.startsWith("[Success]involume="));
        QTest::keyClick(dialog, Qt::Key_Return);
        // The expected writes follow the selection and leave out what is no LAN camera. For O1,
        // N1, C2, C1 that gives a set command for C2 and then one for C1.
        QStringList sets;
        for (const tVBatchInformation &device : devices) {
            if (IsLanCamera(device))
                sets << device.sDeviceID + ": audiocfg -act set -involume 80";
        }
        // Skips the read that came first, so only commands sent after Return are compared.
        QCOMPARE(SentCommands(sdk).mid(readCommands.size()), sets);
        QVERIFY(GoneAfterDeferredDelete(dialog));
        return;
    }
    // Neither Return, Enter nor a click on the disabled OK writes; the form stays open.
    QTest::keyClick(dialog, Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Enter);
    QTest::mouseClick(ok, Qt::LeftButton);
    // Equal to the list taken before the key presses, so nothing was added to it.
    QCOMPARE(SentCommands(sdk), readCommands);
    QVERIFY(runtime.log().lines().isEmpty());
    QVERIFY(dialog->isVisible());
    // The form must still be closable without a write, or a failed read would trap the user.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// No reply is scripted for the fake; the checks below expect the look of a form whose read failed.
void SettingFrameTest::readFailureLook() {
    FakeDeviceSdk sdk;
    AppSdkScope scope(&sdk);
    std::unique_ptr<ReaderProbe> dialog(new ReaderProbe({DeviceRecord("C1", "10.9.0.2", 0)}));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    const QImage shot = SaveDialogScreenshot(dialog.get(), "read_failure");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    // Both points lie 10 pixels right and 5 down from the corner of their button: OK starts at
    // (50, 250) and Cancel at (230, 250). That keeps them clear of the centred captions.
    VS_VERIFY_PIXEL(shot, 60, 255, 0xCD, 0xCD, 0xCD);  // the disabled OK button
    VS_VERIFY_PIXEL(shot, 240, 255, 54, 171, 76);      // Cancel still closes
    // The failure text has room in the band: it is not cut, and it stops short of the
    // close button.
    const auto *title = dialog->findChild<QLabel *>("label_tip");
    // The probe makes this label 71 pixels wide for its short title, so it must have been widened
    // for the longer failure text.
    QVERIFY(title->width() >= title->sizeHint().width());
    // The close button starts at x = 370.
    QVERIFY(title->geometry().right() < 370);
}

// The SDK pointer is global to the program: null at first, set by the runtime and null again once
// the runtime is gone.
void SettingFrameTest::theStoresSdkIsTheProgramsWhileItLives() {
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]involume=50;", VXP_RESULT_SUCCESS});
    QCOMPARE(AppDeviceSdk(), nullptr);
    {
        DialogRuntime runtime(&sdk, {DeviceRecord("C1", "10.9.0.2", 0)});
        QVERIFY(runtime.ok());
        QCOMPARE(AppDeviceSdk(), &sdk);
        // Built from the record in the store. Declared after the runtime, the dialog is destroyed
        // before it when the block ends.
        std::unique_ptr<ReaderProbe> dialog(new ReaderProbe({StoredDevice("C1")}));
        QVERIFY(dialog->read);
    }
    QCOMPARE(AppDeviceSdk(), nullptr);
    std::unique_ptr<ReaderProbe> afterwards(new ReaderProbe({DeviceRecord("C1", "10.9.0.2", 0)}));
    QVERIFY(!afterwards->read);
    // The single call is the first probe's read; the probe built afterwards failed without
    // reaching the fake, although the fake still exists.
    QCOMPARE(sdk.Calls("SendVxpCommand").size(), 1);
}

// Without the program's SDK a set command goes nowhere and fails; the line that says so
// shows the command with its password masked.
void SettingFrameTest::aSetCommandWithoutAnSdkIsLoggedWithoutItsPassword() {
    LogCatcher log("setting-frame-test");
    QCOMPARE(AppDeviceSdk(), nullptr);
    QVERIFY(!SendCameraSet(AppDeviceSdk(), DeviceRecord("C1", "10.9.0.2", 0),
                           "userpasswd -act set -user admin -password Unsent-pw"));
    // Waiting for the masked line first makes sure that it has arrived before the loop looks for
    // the password; otherwise an empty log would pass.
    QVERIFY(log.wait_contains(
        "no device SDK for \"userpasswd -act set -user admin -password ******\" to 10.9.0.2"));
    for (const std::string &line : log.lines())
        QVERIFY2(line.find("Unsent-pw") == std::string::npos, line.c_str());
}

// The two rows differ in who gets to the dialog first: the opener after exec(), or a pending
// deferred deletion while exec() is still running.
void SettingFrameTest::openerDeletesItsDialogExactlyOnce_data() {
    QTest::addColumn<bool>("deletedWhileOpen");
    QTest::newRow("closed by the user") << false;
    QTest::newRow("deleted by a nested event loop while open") << true;
}

void SettingFrameTest::openerDeletesItsDialogExactlyOnce() {
    QFETCH(bool, deletedWhileOpen);
    // A plain pointer, since RunAndDeleteDialog takes over the deletion; after that call the test
    // no longer uses it.
    auto *dialog = new QVexTipWindowDialog("Restart the device?");
    int destroyed = 0;
    connect(dialog, &QObject::destroyed, [&destroyed] { ++destroyed; });
    // Set up before the dialog runs, because RunAndDeleteDialog does not return until the dialog
    // has been closed.
    WhenModal([deletedWhileOpen](QWidget *open) {
        if (!deletedWhileOpen) {
            QTest::keyClick(open, Qt::Key_Escape);
            return;
        }
        // A slot that closes the dialog and then runs a nested loop (a tip, a confirmation)
        // lets the dialog's own deferred deletion run before exec() has returned.
        static_cast<QDialog *>(open)->reject();
        // Naming the event type makes Qt carry out pending deletions here, so the dialog is gone
        // before the opener gets control back.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    RunAndDeleteDialog(dialog);
    QCOMPARE(destroyed, 1);
    // Flushes any deletion still queued; the count must stay at 1, so the opener has left no
    // second one behind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(destroyed, 1);
}

// Checks that a text of several lines fits the fixed label, using Qt's own height calculation and
// then the rendered window.
void SettingFrameTest::messageWindowWrapsALongText() {
    const QString text =
        "The device is updating its dual light source configuration; wait until the update has ended and "
        "open the fill light settings of the selected cameras again before you change them.";
    std::unique_ptr<QVexTipWindowDialog> dialog(new QVexTipWindowDialog(text));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    auto *message = dialog->findChild<QLabel *>("label_tipmsg");
    QCOMPARE(message->text(), text);
    QVERIFY(message->wordWrap());
    QCOMPARE(message->geometry(), QRect(50, 70, 321, 131));
    // Wrapped over several lines, all of them inside the label.
    const int height = message->heightForWidth(message->width());
    // More than two line heights shows that the text really wrapped; the next check keeps it
    // within the label's 131 pixels.
    QVERIFY2(height > 2 * message->fontMetrics().lineSpacing(), qPrintable(QString::number(height)));
    QVERIFY2(height <= message->height(), qPrintable(QString::number(height)));
    const QImage shot = SaveDialogScreenshot(dialog.get(), "tip_window");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    QCOMPARE(dialog->findChild<QPushButton *>("Close")->geometry(), QRect(370, 5, 24, 24));
    // A point near the middle of the close button, which covers x 370 to 393 and y 5 to 28.
    VS_VERIFY_PIXEL(shot, 383, 18, 255, 255, 255);
    VS_VERIFY_PIXEL(shot, 260, 265, 54, 171, 76);  // OK
}

void SettingFrameTest::messageWindowWithAnEmptyText() {
    std::unique_ptr<QVexTipWindowDialog> dialog(new QVexTipWindowDialog(QString()));
    // QCOMPARE treats a null and an empty QString as equal, so either one in the label passes.
    QCOMPARE(dialog->findChild<QLabel *>("label_tipmsg")->text(), QString());
}

void SettingFrameTest::messageWindowCloses_data() {
    QTest::addColumn<Way>("way");
    QTest::newRow("OK") << Way::OkButton;
    QTest::newRow("Return") << Way::Return;
    QTest::newRow("Enter") << Way::Enter;
    QTest::newRow("Escape") << Way::Escape;
    QTest::newRow("close button") << Way::CloseButton;
}

// Whatever way is used, the window must be hidden at once, while its deletion may wait for the
// event loop. That is why visibility is checked before GoneAfterDeferredDelete.
void SettingFrameTest::messageWindowCloses() {
    QFETCH(Way, way);
    QPointer<QVexTipWindowDialog> dialog = new QVexTipWindowDialog("Modified successfully");
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    Use(dialog, way);
    QVERIFY(!dialog->isVisible());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// Supplies main() with the application object that the widgets need. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(SettingFrameTest)
#include "setting_frame_test.moc"
