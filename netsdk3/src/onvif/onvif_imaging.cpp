// Imaging service: option ranges, and brightness, contrast, saturation and sharpness
// scaled between the device's ranges and 0..255.
#include <cmath>

#include "onvif_call.h"

using namespace onvif;

namespace {

// Device value -> 0..255 by its option range into *out; a range that is empty passes
// values through. A value that is no number leaves *out as it was.
void to_255(float v, int32_t *range, int32_t *out)
{
    // Pairs are stored as {max, min}. The 255/0 fallback is written into the caller's pair, so it
    // stays in force for later conversions in both directions.
    if (range[0] <= range[1]) {
        range[0] = 255;
        range[1] = 0;
    }
    // NaN or infinity must not reach the integer cast below, whose result would be undefined.
    if (!std::isfinite(v))
        return;
    // The width in double: a device's range may span all of 32 bits.
    double r = (v - range[1]) / ((double)range[0] - range[1]) * 255.0;
    // Clamping before the cast keeps out-of-range device values within 0..255. The cast then
    // truncates: 50 in a 0..100 range is 127.5 and becomes 127.
    if (r < 0)
        r = 0;
    if (r > 255)
        r = 255;
    *out = (int32_t)r;
}

// Inverse of to_255, with the same fallback for an empty range. For a 0..100 range, 255 gives 100
// and 127 gives about 49.8, so a value read and written back can drift slightly. v is not clamped:
// one outside 0..255 lands outside the device's range.
float from_255(int v, int32_t *range)
{
    if (range[0] <= range[1]) {
        range[0] = 255;
        range[1] = 0;
    }
    return (float)(range[1] + v / 255.0 * ((double)range[0] - range[1]));
}

bool imaging_ready(tOnvifDev *dev, int index, tOnvifProfile *p)
{
    // The order matters: load_profile fills *p before its video source token is read, and capa is
    // checked before its imaging address.
    return dev && dev->capa && load_profile(dev, index, p) && p->vscSourceToken[0] &&
           dev->capa->imaging[0];
}

// Shared by the getter and by the setter, which needs the current settings first. What resp points
// to lives in the gSOAP context of the caller's call, so that Call must outlive every use of resp.
int get_imaging(const Call &call, const tOnvifProfile &p, struct _timg__GetImagingSettingsResponse *resp)
{
    struct soap *s = call.get();
    struct _timg__GetImagingSettings req;
    req.VideoSourceToken = dup(s, p.vscSourceToken);
    if (!req.VideoSourceToken)
        return no_memory();
    return call.send(soap_call___timg__GetImagingSettings, &req, resp);
}

}  // namespace

int onvif_get_Img_options(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!imaging_ready(dev, index, &p))
        return invalid(dev);
    Call call(dev, dev->capa->imaging, Budget{1000, 2000});
    if (!call)
        return -1;
    struct soap *s = call.get();

    struct _timg__GetOptions req;
    struct _timg__GetOptionsResponse resp;
    req.VideoSourceToken = dup(s, p.vscSourceToken);
    if (!req.VideoSourceToken)
        return no_memory();
    int rc = call.send(soap_call___timg__GetOptions, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // imgOptions holds {max, min} pairs: brightness at 0, contrast at 2, saturation at 4, a fixed
    // pair at 6 and sharpness at 8. The getter and setter below use the same offsets.
    int32_t *o = dev->imgOptions;
    const struct tt__ImagingOptions20 *io = resp.ImagingOptions;
    // A range whose ends are no int32 numbers is not taken.
    auto range = [](const struct tt__FloatRange *r, int32_t *pair) {
        int32_t max, min;
        // Both ends are converted before either is stored, so a pair never mixes a new end with an
        // old one. A missing or refused range keeps the earlier pair.
        if (r && to_int(r->Max, &max) && to_int(r->Min, &min)) {
            pair[0] = max;
            pair[1] = min;
        }
    };
    if (io) {
        range(io->Brightness, o + 0);
        range(io->Contrast, o + 2);
        range(io->ColorSaturation, o + 4);
        range(io->Sharpness, o + 8);
    }
    // No option of the answer feeds this pair, so it gets the full range each time.
    o[6] = 255;
    o[7] = 0;
    for (int i = 0; i < 10; i += 2) {
        // Equal ends would make the scaling divide by zero. This also catches pairs still at 0/0
        // because the device listed no range.
        if (o[i] == o[i + 1]) {
            o[i] = 255;
            o[i + 1] = 0;
        }
    }
    return 0;
}

