// The GB/T 28181 dialog over the scripted SDK with the replies of a fake camera's settings
// store: the form filled as listed, Apply sending the thirteen parameters (the user name
// twice, empty values between double blanks) and staying open, a switch or text the camera
// did not list left as the camera has it, texts that would split the command refused with
// a tip, Return doing nothing, and nothing written after a failed read.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "camera_form_checks.h"
#include "dialog_kit.h"
#include "gui_driver.h"
#include "qvexguobiaocfgdialog.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

const tVBatchInformation kCamera = DeviceRecord("C1", "10.9.0.2", 0);

// The store's registration written back as listed.
const QString kListed =
    "guobiaocfg -act set -civilcode 440300 -srvip 192.168.1.200 -port 5060 -devtype 132"
    " -devid 34020000001320000001 -alarmid 34020000001340000001 -reginterval 3600 -hbinterval 60"
    " -authname 34020000001320000001 -username gbuser -password gbpass123 -username gbuser -enable 1";

const char *const kKeys[] = {"civilcode", "srvip",   "port",       "devtype",  "devid",   "alarmid",
                             "reginterval", "hbinterval", "authname", "username", "password"};

using Opened = OpenedForm<QVexGuoBiaoCfgDialog>;

void Script(FakeDeviceSdk &sdk, SettingsStore &store) {
    ScriptList(sdk, "C1", store, "guobiaocfg");
    sdk.ScriptVxp("C1", "guobiaocfg -act set", {"[Success]"});
}

}  // namespace

class GuoBiaoDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void theFormShowsTheRegistrationAsListed();
    void applyWritesThirteenParametersAndStaysOpen();
    void emptyFieldsGoOutEmpty();
    void theSwitchIsWrittenOnlyWhenKnown_data();
    void theSwitchIsWrittenOnlyWhenKnown();
    void keysAreNotReadOutOfOtherValues();
    void aMissingTextIsHiddenAndLeftOut_data();
    void aMissingTextIsHiddenAndLeftOut();
    void textsThatWouldSplitTheCommandAreRefused_data();
    void textsThatWouldSplitTheCommandAreRefused();
    void returnNeitherAppliesNorCloses();
    void aFailedSetIsReportedAndTheFormStaysOpen();
    void aFailedReadWritesNothing_data();
    void aFailedReadWritesNothing();
    void screenshots();
    void chineseTexts();

private:
    std::unique_ptr<TestResources> resources_;
};

void GuoBiaoDialogTest::theFormShowsTheRegistrationAsListed() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QCOMPARE(SentCommands(sdk), QStringList({"C1: guobiaocfg -act list"}));
    QVERIFY(o.child<QRadioButton>("radioButton_open")->isChecked());
    const QList<QPair<QString, QString>> fields = {{"lineEdit_administrative", "440300"},
                                                   {"lineEdit_sipIpaddress", "192.168.1.200"},
                                                   {"lineEdit_port", "5060"},
                                                   {"lineEdit_unitType", "132"},
                                                   {"lineEdit_deviceID", "34020000001320000001"},
                                                   {"lineEdit_callId", "34020000001340000001"},
                                                   {"lineEdit_registerInterval", "3600"},
                                                   {"lineEdit_heartbeatInterval", "60"},
                                                   {"lineEdit_approveUserName", "34020000001320000001"},
                                                   {"lineEdit_userNmae", "gbuser"},
                                                   {"lineEdit_password", "gbpass123"}};
    for (const auto &field : fields)
        QCOMPARE(o.child<QLineEdit>(field.first)->text(), field.second);
    QCOMPARE(o.child<QLineEdit>("lineEdit_password")->echoMode(), QLineEdit::Password);
    QVERIFY(HiddenWidgets(o.dialog).isEmpty());
}

