// A LAN camera (device kinds 0 and 4) over the camera layer: one shared camera record per
// device ID with its main and sub stream sessions.
#pragma once

#include "QBaseDev.h"
#include "ipc_dev_types.h"

namespace vex {

class QIpcDev : public QBaseDev {
public:
    void LoginEx(const tDevLoginInfo *info, int option) override;
    void Login(const tDevLoginInfo *info) override;
    int ConfigGet(int configId, void *record) override;
    int ConfigSet(int configId, const void *record) override;
    int Reconnect(int flag) override;
    // The main stream's state (0 connected, 1 not yet, 2 connection failed, 3 authentication
    // failed, 4 time-out, 5 other); 5 without a camera record.
    int GetState() override;
    int SendVxpText(const char *command, char *reply, int capacity, int timeoutMs) override;

private:
    // avTimeoutMs 0: the sessions' default time-out.
    void LoginCamera(const tDevLoginInfo *info, int avTimeoutMs);
};

// The layers' login record for a device: channel, address, device key, port, credentials,
// RTP interleaved on the RTSP connection.
tDevLoginParam MakeLoginParam(const tDevLoginInfo &info, int channel, const char *key);
// A camera record as a LayerRef that logs the record out when the last holder lets go.
LayerRef HoldCamera(tIPCDev *camera);
// The login values a camera record holds now (a reconnect may change them meanwhile).
tDevLoginParam CameraParam(tIPCDev *camera);

}  // namespace vex
