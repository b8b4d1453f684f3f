// ONVIF analytics operations of profile 0's analytics configuration: the cell-motion
// module's sensitivity, the cell-motion rule's active cells, and the people-detection rule.
// They follow the call convention and the results of onvif_dev_client.h; each needs loaded
// profiles, the profile's analytics configuration token and the analytics address.
#pragma once

#include "onvif_dev_client.h"

// Result of the module set when the device's module cannot take the setting: its
// module list could not be read, its cell layout is not 22 x 18, or memory ran out.
#define ONVIF_RC_MODULE_UNUSABLE 20

// Reads thresh (and, unless the device is slow, enable) from the cell-motion module.
int onvif_analytics_get_modules(tOnvifDev *dev, tMotionCfg *motion);
// Reads the modules, then sends the cell-motion module with the record's sensitivity
// (0 when disabled).
int onvif_analytics_modify_modules(tOnvifDev *dev, const tMotionCfg *motion);
// Reads the cell grid (and, for a slow device, enable) from the cell-motion rule.
int onvif_analytics_get_rules(tOnvifDev *dev, tMotionCfg *motion);
// Reads the rules, then sends the cell-motion rule with the record's grid (no cell when
// disabled). -1 for a grid cell other than 0 or 1 (nothing sent).
int onvif_analytics_modify_rules(tOnvifDev *dev, const tMotionCfg *motion);
// Creates the people-detection rule with the record's grid. -1 for a grid cell other
// than 0 or 1 (nothing sent).
int onvif_analytics_create_people_rule(tOnvifDev *dev, const tHumanDetectCfg *human);
