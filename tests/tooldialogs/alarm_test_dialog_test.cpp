// The alarm test dialog over the scripted SDK: the camera's own number for each alarm
// type, one command per press, nothing for devices that are not cameras, the outcome shown
// in the dialog, and its keys.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include "dialog_kit.h"
#include "gui_driver.h"
#include "qvexalarmtestdialog.h"
#include "qvexdialogfactory.h"
#include "screenshots.h"
#include "scripted_app_sdk.h"
#include "try_checks.h"

using namespace vs::test;

namespace {

const QString kId = "IPC1001";

// The exact text expected on the wire; type 13 gives "alarmtest -act set -alarmtype 13 -filter 0".
QString AlarmCommand(int type) { return QString("alarmtest -act set -alarmtype %1 -filter 0").arg(type); }

// The command texts in the order they were sent. Tests compare the whole list, so an extra command
// fails them just as a missing one does.
QStringList SentCommands(const FakeDeviceSdk &sdk) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        sent << call.detail;
    return sent;
}

// The dialog shown (not modal: the test presses between checks), with its widgets.
struct AlarmTest {
    explicit AlarmTest(const tVBatchInformation &device = DeviceRecord(kId, "192.168.1.21", 0))
        : dialog(new QVexAlarmTestDialog(device)) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    }
    // Escape makes the dialog delete itself; the QPointer is null by then, and deleting null does
    // nothing.
    ~AlarmTest() { delete dialog; }

    QComboBox *box() const { return dialog->findChild<QComboBox *>("comboBox"); }
    QString result() const { return dialog->findChild<QLabel *>("label_result")->text(); }
    // The click is handled before mouseClick returns, so a test can check the sent commands and
    // the result label straight after it.
    void Simulate() { QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton); }

    QPointer<QVexAlarmTestDialog> dialog;
};

}  // namespace

// Drives the dialog with real clicks and keys, and checks the commands the scripted SDK recorded.
// Qt Test runs init and cleanup around each data row, so app_ starts every row with no calls and
// no scripted replies from the row before.
class AlarmTestDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { app_ = std::make_unique<ScriptedAppSdk>(); }
    void cleanup() { app_.reset(); }

    void eachItemSendsTheCamerasNumber_data();
    void eachItemSendsTheCamerasNumber();
    void threePressesThreeCommands();
    void onlyCamerasAreAsked_data();
    void onlyCamerasAreAsked();
    void outcomeShownInTheDialog_data();
    void outcomeShownInTheDialog();
    void keys();
    void factoryRunsIt();
    void look();
    void lookInChinese();

private:
    std::unique_ptr<ScriptedAppSdk> app_;
};

// The camera's number can't be worked out from the item's position. The first three items are
// index + 1, but Human at index 3 is 13, Video loss at index 4 is 4 and Video mask at index 5 is
// 12. An item added or moved in the box needs its row changed here.
void AlarmTestDialogTest::eachItemSendsTheCamerasNumber_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("type");
    QTest::newRow("Motion") << 0 << "Motion" << 1;
    QTest::newRow("Vgline") << 1 << "Vgline" << 2;
    QTest::newRow("Vgrect") << 2 << "Vgrect" << 3;
    QTest::newRow("Human") << 3 << "Human" << 13;
    QTest::newRow("Video loss") << 4 << "Video loss" << 4;
    QTest::newRow("Video mask") << 5 << "Video mask" << 12;
    QTest::newRow("Disk error") << 6 << "Disk error" << 6;
    QTest::newRow("Cable disc") << 7 << "Cable disc" << 7;
    QTest::newRow("IP conflict") << 8 << "IP conflict" << 8;
}

void AlarmTestDialogTest::eachItemSendsTheCamerasNumber() {
    QFETCH(int, index);
    QFETCH(QString, item);
    QFETCH(int, type);
    AlarmTest test;
    // Ties the box to the nine data rows: a tenth item would fail here until it gets a row of its
    // own.
    QCOMPARE(test.box()->count(), 9);
    QCOMPARE(test.box()->itemText(index), item);
    test.box()->setCurrentIndex(index);
    test.Simulate();
    // One command in all, so choosing an item sends nothing by itself; only the press does.
    QCOMPARE(SentCommands(app_->sdk), QStringList{AlarmCommand(type)});
    QCOMPARE(app_->sdk.Calls("SendVxpCommand").at(0).deviceId, kId);
}

