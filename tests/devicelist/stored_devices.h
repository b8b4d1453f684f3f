// Reading the device store from a test. A query runs after every task posted before it,
// so a read also waits for the changes the test (or the code under test) posted.
#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "devicestore.h"

namespace vs::test {

inline QList<tVBatchInformation> StoredDevices(const tDeviceQuery &filter = tDeviceQuery()) {
    tDeviceQueryResult found;
    DeviceStore_Query(&filter, &found);
    return found.devices;
}

inline std::optional<tVBatchInformation> StoredDevice(const QString &id) {
    tDeviceQuery one;
    one.sDeviceID = id;
    one.nMaxCount = 1;
    const QList<tVBatchInformation> found = StoredDevices(one);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

}  // namespace vs::test
