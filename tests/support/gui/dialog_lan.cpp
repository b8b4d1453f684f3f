#include "dialog_lan.h"

namespace vs::test {

namespace {

const int kNvrKind = 2;

std::vector<FakeCamera> WithStores(const std::vector<DialogLanCamera> &cameras,
                                   std::map<std::string, std::shared_ptr<SettingsStore>> *stores) {
    std::vector<FakeCamera> fakes;
    for (const DialogLanCamera &c : cameras) {
        FakeCamera fake = FakeCamera::wired(c.id, c.ip);
        auto store = std::make_shared<SettingsStore>();
        fake.responder = store;
        (*stores)[c.id] = store;
        fakes.push_back(std::move(fake));
    }
    return fakes;
}

QList<tVBatchInformation> Records(const std::vector<DialogLanCamera> &cameras, const std::vector<FakeNvr> &nvrs) {
    QList<tVBatchInformation> records;
    for (const DialogLanCamera &c : cameras)
        records << DeviceRecord(QString::fromStdString(c.id), QString::fromStdString(c.ip), c.kind);
    for (const FakeNvr &n : nvrs)
        records << DeviceRecord(QString::fromStdString(n.id), QString::fromStdString(n.ip), kNvrKind);
    return records;
}

}  // namespace

DialogLan::DialogLan(const std::vector<DialogLanCamera> &cameras, std::vector<FakeNvr> nvrs)
    : records_(Records(cameras, nvrs)),
      site(WithStores(cameras, &stores_), std::move(nvrs)),
      runtime(&site.sdk, records_) {}

tVBatchInformation DialogLan::record(const std::string &id) const {
    for (const tVBatchInformation &r : records_) {
        if (r.sDeviceID == QString::fromStdString(id))
            return r;
    }
    return tVBatchInformation();
}

}  // namespace vs::test