void GuoBiaoDialogTest::applyWritesThirteenParametersAndStaysOpen() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, kCamera);
    o.child<QLineEdit>("lineEdit_userNmae")->setText("installer");
    o.apply();
    const QString command = QString(kListed).replace("gbuser", "installer");
    QCOMPARE(command.count(" -username installer "), 2);
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command}));
    QVERIFY(o.dialog->isVisible());
    QCOMPARE(StoredStatus("C1"), QString("Modify Ethernet National standard customization parameters"));
    o.apply();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command, "C1: " + command}));
    QCOMPARE(o.runtime.log().lines(),
             QStringList({"Modify Ethernet National standard customization parameters(10.9.0.2)",
                          "Modify Ethernet National standard customization parameters(10.9.0.2)"}));
    QTest::keyClick(o.dialog, Qt::Key_Escape);
    QVERIFY(GoneAfterDeferredDelete(o.dialog));
}

// A field the camera lists empty stays empty and goes out empty: two blanks follow its key.
void GuoBiaoDialogTest::emptyFieldsGoOutEmpty() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    for (const char *key : kKeys)
        store.setValue("guobiaocfg", key, "");
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QVERIFY(HiddenWidgets(o.dialog).isEmpty());
    o.child<QLineEdit>("lineEdit_sipIpaddress")->setText("10.0.0.5");
    QTest::mouseClick(o.child<QRadioButton>("radioButton_close"), Qt::LeftButton);
    o.apply();
    QCOMPARE(SetCommands(sdk),
             QStringList({"C1: guobiaocfg -act set -civilcode  -srvip 10.0.0.5 -port  -devtype  -devid  -alarmid"
                          "  -reginterval  -hbinterval  -authname  -username  -password  -username  -enable 0"}));
}

void GuoBiaoDialogTest::theSwitchIsWrittenOnlyWhenKnown_data() {
    QTest::addColumn<QString>("enable");  // "-" not listed
    QTest::addColumn<QString>("checked");  // "open", "close" or "" neither
    QTest::addColumn<QString>("picked");  // the button the user clicks, "" none
    QTest::addColumn<QString>("ending");  // of the command
    QTest::newRow("on") << "1" << "open" << "" << " -enable 1";
    QTest::newRow("off") << "0" << "close" << "" << " -enable 0";
    QTest::newRow("on, switched off") << "1" << "open" << "close" << " -enable 0";
    QTest::newRow("not listed") << "-" << "" << "" << " -username gbuser";
    QTest::newRow("not listed, switched on") << "-" << "" << "open" << " -enable 1";
    QTest::newRow("empty") << "" << "" << "" << " -username gbuser";
    QTest::newRow("neither on nor off") << "2" << "" << "" << " -username gbuser";
}

// An unknown switch is not read as on: Apply would start registering a camera the
// installer never meant to.
void GuoBiaoDialogTest::theSwitchIsWrittenOnlyWhenKnown() {
    QFETCH(QString, enable);
    QFETCH(QString, checked);
    QFETCH(QString, picked);
    QFETCH(QString, ending);
    FakeDeviceSdk sdk;
    SettingsStore store;
    if (enable == "-")
        store.dropKey("guobiaocfg", "enable");
    else
        store.setValue("guobiaocfg", "enable", enable.toStdString());
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QCOMPARE(o.child<QRadioButton>("radioButton_open")->isChecked(), checked == "open");
    QCOMPARE(o.child<QRadioButton>("radioButton_close")->isChecked(), checked == "close");
    QVERIFY(o.child<QPushButton>("pushButton_apply")->isEnabled());
    if (!picked.isEmpty())
        QTest::mouseClick(o.child<QRadioButton>("radioButton_" + picked), Qt::LeftButton);
    o.apply();
    const QStringList sets = SetCommands(sdk);
    QCOMPARE(sets.size(), 1);
    QVERIFY2(sets.first().endsWith(ending), qPrintable(sets.first()));
    QCOMPARE(sets.first().count(" -enable "), ending.startsWith(" -enable") ? 1 : 0);
}

