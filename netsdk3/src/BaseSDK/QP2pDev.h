// A cloud device (link mode 1) over the cloud device layer: a device of the platform
// account, or a channel of a camera gateway.
#pragma once

#include "QBaseDev.h"

namespace vex {

class QP2pDev : public QBaseDev {
public:
    void Login(const tDevLoginInfo *info) override;
    int ConfigGet(int configId, void *record) override;
    int ConfigSet(int configId, const void *record) override;
    // 0 online, 5 offline or stream failed, 2 no cloud device.
    int GetState() override;
    int SendVxpText(const char *command, char *reply, int capacity, int timeoutMs) override;

    // Wake state of a battery camera: 1 awake, 0 asleep, -1 unknown or no cloud device.
    int GetWakeState();
    // Sets the wake state; the platform's flag, -1 without a cloud device.
    int SetWakeState(int state);
};

}  // namespace vex
