// The scheduled reboot dialog over the scripted SDK: the form read from the first camera's
// "sysctrl -act list", the schedule every camera is sent (a value the lists cannot show goes
// back as the camera had it), the read-failure rule, each camera's outcome, and the opener
// that deletes the dialog exactly once.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qvexdialogfactory.h"
#include "qvexmaintaindialog.h"
#include "screenshots.h"
#include "test_resources.h"
#include "try_checks.h"

using namespace vs::test;

namespace {

// Drives QVexMaintainDialog through its widgets, found by object name, and judges it by what a
// FakeDeviceSdk recorded, by the log lines and by the stored device status. A test scripts the
// camera replies first, then builds the dialog, acts as the installer would and compares the
// commands sent; replies scripted later would miss the read that fills the form. The two combo
// boxes carry the wire values as their indexes, so much of the checking is about numbers that have
// no index. The dialog deletes itself after closing, which is why most tests hold it in a QPointer
// and finish by waiting for that pointer to clear.
QComboBox *Week(QWidget *dialog) { return dialog->findChild<QComboBox *>("comboBox_week"); }
QComboBox *Hour(QWidget *dialog) { return dialog->findChild<QComboBox *>("comboBox_tm"); }
QRadioButton *Open(QWidget *dialog) { return dialog->findChild<QRadioButton *>("radioButton_Maintain_Open"); }
QRadioButton *Close(QWidget *dialog) { return dialog->findChild<QRadioButton *>("radioButton_Maintain_Close"); }

// Flattens the recorded calls to "device: command" in call order, so a single comparison checks
// the target, the text and the sequence, and also that nothing extra was sent.
QStringList Sent(const FakeDeviceSdk &sdk) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        sent << call.deviceId + ": " + call.detail;
    return sent;
}

// Returns the item texts in index order. The order matters as much as the wording, because an
// item's index is the number sent to the camera.
QStringList Items(const QComboBox *combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

}  // namespace

class MaintainDialogTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs init() and cleanup() around each data row as well as each plain test, so a
    // stored status or translation from one row is not meant to reach the next.
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void listsHoldTheWireValues();
    void readAndSentBack_data();
    void readAndSentBack();
    void theInstallersChoiceIsSent();
    void valuesNeverReadAreNeverWritten_data();
    void valuesNeverReadAreNeverWritten();
    void eachCameraReportsItsOwnOutcome();
    void openerDeletesTheDialogOnce_data();
    void openerDeletesTheDialogOnce();
    void screenshots();

private:
    std::unique_ptr<TestResources> resources_;
};

