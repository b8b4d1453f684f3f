/*
 * Turns a configuration id and its record into ONVIF requests and reports 0 or -1. The entry
 * points check their pointers, pack id and record into a Request on the stack and run dispatch_get
 * or dispatch_set through onvif_dev_run_on_scheduler, which returns once the work is done, so the
 * Request needs no heap. The dispatcher picks the handler by id and casts the record to that id's
 * type, so the caller must pass the matching one. Stream handlers choose media2 or media 1.0 by
 * the profile's media2 token, with index 0 for the main stream and 1 for the sub stream. At the
 * end to_caller folds the various result codes into the two values.
 */
#include "onvif_dev_config.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "config_manage.h"
#include "debug_log.h"
#include "onvif_analytics.h"
#include "onvif_dev_client.h"
#include "onvif_dev_sdk.h"
#include "onvif_events.h"
#include "onvif_ptz.h"

namespace {

// The first failure of a series of operations, else 0.
int first_failure(int a, int b) { return a != 0 ? a : b; }

// False also for a profile that is not loaded, so code branching on it takes the media 1.0 path
// then, unless it asks has_profile as well.
bool has_media2_token(tOnvifDev *dev, int index)
{
    // A copy, not a pointer into dev->profile_tn: onvif_dev_clear_profiles may free that array
    // once the lock is released.
    tOnvifProfile p{};
    return onvif_dev_profile_copy(dev, index, &p) == 0 && p.media2Token[0];
}

bool has_profile(tOnvifDev *dev, int index)
{
    tOnvifProfile p{};
    return onvif_dev_profile_copy(dev, index, &p) == 0;
}

// Whether the record's codec has a name in the service the stream is set through.
bool codec_sendable(tOnvifDev *dev, int index, int codec)
{
    bool h26x = codec == ONVIF_CODEC_H264 || codec == ONVIF_CODEC_H265;
    // A media2 stream takes H264 and H265 only, so MPEG4 is turned down here before the extension
    // flag is looked at.
    if (has_media2_token(dev, index))
        return h26x;
    tOnvifProfile p{};
    bool ext = onvif_dev_profile_copy(dev, index, &p) == 0 && p.extEncoding == 1;
    return h26x || (!ext && codec == ONVIF_CODEC_MPEG4);
}

bool grid_sendable(const tMbGrid &grid)
{
    for (const auto &row : grid.cell)
        for (int32_t cell : row)
            if (cell != 0 && cell != 1)
                return false;
    return true;
}

int get_osd(tOnvifDev *dev, tOsdCfg *osd)
{
    // Set before the requests, so the size is filled in even when both of them fail.
    osd->cfgSize = sizeof(*osd);
    // No profiles yet, or a media2 profile: media2 first, media 1.0 when it fails.
    if ((!has_profile(dev, 0) || has_media2_token(dev, 0)) && onvif_media2_get_osds(dev, osd, 0) == 0)
        return 0;
    return onvif_get_osds(dev, osd, 0);
}

int get_venc_part(tOnvifDev *dev, tVideoEncStream *part, int index)
{
    // A device with one profile thus gets -1 for index 1 without a request, while the main
    // stream's part can still be filled.
    if (!has_profile(dev, index))
        return -1;
    return has_media2_token(dev, index) ? onvif_media2_get_video_encoder_configs(dev, part, index)
                                        : onvif_get_video_encoder_config(dev, part, index);
}

int set_venc_part(tOnvifDev *dev, tVideoEncStream *part, int index)
{
    return has_media2_token(dev, index) ? onvif_media2_set_video_encoder_config(dev, part, index)
                                        : onvif_set_video_encoder_config(dev, part, index);
}

int get_motion(tOnvifDev *dev, tMotionCfg *motion)
{
    motion->cfgSize = sizeof(*motion);
    // Kept in a variable to fix the order: C++ leaves the order of argument evaluation open, so
    // two nested calls could go out either way round. The modules are read even when the rules
    // failed.
    int rules = onvif_analytics_get_rules(dev, motion);
    return first_failure(rules, onvif_analytics_get_modules(dev, motion));
}

int get_version(tOnvifDev *dev, tVersionCfg *version)
{
    version->cfgSize = sizeof(*version);
    int rc = onvif_get_device_information(dev);
    // Copied even when the request failed, so the text is whatever devInfo holds at that moment,
    // cut at 63 characters.
    snprintf(version->serverver, sizeof(version->serverver), "%.63s", dev->devInfo);
    return rc;
}

int set_osd(tOnvifDev *dev, const tOsdCfg *osd)
{
    // The record is const and the request functions take a writable pointer, so they work on a
    // copy. The media2-first choice mirrors get_osd.
    tOsdCfg copy = *osd;
    if ((!has_profile(dev, 0) || has_media2_token(dev, 0)) && onvif_media2_set_osd(dev, &copy, 0) == 0)
        return 0;
    return onvif_set_osd(dev, &copy, 0);
}

int set_venc(tOnvifDev *dev, const tVideoEncCfg *venc)
{
    tVideoEncCfg copy = *venc;
    // Both parts are checked first, so a part that cannot be sent stops the other too.
    if (!codec_sendable(dev, 0, copy.mainStream.codec) || !codec_sendable(dev, 1, copy.subStream.codec)) {
        VS_LOG_ERR("Not support such encoding type now! enc_type: %d/%d\n", copy.mainStream.codec,
                   copy.subStream.codec);
        return -1;
    }
    // The sub stream is sent even when the main stream failed, so after an error the device may
    // have taken one of the two. With 400 for main and 0 for sub the result is 400.
    int main = set_venc_part(dev, &copy.mainStream, 0);
    return first_failure(main, set_venc_part(dev, &copy.subStream, 1));
}

int set_motion(tOnvifDev *dev, const tMotionCfg *motion)
{
    // The grid matters only when detection is switched on; a record that switches it off passes
    // with any cell values.
    if (motion->enable && !grid_sendable(motion->grid))
        return -1;
    // Unlike get_motion this stops at the first failure: the rules are left alone when the modules
    // could not be changed.
    int rc = onvif_analytics_modify_modules(dev, motion);
    return rc != 0 ? rc : onvif_analytics_modify_rules(dev, motion);
}

/* ---- PTZ ---- */

bool preset_number_matches(const tOnvifPreset &p, int number)
{
    int n;
    // The order of the && matters: n is read only after onvif_token_number has returned 0.
    return onvif_token_number(p.token, &n) == 0 && n == number;
}

// The first listed preset of that number; the list is read again once when none is, as it
// may be older than the device's presets.
const tOnvifPreset *find_preset(tOnvifDev *dev, int number, bool refresh)
{
    // Pass 0 searches the list already in memory and pass 1 reloads it first. The pointer returned
    // leads into dev->preset, so it is good only until the next onvif_ptz_get_presets into that
    // list.
    for (int pass = 0; pass < (refresh ? 2 : 1); ++pass) {
        if (pass == 1 && onvif_ptz_get_presets(dev, dev->preset, 0) != 0)
            return nullptr;
        for (int i = 0; i < dev->preset->size; ++i)
            if (preset_number_matches(dev->preset->preset[i], number))
                return &dev->preset->preset[i];
    }
    return nullptr;
}

// Stores the position under the preset's number: an existing preset keeps its token (the
// device updates it; a new name of the same text would be refused or duplicated).
int set_preset(tOnvifDev *dev, const tPtzCtrl *ptz)
{
    const tOnvifPreset *existing = find_preset(dev, ptz->value, true);
    char name[64];
    char token[64] = "";
    // An existing preset also keeps its name, and ptz->name is ignored for it. For value 5 with no
    // such preset and an empty ptz->name, the name becomes "5" and the token stays empty.
    if (existing) {
        snprintf(token, sizeof(token), "%s", existing->token);
        if (existing->name[0])
            snprintf(name, sizeof(name), "%s", existing->name);
        else
            snprintf(name, sizeof(name), "%d", ptz->value);
    } else if (ptz->name[0]) {
        snprintf(name, sizeof(name), "%.63s", ptz->name);
    } else {
        snprintf(name, sizeof(name), "%d", ptz->value);
    }
    VS_LOG_DBG("_preset.name:%s\n", name);
    // An empty token is passed as null, which in ONVIF asks the device to create a new preset
    // rather than update one.
    int rc = onvif_ptz_set_preset(dev, name, token[0] ? token : nullptr, 0);
    // Read back even after a failed store, so that later lookups see the device's list. A failed
    // read also fails the call, although the preset may be stored.
    return first_failure(rc, onvif_ptz_get_presets(dev, dev->preset, 0));
}

int remove_preset(tOnvifDev *dev, int number)
{
    const tOnvifPreset *p = find_preset(dev, number, true);
    if (!p) {
        VS_LOG_ERR("Preset->size:%d, MAX_PRESET_NUM:%d\n", dev->preset->size, MAX_PRESET_NUM);
        return -1;
    }
    // p points into dev->preset, so the request gets its own copy of the entry.
    tOnvifPreset gone = *p;
    int rc = onvif_ptz_remove_preset(dev, &gone, 0);
    return first_failure(rc, onvif_ptz_get_presets(dev, dev->preset, 0));
}

int goto_preset(tOnvifDev *dev, int number)
{
    const tOnvifPreset *p = find_preset(dev, number, true);
    if (!p) {
        VS_LOG_ERR("preset %d not found\n", number);
        return -1;
    }
    return onvif_ptz_goto_preset(dev, p, 0);
}

// Direction of each movement code: pan, tilt, zoom in units of the profile's maximum.
struct Move {
    // Movement codes are spaced by two because set_ptz takes code + 1 as the stop; a new movement
    // must leave its successor free.
    int code;
    // Each is -1, 0 or 1 and is multiplied by the speed fraction and the axis maximum.
    int pan, tilt, zoom;
};
const Move kMoves[] = {
    {ONVIF_PTZ_UP, 0, 1, 0},         {ONVIF_PTZ_DOWN, 0, -1, 0},     {ONVIF_PTZ_LEFT, -1, 0, 0},
    {ONVIF_PTZ_RIGHT, 1, 0, 0},      {ONVIF_PTZ_LEFT_UP, -1, 1, 0},  {ONVIF_PTZ_RIGHT_UP, 1, 1, 0},
    {ONVIF_PTZ_LEFT_DOWN, -1, -1, 0}, {ONVIF_PTZ_RIGHT_DOWN, 1, -1, 0}, {ONVIF_PTZ_ZOOM_IN, 0, 0, 1},
    {ONVIF_PTZ_ZOOM_OUT, 0, 0, -1},
};

int set_ptz(tOnvifDev *dev, const tPtzCtrl *ptz)
{
    // Codes 1 to 20 are all settled in this loop. Code 18, for example, is ZOOM_IN (17) plus one
    // and stops the zoom.
    for (const Move &m : kMoves) {
        if (ptz->cmd == m.code) {
            tOnvifProfile p{};
            // Speed and profile are needed for a movement only; a stop goes out whatever the speed
            // field holds.
            if (ptz->speed < 0 || ptz->speed > ONVIF_PTZ_SPEED_MAX || onvif_dev_profile_copy(dev, 0, &p) != 0)
                return -1;
            // The cast comes before the division, since integers would give 0 for every speed
            // below 64. LEFT_UP at speed 32 gives s = 0.5, hence -0.5 * panMax and 0.5 * tiltMax.
            float s = (float)ptz->speed / ONVIF_PTZ_SPEED_MAX;
            return onvif_ptz_continuous_move(dev, m.pan * s * p.panMax, m.tilt * s * p.tiltMax, m.zoom * s * p.zoomMax,
                                             0);
        }
        // The code after a movement stops it: pan-tilt, or zoom for the zoom codes.
        if (ptz->cmd == m.code + 1)
            return m.zoom ? onvif_ptz_stop(dev, 0, 1, 0) : onvif_ptz_stop(dev, 1, 0, 0);
    }
    // From here ptz->value is a preset number for the preset commands and a tour number for the
    // tour commands.
    switch (ptz->cmd) {
    case ONVIF_PTZ_SET_PRESET: return set_preset(dev, ptz);
    case ONVIF_PTZ_GOTO_PRESET: return goto_preset(dev, ptz->value);
    case ONVIF_PTZ_REMOVE_PRESET: return remove_preset(dev, ptz->value);
    case ONVIF_PTZ_TOUR_START: return onvif_ptz_operate_preset_tour(dev, ptz->value, ONVIF_TOUR_START, 0);
    case ONVIF_PTZ_TOUR_STOP: return onvif_ptz_operate_preset_tour(dev, ptz->value, ONVIF_TOUR_STOP, 0);
    case ONVIF_PTZ_TOUR_REMOVE: {
        // The tour is stopped before it is removed, and the removal is tried even when the stop
        // failed; the stop's error then wins.
        int stop = onvif_ptz_operate_preset_tour(dev, ptz->value, ONVIF_TOUR_STOP, 0);
        return first_failure(stop, onvif_ptz_remove_preset_tour(dev, ptz->value, 0));
    }
    default: VS_LOG_ERR("do nothing now! ptz cmd %d\n", ptz->cmd); return -1;
    }
}

struct Request {
    int id;
    // Borrowed from the caller, who waits until the handler is done. The set handlers cast it back
    // to const.
    void *record;
};

int dispatch_get(tOnvifDev *dev, void *user)
{
    Request *r = static_cast<Request *>(user);
    switch (r->id) {
    case IPC_CONF_GET_OSD: return get_osd(dev, static_cast<tOsdCfg *>(r->record));
    case IPC_CONF_GET_IMAGE: {
        auto *img = static_cast<tImageCfg *>(r->record);
        img->cfgSize = sizeof(*img);
        return onvif_get_imaging_settings(dev, img, 0);
    }
    case IPC_CONF_GET_VENC: {
        auto *venc = static_cast<tVideoEncCfg *>(r->record);
        venc->cfgSize = sizeof(*venc);
        // Both streams are asked for, so one failing still leaves the other's part filled.
        int main = get_venc_part(dev, &venc->mainStream, 0);
        return first_failure(main, get_venc_part(dev, &venc->subStream, 1));
    }
    case IPC_CONF_GET_MOTION: return get_motion(dev, static_cast<tMotionCfg *>(r->record));
    case IPC_CONF_GET_HUMANDETECT: {
        auto *human = static_cast<tHumanDetectCfg *>(r->record);
        human->cfgSize = sizeof(*human);
        return onvif_event_get_properties(dev, human);
    }
    case IPC_CONF_GET_VERSION: return get_version(dev, static_cast<tVersionCfg *>(r->record));
    default: VS_LOG_ERR("_onvif_config_get confId:%d error!\n", r->id); return -1;
    }
}

int dispatch_set(tOnvifDev *dev, void *user)
{
    Request *r = static_cast<Request *>(user);
    switch (r->id) {
    case IPC_CONF_SET_OSD: return set_osd(dev, static_cast<const tOsdCfg *>(r->record));
    case IPC_CONF_SET_IMAGE: {
        tImageCfg img = *static_cast<const tImageCfg *>(r->record);
        // Only these four are checked: 0 and 255 pass, -1 and 256 fail. The hue is handed on
        // unchecked.
        for (int32_t v : {img.bright, img.contrast, img.saturation, img.sharpness})
            if (v < 0 || v > 255)
                return -1;  // no value of the device's range stands for it
        return onvif_set_imaging_settings(dev, &img, 0);
    }
    case IPC_CONF_SET_VENC: return set_venc(dev, static_cast<const tVideoEncCfg *>(r->record));
    case IPC_CONF_SET_MOTION: return set_motion(dev, static_cast<const tMotionCfg *>(r->record));
    case IPC_CONF_SET_HUMANDETECT:
        return onvif_analytics_create_people_rule(dev, static_cast<const tHumanDetectCfg *>(r->record));
    case IPC_CONF_SET_PTZ: return set_ptz(dev, static_cast<const tPtzCtrl *>(r->record));
    default: VS_LOG_ERR("_onvif_config_set confId:%d error!\n", r->id); return -1;
    }
}

// The callers know two results: 0 the device answered, -1 it did not. The operations
// hand up gSOAP's codes (HTTP statuses, 12 for a SOAP fault) and codes of their own, some
// positive: any of them read as an answer by a caller that tests for a negative result.
int to_caller(int rc, const char *what, int confId)
{
    if (rc == 0)
        return 0;
    // The original code survives only in this log line; an HTTP 401, for instance, reaches the
    // caller as -1.
    VS_LOG_ERR("onvif config %s id:%d failed:%d\n", what, confId, rc);
    return -1;
}

}  // namespace

int onvif_dev_config_get(tOnvifDev *dev, int confId, void *record)
{
    if (!dev) {
        VS_LOG_ERR("onvif_dev_config_get param error!\n");
        return -1;
    }
    if (!record) {
        VS_LOG_ERR("onvif_dev_config_get data error!\n");
        return -1;
    }
    Request r{confId, record};
    return to_caller(onvif_dev_run_on_scheduler(dev, dispatch_get, &r), "get", confId);
}

int onvif_dev_config_set(tOnvifDev *dev, int confId, const void *record)
{
    if (!dev) {
        VS_LOG_ERR("onvif_dev_config_set param error!\n");
        return -1;
    }
    if (!record) {
        VS_LOG_ERR("onvif_dev_config_set data error!\n");
        return -1;
    }
    // Dropping const lets get and set share one Request type; no handler behind dispatch_set
    // writes through the pointer.
    Request r{confId, const_cast<void *>(record)};
    return to_caller(onvif_dev_run_on_scheduler(dev, dispatch_set, &r), "set", confId);
}
