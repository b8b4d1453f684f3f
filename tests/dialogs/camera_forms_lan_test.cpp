// The video encoding, audio, GB/T 28181 and human detection dialogs with the real SDK
// against fake cameras on the test LAN, opened as the main window opens them (through the
// dialog factory, centred and modal): two cameras found by the search are checked, one
// field is changed, and each camera's settings store receives exactly the command, lists
// the change afterwards, and the status column and the log say how it went. A camera
// running outside the encoding form's range hints has its codec changed, and every dialog
// that reads its form from a camera sets both cameras of a selection with the NVR first.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <functional>
#include <map>

#include "dialog_lan.h"
#include "gui_driver.h"
#include "qvexdialogfactory.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

// The addresses appear again in the expected log lines, and several tests loop over this list to
// check both cameras, so the tests and this table must change together.
const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}};

// The fake cameras hand out their commands as std::string, so an expected QStringList is converted
// before the two are compared.
std::vector<std::string> Strings(const QStringList &texts) {
    std::vector<std::string> out;
    for (const QString &t : texts)
        out.push_back(t.toStdString());
    return out;
}

}  // namespace

class CameraFormsLanTest : public QObject {
    Q_OBJECT

private slots:
    // Builds a new LAN for each test and each data row, so values, refusals and recorded commands
    // of one row cannot show up in the next.
    void init() {
        VS_GUI_REQUIRE_NETNS();
        resources_ = std::make_unique<TestResources>();
        // The NVR is on the LAN in every test, also where it is not selected, so the search has to
        // sort out both kinds of device.
        lan_ = std::make_unique<DialogLan>(kCameras, std::vector<FakeNvr>{FakeNvr::standard("NVR2001", "192.168.1.31")});
        QVERIFY(lan_->runtime.ok());
        // The tests take their records from the search, so it must have finished before any of
        // them asks for one. A failed check in init keeps QtTest from running the test function.
        QVERIFY(lan_->searched());
    }
    void cleanup() {
        // Torn down in the reverse order of init, so the runtime is gone before the resources are.
        lan_.reset();
        resources_.reset();
    }

    void videoEncodingOfTwoCameras();
    void audioOfTwoCameras();
    void guoBiaoRegistrationOfOneCamera();
    void humanDetectionOfTheFirstCamera();
    void aCameraThatRefusesTheReadGetsNothing();
    void aCameraOutsideTheHintsChangesItsCodec_data();
    void aCameraOutsideTheHintsChangesItsCodec();
    void anNvrFirstStillSetsBothCameras_data();
    void anNvrFirstStillSetsBothCameras();

private:
    // Runs the factory's opener; edit drives the open dialog (it ends by closing it).
    void Open(const std::function<void(QVexDialogFactory &, QWidget *)> &opener,
              const std::function<void(QWidget *)> &edit) {
        // Serves only as the parent handed to the factory and is never shown. It outlives the
        // dialog because the opener returns before this function does.
        QWidget mainWindow;
        QPointer<QWidget> seen;  // null again once an opener that deletes its dialog returns
        bool shown = false;
        // Has to be arranged before the opener is called: the dialog is modal, so the opener does
        // not return until edit has closed it.
        WhenModal([&](QWidget *dialog) {
            seen = dialog;
            shown = true;
            QCOMPARE(dialog->parentWidget(), &mainWindow);
            // Assumes a test screen of 1920 by 1080. The audio dialog, 507 by 382, has to stand at
            // 706, 349, with the halves rounded down.
            QCOMPARE(dialog->pos(), QPoint((1920 - dialog->width()) / 2, (1080 - dialog->height()) / 2));
            // The mask keeps three flags of interest and the expected value names two of them, so
            // the check also demands that the dialog does not stay on top.
            QCOMPARE(dialog->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
                     Qt::FramelessWindowHint | Qt::Dialog);
            edit(dialog);
        });
        QVexDialogFactory factory;
        opener(factory, &mainWindow);
        // Without this an opener that showed no dialog would pass, since the checks above would
        // never have run.
        QVERIFY(shown);
        // The opener may delete its dialog at once or leave it to a deferred delete; both count,
        // but a dialog that lives on does not.
        QVERIFY(GoneAfterDeferredDelete(seen));
    }

    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<DialogLan> lan_;
};

