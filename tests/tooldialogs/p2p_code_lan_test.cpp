// The P2P code from end to end with the real SDK on the fake LAN: the device list's detail
// fetch asks the camera for its cloud identity, the stored record carries the P2P text,
// the camera's row in the device table shows it, and the row's P2P cell opens the dialog,
// whose code a reader decodes to the identifier.
#include <QPushButton>
#include <QtTest>

#include "dialog_kit.h"
#include "gui_driver.h"
#include "lan_fixture.h"
#include "qdevicelist.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "settings_store.h"
#include "tablemessages.h"
#include "test_resources.h"
#include "try_checks.h"
#include "zbar_reader.h"

using namespace vs::test;

namespace {

const char kId[] = "IPC1001";
const char kIp[] = "192.168.1.21";

// The square the dialog draws the code into, with the client area around it as the quiet
// zone.
const QRect kCodeArea(90, 80, 200, 200);

}  // namespace

class P2PCodeLanTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        VS_GUI_REQUIRE_NETNS();
        resources_ = std::make_unique<TestResources>();
        RegisterRecordMetaTypes();
        g_SettingManage.Load(resources_->iniPath());
        store_ = std::make_shared<SettingsStore>();
        FakeCamera camera = FakeCamera::wired(kId, kIp);
        camera.responder = store_;
        site_ = std::make_unique<GuiLan>(std::vector<FakeCamera>{camera}, std::vector<FakeNvr>{});
        tVBatchInformation found = DeviceRecord(kId, kIp, 0);
        found.nOffLinNumber = 0;
        runtime_ = std::make_unique<DialogRuntime>(&site_->sdk, QList<tVBatchInformation>{found});
        QVERIFY(runtime_->ok());
        tDeviceListTiming manual;  // the test runs the detail pass itself
        manual.heartFirstMs = -1;
        manual.infoFirstMs = -1;
        list_ = std::make_unique<QDeviceList>(&site_->sdk, nullptr, manual);
    }
    void cleanup() {
        list_.reset();
        runtime_.reset();
        site_.reset();
        resources_.reset();
    }

    void rowsP2PCellShowsWhatThePhoneReads_data();
    void rowsP2PCellShowsWhatThePhoneReads();

private:
    std::unique_ptr<TestResources> resources_;
    std::shared_ptr<SettingsStore> store_;
    std::unique_ptr<GuiLan> site_;
    std::unique_ptr<DialogRuntime> runtime_;
    std::unique_ptr<QDeviceList> list_;
};

// A camera of one cloud answers its own identifier; one on the cloud platform answers
// its product key and name, which make the identifier.
void P2PCodeLanTest::rowsP2PCellShowsWhatThePhoneReads_data() {
    QTest::addColumn<bool>("platform");
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QString>("p2pText");
    QTest::newRow("own cloud") << false << "ABC123" << "Device Online(ABC123)";
    QTest::newRow("cloud platform") << true << "a1B2c3@cam01" << "Device Online(a1B2c3@cam01)";
}

void P2PCodeLanTest::rowsP2PCellShowsWhatThePhoneReads() {
    QFETCH(bool, platform);
    QFETCH(QString, identifier);
    QFETCH(QString, p2pText);
    if (platform) {
        store_->setValue("aliconfcfg", "product_key", "a1B2c3");
        store_->setValue("aliconfcfg", "device_name", "cam01");
    } else {
        store_->refuse("aliconfcfg");
        store_->setValue("danalecfg", "danale_id", identifier.toStdString());
    }
    VsDeviceInfoCB(list_.get());
    const tVBatchInformation stored = StoredDevice(kId);
    QCOMPARE(stored.sP2PID, p2pText);

    QVexBatchTableWidget table;  // the program's own dialog factory
    table.SetTableType(0);
    table.resize(1400, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table, kEventLimitMs));
    BATCHTABLEMANAGE add;
    add.nCommand = TABLE_ADD_DEVICES;
    add.nTableType = 0;
    add.devices << stored;
    table.RecvCommand(add, 0);
    const int column = table.ColumnIndex(BATCH_COLUMN_P2P);
    QVERIFY(column >= 0);
    VS_TRY_VERIFY(table.rowCount() == 1 && table.cellWidget(0, column) != nullptr);
    QCOMPARE(table.item(0, table.ColumnIndex(BATCH_COLUMN_P2PID))->text(), p2pText);

    QString kind;
    QString read;
    WhenModal([&](QWidget *dialog) {
        kind = dialog->metaObject()->className();
        const QImage shot = SaveDialogScreenshot(dialog, "p2p_code_from_table_" + QString::number(platform));
        read = ZbarRead(CropForReading(shot, kCodeArea, 2, 20));
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::mouseClick(table.cellWidget(0, column)->findChild<QPushButton *>(), Qt::LeftButton);
    QCOMPARE(kind, QString("QVexP2PCodeDialog"));
    QCOMPARE(read, identifier);
}

QTEST_MAIN(P2PCodeLanTest)
#include "p2p_code_lan_test.moc"
