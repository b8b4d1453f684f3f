// Media2 service: profile tokens, video encoder options and configurations, and the
// synchronization point.
#include <string.h>

#include "onvif_call.h"
#include "onvif_encoder.h"

using namespace onvif;

namespace {

// Notes the special sizes in the same dev fields as its Media 1.0 counterpart, so the service
// asked last wins. The larger sizes are matched as exact pairs: 2592 x 1520 goes to main4m and
// 2592 x 1944 to main5m, and no size lands in both. The 2K sizes go by width alone.
void note_media2_option(tOnvifDev *dev, int index, int w, int h)
{
    if (index == 1) {
        if (w == 640 && h == 480)
            dev->sub640x480 = 1;
        if (h == 576)
            dev->sub576Width = w;
    } else if (index == 0) {
        if (w == 2048 || w == 2304) {
            dev->main2kWidth = w;
            dev->main2kHeight = h;
        }
        if ((w == 2560 && h == 1440) || (w == 2592 && h == 1520)) {
            dev->main4mWidth = w;
            dev->main4mHeight = h;
        }
        if ((w == 2560 && h == 1920) || (w == 2592 && h == 1944)) {
            dev->main5mWidth = w;
            dev->main5mHeight = h;
        }
    }
}

}  // namespace

// Adds the Media2 tokens to the table that onvif_get_profiles built. The two lists are matched by
// position and not by token, so this relies on the device giving both in the same order. Without a
// table nothing is stored, and the result is still 0.
int onvif_get_media2_profile(tOnvifDev *dev)
{
    if (!dev || !dev->capa || !dev->capa->media2[0]) {
        VS_LOG_ERR("media profile url isn't ok ! \n");
        return -1;
    }
    Call call(dev, dev->capa->media2, Budget{1000, 3000});
    if (!call)
        return -1;
    struct _tr2__GetProfiles req;
    struct _tr2__GetProfilesResponse resp;
    int rc = call.send(soap_call___tr2__GetProfiles, &req, &resp);
    // There is no second round here as in onvif_get_profiles: the error goes through ask_digest
    // and back to the caller.
    if (rc != SOAP_OK)
        return ask_digest(dev, rc, ONVIF_RC_REFUSED);
    // The lock is taken only once the reply is there, so readers do not wait for the network. It
    // has to be the write lock because the records change in place, and array and count are read
    // under it because a refresh can swap both.
    pthread_rwlock_wrlock(&dev->profileLock);
    int n = dev->profile_tn ? dev->profileNum : 0;
    // The shorter list sets the limit. With three Media2 profiles and two records the third is
    // dropped; with one profile and two records the second keeps its token as it was.
    for (int i = 0; i < resp.__sizeProfiles && i < n; ++i) {
        const struct tr2__MediaProfile &mp = resp.Profiles[i];
        tOnvifProfile &dst = dev->profile_tn[i];
        copy_text(dst.media2Token, sizeof(dst.media2Token), mp.token);
        // Stored for this vendor type alone; media2_get_venc tests for the same type before it
        // uses the token.
        if (dev->vendorType == ONVIF_VENDOR_MSF50 && mp.Configurations && mp.Configurations->VideoEncoder)
            copy_text(dst.media2EncoderToken, sizeof(dst.media2EncoderToken),
                      mp.Configurations->VideoEncoder->token);
    }
    pthread_rwlock_unlock(&dev->profileLock);
    return 0;
}

int onvif_media2_get_video_encoder_options(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !options_ready(dev, index, &p, dev->capa->media2))
        return invalid(dev);
    Call call(dev, dev->capa->media2, 1000, 1000);
    if (!call)
        return -1;
    struct soap *s = call.get();
    _tr2__GetVideoEncoderConfigurationOptions req;
    struct _tr2__GetVideoEncoderConfigurationOptionsResponse resp;
    req.ConfigurationToken = dup(s, p.vecToken);
    req.ProfileToken = dup(s, p.token);
    if (!req.ConfigurationToken || !req.ProfileToken)
        return no_memory();
    int rc = call.send(soap_call___tr2__GetVideoEncoderConfigurationOptions, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // An empty list is no error and leaves dev unchanged. Only the first entry is read.
    if (resp.__sizeOptions > 0 && resp.Options) {
        const struct tt__VideoEncoder2ConfigurationOptions &o = resp.Options[0];
        for (int i = 0; i < o.__sizeResolutionsAvailable; ++i)
            note_media2_option(dev, index, o.ResolutionsAvailable[i].Width,
                               o.ResolutionsAvailable[i].Height);
    }
    return 0;
}

