// The fill light dialog over the scripted SDK: the probe of each camera family with the
// commands it sends and the rows it leaves (or its end as unsupported, before the dialog is
// ever shown), the rows that follow the light switch, the set command each selected camera
// gets or is refused, the openers through the dialog factory, and the form's looks.
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QPushButton>
#include <QTimeEdit>
#include <QtTest>

#include <memory>

#include "dialog_kit.h"
#include "event_limit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "openerchecks.h"
#include "qvexdialogfactory.h"
#include "recorders.h"
#include "qvexsuplight.h"
#include "screenshots.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// The tip of the dialog's own probe when it ends as unsupported. The check behind the main
// window's button gives it too, but just when the camera refuses or does not answer "devappopt
// -act list".
const char kUnsupported[] =
    "The device does not support the dual light source function or the device is updating the dual light source "
    "configuration";
// The tip of the button's check for a camera that answered its options but is of no family the
// check lets through, and for a selection of an NVR alone.
const char kNoDualLight[] = "The device has no dual light source function";
const char kSetOk[] = "Set the fill light setting successfully";
const char kSetFailed[] = "Failed to set fill light settings";

// The widgets of the form's rows, which the probe shows or hides.
const QStringList kRowWidgets = {
    "label_light_type",          "comboBox_light_type",          "label_photo_type",
    "comboBox_photo_type",       "label_photo_read_value",       "comboBox_photo_read_value",
    "label_White_light_control", "comboBox_white_light_control", "label_infr_control",
    "comboBox_infrared_control", "label_light_pat",              "comboBox_light_pattern",
    "label_light_switch",        "comboBox_light_switch",        "label_night_time",
    "timeEdit_night_begin",      "timeEdit_night_end"};
// The rows that come and go as a unit. The names must also stand in kRowWidgets, since Hidden
// looks at nothing else and an expected name outside that list could never match.
const QStringList kNightRow = {"label_night_time", "timeEdit_night_begin", "timeEdit_night_end"};
const QStringList kPhotoTypeRow = {"label_photo_type", "comboBox_photo_type"};
const QStringList kReadValueRow = {"label_photo_read_value", "comboBox_photo_read_value"};

// Selects the replies that Script gives a camera. The probe tells the families apart by these
// replies, not by anything in the device record.
enum class Family {
    Dual,            // a selected lamp
    Cloud,           // the cloud product's fill light
    CloudNoLightCfg, // the same, without "lightcfg"
    SecondPlatform,  // answers "danalecfg -act list"
    NoLight,         // the cloud listing lacks the product's key
    NoPlatform,      // neither cloud listing answers
    Refusing,        // "devappopt -act list" answers "[Error]"
    Silent,          // answers nothing
};

// Timing (irswitchmode=3) from 18:30 to 6:15. The fcolor times differ in each part, 19:01 to 5:02,
// so a form that read the wrong pair would fail the time checks.
const QString kDualLightExt =
    "[Success]devtype=2;irswitchmode=3;beginhour=18;beginmin=30;endhour=6;endmin=15;fcolorbeginhour=19;"
    "fcolorbeginmin=1;fcolorendhour=5;fcolorendmin=2;whitectrl=1;irledctrl=0;shinemode=0;irledmode=1;lampmode=1;"
    "lightboard=2;";
// The %1 is the switch mode and must be filled in with arg() before use: 1 is auto with the hard
// photosensitive type, 2 auto with the soft one, 3 timing. The night time is listed in all three
// modes, which lets a test change from auto to timing.
const QString kCloudLightExt =
    "[Success]devtype=1;irswitchmode=%1;beginhour=19;beginmin=0;endhour=7;endmin=5;fcolorbeginhour=20;"
    "whitectrl=0;irledctrl=1;shinemode=0;";

// Scripts the replies by camera and command. A null lightExt takes the family's own listing. Tests
// call this, or ScriptVxp, again for the same camera to change what it answers from then on.
void Script(FakeDeviceSdk &sdk, const QString &id, Family family, const QString &lightExt = QString()) {
    const FakeVxpReply lampless{"[Success]ptz=1;lampselect=0;"};
    const FakeVxpReply refused{"[Error]", VXP_RESULT_ERROR};
    switch (family) {
    case Family::Dual:
        // With lampselect=1 the probe goes straight to "lightextcfg -act list" and sends no cloud
        // query.
        sdk.ScriptVxp(id, "devappopt -act list", {"[Success]ptz=1;lampselect=1;audioalarm=1;"});
        sdk.ScriptVxp(id, "lightextcfg -act list", {lightExt.isNull() ? kDualLightExt : lightExt});
        break;
    case Family::Cloud:
    case Family::CloudNoLightCfg:
        // With lampselect=0 the probe asks for the cloud listing next. The product key in that
        // listing decides: the one here leads on to the light queries, while the one under NoLight
        // ends the probe.
        sdk.ScriptVxp(id, "devappopt -act list", lampless);
        sdk.ScriptVxp(id, "aliconfcfg -act list", {"[Success]product_key=b4kRtGHLmsQ;device_name=cam01;"});
        // A refused "lightcfg" does not end the probe. It shows in the commands sent, where
        // "lightextcfg -act list" then appears twice.
        if (family == Family::Cloud)
            sdk.ScriptVxp(id, "lightcfg -act list", {"[Success]workmode=0;mode=1;"});
        else
            sdk.ScriptVxp(id, "lightcfg -act list", refused);
        sdk.ScriptVxp(id, "lightextcfg -act list", {lightExt.isNull() ? kCloudLightExt.arg(1) : lightExt});
        break;
    case Family::SecondPlatform:
        sdk.ScriptVxp(id, "devappopt -act list", lampless);
        sdk.ScriptVxp(id, "aliconfcfg -act list", refused);
        sdk.ScriptVxp(id, "danalecfg -act list", {"[Success]status=1;danale_id=DN12345;"});
        break;
    case Family::NoLight:
        // No lampselect at all, unlike the lampless reply: a missing key has to lead to the cloud
        // query just as a zero does.
        sdk.ScriptVxp(id, "devappopt -act list", {"[Success]ptz=1;"});
        sdk.ScriptVxp(id, "aliconfcfg -act list", {"[Success]product_key=a1B2c3;device_name=cam01;"});
        break;
    case Family::NoPlatform:
        sdk.ScriptVxp(id, "devappopt -act list", lampless);
        sdk.ScriptVxp(id, "aliconfcfg -act list", refused);
        sdk.ScriptVxp(id, "danalecfg -act list", refused);
        break;
    case Family::Refusing:
        sdk.ScriptVxp(id, "devappopt -act list", refused);
        break;
    // Scripts nothing, so the camera's answers are whatever the fake gives to an unscripted
    // command.
    case Family::Silent:
        break;
    }
}

