// Configuration of a logged-in ONVIF device by the ids of the VXP configuration table:
// the same records a LAN camera fills, read and written with ONVIF operations on the
// layer's scheduler (one call at a time; the caller waits).
//
//   get id  set id  record
//   1       2       tOsdCfg          time and name texts with their positions
//   3       4       tImageCfg        bright, contrast, saturation, sharpness (0..255); hue
//   5       6       tVideoEncCfg     fps, gop, bps, fixbps, width, height, codec per stream
//   29      30      tMotionCfg       enable, thresh, cell grid
//   43      44      tHumanDetectCfg  enable, cell grid
//   49      -       tVersionCfg      serverver (firmware version)
//   -       48      tPtzCtrl         PTZ movement, presets and preset tours
#pragma once

#include "onvif_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Fills the record of the id (its cfgSize too). 0 when every request succeeded; -1 for a
// null argument, an id without ONVIF form, or when the layer is not running; otherwise the
// first failed operation's result.
int onvif_dev_config_get(tOnvifDev *dev, int confId, void *record);
// Applies the record of the id. As onvif_dev_config_get; a record that cannot be put into
// requests (an image value outside 0..255, a codec the device's service has no name for, a
// grid cell other than 0 or 1, a speed outside 0..64, an unknown PTZ code, a preset number
// not found) fails with -1 before anything is sent.
int onvif_dev_config_set(tOnvifDev *dev, int confId, const void *record);

// PTZ command codes of tPtzCtrl.cmd.
enum eOnvifPtzCode {
    ONVIF_PTZ_UP = 1,
    ONVIF_PTZ_DOWN = 3,
    ONVIF_PTZ_LEFT = 5,
    ONVIF_PTZ_RIGHT = 7,
    ONVIF_PTZ_LEFT_UP = 9,
    ONVIF_PTZ_RIGHT_UP = 11,
    ONVIF_PTZ_LEFT_DOWN = 13,
    ONVIF_PTZ_RIGHT_DOWN = 15,
    ONVIF_PTZ_ZOOM_IN = 17,
    ONVIF_PTZ_ZOOM_OUT = 19,
    // Each movement code plus one stops that movement.
    ONVIF_PTZ_ZOOM_OUT_STOP = 20,
    ONVIF_PTZ_SET_PRESET = 29,
    ONVIF_PTZ_GOTO_PRESET = 30,
    ONVIF_PTZ_REMOVE_PRESET = 31,
    ONVIF_PTZ_TOUR_START = 32,
    ONVIF_PTZ_TOUR_STOP = 33,
    ONVIF_PTZ_TOUR_REMOVE = 34,
};
// Full speed of tPtzCtrl.speed.
#define ONVIF_PTZ_SPEED_MAX 64

#ifdef __cplusplus
}
#endif