// "Simulate" never closes the dialog; the first item is selected when it opens.
void AlarmTestDialogTest::threePressesThreeCommands() {
    AlarmTest test;
    QCOMPARE(test.box()->currentText(), QString("Motion"));
    for (int press = 0; press < 3; ++press)
        test.Simulate();
    QCOMPARE(SentCommands(app_->sdk), (QStringList() << AlarmCommand(1) << AlarmCommand(1) << AlarmCommand(1)));
    QVERIFY(test.dialog->isVisible());
    // Indexes outside the box fall back to type 1, Motion: -1 is what a combo box gives with
    // nothing selected, and 9 is one past the last item.
    QVERIFY(QVexAlarmTestDialog::AlarmTypeOfItem(-1) == 1 && QVexAlarmTestDialog::AlarmTypeOfItem(9) == 1);
}

// Kinds 0 and 4 are the two that get the command. The -1 row covers a device whose kind has not
// been found out yet.
void AlarmTestDialogTest::onlyCamerasAreAsked_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("asked");
    QTest::newRow("camera") << 0 << true;
    QTest::newRow("second camera family") << 4 << true;
    QTest::newRow("NVR") << 2 << false;
    QTest::newRow("ONVIF device") << 3 << false;
    QTest::newRow("kind unknown") << -1 << false;
}

void AlarmTestDialogTest::onlyCamerasAreAsked() {
    QFETCH(int, kind);
    QFETCH(bool, asked);
    AlarmTest test(DeviceRecord("DEV7", "192.168.1.77", kind));
    test.Simulate();
    QCOMPARE(SentCommands(app_->sdk).size(), asked ? 1 : 0);
    // A device that is not asked leaves the label empty, so no outcome is claimed for a command
    // that was not sent.
    QCOMPARE(test.result().isEmpty(), !asked);
    QVERIFY(test.dialog->isVisible());
}

// Only a reply with "[Success]" and no "[Error]" means the camera took the test.
void AlarmTestDialogTest::outcomeShownInTheDialog_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("shown");
    // The result codes differ between the failing rows, but the user sees one and the same text
    // for all of them.
    QTest::newRow("taken") << "[Success]" << 1 << "Alarm simulation sent";
    QTest::newRow("refused") << "[Error]" << 255 << "Alarm simulation failed";
    QTest::newRow("empty reply") << "" << 254 << "Alarm simulation failed";
    QTest::newRow("no reply") << "" << 0 << "Alarm simulation failed";
    QTest::newRow("no socket") << "" << -4 << "Alarm simulation failed";
}

void AlarmTestDialogTest::outcomeShownInTheDialog() {
    QFETCH(QString, reply);
    QFETCH(int, result);
    QFETCH(QString, shown);
    app_->sdk.ScriptVxp(kId, AlarmCommand(1), {reply, result});
    // Item 8 sends type 8, so the second press gets its own reply. After a failed first press the
    // label must change to the success text, which shows that an old outcome does not stick.
    app_->sdk.ScriptVxp(kId, AlarmCommand(8), {"[Success]", 1});
    AlarmTest test;
    QVERIFY(test.result().isEmpty());
    test.Simulate();
    QCOMPARE(test.result(), shown);
    test.box()->setCurrentIndex(8);
    test.Simulate();
    QCOMPARE(test.result(), QString("Alarm simulation sent"));
}

// Return and Enter reach the base's empty accept action; Escape closes and deletes.
void AlarmTestDialogTest::keys() {
    AlarmTest test;
    QTest::keyClick(test.dialog, Qt::Key_Return);
    QTest::keyClick(test.dialog, Qt::Key_Enter);
    QVERIFY(SentCommands(app_->sdk).isEmpty());
    QVERIFY(test.dialog->isVisible());
    QTest::keyClick(test.dialog, Qt::Key_Escape);
    // Escape hides the dialog at once, while the object goes later through a deferred delete; the
    // two checks follow that order.
    QVERIFY(test.dialog->isHidden());
    QVERIFY(GoneAfterDeferredDelete(test.dialog));
}