// The light type is what the device list found earlier: 2 for dual light, 1 for the cloud product,
// -1 for details not fetched yet. Kinds 0 and 4 are cameras, 2 is an NVR and 3 an ONVIF device.
tVBatchInformation Camera(const QString &id, const QString &ip, int lightType, int kind = 0) {
    tVBatchInformation device = DeviceRecord(id, ip, kind);
    device.nLightType = lightType;
    return device;
}

// The commands in the order sent. With an id the result holds that camera's bare commands, such as
// "devappopt -act list". Without one it covers all devices and prefixes the id, "C1: devappopt
// -act list", so a test can check which camera was asked and in what order.
QStringList Sent(const FakeDeviceSdk &sdk, const QString &id = QString()) {
    QStringList sent;
    for (const FakeSdkCall &call : sdk.Calls("SendVxpCommand"))
        if (id.isNull() || call.deviceId == id)
            sent << (id.isNull() ? call.deviceId + ": " : QString()) + call.detail;
    return sent;
}

// The row widgets that the dialog would not show, by object name.
QStringList Hidden(QWidget *dialog) {
    QStringList hidden;
    // Asks isVisibleTo instead of isVisible, because isVisible is false for every child while the
    // dialog itself has not been shown, and most probe tests never show it.
    for (const QString &name : kRowWidgets)
        if (!dialog->findChild<QWidget *>(name)->isVisibleTo(dialog))
            hidden << name;
    return hidden;
}

QComboBox *List(QWidget *dialog, const char *name) { return dialog->findChild<QComboBox *>(name); }
QTimeEdit *Time(QWidget *dialog, const char *name) { return dialog->findChild<QTimeEdit *>(name); }

// Counts the tips a dialog sends.
struct TipCounter {
    // The lambda captures this and the connection has no receiver object to end it, so the counter
    // must stay where it is for as long as the dialog can still send a tip.
    explicit TipCounter(QVexSupLight *dialog) {
        QObject::connect(dialog, &QVexSupLight::SendTip, [this](const QString &tip) { tips << tip; });
    }
    QStringList tips;
};

// Lets lists of rows be compared as sets: Hidden reports in the order of kRowWidgets, while the
// expected lists are joined from row groups.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

}  // namespace

Q_DECLARE_METATYPE(Family)

class FillLightDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Called before each data row as well, so stored statuses of one row do not reach the next.
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void probeGivesEachFamilyItsRows_data();
    void probeGivesEachFamilyItsRows();
    void probeEndsUnsupportedCameras_data();
    void probeEndsUnsupportedCameras();
    void aDualLightCameraShowsWhatItLists();
    void theSwitchShowsTheRowsOfItsItem_data();
    void theSwitchShowsTheRowsOfItsItem();
    void setWritesTheFormToEachCamera();
    void theLightTypeGuardsOnlyTheDualLightCommand();
    void aCloudProductCameraIsWritten_data();
    void aCloudProductCameraIsWritten();
    void valuesTheListsCannotShowGoBackAsRead();
    void returnSetsAndEscapeCloses();
    void openerEndsUnsupportedWithOneVisibleTip();
    void openerHandsTheTipToTheWindowsDisplay();
    void openerRunsAProbedDialog();
    void readingAgainFromASilentCameraEndsTheDialog();
    void readingAgainFollowsACameraThatChangedFamily();
    void openerCheckOfTheButton_data();
    void openerCheckOfTheButton();
    void screenshotOfTheDualLightFormInTiming();
    void screenshotOfTheCloudProductForm();
    void chineseTexts();

private:
    std::unique_ptr<TestResources> resources_;
};

void FillLightDialogTest::probeGivesEachFamilyItsRows_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("lightExt");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<int>("switchItem");
    const QStringList dualSent = {"devappopt -act list", "lightextcfg -act list"};
    const QStringList cloudSent = {"devappopt -act list", "aliconfcfg -act list", "lightcfg -act list",
                                   "lightextcfg -act list"};
    // The last column is the item of the light switch list: 1 for Timing, 0 for Auto. In Timing a
    // dual-light camera hides no row.
    QTest::newRow("dual light, timing") << Family::Dual << QString() << dualSent << QStringList() << 1;
    // The constant is copied first because replace() changes the string it is called on. Mode 2
    // makes the switch show Auto, and the night time row goes.
    QTest::newRow("dual light, auto") << Family::Dual << QString(kDualLightExt).replace("irswitchmode=3", "irswitchmode=2")
                                      << dualSent << kNightRow << 0;
    QTest::newRow("cloud product, auto hard") << Family::Cloud << kCloudLightExt.arg(1) << cloudSent
                                              << kReadValueRow + kNightRow << 0;
    // Modes 1 and 2 both land on Auto, item 0; they differ in the photosensitive type, not in the
    // rows shown.
    QTest::newRow("cloud product, auto soft") << Family::Cloud << kCloudLightExt.arg(2) << cloudSent
                                              << kReadValueRow + kNightRow << 0;
    // Mode 3 swaps the two rows: the night time appears and the photosensitive type goes. The read
    // value row stays hidden in each mode of this family.
    QTest::newRow("cloud product, timing") << Family::Cloud << kCloudLightExt.arg(3) << cloudSent
                                           << kPhotoTypeRow + kReadValueRow << 1;
    QTest::newRow("cloud product without lightcfg")
        << Family::CloudNoLightCfg << kCloudLightExt.arg(1) << cloudSent + QStringList{"lightextcfg -act list"}
        << kReadValueRow + kNightRow << 0;
}

