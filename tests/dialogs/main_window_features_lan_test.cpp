// The camera feature dialogs, the fill light, the raw command console, the alarm test and
// the NVR leg of the IP settings dialog as the installer reaches them: the real main window
// over the real SDK finds the fake devices of the test LAN, rows are checked or a row's menu
// is opened, and each device receives exactly the command the dialog sends; status cells
// and log lines read as the dialog reports.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTextEdit>
#include <QTimeEdit>
#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

#include "appevents.h"
#include "appglobal.h"
#include "dialog_lan.h"
#include "gui_driver.h"
#include "lan_capture.h"
#include "main_window_driver.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"
#include "window_lookup.h"

using namespace vs::test;

namespace {

const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}};
const char kNvrId[] = "NVR2001";
const char kNvrIp[] = "192.168.1.30";
const char kNoDualLight[] =
    "The device does not support the dual light source function or the device is updating the dual light source "
    "configuration";

QString IpOf(const QString &id) {
    for (const DialogLanCamera &c : kCameras) {
        if (QString::fromStdString(c.id) == id)
            return QString::fromStdString(c.ip);
    }
    return QString();
}

// The commands of one configuration word a store received: the window's own detail fetch
// talks to the cameras too, and is no part of what a dialog sent.
std::vector<std::string> CommandsOf(const SettingsStore &store, const std::string &word) {
    std::vector<std::string> of;
    for (const std::string &command : store.commands()) {
        if (command.compare(0, word.size() + 1, word + " ") == 0)
            of.push_back(command);
    }
    return of;
}

}  // namespace

class MainWindowFeaturesLanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordMetaTypes(); }

    void init() {
        VS_GUI_REQUIRE_NETNS();
        site_ = std::make_unique<GuiLan>(CamerasWithStores(kCameras, &stores_),
                                         std::vector<FakeNvr>{FakeNvr::standard(kNvrId, kNvrIp)});
        // Dual-light cameras from the start: the window's first detail fetch stores their light
        // type, which the fill light writer checks.
        for (auto &store : stores_)
            store.second->setValue("devappopt", "lampselect", "1");
        // Extended customisation: the row menu offers the raw command console.
        resources_ = std::make_unique<TestResources>(QVariantMap{{"BASIC_CUSTOMIZATION", "1"}});
        QCOMPARE(g_SettingManage.Load(resources_->iniPath()), 0);
        QCOMPARE(InitGlobal(&site_->sdk), 0);
        window_ = std::make_unique<VexSeachTool>(&site_->sdk);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kEventLimitMs));
        cameras_ = window_->findChild<QVexBatchTableWidget *>("tableWidget_seekIPC");
        QVERIFY(cameras_ != nullptr);
        VS_TRY_COMPARE(cameras_->rowCount(), 2);
        // After the window's first detail pass its later passes only ask for what is still
        // unknown, so the listings a dialog sends are the dialog's own.
        for (const DialogLanCamera &c : kCameras) {
            const QString id = QString::fromStdString(c.id);
            VS_TRY_VERIFY(StoredDevice(id).nFetchCount >= 1 && StoredDevice(id).nAudioIn != -1 &&
                                         StoredDevice(id).nHumanDetect != -1 && StoredDevice(id).nLightType != -1);
        }
        for (auto &store : stores_)
            store.second->clearCommands();
    }

    void cleanup() {
        if (window_ != nullptr)
            window_->StopWorkers();
        UninitGlobal();
        window_.reset();
        resources_.reset();
        site_.reset();
        stores_.clear();
    }

    void videoEncodingFromTheToolBar();
    void audioFromTheToolMenu();
    void nationalStandardFromTheRowMenu();
    void humanDetectionOfTheFirstCheckedCamera();
    void fillLightFromTheRowMenu_data();
    void fillLightFromTheRowMenu();
    void fillLightOfACameraWithoutLamp();
    void refusedReadSendsNothing_data();
    void refusedReadSendsNothing();
    void soundAlarmRefusedFromTheRowMenu_data();
    void soundAlarmRefusedFromTheRowMenu();
    void consoleFromTheRowMenu();
    void alarmTestOfTheCurrentRow();
    void nvrAddressFromTheToolBar();