// A value may hold "key=" text after a comma; only a key after a separator is one.
void GuoBiaoDialogTest::keysAreNotReadOutOfOtherValues() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    store.setHostileOrder(true);  // longer keys first: the values come before the keys they hold
    store.setValue("guobiaocfg", "civilcode", "44,port=1,enable=0");
    store.setValue("guobiaocfg", "devtype", "x:devid=9");
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QCOMPARE(o.child<QLineEdit>("lineEdit_administrative")->text(), QString("44,port=1,enable=0"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_port")->text(), QString("5060"));
    QCOMPARE(o.child<QLineEdit>("lineEdit_deviceID")->text(), QString("34020000001320000001"));
    QVERIFY(o.child<QRadioButton>("radioButton_open")->isChecked());
    o.apply();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + QString(kListed)
                                                          .replace("-civilcode 440300", "-civilcode 44,port=1,enable=0")
                                                          .replace("-devtype 132", "-devtype x:devid=9")}));
}

void GuoBiaoDialogTest::aMissingTextIsHiddenAndLeftOut_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("command");
    QTest::newRow("alarmid") << "alarmid" << QStringList({"label_10", "lineEdit_callId"})
                             << QString(kListed).remove(" -alarmid 34020000001340000001");
    QTest::newRow("username") << "username" << QStringList({"label_12", "lineEdit_userNmae"})
                              << QString(kListed).remove(" -username gbuser");
    QTest::newRow("password") << "password" << QStringList({"label_7", "lineEdit_password"})
                              << QString(kListed).remove(" -password gbpass123");
    QTest::newRow("civilcode") << "civilcode" << QStringList({"label_2", "lineEdit_administrative"})
                               << QString(kListed).remove(" -civilcode 440300");
}

// "devid=" is read whole: a camera without it shows no device ID, not another key's value.
void GuoBiaoDialogTest::aMissingTextIsHiddenAndLeftOut() {
    QFETCH(QString, key);
    QFETCH(QStringList, hidden);
    QFETCH(QString, command);
    FakeDeviceSdk sdk;
    SettingsStore store;
    store.setHostileOrder(true);
    store.dropKey("guobiaocfg", key.toStdString());
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QCOMPARE(HiddenWidgets(o.dialog), QSet<QString>(hidden.begin(), hidden.end()));
    o.apply();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + command}));
}

void GuoBiaoDialogTest::textsThatWouldSplitTheCommandAreRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::newRow("a blank") << "lineEdit_sipIpaddress" << "10.0.0.5 -enable 0"
                             << "SIP Ip address must not hold a blank, \";\" or \"#\"";
    QTest::newRow("a semicolon") << "lineEdit_password" << "pass;word"
                                 << "Password must not hold a blank, \";\" or \"#\"";
    QTest::newRow("a hash") << "lineEdit_deviceID" << "3402#1" << "Device ID must not hold a blank, \";\" or \"#\"";
    QTest::newRow("a tab") << "lineEdit_userNmae" << "gb\tuser" << "User name must not hold a blank, \";\" or \"#\"";
    QTest::newRow("a trailing blank") << "lineEdit_port" << "5060 " << "Port must not hold a blank, \";\" or \"#\"";
}

void GuoBiaoDialogTest::textsThatWouldSplitTheCommandAreRefused() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QSignalSpy tips(o.dialog.data(), &QVexSettingDialog::SendTip);
    o.child<QLineEdit>(field)->setText(text);
    o.apply();
    QCOMPARE(tips.count(), 1);
    QCOMPARE(tips.first().first().toString(), tip);
    QVERIFY(SetCommands(sdk).isEmpty());
    QVERIFY(o.runtime.log().lines().isEmpty());
    QVERIFY(o.dialog->isVisible());
}

void GuoBiaoDialogTest::returnNeitherAppliesNorCloses() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, kCamera);
    auto *edit = o.child<QLineEdit>("lineEdit_port");
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Enter);
    QTest::keyClick(o.dialog, Qt::Key_Return);
    QVERIFY(SetCommands(sdk).isEmpty());
    QVERIFY(o.dialog->isVisible());
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(GoneAfterDeferredDelete(o.dialog));
}

void GuoBiaoDialogTest::aFailedSetIsReportedAndTheFormStaysOpen() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    sdk.ScriptVxp("C1", "guobiaocfg -act set", {"[Error]", VXP_RESULT_ERROR});
    Opened o(sdk, kCamera);
    o.apply();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + kListed}));
    QCOMPARE(StoredStatus("C1"), QString("Failed to modify National standard customization parameters"));
    QCOMPARE(o.runtime.log().lines(),
             QStringList({"Failed to modify National standard customization parameters(10.9.0.2)"}));
    QVERIFY(o.dialog->isVisible());
    QVERIFY(o.child<QPushButton>("pushButton_apply")->isEnabled());
}

