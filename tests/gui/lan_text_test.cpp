// Texts from the LAN in the main window, with the real SDK and the fake devices: markup in a
// camera's or an NVR's search answer shows as typed in the device tables, the side panel
// and the P2P code dialog, and an answer whose address is no dotted IPv4 address is
// refused with a log line and adds no row.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "appevents.h"
#include "appglobal.h"
#include "dialog_kit.h"
#include "gui_driver.h"
#include "lan_fixture.h"
#include "log_catcher.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "screenshots.h"
#include "shown_text.h"
#include "table_fixture.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"
#include "window_lookup.h"

using namespace vs::test;

namespace {

// The camera whose texts all carry markup, and what it answers.
const char kCameraId[] = "<b>IPC1001</b>";
const char kCameraIp[] = "192.168.1.21";
const char kCameraName[] = "<font color=red size=7>Gate</font>";
const char kCameraType[] = "<img src=\"Gate.png\">IPC";
const char kCameraVersion[] = "<a href=\"http://192.168.1.99/\">V5.2.1</a>";
const char kCameraMac[] = "<b>00-1A-2B-A8-01-15</b>";

const char kNvrId[] = "<font color=red size=7>NVR2001</font>";
const char kNvrIp[] = "192.168.1.31";
const char kNvrName[] = "<b>Hall</b>";
const char kNvrVersion[] = "<img src=\"Hall.png\">V3.4.0";

// One answer line that makes a device's answer no usable address.
struct BadLine {
    const char *id;
    const char *ip;  // where the device really is
    const char *key;
    const char *value;
    const char *refused;  // the part of the value the refusal names
};
const BadLine kBadCameras[] = {
    {"IPC1002", "192.168.1.22", "Device-IP:", "<font color=red size=7>192.168.1.99</font>",
     "<font color=red size=7>192.168.1.99</font>"},
    {"IPC1003", "192.168.1.23", "Device-SubMask:", "<b>255.255.255.0</b>", "<b>255.255.255.0</b>"},
    {"IPC1004", "192.168.1.24", "Device-GateWay:", "gateway", "gateway"},
    {"IPC1005", "192.168.1.25", "Device-WIFI-IP:", "<img src=\"x.png\">", "<img src=\"x.png\">"},
};
const BadLine kBadNvrs[] = {
    {"NVR2002", "192.168.1.32", "NVR-IP0:", "<b>192.168.1.32</b>,255.255.255.0,a,b", "<b>192.168.1.32</b>"},
    {"NVR2003", "192.168.1.33", "NVR-IP0:", "192.168.1.33,<a href=\"x\">255.255.255.0</a>,a,b",
     "<a href=\"x\">255.255.255.0</a>"},
};

std::vector<FakeCamera> Cameras() {
    FakeCamera marked = FakeCamera::wired(kCameraId, kCameraIp);
    marked.set("Device-Name:", kCameraName);
    marked.set("Device-DevType:", kCameraType);
    marked.set("Device-VerServer:", kCameraVersion);
    marked.set("Device-Mac:", kCameraMac);
    std::vector<FakeCamera> cameras{marked};
    for (const BadLine &bad : kBadCameras) {
        cameras.push_back(FakeCamera::wired(bad.id, bad.ip));
        cameras.back().set(bad.key, bad.value);
    }
    return cameras;
}

std::vector<FakeNvr> Nvrs() {
    FakeNvr marked = FakeNvr::standard(kNvrId, kNvrIp);
    marked.set("NVR-Name:", kNvrName);
    marked.set("NVR-SoftVersion:", kNvrVersion);
    std::vector<FakeNvr> nvrs{marked};
    for (const BadLine &bad : kBadNvrs) {
        nvrs.push_back(FakeNvr::standard(bad.id, bad.ip));
        nvrs.back().set(bad.key, bad.value);
    }
    return nvrs;
}

// The SDK's line for a refused answer.
std::string Refusal(const BadLine &bad) { return std::string(bad.key) + " check error! [" + bad.refused + "]"; }

}  // namespace

class LanTextTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordMetaTypes(); }

    void init() {
        VS_GUI_REQUIRE_NETNS();
        log_ = std::make_unique<LogCatcher>("lan_text_test");
        site_ = std::make_unique<GuiLan>(Cameras(), Nvrs());
        resources_ = std::make_unique<TestResources>();
        QCOMPARE(g_SettingManage.Load(resources_->iniPath()), 0);
        QCOMPARE(InitGlobal(&site_->sdk), 0);
        window_ = std::make_unique<VexSeachTool>(&site_->sdk);
        window_->show();
    }

    void cleanup() {
        if (window_)
            window_->StopWorkers();
        UninitGlobal();
        window_.reset();
        site_.reset();
        resources_.reset();
        log_.reset();
    }

    void cameraAnswers();
    void nvrAnswers();

