// The main window over the fake SDK, under a window manager: the branding per
// customisation, maximised at start and restored to 80 % of the screen, close and language
// questions ending the event loop with 0 and the restart code, the controls per search type,
// the Tool button, the log toggle, the first search, and screenshots with pixel samples.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QtTest>

#include <memory>

#include "appevents.h"
#include "batchcolumns.h"
#include "devicestore.h"
#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "qvexlogtablewidget.h"
#include "screenshots.h"
#include "scripted_app_sdk.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"
#include "window_lookup.h"
#include "window_manager.h"

using namespace vs::test;

namespace {

const char *const kSuite = "mainwindow";

// The 30 controls that only cameras may use.
const char *const kCameraOnly[] = {
    "pushButton_Video", "pushButton_maintenance", "pushButton_Apply_IP", "pushButton_Apply_OSD",
    "checkBox_ChannelName", "radioButton_ChannelName_LeftTop", "radioButton_ChannelName_RightTop",
    "radioButton_ChannelName_LeftBottom", "radioButton_ChannelName_RightBottom", "lineEdit_OSD",
    "pushButton_Apply_BPS", "checkBox_BPS", "radioButton_BPS_LeftTop", "radioButton_BPS_RightTop",
    "radioButton_BPS_LeftBottom", "radioButton_BPS_RightBottom", "pushButton_Apply_Time", "checkBox_Time",
    "radioButton_Time_LeftTop", "radioButton_Time_RightTop", "radioButton_Time_LeftBottom",
    "radioButton_Time_RightBottom", "lineEdit_DeviceType", "lineEdit_DeviceName", "pushButton_Apply_Device",
    "radioButton_HDetect_Close", "radioButton_HDetect_Open", "radioButton_HF_Detect_Close",
    "radioButton_HF_Detect_Open", "pushButton_Apply_Human"};
// Controls that keep their state for every search type.
const char *const kAlwaysOn[] = {"pushButton_SetIP", "pushButton_Update", "pushButton_Factory", "pushButton_restart",
                                 "pushButton_ListStyle", "pushButton_Tool", "SearchButton", "lineEdit_IP",
                                 "lineEdit_mask", "lineEdit_gateway", "comboBox_Devicetype"};

void Click(QWidget *window, const char *name) { QTest::mouseClick(Find<QPushButton>(window, name), Qt::LeftButton); }

// Answers the confirm box that shows up next with OK or Cancel, after a screenshot of it
// when named.
void AnswerNextQuestion(bool ok, QString *asked = nullptr, const QString &screenshot = QString()) {
    WhenModal([ok, asked, screenshot](QWidget *dialog) {
        if (asked != nullptr)
            *asked = dialog->findChild<QLabel *>("label_tipmsg")->text();
        if (!screenshot.isEmpty())
            SaveScreenshot(dialog, kSuite, screenshot);
        QTest::mouseClick(dialog->findChild<QPushButton *>(ok ? "pushButton_OK" : "pushButton_Cancel"),
                          Qt::LeftButton);
    });
}

// Runs the application's event loop, as main does, until something ends it with
// QCoreApplication::exit (or quit), and returns its code. When nothing does, the loop ends
// with 42 shortly after cue has run and the events it caused are handled; a zero-time
// fallback could fire in the very pass that carries the cue's own exit (the device tables'
// timers make that pass longer) and overwrite its code. (Only the application's loop clears
// the quit request for the loops that run after it, the dialogs' included.)
int RunLoopAfter(std::function<void()> cue) {
    QTimer fallback;  // gone with this call, so it cannot end a later loop
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(42); });
    QTimer::singleShot(0, [cue, &fallback] {
        cue();
        fallback.start(50);
    });
    return QCoreApplication::exec();
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        RegisterRecordMetaTypes();
        QVERIFY(QApplication::primaryScreen()->geometry().size() == QSize(1920, 1080));
        manager_ = std::make_unique<WindowManager>();
        QVERIFY(manager_->running());
    }

    void cleanup() {
        window_.reset();
        app_.reset();
    }

    void branding_data() {
        QTest::addColumn<QString>("customization");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("toolMenu");
        const QStringList six = {"Set DHCP", "Set Ip Adaptive", "Set Audio", "Sync Time", "Set User", "Sound Alarm"};
        QTest::newRow("standard") << "0" << "Search Tool V2.0.0" << ":/VexSeachTool/Vex_ico.ico"
                                  << ":/VexSeachTool/Vex_ico.ico" << "telos" << six;
        QTest::newRow("extended") << "1" << "Search Tool V2.0.0" << ":/VexSeachTool/Vex_ico.ico"
                                  << ":/VexSeachTool/Vex_ico.ico" << "telos" << six + QStringList{"PTZ Customization"};
        QTest::newRow("Pemora") << "2" << "Pemora high-tech amber sky series configuration tools V2.0.0"
                                << ":/VexSeachTool/logo_pemo.png" << ":/VexSeachTool/logo_pemo.ico" << "415263" << six;
        QTest::newRow("Telmaro") << "3" << "Telmaro Search Tool V2.0.0" << ":/VexSeachTool/TB_48x48.png"
                                 << ":/VexSeachTool/TB.ico" << "telos" << six;
        QTest::newRow("not a number") << "x" << "Search Tool V2.0.0" << ":/VexSeachTool/Vex_ico.ico"
                                      << ":/VexSeachTool/Vex_ico.ico" << "telos" << six;
    }

    void branding() {
        QFETCH(QString, customization);
        QFETCH(QString, title);
        QFETCH(QString, logo);
        QFETCH(QString, icon);
        QFETCH(QString, code);
        QFETCH(QStringList, toolMenu);
        Open({{"BASIC_CUSTOMIZATION", customization}});
        QCOMPARE(Find<QLabel>(window_.get(), "label_tip")->text(), title);
        const QImage shown = Find<QLabel>(window_.get(), "label_logo")->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown, QPixmap(logo).toImage());
        QCOMPARE(VexAppIcon(g_SettingManage.GetValue(BASIC_CUSTOMIZATION).toInt()), icon);
        QVERIFY(!QIcon(icon).pixmap(48, 48).isNull());
        QCOMPARE(Find<QLineEdit>(window_.get(), "lineEdit_password")->text(), code);

        QStringList entries;
        WhenPopup([&entries](QWidget *popup) {
            for (QAction *action : qobject_cast<QMenu *>(popup)->actions())
                entries << action->text();
            popup->close();
        });
        Click(window_.get(), "pushButton_Tool");
        QCOMPARE(entries, toolMenu);
        if (customization == "2" || customization == "3")
            SaveScreenshot(window_.get(), kSuite, "customization_" + customization);
    }

    // At start the window is maximised; the Max button restores it to 80 % of the screen
    // (integer arithmetic) and maximises it again, its checked state following.
    void maximiseAndRestore() {
        Open();
        VS_TRY_VERIFY(window_->isMaximized());
        VS_TRY_COMPARE(window_->size(), QSize(1920, 1080));
        auto *max = Find<QPushButton>(window_.get(), "pushButton_Max");
        QVERIFY(max->isChecked());
        const QImage maximised = SaveScreenshot(window_.get(), kSuite, "maximised");
        CheckBands(maximised);

        Click(window_.get(), "pushButton_Max");
        VS_TRY_VERIFY(!window_->isMaximized());
        VS_TRY_COMPARE(window_->size(), QSize(1536, 864));
        QVERIFY(!max->isChecked());
        CheckBands(SaveScreenshot(window_.get(), kSuite, "restored"));

        Click(window_.get(), "pushButton_Max");
        VS_TRY_VERIFY(window_->isMaximized());
        VS_TRY_COMPARE(window_->size(), QSize(1920, 1080));
        QVERIFY(max->isChecked());
    }

    void closeAsksFirst() {
        Open();
        QString asked;
        AnswerNextQuestion(false, &asked);
        QCOMPARE(RunLoopAfter([this] { Click(window_.get(), "pushButton_Close"); }), 42);
        QCOMPARE(asked, QString("Determine system shutdown?"));
        QVERIFY(window_->isVisible());

        AnswerNextQuestion(true);
        QCOMPARE(RunLoopAfter([this] { Click(window_.get(), "pushButton_Close"); }), 0);
    }

    // The stored language selects its entry without a question; choosing the other one
    // stores it at once and asks; confirming ends the loop with the restart code.
    void languageSwitch() {
        Open({{"BASIC_LANGUAGE", "1"}});
        auto *language = Find<QComboBox>(window_.get(), "comboBox_Language");
        QCOMPARE(language->currentIndex(), 1);

        QString asked;
        AnswerNextQuestion(false, &asked, "restart_question");
        QCOMPARE(RunLoopAfter([language] { language->setCurrentIndex(0); }), 42);
        QVERIFY(asked.startsWith("Modify the language successfully, restart the program"));
        QCOMPARE(QSettings(app_->resources.iniPath(), QSettings::IniFormat).value("VSearchTool/BASIC_LANGUAGE").toString(),
                 QString("0"));
        QVERIFY(window_->isVisible());

        AnswerNextQuestion(true);
        QCOMPARE(RunLoopAfter([language] { language->setCurrentIndex(1); }), kRestartExitCode);
        QVERIFY(window_->isHidden());
        QCOMPARE(QSettings(app_->resources.iniPath(), QSettings::IniFormat).value("VSearchTool/BASIC_LANGUAGE").toString(),
                 QString("1"));
    }

    void quitModes() {
        Open();
        QCOMPARE(RunLoopAfter([this] { QCOMPARE(window_->Quit(2), 0); }), 42);
        QVERIFY(window_->isVisible());
        QCOMPARE(RunLoopAfter([this] { window_->Quit(1); }), kRestartExitCode);
        QVERIFY(window_->isHidden());
    }

    void controlsPerSearchType_data() {
        QTest::addColumn<QString>("customization");
        QTest::addColumn<QList<int>>("types");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QList<bool>>("cameraControls");
        QTest::newRow("standard") << "0" << QList<int>{1, 0, 2} << QStringList{"", "telos", "telos"}
                                  << QList<bool>{false, true, false};
        QTest::newRow("Pemora") << "2" << QList<int>{2, 1, 0} << QStringList{"415263", "", "415263"}
                                << QList<bool>{false, false, true};
    }

    void controlsPerSearchType() {
        QFETCH(QString, customization);
        QFETCH(QList<int>, types);
        QFETCH(QStringList, codes);
        QFETCH(QList<bool>, cameraControls);
        Open({{"BASIC_CUSTOMIZATION", customization}});
        auto *type = Find<QComboBox>(window_.get(), "comboBox_Devicetype");
        auto *code = Find<QLineEdit>(window_.get(), "lineEdit_password");
        for (int i = 0; i < types.size(); ++i) {
            code->setText("typed");
            type->setCurrentIndex(types[i]);
            QCOMPARE(code->text(), codes[i]);
            for (const char *name : kCameraOnly)
                QVERIFY2(Find(window_.get(), name)->isEnabled() == cameraControls[i], name);
            for (const char *name : kAlwaysOn)
                QVERIFY2(Find(window_.get(), name)->isEnabled(), name);
        }
    }

    void toolButtonTips() {
        Open();
        auto *type = Find<QComboBox>(window_.get(), "comboBox_Devicetype");
        for (const auto &c : {qMakePair(1, QString("NVR does not support this function")),
                              qMakePair(2, QString("ONVIF does not support this function"))}) {
            type->setCurrentIndex(c.first);
            QString shown;
            WhenModal([&shown](QWidget *tip) {
                shown = tip->findChild<QLabel *>("label_tipmsg")->text();
                QTest::mouseClick(tip->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
            });
            Click(window_.get(), "pushButton_Tool");
            QVERIFY2(shown.startsWith(c.second), qPrintable(QString("%1: %2").arg(c.first).arg(shown)));
            QVERIFY(QApplication::activePopupWidget() == nullptr);
        }
    }

    void zoomTogglesTheLog() {
        Open();
        auto *log = Find(window_.get(), "LogtableWidget");
        auto *zoom = Find<QPushButton>(window_.get(), "pushButton_zoom");
        QVERIFY(log->isHidden());
        QCOMPARE(zoom->text(), QString("Show"));
        Click(window_.get(), "pushButton_zoom");
        QVERIFY(log->isVisible());
        QCOMPARE(zoom->text(), QString("Hide"));
        SaveScreenshot(window_.get(), kSuite, "log_shown");
        Click(window_.get(), "pushButton_zoom");
        QVERIFY(log->isHidden());
        QCOMPARE(zoom->text(), QString("Show"));
    }

    // The first camera search starts on its own once the event loop runs.
    void firstSearch() {
        Open();
        VS_TRY_COMPARE(app_->sdk.Calls("SearchStart").size(), 1);
        QCOMPARE(app_->sdk.Calls("SearchStart").at(0).detail, QString("0"));
        QCOMPARE(Find<QComboBox>(window_.get(), "comboBox_interval")->currentIndex(), 1);
        QVERIFY(!Find<QCheckBox>(window_.get(), "checkBox_Auto_Search")->isChecked());
    }

    // The form holds the program's own tables: the three device tables with their types,
    // the camera table showing the columns the default settings switch on, in id order, and
    // the log table with its two columns.
    void tablesOfTheForm() {
        Open();
        const char *const names[] = {"tableWidget_seekIPC", "tableWidget_seekNVR", "tableWidget_seekONVIF"};
        for (int type = 0; type < 3; ++type) {
            auto *table = Find<QVexBatchTableWidget>(window_.get(), names[type]);
            QVERIFY(table != nullptr);
            QCOMPARE(table->TableType(), type);
        }
        auto *cameras = Find<QVexBatchTableWidget>(window_.get(), "tableWidget_seekIPC");
        const QMap<eBatchTableType, int> shown = ReadTableHead();
        int position = 0;
        for (int id = 0; id < BATCH_COLUMN_COUNT; ++id) {
            const auto column = static_cast<eBatchTableType>(id);
            const int expected = shown.value(column, 0) == 1 ? position++ : -1;
            QVERIFY2(cameras->ColumnIndex(column) == expected, BatchColumnName(column));
        }
        QCOMPARE(cameras->columnCount(), position);
        QVERIFY(position > 5);
        auto *log = Find<QVexLogTableWidget>(window_.get(), "LogtableWidget");
        QVERIFY(log != nullptr);
        QCOMPARE(log->columnCount(), 2);
    }

    // The tool bar's check box shows its whole text in the fonts the program runs with here,
    // in both languages (at the width it was first drawn with it read "Auto Searc").
    void toolBarCheckBoxTextFits_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << "1";
        QTest::newRow("Chinese") << "0";
    }
    void toolBarCheckBoxTextFits() {
        QFETCH(QString, language);
        Open({{"BASIC_LANGUAGE", language}});
        for (QCheckBox *box : Find(window_.get(), "frame_3")->findChildren<QCheckBox *>()) {
            // the size hint holds the indicator, the spacing and the text
            QVERIFY2(box->sizeHint().width() <= box->width(),
                     qPrintable(QString("%1: %2 > %3").arg(box->text()).arg(box->sizeHint().width()).arg(box->width())));
        }
    }

    // The side panel's corner choices and device labels show their whole translated text.
    void sidePanelCornerTextsFit_data() { toolBarCheckBoxTextFits_data(); }
    void sidePanelCornerTextsFit() {
        QFETCH(QString, language);
        Open({{"BASIC_LANGUAGE", language}});
        for (QRadioButton *radio : Find(window_.get(), "frame_current")->findChildren<QRadioButton *>()) {
            if (!radio->objectName().contains("Left") && !radio->objectName().contains("Right"))
                continue;
            QVERIFY2(radio->sizeHint().width() <= radio->width(),
                     qPrintable(QString("%1: %2 > %3").arg(radio->text()).arg(radio->sizeHint().width()).arg(radio->width())));
        }
        for (const char *name : {"label_DeviceType", "label_DeviceName"}) {
            auto *label = Find<QLabel>(window_.get(), name);
            QVERIFY2(label->sizeHint().width() <= label->width(),
                     qPrintable(QString("%1: %2 > %3").arg(label->text()).arg(label->sizeHint().width()).arg(label->width())));
        }
    }

    // Nothing overlaps and no text is cut at the sizes the window really has: maximised on a
    // 1920x1080 screen, at its first-start size (80 % of that) and on a 1366x768 screen, in
    // both languages, before and after the log table shows a line. Each screenshot checks
    // the form's layout (SaveScreenshot); a side panel wider than the window scrolls.
    void layoutFitsEverySize_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const char *language : {"en", "zh"})
            for (const QSize &size : {QSize(1920, 1080), QSize(1536, 864), QSize(1366, 768)})
                QTest::addRow("%s %dx%d", language, size.width(), size.height())
                    << QString(language) << size;
    }
    void layoutFitsEverySize() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        Open({{"BASIC_LANGUAGE", language == "zh" ? "0" : "1"}});
        VS_TRY_VERIFY(window_->isMaximized());
        if (size != QApplication::primaryScreen()->size()) {
            window_->showNormal();
            window_->setGeometry(QRect(QPoint(0, 0), size));
        }
        VS_TRY_COMPARE(window_->size(), size);
        const QString name = QString("layout_%1_%2x%3").arg(language).arg(size.width()).arg(size.height());
        // every group of the side panel can be brought into view, its bar covering none of it
        auto *side = Find<QScrollArea>(window_.get(), "scrollArea_side");
        const auto checkSidePanel = [&] {
            for (const char *buttonName : {"pushButton_Apply_IP", "pushButton_Apply_Human"}) {
                QWidget *button = Find(window_.get(), buttonName);
                side->ensureWidgetVisible(button, 0, 0);
                const QRect shown(button->mapTo(side->viewport(), QPoint(0, 0)), button->size());
                QVERIFY2(side->viewport()->rect().contains(shown), buttonName);
            }
        };
        SaveScreenshot(window_.get(), kSuite, name);
        checkSidePanel();

        Click(window_.get(), "pushButton_zoom");
        window_->RecvAddLog("", "Modify the OSD configuration successfully(192.168.100.200)");
        VS_TRY_COMPARE(LogRows(window_.get()).size(), 1);
        SaveScreenshot(window_.get(), kSuite, name + "_log");
        checkSidePanel();
    }