// Changes one field and expects everything else to go back as it was read. The NVR is placed
// between the cameras to show that it is passed over without ending the run.
void CameraFormsLanTest::videoEncodingOfTwoCameras() {
    const QList<tVBatchInformation> checked = lan_->records({"IPC1001", "NVR2001", "IPC1002"});
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenChannelSetting(checked, parent); },
         [](QWidget *dialog) {
             // Makes sure that the factory method opened the intended class before widgets are
             // looked up by name.
             QCOMPARE(dialog->metaObject()->className(), "QVexChannelSetting");
             QCOMPARE(dialog->findChild<QComboBox *>("comboBox_Master_Size")->currentText(), QString("1080P"));
             dialog->findChild<QLineEdit *>("lineEdit_Master_FPS")->setText("20");
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
         });
    // Only the first -fps comes from the edit. The -fixfps 20 beside it is a value of its own, and
    // it stays 20 when the codec test runs the stream at 30.
    const std::string set =
        "devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 20 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
        " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    // The first camera is read twice and then set; the second gets the set command alone, with the
    // values taken from the first.
    QCOMPARE(lan_->settings("IPC1001").commands(),
             std::vector<std::string>({"bootargs -act list", "devvecfg -act list", set}));
    QCOMPARE(lan_->settings("IPC1002").commands(), std::vector<std::string>({set}));
    for (const DialogLanCamera &c : kCameras) {
        SettingsStore &store = lan_->settings(c.id);
        // "enable" and "standard" are not in the set command, yet they are still listed, so a set
        // changes the named fields and leaves the rest alone.
        QCOMPARE(store.answer("devvecfg -act list"),
                 std::string("[Success]id=0;enable=1;codec=7;standard=0;vencsize=5;fps=20;bps=4096;gop=50;"
                             "fixfps=20;fixbps=1;#id=1;enable=1;codec=2;standard=1;vencsize=11;fps=15;bps=512;"
                             "gop=30;fixfps=12;fixbps=0;#"));
        QCOMPARE(StoredStatus(QString::fromStdString(c.id)), QString("Modify vedio information successfully"));
    }
    QCOMPARE(StoredStatus("NVR2001"), QString());
    // One line for each camera in the order of the selection. The log words the outcome
    // differently from the status column, so the two texts are compared separately.
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"Modified video successfully(192.168.1.21)",
                                                       "Modified video successfully(192.168.1.22)"}));
}

void CameraFormsLanTest::audioOfTwoCameras() {
    lan_->settings("IPC1002").refuse("audiocfg");  // the second camera refuses the change
    const QList<tVBatchInformation> checked = lan_->records({"IPC1001", "IPC1002"});
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenAudioSetting(checked, parent); },
         [](QWidget *dialog) {
             QCOMPARE(dialog->metaObject()->className(), "QVexAudioSetting");
             // Both volumes move away from what the camera lists, the input from 60 to 80 and the
             // output from 70 to 60, so each can be recognised in the command.
             dialog->findChild<QSlider *>("horizontalSlider_InputVic")->setValue(80);
             dialog->findChild<QSlider *>("horizontalSlider_OutputVic")->setValue(60);
             QTest::keyClick(dialog, Qt::Key_Return);
         });
    const std::string set = "audiocfg -act set -inenable 1 -inputtype 0 -codetype 1 -involume 80 -outvolume 60";
    QCOMPARE(lan_->settings("IPC1001").commands(), std::vector<std::string>({"audiocfg -act list", set}));
    // The refused command is still recorded, which separates a camera that said no from one that
    // was never addressed.
    QCOMPARE(lan_->settings("IPC1002").commands(), std::vector<std::string>({set}));
    QCOMPARE(lan_->settings("IPC1001").value("audiocfg", "involume"), std::string("80"));
    QCOMPARE(lan_->settings("IPC1001").value("audiocfg", "outvolume"), std::string("60"));
    // The refusal left the old 60 in place, while the first camera now holds 80.
    QCOMPARE(lan_->settings("IPC1002").value("audiocfg", "involume"), std::string("60"));
    QCOMPARE(StoredStatus("IPC1001"), QString("set audio settings successfully"));
    QCOMPARE(StoredDevice("IPC1001").nAudioIn, 1);
    QCOMPARE(StoredStatus("IPC1002"), QString("Failed to set audio settings"));
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"set audio settings successfully(192.168.1.21)",
                                                       "Failed to set audio settings(192.168.1.22)"}));
}

