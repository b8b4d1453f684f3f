// Device records as the device store hands them to the tool dialogs.
#pragma once

#include <QString>

#include "devicerecord.h"

namespace vs::test {

// kind: 0 or 4 LAN cameras, 2 NVR, 3 ONVIF device.
inline tVBatchInformation DeviceRecord(const QString &id, const QString &ip, int kind = 0,
                                       const QString &p2pId = QString()) {
    tVBatchInformation device;
    device.nLinkMode = 0;
    device.eDevicetype = kind;
    device.sDeviceID = id;
    device.sIP = ip;
    device.sP2PID = p2pId;
    return device;
}

}  // namespace vs::test