void FillLightDialogTest::probeGivesEachFamilyItsRows() {
    QFETCH(Family, family);
    QFETCH(QString, lightExt);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, hidden);
    QFETCH(int, switchItem);
    FakeDeviceSdk sdk;
    Script(sdk, "C1", family, lightExt);
    // Makes the fake the SDK that the dialog finds for itself. The fake is declared before the
    // scope, so it is destroyed after it and stays usable throughout.
    AppSdkScope scope(&sdk);
    // Two cameras are selected, but the probe asks just the first; the empty list for C2 below
    // confirms it. A probe that succeeds leaves the dialog alive, so the unique_ptr can own it.
    std::unique_ptr<QVexSupLight> dialog(new QVexSupLight({Camera("C1", "10.9.0.2", 2), Camera("C2", "10.9.0.4", 2)}));
    TipCounter tips(dialog.get());
    QVERIFY(sdk.Calls().isEmpty());  // building the dialog asks nothing
    QVERIFY(dialog->CheckLightType());
    QCOMPARE(Sent(sdk, "C1"), sent);
    QVERIFY(Sent(sdk, "C2").isEmpty());
    QCOMPARE(Sorted(Hidden(dialog.get())), Sorted(hidden));
    QCOMPARE(List(dialog.get(), "comboBox_light_switch")->currentIndex(), switchItem);
    QVERIFY(tips.tips.isEmpty());
}

void FillLightDialogTest::probeEndsUnsupportedCameras_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("lightExt");  // "" for a camera that does not answer it
    QTest::addColumn<QStringList>("sent");
    // Answering the second platform's listing helps no more than refusing it: this row and "no
    // cloud platform" send the same three commands and end alike.
    QTest::newRow("second cloud platform") << Family::SecondPlatform << 0 << QString()
                                           << QStringList{"devappopt -act list", "aliconfcfg -act list",
                                                          "danalecfg -act list"};
    QTest::newRow("no cloud product key") << Family::NoLight << 4 << QString()
                                          << QStringList{"devappopt -act list", "aliconfcfg -act list"};
    QTest::newRow("no cloud platform") << Family::NoPlatform << 0 << QString()
                                       << QStringList{"devappopt -act list", "aliconfcfg -act list",
                                                      "danalecfg -act list"};
    QTest::newRow("options refused") << Family::Refusing << 0 << QString() << QStringList{"devappopt -act list"};
    QTest::newRow("camera not answering") << Family::Silent << 0 << QString() << QStringList{"devappopt -act list"};
    // The camera script is that of a supported family on purpose. If the probe sent anything to
    // this device it would succeed, so the empty command list shows that the kind alone ends it.
    QTest::newRow("an NVR alone") << Family::Dual << 2 << QString() << QStringList();
    QTest::newRow("an ONVIF device alone") << Family::Dual << 3 << QString() << QStringList();
    QTest::newRow("dual light read refused")
        << Family::Dual << 0 << QString("[Error]") << QStringList{"devappopt -act list", "lightextcfg -act list"};
    // Zeros never read must not become the form that "Set" writes to every camera.
    QTest::newRow("cloud product read refused")
        << Family::Cloud << 0 << QString("[Error]")
        << QStringList{"devappopt -act list", "aliconfcfg -act list", "lightcfg -act list", "lightextcfg -act list"};
}

void FillLightDialogTest::probeEndsUnsupportedCameras() {
    QFETCH(Family, family);
    QFETCH(int, kind);
    QFETCH(QString, lightExt);
    QFETCH(QStringList, sent);
    FakeDeviceSdk sdk;
    Script(sdk, "C1", family, lightExt);
    // Script has passed the row's text on without a result code. Scripting the command again gives
    // the refusal the same VXP_RESULT_ERROR that Script's own refusals carry.
    if (lightExt == "[Error]")
        sdk.ScriptVxp("C1", "lightextcfg -act list", {"[Error]", VXP_RESULT_ERROR});
    AppSdkScope scope(&sdk);
    // A probe that fails makes the dialog delete itself, so a QPointer watches it here where a
    // unique_ptr would delete it a second time.
    QPointer<QVexSupLight> dialog = new QVexSupLight({Camera("C1", "10.9.0.2", 2, kind)});
    TipCounter tips(dialog);
    QVERIFY(!dialog->CheckLightType());
    QCOMPARE(Sent(sdk, "C1"), sent);
    // Comparing the whole list also proves that the tip is sent once and not once per refused
    // query.
    QCOMPARE(tips.tips, QStringList{kUnsupported});
    QVERIFY(dialog->isHidden());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// Every row is there; the three lists of what the camera is stay read-only.
void FillLightDialogTest::aDualLightCameraShowsWhatItLists() {
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::Dual);
    AppSdkScope scope(&sdk);
    std::unique_ptr<QVexSupLight> dialog(new QVexSupLight({Camera("C1", "10.9.0.2", 2)}));
    QVERIFY(dialog->CheckLightType());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    // The editable lists follow the listing: whitectrl=1 gives item 1, irledctrl=0 item 0,
    // devtype=2 item 2, and irswitchmode=3 the switch's item 1, Timing.
    const struct {
        const char *list;
        int item;
        bool enabled;
    } rows[] = {{"comboBox_light_type", 2, false},          {"comboBox_photo_type", 1, false},
                {"comboBox_photo_read_value", 1, false},    {"comboBox_white_light_control", 1, true},
                {"comboBox_infrared_control", 0, true},     {"comboBox_light_pattern", 2, true},
                {"comboBox_light_switch", 1, true}};
    for (const auto &row : rows) {
        QComboBox *list = List(dialog.get(), row.list);
        QVERIFY2(list->isVisible(), row.list);
        QCOMPARE(list->currentIndex(), row.item);
        QCOMPARE(list->isEnabled(), row.enabled);
    }
    QCOMPARE(Time(dialog.get(), "timeEdit_night_begin")->time(), QTime(18, 30));
    QCOMPARE(Time(dialog.get(), "timeEdit_night_end")->time(), QTime(6, 15));
    QVERIFY(Time(dialog.get(), "timeEdit_night_begin")->isVisible());
}

