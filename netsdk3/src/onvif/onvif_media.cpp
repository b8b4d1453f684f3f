// Media service (version 1.0): profiles, stream and snapshot addresses, video encoder
// options and configuration, and the synchronization point.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "log_mask.h"
#include "onvif_address.h"
#include "onvif_call.h"
#include "onvif_encoder.h"

using namespace onvif;

namespace {

// Copies one SOAP profile into the flat record that the later calls work from, so nothing in dst
// points into the reply. dst comes zeroed from the calloc in onvif_get_profiles, which means a
// part the device leaves out stays empty or zero. The later calls test for those empty tokens
// before they send a request.
void fill_profile(tOnvifDev *dev, const struct tt__Profile &src, tOnvifProfile &dst,
                  bool media2Known)
{
    copy_text(dst.token, sizeof(dst.token), src.token);
    if (const struct tt__VideoSourceConfiguration *v = src.VideoSourceConfiguration) {
        copy_text(dst.vscToken, sizeof(dst.vscToken), v->token);
        copy_text(dst.vscName, sizeof(dst.vscName), v->Name);
        copy_text(dst.vscSourceToken, sizeof(dst.vscSourceToken), v->SourceToken);
    }
    if (const struct tt__AudioSourceConfiguration *a = src.AudioSourceConfiguration) {
        copy_text(dst.ascToken, sizeof(dst.ascToken), a->token);
        copy_text(dst.ascName, sizeof(dst.ascName), a->Name);
        copy_text(dst.ascSourceToken, sizeof(dst.ascSourceToken), a->SourceToken);
    }
    const struct tt__VideoEncoderConfiguration *e = src.VideoEncoderConfiguration;
    if (e) {
        copy_text(dst.vecToken, sizeof(dst.vecToken), e->token);
        copy_text(dst.vecName, sizeof(dst.vecName), e->Name);
        // The match is on the exact name. The mark is set on dev and not on the profile, so one
        // matching profile slows the handling of the whole device, and nothing here sets it back
        // to 0.
        if (e->Name && (strcmp(e->Name, "VideoEncoderConfig_0") == 0 ||
                        strcmp(e->Name, "VideoEncoderConfig_1") == 0))
            dev->slowDevice = 1;
        // A size of 1 means the encoding came as an extension element and not as the enum. The
        // enum is then not mapped and videoCodec stays 0; onvif_set_video_encoder_config reads
        // extEncoding to choose the form it sends.
        dst.extEncoding = e->__size == 1 ? 1 : 0;
        if (!dst.extEncoding)
            dst.videoCodec = onvif_map_encoding(0, (int)e->Encoding);
        if (e->RateControl)
            dst.fps = e->RateControl->FrameRateLimit;
    }
    // The encoder's own size wins as soon as one side is positive. The bounds of the video source
    // are a fallback for devices without a Media2 address. With no encoder size and bounds of 1920
    // x 1080, the profile gets 1920 x 1080 when Media2 is not known, and keeps 0 x 0 when it is.
    if (e && e->Resolution && (e->Resolution->Width > 0 || e->Resolution->Height > 0)) {
        dst.width = e->Resolution->Width;
        dst.height = e->Resolution->Height;
    } else if (!media2Known && src.VideoSourceConfiguration &&
               src.VideoSourceConfiguration->Bounds) {
        dst.width = src.VideoSourceConfiguration->Bounds->width;
        dst.height = src.VideoSourceConfiguration->Bounds->height;
    }
    // The starting value equals that of G711, so a profile without an audio encoder, or with one
    // that names no encoding, reads like G711. 0 is kept for an encoding that is present but is
    // not one of the three below.
    dst.audioCodec = 1;
    if (const struct tt__AudioEncoderConfiguration *ae = src.AudioEncoderConfiguration) {
        copy_text(dst.aecToken, sizeof(dst.aecToken), ae->token);
        copy_text(dst.aecName, sizeof(dst.aecName), ae->Name);
        if (ae->Encoding) {
            switch (*ae->Encoding) {
            case tt__AudioEncoding__G711: dst.audioCodec = 1; break;
            case tt__AudioEncoding__G726: dst.audioCodec = 4; break;
            case tt__AudioEncoding__AAC: dst.audioCodec = 10; break;
            default: dst.audioCodec = 0; break;
            }
        }
    }
    if (const struct tt__VideoAnalyticsConfiguration *va = src.VideoAnalyticsConfiguration) {
        copy_text(dst.vacToken, sizeof(dst.vacToken), va->token);
        copy_text(dst.vacName, sizeof(dst.vacName), va->Name);
    }
    // 1.0 stands for each limit the device does not give. Only the upper end of a range is taken.
    dst.panMax = dst.tiltMax = dst.zoomMax = 1.0f;
    if (const struct tt__PTZConfiguration *ptz = src.PTZConfiguration) {
        copy_text(dst.ptzToken, sizeof(dst.ptzToken), ptz->token);
        copy_text(dst.ptzNodeToken, sizeof(dst.ptzNodeToken), ptz->NodeToken);
        // The XML float type can carry INF and NaN. Such a limit would spoil any arithmetic done
        // with it, so it falls back to 1.0 as if it were absent.
        auto finite_or_one = [](float v) { return isfinite(v) ? v : 1.0f; };
        if (ptz->PanTiltLimits && ptz->PanTiltLimits->Range) {
            const struct tt__Space2DDescription *r = ptz->PanTiltLimits->Range;
            if (r->XRange)
                dst.panMax = finite_or_one(r->XRange->Max);
            if (r->YRange)
                dst.tiltMax = finite_or_one(r->YRange->Max);
        }
        if (ptz->ZoomLimits && ptz->ZoomLimits->Range && ptz->ZoomLimits->Range->XRange)
            dst.zoomMax = finite_or_one(ptz->ZoomLimits->Range->XRange->Max);
    }
    if (const struct tt__MetadataConfiguration *m = src.MetadataConfiguration) {
        copy_text(dst.metaToken, sizeof(dst.metaToken), m->token);
        copy_text(dst.metaName, sizeof(dst.metaName), m->Name);
    }
    if (const struct tt__ProfileExtension *x = src.Extension) {
        if (const struct tt__AudioOutputConfiguration *ao = x->AudioOutputConfiguration) {
            copy_text(dst.aoutToken, sizeof(dst.aoutToken), ao->token);
            copy_text(dst.aoutName, sizeof(dst.aoutName), ao->Name);
            copy_text(dst.aoutOutputToken, sizeof(dst.aoutOutputToken), ao->OutputToken);
        }
        if (const struct tt__AudioDecoderConfiguration *ad = x->AudioDecoderConfiguration) {
            copy_text(dst.adecToken, sizeof(dst.adecToken), ad->token);
            copy_text(dst.adecName, sizeof(dst.adecName), ad->Name);
        }
    }
}

}  // namespace