int onvif_get_imaging_settings(tOnvifDev *dev, tImageCfg *img, int index)
{
    tOnvifProfile p;
    if (!img || !imaging_ready(dev, index, &p))
        return invalid(dev);
    Call call(dev, dev->capa->imaging, Budget{1000, 3000});
    if (!call)
        return -1;
    struct _timg__GetImagingSettingsResponse resp;
    int rc = get_imaging(call, p, &resp);
    if (rc != SOAP_OK)
        return rc;
    const struct tt__ImagingSettings20 *is = resp.ImagingSettings;
    int32_t *o = dev->imgOptions;
    // Each setting is optional in the answer. One the device leaves out keeps the value img
    // already had, and the call still returns 0.
    if (is) {
        if (is->Brightness)
            to_255(*is->Brightness, o + 0, &img->bright);
        if (is->Contrast)
            to_255(*is->Contrast, o + 2, &img->contrast);
        if (is->ColorSaturation)
            to_255(*is->ColorSaturation, o + 4, &img->saturation);
        if (is->Sharpness)
            to_255(*is->Sharpness, o + 8, &img->sharpness);
    }
    // Hue is not among the settings read here, so it is reported as 0 whatever img held before.
    img->hue = 0;
    return 0;
}

int onvif_set_imaging_settings(tOnvifDev *dev, tImageCfg *img, int index)
{
    tOnvifProfile p;
    if (!img || !imaging_ready(dev, index, &p))
        return invalid(dev);
    Call call(dev, dev->capa->imaging, Budget{1000, 3000});
    if (!call)
        return -1;
    struct soap *s = call.get();
    // Read the current settings first: the request carries a whole settings record, and the parts
    // img does not cover are filled from this answer. If the read fails, nothing is written to the
    // device.
    struct _timg__GetImagingSettingsResponse cur;
    int rc = get_imaging(call, p, &cur);
    if (rc != SOAP_OK)
        return rc;

    struct _timg__SetImagingSettings req;
    struct _timg__SetImagingSettingsResponse resp;
    // A count of -1 makes gSOAP allocate a single object rather than an array. It belongs to the
    // context and is released with it, so the early returns need no cleanup.
    struct tt__ImagingSettings20 *ns = soap_new_tt__ImagingSettings20(s, -1);
    req.VideoSourceToken = dup(s, p.vscSourceToken);
    req.ForcePersistence = value(s, xsd__boolean__true_);
    int32_t *o = dev->imgOptions;
    if (!ns || !req.VideoSourceToken || !req.ForcePersistence ||
        !(ns->Brightness = value(s, from_255(img->bright, o + 0))) ||
        !(ns->Contrast = value(s, from_255(img->contrast, o + 2))) ||
        !(ns->ColorSaturation = value(s, from_255(img->saturation, o + 4))) ||
        !(ns->Sharpness = value(s, from_255(img->sharpness, o + 8))))
        return no_memory();
    // Only pointers are copied. They stay valid through the send because cur was received in the
    // same context. When the device returned no settings, these elements stay unset and only the
    // four scaled values go out.
    if (const struct tt__ImagingSettings20 *c = cur.ImagingSettings) {
        ns->BacklightCompensation = c->BacklightCompensation;
        ns->Exposure = c->Exposure;
        ns->Focus = c->Focus;
        ns->IrCutFilter = c->IrCutFilter;
        ns->WideDynamicRange = c->WideDynamicRange;
        ns->WhiteBalance = c->WhiteBalance;
        ns->Extension = c->Extension;
    }
    req.ImagingSettings = ns;
    return call.send(soap_call___timg__SetImagingSettings, &req, &resp);
}
