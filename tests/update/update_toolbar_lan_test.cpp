// Firmware update as an installer does it, with the real SDK on the fake LAN: the cameras
// found by the main window's search are checked in the camera table, the tool bar's Update
// button is pressed, the file is chosen in the file dialog and confirmed; then the same for
// the NVRs in the NVR table. Each fake device's firmware face received the file whole, each
// status says so with the reboot mark, the count ended at 0, and no operation log line
// tells of a push; the table rows show the status.
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

#include "appglobal.h"
#include "tablemessages.h"
#include "devicestore.h"
#include "dialog_kit.h"
#include "gui_driver.h"
#include "lan_fixture.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "table_fixture.h"
#include "test_resources.h"
#include "try_checks.h"
#include "update_dialog_driver.h"
#include "vexseachtool.h"

using namespace vs::test;

namespace {

const std::vector<std::pair<std::string, std::string>> kCameras = {
    {"IPC1001", "192.168.1.21"}, {"IPC1002", "192.168.1.22"}, {"IPC1003", "192.168.1.23"}};
const std::vector<std::pair<std::string, std::string>> kNvrs = {{"NVR2001", "192.168.1.41"},
                                                                {"NVR2002", "192.168.1.42"}};

QByteArray Sha256(const QString &path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) ? hash.result().toHex() : QByteArray();
}

}  // namespace

class UpdateToolbarLanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordMetaTypes(); }

    void init() {
        VS_GUI_REQUIRE_NETNS();
        std::vector<FakeCamera> cameras;
        for (const auto &c : kCameras)
            cameras.push_back(FakeCamera::wired(c.first, c.second));
        std::vector<FakeNvr> nvrs;
        for (const auto &n : kNvrs)
            nvrs.push_back(FakeNvr::standard(n.first, n.second));
        site_ = std::make_unique<GuiLan>(cameras, nvrs);
        for (const auto &devices : {kCameras, kNvrs}) {
            for (const auto &d : devices) {
                faces_[d.first] = &site_->AddFirmwareFace(d.second, received_.path().toStdString());
                // About a second per push: the clocks of the cameras are set before it ends.
                faces_[d.first]->read_slowly(64 * 1024, 20);
            }
        }
        QFile file(files_.path() + "/IPC_V5.2.1.tgz");
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 48; ++i)
            file.write(QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).repeated(2048));
        file.close();
        firmware_ = file.fileName();
        resources_ = std::make_unique<TestResources>();
        QCOMPARE(g_SettingManage.Load(resources_->iniPath()), 0);
        QCOMPARE(InitGlobal(&site_->sdk), 0);
        log_ = std::make_unique<LogLineRecorder>();
        window_ = std::make_unique<VexSeachTool>(&site_->sdk);
        window_->show();
        window_->findChild<QLineEdit *>("lineEdit_username")->setText("admin");
        window_->findChild<QLineEdit *>("lineEdit_password")->setText("123456");
    }

    void cleanup() {
        if (window_)
            window_->StopWorkers();
        UninitGlobal();
        log_.reset();
        window_.reset();
        faces_.clear();
        site_.reset();
        resources_.reset();
    }

    void camerasThenNvrsFromTheToolBar();

private:
    // Checks every row of the table that the type selector shows (0 cameras, 1 NVRs),
    // presses Update, chooses the firmware file and confirms; returns what the update
    // dialog showed.
    UpdateRun UpdateFromToolBar(int type, const char *tableName, int rows) {
        window_->findChild<QComboBox *>("comboBox_Devicetype")->setCurrentIndex(type);
        auto *table = window_->findChild<QVexBatchTableWidget *>(tableName);
        UpdateRun run;
        if (!QTest::qWaitFor([&] { return table->rowCount() == rows; }, kEventLimitMs))
            return run;
        for (int row = 0; row < rows; ++row)
            SetRowChecked(*table, row, true);
        LastTextAtHide lastText(&run.lastText);
        WhenModal([&](QWidget *modal) {
            auto *files = qobject_cast<QFileDialog *>(modal);
            if (files == nullptr)
                return;
            ChooseFile(files, firmware_);
            WhenModalOf("QAffirmDialog", [](QWidget *question) {
                QTest::mouseClick(question->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
            });
            WhenModalOf("QVexBatchUpdateDialog", [&](QWidget *dialog) {
                run.opened = true;
                dialog->installEventFilter(&lastText);
                QObject::connect(dialog, &QObject::destroyed, [&run] { ++run.destroyed; });
            });
        });
        QTest::mouseClick(window_->findChild<QPushButton *>("pushButton_Update"), Qt::LeftButton);
        window_->WaitForDeviceCommands();
        return run;
    }

    // Each device received the whole file; its stored record and its row's status cell in
    // tableName say so.
    void CheckReceived(const std::vector<std::pair<std::string, std::string>> &devices, const char *tableName) {
        auto *table = window_->findChild<QVexBatchTableWidget *>(tableName);
        const QByteArray source = Sha256(firmware_);
        for (const auto &d : devices) {
            const std::vector<FirmwareFace::Transfer> got = faces_.at(d.first)->transfers();
            QCOMPARE(got.size(), size_t(1));
            QVERIFY(got.front().whole);
            QCOMPARE(Sha256(QString::fromStdString(got.front().path)), source);
            const tVBatchInformation stored = StoredDevice(QString::fromStdString(d.first));
            QCOMPARE(stored.sStatus, kUpdateSuccess);
            QCOMPARE(stored.nRebooting, 1);
            const int row = RowIds(*table).indexOf(QString::fromStdString(d.first));
            VS_TRY_COMPARE(CellText(*table, row, BATCH_COLUMN_STATUS), kUpdateSuccess);
        }
    }

    QTemporaryDir files_;
    QTemporaryDir received_;
    QString firmware_;
    std::unique_ptr<GuiLan> site_;
    std::map<std::string, FirmwareFace *> faces_;
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<LogLineRecorder> log_;
    std::unique_ptr<VexSeachTool> window_;
};

void UpdateToolbarLanTest::camerasThenNvrsFromTheToolBar() {
    const UpdateRun cameras = UpdateFromToolBar(0, "tableWidget_seekIPC", 3);
    QVERIFY(cameras.opened);
    QCOMPARE(cameras.destroyed, 1);
    QCOMPARE(cameras.lastText, CountText(0));
    CheckReceived(kCameras, "tableWidget_seekIPC");

    const UpdateRun nvrs = UpdateFromToolBar(1, "tableWidget_seekNVR", 2);
    QVERIFY(nvrs.opened);
    QCOMPARE(nvrs.destroyed, 1);
    QCOMPARE(nvrs.lastText, CountText(0));
    CheckReceived(kNvrs, "tableWidget_seekNVR");

    for (const QString &line : log_->lines())
        QVERIFY2(!line.contains("File transfer"), qPrintable(line));
    QCOMPARE(g_SettingManage.GetValue(UPDATE_IPC).toString(), firmware_);
    QCOMPARE(g_SettingManage.GetValue(UPDATE_NVR).toString(), firmware_);
}

QTEST_MAIN(UpdateToolbarLanTest)
#include "update_toolbar_lan_test.moc"