void MaintainDialogTest::listsHoldTheWireValues() {
    FakeDeviceSdk sdk;
    AppSdkScope scope(&sdk);
    // With an empty selection there is no camera to read, so what the combos hold comes from the
    // dialog itself.
    QVexMaintainDialog dialog({});
    // The position is the wire number: Sunday is 0, Saturday 6 and Everyday 7. Reordering or
    // inserting an item would change what cameras are told without changing what the installer
    // sees.
    QCOMPARE(Items(Week(&dialog)), QStringList({"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                                 "Saturday", "Everyday"}));
    QStringList hours;
    // Hours have no leading zero and run from index 0, "0:00", to index 23, "23:00".
    for (int h = 0; h < 24; ++h)
        hours << QString("%1:00").arg(h);
    QCOMPARE(Items(Hour(&dialog)), hours);
}

// What the first camera lists, what the form shows, and what OK without changes sends to
// every camera.
void MaintainDialogTest::readAndSentBack_data() {
    // The values streamed into a row must follow the order of these columns, and QFETCH finds them
    // by the same names and types.
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("week");  // the combo's current index, -1 when it shows nothing
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("command");
    QTest::newRow("every day at 3:00") << "[Success]arben=1;arbtm=3;arbweek=7;" << true << 7 << 3
                                       << "sysctrl -act set -arben 1 -arbtm 3 -arbweek 7";
    // The day and hour are shown and sent back even while the reboot is switched off, so switching
    // it off does not lose them.
    QTest::newRow("off, Saturday 23:00") << "[Success]arben=0;arbtm=23;arbweek=6;" << false << 6 << 23
                                         << "sysctrl -act set -arben 0 -arbtm 23 -arbweek 6";
    // The reply is read by key, not by position, and a blank before a key does not hide it. The
    // command still goes out in the fixed order arben, arbtm, arbweek.
    QTest::newRow("keys in another order, blanks after the separators")
        << "[Success]arbweek=1; arbtm=12; arben=1;" << true << 1 << 12 << "sysctrl -act set -arben 1 -arbtm 12 -arbweek 1";
    // The last weekday index is 7, so 9 selects nothing and the combo stands at -1. The command
    // carries the 9 that was read, not the -1 of the combo.
    QTest::newRow("weekday past the list goes back as it was")
        << "[Success]arben=1;arbtm=3;arbweek=9;" << true << -1 << 3 << "sysctrl -act set -arben 1 -arbtm 3 -arbweek 9";
    // 24 is one past the last hour index, 23: the nearest value that has no item.
    QTest::newRow("hour past the list goes back as it was")
        << "[Success]arben=1;arbtm=24;arbweek=2;" << true << 2 << -1 << "sysctrl -act set -arben 1 -arbtm 24 -arbweek 2";
    // Both combos stand at -1 here, yet -3 has to go back as -3. Sending the combo index would
    // pass for the weekday and fail for the hour, so the two values differ on purpose.
    QTest::newRow("negative values go back as they were")
        << "[Success]arben=1;arbtm=-3;arbweek=-1;" << true << -1 << -1
        << "sysctrl -act set -arben 1 -arbtm -3 -arbweek -1";
    QTest::newRow("no arben: Close") << "[Success]arbtm=4;arbweek=5;" << false << 5 << 4
                                     << "sysctrl -act set -arben 0 -arbtm 4 -arbweek 5";
    // Only 1 counts as on. Unlike an unknown day or hour, an unknown arben is not kept: 2 shows as
    // Close and goes back as 0.
    QTest::newRow("arben 2 is not on") << "[Success]arben=2;arbtm=1;arbweek=0;" << false << 0 << 1
                                       << "sysctrl -act set -arben 0 -arbtm 1 -arbweek 0";
    // An empty or non-numeric value becomes 0 and selects the first item, Sunday or 0:00. It then
    // counts as a value that was read, so OK stays enabled and 0 is written.
    QTest::newRow("a key holding no number reads 0") << "[Success]arben=1;arbtm=;arbweek=x;" << true << 0 << 0
                                                     << "sysctrl -act set -arben 1 -arbtm 0 -arbweek 0";
}

void MaintainDialogTest::readAndSentBack() {
    QFETCH(QString, reply);
    QFETCH(bool, open);
    QFETCH(int, week);
    QFETCH(int, hour);
    QFETCH(QString, command);
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", "sysctrl -act list", {reply, VXP_RESULT_SUCCESS});
    // Answers the set commands, for which neither camera has a reply of its own.
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    // The NVR, kind 2, sits between two cameras of different kinds, 0 and 4, so the expected list
    // shows that it is skipped and that the loop goes on past it.
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("N1", "10.9.0.30", 2),
                                               DeviceRecord("C2", "10.9.0.4", 4)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    // The dialog must be on the heap, since it deletes itself once closed. The QPointer turns null
    // at that moment instead of dangling.
    QPointer<QVexMaintainDialog> dialog = new QVexMaintainDialog(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QCOMPARE(Open(dialog)->isChecked(), open);
    QCOMPARE(Close(dialog)->isChecked(), !open);
    QCOMPARE(Week(dialog)->currentIndex(), week);
    QCOMPARE(Hour(dialog)->currentIndex(), hour);
    QVERIFY(dialog->findChild<QPushButton *>("pushButton_OK")->isEnabled());
    // Return is pressed while the key goes to the weekday box, not to the OK button, so this also
    // checks that the box lets the key through to confirm the dialog.
    QTest::keyClick(Week(dialog), Qt::Key_Return);
    // One read from C1, then one set per camera. C2 is never read, and N1 does not appear at all.
    QCOMPARE(Sent(sdk), QStringList({"C1: sysctrl -act list", "C1: " + command, "C2: " + command}));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void MaintainDialogTest::theInstallersChoiceIsSent() {
    FakeDeviceSdk sdk;
    // Both values lie outside the lists, so the form starts with nothing selected and the dialog
    // is holding 24 and 9 to send back. A choice made by the installer has to replace them.
    sdk.ScriptVxp("C1", "sysctrl -act list", {"[Success]arben=1;arbtm=24;arbweek=9;", VXP_RESULT_SUCCESS});
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexMaintainDialog> dialog = new QVexMaintainDialog(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QTest::mouseClick(Close(dialog), Qt::LeftButton);
    Week(dialog)->setCurrentIndex(1);
    Hour(dialog)->setCurrentIndex(23);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    // "Close" still sends the chosen day and hour.
    QCOMPARE(Sent(sdk).last(), QString("C1: sysctrl -act set -arben 0 -arbtm 23 -arbweek 1"));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void MaintainDialogTest::valuesNeverReadAreNeverWritten_data() {
    QTest::addColumn<int>("firstKind");
    QTest::addColumn<int>("result");
    // The column is declared as int, so the result code is converted explicitly; a value of
    // another type would not match the column.
    QTest::newRow("camera refuses") << 0 << int(VXP_RESULT_ERROR);
    QTest::newRow("camera silent") << 0 << int(VXP_RESULT_NONE);
    // The later device is a camera only when the first one is: a camera after an NVR is read
    // (the mixed selection test).
    QTest::newRow("no camera: an NVR, an ONVIF device") << 2 << int(VXP_RESULT_SUCCESS);
}

void MaintainDialogTest::valuesNeverReadAreNeverWritten() {
    QFETCH(int, firstKind);
    QFETCH(int, result);
    FakeDeviceSdk sdk;
    // The text is a complete, valid schedule in all rows. In the camera rows just the result code
    // marks the read as failed, so a dialog that parsed the text without checking the code would
    // enable OK.
    sdk.ScriptVxp("F1", "sysctrl -act list", {"[Success]arben=1;arbtm=3;arbweek=7;", result});
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    // Kind 2 is paired with kind 3, which leaves no camera in the selection; kind 0 is paired with
    // another camera of kind 0.
    const QList<tVBatchInformation> devices = {DeviceRecord("F1", "10.9.0.2", firstKind),
                                               DeviceRecord("C2", "10.9.0.4", firstKind == 2 ? 3 : firstKind)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexMaintainDialog> dialog = new QVexMaintainDialog(devices);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QVERIFY(!dialog->findChild<QPushButton *>("pushButton_OK")->isEnabled());
    QCOMPARE(dialog->findChild<QLabel *>("label_tip")->text(), QString("Failed to read the device parameters"));
    // The count so far is the baseline, because the rows need not agree on how many reads were
    // sent. What matters is that it does not grow.
    const int reads = Sent(sdk).size();
    // A disabled button stops the mouse, but Return could still reach the confirm slot by another
    // path, so both are tried.
    QTest::keyClick(dialog, Qt::Key_Return);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    QCOMPARE(Sent(sdk).size(), reads);
    QVERIFY(runtime.log().lines().isEmpty());
    QVERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void MaintainDialogTest::eachCameraReportsItsOwnOutcome() {
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", "", {"[Success]arben=1;arbtm=3;arbweek=7;", VXP_RESULT_SUCCESS});
    sdk.ScriptVxp("C2", "", {"[Error]", VXP_RESULT_ERROR});
    // C3 has neither a scripted reply nor a default one, and its set must be reported as a
    // failure. O1 is not a camera and should leave no trace in the log or the status.
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0), DeviceRecord("O1", "10.9.0.40", 3),
                                               DeviceRecord("C2", "10.9.0.4", 4), DeviceRecord("C3", "10.9.0.6", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexMaintainDialog> dialog = new QVexMaintainDialog(devices);
    // The slot is called directly, without showing the dialog: the outcome per camera does not
    // depend on the window.
    dialog->OnButtonAffirm();
    // The failure at C2 does not end the loop, as C3 still gets its own line. The lines follow the
    // order of the selection.
    QCOMPARE(runtime.log().lines(), QStringList({"Setup and maintenance successful(10.9.0.2)",
                                                 "Setup maintenance failure(10.9.0.4)",
                                                 "Setup maintenance failure(10.9.0.6)"}));
    QCOMPARE(StoredStatus("C1"), QString("Setup and maintenance successful"));
    QCOMPARE(StoredStatus("C2"), QString("Setup maintenance failure"));
    QCOMPARE(StoredStatus("C3"), QString("Setup maintenance failure"));
    QCOMPARE(StoredStatus("O1"), QString());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

enum class Way { Escape, CloseButton, OkButton };
// Lets QtTest store Way in a QVariant for the data table. The macro has to stand at global scope,
// before addColumn<Way> and QFETCH use the type.
Q_DECLARE_METATYPE(Way)

void MaintainDialogTest::openerDeletesTheDialogOnce_data() {
    QTest::addColumn<Way>("way");
    QTest::newRow("Escape") << Way::Escape;
    QTest::newRow("close button") << Way::CloseButton;
    QTest::newRow("OK") << Way::OkButton;
}

// The opener deletes the dialog once exec() has returned; the dialog's own deferred deletion
// must not delete it a second time.
void MaintainDialogTest::openerDeletesTheDialogOnce() {
    QFETCH(Way, way);
    FakeDeviceSdk sdk;
    // The one default reply serves both the read and the set, because it starts with the success
    // mark and also holds the schedule.
    sdk.SetDefaultVxp({"[Success]arben=1;arbtm=3;arbweek=7;", VXP_RESULT_SUCCESS});
    const QList<tVBatchInformation> devices = {DeviceRecord("C1", "10.9.0.2", 0)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QWidget mainWindow;
    int destroyed = 0;
    QPointer<QWidget> seen;
    // The handler must be registered before the dialog is opened, because exec() blocks the opener
    // until something inside its event loop closes the dialog.
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QCOMPARE(dialog->metaObject()->className(), "QVexMaintainDialog");
        // The 448 by 241 dialog is centred on a 1920 by 1080 screen: 1472 / 2 = 736 and, rounded
        // down, 839 / 2 = 419.
        QCOMPARE(dialog->pos(), QPoint((1920 - 448) / 2, (1080 - 241) / 2));
        QObject::connect(dialog, &QObject::destroyed, [&destroyed] { ++destroyed; });
        switch (way) {
        case Way::Escape:
            QTest::keyClick(dialog, Qt::Key_Escape);
            break;
        case Way::CloseButton:
            // "Close" is the object name of the title bar's button, not the radio button that
            // switches the reboot off.
            QTest::mouseClick(dialog->findChild<QPushButton *>("Close"), Qt::LeftButton);
            break;
        case Way::OkButton:
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
            break;
        }
    });
    QVexDialogFactory().OpenMaintainDialog(devices, &mainWindow);
    QCOMPARE(destroyed, 1);
    QVERIFY(seen.isNull());
    // Deferred deletions wait for the event loop, which has not run since the opener returned.
    // Delivering them here brings out any deletion still queued before the count is checked again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(destroyed, 1);
    // Escape and the close button must leave the camera's status empty; OK alone writes the
    // schedule.
    QCOMPARE(StoredStatus("C1"), way == Way::OkButton ? QString("Setup and maintenance successful") : QString());
}

void MaintainDialogTest::screenshots() {
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]arben=1;arbtm=3;arbweek=7;", VXP_RESULT_SUCCESS});
    AppSdkScope scope(&sdk);
    // Nothing closes this dialog during the test, so the unique_ptr is what deletes it.
    std::unique_ptr<QVexMaintainDialog> dialog(new QVexMaintainDialog({DeviceRecord("C1", "10.9.0.2", 0)}));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    const QImage shot = SaveDialogScreenshot(dialog.get(), "maintain");
    // The pixel positions below count from the top left corner of an image of exactly this size,
    // so the size is checked first.
    QCOMPARE(shot.size(), QSize(448, 241));
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    VS_VERIFY_PIXEL(shot, 5, 235, 54, 171, 76);     // the bottom margin
    VS_VERIFY_PIXEL(shot, 442, 120, 54, 171, 76);   // the right margin
    VS_VERIFY_PIXEL(shot, 65, 205, 54, 171, 76);    // OK
    VS_VERIFY_PIXEL(shot, 420, 205, 54, 171, 76);   // Cancel
    VS_VERIFY_PIXEL(shot, 155, 145, 0xF5, 0xF5, 0xF5);  // the weekday box
    // Five pixels to the left of the fill sampled above, so the pair pins down where the box's
    // edge lies.
    VS_VERIFY_PIXEL(shot, 150, 145, 0xBB, 0xBB, 0xBB);  // its border
    VS_VERIFY_PIXEL(shot, 433, 18, 255, 255, 255);  // the close button's cross
    // A label narrower than its size hint would cut its text off.
    for (const char *name : {"label", "label_2"}) {
        auto *label = dialog->findChild<QLabel *>(name);
        QVERIFY2(label->width() >= label->sizeHint().width(), name);
    }
    // Every item fits its box beside the arrow.
    for (QComboBox *combo : {Week(dialog.get()), Hour(dialog.get())})
        QVERIFY2(combo->width() >= combo->sizeHint().width(),
                 qPrintable(QString("%1 < %2").arg(combo->width()).arg(combo->sizeHint().width())));
    QCOMPARE(Week(dialog.get())->currentText(), QString("Everyday"));
    QCOMPARE(Hour(dialog.get())->currentText(), QString("3:00"));

    // The hour list opened below its box, items on white.
    QTest::mouseClick(Hour(dialog.get()), Qt::LeftButton);
    // The view sits inside a separate top-level popup, and window() climbs from the view to it.
    // The dialog's own window would not show the list.
    QWidget *popup = Hour(dialog.get())->view()->window();
    VS_TRY_VERIFY(popup->isVisible());
    SaveDialogScreenshot(popup, "maintain_hours");
    Hour(dialog.get())->hidePopup();

    // The translation goes in before the second dialog is built, so that its texts are looked up
    // in Chinese from the start.
    QVERIFY(resources_->InstallTranslation("zh"));
    std::unique_ptr<QVexMaintainDialog> chinese(new QVexMaintainDialog({DeviceRecord("C1", "10.9.0.2", 0)}));
    chinese->show();
    QVERIFY(QTest::qWaitForWindowExposed(chinese.get(), kEventLimitMs));
    // The same weekday 7 as before, now under its translated item: the language changes the text,
    // not the index.
    QCOMPARE(Week(chinese.get())->currentText(), QString::fromUtf8("每天"));
    const QImage zh = SaveDialogScreenshot(chinese.get(), "maintain_zh");
    QVERIFY2(FrameMismatch(zh).isEmpty(), qPrintable(FrameMismatch(zh)));
}

QTEST_MAIN(MaintainDialogTest)
#include "maintain_dialog_test.moc"