// Table command 27 opens the dialog for the row's camera; fields the camera lists empty go
// out empty between double blanks and stay empty.
void CameraFormsLanTest::guoBiaoRegistrationOfOneCamera() {
    // The second camera is used, so a dialog that went to the first device found would be noticed.
    SettingsStore &store = lan_->settings("IPC1002");
    for (const char *key : {"alarmid", "authname", "password"})
        store.setValue("guobiaocfg", key, "");
    const tVBatchInformation row = lan_->records({"IPC1002"}).first();
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenGuoBiaoCfgDialog(row, parent); },
         [](QWidget *dialog) {
             QCOMPARE(dialog->metaObject()->className(), "QVexGuoBiaoCfgDialog");
             QCOMPARE(dialog->findChild<QLineEdit *>("lineEdit_callId")->text(), QString());
             // The one field that changes; its value must appear as -srvip in the command and as
             // srvip in the listing afterwards.
             dialog->findChild<QLineEdit *>("lineEdit_sipIpaddress")->setText("10.0.0.5");
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);
             QVERIFY(dialog->isVisible());  // Apply keeps the dialog open
             // Cancel only closes the dialog. The single set command expected below is the one
             // Apply sent.
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_cancel"), Qt::LeftButton);
         });
    // An empty value leaves two blanks in a row, as in "-alarmid  -reginterval". The doubled
    // -username is part of the exact text that is compared.
    const std::string set =
        "guobiaocfg -act set -civilcode 440300 -srvip 10.0.0.5 -port 5060 -devtype 132 -devid 34020000001320000001"
        " -alarmid  -reginterval 3600 -hbinterval 60 -authname  -username gbuser -password  -username gbuser"
        " -enable 1";
    QCOMPARE(store.commands(), std::vector<std::string>({"guobiaocfg -act list", set}));
    QCOMPARE(lan_->settings("IPC1001").commandCount(), size_t(0));
    // The three empty fields are still empty after the set, so the parameter that follows was not
    // taken for their value.
    QCOMPARE(store.answer("guobiaocfg -act list"),
             std::string("[Success]enable=1;civilcode=440300;srvip=10.0.0.5;port=5060;devtype=132;"
                         "devid=34020000001320000001;alarmid=;reginterval=3600;hbinterval=60;authname=;"
                         "username=gbuser;password=;"));
    QCOMPARE(StoredStatus("IPC1002"), QString("Modify Ethernet National standard customization parameters"));
    QCOMPARE(lan_->runtime.log().lines(),
             QStringList({"Modify Ethernet National standard customization parameters(192.168.1.22)"}));
}

// The main window's human detection command passes the first checked camera only.
void CameraFormsLanTest::humanDetectionOfTheFirstCamera() {
    SettingsStore &store = lan_->settings("IPC1001");
    // Read from a separate store with the same starting values, so the camera's own store is left
    // alone until the dialog asks it.
    const std::string before = SettingsStore().answer("humandetectcfg -act list");  // every fake's own
    const tVBatchInformation first = lan_->records({"IPC1001", "IPC1002"}).first();
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenHumanSetting(first, parent); },
         [](QWidget *dialog) {
             QCOMPARE(dialog->metaObject()->className(), "QVexHumanSetting");
             // Checks the starting position, without which the click on Close might change
             // nothing.
             QVERIFY(dialog->findChild<QRadioButton *>("radioButton_HDetect_Open")->isChecked());
             QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_HDetect_Close"), Qt::LeftButton);
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
         });
    // Only -enable 0 comes from the click. The long texts have to return exactly as the camera
    // listed them, down to the closing comma and semicolon.
    const std::string set =
        "humandetectcfg -act set -enable 0 -screenenable 0 -thresh 60 -humandistance 10 -drag 4 -outdoor 1 -mbdesc "
        "0000000000000000000000,0000000000000000000000,0011111111111111111100,0011111111111111111100,"
        "0011111111111111111100,0011111111111111111100,0011111111111111111100,0011111111111111111100,"
        "0012345678912345678900,0011111111111111111100,0011111111111111111100,0011111111111111111100,"
        "0011111111111111111100,0011111111111111111100,0011111111111111111100,0011111111111111111100,"
        "0000000000000000000000,0000000000000000000009, -timestrategy 0:90,1:91,2:92,3:93,4:94,5:95,6:96,;";
    QCOMPARE(store.commands(), std::vector<std::string>({"humandetectcfg -act list", set}));
    QCOMPARE(lan_->settings("IPC1002").commandCount(), size_t(0));
    // The camera lists what it listed before, with the switch off.
    const std::string on = "[Success]enable=1;";
    // Secures the cut made next: the known start is 18 characters long, and the rest of the
    // listing is appended to the same start with the switch at 0.
    QCOMPARE(before.substr(0, on.size()), on);
    QCOMPARE(store.answer("humandetectcfg -act list"), "[Success]enable=0;" + before.substr(on.size()));
    // The device record follows the accepted change, so the device list shows the switch without
    // another search.
    QCOMPARE(StoredDevice("IPC1001").nHumanDetect, 0);
    QCOMPARE(StoredStatus("IPC1001"), QString("Set the humanoid setting successfully"));
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"Set the humanoid setting successfully(192.168.1.21)"}));
}

