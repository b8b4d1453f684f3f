/*
 * Puts one question to the first camera of a selection and turns the outcome into a translated
 * tip. Both checks give a selection without a camera the same tip as a camera that lacks the
 * feature.
 */
#include "openerchecks.h"

#include <QCoreApplication>

#include "cameraset.h"
#include "devicesdk.h"
#include "filllight.h"

namespace {

// A text marked with QT_TRANSLATE_NOOP where it is written, in the main window's context.
QString Tip(const char *text) { return QCoreApplication::translate("VexSeachTool", text); }

}  // namespace

QString FillLightOpenerTip(DeviceSdk *sdk, const QList<tVBatchInformation> &devices) {
    const tVBatchInformation *camera = FirstCamera(devices);
    // With false the probe never asks danalecfg, so a camera that would answer only that comes
    // back as FILL_LIGHT_NONE and gets the same tip.
    switch (camera != nullptr ? ProbeFillLight(sdk, *camera, false) : FILL_LIGHT_NOT_CAMERA) {
    case FILL_LIGHT_DUAL:
    case FILL_LIGHT_CLOUD_PRODUCT:
        return QString();
    case FILL_LIGHT_NO_OPTIONS:
        return Tip(QT_TRANSLATE_NOOP("VexSeachTool",
                                     "The device does not support the dual light source function or the device is "
                                     "updating the dual light source configuration"));
    case FILL_LIGHT_NOT_CAMERA:
    case FILL_LIGHT_SECOND_PLATFORM:
    case FILL_LIGHT_NONE:
        break;
    }
    return Tip(QT_TRANSLATE_NOOP("VexSeachTool", "The device has no dual light source function"));
}

QString SoundAlarmOpenerTip(DeviceSdk *sdk, const QList<tVBatchInformation> &devices) {
    const QString unsupported =
        Tip(QT_TRANSLATE_NOOP("VexSeachTool", "The device does not support setting sound alarm"));
    const tVBatchInformation *camera = FirstCamera(devices);
    if (camera == nullptr)
        return unsupported;
    // Without an SDK nothing is sent and the result counts as no answer, which ends in the offline
    // tip.
    const int result = sdk == nullptr ? VXP_RESULT_NONE
                                      : sdk->SendVxpCommand(camera->sDeviceID, camera->sIP, "audioalarmcfg -act list",
                                                            nullptr);
    if (result == VXP_RESULT_SUCCESS)
        return QString();
    // Only an explicit error means the feature is lacking; any other result that is not success
    // reads as offline.
    return result == VXP_RESULT_ERROR ? unsupported : Tip(QT_TRANSLATE_NOOP("VexSeachTool", "The device is offline"));
}