private:
    SettingsStore &Store(const QString &id) { return *stores_.at(id.toStdString()); }
    // Waits for the status cell and the log line "text(ip)" of each camera.
    void ExpectOutcome(const QString &id, const QString &text) {
        VS_TRY_COMPARE(RowCellText(*cameras_, id, BATCH_COLUMN_STATUS), text);
        VS_TRY_VERIFY(LogRows(window_.get()).contains(text + "(" + IpOf(id) + ")"));
    }

    std::map<std::string, std::shared_ptr<SettingsStore>> stores_;
    std::unique_ptr<GuiLan> site_;
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<VexSeachTool> window_;
    QVexBatchTableWidget *cameras_ = nullptr;
};

// "Video Set" on both checked cameras: the form reads the first one, the new main stream
// frame rate goes to both with everything else as read.
void MainWindowFeaturesLanTest::videoEncodingFromTheToolBar() {
    const QStringList order = RowDeviceIds(*cameras_);
    CheckEveryRow(*cameras_);
    QString opened;
    WhenModal([&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        dialog->findChild<QLineEdit *>("lineEdit_Master_FPS")->setText("20");
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    });
    QTest::mouseClick(window_->findChild<QPushButton *>("pushButton_Video"), Qt::LeftButton);
    VS_TRY_COMPARE(opened, QString("QVexChannelSetting"));

    const std::string set =
        "devvecfg -act set -id 0 -codec 7 -vencsize 5 -fps 20 -bps 4096 -gop 50 -fixfps 20 -fixbps 1"
        " -id 1 -codec 2 -vencsize 11 -fps 15 -bps 512 -gop 30 -fixfps 12 -fixbps 0";
    for (const QString &id : order) {
        VS_TRY_VERIFY(!CommandsOf(Store(id), "devvecfg").empty() &&
                                     CommandsOf(Store(id), "devvecfg").back() == set);
        QCOMPARE(CommandsOf(Store(id), "devvecfg"),
                 id == order.first() ? std::vector<std::string>({"devvecfg -act list", set})
                                     : std::vector<std::string>{set});
        QCOMPARE(Store(id).value("devvecfg", "fps", 0), std::string("20"));
        VS_TRY_COMPARE(RowCellText(*cameras_, id, BATCH_COLUMN_STATUS),
                                  QString("Modify vedio information successfully"));
        VS_TRY_VERIFY(LogRows(window_.get()).contains("Modified video successfully(" + IpOf(id) + ")"));
    }
}

// "Set Audio" from the Tool menu, the second camera refusing the change.
void MainWindowFeaturesLanTest::audioFromTheToolMenu() {
    const QStringList order = RowDeviceIds(*cameras_);
    Store(order.last()).refuse("audiocfg");
    CheckEveryRow(*cameras_);
    QString opened;
    ChooseFromToolMenu(window_.get(), "Set Audio", [&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        dialog->findChild<QSlider *>("horizontalSlider_InputVic")->setValue(80);
        dialog->findChild<QSlider *>("horizontalSlider_OutputVic")->setValue(60);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    });
    VS_TRY_COMPARE(opened, QString("QVexAudioSetting"));

    const std::string set = "audiocfg -act set -inenable 1 -inputtype 0 -codetype 1 -involume 80 -outvolume 60";
    VS_TRY_VERIFY(!CommandsOf(Store(order.last()), "audiocfg").empty());
    QCOMPARE(CommandsOf(Store(order.first()), "audiocfg"), std::vector<std::string>({"audiocfg -act list", set}));
    QCOMPARE(CommandsOf(Store(order.last()), "audiocfg"), std::vector<std::string>{set});
    QCOMPARE(Store(order.first()).value("audiocfg", "involume"), std::string("80"));
    QCOMPARE(Store(order.last()).value("audiocfg", "involume"), std::string("60"));
    ExpectOutcome(order.first(), "set audio settings successfully");
    ExpectOutcome(order.last(), "Failed to set audio settings");
}