// The first camera refuses every list command: none of the dialogs writes, so neither
// camera is set from values that were never read.
void CameraFormsLanTest::aCameraThatRefusesTheReadGetsNothing() {
    lan_->settings("IPC1001").refuse("*");
    const QList<tVBatchInformation> checked = lan_->records({"IPC1001", "IPC1002"});
    // Shared by all four dialogs. It tries the keyboard and the mouse, and then closes the dialog
    // with Escape, without which the modal opener would not return.
    const auto confirm = [](QWidget *dialog) {
        QTest::keyClick(dialog, Qt::Key_Return);
        auto *ok = dialog->findChild<QPushButton *>("pushButton_OK");
        // The confirming button has one of two names depending on the dialog, and findChild
        // returns null for a name that is not there.
        if (ok == nullptr)
            ok = dialog->findChild<QPushButton *>("pushButton_apply");
        QVERIFY(!ok->isEnabled());
        QTest::mouseClick(ok, Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
    };
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenChannelSetting(checked, parent); }, confirm);
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenAudioSetting(checked, parent); }, confirm);
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenGuoBiaoCfgDialog(checked.first(), parent); }, confirm);
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenHumanSetting(checked.first(), parent); }, confirm);
    // All four dialogs add to one record, so the order is that of the openers above. The encoding
    // dialog sends its second read although the first was refused.
    QCOMPARE(lan_->settings("IPC1001").commands(),
             Strings({"bootargs -act list", "devvecfg -act list", "audiocfg -act list", "guobiaocfg -act list",
                      "humandetectcfg -act list"}));
    QCOMPARE(lan_->settings("IPC1002").commandCount(), size_t(0));
    QVERIFY(lan_->runtime.log().lines().isEmpty());
}

// The first three rows move one number each away from 25, 15 and 4096, so a failure points at the
// field; the last row combines them.
void CameraFormsLanTest::aCameraOutsideTheHintsChangesItsCodec_data() {
    QTest::addColumn<QString>("mainFps");
    QTest::addColumn<QString>("subFps");
    QTest::addColumn<QString>("mainBps");
    QTest::newRow("main stream at 30 fps") << "30" << "15" << "4096";
    QTest::newRow("sub stream at 25 fps") << "25" << "25" << "4096";
    QTest::newRow("main stream at 10240 kbit/s") << "25" << "15" << "10240";
    QTest::newRow("all three") << "30" << "25" << "10240";
}

