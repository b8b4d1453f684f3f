// The live preview's whole road on the fake LAN: the program finds the camera (the fake
// camera's search face at 192.168.1.30, GStreamer's RTSP server on its port 554), shows it
// in the camera table, and the row's Preview button opens the live preview, which shows
// the camera's picture from its first try at the stream.
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

#include <memory>

#include "appevents.h"
#include "appglobal.h"
#include "colour_bars.h"
#include "devicestore.h"
#include "gst_rtsp_server.h"
#include "gui_driver.h"
#include "lan_fixture.h"
#include "qsettingmanage.h"
#include "qstreamwnd.h"
#include "qvexbatchtablewidget.h"
#include "screenshots.h"
#include "stream_setup.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"

using namespace vs::test;

namespace {

const char kCamera[] = "IPC-LIVE-01";
const char kCameraIp[] = "192.168.1.30";

tVBatchInformation Stored(const QString &id) {
    tDeviceQuery filter;
    filter.sDeviceID = id;
    tDeviceQueryResult result;
    DeviceStore_Query(&filter, &result);
    return result.devices.isEmpty() ? tVBatchInformation() : result.devices.first();
}

}  // namespace

class PreviewRowLanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { RegisterRecordMetaTypes(); }

    void init() {
        VS_GUI_REQUIRE_NETNS();
        site_ = std::make_unique<GuiLan>(std::vector<FakeCamera>{FakeCamera::wired(kCamera, kCameraIp)},
                                         std::vector<FakeNvr>{});
        vs_test::GstRtspServer::Options options;
        options.address = kCameraIp;
        options.port = 554;  // the port of the camera's search answer
        options.key_interval = 25;
        site_->lan.lan.run([&] { server_ = std::make_unique<vs_test::GstRtspServer>(options); });
        resources_ = std::make_unique<TestResources>();
        QCOMPARE(g_SettingManage.Load(resources_->iniPath()), 0);
        QCOMPARE(InitGlobal(&site_->sdk), 0);
        window_ = std::make_unique<VexSeachTool>(&site_->sdk);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kEventLimitMs));
    }

    void cleanup() {
        if (window_)
            window_->StopWorkers();
        UninitGlobal();
        window_.reset();
        server_.reset();
        site_.reset();
        resources_.reset();
    }

    void rowPreviewButtonShowsTheCamerasPicture();

private:
    std::unique_ptr<GuiLan> site_;
    std::unique_ptr<vs_test::GstRtspServer> server_;
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<VexSeachTool> window_;
};

void PreviewRowLanTest::rowPreviewButtonShowsTheCamerasPicture() {
    if (server_->port() == 0)
        QSKIP("needs the GStreamer RTSP server (python3-gi)");
    VS_TRY_VERIFY(!Stored(kCamera).sDeviceID.isEmpty());
    QCOMPARE(Stored(kCamera).nPort, 554);
    auto *table = window_->findChild<QVexBatchTableWidget *>("tableWidget_seekIPC");
    QVERIFY(table);
    int row = -1;
    VS_TRY_VERIFY((row = [&] {
                                 const int idColumn = table->ColumnIndex(BATCH_COLUMN_ID);
                                 for (int r = 0; r < table->rowCount(); ++r)
                                     if (table->item(r, idColumn) && table->item(r, idColumn)->text() == kCamera)
                                         return r;
                                 return -1;
                             }()) >= 0);
    QWidget *cell = table->cellWidget(row, table->ColumnIndex(BATCH_COLUMN_PREVIEW));
    QVERIFY(cell);
    auto *preview = cell->findChild<QPushButton *>();
    QVERIFY(preview);

    QString opened;
    bool shown = false;
    QStringList setUp;  // of the main stream, when the first picture showed
    WhenModal([&](QWidget *dialog) {
        opened = dialog->metaObject()->className();
        auto *pane = dialog->findChild<QStreamWnd *>("widget_preciew");
        // The limit is only against a stream that never plays.
        shown = pane && QTest::qWaitForWindowExposed(dialog, kEventLimitMs) &&
                QTest::qWaitFor([&] { return ShowsColourBars(pane->RenderWidget()); }, kEventLimitMs);
        setUp = MainStreamSetUp(*server_);
        SaveScreenGrab(dialog, "preview", "live_preview_from_row");
        QMetaObject::invokeMethod(dialog, "OnButtonClose");
    });
    QTest::mouseClick(preview, Qt::LeftButton);
    VS_TRY_COMPARE(opened, QString("QVexPreviewDialog"));
    QVERIFY2(shown, "no picture within the event limit of the preview opening");
    // The first picture came from the first try: no request sat out its time-out and went
    // again.
    QCOMPARE(setUp.join(", "), kMainStreamSetUp.join(", "));
}

QTEST_MAIN(PreviewRowLanTest)
#include "preview_row_lan_test.moc"
