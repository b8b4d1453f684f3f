// What a cloud device is told and asked through the platform's thing services and
// properties: VXP command text (and with it every configuration record), the stream
// quality, and the wake state of battery cameras.
#pragma once

#include "p2p_dev_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define P2P_VXP_REPLY_SIZE 4096  // reply areas handed to p2p_dev_config_send_vxp

// Sends command as VXP text and copies the device's reply text into reply (at most
// P2P_VXP_REPLY_SIZE bytes with its zero). 1 when the device answered, -1 otherwise (no
// answer, a reply without "code", a code other than 200, no result text): reply is then
// left as it was.
int p2p_dev_config_send_vxp(tP2pDev *dev, const char *command, char *reply);
// A configuration record read or written by id as VXP text (the configuration framework's
// commands). get: 0 when the device answered (the record then holds what the parser read).
// set: 0 when the device answered; -1 when the command could not be built (nothing is
// sent) or no answer came.
int p2p_dev_config_get(tP2pDev *dev, int confId, void *record);
int p2p_dev_config_set(tP2pDev *dev, int confId, const void *record);

// Sets the property "StreamVideoQuality" to vQuality. 1 or 0 (the library's flag).
int p2p_dev_set_quality_property(tP2pDev *dev, int vQuality);
// Wake state of a battery camera: 1 awake, 0 asleep, -1 when it cannot be read.
int p2p_dev_get_wake_state(tP2pDev *dev);
// Sets the property "DeviceWakeAndSleep" to state; the library's flag, -1 for null.
int p2p_dev_set_wake_state(tP2pDev *dev, int state);
// A property reply: 1 when data.<name>.value begins with "1", 0 otherwise, -1 when the reply
// is not JSON, has no or another code than 200, or lacks the value.
int p2p_dev_parse_property(const char *reply, const char *name);

#ifdef __cplusplus
}
#endif
