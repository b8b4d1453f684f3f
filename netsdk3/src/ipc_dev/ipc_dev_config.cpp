#include "ipc_dev_config.h"

#include "config_manage.h"
#include "debug_log.h"
#include "ipc_dev_sdk.h"

namespace {

// Whether a command may be sent for dev and record. A record whose channel is out of range is
// freed or foreign: nothing is sent for it.
bool args_valid(const tIPCDev *dev, const void *record, const char *who)
{
    if (!dev) {
        VS_LOG_ERR("%s param error!\n", who);
        return false;
    }
    if (!record) {
        VS_LOG_ERR("%s data error!\n", who);
        return false;
    }
    if (dev->channel < -1 || dev->channel > IPC_DEV_CONFIG_CHANNEL_MAX) {
        VS_LOG_ERR("config chn:%d err, maybe pDev has been free.\n", dev->channel);
        return false;
    }
    return true;
}

// Sends cmd and waits for the answer; the exchange's result when reply holds text, else -1.
int exchange(tIPCDev *dev, const char *cmd, char (&reply)[VXP_REPLY_SIZE])
{
    int r = ipc_dev_do_vxpcmd(dev, cmd, reply, (int)sizeof(reply), IPC_DEV_CONFIG_TIMEOUT_MS);
    return reply[0] != '\0' ? r : -1;
}

}  // namespace

int ipc_dev_config_get(tIPCDev *dev, int confId, void *record)
{
    if (!args_valid(dev, record, "ipc_dev_config_get"))
        return -1;
    char cmd[VXP_CMD_SIZE] = {0};
    config_reply_parser parser = nullptr;
    // An id without a read command still goes out as an empty text (the camera's answer
    // decides); a known read that could not be built is never sent half made.
    int built = config_manage_get_cmd(confId, cmd, &parser, record);
    if (built != 0 && built != VXP_CFG_ERR_ID)
        return -1;
    char reply[VXP_REPLY_SIZE] = {0};
    int r = exchange(dev, cmd, reply);
    if (r >= 0 && parser)
        parser(reply, record);
    return r;
}

int ipc_dev_config_set(tIPCDev *dev, int confId, const void *record)
{
    if (!args_valid(dev, record, "ipc_dev_config_set"))
        return -1;
    char cmd[VXP_CMD_SIZE] = {0};
    // A write that could not be built (an id without a write command, a text that would break
    // the framing, no room) must not reach the camera as an empty command whose answer then
    // reads as success.
    if (config_manage_set_cmd(confId, cmd, record) != 0) {
        VS_LOG_ERR("ipc_dev_config_set: no command built for id %d, nothing sent\n", confId);
        return -1;
    }
    char reply[VXP_REPLY_SIZE] = {0};
    return exchange(dev, cmd, reply);
}
