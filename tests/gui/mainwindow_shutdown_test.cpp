// The program's teardown in main's order, with the real SDK on the fake LAN, while searches,
// heartbeats, detail fetches and a thousand store updates and log lines are under way: the
// window's workers stop first, then the bus and the store go, and nothing reaches the
// window afterwards. Built with the sanitizers, this is the ASan and TSan check of shutdown.
#include <QComboBox>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include "appevents.h"
#include "appglobal.h"
#include "devicestore.h"
#include "lan_fixture.h"
#include "qsettingmanage.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"

using namespace vs::test;

namespace {

const int kUpdates = 1000;

int StoredDevices() {
    tDeviceQuery all;
    tDeviceQueryResult result;
    return DeviceStore_Query(&all, &result) == 0 ? result.nMatched : -1;
}

}  // namespace

class MainWindowShutdownTest : public QObject {
    Q_OBJECT

private slots:
    void teardownUnderLoad() {
        VS_GUI_REQUIRE_NETNS();
        RegisterRecordMetaTypes();
        GuiLan site({FakeCamera::wired("IPC1001", "192.168.1.21"), FakeCamera::wired("IPC1002", "192.168.1.22"),
                     FakeCamera::wired("IPC1003", "192.168.1.23")},
                    {FakeNvr::standard("NVR2001", "192.168.1.31")}, {"192.168.1.41"});
        TestResources resources;
        QCOMPARE(g_SettingManage.Load(resources.iniPath()), 0);
        QCOMPARE(InitGlobal(&site.sdk), 0);
        auto window = std::make_unique<VexSeachTool>(&site.sdk);
        window->show();

        // Everything the window sends on to the tables, counted as it happens.
        std::atomic<int> commands{0};
        connect(window.get(), &VexSeachTool::SendInputCommand, window.get(),
                [&commands](BATCHTABLEMANAGE, int) { ++commands; }, Qt::DirectConnection);
        connect(window.get(), &VexSeachTool::SendInputLogCommand, window.get(),
                [&commands](tLogTableManage, int) { ++commands; }, Qt::DirectConnection);

        // The first search finds the cameras; the heartbeat and the detail fetch reach them.
        VS_TRY_VERIFY(StoredDevices() >= 3);
        VS_TRY_VERIFY(!site.cameras.vxp_commands("IPC1001").empty());
        window->findChild<QComboBox *>("comboBox_Devicetype")->setCurrentIndex(1);

        std::atomic<bool> stop{false};
        std::thread updater([&stop] {
            for (int i = 0; i < kUpdates && !stop; ++i) {
                auto *update = new tVBatchInformation;
                update->sDeviceID = "IPC1001";
                update->sStatus = QString("update %1").arg(i);
                DeviceStore_Update(update);
            }
        });
        for (int i = 0; i < kUpdates; ++i)
            EmitAddLog(QString("line %1").arg(i));
        VS_TRY_VERIFY(commands > kUpdates);

        window->StopWorkers();
        const int afterStop = commands;
        QCOMPARE(UninitGlobal(), 0);
        stop = true;
        updater.join();
        EmitAddLog("after the bus went");
        window.reset();
        QCOMPARE(commands.load(), afterStop);
        QVERIFY(g_pEventMng == nullptr);
    }
};

QTEST_MAIN(MainWindowShutdownTest)
#include "mainwindow_shutdown_test.moc"