// Both cameras run the same streams; the installer picks H264 for the main stream and
// presses OK. Every number goes back as the camera listed it, to both cameras.
void CameraFormsLanTest::aCameraOutsideTheHintsChangesItsCodec() {
    QFETCH(QString, mainFps);
    QFETCH(QString, subFps);
    QFETCH(QString, mainBps);
    for (const DialogLanCamera &c : kCameras) {
        SettingsStore &store = lan_->settings(c.id);
        // The last argument picks the stream, 0 for the main one and 1 for the sub stream,
        // matching -id 0 and -id 1 in the command.
        store.setValue("devvecfg", "fps", mainFps.toStdString(), 0);
        store.setValue("devvecfg", "fps", subFps.toStdString(), 1);
        store.setValue("devvecfg", "bps", mainBps.toStdString(), 0);
    }
    const QList<tVBatchInformation> checked = lan_->records({"IPC1001", "IPC1002"});
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenChannelSetting(checked, parent); },
         [](QWidget *dialog) {
             // The only edit: the main stream's codec goes from 7 to 2. The numbers are not
             // touched, so a form that clamped them would give itself away in the command.
             QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_Master_H264"), Qt::LeftButton);
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
         });
    // In the row "all three" this gives -fps 30 and -bps 10240 for id 0 and -fps 25 for id 1; the
    // other numbers are the same in every row.
    const std::string set = "devvecfg -act set -id 0 -codec 2 -vencsize 5 -fps " + mainFps.toStdString() + " -bps " +
                            mainBps.toStdString() + " -gop 50 -fixfps 20 -fixbps 1 -id 1 -codec 2 -vencsize 11 -fps " +
                            subFps.toStdString() + " -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    QCOMPARE(lan_->settings("IPC1001").commands(),
             std::vector<std::string>({"bootargs -act list", "devvecfg -act list", set}));
    QCOMPARE(lan_->settings("IPC1002").commands(), std::vector<std::string>({set}));
    for (const DialogLanCamera &c : kCameras) {
        SettingsStore &store = lan_->settings(c.id);
        QCOMPARE(store.value("devvecfg", "codec", 0), std::string("2"));
        QCOMPARE(store.value("devvecfg", "fps", 0), mainFps.toStdString());
        QCOMPARE(store.value("devvecfg", "fps", 1), subFps.toStdString());
        QCOMPARE(store.value("devvecfg", "bps", 0), mainBps.toStdString());
        QCOMPARE(StoredStatus(QString::fromStdString(c.id)), QString("Modify vedio information successfully"));
    }
}

namespace {

// A dialog that reads its form from the first camera: how the factory opens it, the first
// camera's own values (unlike the second camera's), what the installer does, the button
// that applies, and what the dialog reads and then sends to each camera.
struct tLanDialogCase {
    std::function<void(QVexDialogFactory &, const QList<tVBatchInformation> &, QWidget *)> open;
    // Applied to the first camera's store alone. Since the second camera keeps its own values, a
    // form filled from the wrong one produces a different command.
    std::function<void(SettingsStore &)> firstCameraValues;
    // May be empty when the values read are to be sent back as they are. Calling an empty
    // std::function throws, so the test checks it first.
    std::function<void(QWidget *)> edit;
    const char *apply;
    // Expected from the first camera only, in this order and with repeats: the sound alarm dialog
    // lists the same word twice. It is empty for the two switches, which show the stored record
    // instead of asking the camera.
    std::vector<std::string> reads;
    // Each camera receives all of these in this order; the user dialog sends two.
    std::vector<std::string> sets;
};

void ChooseOpen(QWidget *dialog) {
    QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_Open"), Qt::LeftButton);
}

// Built on the first call and kept, so the data slot and the test share one table and references
// into it stay valid. The map sorts by name, so the rows do not run in the order written here.
const std::map<QString, tLanDialogCase> &LanCases() {
    static const std::map<QString, tLanDialogCase> cases = {
        {"audio",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenAudioSetting(d, p); },
          [](SettingsStore &s) { s.setValue("audiocfg", "involume", "35"); },
          {},
          "pushButton_OK",
          {"audiocfg -act list"},
          {"audiocfg -act set -inenable 1 -inputtype 0 -codetype 1 -involume 35 -outvolume 70"}}},
        {"user",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenUserSetting(d, p); },
          [](SettingsStore &s) { s.setValue("authmode", "mode", "1"); },
          [](QWidget *dialog) { dialog->findChild<QLineEdit *>("lineEdit_password")->setText("n3wPass"); },
          "pushButton_OK",
          {"authmode -act list", "userpasswd -act list"},
          {"authmode -act set -mode 1", "userpasswd -act set -user admin -password n3wPass"}}},
        {"sound alarm",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenSoundLightDialog(d, p); },
          [](SettingsStore &s) { s.setValue("audioalarmcfg", "type", "1"); },
          {},
          "pushButton_apply",
          {"audioalarmcfg -act list", "audioalarmcfg -act list"},
          {"audioalarmcfg -act set -enable 1 -type 1"}}},
        {"scheduled reboot",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenMaintainDialog(d, p); },
          [](SettingsStore &s) {
              // Both values differ from what an untouched second camera would list; -arbweek in
              // the expected command is not set by this case.
              s.setValue("sysctrl", "arben", "1");
              s.setValue("sysctrl", "arbtm", "4");
          },
          {},
          "pushButton_OK",
          {"sysctrl -act list"},
          {"sysctrl -act set -arben 1 -arbtm 4 -arbweek 7"}}},
        // The switches show the first camera's stored state (Close for the fake's 0); the
        // installer picks Open.
        {"DHCP",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenDHCPDialog(d, p); },
          [](SettingsStore &) {},
          ChooseOpen,
          "pushButton_OK",
          {},
          {"ethcfg -act set -ethdhcp 1"}}},
        {"IP adaptation",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenIPAdaptiveDialog(d, p); },
          [](SettingsStore &) {},
          ChooseOpen,
          "pushButton_OK",
          {},
          {"ethcfg -act set -ipadaen 1"}}},
        {"video encoding",
         {[](QVexDialogFactory &f, const QList<tVBatchInformation> &d, QWidget *p) { f.OpenChannelSetting(d, p); },
          [](SettingsStore &s) { s.setValue("devvecfg", "fps", "30", 0); },
          {},
          "pushButton_OK",
          {"bootargs -act list", "devvecfg -act list"},
          {"devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 30 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
           " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0"}}},
    };
    return cases;
}

}  // namespace