// "National standard" of one row's menu goes to that camera only, Apply keeps the form open.
void MainWindowFeaturesLanTest::nationalStandardFromTheRowMenu() {
    SettingsStore &store = Store("IPC1002");
    for (const char *key : {"alarmid", "authname", "password"})
        store.setValue("guobiaocfg", key, "");
    QString opened;
    bool openAfterApply = false;
    ChooseFromNextMenu("National standard", [&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        dialog->findChild<QLineEdit *>("lineEdit_sipIpaddress")->setText("10.0.0.5");
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);
        openAfterApply = dialog->isVisible();
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_cancel"), Qt::LeftButton);
    });
    OpenRowMenu(*cameras_, "IPC1002");
    VS_TRY_COMPARE(opened, QString("QVexGuoBiaoCfgDialog"));
    QVERIFY(openAfterApply);

    const std::string set =
        "guobiaocfg -act set -civilcode 440300 -srvip 10.0.0.5 -port 5060 -devtype 132 -devid 34020000001320000001"
        " -alarmid  -reginterval 3600 -hbinterval 60 -authname  -username gbuser -password  -username gbuser"
        " -enable 1";
    VS_TRY_COMPARE(CommandsOf(store, "guobiaocfg"), std::vector<std::string>({"guobiaocfg -act list", set}));
    QVERIFY(CommandsOf(Store("IPC1001"), "guobiaocfg").empty());
    QCOMPARE(store.value("guobiaocfg", "srvip"), std::string("10.0.0.5"));
    ExpectOutcome("IPC1002", "Modify Ethernet National standard customization parameters");
}

// The human detection opener, which no control calls, takes the first checked camera.
void MainWindowFeaturesLanTest::humanDetectionOfTheFirstCheckedCamera() {
    const QStringList order = RowDeviceIds(*cameras_);
    CheckEveryRow(*cameras_);
    QString opened;
    WhenModal([&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_HDetect_Close"), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
    });
    QVERIFY(QMetaObject::invokeMethod(window_.get(), "OnButtonHuman"));
    VS_TRY_COMPARE(opened, QString("QVexHumanSetting"));

    const std::vector<std::string> sent = CommandsOf(Store(order.first()), "humandetectcfg");
    QCOMPARE(sent.size(), size_t(2));
    QCOMPARE(sent.front(), std::string("humandetectcfg -act list"));
    QVERIFY2(sent.back().rfind("humandetectcfg -act set -enable 0 -screenenable 0 ", 0) == 0, sent.back().c_str());
    QCOMPARE(Store(order.first()).value("humandetectcfg", "enable"), std::string("0"));
    QVERIFY(CommandsOf(Store(order.last()), "humandetectcfg").empty());
}

void MainWindowFeaturesLanTest::fillLightFromTheRowMenu_data() {
    QTest::addColumn<QTime>("begin");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QString>("times");
    QTest::newRow("18:00 to 06:30") << QTime(18, 0) << QTime(6, 30) << "-beginhour 18 -beginmin 0 -endhour 6 -endmin 30";
    QTest::newRow("07:05 to 23:59") << QTime(7, 5) << QTime(23, 59) << "-beginhour 7 -beginmin 5 -endhour 23 -endmin 59";
}

// "Set supplementary light" of a dual-light camera's row: the dialog probes the camera,
// and the timetable the installer sets goes to it.
void MainWindowFeaturesLanTest::fillLightFromTheRowMenu() {
    QFETCH(QTime, begin);
    QFETCH(QTime, end);
    QFETCH(QString, times);
    for (const DialogLanCamera &c : kCameras)
        stores_.at(c.id)->setValue("lightextcfg", "lampmode", "0");  // hard photosensitive
    VS_TRY_COMPARE(StoredDevice("IPC1001").nLightType, 2);
    QString opened;
    ChooseFromNextMenu("Set supplementary light", [&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        dialog->findChild<QComboBox *>("comboBox_white_light_control")->setCurrentIndex(0);
        dialog->findChild<QComboBox *>("comboBox_infrared_control")->setCurrentIndex(1);
        dialog->findChild<QComboBox *>("comboBox_light_pattern")->setCurrentIndex(2);
        dialog->findChild<QComboBox *>("comboBox_light_switch")->setCurrentIndex(1);
        dialog->findChild<QTimeEdit *>("timeEdit_night_begin")->setTime(begin);
        dialog->findChild<QTimeEdit *>("timeEdit_night_end")->setTime(end);
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_Set"), Qt::LeftButton);
    });
    OpenRowMenu(*cameras_, "IPC1001");
    VS_TRY_COMPARE(opened, QString("QVexSupLight"));

    const std::string set =
        "lightextcfg -act set -lampmode 0 -whitectrl 0 -irledctrl 1 -devtype 2 -irswitchmode 3 " + times.toStdString();
    VS_TRY_VERIFY(!CommandsOf(Store("IPC1001"), "lightextcfg").empty() &&
                                 CommandsOf(Store("IPC1001"), "lightextcfg").back() == set);
    QCOMPARE(CommandsOf(Store("IPC1001"), "lightextcfg"), std::vector<std::string>({"lightextcfg -act list", set}));
    QCOMPARE(Store("IPC1001").value("lightextcfg", "beginhour"), std::to_string(begin.hour()));
    QCOMPARE(Store("IPC1001").value("lightextcfg", "endmin"), std::to_string(end.minute()));
    QVERIFY(CommandsOf(Store("IPC1002"), "lightextcfg").empty());
    ExpectOutcome("IPC1001", "Set the fill light setting successfully");
}

