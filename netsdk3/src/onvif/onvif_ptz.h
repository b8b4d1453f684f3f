// ONVIF PTZ operations (address capa->ptz, profile `index`): the PTZ configuration's
// default velocity spaces, continuous movement and stop, presets and preset tours. They
// follow the call convention and the results of onvif_dev_client.h; each needs the
// profile's PTZ configuration token and the PTZ address (nothing is sent otherwise: -1).
#pragma once

#include "onvif_dev_client.h"

// Fills dev->ptzPanTiltSpace and dev->ptzZoomSpace from the profile's PTZ configuration.
int onvif_ptz_get_configurations(tOnvifDev *dev, int index);
// Moves at the given velocities (-1..1 of the device's range each); a zero part is left
// out of the request. -1 for a velocity that is not a finite number.
int onvif_ptz_continuous_move(tOnvifDev *dev, float x, float y, float zoom, int index);
// Stops pan-tilt and/or zoom.
int onvif_ptz_stop(tOnvifDev *dev, int panTilt, int zoom, int index);
// Replaces *list with the device's presets (at most MAX_PRESET_NUM).
int onvif_ptz_get_presets(tOnvifDev *dev, tOnvifPresetList *list, int index);
// Stores the current position under name: as the preset with `token` when one is given
// (the device keeps its number), else as a new preset numbered by the device.
int onvif_ptz_set_preset(tOnvifDev *dev, const char *name, const char *token, int index);
int onvif_ptz_remove_preset(tOnvifDev *dev, const tOnvifPreset *preset, int index);
// Moves to the preset at the device's default speed.
int onvif_ptz_goto_preset(tOnvifDev *dev, const tOnvifPreset *preset, int index);
// Replaces *list with the device's tours (at most ONVIF_MAX_TOURS of ONVIF_MAX_TOUR_SPOTS
// spots). Tours or spots whose tokens are not numbers are left out.
int onvif_ptz_get_preset_tours(tOnvifDev *dev, tOnvifTourList *list, int index);
// Sends the tour (its number as token and name, its spots with their stay times).
int onvif_ptz_modify_preset_tour(tOnvifDev *dev, const tOnvifTour *tour, int index);
// Operations of onvif_ptz_operate_preset_tour.
enum { ONVIF_TOUR_START = 0, ONVIF_TOUR_STOP = 1 };
int onvif_ptz_operate_preset_tour(tOnvifDev *dev, int tour, int operation, int index);
int onvif_ptz_remove_preset_tour(tOnvifDev *dev, int tour, int index);

// The number a preset or tour token stands for: 0 with *number set when the token is a
// plain decimal number that fits an int, -1 otherwise (such a token is never matched).
int onvif_token_number(const char *token, int *number);
// Milliseconds of an xsd:duration text ("PT10S", "PT1M30.5S"); -1 for one that is not a
// duration or does not fit an int.
int onvif_duration_ms(const char *text);
