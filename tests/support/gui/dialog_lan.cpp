#include "dialog_lan.h"

#include <QTest>

#include "appevents.h"
#include "devicestore.h"
#include "event_limit.h"
#include "qdevicelist.h"

namespace vs::test {

namespace {

// Searches only: no heartbeat and no detail fetch change the records under a test.
const tDeviceListTiming kSearchesOnly{-1, 0, -1, 0, 500};

int StoredCount() {
    tDeviceQuery all;
    tDeviceQueryResult found;
    return DeviceStore_Query(&all, &found) == 0 ? found.devices.size() : -1;
}

}  // namespace

std::vector<FakeCamera> CamerasWithStores(const std::vector<DialogLanCamera> &cameras,
                                          std::map<std::string, std::shared_ptr<SettingsStore>> *stores) {
    std::vector<FakeCamera> fakes;
    for (const DialogLanCamera &c : cameras) {
        FakeCamera fake = FakeCamera::wired(c.id, c.ip);
        if (c.kind == 4)
            fake.set("Device-Product:", "zfr-B2");
        auto store = std::make_shared<SettingsStore>();
        fake.responder = store;
        (*stores)[c.id] = store;
        fakes.push_back(std::move(fake));
    }
    return fakes;
}

DialogLan::DialogLan(const std::vector<DialogLanCamera> &cameras, std::vector<FakeNvr> nvrs)
    : site(CamerasWithStores(cameras, &stores_), nvrs), runtime(&site.sdk, {}) {
    if (!runtime.ok())
        return;
    deviceList_ = std::make_unique<QDeviceList>(&site.sdk, nullptr, kSearchesOnly);
    EmitSearch(SEARCH_TYPE_IPC);
    EmitSearch(SEARCH_TYPE_NVR);
    const int expected = static_cast<int>(cameras.size() + nvrs.size());
    searched_ = QTest::qWaitFor([expected] { return StoredCount() == expected; }, kEventLimitMs);
}

// Defined where the device list is complete; it goes first, as its searches add to the
// runtime's store.
DialogLan::~DialogLan() { deviceList_.reset(); }

void DialogLan::fetchDetails() {
    VsDeviceInfoCB(deviceList_.get());
    for (auto &store : stores_) {
        StoredDevice(QString::fromStdString(store.first));  // the pass's updates have reached the store
        store.second->clearCommands();
    }
}

QList<tVBatchInformation> DialogLan::records(const std::vector<std::string> &ids) const {
    QList<tVBatchInformation> found;
    for (const std::string &id : ids)
        found << StoredDevice(QString::fromStdString(id));
    return found;
}

}  // namespace vs::test