// A camera without a lamp board, reached from its row: the dialog's probe ends it before it
// shows, the window shows why, and nothing is written.
void MainWindowFeaturesLanTest::fillLightOfACameraWithoutLamp() {
    Store("IPC1002").setValue("devappopt", "lampselect", "0");
    MessageBoxAnswers boxes;
    bool missing = false;
    ChooseFromNextMenu("Set supplementary light", {}, &missing);
    OpenRowMenu(*cameras_, "IPC1002");
    QVERIFY(!missing);
    VS_TRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().startsWith(kNoDualLight), qPrintable(boxes.texts.first()));
    QVERIFY(window_->findChild<QWidget *>("QVexSupLight") == nullptr ||
            !window_->findChild<QWidget *>("QVexSupLight")->isVisible());
    for (const std::string word : {"lightextcfg", "lightcfg"}) {
        for (const std::string &command : CommandsOf(Store("IPC1002"), word))
            QVERIFY2(command.find("-act set") == std::string::npos, command.c_str());
    }
    QCOMPARE(RowCellText(*cameras_, "IPC1002", BATCH_COLUMN_STATUS), QString());  // no outcome to report
}

// A form whose camera refuses the reading, opened the way the window offers it: OK stays
// disabled, the band says why, and no camera gets a value that was never read.
void MainWindowFeaturesLanTest::refusedReadSendsNothing_data() {
    QTest::addColumn<QString>("opener");  // "bar:" a tool bar button, "tool:" a Tool menu entry, "row:" a row menu entry
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("dialogClass");
    QTest::addColumn<QString>("ok");
    QTest::newRow("video encoding") << "bar:pushButton_Video" << "devvecfg" << "QVexChannelSetting" << "pushButton_OK";
    QTest::newRow("audio") << "tool:Set Audio" << "audiocfg" << "QVexAudioSetting" << "pushButton_OK";
    QTest::newRow("national standard") << "row:National standard" << "guobiaocfg" << "QVexGuoBiaoCfgDialog"
                                       << "pushButton_apply";
}

void MainWindowFeaturesLanTest::refusedReadSendsNothing() {
    QFETCH(QString, opener);
    QFETCH(QString, word);
    QFETCH(QString, dialogClass);
    QFETCH(QString, ok);
    const QStringList order = RowDeviceIds(*cameras_);
    Store(order.first()).refuse(word.toStdString());
    CheckEveryRow(*cameras_);
    QString opened, tip;
    bool okEnabled = true;
    const auto onDialog = [&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        okEnabled = dialog->findChild<QPushButton *>(ok)->isEnabled();
        tip = dialog->findChild<QLabel *>("label_tip")->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>(ok), Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Return);
        QTest::mouseClick(dialog->findChild<QAbstractButton *>("Close"), Qt::LeftButton);
    };
    const QString how = opener.section(':', 0, 0);
    const QString what = opener.section(':', 1);
    if (how == "bar") {
        WhenModal(onDialog);
        QTest::mouseClick(window_->findChild<QPushButton *>(what), Qt::LeftButton);
    } else {
        if (how == "tool") {
            ChooseFromToolMenu(window_.get(), what, onDialog);
        } else {
            ChooseFromNextMenu(what, onDialog);
            OpenRowMenu(*cameras_, order.first());
        }
    }
    VS_TRY_COMPARE(opened, dialogClass);
    QVERIFY(!okEnabled);
    QCOMPARE(tip, QString("Failed to read the device parameters"));
    QCOMPARE(CommandsOf(Store(order.first()), word.toStdString()),
             std::vector<std::string>{word.toStdString() + " -act list"});
    QVERIFY(CommandsOf(Store(order.last()), word.toStdString()).empty());
}

