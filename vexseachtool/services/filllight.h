// What a camera's fill light is and what it is set to, asked over VXP from the GUI thread
// for the fill light dialog and its opener. Every exchange blocks for up to about 400 ms.
#pragma once

#include "devicerecord.h"
#include "lightconfig.h"

class DeviceSdk;

// What the capability probe found.
enum eFillLightProbe {
    FILL_LIGHT_NOT_CAMERA,      // not a LAN camera: nothing was asked
    FILL_LIGHT_NO_OPTIONS,      // "devappopt -act list" was not answered with "[Success]"
    FILL_LIGHT_DUAL,            // a lamp is selected: a dual light source
    FILL_LIGHT_CLOUD_PRODUCT,   // the cloud product's single fill light (light mode 0)
    FILL_LIGHT_SECOND_PLATFORM, // answers "danalecfg -act list" (light mode 1)
    FILL_LIGHT_NONE,            // none of these
};

// The probe: "devappopt -act list" (a selected lamp), then "aliconfcfg -act list" (the cloud
// product's key), then, only when askSecondPlatform and aliconfcfg was not answered,
// "danalecfg -act list".
eFillLightProbe ProbeFillLight(DeviceSdk *sdk, const tVBatchInformation &device, bool askSecondPlatform);

// Reads a dual-light camera's settings into *light; false when "lightextcfg -act list" was
// not answered (light unchanged).
bool ReadDualLight(DeviceSdk *sdk, const tVBatchInformation &device, tLightExtConfig *light);

// Reads the cloud product's settings: the lamp board from "lightcfg -act list" or else
// "lightextcfg -act list" (0 when neither answers), then "lightextcfg -act list". False when
// that last read was not answered (light unchanged), so zeros that were never read are
// never shown as the camera's settings nor written back.
bool ReadCloudLight(DeviceSdk *sdk, const tVBatchInformation &device, tLightExtConfig *light);