// Fetches the profiles and replaces the device's table with them. The place in the table matters:
// onvif_get_media2_profile adds its tokens by the same position. That call therefore has to come
// after this one, and again after each refresh, because the new records start with empty Media2
// tokens. A reply without profiles is a success that leaves an empty table.
int onvif_get_profiles(tOnvifDev *dev)
{
    if (!dev || !dev->capa || !dev->capa->media[0]) {
        VS_LOG_ERR("Error: Invaild parameter! dev->capa: %p, soap_endpoint: %p\n",
             dev ? (void *)dev->capa : NULL, dev && dev->capa ? (void *)dev->capa->media : NULL);
        return -1;
    }
    for (;;) {
        // Each round has its own Call, so the retry does not go on with the context of the failed
        // request. The reply belongs to that context and must be copied before the round ends.
        Call call(dev, dev->capa->media, 3000, 3000);
        if (!call)
            return -1;
        struct _trt__GetProfiles req;
        struct _trt__GetProfilesResponse resp;
        int rc = call.send(soap_call___trt__GetProfiles, &req, &resp);
        if (rc != SOAP_OK) {
            // A SOAP fault is handed on under the code for HTTP 401, so the caller sees a refused
            // login in one form only.
            if (rc == ONVIF_RC_SOAP_FAULT)
                rc = ONVIF_RC_HTTP_401;
            VS_LOG_ERR("Verify error! Send again!\n");
            // With the digest already on, the error is final. Otherwise it is switched on and
            // stays on for the device. Starting from 0, a first failure sets it to 1 and waits 100
            // ms, and a second failure returns here. Every kind of error takes this path, not just
            // a refused login.
            if (dev->useWsse == 1)
                return rc;
            dev->useWsse = 1;
            usleep(100 * 1000);
            continue;  // one retry, now with the digest
        }

        // Build the new array aside, then swap it in under the lock.
        int n = resp.__sizeProfiles > 0 ? resp.__sizeProfiles : 0;
        tOnvifProfile *fresh = NULL;
        if (n > 0) {
            fresh = (tOnvifProfile *)calloc((size_t)n, sizeof(tOnvifProfile));
            // The old table has not been touched at this point, so a failed allocation leaves the
            // device with the profiles it had.
            if (!fresh)
                return no_memory();
            bool media2Known = dev->capa->media2[0] != '\0';
            for (int i = 0; i < n; ++i) {
                // A count without an array leaves the record zeroed, yet it still counts in
                // profileNum. Its empty tokens make the later calls refuse it.
                if (!resp.Profiles) {
                    VS_LOG_ERR("can not get profile, profile_resp.Profile = NULL\n");
                    continue;
                }
                fill_profile(dev, resp.Profiles[i], fresh[i], media2Known);
            }
        }
        // Array and count change together, so a reader that holds the lock cannot pair the new
        // count with the old array. The old array is freed after the unlock, when dev no longer
        // leads to it. This works only while readers copy what they need under the lock and keep
        // no pointer into the table.
        pthread_rwlock_wrlock(&dev->profileLock);
        tOnvifProfile *old = dev->profile_tn;
        dev->profile_tn = fresh;
        dev->profileNum = n;
        pthread_rwlock_unlock(&dev->profileLock);
        free(old);
        return 0;
    }
}