void CameraFormsLanTest::anNvrFirstStillSetsBothCameras_data() {
    // The column carries just the case's name. The test looks the case up again, so the functions
    // inside it need not be known to QTest as a type.
    QTest::addColumn<QString>("dialog");
    for (const auto &c : LanCases())
        QTest::newRow(c.first.toUtf8()) << c.first;
}

// The NVR checked first, then the two cameras: the form shows the first camera's values,
// and OK writes them to both cameras; the NVR is not addressed.
void CameraFormsLanTest::anNvrFirstStillSetsBothCameras() {
    QFETCH(QString, dialog);
    const tLanDialogCase &c = LanCases().at(dialog);
    // Must happen before the dialog opens, because the dialog reads the camera while it is being
    // opened.
    c.firstCameraValues(lan_->settings("IPC1001"));
    const QList<tVBatchInformation> checked = lan_->records({"NVR2001", "IPC1001", "IPC1002"});
    // Noted inside the callback and checked after Open. A failing QVERIFY in there would return
    // early, and the dialog would be left open.
    bool okEnabled = false;
    Open([&](QVexDialogFactory &f, QWidget *parent) { c.open(f, checked, parent); },
         [&](QWidget *opened) {
             auto *apply = opened->findChild<QPushButton *>(c.apply);
             // Taken before the edit, so it shows that reading the form enabled the button and not
             // something typed afterwards.
             okEnabled = apply->isEnabled();
             if (c.edit)
                 c.edit(opened);
             QTest::mouseClick(apply, Qt::LeftButton);
             // A dialog that applied its values has closed itself by now. One that did not is
             // closed here, so that the opener returns and the checks can report it.
             if (opened->isVisible())
                 QTest::keyClick(opened, Qt::Key_Escape);  // refused: the checks below fail
         });
    QVERIFY(okEnabled);
    // The first camera's record is its reads followed by the set commands; the second must show
    // the set commands and no read.
    std::vector<std::string> first = c.reads;
    first.insert(first.end(), c.sets.begin(), c.sets.end());
    QCOMPARE(lan_->settings("IPC1001").commands(), first);
    QCOMPARE(lan_->settings("IPC1002").commands(), c.sets);
    // One line for each camera, even for the user dialog with its two commands, and none for the
    // NVR.
    QCOMPARE(lan_->runtime.log().lines().size(), 2);
    QVERIFY(lan_->runtime.log().lines().at(0).endsWith("(192.168.1.21)"));
    QVERIFY(lan_->runtime.log().lines().at(1).endsWith("(192.168.1.22)"));
    QVERIFY(!StoredStatus("IPC1001").isEmpty());
    // The wording depends on the dialog, so the test asks only that a status is there and that
    // both cameras have the same one.
    QCOMPARE(StoredStatus("IPC1002"), StoredStatus("IPC1001"));
    QCOMPARE(StoredStatus("NVR2001"), QString());
}

QTEST_MAIN(CameraFormsLanTest)
#include "camera_forms_lan_test.moc"
