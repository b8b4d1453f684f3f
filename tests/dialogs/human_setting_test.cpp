// The human detection dialog over the scripted SDK with the replies of a fake camera's
// settings store: the two switches shown, the whole configuration written back byte for
// byte with them, keys read whole, OK only after a complete read, and the camera's
// outcome with its switch stored.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "camera_form_checks.h"
#include "dialog_kit.h"
#include "gui_driver.h"
#include "qvexhumansetting.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

const tVBatchInformation kCamera = DeviceRecord("C1", "10.9.0.2", 0);

// The store's area grid and schedule, as the command carries them.
const QString kGrid =
    "0000000000000000000000,0000000000000000000000,0011111111111111111100,0011111111111111111100,"
    "0011111111111111111100,0011111111111111111100,0011111111111111111100,0011111111111111111100,"
    "0012345678912345678900,0011111111111111111100,0011111111111111111100,0011111111111111111100,"
    "0011111111111111111100,0011111111111111111100,0011111111111111111100,0011111111111111111100,"
    "0000000000000000000000,0000000000000000000009,";
const QString kSchedule = "0:90,1:91,2:92,3:93,4:94,5:95,6:96,;";

QString Command(int enable, int screenenable) {
    return QString("humandetectcfg -act set -enable %1 -screenenable %2 -thresh 60 -humandistance 10 -drag 4 "
                   "-outdoor 1 -mbdesc %3 -timestrategy %4")
        .arg(enable)
        .arg(screenenable)
        .arg(kGrid, kSchedule);
}

using Opened = OpenedForm<QVexHumanSetting>;

void Script(FakeDeviceSdk &sdk, SettingsStore &store) {
    ScriptList(sdk, "C1", store, "humandetectcfg");
    sdk.ScriptVxp("C1", "humandetectcfg -act set", {"[Success]"});
}

}  // namespace

class HumanSettingTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void theSwitchesGoBackWithTheWholeConfiguration_data();
    void theSwitchesGoBackWithTheWholeConfiguration();
    void keysAreReadWhole();
    void anIncompleteReadWritesNothing_data();
    void anIncompleteReadWritesNothing();
    void aRefusedSetIsReported();
    void screenshots();
    void chineseTexts();

private:
    std::unique_ptr<TestResources> resources_;
};

void HumanSettingTest::theSwitchesGoBackWithTheWholeConfiguration_data() {
    QTest::addColumn<int>("enable");  // as listed
    QTest::addColumn<int>("screenenable");
    QTest::addColumn<QString>("clicked");  // radio buttons the user clicks
    QTest::addColumn<int>("sentEnable");
    QTest::addColumn<int>("sentScreen");
    QTest::newRow("as read") << 1 << 0 << "" << 1 << 0;
    QTest::newRow("both switched") << 1 << 0 << "HDetect_Close HF_Detect_Open" << 0 << 1;
    QTest::newRow("off, switched on") << 0 << 1 << "HDetect_Open" << 1 << 1;
    QTest::newRow("neither 0 nor 1 shows Close") << 2 << 3 << "" << 0 << 0;
}

void HumanSettingTest::theSwitchesGoBackWithTheWholeConfiguration() {
    QFETCH(int, enable);
    QFETCH(int, screenenable);
    QFETCH(QString, clicked);
    QFETCH(int, sentEnable);
    QFETCH(int, sentScreen);
    FakeDeviceSdk sdk;
    SettingsStore store;
    store.setValue("humandetectcfg", "enable", std::to_string(enable));
    store.setValue("humandetectcfg", "screenenable", std::to_string(screenenable));
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QCOMPARE(SentCommands(sdk), QStringList({"C1: humandetectcfg -act list"}));
    QCOMPARE(o.child<QRadioButton>("radioButton_HDetect_Open")->isChecked(), enable == 1);
    QCOMPARE(o.child<QRadioButton>("radioButton_HDetect_Close")->isChecked(), enable != 1);
    QCOMPARE(o.child<QRadioButton>("radioButton_HF_Detect_Open")->isChecked(), screenenable == 1);
    QCOMPARE(o.child<QRadioButton>("radioButton_HF_Detect_Close")->isChecked(), screenenable != 1);
    for (const QString &name : clicked.split(' ', Qt::SkipEmptyParts))
        QTest::mouseClick(o.child<QRadioButton>("radioButton_" + name), Qt::LeftButton);
    o.confirm();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + Command(sentEnable, sentScreen)}));
    QCOMPARE(StoredDevice("C1").nHumanDetect, sentEnable);
    QCOMPARE(StoredStatus("C1"), QString("Set the humanoid setting successfully"));
    QCOMPARE(o.runtime.log().lines(), QStringList({"Set the humanoid setting successfully(10.9.0.2)"}));
    QVERIFY(GoneAfterDeferredDelete(o.dialog));
}

// "enable=" is not the end of "screenenable=", which a hostile camera lists first.
void HumanSettingTest::keysAreReadWhole() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    store.setHostileOrder(true);
    store.setValue("humandetectcfg", "enable", "0");
    store.setValue("humandetectcfg", "screenenable", "1");
    const std::string listed = store.answer("humandetectcfg -act list");
    QVERIFY(listed.find("screenenable=") < listed.find(";enable="));
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QVERIFY(o.child<QRadioButton>("radioButton_HDetect_Close")->isChecked());
    QVERIFY(o.child<QRadioButton>("radioButton_HF_Detect_Open")->isChecked());
    o.confirm();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + Command(0, 1)}));
}

