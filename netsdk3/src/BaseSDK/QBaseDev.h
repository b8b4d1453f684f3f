// The device class tree behind the device handles of the flat interface: one class per way
// of reaching a device (LAN camera, camera channel of an NVR, NVR, ONVIF device, cloud
// device), each turning the same virtual operations into calls of its device layer.
//
// The record a layer gives at login (camera, NVR, ONVIF or cloud record) is held as a
// LayerRef, a shared hold whose last holder runs the layer's logout. The device object
// holds it from login to logout, and so do the streams, recordings, talk channels and calls
// running on the device: a logout on one thread never frees a record that a call, a stream
// or a talk channel on another thread still uses; the record goes when the last of them
// lets go.
#pragma once

#include <memory>
#include <mutex>

#include "RefBase.h"
#include "Vex_Types.h"

namespace vex {

// A layer record with its layer's logout as deleter; null when there is none.
using LayerRef = std::shared_ptr<void>;

// Results of the operations a kind does not have.
constexpr int kNoConfig = 1;        // ConfigGet / ConfigSet of a kind without configuration
constexpr int kNoNvrCommand = -1;   // NvrConfigGet / NvrConfigSet of a kind without NVR commands
constexpr int kNoReconnect = 1;     // Reconnect of a kind that has nothing to renew
constexpr int kStateOther = 5;      // GetState of a kind or object without a state of its own
constexpr int kNoVxpText = -2;      // SendVxpText of a kind without a VXP text channel

class QBaseDev : public RefBase {
public:
    QBaseDev();
    ~QBaseDev() override = default;

    // The virtual operations, each with the base behaviour of a kind that lacks it.
    virtual void GetLoginInfo(tDevLoginInfo *out) const;
    virtual void LoginEx(const tDevLoginInfo *info, int option) {}
    virtual void Login(const tDevLoginInfo *info) {}
    // Lets go of the layer record(s); the layer's logout runs once nothing else holds them.
    virtual void Logout();
    virtual void SendPcm(const void *data, int length) {}
    virtual void Stop() {}
    virtual int ConfigGet(int configId, void *record) { return kNoConfig; }
    virtual int ConfigSet(int configId, const void *record) { return kNoConfig; }
    virtual int NvrConfigGet(int command, const void *in, void *out) { return kNoNvrCommand; }
    virtual int NvrConfigSet(int command, const void *in, void *out) { return kNoNvrCommand; }
    // flag not 0: renew with the stored login record; 0: with the values the layer holds.
    virtual int Reconnect(int flag) { return kNoReconnect; }
    virtual int GetState() { return kStateOther; }
    // Raw VXP text over the device's own channel into reply (capacity bytes, always
    // terminated). The layer's answer: 0 when the device answered, -1 when it did not;
    // kNoVxpText for kinds without such a channel.
    virtual int SendVxpText(const char *command, char *reply, int capacity, int timeoutMs) { return kNoVxpText; }

    // A copy of the stored login record.
    tDevLoginInfo LoginInfo() const;
    // The layer record (shared: the caller's copy keeps it alive while it uses it).
    LayerRef Layer() const;

protected:
    void StoreLoginInfo(const tDevLoginInfo &info);
    void SetLayer(LayerRef layer);
    // Takes the record out of the object; the caller's copy is the object's last hold.
    LayerRef TakeLayer();
    bool HasLayer() const;

private:
    mutable std::mutex lock_;  // the two fields below: logins and logouts race with calls
    LayerRef layer_;
    tDevLoginInfo info_;
};

// The layer record cast to its layer's type (null when none).
template <class T>
T *LayerAs(const LayerRef &layer)
{
    return static_cast<T *>(layer.get());
}

// Copies text into a fixed field, cut to fit and always terminated.
void CopyText(char *field, size_t size, const char *text);

}  // namespace vex
