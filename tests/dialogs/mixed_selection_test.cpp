// Every settings dialog that shows values read from a camera, given a selection with an NVR
// or ONVIF device checked before the cameras, opened through the dialog factory as the main
// window opens it: the form is read from the first camera of the selection (and only from
// it), OK sends that camera's values to every camera and skips the other devices. When that
// first camera does not answer its read, nothing is written, also not to a later camera that
// would have answered.
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <map>

#include "camera_form_checks.h"
#include "dialog_kit.h"
#include "event_limit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qvexdialogfactory.h"
#include "recorders.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

const tVBatchInformation kNvr = DeviceRecord("N1", "10.9.0.30", 2);
const tVBatchInformation kOnvif = DeviceRecord("O1", "10.9.0.40", 3);
const tVBatchInformation kOnvif2 = DeviceRecord("O2", "10.9.0.41", 3);

// The cameras; the device list found both with a dual light, which the fill light's set
// command asks for.
tVBatchInformation Camera(const QString &id, const QString &ip, int kind) {
    tVBatchInformation device = DeviceRecord(id, ip, kind);
    device.nLightType = 2;
    return device;
}
const tVBatchInformation kFirst = Camera("C1", "10.9.0.2", 0);
const tVBatchInformation kSecond = Camera("C2", "10.9.0.4", 4);

// One dialog: how the factory opens it, the list replies of a camera (C2's differ from
// C1's, so a form read from C2 would send other values), what the user does in it, and
// what it sends.
struct tDialogCase {
    std::function<void(QVexDialogFactory &, const QList<tVBatchInformation> &, QWidget *)> open;
    std::map<QString, QString> c1Lists;  // command -> reply
    std::map<QString, QString> c2Lists;
    QString okButton;
    std::function<void(QWidget *)> edit;  // before OK; may be empty
    QStringList reads;                    // what the dialog and its opener ask the first camera
    QStringList sets;                     // what each camera then gets, in order
    QString status;                       // the status of a camera that confirmed
    bool probedFirst = false;             // the opener asks the camera before the dialog shows
    QString log;                          // its log line's text when it is not the status
};

const QString kVideoC1 = "[Success]id=0;enable=1;codec=7;standard=0;vencsize=5;fps=30;bps=10240;gop=60;fixfps=30;"
                         "fixbps=1;#id=1;enable=1;codec=2;standard=1;vencsize=11;fps=25;bps=512;gop=50;fixfps=25;"
                         "fixbps=0;#";
const QString kDualLight = "[Success]devtype=2;irswitchmode=3;beginhour=18;beginmin=30;endhour=6;endmin=15;"
                           "whitectrl=1;irledctrl=0;shinemode=0;irledmode=1;lampmode=1;lightboard=2;";

