// Settings dialogs as the installer reaches them: the real main window over the real SDK
// finds the fake cameras of the test LAN, both camera rows are checked, the Tool menu (for
// the IP dialog the tool bar's Set IP button) opens the switch, IP and sound alarm dialogs,
// and each camera's settings store receives exactly the command; the status column of each
// row and the log table then read as the dialog reports them, a refusing camera with the
// failure texts.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

#include "appevents.h"
#include "appglobal.h"
#include "dialog_lan.h"
#include "gui_driver.h"
#include "main_window_driver.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "window_lookup.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"

using namespace vs::test;

namespace {

const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}};

// The commands of a camera's store that contain part, one a line, so that a comparison
// prints both sides. The window's own detail fetch queries the cameras ("-act list") while
// a test runs, more slowly on a loaded machine: a test picks out the commands it caused.
QString Received(const SettingsStore &store, const std::string &part) {
    QStringList lines;
    for (const std::string &command : store.commands())
        if (command.find(part) != std::string::npos)
            lines << QString::fromStdString(command);
    return lines.join('\n');
}

QString Lines(const std::vector<std::string> &commands) {
    QStringList lines;
    for (const std::string &command : commands)
        lines << QString::fromStdString(command);
    return lines.join('\n');
}

}  // namespace

class MainWindowDialogsLanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordMetaTypes(); }

    void init() {
        VS_GUI_REQUIRE_NETNS();
        site_ = std::make_unique<GuiLan>(CamerasWithStores(kCameras, &stores_), std::vector<FakeNvr>{});
        resources_ = std::make_unique<TestResources>(QVariantMap{{"BASIC_CUSTOMIZATION", "1"}});
        QCOMPARE(g_SettingManage.Load(resources_->iniPath()), 0);
        QCOMPARE(InitGlobal(&site_->sdk), 0);
        window_ = std::make_unique<VexSeachTool>(&site_->sdk);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kEventLimitMs));
        cameras_ = window_->findChild<QVexBatchTableWidget *>("tableWidget_seekIPC");
        QVERIFY(cameras_ != nullptr);
        // The first search, started by the window itself, brings both cameras into the table.
        VS_TRY_COMPARE(cameras_->rowCount(), 2);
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

    // One table over the three switch dialogs of the Tool menu (PTZ's entry shows with the
    // extended customisation, which the test INI sets); one camera may refuse the change.
    void switchFromTheToolMenu_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("dialogClass");
        QTest::addColumn<QString>("word");  // the configuration the command changes, and its key
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("success");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("refusing");  // the camera answering "[Error]", "" none
        QTest::newRow("DHCP, both confirm") << "Set DHCP" << "QVexDHCPDialog" << "ethcfg" << "ethdhcp"
                                            << "ethcfg -act set -ethdhcp 1" << "Modified DHCP successfully"
                                            << "Modified DHCP failure" << "";
        QTest::newRow("IP adaptation, the second refuses")
            << "Set Ip Adaptive" << "QVexIPAdaptiveDialog" << "ethcfg" << "ipadaen" << "ethcfg -act set -ipadaen 1"
            << "Modify IP adaptive success" << "Modify IP adaptive failure" << "IPC1002";
        QTest::newRow("PTZ, the first refuses") << "PTZ Customization" << "QVexPTZDialog" << "devappopt" << "ptz"
                                                << "devappopt -act set -ptz 1" << "set PTZ settings successfully"
                                                << "Failed to set PTZ settings" << "IPC1001";
    }

    void switchFromTheToolMenu() {
        QFETCH(QString, entry);
        QFETCH(QString, dialogClass);
        QFETCH(QString, word);
        QFETCH(QString, key);
        QFETCH(QString, command);
        QFETCH(QString, success);
        QFETCH(QString, failure);
        QFETCH(QString, refusing);
        for (const DialogLanCamera &c : kCameras) {
            stores_.at(c.id)->setValue(word.toStdString(), key.toStdString(), "0");
            stores_.at(c.id)->refuse(word.toStdString(), refusing.toStdString() == c.id);
            stores_.at(c.id)->clearCommands();
        }
        CheckEveryRow(*cameras_);

        QString opened;
        ChooseFromToolMenu(window_.get(), entry, [&](QWidget *dialog) {
            opened = dialog->metaObject()->className();
            QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_Open"), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
        });
        VS_TRY_COMPARE(opened, dialogClass);

        for (const DialogLanCamera &c : kCameras) {
            const QString id = QString::fromStdString(c.id);
            const QString text = id == refusing ? failure : success;
            VS_TRY_VERIFY(!Received(*stores_.at(c.id), "-act set").isEmpty());
            QCOMPARE(Received(*stores_.at(c.id), "-act set"), command);
            QCOMPARE(stores_.at(c.id)->value(word.toStdString(), key.toStdString()),
                     std::string(id == refusing ? "0" : "1"));
            VS_TRY_COMPARE(RowCellText(*cameras_, id, BATCH_COLUMN_STATUS), text);
            VS_TRY_VERIFY(LogRows(window_.get()).contains(text + "(" + QString::fromStdString(c.ip) + ")"));
        }
    }

    // The IP settings dialog from the tool bar's Set IP button: the checked cameras are
    // numbered from the typed address in the table's row order, each with the DHCP and IP
    // adaptation switches the form shows for the first one.
    void ipSetFromTheToolBar() {
        const QStringList order = RowDeviceIds(*cameras_);
        // The form takes its switches from the first record: wait for the detail fetch.
        VS_TRY_VERIFY(StoredDevice(order.first()).nDHCP != -1 && StoredDevice(order.first()).nIPAdaptive != -1);
        const tVBatchInformation first = StoredDevice(order.first());
        for (const DialogLanCamera &c : kCameras)
            stores_.at(c.id)->clearCommands();
        CheckEveryRow(*cameras_);

        QString opened;
        WhenModal([&](QWidget *dialog) {
            opened = dialog->metaObject()->className();
            TypeAddressAndConfirm(dialog, "10.9.0.20", "255.255.255.0", "10.9.0.1");
        });
        QTest::mouseClick(window_->findChild<QPushButton *>("pushButton_SetIP"), Qt::LeftButton);
        VS_TRY_COMPARE(opened, QString("QVexIPSetDialog"));

        const std::string switches = " -ethdhcp " + std::to_string(first.nDHCP == 1 ? 1 : 0) + " -ipadaen " +
                                     std::to_string(first.nIPAdaptive == 1 ? 1 : 0);
        for (int i = 0; i < order.size(); ++i) {
            const std::string id = order.at(i).toStdString();
            const std::string ip = "10.9.0." + std::to_string(20 + i);
            VS_TRY_VERIFY(!Received(*stores_.at(id), "-act set").isEmpty());
            QCOMPARE(Received(*stores_.at(id), "-act set"),
                     QString::fromStdString("ethcfg -act set -ethip " + ip + " -ethmask 255.255.255.0 -ethgw 10.9.0.1" +
                                            switches));
        }
    }

    // The sound alarm from the Tool menu: the opener asks the first checked camera whether it
    // has the alarm, the dialog reads it again, and "Open" with "Barking" goes to both; the
    // second camera refuses the write.
    void soundAlarmFromTheToolMenu() {
        const QStringList order = RowDeviceIds(*cameras_);
        for (const DialogLanCamera &c : kCameras) {
            stores_.at(c.id)->setValue("audioalarmcfg", "enable", "0");
            stores_.at(c.id)->refuse("audioalarmcfg", c.id == order.last().toStdString());
            stores_.at(c.id)->clearCommands();
        }
        CheckEveryRow(*cameras_);

        QString opened;
        ChooseFromToolMenu(window_.get(), "Sound Alarm", [&](QWidget *dialog) {
            opened = dialog->metaObject()->className();
            QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_open"), Qt::LeftButton);
            dialog->findChild<QComboBox *>("comboBox")->setCurrentIndex(1);
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_apply"), Qt::LeftButton);
        });
        VS_TRY_COMPARE(opened, QString("QVexSoundLightDialog"));

        const std::string set = "audioalarmcfg -act set -enable 1 -type 1";
        const std::string first = order.first().toStdString();
        const std::string second = order.last().toStdString();
        VS_TRY_VERIFY(!Received(*stores_.at(second), "audioalarmcfg").isEmpty());
        QCOMPARE(Received(*stores_.at(first), "audioalarmcfg"),
                 Lines({"audioalarmcfg -act list", "audioalarmcfg -act list", set}));
        QCOMPARE(Received(*stores_.at(second), "audioalarmcfg"), QString::fromStdString(set));
        QCOMPARE(stores_.at(first)->value("audioalarmcfg", "type"), std::string("1"));
        QCOMPARE(stores_.at(second)->value("audioalarmcfg", "enable"), std::string("0"));
        for (const QString &id : order) {
            const bool refused = id == order.last();
            const QString text = refused ? "Modified Sound Alarm failure" : "Modified Sound Alarm successfully";
            const std::string ip = std::find_if(kCameras.begin(), kCameras.end(), [&](const DialogLanCamera &c) {
                                       return c.id == id.toStdString();
                                   })->ip;
            VS_TRY_COMPARE(RowCellText(*cameras_, id, BATCH_COLUMN_STATUS), text);
            VS_TRY_VERIFY(LogRows(window_.get()).contains(text + "(" + QString::fromStdString(ip) + ")"));
        }
    }

private:
    std::map<std::string, std::shared_ptr<SettingsStore>> stores_;
    std::unique_ptr<GuiLan> site_;
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<VexSeachTool> window_;
    QVexBatchTableWidget *cameras_ = nullptr;
};

QTEST_MAIN(MainWindowDialogsLanTest)
#include "main_window_dialogs_lan_test.moc"