void GuoBiaoDialogTest::aFailedReadWritesNothing_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("asked");
    const QStringList asked = {"C1: guobiaocfg -act list"};
    QTest::newRow("camera refuses") << 0 << int(VXP_RESULT_ERROR) << "[Error]" << asked;
    QTest::newRow("camera silent") << 4 << int(VXP_RESULT_NONE) << "" << asked;
    QTest::newRow("nothing listed") << 0 << int(VXP_RESULT_SUCCESS) << "[Success]" << asked;
    // An NVR does not take VXP settings: it is not asked, and its registration stays.
    QTest::newRow("an NVR") << 2 << int(VXP_RESULT_SUCCESS) << "[Success]enable=1;" << QStringList();
}

void GuoBiaoDialogTest::aFailedReadWritesNothing() {
    QFETCH(int, kind);
    QFETCH(int, result);
    QFETCH(QString, reply);
    QFETCH(QStringList, asked);
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", "guobiaocfg -act list", {reply, result});
    sdk.SetDefaultVxp({"[Success]"});
    Opened o(sdk, DeviceRecord("C1", "10.9.0.2", kind));
    QVERIFY(!o.child<QPushButton>("pushButton_apply")->isEnabled());
    QCOMPARE(o.child<QLabel>("label_tip")->text(), QString("Failed to read the device parameters"));
    QTest::mouseClick(o.child<QRadioButton>("radioButton_open"), Qt::LeftButton);
    o.apply();
    o.dialog->OnButtonOK();
    QCOMPARE(SentCommands(sdk), asked);
    QVERIFY(o.runtime.log().lines().isEmpty());
    QCOMPARE(StoredStatus("C1"), QString());
}

void GuoBiaoDialogTest::screenshots() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, kCamera);
    const QImage shot = SaveDialogScreenshot(o.dialog, "guobiao");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    // wider than the drawn 694 px, so the 20-digit IDs show whole beside their labels
    QCOMPARE(shot.size(), QSize(780, 537));
    VS_VERIFY_PIXEL(shot, 90, 495, 54, 171, 76);   // Apply
    VS_VERIFY_PIXEL(shot, 582, 495, 54, 171, 76);  // Cancel
    VS_VERIFY_PIXEL(shot, 776, 300, 54, 171, 76);  // the right margin
    VS_VERIFY_PIXEL(shot, 60, 450, 255, 250, 250);  // the client below the fields
    // Each field is inside the form, right of its label and clear of the others.
    QList<QRect> boxes;
    for (const QLineEdit *edit : o.dialog->findChildren<QLineEdit *>()) {
        const QRect r(edit->mapTo(o.dialog, QPoint(0, 0)), edit->size());
        QVERIFY(QRect(10, 30, 760, 497).contains(r));
        for (const QRect &other : boxes)
            QVERIFY(!other.intersects(r));
        boxes << r;
    }
    QCOMPARE(boxes.size(), 11);
}

void GuoBiaoDialogTest::chineseTexts() {
    QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QCOMPARE(o.child<QPushButton>("pushButton_apply")->text(), QString::fromUtf8("应用"));
    const QImage shot = SaveDialogScreenshot(o.dialog, "guobiao_zh");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    QSignalSpy tips(o.dialog.data(), &QVexSettingDialog::SendTip);
    o.child<QLineEdit>("lineEdit_port")->setText("50 60");
    o.apply();
    QCOMPARE(tips.first().first().toString(), QString::fromUtf8("端口不能包含空格、\";\"或\"#\""));
    o.child<QLineEdit>("lineEdit_port")->setText("5060");
    o.apply();
    QCOMPARE(StoredStatus("C1"), QString::fromUtf8("修改国标参数成功"));
}

QTEST_MAIN(GuoBiaoDialogTest)
#include "guobiao_dialog_test.moc"