// "Sound Alarm" of a row whose camera has no sound alarm, or has stopped answering: the
// opener's question tells, no dialog opens and nothing is written.
void MainWindowFeaturesLanTest::soundAlarmRefusedFromTheRowMenu_data() {
    QTest::addColumn<bool>("silent");
    QTest::addColumn<QString>("tip");
    QTest::newRow("refuses") << false << "The device does not support setting sound alarm";
    QTest::newRow("stopped answering") << true << "The device is offline";
}

void MainWindowFeaturesLanTest::soundAlarmRefusedFromTheRowMenu() {
    QFETCH(bool, silent);
    QFETCH(QString, tip);
    if (silent)
        Store("IPC1002").silence();
    else
        Store("IPC1002").refuse("audioalarmcfg");
    MessageBoxAnswers boxes;
    bool missing = false;
    ChooseFromNextMenu("Sound Alarm", {}, &missing);
    OpenRowMenu(*cameras_, "IPC1002");
    QVERIFY(!missing);
    VS_TRY_COMPARE(boxes.texts.size(), 1);
    QVERIFY2(boxes.texts.first().startsWith(tip + "\n"), qPrintable(boxes.texts.first()));  // then its countdown
    // Only the question (a silent camera hears it again from the SDK's retries), never a set.
    const std::vector<std::string> asked = CommandsOf(Store("IPC1002"), "audioalarmcfg");
    QVERIFY(!asked.empty());
    for (const std::string &command : asked)
        QCOMPARE(command, std::string("audioalarmcfg -act list"));
    QVERIFY(CommandsOf(Store("IPC1001"), "audioalarmcfg").empty());
    QVERIFY(window_->findChild<QWidget *>("QVexSoundLightDialog") == nullptr);
}

// The row menu's "Debug" console: a shell line goes out with the shell prefix, Return in the
// line sends again and the console stays open, an empty line sends nothing, and a reply
// holding markup is shown as it came.
void MainWindowFeaturesLanTest::consoleFromTheRowMenu() {
    Store("IPC1002").setShellReply("[Success]<b>x</b>");
    QString opened, shown;
    bool openAfterReturn = false;
    ChooseFromNextMenu("Debug", [&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_shell"), Qt::LeftButton);
        auto *line = dialog->findChild<QLineEdit *>("lineEdit_command");
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);  // empty
        QTest::keyClicks(line, "ls");
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);
        QTest::keyClick(line, Qt::Key_Return);
        openAfterReturn = dialog->isVisible();
        shown = dialog->findChild<QTextEdit *>("textEdit_returnKey")->toPlainText();
        QTest::mouseClick(dialog->findChild<QAbstractButton *>("Close"), Qt::LeftButton);
    });
    OpenRowMenu(*cameras_, "IPC1002");
    VS_TRY_COMPARE(opened, QString("QVexDebugDialog"));
    QVERIFY(openAfterReturn);
    QCOMPARE(CommandsOf(Store("IPC1002"), "KVT=2.0"), std::vector<std::string>(2, "KVT=2.0 sh ls"));
    QVERIFY(CommandsOf(Store("IPC1001"), "KVT=2.0").empty());
    QCOMPARE(shown, QString("[Success]<b>x</b>"));
}

// The alarm test is wired in the row's table but offered in no menu: its action, triggered on
// the current row, opens the dialog for that camera; each press sends the chosen type and
// the dialog says what became of it.
void MainWindowFeaturesLanTest::alarmTestOfTheCurrentRow() {
    QAction *alarmTest = nullptr;
    for (QAction *action : cameras_->findChildren<QAction *>()) {
        if (action->text() == "Alarmtest")
            alarmTest = action;
    }
    QVERIFY(alarmTest != nullptr);
    const QStringList ids = RowDeviceIds(*cameras_);
    cameras_->setCurrentCell(ids.indexOf("IPC1001"), cameras_->ColumnIndex(BATCH_COLUMN_ID));
    Store("IPC1001").refuse("alarmtest");
    QString opened;
    QStringList results;
    WhenModal([&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        auto *list = dialog->findChild<QComboBox *>("comboBox");
        auto *result = dialog->findChild<QLabel *>("label_result");
        list->setCurrentIndex(3);  // Human
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        results << result->text();
        Store("IPC1001").refuse("alarmtest", false);
        list->setCurrentIndex(0);  // Motion
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        results << result->text();
        QTest::mouseClick(dialog->findChild<QAbstractButton *>("Close"), Qt::LeftButton);
    });
    alarmTest->trigger();
    VS_TRY_COMPARE(opened, QString("QVexAlarmTestDialog"));
    QCOMPARE(CommandsOf(Store("IPC1001"), "alarmtest"),
             std::vector<std::string>({"alarmtest -act set -alarmtype 13 -filter 0",
                                       "alarmtest -act set -alarmtype 1 -filter 0"}));
    QVERIFY(CommandsOf(Store("IPC1002"), "alarmtest").empty());
    QCOMPARE(results, QStringList({"Alarm simulation failed", "Alarm simulation sent"}));
}

