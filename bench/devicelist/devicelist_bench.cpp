// The device list against a site of fake cameras with the real SDK, in private network
// namespaces (run by hand as root):
// - one heartbeat over 50 answering and 10 silent cameras;
// - the time from a camera falling silent to its removal, with the heartbeat on its timer;
// - one detail pass over 50 answering cameras (first pass and a full pass after a search),
//   and with 5 silent ones among them: what a silent camera costs;
// - the heartbeat's spacing while detail passes keep the thread busy.
#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "appevents.h"
#include "device_events.h"
#include "devicestore.h"
#include "lan_fixture.h"
#include "qdevicelist.h"
#include "settings_store.h"

using namespace vs::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kAnswering = 50;
constexpr int kSilent = 10;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

std::string Id(int i) { return "IPC" + std::to_string(100000 + i); }
std::string Ip(int i) { return "192.168.1." + std::to_string(20 + i); }

// Answers from its settings store until told to fall silent.
class Switchable : public VxpResponder {
public:
    std::string answer(const std::string &cmd) override { return silent ? std::string() : store.answer(cmd); }
    SettingsStore store;
    std::atomic<bool> silent{false};
};

// The real SDK, noting when each heartbeat starts: the beat asks the cameras in key order,
// so it starts with "sysctrl -act list" to the first camera, a command that the detail
// fetch sends that camera only right after "version -act list".
class NotingSdk : public VexDeviceSdk {
public:
    int SendVxpCommand(const QString &id, const QString &ip, const QString &command, QString *reply,
                       int capacity) override {
        if (id == QString::fromStdString(Id(0))) {
            std::lock_guard<std::mutex> hold(lock);
            if (command == "sysctrl -act list" && last != "version -act list")
                beats.push_back(Clock::now());
            last = command;
        }
        return VexDeviceSdk::SendVxpCommand(id, ip, command, reply, capacity);
    }
    std::mutex lock;
    QString last;
    std::vector<Clock::time_point> beats;
};

struct Site {
    std::vector<std::shared_ptr<Switchable>> cameras;
    std::unique_ptr<GuiLan> lan;
    explicit Site(int silent) {
        std::vector<FakeCamera> list;
        for (int i = 0; i < kAnswering + silent; ++i) {
            FakeCamera c = FakeCamera::wired(Id(i), Ip(i));
            auto responder = std::make_shared<Switchable>();
            responder->silent = i >= kAnswering;
            cameras.push_back(responder);
            c.responder = responder;
            list.push_back(std::move(c));
        }
        lan = std::make_unique<GuiLan>(std::move(list), std::vector<FakeNvr>{});
    }
};

// Stores cameras first..last - 1 as a search answer would (count of misses 0).
void AddCameras(int last, int first = 0) {
    for (int i = first; i < last; ++i) {
        auto *r = new tVBatchInformation;
        r->sDeviceID = QString::fromStdString(Id(i));
        r->sIP = QString::fromStdString(Ip(i));
        r->eDevicetype = DEV_TYPE_IPC;
        r->nOffLinNumber = 0;
        DeviceStore_Add(r);
    }
}

void ResetCounts(int count) {
    for (int i = 0; i < count; ++i) {
        auto *r = new tVBatchInformation;
        r->sDeviceID = QString::fromStdString(Id(i));
        r->nFetchCount = 0;
        DeviceStore_Update(r);
    }
}

void Settle() {
    tDeviceQuery all;
    tDeviceQueryResult found;
    DeviceStore_Query(&all, &found);
}

tDeviceListTiming Manual() {
    tDeviceListTiming t;
    t.heartFirstMs = -1;
    t.infoFirstMs = -1;
    return t;
}

template <class F>
double Time(F f) {
    const auto start = Clock::now();
    f();
    return Ms(Clock::now() - start);
}