// Asks for the RTSP address of the main stream (index 0) or the sub stream (index 1) and stores it
// in dev->streamUrl under the same index. The profiles must have been read first, since the
// request needs the token of that profile.
int onvif_get_stream_url(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    // The order of the tests matters: dev and capa are checked before they are used, and
    // load_profile has to fill p before its token is looked at.
    if (!dev || !dev->capa || index < 0 || index > 1 || !load_profile(dev, index, &p) ||
        !p.token[0] || !dev->capa->media[0])
        return invalid(dev);
    Call call(dev, dev->capa->media, Budget{1000, 3500});
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _trt__GetStreamUri req;
    struct _trt__GetStreamUriResponse resp;
    // Objects made with soap_new belong to the context s, so none of the return paths below frees
    // them by hand.
    req.StreamSetup = soap_new_tt__StreamSetup(s, -1);
    req.ProfileToken = dup(s, p.token);
    if (!req.StreamSetup || !req.ProfileToken ||
        !(req.StreamSetup->Transport = soap_new_tt__Transport(s, -1)))
        return no_memory();
    req.StreamSetup->Stream = tt__StreamType__RTP_Unicast;
    req.StreamSetup->Transport->Protocol = tt__TransportProtocol__RTSP;
    int rc = call.send(soap_call___trt__GetStreamUri, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // The SOAP call can succeed and still bring no address. Leaving here keeps the streamUrl entry
    // as it was.
    if (!resp.MediaUri || !resp.MediaUri->Uri || !resp.MediaUri->Uri[0]) {
        VS_LOG_ERR("MediaUri->Uri is NULL..............\r\n");
        return -1;
    }
    // The stream is opened with the user's credentials: only on the device, and never a cut
    // URI, which would open the wrong stream.
    const char *what = index == 0 ? "main stream" : "sub stream";
    if (!take_address(dev, AddressUse::Stream, what, resp.MediaUri->Uri, dev->streamUrl[index],
                      ONVIF_STREAM_URL_LEN))
        return -1;
    // Some devices put the account into the addresses they give.
    VS_LOG_DBG("MediaUri->Uri: %s\r\n", log_mask_text(dev->streamUrl[index]).c_str());
    return 0;
}

int onvif_get_snapshot_uri(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !load_profile(dev, index, &p) || !p.vscSourceToken[0] ||
        !dev->capa->imaging[0])
        return invalid(dev);
    Call call(dev, dev->capa->media, 1000, 1000);
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _trt__GetSnapshotUri req;
    struct _trt__GetSnapshotUriResponse resp;
    req.ProfileToken = dup(s, p.token);
    if (!req.ProfileToken)
        return no_memory();
    int rc = call.send(soap_call___trt__GetSnapshotUri, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    VS_LOG_DBG("soap_call___trt__GetSnapshotUri ok\n");
    // The address a snapshot would be fetched from, with the credentials: on the device.
    char uri[ONVIF_ADDR_LEN] = "";
    // A reply without a URI is no error here: uri stays empty and the result is 0. A URI that
    // take_address refuses does fail the call.
    if (resp.MediaUri && resp.MediaUri->Uri &&
        !take_address(dev, AddressUse::Service, "snapshot", resp.MediaUri->Uri, uri, sizeof(uri)))
        return -1;
    VS_LOG_DBG("GetSnapshotUri: %s\n", log_mask_text(uri).c_str());
    return 0;
}

/* ------------------------------------------------------------------ media: encoder */

namespace {

// Looks at one offered size and notes it on dev when it is one of the special ones. It runs once
// for each entry of the device's list, so a later match replaces an earlier one. Index 1 fills the
// sub fields, index 0 the main fields, and other indexes note nothing.
void note_media1_option(tOnvifDev *dev, int index, int w, int h)
{
    if (index == 1) {
        if (w == 640)
            dev->sub640x480 = 1;
        // The width that goes with 576 lines differs between devices, so it is stored: 704 x 576
        // gives 704 and 720 x 576 gives 720.
        if (h == 576)
            dev->sub576Width = w;
    } else if (index == 0) {
        if (w == 2304 || w == 2048) {
            dev->main2kWidth = w;
            dev->main2kHeight = h;
        }
        if (w == 2560 || w == 2592) {
            dev->main4mWidth = w;
            dev->main4mHeight = h;
        }
        // This test overlaps the one before it. 2560 x 1440 fills only the main4m fields, while
        // 2560 x 1920 fills both main4m and main5m.
        if ((w == 2560 && h == 1920) || w == 2592) {
            dev->main5mWidth = w;
            dev->main5mHeight = h;
        }
    }
}

// Media 1.0 GetVideoEncoderConfiguration on an existing context.
int media1_get_venc(const Call &call, const tOnvifProfile &p,
                    struct _trt__GetVideoEncoderConfigurationResponse *resp)
{
    struct soap *s = call.get();
    struct _trt__GetVideoEncoderConfiguration req;
    req.ConfigurationToken = dup(s, p.vecToken);
    if (!req.ConfigurationToken)
        return no_memory();
    int rc = call.send(soap_call___trt__GetVideoEncoderConfiguration, &req, resp);
    if (rc != SOAP_OK)
        return rc;
    // A successful reply may lack the configuration. Turning that into an error here lets both
    // callers use resp->Configuration without a test of their own.
    if (!resp->Configuration) {
        VS_LOG_ERR("soap_call___trt__GetVideoEncoderConfiguration: Configuration = NULL\n");
        return -1;
    }
    return 0;
}

// Translates a configuration into the stream record and notes two things on the side: the
// extension flag in the profile table and a 2K size on dev. A part that is missing is only logged
// and leaves its fields in venc as the caller had them, so the caller should give them known
// values first.
void read_media1_venc(tOnvifDev *dev, int index, const struct tt__VideoEncoderConfiguration *c,
                      tVideoEncStream *venc)
{
    int ext = 0;
    // The encoding comes either as XML text in the first extension element or as the enum. The
    // pointer is tested along with the count because element 0 is read at once.
    if (c->__size == 1 && c->__any) {
        venc->codec = onvif_parse_ext_encoding(ONVIF_ENC_FORM_EXTENSION, c->__any[0]);
        ext = 1;
    } else {
        switch (c->Encoding) {
        case tt__VideoEncoding__MPEG4: venc->codec = ONVIF_CODEC_MPEG4; break;
        case tt__VideoEncoding__H264: venc->codec = ONVIF_CODEC_H264; break;
        case tt__VideoEncoding__H265: venc->codec = ONVIF_CODEC_H265; break;
        default: VS_LOG_ERR("Not support such encoding type now! enc_type: %d\n", (int)c->Encoding); break;
        }
    }
    // The flag goes into the shared table, not just into a local copy, so that a later set picks
    // the form the device uses now.
    update_profile(dev, index, [ext](tOnvifProfile &p) { p.extEncoding = ext; });
    // The name overrules both forms above. A configuration with the enum at H264 but with 265
    // somewhere in its name is reported as H265.
    if (c->Name && strstr(c->Name, "265"))
        venc->codec = ONVIF_CODEC_H265;
    if (c->Resolution) {
        venc->width = c->Resolution->Width;
        venc->height = c->Resolution->Height;
        // The size in use also tells what the device can do. 2304 x 1296 or 2048 x 1280 is noted
        // as its 2K size even if the options were never asked for.
        if ((venc->width == 2304 && venc->height == 1296) ||
            (venc->width == 2048 && venc->height == 1280)) {
            dev->main2kWidth = venc->width;
            dev->main2kHeight = venc->height;
        }
    } else {
        VS_LOG_ERR("soap_call___trt__GetVideoEncoderConfiguration: Resolution = NULL\n");
    }
    // Nothing in this reply is read for the bit rate mode, so it is reported as fixed. The Media2
    // reader takes it from ConstantBitRate instead.
    venc->fixbps = 1;
    if (c->RateControl) {
        venc->fps = c->RateControl->FrameRateLimit;
        venc->bps = c->RateControl->BitrateLimit;
    } else {
        VS_LOG_ERR("soap_call___trt__GetVideoEncoderConfiguration: RateControl = NULL\n");
    }
    // The key-frame distance is taken from the H264 part whatever the codec is; without that part
    // gop keeps its old value.
    if (c->H264)
        venc->gop = c->H264->GovLength;
    else
        VS_LOG_ERR("soap_call___trt__GetVideoEncoderConfiguration: H264 = NULL\n");
}

}  // namespace

// Asks which sizes the encoder of this profile offers. The list itself is not returned:
// note_media1_option keeps the special sizes on dev, and what an earlier call noted stays unless a
// new match replaces it.
int onvif_get_video_encoder_options(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !options_ready(dev, index, &p, dev->capa->media))
        return invalid(dev);
    Call call(dev, dev->capa->media, 1000, 1000);
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _trt__GetVideoEncoderConfigurationOptions req;
    struct _trt__GetVideoEncoderConfigurationOptionsResponse resp;
    req.ProfileToken = dup(s, p.token);
    req.ConfigurationToken = dup(s, p.vecToken);
    if (!req.ProfileToken || !req.ConfigurationToken)
        return no_memory();
    int rc = call.send(soap_call___trt__GetVideoEncoderConfigurationOptions, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // A reply without an H264 part is still a success and leaves dev unchanged.
    if (resp.Options && resp.Options->H264) {
        const struct tt__H264Options *h = resp.Options->H264;
        for (int i = 0; i < h->__sizeResolutionsAvailable; ++i)
            note_media1_option(dev, index, h->ResolutionsAvailable[i].Width,
                               h->ResolutionsAvailable[i].Height);
    }
    return 0;
}

// Reads the encoder's current settings into venc. The configuration lives in the context of call,
// so it has to be copied out before this function returns. Errors of the request are passed on as
// they are.
int onvif_get_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !venc || !load_profile(dev, index, &p) || !p.vecToken[0] ||
        !dev->capa->media[0])
        return -1;
    Call call(dev, dev->capa->media, Budget{1000, 5000});
    if (!call)
        return -1;
    struct _trt__GetVideoEncoderConfigurationResponse resp;
    int rc = media1_get_venc(call, p, &resp);
    if (rc != 0)
        return rc;
    read_media1_venc(dev, index, resp.Configuration, venc);
    return 0;
}

