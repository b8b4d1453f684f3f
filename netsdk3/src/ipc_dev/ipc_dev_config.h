// Configuration of a logged-in camera by id: the id and record become VXP command text (the
// configuration framework's dispatchers), travel inside the camera's main RTSP session, and
// for a read the reply fills the record again.
#pragma once

#include "ipc_dev_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define IPC_DEV_CONFIG_TIMEOUT_MS 1600
#define IPC_DEV_CONFIG_CHANNEL_MAX 128

// 0 when the camera answered (the record then holds what the parser read, which for an
// "[Error]" answer is nothing); -1 for bad arguments, no answer or an empty answer. An id
// without a read command is sent as an empty text; the camera's answer decides.
int ipc_dev_config_get(tIPCDev *dev, int confId, void *record);
// 0 when the camera answered anything, "[Error]" included; -1 otherwise, and -1 without
// sending anything when no command could be built from confId and record (an id without a
// write command, a text holding ';', '#' or a quote, a command too long). A caller that needs
// to know whether the write was taken reads the configuration back.
int ipc_dev_config_set(tIPCDev *dev, int confId, const void *record);

#ifdef __cplusplus
}
#endif
