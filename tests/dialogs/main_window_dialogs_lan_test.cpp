// The switch dialogs as the installer reaches them: the real main window over the real SDK
// finds the fake cameras of the test LAN, both camera rows are checked, the Tool menu opens
// the dialog, and each camera's settings store receives exactly the command; the status
// column of each row and the log table then read as the dialog reports them.
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <map>
#include <memory>

#include "appevents.h"
#include "appglobal.h"
#include "dialog_lan.h"
#include "gui_driver.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "qvexlogtablewidget.h"
#include "test_resources.h"
#include "vexseachtool.h"

using namespace vs::test;

namespace {

const std::vector<DialogLanCamera> kCameras = {{"IPC1001", "192.168.1.21", 0}, {"IPC1002", "192.168.1.22", 4}};

// The text of the table cell in the row holding the device, in the given column.
QString CellText(const QVexBatchTableWidget &table, const QString &deviceId, eBatchTableType column) {
    const int idColumn = table.ColumnIndex(BATCH_COLUMN_ID);
    const int wanted = table.ColumnIndex(column);
    for (int row = 0; row < table.rowCount(); ++row) {
        const QTableWidgetItem *id = table.item(row, idColumn);
        if (id != nullptr && id->text() == deviceId) {
            const QTableWidgetItem *cell = table.item(row, wanted);
            return cell != nullptr ? cell->text() : QString();
        }
    }
    return QString();
}

// The texts of the log table's Log column, newest first.
QStringList LogTexts(const QTableWidget &log) {
    QStringList texts;
    for (int row = 0; row < log.rowCount(); ++row)
        texts << (log.item(row, 1) != nullptr ? log.item(row, 1)->text() : QString());
    return texts;
}

}  // namespace

class MainWindowDialogsLanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordMetaTypes(); }

    void init() {
        VS_GUI_REQUIRE_NETNS();
        site_ = std::make_unique<GuiLan>(CamerasWithStores(kCameras, &stores_), std::vector<FakeNvr>{});
        resources_ = std::make_unique<TestResources>();
        QCOMPARE(g_SettingManage.Load(resources_->iniPath()), 0);
        QCOMPARE(InitGlobal(&site_->sdk), 0);
        window_ = std::make_unique<VexSeachTool>(&site_->sdk);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        cameras_ = window_->findChild<QVexBatchTableWidget *>("tableWidget_seekIPC");
        QVERIFY(cameras_ != nullptr);
        // The first search, started by the window itself, brings both cameras into the table.
        QTRY_COMPARE_WITH_TIMEOUT(cameras_->rowCount(), 2, 20000);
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

    void dhcpFromTheToolMenu() {
        for (const DialogLanCamera &c : kCameras)
            stores_.at(c.id)->clearCommands();
        const int checkColumn = cameras_->ColumnIndex(BATCH_COLUMN_CHECK);
        for (int row = 0; row < cameras_->rowCount(); ++row)
            QTest::mouseClick(cameras_->cellWidget(row, checkColumn)->findChild<QCheckBox *>("Checked"),
                              Qt::LeftButton);

        bool dialogSeen = false;
        WhenPopup([&](QWidget *menu) {
            auto *qmenu = qobject_cast<QMenu *>(menu);
            QVERIFY(qmenu != nullptr);
            for (QAction *action : qmenu->actions()) {
                if (action->text() == "Set DHCP") {
                    WhenModal([&](QWidget *dialog) {
                        dialogSeen = true;
                        QCOMPARE(dialog->metaObject()->className(), "QVexDHCPDialog");
                        QTest::mouseClick(dialog->findChild<QRadioButton *>("radioButton_Open"), Qt::LeftButton);
                        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
                    });
                    qmenu->setActiveAction(action);
                    QTest::keyClick(qmenu, Qt::Key_Return);
                    return;
                }
            }
            QFAIL("no Set DHCP in the Tool menu");
        });
        QTest::mouseClick(window_->findChild<QPushButton *>("pushButton_Tool"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialogSeen, 10000);

        auto *log = window_->findChild<QVexLogTableWidget *>("LogtableWidget");
        for (const DialogLanCamera &c : kCameras) {
            const QString id = QString::fromStdString(c.id);
            const QString ip = QString::fromStdString(c.ip);
            QTRY_VERIFY_WITH_TIMEOUT(!stores_.at(c.id)->commands().empty(), 10000);
            QCOMPARE(stores_.at(c.id)->commands(), std::vector<std::string>{"ethcfg -act set -ethdhcp 1"});
            QTRY_COMPARE_WITH_TIMEOUT(CellText(*cameras_, id, BATCH_COLUMN_STATUS), QString("Modified DHCP successfully"),
                                      10000);
            QTRY_VERIFY_WITH_TIMEOUT(LogTexts(*log).contains("Modified DHCP successfully(" + ip + ")"), 10000);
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