const std::map<QString, tDialogCase> &Cases() {
    static const std::map<QString, tDialogCase> cases = {
        {"audio",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenAudioSetting(d, p); },
          {{"audiocfg -act list", "[Success]inenable=1;inputtype=0;codetype=1;involume=50;outvolume=40;"}},
          {{"audiocfg -act list", "[Success]inenable=0;inputtype=1;codetype=2;involume=90;outvolume=90;"}},
          "pushButton_OK",
          {},
          {"audiocfg -act list"},
          {"audiocfg -act set -inenable 1 -inputtype 0 -codetype 1 -involume 50 -outvolume 40"},
          "set audio settings successfully",
          false,
          QString()}},
        {"user",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenUserSetting(d, p); },
          {{"authmode -act list", "[Success]mode=2;"}, {"userpasswd -act list", "[Success]id=0;user=root;#"}},
          {{"authmode -act list", "[Success]mode=0;"}, {"userpasswd -act list", "[Success]id=0;user=other;#"}},
          "pushButton_OK",
          [](QWidget *dialog) { dialog->findChild<QLineEdit *>("lineEdit_password")->setText("s3cret"); },
          {"authmode -act list", "userpasswd -act list"},
          {"authmode -act set -mode 2", "userpasswd -act set -user root -password s3cret"},
          "User modification succeeded",
          false,
          QString()}},
        {"sound alarm",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenSoundLightDialog(d, p); },
          {{"audioalarmcfg -act list", "[Success]enable=1;type=2;"}},
          {{"audioalarmcfg -act list", "[Success]enable=0;type=0;"}},
          "pushButton_apply",
          {},
          {"audioalarmcfg -act list", "audioalarmcfg -act list"},
          {"audioalarmcfg -act set -enable 1 -type 2"},
          "Modified Sound Alarm successfully",
          true,
          QString()}},
        {"scheduled reboot",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenMaintainDialog(d, p); },
          {{"sysctrl -act list", "[Success]arben=1;arbtm=3;arbweek=7;"}},
          {{"sysctrl -act list", "[Success]arben=0;arbtm=5;arbweek=1;"}},
          "pushButton_OK",
          {},
          {"sysctrl -act list"},
          {"sysctrl -act set -arben 1 -arbtm 3 -arbweek 7"},
          "Setup and maintenance successful",
          false,
          QString()}},
        {"video encoding",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenChannelSetting(d, p); },
          {{"bootargs -act list", "[Success]maxheight=1080;"}, {"devvecfg -act list", kVideoC1}},
          {{"bootargs -act list", "[Success]maxheight=480;"},
           {"devvecfg -act list", QString(kVideoC1).replace("fps=30;", "fps=12;")}},
          "pushButton_OK",
          {},
          {"bootargs -act list", "devvecfg -act list"},
          {"devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 30 -bps 10240 -gop 60 -fixfps 30 -fixbps 1"
           " -id 1 -codec 2 -vencsize 11 -fps 25 -bps 512 -gop 50 -fixfps 25 -fixbps 0"},
          "Modify vedio information successfully",
          false,
          "Modified video successfully"}},
        {"fill light",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenSupLight(d, p); },
          {{"devappopt -act list", "[Success]ptz=1;lampselect=1;"}, {"lightextcfg -act list", kDualLight}},
          {{"devappopt -act list", "[Success]ptz=1;lampselect=1;"},
           {"lightextcfg -act list", QString(kDualLight).replace("whitectrl=1", "whitectrl=0")}},
          "pushButton_Set",
          {},
          {"devappopt -act list", "lightextcfg -act list"},
          {"lightextcfg -act set -lampmode 1 -whitectrl 1 -irledctrl 0 -devtype 2 -irswitchmode 3 -beginhour 18 "
           "-beginmin 30 -endhour 6 -endmin 15"},
          "Set the fill light setting successfully",
          true,
          QString()}},
    };
    return cases;
}

}  // namespace

class MixedSelectionTest : public QObject {
    Q_OBJECT

private slots:
    void init() { resources_ = std::make_unique<TestResources>(); }
    void cleanup() { resources_.reset(); }

    void theFirstCameraIsReadAndEveryCameraSet_data();
    void theFirstCameraIsReadAndEveryCameraSet();
    void aFirstCameraThatDoesNotAnswerLeavesEveryCameraAlone_data();
    void aFirstCameraThatDoesNotAnswerLeavesEveryCameraAlone();

private:
    std::unique_ptr<TestResources> resources_;
};

void MixedSelectionTest::theFirstCameraIsReadAndEveryCameraSet_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QList<tVBatchInformation>>("devices");
    for (const auto &c : Cases()) {
        const QByteArray name = c.first.toUtf8();
        QTest::newRow(name + ", NVR first") << c.first << QList<tVBatchInformation>{kNvr, kFirst, kSecond};
        QTest::newRow(name + ", ONVIF device first") << c.first << QList<tVBatchInformation>{kOnvif, kFirst, kSecond};
        QTest::newRow(name + ", NVR and ONVIF device first, between the cameras")
            << c.first << QList<tVBatchInformation>{kOnvif, kNvr, kFirst, kOnvif2, kSecond};
    }
}

