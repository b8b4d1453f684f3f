// The device store under load: how many Add and Update tasks per second its thread runs
// with 1,000 devices stored, and how long a whole-store query of those 1,000 takes (as
// the heartbeat and the detail fetch make every 3 s), with the store's scheduler printing
// its trace lines to the (redirected) error stream and without. Run by hand:
//   store_bench 2>/dev/null
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "appevents.h"
#include "debug_log.h"
#include "devicestore.h"
#include "fake_device_sdk.h"

using Clock = std::chrono::steady_clock;

namespace {

constexpr int kDevices = 1000;
constexpr int kRounds = 20;

tVBatchInformation *Record(int i) {
    auto *r = new tVBatchInformation;
    r->sDeviceID = QString("IPC%1").arg(100000 + i);
    r->eDevicetype = DEV_TYPE_IPC;
    r->sIP = QString("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
    r->sName = "camera";
    r->nOffLinNumber = 0;
    return r;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void QueryAll() {
    tDeviceQuery all;
    tDeviceQueryResult found;
    DeviceStore_Query(&all, &found);
}

void Measure(const char *what) {
    vs::test::FakeDeviceSdk sdk;
    DeviceStore_Create(&sdk);
    // Add: every device new, then as repeated answers (merged).
    auto start = Clock::now();
    for (int round = 0; round < kRounds; ++round)
        for (int i = 0; i < kDevices; ++i)
            DeviceStore_Add(Record(i));
    QueryAll();
    const double addMs = Ms(Clock::now() - start);
    start = Clock::now();
    for (int round = 0; round < kRounds; ++round) {
        for (int i = 0; i < kDevices; ++i) {
            tVBatchInformation *u = new tVBatchInformation;
            u->sDeviceID = QString("IPC%1").arg(100000 + i);
            u->nOffLinNumber = round % 3;
            DeviceStore_Update(u);
        }
    }
    QueryAll();
    const double updateMs = Ms(Clock::now() - start);
    std::vector<double> queries;
    for (int q = 0; q < 200; ++q) {
        const auto t = Clock::now();
        QueryAll();
        queries.push_back(Ms(Clock::now() - t));
    }
    std::sort(queries.begin(), queries.end());
    DeviceStore_Destroy();
    printf("%-28s Add %8.0f tasks/s   Update %8.0f tasks/s   query of %d: median %.2f ms, p95 %.2f ms\n", what,
           kRounds * kDevices / (addMs / 1000.0), kRounds * kDevices / (updateMs / 1000.0), kDevices,
           queries[queries.size() / 2], queries[queries.size() * 95 / 100]);
}

}  // namespace

int main() {
    CreateAppEventBus();
    // A subscriber like the main window's, copying each announced record.
    auto copy = [](int, void *data, int, void *) {
        const tVBatchInformation seen(*static_cast<tVBatchInformation *>(data));
        (void)seen;
    };
    for (int e : {EVENT_DEVICE_ADD, EVENT_DEVICE_DEL, EVENT_DEVICE_UPDATE})
        vs_event_subscribe_sync(g_pEventMng, e, copy, nullptr);
    debug_log_set_terminal_levels(DEBUG_LOG_ALL_LEVELS);
    Measure("trace printing on (stderr):");
    debug_log_set_terminal_levels(0);
    Measure("trace printing off:");
    DeleteAppEventBus();
    return 0;
}