void FillLightDialogTest::theSwitchShowsTheRowsOfItsItem_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<QStringList>("hiddenInAuto");
    QTest::addColumn<QStringList>("hiddenInTiming");
    QTest::newRow("dual light: the night time alone") << Family::Dual << kNightRow << QStringList();
    QTest::newRow("cloud product: the photosensitive type against the night time")
        << Family::Cloud << kReadValueRow + kNightRow << kPhotoTypeRow + kReadValueRow;
}

void FillLightDialogTest::theSwitchShowsTheRowsOfItsItem() {
    QFETCH(Family, family);
    QFETCH(QStringList, hiddenInAuto);
    QFETCH(QStringList, hiddenInTiming);
    FakeDeviceSdk sdk;
    Script(sdk, "C1", family);
    AppSdkScope scope(&sdk);
    std::unique_ptr<QVexSupLight> dialog(new QVexSupLight({Camera("C1", "10.9.0.2", 2)}));
    QVERIFY(dialog->CheckLightType());
    QComboBox *lightSwitch = List(dialog.get(), "comboBox_light_switch");
    // Goes through both items twice, so rows hidden by one change must come back with the next.
    // The dual-light camera already lists Timing, so its first step changes nothing and checks the
    // rows the probe left; the cloud camera starts in Auto and changes at once.
    for (int item : {1, 0, 1, 0}) {
        lightSwitch->setCurrentIndex(item);
        QCOMPARE(Sorted(Hidden(dialog.get())), Sorted(item == 0 ? hiddenInAuto : hiddenInTiming));
    }
}

