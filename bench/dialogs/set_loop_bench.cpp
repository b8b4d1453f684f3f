// The settings dialogs' set loop with the real SDK against fake cameras on a private LAN:
// the wall time of one pass over 1, 10 and 50 cameras that answer at once, and over 10
// that never answer (each costs the SDK's two waits). The loop reports every camera to the
// device store and the operation log as the dialogs do. Run by hand as root (it builds
// private network namespaces).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "appevents.h"
#include "cameraset.h"
#include "devicestore.h"
#include "test_lan.h"
#include "udp_face.h"
#include "vexdevicesdk.h"

using namespace vs::test;
using Clock = std::chrono::steady_clock;

namespace {

const int kAnswering = 50;
const int kSilent = 10;

tVBatchInformation Camera(const std::string &id, const std::string &ip) {
    tVBatchInformation device;
    device.nLinkMode = 0;
    device.eDevicetype = 0;
    device.sDeviceID = QString::fromStdString(id);
    device.sIP = QString::fromStdString(ip);
    return device;
}

std::string AnsweringId(int i) { return "IPC" + std::to_string(1000 + i); }

// One pass; prints its wall time and the time per camera.
void Measure(DeviceSdk *sdk, const char *what, const QList<tVBatchInformation> &cameras, int expectConfirmed) {
    tCameraChange change;
    change.command = [](const tVBatchInformation &) { return QString("ethcfg -act set -ethdhcp 1"); };
    change.onSuccess = [](tVBatchInformation *update) { update->nDHCP = 1; };
    change.successText = "Modified DHCP successfully";
    change.failureText = "Modified DHCP failure";
    const Clock::time_point start = Clock::now();
    const int confirmed = ApplyToCameras(sdk, cameras, change);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::printf("%-28s %3d cameras  %9.1f ms  %8.2f ms each  (%d confirmed%s)\n", what, int(cameras.size()), ms,
                ms / cameras.size(), confirmed, confirmed == expectConfirmed ? "" : ", UNEXPECTED");
}

}  // namespace

int main() {
    TestLan lan;
    std::vector<std::string> peers;
    for (int i = 0; i < kAnswering + kSilent; ++i)
        peers.push_back(host_address("192.168.1.0", 100 + i) + "/24");
    lan.add_adapter("eth0", "192.168.1.5/24", "02:00:00:00:01:05", "lan0", peers);
    CameraSite site;
    for (int i = 0; i < kAnswering; ++i)
        site.add(FakeCamera::wired(AnsweringId(i), host_address("192.168.1.0", 100 + i)));
    site.start(&lan.lan);

    NetNamespace::Scope inPc(lan.pc);
    VexDeviceSdk sdk;
    if (CreateAppEventBus() != 0 || DeviceStore_Create(&sdk) != 0) {
        std::fprintf(stderr, "cannot start the bus and the store\n");
        return 1;
    }
    QList<tVBatchInformation> answering;
    for (int i = 0; i < kAnswering; ++i) {
        answering << Camera(AnsweringId(i), host_address("192.168.1.0", 100 + i));
        DeviceStore_Add(new tVBatchInformation(answering.last()));
    }
    QList<tVBatchInformation> silent;
    for (int i = 0; i < kSilent; ++i)
        silent << Camera("IPC9" + std::to_string(100 + i), host_address("192.168.1.0", 100 + kAnswering + i));

    Measure(&sdk, "answering at once", answering.mid(0, 1), 1);
    Measure(&sdk, "answering at once", answering.mid(0, 10), 10);
    Measure(&sdk, "answering at once", answering, kAnswering);
    Measure(&sdk, "silent", silent, 0);

    DeviceStore_Destroy();
    DeleteAppEventBus();
    site.stop();
    return 0;
}