namespace {

// Media2 GetVideoEncoderConfigurations on an existing context; picks the configuration
// of this profile index (the only one when one comes back).
int media2_get_venc(const Call &call, tOnvifDev *dev, const tOnvifProfile &p, int index,
                    struct tt__VideoEncoder2Configuration **chosen)
{
    struct soap *s = call.get();
    _tr2__GetVideoEncoderConfigurations req;
    struct _tr2__GetVideoEncoderConfigurationsResponse resp;
    // For this vendor type the profile field of the request carries the encoder's token. If none
    // was stored, it falls back to media2Token like the others.
    const char *token = (dev->vendorType == ONVIF_VENDOR_MSF50 && p.media2EncoderToken[0]) ? p.media2EncoderToken
                                                                          : p.media2Token;
    if (!(req.ProfileToken = dup(s, token)))
        return no_memory();
    int rc = call.send(soap_call___tr2__GetVideoEncoderConfigurations, &req, &resp);
    if (rc != SOAP_OK)
        return ask_digest(dev, rc, ONVIF_RC_REFUSED);
    // A single configuration is taken whatever the index is. From a longer list the profile index
    // picks: index 1 of three takes the second, while index 2 of two fails, as does an empty list.
    // The chosen one lives in the context of call and must not be used after it.
    if (resp.__sizeConfigurations == 1)
        *chosen = &resp.Configurations[0];
    else if (index >= 0 && index < resp.__sizeConfigurations)
        *chosen = &resp.Configurations[index];
    else {
        VS_LOG_ERR("media2 encoder configurations: %d, profile index %d\n", resp.__sizeConfigurations, index);
        return -1;
    }
    return 0;
}

// Fills *p along the way, so p may be used only when the result is true. It stays false until
// onvif_get_media2_profile has stored a token for this index.
bool media2_ready(tOnvifDev *dev, int index, tOnvifProfile *p)
{
    return dev && dev->capa && load_profile(dev, index, p) && p->media2Token[0] &&
           dev->capa->media2[0];
}

}  // namespace

// Reads the current settings into venc. Rate control, size and gop are optional in the reply, and
// a missing one leaves its fields as the caller had them.
int onvif_media2_get_video_encoder_configs(tOnvifDev *dev, tVideoEncStream *venc, int index)
{
    tOnvifProfile p;
    if (!venc || !media2_ready(dev, index, &p))
        return invalid(dev);
    Call call(dev, dev->capa->media2, Budget{1000, 3000});
    if (!call)
        return -1;
    struct tt__VideoEncoder2Configuration *c = NULL;
    int rc = media2_get_venc(call, dev, p, index, &c);
    if (rc != 0)
        return rc;
    venc->codec = onvif_parse_ext_encoding(ONVIF_ENC_FORM_PLAIN, c->Encoding);
    if (c->RateControl) {
        to_int(c->RateControl->FrameRateLimit, &venc->fps);  // a rate that is no number is not taken
        venc->bps = c->RateControl->BitrateLimit;
        // The flag is optional; when it is absent the rate counts as not fixed.
        venc->fixbps = (c->RateControl->ConstantBitRate &&
                        *c->RateControl->ConstantBitRate == xsd__boolean__true_) ? 1 : 0;
    }
    if (c->Resolution) {
        venc->width = c->Resolution->Width;
        venc->height = c->Resolution->Height;
    }
    if (c->GovLength)
        venc->gop = *c->GovLength;
    return 0;
}

// Changes the configuration the device has just sent and returns the same object, so whatever is
// not touched here goes back as it came. The Media 1.0 setter builds a new object instead.
int onvif_media2_set_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index)
{
    tOnvifProfile p;
    if (!venc || !media2_ready(dev, index, &p))
        return invalid(dev);
    char fourcc[8] = "";
    onvif_set_encoding_fourcc(venc->codec, fourcc);
    // A fourcc that is still empty means the codec has no name here. Testing it before the Call is
    // made keeps such a request off the network.
    if (!fourcc[0]) {
        VS_LOG_ERR("Not support such encoding type now! enc_type: %d\n", venc->codec);
        return -1;
    }
    Call call(dev, dev->capa->media2, Budget{1000, 3000});
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct tt__VideoEncoder2Configuration *c = NULL;
    int rc = media2_get_venc(call, dev, p, index, &c);
    if (rc != 0)
        return rc;

    int w = 0, h = 0;
    // Parts the device left out are created in the same context. The 0 only makes room; the real
    // value is written once all allocations are known to have worked.
    if (!c->GovLength)
        c->GovLength = value(s, 0);
    if (!c->Resolution)
        c->Resolution = soap_new_tt__VideoResolution2(s, -1);
    if (!c->RateControl)
        c->RateControl = soap_new_tt__VideoRateControl2(s, -1);
    // The order counts: RateControl is known to exist before its flag is assigned.
    if (!c->GovLength || !c->Resolution || !c->RateControl ||
        !(c->RateControl->ConstantBitRate = value(s, xsd__boolean__false_)) ||
        !(c->Encoding = dup(s, fourcc)))
        return no_memory();
    *c->GovLength = venc->gop;
    if (resolution_to_send(dev, index == 0, venc, &w, &h)) {
        c->Resolution->Width = w;
        c->Resolution->Height = h;
    } else if (c->Resolution->Width <= 0 || c->Resolution->Height <= 0) {
        VS_LOG_ERR("Error: no resolution to send\n");
        return -1;
    }
    // The rate is a float in Media2; the reader turns it back with to_int.
    c->RateControl->FrameRateLimit = (float)venc->fps;
    c->RateControl->BitrateLimit = venc->bps;
    *c->RateControl->ConstantBitRate = venc->fixbps != 0 ? xsd__boolean__true_ : xsd__boolean__false_;

    struct _tr2__SetVideoEncoderConfiguration req;
    _tr2__SetVideoEncoderConfigurationResponse resp;
    req.Configuration = c;
    return call.send(soap_call___tr2__SetVideoEncoderConfiguration, &req, &resp);
}

int onvif_media2_set_sync_point(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!media2_ready(dev, index, &p))
        return invalid(dev);
    return set_sync_point(dev, dev->capa->media2, p.media2Token, soap_call___tr2__SetSynchronizationPoint);
}
