// The MAC address dialog over the scripted SDK, opened directly (the program has no opener
// for it): what the camera is sent, what its two signals carry for each outcome, and the
// texts refused before anything is sent.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "dialog_kit.h"
#include "event_limit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qvexmacsettingdialog.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// The address ends in a lower-case "a", and outcomes() expects the dialog to show it in exactly
// that form.
tVBatchInformation Camera(int kind = 0) {
    tVBatchInformation device = DeviceRecord("C1", "10.9.0.2", kind);
    device.sMAC = "00:12:34:56:78:9a";
    return device;
}

QLineEdit *Mac(QWidget *dialog) { return dialog->findChild<QLineEdit *>("lineEdit_MAC"); }

}  // namespace

class MacDialogTest : public QObject {
    Q_OBJECT

private slots:
    // QSignalSpy can record the record carried by SendModifyDevice only if its type is known to
    // the meta-object system.
    void initTestCase() { qRegisterMetaType<tVBatchInformation>(); }
    // Qt Test runs init() and cleanup() around each data row, so no row inherits the resources of
    // the one before.
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void outcomes_data();
    void outcomes();
    void closingSendsNothing();
    void screenshots_data();
    void screenshots();

private:
    std::unique_ptr<TestResources> resources_;
};

// One row: the device's kind, the typed text, the camera's answer; then the command it got
// ("" none), the log text of SendAddlog ("" not emitted), whether SendModifyDevice came and
// the tip ("" none).
void MacDialogTest::outcomes_data() {
    // Rows stream their values in the order of these columns, and QFETCH looks them up by name and
    // type, so a new column has to be added here, in every row and in outcomes().
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("log");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<QString>("tip");
    const QString tip = "Please enter a MAC address such as 00:12:34:56:78:9A";
    // The result column is an int and Qt Test insists on the exact type, hence this int constant
    // and the int() casts in the rows below.
    const int ok = VXP_RESULT_SUCCESS;
    QTest::newRow("confirmed") << 0 << "00:12:34:56:78:9B" << ok << "ethcfg -act set -ethmac 00:12:34:56:78:9B"
                               << "[Success]Set mac address successfully(10.9.0.2)" << true << "";
    // The separators and the mixed case reach the command just as typed; nothing is normalised on
    // the way.
    QTest::newRow("dashes, second family") << 4 << "02-00-0a-0B-0c-0D" << ok
                                           << "ethcfg -act set -ethmac 02-00-0a-0B-0c-0D"
                                           << "[Success]Set mac address successfully(10.9.0.2)" << true << "";
    QTest::newRow("refused") << 0 << "00:12:34:56:78:9B" << int(VXP_RESULT_ERROR)
                             << "ethcfg -act set -ethmac 00:12:34:56:78:9B"
                             << "[Error]Failed to set mac address(10.9.0.2)" << false << "";
    QTest::newRow("silent") << 0 << "00:12:34:56:78:9B" << int(VXP_RESULT_NONE)
                            << "ethcfg -act set -ethmac 00:12:34:56:78:9B"
                            << "[Error]Failed to set mac address(10.9.0.2)" << false << "";
    QTest::newRow("empty") << 0 << "" << ok << "" << "" << false << tip;
    QTest::newRow("five pairs") << 0 << "00:12:34:56:78" << ok << "" << "" << false << tip;
    QTest::newRow("seven pairs") << 0 << "00:12:34:56:78:9B:01" << ok << "" << "" << false << tip;
    QTest::newRow("not hexadecimal") << 0 << "00:12:34:56:78:9G" << ok << "" << "" << false << tip;
    // The text begins with a valid address, but the rest would become a further parameter of the
    // command, so the whole text has to match and not just its start.
    QTest::newRow("blank and a second parameter") << 0 << "00:12:34:56:78:9B -ethip 1.2.3.4" << ok << "" << ""
                                                  << false << tip;
    QTest::newRow("';'") << 0 << "00:12:34:56:78:9B;" << ok << "" << "" << false << tip;
    QTest::newRow("'#'") << 0 << "00:12:34:56:78:9B#" << ok << "" << "" << false << tip;
    QTest::newRow("no separators") << 0 << "00123456789B" << ok << "" << "" << false << tip;
    // Here a valid address leads to no command, log, change or tip, yet the dialog still closes.
    QTest::newRow("an NVR gets nothing") << 2 << "00:12:34:56:78:9B" << ok << "" << "" << false << "";
    QTest::newRow("an ONVIF device gets nothing") << 3 << "00:12:34:56:78:9B" << ok << "" << "" << false << "";
}