// Two dual-light cameras with an NVR between them: both get the same command in list order,
// each with its own status, log line and stored status; the NVR is skipped without a trace.
void FillLightDialogTest::setWritesTheFormToEachCamera() {
    FakeDeviceSdk sdk;
    // The photosensitive list is read-only, so the test cannot set it. A listed lampmode of 0 in
    // place of the usual 1 shows that the value in the command comes from the probe.
    Script(sdk, "C1", Family::Dual, QString(kDualLightExt).replace("lampmode=1", "lampmode=0"));
    sdk.ScriptVxp("C1", "lightextcfg -act set", {"[Success]"});
    sdk.ScriptVxp("C2", "lightextcfg -act set", {"[Error]", VXP_RESULT_ERROR});
    // C2 has no reply scripted for the probe and needs none, since the probe asks the first camera
    // alone. Its record is of kind 4, which is written to like kind 0.
    const QList<tVBatchInformation> devices = {Camera("C1", "10.9.0.2", 2), Camera("N1", "10.9.0.30", -1, 2),
                                               Camera("C2", "10.9.0.4", 2, 4)};
    // Supplies the SDK, the log and the stored records for the selected devices, so it is set up
    // before the dialog is built.
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSupLight> dialog = new QVexSupLight(devices);
    QVERIFY(dialog->CheckLightType());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    List(dialog, "comboBox_white_light_control")->setCurrentIndex(0);
    List(dialog, "comboBox_infrared_control")->setCurrentIndex(1);
    List(dialog, "comboBox_light_pattern")->setCurrentIndex(2);
    List(dialog, "comboBox_light_switch")->setCurrentIndex(1);
    Time(dialog, "timeEdit_night_begin")->setTime(QTime(18, 0));
    Time(dialog, "timeEdit_night_end")->setTime(QTime(6, 30));
    // The probe's commands are already recorded, two of them here. Skipping that many leaves those
    // that pressing Set caused.
    const int before = sdk.Calls("SendVxpCommand").size();
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Set"), Qt::LeftButton);

    // White light item 0 and infrared item 1 go out as they are, pattern item 2 as devtype 2, and
    // switch item 1, Timing, as irswitchmode 3. The times are the ones typed above, 18:00 and
    // 6:30, not the listed 18:30 and 6:15.
    const QString command = "lightextcfg -act set -lampmode 0 -whitectrl 0 -irledctrl 1 -devtype 2 -irswitchmode 3 "
                            "-beginhour 18 -beginmin 0 -endhour 6 -endmin 30";
    QCOMPARE(Sent(sdk).mid(before), QStringList({"C1: " + command, "C2: " + command}));
    QCOMPARE(runtime.log().lines(),
             QStringList({QString(kSetOk) + "(10.9.0.2)", QString(kSetFailed) + "(10.9.0.4)"}));
    QCOMPARE(StoredStatus("C1"), QString(kSetOk));
    QCOMPARE(StoredStatus("C2"), QString(kSetFailed));
    QCOMPARE(StoredStatus("N1"), QString());
    QCOMPARE(StoredDevice("C1").nLightType, 2);  // no other field of the record changes
    QVERIFY(dialog->isHidden());
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// A dual-light form reaches only cameras that the device list found dual-light: one of the
// cloud product (light type 1) and one whose details were not fetched yet fail unasked.
void FillLightDialogTest::theLightTypeGuardsOnlyTheDualLightCommand() {
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::Dual);
    // Any command without a script of its own succeeds, so C2 and C3 would report success if they
    // were asked. Their failures can come only from the dialog withholding the command.
    sdk.SetDefaultVxp({"[Success]"});
    // C4 stands after the two cameras that fail, so its success shows that the loop goes on past
    // them.
    const QList<tVBatchInformation> devices = {Camera("C1", "10.9.0.2", 2), Camera("C2", "10.9.0.4", 1),
                                               Camera("C3", "10.9.0.6", -1), Camera("C4", "10.9.0.8", 2)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSupLight> dialog = new QVexSupLight(devices);
    QVERIFY(dialog->CheckLightType());
    const int before = sdk.Calls("SendVxpCommand").size();
    // Calls the slot of the Set button directly; writing does not depend on the dialog having been
    // shown.
    dialog->OnButtonAffirm();
    const QStringList sent = Sent(sdk).mid(before);
    QCOMPARE(sent.size(), 2);
    QVERIFY(sent.at(0).startsWith("C1: lightextcfg -act set -lampmode 1"));
    // The lampmode 1 was listed by C1 and goes to C4 as well: the form filled from the first
    // camera is what each camera gets.
    QVERIFY(sent.at(1).startsWith("C4: lightextcfg -act set -lampmode 1"));
    QCOMPARE(runtime.log().lines(), QStringList({QString(kSetOk) + "(10.9.0.2)", QString(kSetFailed) + "(10.9.0.4)",
                                                 QString(kSetFailed) + "(10.9.0.6)", QString(kSetOk) + "(10.9.0.8)"}));
    QCOMPARE(StoredStatus("C2"), QString(kSetFailed));
    QCOMPARE(StoredStatus("C3"), QString(kSetFailed));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void FillLightDialogTest::aCloudProductCameraIsWritten_data() {
    QTest::addColumn<int>("cameraSwitch");  // the camera's own switch mode as listed
    QTest::addColumn<int>("item");          // the switch item the user leaves or picks
    QTest::addColumn<QString>("command");
    QTest::newRow("auto, hard photosensitive")
        << 1 << 0 << "lightextcfg -act set -irswitchmode 1 -whitectrl 0 -irledctrl 1 -devtype 1";
    QTest::newRow("auto, soft photosensitive")
        << 2 << 0 << "lightextcfg -act set -irswitchmode 2 -whitectrl 0 -irledctrl 1 -devtype 1";
    // This command starts with the switch mode and has no lampmode, unlike the dual-light one. The
    // time arguments go along just in timing: 19:00 to 7:05, as listed.
    QTest::newRow("timing kept")
        << 3 << 1
        << "lightextcfg -act set -irswitchmode 3 -beginhour 19 -beginmin 0 -endhour 7 -endmin 5 -whitectrl 0 "
           "-irledctrl 1 -devtype 1";
    // Leaving the timetable for Auto names the photosensitive type the form shows.
    QTest::newRow("timing left for auto")
        << 3 << 0 << "lightextcfg -act set -irswitchmode 1 -whitectrl 0 -irledctrl 1 -devtype 1";
    // The camera was in auto, yet its listing held the night time. The form read it then, so the
    // change to timing sends 19:00 to 7:05 without the user typing it.
    QTest::newRow("auto changed to timing")
        << 2 << 1
        << "lightextcfg -act set -irswitchmode 3 -beginhour 19 -beginmin 0 -endhour 7 -endmin 5 -whitectrl 0 "
           "-irledctrl 1 -devtype 1";
}

// The device list gives the cloud product's camera light type 1; it is written all the same.
void FillLightDialogTest::aCloudProductCameraIsWritten() {
    QFETCH(int, cameraSwitch);
    QFETCH(int, item);
    QFETCH(QString, command);
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::Cloud, kCloudLightExt.arg(cameraSwitch));
    sdk.ScriptVxp("C1", "lightextcfg -act set", {"[Success]"});
    const QList<tVBatchInformation> devices = {Camera("C1", "10.9.0.2", 1)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSupLight> dialog = new QVexSupLight(devices);
    QVERIFY(dialog->CheckLightType());
    // In the rows that keep the camera's mode this sets the item already shown and changes
    // nothing, so the listed mode, for example 2 for soft, has to survive into the command.
    List(dialog, "comboBox_light_switch")->setCurrentIndex(item);
    const int before = sdk.Calls("SendVxpCommand").size();
    dialog->OnButtonAffirm();
    QCOMPARE(Sent(sdk).mid(before), QStringList{"C1: " + command});
    QCOMPARE(StoredStatus("C1"), QString(kSetOk));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

// A listed value outside a list's items leaves the list without an item; the camera gets
// that value back, never -1.
void FillLightDialogTest::valuesTheListsCannotShowGoBackAsRead() {
    FakeDeviceSdk sdk;
    // Each replaced value lies past the end of its list: lampmode 4, whitectrl 7, irledctrl 2 and
    // devtype 9.
    Script(sdk, "C1", Family::Dual,
           QString(kDualLightExt).replace("lampmode=1", "lampmode=4").replace("whitectrl=1", "whitectrl=7")
               .replace("irledctrl=0", "irledctrl=2").replace("devtype=2", "devtype=9"));
    sdk.ScriptVxp("C1", "lightextcfg -act set", {"[Success]"});
    const QList<tVBatchInformation> devices = {Camera("C1", "10.9.0.2", 2)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSupLight> dialog = new QVexSupLight(devices);
    QVERIFY(dialog->CheckLightType());
    for (const char *list : {"comboBox_photo_type", "comboBox_white_light_control", "comboBox_infrared_control",
                             "comboBox_light_pattern"})
        QCOMPARE(List(dialog, list)->currentIndex(), -1);
    const int before = sdk.Calls("SendVxpCommand").size();
    dialog->OnButtonAffirm();
    // Sending currentIndex here would give -1 four times. The switch mode and the times were valid
    // and go back unchanged, mode 3 with 18:30 to 6:15.
    QCOMPARE(Sent(sdk).mid(before),
             QStringList{"C1: lightextcfg -act set -lampmode 4 -whitectrl 7 -irledctrl 2 -devtype 9 -irswitchmode 3 "
                         "-beginhour 18 -beginmin 30 -endhour 6 -endmin 15"});
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void FillLightDialogTest::returnSetsAndEscapeCloses() {
    // Each pass has its own SDK, runtime and dialog, so the log of the Escape pass starts empty
    // and must stay so.
    for (bool apply : {true, false}) {
        FakeDeviceSdk sdk;
        Script(sdk, "C1", Family::Dual);
        sdk.ScriptVxp("C1", "lightextcfg -act set", {"[Success]"});
        const QList<tVBatchInformation> devices = {Camera("C1", "10.9.0.2", 2)};
        DialogRuntime runtime(&sdk, devices);
        QVERIFY(runtime.ok());
        QPointer<QVexSupLight> dialog = new QVexSupLight(devices);
        QVERIFY(dialog->CheckLightType());
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
        const int before = sdk.Calls("SendVxpCommand").size();
        // The key goes to a time field and not to a button, so the dialog must react to it while
        // the user is still editing. Both keys close the dialog; Return alone sends the command
        // first.
        QTest::keyClick(Time(dialog, "timeEdit_night_end"), apply ? Qt::Key_Return : Qt::Key_Escape);
        QCOMPARE(Sent(sdk).mid(before).size(), apply ? 1 : 0);
        QCOMPARE(runtime.log().lines().size(), apply ? 1 : 0);
        QVERIFY(dialog->isHidden());
        QVERIFY(GoneAfterDeferredDelete(dialog));
    }
}

// The opener of the program's tip box: the dialog is never shown, the user sees one tip.
void FillLightDialogTest::openerEndsUnsupportedWithOneVisibleTip() {
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::NoLight);
    AppSdkScope scope(&sdk);
    // A plain QWidget has no tip display, so the opener falls back to the modal tip box. TipWindow
    // in the next test is the other case.
    QWidget mainWindow;
    QStringList modals;
    QString tipText;
    // Set up before the opener is called, because the opener does not return while the tip box is
    // open. Escape closes the box and lets the test go on.
    WhenModal([&](QWidget *modal) {
        modals << modal->metaObject()->className();
        tipText = modal->findChild<QLabel *>("label_tipmsg")->text();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    QVexDialogFactory().OpenSupLight({Camera("C1", "10.9.0.2", 2)}, &mainWindow);
    QCOMPARE(modals, QStringList{"QVexTipDialog"});
    QVERIFY2(tipText.startsWith(kUnsupported), qPrintable(tipText));
    // The dialog is deleted by a deferred event, which no event loop delivers at this point of the
    // test, so it is sent by hand before looking for leftovers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(mainWindow.findChildren<QVexSupLight *>().isEmpty());
}

// With the main window as parent the probe's tip goes to its tip display, once.
void FillLightDialogTest::openerHandsTheTipToTheWindowsDisplay() {
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::SecondPlatform);
    AppSdkScope scope(&sdk);
    TipWindow mainWindow;
    QVexDialogFactory().OpenSupLight({Camera("C1", "10.9.0.2", 2)}, &mainWindow);
    QCOMPARE(mainWindow.tips, QStringList{kUnsupported});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(mainWindow.findChildren<QVexSupLight *>().isEmpty());
}

void FillLightDialogTest::openerRunsAProbedDialog() {
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::Dual);
    AppSdkScope scope(&sdk);
    TipWindow mainWindow;
    QPointer<QWidget> seen;
    // The handler runs while the opener is still inside the modal dialog, the one time its
    // position, flags and parent can be checked in use. The click on Close at its end lets
    // OpenSupLight return.
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        QCOMPARE(dialog->metaObject()->className(), "QVexSupLight");
        QCOMPARE(dialog->parentWidget(), &mainWindow);
        QCOMPARE(dialog->size(), QSize(478, 656));
        // Centred on a screen of 1920 by 1080, which puts the dialog at (721, 212).
        QCOMPARE(dialog->pos(), QPoint((1920 - 478) / 2, (1080 - 656) / 2));
        // The mask includes the stay-on-top flag while the expected value lacks it, so the check
        // fails if the dialog is frameless but kept above other windows.
        QCOMPARE(dialog->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
                 Qt::FramelessWindowHint | Qt::Dialog);
        QCOMPARE(List(dialog, "comboBox_light_pattern")->currentIndex(), 2);  // filled before it showed
        QTest::mouseClick(dialog->findChild<QPushButton *>("Close"), Qt::LeftButton);
    });
    QVexDialogFactory().OpenSupLight({Camera("C1", "10.9.0.2", 2)}, &mainWindow);
    QVERIFY(seen);
    QVERIFY(mainWindow.tips.isEmpty());
    // One probe in total: showing the dialog does not make it ask the camera again.
    QCOMPARE(Sent(sdk), QStringList({"C1: devappopt -act list", "C1: lightextcfg -act list"}));
    QVERIFY(GoneAfterDeferredDelete(seen));
}

// "Reading Device Information" probes again; a camera that stopped answering meanwhile ends
// the open dialog with the tip, and nothing is written.
void FillLightDialogTest::readingAgainFromASilentCameraEndsTheDialog() {
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::Dual);
    AppSdkScope scope(&sdk);
    TipWindow mainWindow;
    QPointer<QWidget> seen;
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        // Reading again while the camera still answers refills the form.
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Read_msg"), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        // Replaces the earlier reply, so the next read finds no answer. The click after it ends
        // the dialog, and with it the modal call of the opener.
        sdk.ScriptVxp("C1", "devappopt -act list", {"", VXP_RESULT_NONE});
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Read_msg"), Qt::LeftButton);
    });
    QVexDialogFactory().OpenSupLight({Camera("C1", "10.9.0.2", 2)}, &mainWindow);
    QVERIFY(seen);
    QCOMPARE(mainWindow.tips, QStringList{kUnsupported});
    // Two full probes of two commands each, then a third that stops after its first: five
    // commands, none of them a set.
    QCOMPARE(Sent(sdk), QStringList({"C1: devappopt -act list", "C1: lightextcfg -act list", "C1: devappopt -act list",
                                     "C1: lightextcfg -act list", "C1: devappopt -act list"}));
    QVERIFY(GoneAfterDeferredDelete(seen));
}

