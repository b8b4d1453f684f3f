/*
 * Runs a cloud device on one record of the cloud layer, made at Login either for a device of its
 * own or for a channel behind a gateway. Later calls take a reference to that record for their
 * duration, so it is deleted only after the last of them lets go.
 */
#include "QP2pDev.h"

#include <cstring>
#include <vector>

#include "QNvrDev.h"
#include "p2p_dev_config.h"
#include "p2p_dev_sdk.h"

namespace vex {

namespace {

LayerRef HoldCloud(tP2pDev *dev)
{
    if (!dev)
        return nullptr;
    return LayerRef(dev, [](void *record) { p2p_dev_delete(static_cast<tP2pDev *>(record)); });
}

}  // namespace

void QP2pDev::Login(const tDevLoginInfo *info)
{
    if (!info || HasLayer())
        return;
    tDevLoginInfo stored = *info;
    tP2pDev *dev = nullptr;
    // The two channel types are reached through their gateway; any other type is created directly
    // from its device ID.
    if (info->devType != DEV_TYPE_NVR_IPC && info->devType != DEV_TYPE_IPC_ZFR) {
        dev = p2p_dev_create(info->devId);
    } else {
        // As large as the device ID itself, so the gateway's part fits. An ID of "abc_NVRIPC_2"
        // gives "abc", and the channel number comes from info.
        char gateway[sizeof(info->devId)];
        NvrKeyOf(info->devId, gateway, sizeof(gateway));
        dev = p2p_dev_create_channel(gateway, info->channel);
        if (dev) {
            dev->devType = P2P_DEV_TYPE_CHANNEL;
            // The channel is known to the platform by its own identifier.
            CopyText(stored.devId, sizeof(stored.devId), dev->iotId);
        }
    }
    // Stores the copy, whose device ID is the channel's iotId once a channel was created;
    // otherwise it is the caller's own.
    StoreLoginInfo(stored);
    SetLayer(HoldCloud(dev));
}

int QP2pDev::ConfigGet(int configId, void *record)
{
    LayerRef layer = Layer();
    return layer ? p2p_dev_config_get(LayerAs<tP2pDev>(layer), configId, record) : -1;
}

int QP2pDev::ConfigSet(int configId, const void *record)
{
    LayerRef layer = Layer();
    return layer ? p2p_dev_config_set(LayerAs<tP2pDev>(layer), configId, record) : -1;
}

int QP2pDev::GetState()
{
    LayerRef layer = Layer();
    return p2p_dev_get_state(LayerAs<tP2pDev>(layer));
}

int QP2pDev::SendVxpText(const char *command, char *reply, int capacity, int)
{
    LayerRef layer = Layer();
    if (!layer)
        return -1;
    // The cloud layer writes up to its own reply size; the caller's room may be smaller.
    std::vector<char> answer(P2P_VXP_REPLY_SIZE, '\0');
    // The layer reports success as 1, which becomes 0 here; any other result becomes -1 with an
    // empty reply.
    int r = p2p_dev_config_send_vxp(LayerAs<tP2pDev>(layer), command, answer.data());
    // Ends the text inside the buffer even if the layer filled it completely, since the copy below
    // reads up to a terminator.
    answer.back() = '\0';
    CopyText(reply, static_cast<size_t>(capacity), r == 1 ? answer.data() : "");
    return r == 1 ? 0 : -1;
}

int QP2pDev::GetWakeState()
{
    LayerRef layer = Layer();
    return layer ? p2p_dev_get_wake_state(LayerAs<tP2pDev>(layer)) : -1;
}

int QP2pDev::SetWakeState(int state)
{
    LayerRef layer = Layer();
    return layer ? p2p_dev_set_wake_state(LayerAs<tP2pDev>(layer), state) : -1;
}

}  // namespace vex