private:
    void Open(const QVariantMap &keys = {}) {
        app_ = std::make_unique<ScriptedStartUp>(keys);
        if (keys.value("BASIC_LANGUAGE") == "0")
            QVERIFY(app_->resources.InstallTranslation("zh"));
        QVERIFY(app_->settingsLoaded);
        QVERIFY(app_->runtime.ok());
        window_ = std::make_unique<VexSeachTool>(&app_->sdk);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kEventLimitMs));
    }

    // The green title bar 60 px high, the grey ground, the white tool bar.
    static void CheckBands(const QImage &grab) {
        VS_VERIFY_PIXEL(grab, 1005, 2, 54, 171, 76);
        VS_VERIFY_PIXEL(grab, grab.width() - 200, 30, 54, 171, 76);
        VS_VERIFY_PIXEL(grab, 990, 59, 54, 171, 76);
        VS_VERIFY_PIXEL(grab, 5, 60, 0xE5, 0xE6, 0xEC);
        VS_VERIFY_PIXEL(grab, 1400, 90, 255, 255, 255);
        VS_VERIFY_PIXEL(grab, 1400, 160, 255, 255, 255);
        VS_VERIFY_PIXEL(grab, 1400, 173, 0xE5, 0xE6, 0xEC);
    }

    std::unique_ptr<WindowManager> manager_;
    std::unique_ptr<ScriptedStartUp> app_;
    std::unique_ptr<VexSeachTool> window_;
};

QTEST_MAIN(MainWindowTest)
#include "mainwindow_test.moc"