// A probe decides the family afresh: a camera read again after it changed its light board
// shows and gets the new family's form, whatever an earlier probe found.
void FillLightDialogTest::readingAgainFollowsACameraThatChangedFamily() {
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::Dual);
    sdk.ScriptVxp("C1", "lightextcfg -act set", {"[Success]"});
    // Light type 1 would make the dialog withhold a dual-light command. The success at the end
    // therefore depends on the write following the second probe's family and not the first's.
    const QList<tVBatchInformation> devices = {Camera("C1", "10.9.0.2", 1)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSupLight> dialog = new QVexSupLight(devices);
    QVERIFY(dialog->CheckLightType());
    QVERIFY(Hidden(dialog).isEmpty());  // dual light in Timing: every row
    // From here on C1 answers as the cloud product in timing: lampselect turns from 1 to 0, and
    // the cloud queries get replies.
    Script(sdk, "C1", Family::Cloud, kCloudLightExt.arg(3));
    dialog->OnButtonGetMsg();
    QCOMPARE(Sorted(Hidden(dialog)), Sorted(kPhotoTypeRow + kReadValueRow));
    const int before = sdk.Calls("SendVxpCommand").size();
    dialog->OnButtonAffirm();
    // The night time is 19:00 to 7:05 from the second listing; nothing of the first probe's 18:30
    // to 6:15 is left in the form.
    QCOMPARE(Sent(sdk).mid(before),
             QStringList{"C1: lightextcfg -act set -irswitchmode 3 -beginhour 19 -beginmin 0 -endhour 7 -endmin 5 "
                         "-whitectrl 0 -irledctrl 1 -devtype 1"});
    QCOMPARE(StoredStatus("C1"), QString(kSetOk));
    QVERIFY(GoneAfterDeferredDelete(dialog));
}

