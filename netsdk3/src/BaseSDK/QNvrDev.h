// An NVR (device kind 2) over the NVR layer, and a camera channel of an NVR (kind 1): the
// channel holds the NVR's record for its commands and the channel's camera record (from the
// NVR layer's channel open) for its stream.
#pragma once

#include "QBaseDev.h"

struct tNVRDev;

namespace vex {

class QNvrIpcDev;

class QNvrDev : public QBaseDev {
public:
    void Login(const tDevLoginInfo *info) override;
    int NvrConfigGet(int command, const void *in, void *out) override;
    int NvrConfigSet(int command, const void *in, void *out) override;
    int Reconnect(int flag) override;
    // 0 logged in, 1 pending, 2 failed; 5 without an NVR record.
    int GetState() override;

    // The NVR's channel count as its record knows it; 0 without a record.
    int ChannelCount() const;
    // A new channel object logged in to channel (0 .. channel count - 1) with this NVR's
    // login record, with no reference yet; null when the NVR is not logged in or the channel
    // is out of range.
    QNvrIpcDev *NewChannelDev(int channel);
};

class QNvrIpcDev : public QBaseDev {
public:
    void Login(const tDevLoginInfo *info) override;
    void Logout() override;
    int NvrConfigGet(int command, const void *in, void *out) override;
    int NvrConfigSet(int command, const void *in, void *out) override;
    // Renews the channel's stream with the values its camera record holds (the NVR's RTSP
    // service; the login record names the command port instead), whatever the flag.
    int Reconnect(int flag) override;
    // The channel's main stream state, as for a LAN camera; 5 without a camera record.
    int GetState() override;

    LayerRef NvrLayer() const;

private:
    mutable std::mutex nvrLock_;
    LayerRef nvr_;
};

// An NVR record as a LayerRef that logs the record out when the last holder lets go.
LayerRef HoldNvr(tNVRDev *nvr);

// The NVR's own key in a channel's device ID: the text before "_NVRIPC_", or all of it.
void NvrKeyOf(const char *devId, char *key, size_t size);

}  // namespace vex