void MacDialogTest::outcomes() {
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(int, result);
    QFETCH(QString, command);
    QFETCH(QString, log);
    QFETCH(bool, modified);
    QFETCH(QString, tip);
    FakeDeviceSdk sdk;
    // Only the refused row is answered with "[Error]". The silent row gets the text "[Success]"
    // with VXP_RESULT_NONE and still expects the failure log, so the dialog has to judge by the
    // result code and not by the text alone.
    sdk.SetDefaultVxp({result == VXP_RESULT_ERROR ? "[Error]" : "[Success]", result});
    AppSdkScope scope(&sdk);
    // The dialog has no parent and is expected to delete itself once closed. QPointer turns null
    // at that moment, which the last check relies on; an owning pointer would delete it a second
    // time.
    QPointer<QVexMacSettingDialog> dialog = new QVexMacSettingDialog(Camera(kind));
    // A spy records only what is emitted after its creation, so all three are in place before the
    // click.
    QSignalSpy logs(dialog.data(), &QVexSettingDialog::SendAddlog);
    QSignalSpy changes(dialog.data(), &QVexSettingDialog::SendModifyDevice);
    QSignalSpy tips(dialog.data(), &QVexSettingDialog::SendTip);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QCOMPARE(Mac(dialog)->text(), QString("00:12:34:56:78:9a"));
    // QLineEdit's setText does not run a validator, so malformed rows reach the check behind the
    // OK button even if the field would block such typing.
    Mac(dialog)->setText(typed);
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK_MAC"), Qt::LeftButton);

    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        sent << call.deviceId + ": " + call.detail;
    // The whole list is compared, so a repeated command or one sent to another device fails as
    // well as a missing one.
    QCOMPARE(sent, command.isEmpty() ? QStringList() : QStringList{"C1: " + command});
    QCOMPARE(logs.size(), log.isEmpty() ? 0 : 1);
    // The last argument is true for failures too; success or failure shows only in the text.
    if (!log.isEmpty())
        QCOMPARE(logs.at(0), QList<QVariant>({QString("C1"), log, true}));
    QCOMPARE(changes.size(), modified ? 1 : 0);
    if (modified) {
        // The signal carries a full device record: the address is the new one as typed, while the
        // ID and the IP stay those of the camera.
        const tVBatchInformation changed = changes.at(0).at(0).value<tVBatchInformation>();
        QCOMPARE(changed.sDeviceID, QString("C1"));
        QCOMPARE(changed.sMAC, typed);
        QCOMPARE(changed.sIP, QString("10.9.0.2"));
    }
    QCOMPARE(tips.size(), tip.isEmpty() ? 0 : 1);
    if (!tip.isEmpty()) {
        QCOMPARE(tips.at(0).at(0).toString(), tip);
        QVERIFY(dialog->isVisible());  // open for the correction
        // A refused text leaves the dialog open, so it is closed here to let the two checks below
        // serve every row.
        QTest::keyClick(Mac(dialog), Qt::Key_Escape);
    }
    QVERIFY(!dialog->isVisible());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// Closes the dialog in three ways after an edit, so that there is a valid new address which could
// wrongly be sent.
void MacDialogTest::closingSendsNothing() {
    FakeDeviceSdk sdk;
    sdk.SetDefaultVxp({"[Success]", VXP_RESULT_SUCCESS});
    AppSdkScope scope(&sdk);
    // "Escape" stands for the key; the other two are object names of buttons to click.
    for (const char *way : {"Escape", "pushButton_Cancel_MAC", "Close"}) {
        QPointer<QVexMacSettingDialog> dialog = new QVexMacSettingDialog(Camera());
        QSignalSpy logs(dialog.data(), &QVexSettingDialog::SendAddlog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
        Mac(dialog)->setText("00:12:34:56:78:9B");
        if (QString(way) == "Escape")
            QTest::keyClick(Mac(dialog), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QPushButton *>(way), Qt::LeftButton);
        QVERIFY2(!dialog->isVisible(), way);
        QCOMPARE(logs.size(), 0);
        QVERIFY(GoneAfterDeferredDelete(dialog));
    }
    // One check after the loop covers all three ways, since they share the same fake SDK.
    QVERIFY(sdk.Calls("SendVxpCommand").isEmpty());
    // Return applies as OK does.
    QPointer<QVexMacSettingDialog> dialog = new QVexMacSettingDialog(Camera());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    // The address was not edited here, and one command is still expected: confirming sends the
    // shown text whether or not it changed.
    QTest::keyClick(Mac(dialog), Qt::Key_Return);
    QCOMPARE(sdk.Calls("SendVxpCommand").size(), 1);
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void MacDialogTest::screenshots_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("English") << "en";
    QTest::newRow("Chinese") << "zh";
}

void MacDialogTest::screenshots() {
    QFETCH(QString, language);
    // The translation has to be in place before the dialog is constructed, so that texts set
    // during construction come out in Chinese.
    if (language == "zh")
        QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    AppSdkScope scope(&sdk);
    // This dialog is never closed by the test, so it does not delete itself and the test owns it.
    std::unique_ptr<QVexMacSettingDialog> dialog(new QVexMacSettingDialog(Camera()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    const QImage shot = SaveDialogScreenshot(dialog.get(), language == "zh" ? "mac_zh" : "mac");
    // The pixel positions below hold only for this size.
    QCOMPARE(shot.size(), QSize(350, 200));
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    // The arguments after the image are x and y, then the expected red, green and blue.
    VS_VERIFY_PIXEL(shot, 5, 195, 54, 171, 76);     // the bottom margin
    VS_VERIFY_PIXEL(shot, 55, 140, 54, 171, 76);    // OK
    VS_VERIFY_PIXEL(shot, 215, 140, 54, 171, 76);   // Cancel
    VS_VERIFY_PIXEL(shot, 30, 110, 255, 250, 250);  // the client area
    VS_VERIFY_PIXEL(shot, 333, 18, 255, 255, 255);  // the close button's cross
    auto *label = dialog->findChild<QLabel *>("label_MAC");
    // Checked in both languages, as a translated label may need more room and would be cut off.
    QVERIFY(label->width() >= label->sizeHint().width());
    // The whole address shows: the frame and the text margins take about 8 pixels.
    QVERIFY(Mac(dialog.get())->width() >= Mac(dialog.get())->fontMetrics().horizontalAdvance("00:12:34:56:78:9A") + 8);
    // Tab walks from the address to OK, then Cancel.
    dialog->activateWindow();
    // Qt reports a focus widget only while one of the application's windows is active, so the Tab
    // checks have to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(dialog.get(), kEventLimitMs));
    Mac(dialog.get())->setFocus();
    QTest::keyClick(Mac(dialog.get()), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QWidget *>("pushButton_OK_MAC"));
    // The key goes to whatever holds the focus now, which the line above has shown to be OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), dialog->findChild<QWidget *>("pushButton_Cancel_MAC"));
}

QTEST_MAIN(MacDialogTest)
#include "mac_dialog_test.moc"