void HeartbeatFigures() {
    Site site(kSilent);
    CreateAppEventBus();
    DeviceStore_Create(&site.lan->sdk);
    AddCameras(kAnswering + kSilent);
    {
        QDeviceList list(&site.lan->sdk, nullptr, Manual());
        for (int beat = 0; beat < 2; ++beat)  // the silent ones leave at their third miss
            printf("heartbeat over %d answering and %d silent cameras: %.0f ms\n", kAnswering, kSilent,
                   Time([&] { VsHeartCB(&list); }));
    }
    // On its timer: one answering camera falls silent; time until it is removed.
    DeviceEventRecorder events;
    tDeviceListTiming beatsOnly;
    beatsOnly.infoFirstMs = -1;
    QDeviceList list(&site.lan->sdk, nullptr, beatsOnly);
    events.waitFor([](const std::vector<DeviceEvent> &e) {
        return std::count_if(e.begin(), e.end(), [](const DeviceEvent &d) { return d.event == EVENT_DEVICE_DEL; }) ==
               kSilent;
    }, 60000);
    const auto fell = Clock::now();
    site.cameras[7]->silent = true;
    const QString gone = QString::fromStdString(Id(7));
    events.waitFor([&](const std::vector<DeviceEvent> &e) {
        return std::any_of(e.begin(), e.end(),
                           [&](const DeviceEvent &d) { return d.event == EVENT_DEVICE_DEL && d.record.sDeviceID == gone; });
    }, 60000);
    printf("camera falling silent to its removal (heartbeat every 3 s, %d answering): %.0f ms\n", kAnswering - 1,
           Ms(Clock::now() - fell));
    DeviceStore_Destroy();
    DeleteAppEventBus();
}

void PassFigures(int silent) {
    Site site(silent);
    CreateAppEventBus();
    DeviceStore_Create(&site.lan->sdk);
    CredentialsAnswer credentials;
    AddCameras(kAnswering + silent);
    QDeviceList list(&site.lan->sdk, nullptr, Manual());
    const double first = Time([&] { VsDeviceInfoCB(&list); Settle(); });
    ResetCounts(kAnswering + silent);
    Settle();
    const double full = Time([&] { VsDeviceInfoCB(&list); Settle(); });
    printf("detail pass, %d answering and %d silent cameras: first %.0f ms, full after a search %.0f ms\n", kAnswering,
           silent, first, full);
    DeviceStore_Destroy();
    DeleteAppEventBus();
}

void JitterFigures() {
    std::vector<FakeCamera> list;
    for (int i = 0; i < kAnswering + 5; ++i) {
        FakeCamera c = FakeCamera::wired(Id(i), Ip(i));
        c.responder = i < kAnswering ? std::shared_ptr<VxpResponder>(std::make_shared<SettingsStore>())
                                     : std::make_shared<FixedVxpResponder>("");
        list.push_back(std::move(c));
    }
    NotingSdk sdk;
    {
        GuiLan lan(std::move(list), {});
        CreateAppEventBus();
        DeviceStore_Create(&sdk);
        CredentialsAnswer credentials;
        AddCameras(kAnswering + 5);
        QDeviceList devices(&sdk, nullptr);
        const auto end = Clock::now() + std::chrono::seconds(40);
        while (Clock::now() < end) {
            // As a search every 5 s would: full passes keep coming, and the silent cameras
            // are stored again before three missed beats remove them.
            ResetCounts(kAnswering + 5);
            AddCameras(kAnswering + 5, kAnswering);
            std::this_thread::sleep_for(std::chrono::seconds(5));
        }
    }
    DeviceStore_Destroy();
    DeleteAppEventBus();
    std::lock_guard<std::mutex> hold(sdk.lock);
    printf("heartbeat spacing while detail passes run (s):");
    double worst = 0;
    for (size_t i = 1; i < sdk.beats.size(); ++i) {
        const double gap = Ms(sdk.beats[i] - sdk.beats[i - 1]) / 1000.0;
        worst = std::max(worst, gap);
        printf(" %.2f", gap);
    }
    printf("\n  largest spacing %.2f s against the 3 s period\n", worst);
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::string why;
    if (!netns_available(&why)) {
        printf("devicelist_bench: skipped, needs network namespaces: %s\n", why.c_str());
        return 0;
    }
    HeartbeatFigures();
    PassFigures(0);
    PassFigures(5);
    JitterFigures();
    return 0;
}
