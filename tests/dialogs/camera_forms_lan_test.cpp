// The video encoding, audio, GB/T 28181 and human detection dialogs with the real SDK
// against fake cameras on the test LAN, opened as the main window opens them (through the
// dialog factory, centred and modal): two cameras found by the search are checked, one
// field is changed, and each camera's settings store receives exactly the command, lists
// the change afterwards, and the status column and the log say how it went.
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QtTest>

#include <functional>

#include "dialog_lan.h"
#include "gui_driver.h"
#include "qvexdialogfactory.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}};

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
    void init() {
        VS_GUI_REQUIRE_NETNS();
        resources_ = std::make_unique<TestResources>();
        lan_ = std::make_unique<DialogLan>(kCameras, std::vector<FakeNvr>{FakeNvr::standard("NVR2001", "192.168.1.31")});
        QVERIFY(lan_->runtime.ok());
        QVERIFY(lan_->searched());
    }
    void cleanup() {
        lan_.reset();
        resources_.reset();
    }

    void videoEncodingOfTwoCameras();
    void audioOfTwoCameras();
    void guoBiaoRegistrationOfOneCamera();
    void humanDetectionOfTheFirstCamera();
    void aCameraThatRefusesTheReadGetsNothing();

private:
    // Runs the factory's opener; edit drives the open dialog (it ends by closing it).
    void Open(const std::function<void(QVexDialogFactory &, QWidget *)> &opener,
              const std::function<void(QWidget *)> &edit) {
        QWidget mainWindow;
        QPointer<QWidget> seen;
        WhenModal([&](QWidget *dialog) {
            seen = dialog;
            QCOMPARE(dialog->parentWidget(), &mainWindow);
            QCOMPARE(dialog->pos(), QPoint((1920 - dialog->width()) / 2, (1080 - dialog->height()) / 2));
            QCOMPARE(dialog->windowFlags() & (Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog),
                     Qt::FramelessWindowHint | Qt::Dialog);
            edit(dialog);
        });
        QVexDialogFactory factory;
        opener(factory, &mainWindow);
        QVERIFY(seen);
        QVERIFY(GoneAfterDeferredDelete(seen));
    }

    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<DialogLan> lan_;
};

void CameraFormsLanTest::videoEncodingOfTwoCameras() {
    const QList<tVBatchInformation> checked = lan_->records({"IPC1001", "NVR2001", "IPC1002"});
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenChannelSetting(checked, parent); },
         [](QWidget *dialog) {
             QCOMPARE(dialog->metaObject()->className(), "QVexChannelSetting");
             QCOMPARE(dialog->findChild<QComboBox *>("comboBox_Master_Size")->currentText(), QString("1080P"));
             dialog->findChild<QLineEdit *>("lineEdit_Master_FPS")->setText("20");
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
         });
    const std::string set =
        "devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 20 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
        " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    QCOMPARE(lan_->settings("IPC1001").commands(),
             std::vector<std::string>({"bootargs -act list", "devvecfg -act list", set}));
    QCOMPARE(lan_->settings("IPC1002").commands(), std::vector<std::string>({set}));
    for (const DialogLanCamera &c : kCameras) {
        SettingsStore &store = lan_->settings(c.id);
        QCOMPARE(store.answer("devvecfg -act list"),
                 std::string("[Success]id=0;enable=1;codec=7;standard=0;vencsize=5;fps=20;bps=4096;gop=50;"
                             "fixfps=20;fixbps=1;#id=1;enable=1;codec=2;standard=1;vencsize=11;fps=15;bps=512;"
                             "gop=30;fixfps=12;fixbps=0;#"));
        QCOMPARE(StoredStatus(QString::fromStdString(c.id)), QString("Modify vedio information successfully"));
    }
    QCOMPARE(StoredStatus("NVR2001"), QString());
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"Modified video successfully(192.168.1.21)",
                                                       "Modified video successfully(192.168.1.22)"}));
}