void AlarmTestDialogTest::factoryRunsIt() {
    QPointer<QWidget> seen;
    QString shown;
    // Has to be set up before the factory call, which runs the dialog modally and comes back only
    // once it is closed. The label is read before Cancel is clicked, while the dialog is still
    // there to be asked.
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        shown = dialog->findChild<QLabel *>("label_result")->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Cancel"), Qt::LeftButton);
    });
    app_->sdk.SetDefaultVxp({"[Success]", 1});
    QVexDialogFactory factory;
    QWidget parent;
    factory.OpenAlarmTestDialog(DeviceRecord(kId, "192.168.1.21", 0), &parent);
    // Still null if no modal dialog came up, so this check must stand before the use of seen
    // below.
    QVERIFY(seen != nullptr);
    QCOMPARE(seen->metaObject()->className(), "QVexAlarmTestDialog");
    QCOMPARE(shown, QString("Alarm simulation sent"));
    QCOMPARE(SentCommands(app_->sdk), QStringList{AlarmCommand(1)});
    QVERIFY(GoneAfterDeferredDelete(seen));
}

void AlarmTestDialogTest::look() {
    // Scripted as a refusal so that the second picture, taken after the press, shows the failure
    // text.
    app_->sdk.SetDefaultVxp({"[Error]", 255});
    AlarmTest test;
    QCOMPARE(test.dialog->size(), QSize(489, 261));
    // The button ends at x 460 + 24 = 484, which leaves 5 px to the right edge at 489, the same as
    // its distance from the top.
    QCOMPARE(test.dialog->findChild<QPushButton *>("Close")->geometry(), QRect(460, 5, 24, 24));
    QCOMPARE(test.box()->geometry(), QRect(230, 120, 100, 30));
    QCOMPARE(test.dialog->findChild<QLabel *>("label_tip")->text(), QString("Alarm test"));
    QCOMPARE(test.dialog->findChild<QPushButton *>("pushButton_OK")->text(), QString("Simulate"));
    const QImage shot = SaveDialogScreenshot(test.dialog, "alarm_test_dialog");
    const QString frame = FrameMismatch(shot);
    QVERIFY2(frame.isEmpty(), qPrintable(frame));
    VS_VERIFY_PIXEL(shot, 5, 200, 54, 171, 76);      // left border
    VS_VERIFY_PIXEL(shot, 40, 60, 255, 250, 250);    // client area
    VS_VERIFY_PIXEL(shot, 85, 205, 54, 171, 76);     // Simulate
    VS_VERIFY_PIXEL(shot, 285, 205, 54, 171, 76);    // Cancel
    // Just inside the box: 3 px right of its left edge at 230 and halfway down its 30 px height,
    // 120 + 15.
    VS_VERIFY_PIXEL(shot, 233, 135, 245, 245, 245);  // the alarm-type box
    test.Simulate();
    SaveDialogScreenshot(test.dialog, "alarm_test_dialog_failed");
    test.box()->showPopup();
    VS_TRY_VERIFY(test.box()->view()->isVisible());
    // The open list is a window of its own and would be missing from a picture of the dialog, so
    // the list's window is saved instead.
    SaveDialogScreenshot(test.box()->view()->window(), "alarm_test_dialog_types");
    test.box()->hidePopup();
}

void AlarmTestDialogTest::lookInChinese() {
    // Installed before the dialog is built, so that its labels and items are made with the Chinese
    // texts.
    QVERIFY(app_->resources.InstallTranslation("zh"));
    app_->sdk.SetDefaultVxp({"[Success]", 1});
    AlarmTest test;
    QCOMPARE(test.dialog->findChild<QLabel *>("label_tip_2")->text(), QString::fromUtf8("报警类型:"));
    QCOMPARE(test.box()->itemText(8), QString::fromUtf8("IP冲突"));
    test.Simulate();
    QCOMPARE(test.result(), QString::fromUtf8("报警模拟已发送"));
    SaveDialogScreenshot(test.dialog, "alarm_test_dialog_zh");
}

QTEST_MAIN(AlarmTestDialogTest)
#include "alarm_test_dialog_test.moc"
