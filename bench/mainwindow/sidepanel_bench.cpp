// The main window with a thousand devices, and the side panel's stalls of the GUI thread:
//   row latency  from the store raising EVENT_DEVICE_UPDATE to the changed status shown in
//                the camera table's row, 1,000 cameras in the table (scripted SDK);
//   selection    RecvSelectDeviceMsg for a camera whose overlay block is stored, and for
//                one the panel must ask, answering and silent (real SDK, fake LAN);
//   Apply        one BPS Apply against an answering and a silent camera, 1,000 devices
//                in the store.
// Run by hand as root on a display: xvfb-run -a -s "-screen 0 1920x1080x24" sidepanel_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "appevents.h"
#include "dialog_kit.h"
#include "devicestore.h"
#include "dialog_lan.h"
#include "fake_device_sdk.h"
#include "main_window_bench_kit.h"
#include "openglchoice.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "table_fixture.h"
#include "test_resources.h"
#include "vexseachtool.h"

using namespace vs::test;

namespace {

const int kDevices = 1000;
const int kUpdates = 300;
const int kRounds = 5;

tVBatchInformation Record(const QString &id, const QString &ip, int kind) {
    tVBatchInformation device = DeviceRecord(id, ip, kind);
    device.nFetchCount = 2;  // fetched: the detail fetch leaves it alone
    device.sMask = "255.255.255.0";
    device.sGateway = "192.168.1.1";
    return device;
}

QString BenchId(int i) { return QString("BENCH%1").arg(i, 4, 10, QChar('0')); }

// The time the store raised each update, by the status it carried.
class UpdateClock {
public:
    explicit UpdateClock(const QElapsedTimer &clock) : clock_(clock) {
        vs_event_subscribe_sync(g_pEventMng, EVENT_DEVICE_UPDATE, &UpdateClock::OnUpdate, this);
    }
    ~UpdateClock() { vs_event_unsubscribe(g_pEventMng, EVENT_DEVICE_UPDATE, &UpdateClock::OnUpdate, this); }
    qint64 raisedNs(const QString &status) {
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = raised_.find(status);
        return it == raised_.end() ? -1 : it->second;
    }

private:
    static void OnUpdate(int, void *data, int, void *user) {
        auto *self = static_cast<UpdateClock *>(user);
        const qint64 now = self->clock_.nsecsElapsed();
        std::lock_guard<std::mutex> hold(self->lock_);
        self->raised_[static_cast<tVBatchInformation *>(data)->sStatus] = now;
    }
    const QElapsedTimer &clock_;
    std::mutex lock_;
    std::map<QString, qint64> raised_;
};

void RowLatency() {
    TestResources resources;
    g_SettingManage.Load(resources.iniPath());
    FakeDeviceSdk sdk;
    for (int i = 0; i < kDevices; ++i)
        sdk.ScriptVxp(BenchId(i), "sysctrl -act list", {"[Success]"});
    WithMainWindow(&sdk, [&](VexSeachTool &window) {
        auto *table = window.findChild<QVexBatchTableWidget *>("tableWidget_seekIPC");
        for (int i = 0; i < kDevices; ++i)
            DeviceStore_Add(new tVBatchInformation(
                Record(BenchId(i), QString("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1), 0)));
        QElapsedTimer guard;
        guard.start();
        while (table->rowCount() < kDevices && guard.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::printf("1,000 cameras in the table after %lld ms\n", guard.elapsed());

        QElapsedTimer clock;
        clock.start();
        UpdateClock raised(clock);
        std::vector<double> latency;
        for (int n = 0; n < kUpdates; ++n) {
            const QString id = BenchId((n * 397) % kDevices);
            const QString status = QString("bench %1").arg(n);
            auto *update = new tVBatchInformation;
            update->sDeviceID = id;
            update->sStatus = status;
            DeviceStore_Update(update);
            const int row = RowIds(*table).indexOf(id);
            QElapsedTimer wait;
            wait.start();
            while (CellText(*table, row, BATCH_COLUMN_STATUS) != status && wait.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            const qint64 shown = clock.nsecsElapsed();
            const qint64 from = raised.raisedNs(status);
            if (from >= 0)
                latency.push_back((shown - from) / 1e6);
        }
        const Stats s = Summary(latency);
        std::printf("EVENT_DEVICE_UPDATE to the changed row, 1,000 cameras, %zu updates: median %.2f ms, "
                    "p95 %.2f ms, max %.2f ms\n",
                    latency.size(), s.median, s.p95, s.max);
    });
}

// Median time of fn on the GUI thread, in ms.
double Stall(const std::function<void()> &fn) {
    std::vector<double> times;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer clock;
        clock.start();
        fn();
        times.push_back(clock.nsecsElapsed() / 1e6);
        QCoreApplication::processEvents();
    }
    return Summary(times).median;
}

void PanelStalls() {
    std::map<std::string, std::shared_ptr<SettingsStore>> stores;
    GuiLan site(CamerasWithStores({{"IPC1001", "192.168.1.21"}, {"IPC1002", "192.168.1.22"}}, &stores), {});
    TestResources resources;
    g_SettingManage.Load(resources.iniPath());
    WithMainWindow(&site.sdk, [&](VexSeachTool &window) {
        // ONVIF records: in the store and their table, never asked by the heartbeat.
        for (int i = 0; i < kDevices - 2; ++i)
            DeviceStore_Add(new tVBatchInformation(Record(BenchId(i), QString("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1), 3)));
        QElapsedTimer guard;
        guard.start();
        while ((StoredDevice("IPC1001").sDeviceID.isEmpty() || StoredDevice("IPC1002").sDeviceID.isEmpty()) &&
               guard.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        stores.at("IPC1002")->silence();

        tVBatchInformation answering = StoredDevice("IPC1001");
        tVBatchInformation silent = StoredDevice("IPC1002");
        answering.osd = tOsdCfg{};
        silent.osd = tOsdCfg{};
        tVBatchInformation stored = answering;
        stored.osd.cfgSize = sizeof stored.osd;
        std::printf("selection: stored overlays %.2f ms, asked of an answering camera %.2f ms, "
                    "of a silent camera %.2f ms\n",
                    Stall([&] { window.RecvSelectDeviceMsg(stored); }),
                    Stall([&] { window.RecvSelectDeviceMsg(answering); }),
                    Stall([&] { window.RecvSelectDeviceMsg(silent); }));
        window.RecvSelectDeviceMsg(answering);
        const double applyAnswering = Stall([&] { window.OnButtonSetBPS(); });
        window.RecvSelectDeviceMsg(silent);
        const double applySilent = Stall([&] { window.OnButtonSetBPS(); });
        std::printf("BPS Apply, 1,000 devices stored: answering camera %.2f ms, silent camera %.2f ms\n",
                    applyAnswering, applySilent);
    });
}

}  // namespace

int main(int argc, char *argv[]) {
    LeaveOutUnusedOpenGl();
    QApplication app(argc, argv);
    RegisterRecordMetaTypes();
    RowLatency();
    PanelStalls();
    return 0;
}