void MixedSelectionTest::theFirstCameraIsReadAndEveryCameraSet() {
    QFETCH(QString, dialog);
    QFETCH(QList<tVBatchInformation>, devices);
    const tDialogCase &c = Cases().at(dialog);
    FakeDeviceSdk sdk;
    for (const auto &list : c.c1Lists)
        sdk.ScriptVxp("C1", list.first, {list.second});
    for (const auto &list : c.c2Lists)
        sdk.ScriptVxp("C2", list.first, {list.second});
    sdk.SetDefaultVxp({"[Success]"});
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());

    TipWindow mainWindow;
    QPointer<QWidget> seen;
    bool shown = false;
    bool okEnabled = false;
    WhenModal([&](QWidget *opened) {
        seen = opened;
        shown = true;
        okEnabled = opened->findChild<QPushButton *>(c.okButton)->isEnabled();
        if (devices.first().eDevicetype == kNvr.eDevicetype) {
            // The form as the installer sees it: the first camera's values.
            QVERIFY(QTest::qWaitForWindowExposed(opened, kEventLimitMs));
            SaveDialogScreenshot(opened, "nvr_first_" + QString(dialog).replace(' ', '_'));
        }
        if (c.edit)
            c.edit(opened);
        QTest::mouseClick(opened->findChild<QPushButton *>(c.okButton), Qt::LeftButton);
        if (seen && seen->isVisible())
            QTest::keyClick(opened, Qt::Key_Escape);  // OK refused: the check below fails, no hang
    });
    QVexDialogFactory factory;
    c.open(factory, devices, &mainWindow);
    QVERIFY(shown);
    QVERIFY(okEnabled);
    QVERIFY(mainWindow.tips.isEmpty());
    QVERIFY(GoneAfterDeferredDelete(seen));

    QStringList expected;
    for (const QString &read : c.reads)
        expected << "C1: " + read;
    for (const char *camera : {"C1", "C2"}) {
        for (const QString &set : c.sets)
            expected << QString(camera) + ": " + set;
    }
    QCOMPARE(SentCommands(sdk), expected);
    QCOMPARE(StoredStatus("C1"), c.status);
    QCOMPARE(StoredStatus("C2"), c.status);
    QCOMPARE(StoredStatus("N1"), QString());
    QCOMPARE(StoredStatus("O1"), QString());
    const QString log = c.log.isEmpty() ? c.status : c.log;
    QCOMPARE(runtime.log().lines(), QStringList({log + "(10.9.0.2)", log + "(10.9.0.4)"}));
}

void MixedSelectionTest::aFirstCameraThatDoesNotAnswerLeavesEveryCameraAlone_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("result");
    for (const auto &c : Cases()) {
        const QByteArray name = c.first.toUtf8();
        QTest::newRow(name + ", refused") << c.first << int(VXP_RESULT_ERROR);
        QTest::newRow(name + ", silent") << c.first << int(VXP_RESULT_NONE);
    }
}

// The first camera refuses or ignores every list command; the second would answer. The
// dialog (or its opener) says it could not read, and no camera is written.
void MixedSelectionTest::aFirstCameraThatDoesNotAnswerLeavesEveryCameraAlone() {
    QFETCH(QString, dialog);
    QFETCH(int, result);
    const tDialogCase &c = Cases().at(dialog);
    FakeDeviceSdk sdk;
    sdk.ScriptVxp("C1", "", {result == VXP_RESULT_ERROR ? "[Error]" : "", result});
    for (const auto &list : c.c2Lists)
        sdk.ScriptVxp("C2", list.first, {list.second});
    sdk.SetDefaultVxp({"[Success]"});
    const QList<tVBatchInformation> devices = {kNvr, kFirst, kSecond};
    DialogRuntime runtime(&sdk, devices);
    QVERIFY(runtime.ok());

    TipWindow mainWindow;
    QPointer<QWidget> seen;
    bool shown = false;
    bool okEnabled = true;
    if (!c.probedFirst) {
        WhenModal([&](QWidget *opened) {
            seen = opened;
            shown = true;
            okEnabled = opened->findChild<QPushButton *>(c.okButton)->isEnabled();
            QCOMPARE(opened->findChild<QLabel *>("label_tip")->text(), QString("Failed to read the device parameters"));
            QTest::mouseClick(opened->findChild<QPushButton *>(c.okButton), Qt::LeftButton);
            QTest::keyClick(opened, Qt::Key_Return);
            QTest::keyClick(opened, Qt::Key_Escape);
        });
    }
    QVexDialogFactory factory;
    c.open(factory, devices, &mainWindow);
    if (c.probedFirst) {
        // The opener explains itself with a tip and shows no dialog.
        QCOMPARE(mainWindow.tips.size(), 1);
    } else {
        QVERIFY(shown);
        QVERIFY(!okEnabled);
        QVERIFY(GoneAfterDeferredDelete(seen));
    }
    for (const QString &sent : SentCommands(sdk))
        QVERIFY2(sent.startsWith("C1: ") && sent.endsWith(" -act list"), qPrintable(sent));
    QVERIFY(runtime.log().lines().isEmpty());
    QCOMPARE(StoredStatus("C2"), QString());
}

QTEST_MAIN(MixedSelectionTest)
#include "mixed_selection_test.moc"
