/*
 * Logs in to NVRs and to single camera channels behind them. An NVR device holds one NVR record; a
 * channel device holds two, the camera record as its layer and the NVR record it was opened
 * through in nvr_, under a lock of its own. NewChannelDev links the two kinds: it copies the NVR's
 * stored login values, sets the channel and lets the new device log in by itself. Operations work
 * on their own copy of a hold, so a logout meanwhile does not end the record under them.
 */
#include "QNvrDev.h"

#include <cstring>
#include <new>

#include "QIpcDev.h"
#include "debug_log.h"
#include "ipc_dev_sdk.h"
#include "nvr_dev_config.h"
#include "nvr_dev_sdk.h"

namespace vex {

namespace {

// The values an NVR record holds now (a reconnect may change them meanwhile).
tDevLoginParam NvrParam(tNVRDev *nvr)
{
    tDevLoginParam p{};
    p.channel = -1;
    // All fields are copied under the record's lock, which is released on return, so
    // nvr_dev_reconnect later runs on the copy without this function's lock held.
    std::lock_guard<std::mutex> hold(nvr->lock);
    CopyText(p.address, sizeof(p.address), nvr->ip);
    CopyText(p.key, sizeof(p.key), nvr->key);
    p.port = nvr->port;
    CopyText(p.user, sizeof(p.user), nvr->user);
    CopyText(p.password, sizeof(p.password), nvr->pwd);
    p.rtspOption = nvr->rtsp_option;
    return p;
}

// Logs in to the NVR of the login record under key; the record comes also when the login
// failed (its state tells).
LayerRef LoginNvr(const tDevLoginInfo &info, const char *key)
{
    tDevLoginParam p = MakeLoginParam(info, -1, key);
    tNVRDev *nvr = nullptr;
    nvr_dev_login(&p, &nvr);
    return HoldNvr(nvr);
}

}  // namespace

LayerRef HoldNvr(tNVRDev *nvr)
{
    if (!nvr)
        return nullptr;
    return LayerRef(nvr, [](void *record) { nvr_dev_logout(static_cast<tNVRDev *>(record)); });
}

// The ID "cam7_NVRIPC_2" gives the key "cam7"; an ID without the marker is taken whole. Either way
// the key is cut to size - 1 characters to leave room for the zero.
void NvrKeyOf(const char *devId, char *key, size_t size)
{
    const char *cut = strstr(devId, "_NVRIPC_");
    size_t n = cut ? static_cast<size_t>(cut - devId) : strnlen(devId, size);
    if (n >= size)
        n = size - 1;
    memcpy(key, devId, n);
    key[n] = '\0';
}

void QNvrDev::Login(const tDevLoginInfo *info)
{
    if (!info || HasLayer())
        return;
    LayerRef nvr = LoginNvr(*info, info->devId);
    StoreLoginInfo(*info);
    if (tNVRDev *record = LayerAs<tNVRDev>(nvr)) {
        // An NVR whose device information could not be read takes the channel count the
        // caller knows from its search; only a count the record can hold is taken.
        int expected = 0;
        // The exchange succeeds only while the count is still 0: a caller's 16 replaces 0 but
        // leaves a count of 8 alone, even one set by another thread meanwhile.
        if (info->channel > 0 && info->channel <= NVR_MAX_CHANNELS &&
            record->max_chn.compare_exchange_strong(expected, info->channel))
            VS_LOG(DEBUG_LOG_UI_ERROR, "QNvrDev::DevLogin %p\n", static_cast<void *>(record));
    }
    // The record is stored last, so calls through this object find it only after the channel count
    // has been settled.
    SetLayer(std::move(nvr));
}

int QNvrDev::NvrConfigGet(int command, const void *in, void *out)
{
    LayerRef nvr = Layer();
    return nvr ? nvr_dev_config_get(LayerAs<tNVRDev>(nvr), command, in, out) : -1;
}

int QNvrDev::NvrConfigSet(int command, const void *in, void *out)
{
    LayerRef nvr = Layer();
    return nvr ? nvr_dev_config_set(LayerAs<tNVRDev>(nvr), command, in, out) : -1;
}

int QNvrDev::Reconnect(int flag)
{
    LayerRef nvr = Layer();
    if (!nvr)
        return -1;
    tDevLoginParam p;
    if (flag) {
        tDevLoginInfo info = LoginInfo();
        p = MakeLoginParam(info, -1, info.devId);
    } else {
        p = NvrParam(LayerAs<tNVRDev>(nvr));
    }
    return nvr_dev_reconnect(LayerAs<tNVRDev>(nvr), &p);
}

int QNvrDev::GetState()
{
    LayerRef nvr = Layer();
    return nvr ? nvr_dev_get_state(LayerAs<tNVRDev>(nvr)) : kStateOther;
}

int QNvrDev::ChannelCount() const
{
    LayerRef nvr = Layer();
    return nvr ? LayerAs<tNVRDev>(nvr)->max_chn.load() : 0;
}

QNvrIpcDev *QNvrDev::NewChannelDev(int channel)
{
    if (!Layer()) {
        VS_LOG_ERR("nvr_dev_handle is null!\n");
        return nullptr;
    }
    // A logout since the check above makes this 0, and the range test then refuses every channel.
    int channels = ChannelCount();
    if (channel < 0 || channel >= channels) {
        VS_LOG_ERR("chn:%d max_chn:%d, error!\n", channel, channels);
        return nullptr;
    }
    QNvrIpcDev *dev = new (std::nothrow) QNvrIpcDev();
    if (!dev)
        return nullptr;
    tDevLoginInfo info = LoginInfo();
    info.devType = DEV_TYPE_NVR_IPC;
    info.channel = channel;
    // Login returns nothing, so the device comes back even when no channel was opened; its
    // GetState then gives kStateOther.
    dev->Login(&info);
    return dev;
}

void QNvrIpcDev::Login(const tDevLoginInfo *info)
{
    if (!info || HasLayer())
        return;
    char key[sizeof(info->devId)];
    NvrKeyOf(info->devId, key, sizeof(key));
    LayerRef nvr = LoginNvr(*info, key);
    StoreLoginInfo(*info);
    tIPCDev *camera = nvr ? nvr_dev_open_channel(LayerAs<tNVRDev>(nvr), info->channel) : nullptr;
    VS_LOG_UI_TRACE("nvr ipc login mNvrHandle[%p] %p\n", nvr.get(), static_cast<void *>(camera));
    if (!camera)
        return;  // without a channel the NVR is let go again
    SetLayer(HoldCamera(camera));
    std::lock_guard<std::mutex> hold(nvrLock_);
    nvr_ = std::move(nvr);
}

void QNvrIpcDev::Logout()
{
    // Declared ahead of the base logout, so it is destroyed after it: this object lets go of the
    // camera record first and of the NVR record last, outside nvrLock_.
    LayerRef nvr;
    {
        std::lock_guard<std::mutex> hold(nvrLock_);
        nvr.swap(nvr_);
    }
    QBaseDev::Logout();
}

LayerRef QNvrIpcDev::NvrLayer() const
{
    std::lock_guard<std::mutex> hold(nvrLock_);
    return nvr_;
}

int QNvrIpcDev::NvrConfigGet(int command, const void *in, void *out)
{
    LayerRef nvr = NvrLayer();
    return nvr ? nvr_dev_config_get(LayerAs<tNVRDev>(nvr), command, in, out) : -1;
}

int QNvrIpcDev::NvrConfigSet(int command, const void *in, void *out)
{
    LayerRef nvr = NvrLayer();
    return nvr ? nvr_dev_config_set(LayerAs<tNVRDev>(nvr), command, in, out) : -1;
}

// The flag is ignored: the stored login record is the one the NVR login used, while the camera
// record carries the values of its own connection.
int QNvrIpcDev::Reconnect(int)
{
    LayerRef layer = Layer();
    if (!layer)
        return -1;
    tDevLoginParam p = CameraParam(LayerAs<tIPCDev>(layer));
    return ipc_dev_stream_reconnect(LayerAs<tIPCDev>(layer), &p);
}

int QNvrIpcDev::GetState()
{
    LayerRef layer = Layer();
    return layer ? ipc_dev_get_state(LayerAs<tIPCDev>(layer), 0) : kStateOther;
}

}  // namespace vex