// Reads the current configuration and builds the new one from it, because the service is given a
// whole configuration. What tVideoEncStream has no field for, such as quality and session timeout,
// is carried over. Both requests run on one context, so pointers from the first reply are still
// valid when the second is sent.
int onvif_set_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index)
{
    tOnvifProfile p, p0;
    if (!dev || !dev->capa || !venc || !load_profile(dev, index, &p) || !p.vecToken[0] ||
        !dev->capa->media[0])
        return invalid(dev);
    if (!load_profile(dev, 0, &p0) || !p0.vecToken[0]) {
        VS_LOG_ERR("Error: Invalid parameter!input profile_token = NULL\n");
        return -1;
    }
    // Refuse codecs this service has no name for before anything is sent.
    bool h26x = venc->codec == ONVIF_CODEC_H264 || venc->codec == ONVIF_CODEC_H265;
    // The form decides what is allowed. As an extension only H264 and H265 pass; as the enum MPEG4
    // passes too. MPEG4 with extEncoding at 1 is therefore refused, and with 0 it goes on.
    if (!h26x && (p.extEncoding == 1 || venc->codec != ONVIF_CODEC_MPEG4)) {
        VS_LOG_ERR("Not support such encoding type now! enc_type: %d\n", venc->codec);
        return -1;
    }
    Call call(dev, dev->capa->media, pick(dev, 1500, 9000), 1000);
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _trt__GetVideoEncoderConfigurationResponse cur;
    int rc = media1_get_venc(call, p, &cur);
    if (rc != 0)
        return rc;
    const struct tt__VideoEncoderConfiguration *c = cur.Configuration;

    struct tt__VideoEncoderConfiguration *n = soap_new_tt__VideoEncoderConfiguration(s, -1);
    if (!n)
        return no_memory();
    n->Name = dup(s, p.vecName);
    n->token = dup(s, p.vecToken);
    n->UseCount = c->UseCount;
    n->Quality = c->Quality;
    n->Multicast = c->Multicast;
    n->SessionTimeout = c->SessionTimeout;
    n->Encoding = c->Encoding;
    // In the extension form the enum goes back as the device reported it, and the wanted codec
    // travels as a single XML element. The check at the top leaves only H264 and H265 for this
    // branch, so fourcc always has a codec to name.
    if (p.extEncoding == 1) {
        char fourcc[8] = "";
        onvif_set_encoding_fourcc(venc->codec, fourcc);
        n->__size = 1;
        n->__any = static_cast<char **>(soap_malloc(s, sizeof(char *)));
        char element[64];
        snprintf(element, sizeof(element), "<ExtVEncoding>%s</ExtVEncoding>", fourcc);
        if (!n->__any || !(n->__any[0] = dup(s, element)))
            return no_memory();
    } else {
        // H264 can be the last case without a test, because the check at the top let only three
        // codecs through.
        n->Encoding = venc->codec == ONVIF_CODEC_H265    ? tt__VideoEncoding__H265
                      : venc->codec == ONVIF_CODEC_MPEG4 ? tt__VideoEncoding__MPEG4
                                                         : tt__VideoEncoding__H264;
    }
    int w = 0, h = 0;
    n->Resolution = soap_new_tt__VideoResolution(s, -1);
    n->RateControl = soap_new_tt__VideoRateControl(s, -1);
    // This also covers the two dup calls for the name and token further up.
    if (!n->Resolution || !n->RateControl || !n->Name || !n->token)
        return no_memory();
    if (resolution_to_send(dev, true, venc, &w, &h)) {
        n->Resolution->Width = w;
        n->Resolution->Height = h;
    } else if (c->Resolution) {
        *n->Resolution = *c->Resolution;  // no usable size asked for: keep the current one
    } else {
        // Neither the caller nor the device has given a size. Going on would send a resolution
        // that nobody chose.
        VS_LOG_ERR("Error: no resolution to send\n");
        return -1;
    }
    n->RateControl->FrameRateLimit = venc->fps;
    // The encoding interval is "encode every n-th frame", not the key-frame distance.
    n->RateControl->EncodingInterval = c->RateControl ? c->RateControl->EncodingInterval : 1;
    n->RateControl->BitrateLimit = venc->bps;
    // The H264 part is sent only to a device that sent one itself. The wanted gop travels in it,
    // and the profile stays as it was.
    if (c->H264) {
        n->H264 = soap_new_tt__H264Configuration(s, -1);
        if (!n->H264)
            return no_memory();
        n->H264->GovLength = venc->gop;
        n->H264->H264Profile = c->H264->H264Profile;
    }
    // Only the pointer is taken over. The part still belongs to the first reply, which lives in
    // the same context until call goes away.
    if (c->MPEG4) {
        VS_LOG_DBG("have MPEG4!\n");
        n->MPEG4 = c->MPEG4;
    } else {
        VS_LOG_DBG("MPEG4 not exist!\n");
    }

    struct _trt__SetVideoEncoderConfiguration req;
    struct _trt__SetVideoEncoderConfigurationResponse resp;
    req.Configuration = n;
    // Asks the device to keep the setting over a restart.
    req.ForcePersistence = xsd__boolean__true_;
    return call.send(soap_call___trt__SetVideoEncoderConfiguration, &req, &resp);
}

// Asks the device for a synchronization point, at which it sends a key frame, so that a viewer who
// has just joined can start decoding. The shared helper does the request; only the address, the
// token and the SOAP function differ from the Media2 variant.
int onvif_set_sync_point(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !load_profile(dev, index, &p) || !p.token[0] || !dev->capa->media[0])
        return invalid(dev);
    return set_sync_point(dev, dev->capa->media, p.token, soap_call___trt__SetSynchronizationPoint);
}
