/*
 * Finds out which kind of fill light a camera has and reads its settings, one blocking config
 * exchange after another. The probe stops at the first reply that settles the kind, and the two
 * readers write the caller's struct only after their lightextcfg read has succeeded.
 */
#include "filllight.h"

#include "cameraset.h"
#include "detailreplies.h"

eFillLightProbe ProbeFillLight(DeviceSdk *sdk, const tVBatchInformation &device, bool askSecondPlatform) {
    if (!IsLanCamera(device))
        return FILL_LIGHT_NOT_CAMERA;
    QString reply;
    if (!ReadCameraConfig(sdk, device, "devappopt", &reply))
        return FILL_LIGHT_NO_OPTIONS;
    if (LampSelected(reply))
        return FILL_LIGHT_DUAL;
    // An answer here ends the probe even when the type is 0: the result is then FILL_LIGHT_NONE
    // and danalecfg is not asked.
    if (ReadCameraConfig(sdk, device, "aliconfcfg", &reply))
        return CloudLightType(reply) != 0 ? FILL_LIGHT_CLOUD_PRODUCT : FILL_LIGHT_NONE;
    if (askSecondPlatform && ReadCameraConfig(sdk, device, "danalecfg", &reply))
        return FILL_LIGHT_SECOND_PLATFORM;
    return FILL_LIGHT_NONE;
}

bool ReadDualLight(DeviceSdk *sdk, const tVBatchInformation &device, tLightExtConfig *light) {
    QString reply;
    if (!ReadCameraConfig(sdk, device, "lightextcfg", &reply))
        return false;
    ReadDualLightReply(reply, light);
    return true;
}

bool ReadCloudLight(DeviceSdk *sdk, const tVBatchInformation &device, tLightExtConfig *light) {
    tLightExtConfig read = EmptyLightConfig();
    QString reply;
    if (ReadCameraConfig(sdk, device, "lightcfg", &reply))
        read.lightboard = LightBoardFromLightCfg(reply);
    else if (ReadCameraConfig(sdk, device, "lightextcfg", &reply))
        read.lightboard = LightBoardFromLightExt(reply);
    // Asked whatever happened above, because reply may hold the lightcfg text; a camera that fails
    // lightcfg is therefore asked for lightextcfg twice.
    if (!ReadCameraConfig(sdk, device, "lightextcfg", &reply))
        return false;
    ReadCloudLightReply(reply, &read);
    *light = read;
    return true;
}