void FillLightDialogTest::openerCheckOfTheButton_data() {
    QTest::addColumn<Family>("family");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QStringList>("sent");
    // The button's check stops as soon as the options list a selected lamp. Reading the light
    // settings is left to the dialog's probe.
    QTest::newRow("dual light") << Family::Dual << 0 << QString() << QStringList{"devappopt -act list"};
    // Let through to the dialog's own probe, which serves it.
    QTest::newRow("cloud product") << Family::Cloud << 4 << QString()
                                   << QStringList{"devappopt -act list", "aliconfcfg -act list"};
    QTest::newRow("no cloud product key") << Family::NoLight << 0 << QString(kNoDualLight)
                                          << QStringList{"devappopt -act list", "aliconfcfg -act list"};
    // Unlike the dialog's probe, the check does not go on to "danalecfg -act list" when the first
    // cloud listing is refused, so a camera of the second platform gets the same tip as one
    // without the product key.
    QTest::newRow("second platform") << Family::SecondPlatform << 0 << QString(kNoDualLight)
                                     << QStringList{"devappopt -act list", "aliconfcfg -act list"};
    QTest::newRow("options refused") << Family::Refusing << 0 << QString(kUnsupported)
                                     << QStringList{"devappopt -act list"};
    QTest::newRow("silent") << Family::Silent << 0 << QString(kUnsupported) << QStringList{"devappopt -act list"};
    QTest::newRow("an NVR alone") << Family::Dual << 2 << QString(kNoDualLight) << QStringList();
}

// What the fill light button of the main window asks before it hands the checked devices on.
void FillLightDialogTest::openerCheckOfTheButton() {
    QFETCH(Family, family);
    QFETCH(int, kind);
    QFETCH(QString, tip);
    QFETCH(QStringList, sent);
    FakeDeviceSdk sdk;
    Script(sdk, "C1", family);
    // An empty tip means that the devices may be handed on. The light type is -1 here, so the
    // check has to manage before the camera's details have been fetched.
    QCOMPARE(FillLightOpenerTip(&sdk, {Camera("C1", "10.9.0.2", -1, kind)}), tip);
    QCOMPARE(Sent(sdk, "C1"), sent);
    // The mixed selection below uses cameras of kind 0, so the rows with another kind end here.
    if (kind != 0)
        return;
    // An NVR and an ONVIF device checked first: the first camera is asked, with the same
    // outcome.
    FakeDeviceSdk mixed;
    // A second fake, so the commands of the first part are not counted again.
    Script(mixed, "C1", family);
    QCOMPARE(FillLightOpenerTip(&mixed, {Camera("N1", "10.9.0.30", -1, 2), Camera("O1", "10.9.0.40", -1, 3),
                                         Camera("C1", "10.9.0.2", -1, 0), Camera("C2", "10.9.0.4", -1, 0)}),
             tip);
    // Replacing the start of each string puts "C1: " before it. Since this compares the commands
    // to all devices, it also proves that N1, O1 and C2 were not asked. The row's list is copied
    // because replaceInStrings changes the list itself.
    QCOMPARE(Sent(mixed), QStringList(sent).replaceInStrings(QRegularExpression("^"), "C1: "));
}