// "Set IP" from the tool bar with the NVR rows checked: the NVR gets its address datagram,
// and since an NVR never confirms it, the row says the change was sent.
void MainWindowFeaturesLanTest::nvrAddressFromTheToolBar() {
    auto *nvrs = window_->findChild<QVexBatchTableWidget *>("tableWidget_seekNVR");
    QVERIFY(nvrs != nullptr);
    window_->findChild<QComboBox *>("comboBox_Devicetype")->setCurrentIndex(1);
    // A search right after the window's first one is held back: search again, as the
    // installer does, until the NVR is listed.
    auto *search = window_->findChild<QPushButton *>("SearchButton");
    QVERIFY(search != nullptr);
    QVERIFY(QTest::qWaitFor([&] {
        if (nvrs->rowCount() == 0)
            QTest::mouseClick(search, Qt::LeftButton);
        return QTest::qWaitFor([&] { return nvrs->rowCount() == 1; }, 1500);
    }, kEventLimitMs));
    CheckEveryRow(*nvrs);
    // The wire as the NVR's network sees it, primed with a datagram the fake NVR ignores.
    LanCapture capture(site_->lan.lan, "lan0", "udp dst port 10000");
    QVERIFY2(capture.capturing(), qPrintable(capture.error()));
    const QByteArray probe = "capture probe";
    QVERIFY(capture.prime([&] { SendUdpProbe(NvrSite::kGroup, NvrSite::kPort, probe); }, probe));
    QString opened;
    WhenModal([&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        TypeAddressAndConfirm(dialog, "10.9.0.30", "255.255.255.0", "10.9.0.1");
    });
    QTest::mouseClick(window_->findChild<QPushButton *>("pushButton_SetIP"), Qt::LeftButton);
    VS_TRY_COMPARE(opened, QString("QVexIPSetDialog"));

    const std::string datagram = std::string("METHOD ID=") + kNvrId + "#CMD=SETIP#PARAM=10.9.0.30,255.255.255.0,10.9.0.1#";
    VS_TRY_COMPARE(site_->nvrs.text_commands(kNvrId), std::vector<std::string>{datagram});
    const auto isSetIp = [&](const CapturedDatagram &d) { return d.payload == QByteArray::fromStdString(datagram); };
    QVERIFY(capture.waitFor(
        [&](const QVector<CapturedDatagram> &seen) { return std::any_of(seen.begin(), seen.end(), isSetIp); }));
    const QVector<CapturedDatagram> wire = capture.stop();
    QCOMPARE(std::count_if(wire.begin(), wire.end(), isSetIp), 1L);
    const CapturedDatagram sent = *std::find_if(wire.begin(), wire.end(), isSetIp);
    QCOMPARE(sent.src, QString(GuiLan::kPcAddress));
    QCOMPARE(sent.srcPort, 15022);
    QCOMPARE(sent.dst, QString(NvrSite::kGroup));
    QCOMPARE(sent.dstPort, 10000);
    VS_TRY_COMPARE(RowCellText(*nvrs, kNvrId, BATCH_COLUMN_STATUS), QString("IP address change sent"));
    VS_TRY_VERIFY(LogRows(window_.get()).contains("IP address change sent(10.9.0.30)"));
    // The record keeps its address until a search finds the NVR at the new one.
    QCOMPARE(RowCellText(*nvrs, kNvrId, BATCH_COLUMN_IP), QString(kNvrIp));
    for (const DialogLanCamera &c : kCameras)
        QVERIFY(CommandsOf(*stores_.at(c.id), "ethcfg -act set").empty());  // the detail fetch lists
}

QTEST_MAIN(MainWindowFeaturesLanTest)
#include "main_window_features_lan_test.moc"
