/*
 * Runs an ONVIF device on one record of the ONVIF layer. Login turns the login info into layer
 * parameters and keeps the record behind a counted reference; the config, reconnect and state
 * calls each take their own reference first, so a logout elsewhere cannot end the record under
 * them.
 */
#include "QOnvifDev.h"

#include <pthread.h>

#include "QIpcDev.h"
#include "debug_log.h"
#include "onvif_dev_config.h"
#include "onvif_dev_sdk.h"

namespace vex {

namespace {

LayerRef HoldOnvif(tOnvifDev *dev)
{
    // A login that gave no record yields an empty reference, so the logout is bound only to a real
    // one.
    if (!dev)
        return nullptr;
    return LayerRef(dev, [](void *record) { onvif_dev_logout(static_cast<tOnvifDev *>(record)); });
}

// The login values the ONVIF record holds now (a reconnect writes them under its lock).
tDevLoginParam OnvifParam(tOnvifDev *dev)
{
    tDevLoginParam p{};
    // One hold covers all the fields, so address, port and password belong to the same login. It
    // ends before the caller reconnects, since the reconnect writes these fields under the same
    // lock.
    pthread_rwlock_rdlock(&dev->sessLock);
    p.channel = dev->chn;
    CopyText(p.address, sizeof(p.address), dev->ip);
    CopyText(p.key, sizeof(p.key), dev->devId);
    p.port = dev->port;
    CopyText(p.user, sizeof(p.user), dev->user);
    CopyText(p.password, sizeof(p.password), dev->password);
    p.rtspOption = dev->rtspOption;
    pthread_rwlock_unlock(&dev->sessLock);
    return p;
}

}  // namespace

void QOnvifDev::Login(const tDevLoginInfo *info)
{
    // A device that already holds a record keeps it: a second login changes neither the record nor
    // the stored info.
    if (!info || HasLayer())
        return;
    tDevLoginParam p = MakeLoginParam(*info, info->channel, info->devId);
    tOnvifDev *dev = nullptr;
    onvif_dev_login(&p, &dev);
    SetLayer(HoldOnvif(dev));
    StoreLoginInfo(*info);
}

void QOnvifDev::SendPcm(const void *, int) { VS_LOG_ERR("onvif can't send pcmdate\n"); }

int QOnvifDev::ConfigGet(int configId, void *record)
{
    LayerRef layer = Layer();
    return layer ? onvif_dev_config_get(LayerAs<tOnvifDev>(layer), configId, record) : -1;
}

int QOnvifDev::ConfigSet(int configId, const void *record)
{
    LayerRef layer = Layer();
    return layer ? onvif_dev_config_set(LayerAs<tOnvifDev>(layer), configId, record) : -1;
}

int QOnvifDev::Reconnect(int flag)
{
    LayerRef layer = Layer();
    if (!layer)
        return -1;
    tDevLoginParam p;
    // A nonzero flag goes back to the values given at Login; 0 reuses what the record holds now.
    if (flag) {
        tDevLoginInfo info = LoginInfo();
        p = MakeLoginParam(info, info.channel, info.devId);
    } else {
        p = OnvifParam(LayerAs<tOnvifDev>(layer));
    }
    return onvif_dev_stream_reconnect(LayerAs<tOnvifDev>(layer), &p);
}

int QOnvifDev::GetState()
{
    LayerRef layer = Layer();
    if (!layer)
        return kStateOther;
    tOnvifDev *dev = LayerAs<tOnvifDev>(layer);
    // Stream 1 is asked first and counts only when connected: states 0 and 2 for streams 1 and 0
    // give 0, while 2 and 1 give 1.
    if (onvif_dev_get_state(dev, 1) == 0)
        return 0;
    return onvif_dev_get_state(dev, 0);
}

}  // namespace vex
