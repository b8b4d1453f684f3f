// An ONVIF device (device kind 3) over the ONVIF device layer: one shared record per device
// key, with a camera session per stream on the stream addresses the device names.
#pragma once

#include "QBaseDev.h"

namespace vex {

class QOnvifDev : public QBaseDev {
public:
    void Login(const tDevLoginInfo *info) override;
    // Talk samples have no way to an ONVIF device: logged and dropped.
    void SendPcm(const void *data, int length) override;
    int ConfigGet(int configId, void *record) override;
    int ConfigSet(int configId, const void *record) override;
    int Reconnect(int flag) override;
    // 0 when either stream is connected, else the main stream's state; 5 without a record.
    int GetState() override;
};

}  // namespace vex