private:
    // Waits until the table lists the device with markup and the SDK refused every bad
    // answer, then checks that the table lists nothing else.
    void ExpectOnlyTheMarkedRow(QVexBatchTableWidget *table, const QString &id, const BadLine *bad, size_t badCount);

    std::unique_ptr<LogCatcher> log_;
    std::unique_ptr<GuiLan> site_;
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<VexSeachTool> window_;
};

void LanTextTest::ExpectOnlyTheMarkedRow(QVexBatchTableWidget *table, const QString &id, const BadLine *bad,
                                         size_t badCount) {
    VS_TRY_VERIFY(RowIds(*table).contains(id));
    for (size_t i = 0; i < badCount; ++i)
        QVERIFY2(log_->wait_contains(Refusal(bad[i])), bad[i].id);
    // A refused answer never reaches the program, so no row can follow later.
    QCOMPARE(RowIds(*table), QStringList{id});
    for (size_t i = 0; i < badCount; ++i)
        QVERIFY2(StoredDevice(bad[i].id).sDeviceID.isEmpty(), bad[i].id);
}

void LanTextTest::cameraAnswers() {
    auto *table = Find<QVexBatchTableWidget>(window_.get(), "tableWidget_seekIPC");
    ExpectOnlyTheMarkedRow(table, kCameraId, kBadCameras, std::size(kBadCameras));
    if (QTest::currentTestFailed())
        return;
    const int row = RowIds(*table).indexOf(kCameraId);
    QCOMPARE(CellText(*table, row, BATCH_COLUMN_IP), QString(kCameraIp));
    QCOMPARE(CellText(*table, row, BATCH_COLUMN_NAME), QString(kCameraName));
    QCOMPARE(CellText(*table, row, BATCH_COLUMN_PLATFORM), QString(kCameraVersion));
    QCOMPARE(CellText(*table, row, BATCH_COLUMN_MAC), QString(kCameraMac));
    for (const QString &line : LogRows(window_.get()))
        QVERIFY2(!line.contains("192.168.1.99") && !line.contains('<'), qPrintable(line));

    window_->RecvSelectDeviceMsg(StoredDevice(kCameraId));
    QCOMPARE(Find<QLineEdit>(window_.get(), "lineEdit_IP")->text(), QString(kCameraIp));
    QCOMPARE(Find<QLineEdit>(window_.get(), "lineEdit_DeviceName")->text(), QString(kCameraName));
    QCOMPARE(Find<QLineEdit>(window_.get(), "lineEdit_DeviceType")->text(), QString(kCameraType));
    // Grabbed without the layout check: a device's long text is cut by its cell, as any is.
    SaveScreenGrab(window_.get(), "gui", "lan-text-cameras");

    // The row's P2P button opens the code dialog, which names the camera as it answered.
    QString shownId;
    WhenModal([&](QWidget *dialog) {
        shownId = DisplayedText(dialog->findChild<QLabel *>("label_ID"));
        SaveScreenshot(dialog, "gui", "lan-text-p2p-code");
        dialog->close();
    });
    const QList<QPushButton *> codes = table->findChildren<QPushButton *>("P2PCode");
    QCOMPARE(codes.size(), 1);
    QTest::mouseClick(codes.first(), Qt::LeftButton);
    QCOMPARE(shownId, QString(kCameraId));
}

void LanTextTest::nvrAnswers() {
    window_->findChild<QComboBox *>("comboBox_Devicetype")->setCurrentIndex(1);
    EmitSearch(1);  // the window holds a search that follows its first within a second
    auto *table = Find<QVexBatchTableWidget>(window_.get(), "tableWidget_seekNVR");
    ExpectOnlyTheMarkedRow(table, kNvrId, kBadNvrs, std::size(kBadNvrs));
    if (QTest::currentTestFailed())
        return;
    const int row = RowIds(*table).indexOf(kNvrId);
    QCOMPARE(CellText(*table, row, BATCH_COLUMN_IP), QString(kNvrIp));
    QCOMPARE(CellText(*table, row, BATCH_COLUMN_NAME), QString(kNvrName));
    QCOMPARE(CellText(*table, row, BATCH_COLUMN_PLATFORM), QString(kNvrVersion));
    SaveScreenGrab(window_.get(), "gui", "lan-text-nvrs");
}

QTEST_MAIN(LanTextTest)
#include "lan_text_test.moc"
