// On-screen display texts of either media service: the date and time and the plain name,
// with their positions on a 1920 x 1080 frame.
#include <string.h>
#include <strings.h>

#include <memory>

#include "onvif_call.h"

using namespace onvif;

namespace {

// Collects the date and name texts from the device's list. The two enable fields are only ever set
// to 1 here, so a caller who wants to see that a text is absent must clear osd first. When two
// entries are of the same kind, the later one wins.
void read_osds(const struct tt__OSDConfiguration *osds, int count, tOsdCfg *osd)
{
    for (int i = 0; i < count; ++i) {
        const struct tt__OSDConfiguration &o = osds[i];
        // Entries that are not texts are passed over. The pointers tested here are used below
        // without another check.
        if (o.Type != tt__OSDType__Text || !o.Position || !o.TextString || !o.TextString->Type)
            continue;
        // These point at the fields of the kind found, so both kinds share the position code
        // below.
        int32_t *left, *top;
        if (strcasecmp(o.TextString->Type, "DateAndTime") == 0) {
            osd->timeen = 1;
            left = &osd->timeleft;
            top = &osd->timetop;
        } else if (strcasecmp(o.TextString->Type, "Plain") == 0) {
            osd->nameen = 1;
            left = &osd->nameleft;
            top = &osd->nametop;
            copy_text(osd->name, sizeof(osd->name), o.TextString->PlainText);
        } else {
            continue;
        }
        // Positions map onto a 1920 x 1080 frame.
        const struct tt__OSDPosConfiguration *pos = o.Position;
        // Coordinates run from -1 to 1 with y pointing up, while the frame counts down from the
        // top, hence the turned sign. x = -0.5 and y = 0.5 give left = 480 and top = 270.
        if (pos->Pos && pos->Pos->x && pos->Pos->y) {
            // A position that is no number keeps the fields as they were.
            int32_t x, y;
            if (to_int(*pos->Pos->x * 960.0 + 960, &x) && to_int(540 - *pos->Pos->y * 540.0, &y)) {
                *left = x;
                *top = y;
            }
        } else if (pos->Type) {
            // The named corners count only when there are no coordinates. Any other name leaves
            // the position as it was.
            if (strcmp(pos->Type, "UpperLeft") == 0) {
                *left = 0;
                *top = 0;
            } else if (strcmp(pos->Type, "UpperRight") == 0) {
                *left = 1900;
                *top = 0;
            } else if (strcmp(pos->Type, "LowerRight") == 0) {
                *left = 1900;
                *top = 1000;
            } else if (strcmp(pos->Type, "LowerLeft") == 0) {
                *left = 0;
                *top = 1000;
            }
        }
    }
}

// The OSD configuration to send for one current OSD; null to skip it.
struct tt__OSDConfiguration *make_osd(struct soap *s, const struct tt__OSDConfiguration &o,
                                      const tOnvifProfile &p, const tOsdCfg *osd, bool *oom)
{
    *oom = false;
    // Null with oom at false means this entry is skipped, for instance because it has no token to
    // address it by; null with oom at true means memory ran out and the caller has to stop.
    if (!o.token || !o.TextString || !o.TextString->Type)
        return NULL;
    bool date = strcasecmp(o.TextString->Type, "DateAndTime") == 0;
    bool plain = strcasecmp(o.TextString->Type, "Plain") == 0;
    if (!date && !plain)
        return NULL;
    struct tt__OSDConfiguration *n = soap_new_tt__OSDConfiguration(s, -1);
    struct tt__OSDReference *ref = soap_new_tt__OSDReference(s, -1);
    struct tt__OSDPosConfiguration *pos = soap_new_tt__OSDPosConfiguration(s, -1);
    struct tt__Vector *vec = soap_new_tt__Vector(s, -1);
    struct tt__OSDTextConfiguration *text = soap_new_tt__OSDTextConfiguration(s, -1);
    // The way back from read_osds: left = 480 becomes (480 - 960) / 960 = -0.5, and top = 270
    // becomes (270 - 540) / -540 = 0.5.
    int left = date ? osd->timeleft : osd->nameleft;
    int top = date ? osd->timetop : osd->nametop;
    // The objects are tested before the terms that write into them. A failure needs no cleanup,
    // since they belong to the context s.
    if (!n || !ref || !pos || !vec || !text || !(n->token = dup(s, o.token)) ||
        !(ref->__item = dup(s, p.vscToken)) || !(pos->Type = dup(s, "Custom")) ||
        !(vec->x = value(s, (float)((left - 960) / 960.0))) ||
        !(vec->y = value(s, (float)((top - 540) / -540.0))) ||
        !(text->Type = dup(s, o.TextString->Type)) || !(text->FontSize = value(s, 32))) {
        *oom = true;
        return NULL;
    }
    // The date needs its two formats and the name its text. Nothing is copied from the old entry
    // here, so the formats the device had are replaced.
    if (date) {
        text->DateFormat = dup(s, "yyyy-MM-dd");
        text->TimeFormat = dup(s, "HH:mm:ss");
        if (!text->DateFormat || !text->TimeFormat) {
            *oom = true;
            return NULL;
        }
    } else if (!(text->PlainText = dup(s, osd->name))) {
        *oom = true;
        return NULL;
    }
    n->VideoSourceConfigurationToken = ref;
    n->Type = tt__OSDType__Text;
    pos->Pos = vec;
    n->Position = pos;
    n->TextString = text;
    return n;
}

// Supplies the service for the templates below through static functions, so no object is ever
// made. Media2Osd offers the same four functions under the same names, which is all the templates
// ask for. Both services use one OSD type, and so read_osds and make_osd serve both.
struct Media1Osd {
    static int get(const Call &call, const tOnvifProfile &p, struct tt__OSDConfiguration **osds, int *count)
    {
        struct soap *s = call.get();
        struct _trt__GetOSDs req;
        struct _trt__GetOSDsResponse resp;
        if (!(req.ConfigurationToken = dup(s, p.vscToken)))
            return -1;
        // The array is part of the reply and lives in the context of call. Callers must look at rc
        // before they use it.
        int rc = call.send(soap_call___trt__GetOSDs, &req, &resp);
        *osds = resp.OSDs;
        *count = resp.__sizeOSDs;
        return rc;
    }
    static int set(const Call &call, struct tt__OSDConfiguration *osd)
    {
        struct _trt__SetOSD req;
        struct _trt__SetOSDResponse resp;
        req.OSD = osd;
        return call.send(soap_call___trt__SetOSD, &req, &resp);
    }
    static const char *address(const tOnvifDev *dev) { return dev->capa->media; }
    static const char *token(const tOnvifProfile &p) { return p.vscToken; }
};

// The Media2 side of the same set of functions. Its token function only tells fetch_osds whether
// the profile is known to Media2; the request itself carries the token of the video source
// configuration.
struct Media2Osd {
    static int get(const Call &call, const tOnvifProfile &p, struct tt__OSDConfiguration **osds, int *count)
    {
        struct soap *s = call.get();
        struct _tr2__GetOSDs req;
        struct _tr2__GetOSDsResponse resp;
        char token[64];
        copy_text(token, sizeof(token), p.vscToken);
        if (!(req.ConfigurationToken = dup(s, token)))
            return -1;
        int rc = call.send(soap_call___tr2__GetOSDs, &req, &resp);
        *osds = resp.OSDs;
        *count = resp.__sizeOSDs;
        return rc;
    }
    static int set(const Call &call, struct tt__OSDConfiguration *osd)
    {
        struct _tr2__SetOSD req;
        _tr2__SetOSDResponse resp;
        req.OSD = osd;
        return call.send(soap_call___tr2__SetOSD, &req, &resp);
    }
    static const char *address(const tOnvifDev *dev) { return dev->capa->media2; }
    static const char *token(const tOnvifProfile &p) { return p.media2Token; }
};

// Reads the current OSDs of the profile on a new context (kept in *call for a later set).
template <class Svc>
int fetch_osds(tOnvifDev *dev, tOsdCfg *osd, int index, int recvMs, int connectMs,
               std::unique_ptr<Call> *call, tOnvifProfile *p,
               struct tt__OSDConfiguration **osds, int *count)
{
    // The service's token and address are looked at only after dev, capa and the profile are known
    // to be there.
    if (!dev || !dev->capa || !osd || !load_profile(dev, index, p) || !Svc::token(*p)[0] ||
        !Svc::address(dev)[0])
        return invalid(dev);
    // The context is handed to the caller because *osds points into it. Were it local to this
    // function, the array would be gone on return.
    call->reset(new Call(dev, Svc::address(dev), recvMs, connectMs, SOAP_DOM_NODE));
    if (!**call)
        return -1;
    return Svc::get(**call, *p, osds, count);
}

template <class Svc>
int get_osds(tOnvifDev *dev, tOsdCfg *osd, int index, int normalMs, int slowMs)
{
    std::unique_ptr<Call> call;
    tOnvifProfile p;
    struct tt__OSDConfiguration *osds = NULL;
    int count = 0;
    // dev has not been checked yet, so pick is kept from a null one; fetch_osds then reports it.
    // The chosen time serves for both receiving and connecting.
    int t = dev ? pick(dev, normalMs, slowMs) : normalMs;
    int rc = fetch_osds<Svc>(dev, osd, index, t, t, &call, &p, &osds, &count);
    if (rc != SOAP_OK)
        return rc;
    read_osds(osds, count, osd);
    return 0;
}

// Rewrites the texts the device already has, using the position and name from osd. It neither
// creates nor deletes entries, so a text the device lacks is not added. One context serves the
// read and each write after it.
template <class Svc>
int set_osd(tOnvifDev *dev, tOsdCfg *osd, int index)
{
    std::unique_ptr<Call> call;
    tOnvifProfile p;
    struct tt__OSDConfiguration *osds = NULL;
    int count = 0;
    int rc = fetch_osds<Svc>(dev, osd, index, dev ? pick(dev, 1000, 10000) : 1000, 1000, &call, &p,
                             &osds, &count);
    if (rc != SOAP_OK)
        return rc;
    struct soap *s = call->get();
    for (int i = 0; i < count; ++i) {
        bool oom = false;
        struct tt__OSDConfiguration *n = make_osd(s, osds[i], p, osd, &oom);
        if (oom)
            return no_memory();
        if (!n)
            continue;
        // Entries are written one at a time, so after an error the earlier ones remain changed on
        // the device.
        rc = Svc::set(*call, n);
        if (rc != SOAP_OK)
            return rc;  // the first error ends the loop
    }
    return 0;
}

}  // namespace

int onvif_get_osds(tOnvifDev *dev, tOsdCfg *osd, int index)
{
    return get_osds<Media1Osd>(dev, osd, index, 1000, 10000);
}

int onvif_media2_get_osds(tOnvifDev *dev, tOsdCfg *osd, int index)
{
    // The longer time is 3000 ms here, against 10000 ms for the Media 1.0 read.
    return get_osds<Media2Osd>(dev, osd, index, 1000, 3000);
}

int onvif_set_osd(tOnvifDev *dev, tOsdCfg *osd, int index) { return set_osd<Media1Osd>(dev, osd, index); }

int onvif_media2_set_osd(tOnvifDev *dev, tOsdCfg *osd, int index)
{
    return set_osd<Media2Osd>(dev, osd, index);
}