void HumanSettingTest::anIncompleteReadWritesNothing_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("dropped");  // a key the camera leaves out
    QTest::addColumn<QString>("key");      // or a value it lists as given
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("asked");
    for (const char *key : {"enable", "screenenable", "thresh", "level", "outdoor", "humandistance", "drag", "mbdesc",
                            "timestrategy"})
        QTest::newRow(qPrintable(QString("without ") + key)) << 0 << key << "" << "" << true;
    QTest::newRow("a value over 31 characters") << 0 << "" << "thresh" << QString(30, '0') + "60" << true;
    QTest::newRow("17 grid rows") << 0 << "" << "mbdesc" << kGrid.section(',', 1) << true;
    QTest::newRow("19 grid rows") << 0 << "" << "mbdesc" << kGrid + "0000000000000000000000," << true;
    QTest::newRow("a short grid row") << 0 << "" << "mbdesc" << kGrid.mid(1) << true;
    QTest::newRow("six day masks") << 0 << "" << "timestrategy" << "0:90,1:91,2:92,3:93,4:94,5:95," << true;
    QTest::newRow("an empty switch") << 0 << "" << "enable" << "" << true;
    QTest::newRow("the refused read") << 0 << "" << "refused" << "" << true;
    QTest::newRow("an NVR") << 2 << "" << "" << "" << false;
}

// The dialog writes the whole configuration back: from a part of it, it would write zeros
// or placeholders over the camera's area grid, schedule and thresholds.
void HumanSettingTest::anIncompleteReadWritesNothing() {
    QFETCH(int, kind);
    QFETCH(QString, dropped);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, asked);
    FakeDeviceSdk sdk;
    SettingsStore store;
    if (!dropped.isEmpty())
        store.dropKey("humandetectcfg", dropped.toStdString());
    if (key == "refused")
        store.refuse("humandetectcfg");
    else if (!key.isEmpty())
        store.setValue("humandetectcfg", key.toStdString(), value.toStdString());
    Script(sdk, store);
    Opened o(sdk, DeviceRecord("C1", "10.9.0.2", kind));
    QVERIFY(!o.child<QPushButton>("pushButton_OK")->isEnabled());
    QCOMPARE(o.child<QLabel>("label_tip")->text(), QString("Failed to read the device parameters"));
    QTest::keyClick(o.dialog, Qt::Key_Return);
    o.confirm();
    QCOMPARE(SentCommands(sdk), asked ? QStringList({"C1: humandetectcfg -act list"}) : QStringList());
    QVERIFY(o.runtime.log().lines().isEmpty());
    QCOMPARE(StoredDevice("C1").nHumanDetect, -1);
    QVERIFY(o.dialog->isVisible());
}

void HumanSettingTest::aRefusedSetIsReported() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    sdk.ScriptVxp("C1", "humandetectcfg -act set", {"[Error]", VXP_RESULT_ERROR});
    tVBatchInformation camera = kCamera;
    camera.nHumanDetect = 1;
    Opened o(sdk, camera);
    QTest::mouseClick(o.child<QRadioButton>("radioButton_HDetect_Close"), Qt::LeftButton);
    o.confirm();
    QCOMPARE(SetCommands(sdk), QStringList({"C1: " + Command(0, 0)}));
    QCOMPARE(StoredStatus("C1"), QString("Failed to set up humanoid settings"));
    QCOMPARE(StoredDevice("C1").nHumanDetect, 1);
    QCOMPARE(o.runtime.log().lines(), QStringList({"Failed to set up humanoid settings(10.9.0.2)"}));
    QVERIFY(GoneAfterDeferredDelete(o.dialog));
}

void HumanSettingTest::screenshots() {
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, kCamera);
    const QImage shot = SaveDialogScreenshot(o.dialog, "human_setting");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    QCOMPARE(shot.size(), QSize(400, 300));
    VS_VERIFY_PIXEL(shot, 195, 255, 54, 171, 76);  // OK
    VS_VERIFY_PIXEL(shot, 305, 255, 54, 171, 76);  // Cancel
    VS_VERIFY_PIXEL(shot, 396, 150, 54, 171, 76);  // the right margin
    VS_VERIFY_PIXEL(shot, 30, 230, 255, 250, 250);  // the client below the switches
    // The close button's image is drawn in the band: white ring and cross.
    VS_VERIFY_PIXEL(shot, 382, 17, 255, 255, 255);

    store.dropKey("humandetectcfg", "timestrategy");
    ScriptList(sdk, "C1", store, "humandetectcfg");
    Opened failed(sdk, kCamera);
    const QImage failure = SaveDialogScreenshot(failed.dialog, "human_setting_read_failure");
    VS_VERIFY_PIXEL(failure, 195, 255, 0xCD, 0xCD, 0xCD);  // OK disabled
    VS_VERIFY_PIXEL(failure, 305, 255, 54, 171, 76);      // Cancel still closes
}

void HumanSettingTest::chineseTexts() {
    QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    SettingsStore store;
    Script(sdk, store);
    Opened o(sdk, kCamera);
    QCOMPARE(o.child<QLabel>("label_HDetect")->text(), QString::fromUtf8("人形检测"));
    const QImage shot = SaveDialogScreenshot(o.dialog, "human_setting_zh");
    QVERIFY2(FrameMismatch(shot).isEmpty(), qPrintable(FrameMismatch(shot)));
    o.confirm();
    QCOMPARE(StoredStatus("C1"), QString::fromUtf8("设置人形成功"));
}

QTEST_MAIN(HumanSettingTest)
#include "human_setting_test.moc"