void FillLightDialogTest::screenshotOfTheDualLightFormInTiming() {
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::Dual);
    AppSdkScope scope(&sdk);
    std::unique_ptr<QVexSupLight> dialog(new QVexSupLight({Camera("C1", "10.9.0.2", 2)}));
    QVERIFY(dialog->CheckLightType());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    const QImage shot = SaveDialogScreenshot(dialog.get(), "fill_light_dual_timing");
    QCOMPARE(shot.size(), QSize(478, 656));
    // An empty string means that the frame matches; otherwise the text says what differs and
    // becomes the failure message.
    const QString frame = FrameMismatch(shot);
    QVERIFY2(frame.isEmpty(), qPrintable(frame));
    // Margins left, right and bottom, and the client area between the two grids.
    VS_VERIFY_PIXEL(shot, 4, 400, 54, 171, 76);
    // The mirror of the pixel before it: in a dialog 478 wide and 656 high, x 473 and y 651 lie as
    // far from the right and bottom edges as x 4 does from the left.
    VS_VERIFY_PIXEL(shot, 473, 400, 54, 171, 76);
    VS_VERIFY_PIXEL(shot, 240, 651, 54, 171, 76);
    VS_VERIFY_PIXEL(shot, 20, 560, 255, 250, 250);
    // The close button's white cross on the band, the Set button's green face.
    const QRect close = dialog->findChild<QPushButton *>("Close")->geometry();
    QCOMPARE(close, QRect(448, 5, 24, 24));
    // The button has an even size, so center() rounds down to (459, 16). Adding one takes the
    // other middle pixel, (460, 17).
    VS_VERIFY_PIXEL(shot, close.center().x() + 1, close.center().y() + 1, 255, 255, 255);
    const QRect set = dialog->findChild<QPushButton *>("pushButton_Set")->geometry();
    VS_VERIFY_PIXEL(shot, set.left() + 8, set.center().y(), 54, 171, 76);
    // Every row is inside the client area and no two overlap.
    QList<QRect> rows;
    for (const QString &name : kRowWidgets) {
        QWidget *w = dialog->findChild<QWidget *>(name);
        // A row widget may sit inside a container, where geometry() counts from that container.
        // Mapping to the dialog makes the rectangles comparable.
        const QRect r(w->mapTo(dialog.get(), QPoint(0, 0)), w->size());
        // The client area: 10 pixels in from the left, right and bottom edges, and 30 down from
        // the top, below the band.
        QVERIFY2(QRect(10, 30, 458, 616).contains(r), qPrintable(name));
        // Comparing each rectangle with those before it covers every pair once.
        for (const QRect &other : rows)
            QVERIFY2(!other.intersects(r), qPrintable(name));
        rows << r;
        if (auto *label = qobject_cast<QLabel *>(w))  // no text is cut
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(label->text()), qPrintable(name));
    }
}

// The cloud product's form without its hidden rows: what is left stays in its grid.
void FillLightDialogTest::screenshotOfTheCloudProductForm() {
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::Cloud);
    AppSdkScope scope(&sdk);
    // The listing has mode 1, so the form opens in Auto: the photosensitive type shows, while the
    // read value and the night time are hidden.
    std::unique_ptr<QVexSupLight> dialog(new QVexSupLight({Camera("C1", "10.9.0.2", 1)}));
    QVERIFY(dialog->CheckLightType());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get(), kEventLimitMs));
    const QImage shot = SaveDialogScreenshot(dialog.get(), "fill_light_cloud_auto");
    const QString frame = FrameMismatch(shot);
    QVERIFY2(frame.isEmpty(), qPrintable(frame));
    QVERIFY(!List(dialog.get(), "comboBox_photo_read_value")->isVisible());
    QVERIFY(List(dialog.get(), "comboBox_photo_type")->isVisible());
}

void FillLightDialogTest::chineseTexts() {
    // Installed before the dialog is built, so that the dialog's texts come up in Chinese.
    QVERIFY(resources_->InstallTranslation("zh"));
    FakeDeviceSdk sdk;
    Script(sdk, "C1", Family::Dual);
    sdk.ScriptVxp("C1", "lightextcfg -act set", {"[Success]"});
    const QList<tVBatchInformation> devices = {Camera("C1", "10.9.0.2", 2)};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());
    QPointer<QVexSupLight> dialog = new QVexSupLight(devices);
    QVERIFY(dialog->CheckLightType());
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QCOMPARE(dialog->findChild<QPushButton *>("pushButton_Set")->text(), QString::fromUtf8("设置"));
    // Item 1 is Timing in this language too; the code and tests work with the index, so a
    // translation must not change the order of the items.
    QCOMPARE(List(dialog, "comboBox_light_switch")->itemText(1), QString::fromUtf8("定时"));
    SaveDialogScreenshot(dialog, "fill_light_zh");
    dialog->OnButtonAffirm();
    // The log line is translated as well, with the address appended in the same form as in
    // English.
    QCOMPARE(runtime.log().lines(), QStringList{QString::fromUtf8("设置补光灯成功(10.9.0.2)")});
}

// Provides main() with the application object that widgets need. The moc file is included after it
// because the test class, with its Q_OBJECT, is defined in this source and not in a header.
QTEST_MAIN(FillLightDialogTest)
#include "fill_light_dialog_test.moc"
