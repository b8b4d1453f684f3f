/*
 * Turns the device operations into camera layer calls on one shared record. A login stores the
 * record as a hold whose last release logs it out; each later operation first takes its own copy
 * of that hold, so a logout on another thread cannot free the record in mid-call. Without a record
 * GetState returns kStateOther and the config, reconnect and text calls return -1.
 */
#include "QIpcDev.h"

#include <pthread.h>

#include "ipc_dev_config.h"
#include "ipc_dev_sdk.h"

namespace vex {

// The key is passed apart from info because a channel of an NVR logs in under a key cut from its
// devId.
tDevLoginParam MakeLoginParam(const tDevLoginInfo &info, int channel, const char *key)
{
    tDevLoginParam p{};
    p.channel = channel;
    CopyText(p.address, sizeof(p.address), info.ip);
    CopyText(p.key, sizeof(p.key), key);
    p.port = info.port;
    CopyText(p.user, sizeof(p.user), info.user);
    CopyText(p.password, sizeof(p.password), info.password);
    p.rtspOption = 0;
    return p;
}

LayerRef HoldCamera(tIPCDev *camera)
{
    // A shared_ptr built with a deleter runs it even for a null pointer, so a missing record must
    // become an empty hold.
    if (!camera)
        return nullptr;
    return LayerRef(camera, [](void *record) { ipc_dev_logout(static_cast<tIPCDev *>(record)); });
}

tDevLoginParam CameraParam(tIPCDev *camera)
{
    tDevLoginParam p{};
    // One hold of the lock covers all the fields, and returning a copy lets the caller reconnect
    // with the lock released.
    pthread_rwlock_rdlock(&camera->sessLock);  // a reconnect writes these under it
    p.channel = camera->channel;
    CopyText(p.address, sizeof(p.address), camera->address);
    CopyText(p.key, sizeof(p.key), camera->key);
    p.port = camera->port;
    CopyText(p.user, sizeof(p.user), camera->user);
    CopyText(p.password, sizeof(p.password), camera->password);
    p.rtspOption = camera->rtspOption;
    pthread_rwlock_unlock(&camera->sessLock);
    return p;
}

void QIpcDev::LoginCamera(const tDevLoginInfo *info, int avTimeoutMs)
{
    if (!info || HasLayer())
        return;  // one login per object: a second would take a second link and lose it
    tDevLoginParam p = MakeLoginParam(*info, info->channel, info->devId);
    tIPCDev *camera = nullptr;
    if (avTimeoutMs > 0)
        ipc_dev_login_ex(&p, &camera, avTimeoutMs);
    else
        ipc_dev_login(&p, &camera);
    // The record comes also when a session step failed: its state tells why.
    SetLayer(HoldCamera(camera));
    StoreLoginInfo(*info);
}

void QIpcDev::Login(const tDevLoginInfo *info) { LoginCamera(info, 0); }

// A negative option counts as 0, which leads LoginCamera to the login call without a time-out
// argument.
void QIpcDev::LoginEx(const tDevLoginInfo *info, int option) { LoginCamera(info, option > 0 ? option : 0); }

int QIpcDev::ConfigGet(int configId, void *record)
{
    LayerRef layer = Layer();
    return layer ? ipc_dev_config_get(LayerAs<tIPCDev>(layer), configId, record) : -1;
}

int QIpcDev::ConfigSet(int configId, const void *record)
{
    LayerRef layer = Layer();
    return layer ? ipc_dev_config_set(LayerAs<tIPCDev>(layer), configId, record) : -1;
}

int QIpcDev::Reconnect(int flag)
{
    LayerRef layer = Layer();
    if (!layer)
        return -1;
    tIPCDev *camera = LayerAs<tIPCDev>(layer);
    tDevLoginParam p;
    if (flag) {
        tDevLoginInfo info = LoginInfo();
        // The channel is -1 here, where the login passed info->channel; the other branch keeps the
        // record's own channel.
        p = MakeLoginParam(info, -1, info.devId);
    } else {
        p = CameraParam(camera);
    }
    return ipc_dev_stream_reconnect(camera, &p);
}

int QIpcDev::GetState()
{
    LayerRef layer = Layer();
    return layer ? ipc_dev_get_state(LayerAs<tIPCDev>(layer), 0) : kStateOther;
}

int QIpcDev::SendVxpText(const char *command, char *reply, int capacity, int timeoutMs)
{
    LayerRef layer = Layer();
    return layer ? ipc_dev_do_vxpcmd(LayerAs<tIPCDev>(layer), command, reply, capacity, timeoutMs) : -1;
}

}  // namespace vex