void CameraFormsLanTest::audioOfTwoCameras() {
    lan_->settings("IPC1002").refuse("audiocfg");  // the second camera refuses the change
    const QList<tVBatchInformation> checked = lan_->records({"IPC1001", "IPC1002"});
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenAudioSetting(checked, parent); },
         [](QWidget *dialog) {
             QCOMPARE(dialog->metaObject()->className(), "QVexAudioSetting");
             dialog->findChild<QSlider *>("horizontalSlider_InputVic")->setValue(80);
             dialog->findChild<QSlider *>("horizontalSlider_OutputVic")->setValue(60);
             QTest::keyClick(dialog, Qt::Key_Return);
         });
    const std::string set = "audiocfg -act set -inenable 1 -inputtype 0 -codetype 1 -involume 80 -outvolume 60";
    QCOMPARE(lan_->settings("IPC1001").commands(), std::vector<std::string>({"audiocfg -act list", set}));
    QCOMPARE(lan_->settings("IPC1002").commands(), std::vector<std::string>({set}));
    QCOMPARE(lan_->settings("IPC1001").value("audiocfg", "involume"), std::string("80"));
    QCOMPARE(lan_->settings("IPC1001").value("audiocfg", "outvolume"), std::string("60"));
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
    SettingsStore &store = lan_->settings("IPC1002");
    for (const char *key : {"alarmid", "authname", "password"})
        store.setValue("guobiaocfg", key, "");
    const tVBatchInformation row = lan_->records({"IPC1002"}).first();
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenGuoBiaoCfgDialog(row, parent); },
         [](QWidget *dialog) {
             QCOMPARE(dialog->metaObject()->className(), "QVexGuoBiaoCfgDialog");
             QCOMPARE(dialog->findChild<QLineEdit *>("lineEdit_callId")->text(), QString());
             dialog->findChild<QLineEdit *>("lineEdit_sipIpaddress")->setText("10.0.0.5");
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);
             QVERIFY(dialog->isVisible());  // Apply keeps the dialog open
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_cancel"), Qt::LeftButton);
         });
    const std::string set =
        "guobiaocfg -act set -civilcode 440300 -srvip 10.0.0.5 -port 5060 -devtype 132 -devid 34020000001320000001"
        " -alarmid  -reginterval 3600 -hbinterval 60 -authname  -username gbuser -password  -username gbuser"
        " -enable 1";
    QCOMPARE(store.commands(), std::vector<std::string>({"guobiaocfg -act list", set}));
    QCOMPARE(lan_->settings("IPC1001").commandCount(), size_t(0));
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
    const std::string before = SettingsStore().answer("humandetectcfg -act list");  // every fake's own
    const tVBatchInformation first = lan_->records({"IPC1001", "IPC1002"}).first();
    Open([&](QVexDialogFactory &f, QWidget *parent) { f.OpenHumanSetting(first, parent); },
         [](QWidget *dialog) {
             QCOMPARE(dialog->metaObject()->className(), "QVexHumanSetting");
             QVERIFY(dialog->findChild<QRadioButton *>("radioButton_HDetect_Open")->isChecked());
             QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_HDetect_Close"), Qt::LeftButton);
             QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
         });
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
    QCOMPARE(before.substr(0, on.size()), on);
    QCOMPARE(store.answer("humandetectcfg -act list"), "[Success]enable=0;" + before.substr(on.size()));
    QCOMPARE(StoredDevice("IPC1001").nHumanDetect, 0);
    QCOMPARE(StoredStatus("IPC1001"), QString("Set the humanoid setting successfully"));
    QCOMPARE(lan_->runtime.log().lines(), QStringList({"Set the humanoid setting successfully(192.168.1.21)"}));
}

// The first camera refuses every list command: none of the dialogs writes, so neither
// camera is set from values that were never read.
void CameraFormsLanTest::aCameraThatRefusesTheReadGetsNothing() {
    lan_->settings("IPC1001").refuse("*");
    const QList<tVBatchInformation> checked = lan_->records({"IPC1001", "IPC1002"});
    const auto confirm = [](QWidget *dialog) {
        QTest::keyClick(dialog, Qt::Key_Return);
        auto *ok = dialog->findChild<QPushButton *>("pushButton_OK");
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
    QCOMPARE(lan_->settings("IPC1001").commands(),
             Strings({"bootargs -act list", "devvecfg -act list", "audiocfg -act list", "guobiaocfg -act list",
                      "humandetectcfg -act list"}));
    QCOMPARE(lan_->settings("IPC1002").commandCount(), size_t(0));
    QVERIFY(lan_->runtime.log().lines().isEmpty());
}

QTEST_MAIN(CameraFormsLanTest)
#include "camera_forms_lan_test.moc"
