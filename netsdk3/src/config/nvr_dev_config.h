// Reading and writing NVR settings: every setting and action is one numbered command of
// the NVR protocol with a fixed request size and, for reads, a fixed reply size.
#pragma once

#include <cstdint>

#include "nvr_dev_def.h"
#include "nvr_dev_reply.h"

#define NVR_CMD_GETDEVINFO_REQ 5
#define NVR_CMD_GET_OTA_UPGRADE_INFO_REQ 281
#define NVR_CMD_ONLINE_REQ 97
#define NVR_CMD_FACTORY_RESET_REQ 201
#define NVR_CMD_REBOOT_REQ 203

// Reply size of the device information (command 5); byte 2 holds the video inputs.
#define NVR_DEVINFO_REPLY_LEN 132
// Firmware information for the over-the-air query (command 281).
#define NVR_OTA_INFO_REPLY_LEN 484
// The most channels the record, the commands and the channel list are built for.
#define NVR_MAX_CHANNELS 64

// Sends the read command cmd with request (the table's request length; null when it is
// 0) and fills reply with the table's reply size. 0 on success, -1 on failure; a reply
// that cannot fill the record (nvr_dev_reply_fill_len) is a failure and leaves reply as
// it was.
int nvr_dev_config_get(tNVRDev* dev, int cmd, const void* request, void* reply);
// Sends the write or action command cmd with request (needed even when its length is 0).
// out receives the reply body of command 67 only, on the same terms as a read's reply.
// 0 on success, -1 on failure.
int nvr_dev_config_set(tNVRDev* dev, int cmd, const void* request, void* out);

// The channel count of a device-information reply, clamped to NVR_MAX_CHANNELS: an NVR
// that reports more must still take reboot, reset and every other command.
int nvr_dev_config_devinfo_channels(const void* devinfo_reply);
