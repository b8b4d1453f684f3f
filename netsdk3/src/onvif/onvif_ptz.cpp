// PTZ service: velocity spaces, continuous movement, presets and preset tours.
#include "onvif_ptz.h"

#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "onvif_call.h"

using namespace onvif;

namespace {

// Budget that PtzCall::open takes by default; onvif_ptz_set_preset passes the larger one below
// instead.
const Budget kPtzBudget{1000, 1000};
const Budget kSetPresetBudget{1500, 1500};
// Used when a tour spot has no stay time or one that onvif_duration_ms refuses. A stay time of
// zero, such as PT0S, is valid and is kept.
constexpr int kDefaultStayMs = 3000;

// The order of the tests matters: dev before dev->capa, and load_profile before p->ptzToken, which
// it fills in. An empty PTZ token or PTZ address fails the check, so no request is built.
bool ptz_ready(tOnvifDev *dev, int index, tOnvifProfile *p)
{
    return dev && dev->capa && load_profile(dev, index, p) && p->ptzToken[0] && dev->capa->ptz[0];
}

// A PTZ request of the profile: the call, its context and the profile's copy.
struct PtzCall {
    // Tokens are read from this copy and not from dev->profile_tn, whose array GetProfiles may
    // replace on another thread.
    tOnvifProfile p;
    std::unique_ptr<Call> call;
    // The context that request strings and structures are allocated on. It comes from call, so a
    // PtzCall has to stay in scope until the request is sent and the response has been read. Null
    // until open returns 0.
    struct soap *s = nullptr;
    // -1 (logged) when a precondition fails or no context can be made.
    int open(tOnvifDev *dev, int index, Budget b = kPtzBudget)
    {
        if (!ptz_ready(dev, index, &p))
            return invalid(dev);
        call.reset(new Call(dev, dev->capa->ptz, b));
        if (!*call)
            return -1;
        s = call->get();
        return 0;
    }
};

void read_preset(const struct tt__PTZPreset &src, tOnvifPreset &dst)
{
    memset(dst.name, 0, sizeof(dst.name));
    memset(dst.token, 0, sizeof(dst.token));
    copy_text(dst.name, sizeof(dst.name), src.Name);
    copy_text(dst.token, sizeof(dst.token), src.token);
    const struct tt__PTZVector *pos = src.PTZPosition;
    if (!pos)
        return;  // keeps the old position
    // Each coordinate falls back to 1.0 by itself: x = 0.5 with a y that is NaN gives panX 0.5 and
    // panY 1.0. The pointer is tested before isfinite reads through it.
    dst.panX = pos->PanTilt && isfinite(pos->PanTilt->x) ? pos->PanTilt->x : 1.0f;
    dst.panY = pos->PanTilt && isfinite(pos->PanTilt->y) ? pos->PanTilt->y : 1.0f;
    dst.zoomX = pos->Zoom && isfinite(pos->Zoom->x) ? pos->Zoom->x : 1.0f;
}

// One tour as the device lists it; false when its token is not a number.
bool read_tour(const struct tt__PresetTour &src, tOnvifTour &dst)
{
    memset(&dst, 0, sizeof(dst));
    if (onvif_token_number(src.token, &dst.tour_token) != 0)
        return false;
    if (src.Status)
        dst.state = (int32_t)src.Status->State;
    // i walks the device's spots and dst.num the accepted ones, so a skipped spot leaves no gap:
    // spots with preset tokens 1, abc and 4 end up as 1 and 4 with num 2. The limit applies to
    // accepted spots, not to those looked at.
    for (int i = 0; i < src.__sizeTourSpot && dst.num < ONVIF_MAX_TOUR_SPOTS; ++i) {
        const struct tt__PTZPresetTourSpot &spot = src.TourSpot[i];
        tOnvifTourSpot &out = dst.spot[dst.num];
        if (!spot.PresetDetail || onvif_token_number(spot.PresetDetail->PresetToken, &out.preset) != 0)
            continue;
        int ms = spot.StayTime ? onvif_duration_ms(spot.StayTime) : -1;
        out.stayMs = ms >= 0 ? ms : kDefaultStayMs;
        ++dst.num;
    }
    VS_LOG_DBG("tours_grp->preset_tour[i].tour_token: %d\n", dst.tour_token);
    VS_LOG_DBG("tours_grp->preset_tour[i].num: %d\n", dst.num);
    return true;
}

// Whole seconds get no fraction, others get three digits: 3000 gives PT3S, 2050 gives PT2.050S. ms
// must not be negative, because the remainder would carry a minus sign of its own into the text;
// onvif_ptz_modify_preset_tour refuses such values first.
char *duration_text(struct soap *s, int ms)
{
    char buf[32];
    if (ms % 1000 == 0)
        snprintf(buf, sizeof(buf), "PT%dS", ms / 1000);
    else
        snprintf(buf, sizeof(buf), "PT%d.%03dS", ms / 1000, ms % 1000);
    return dup(s, buf);
}

char *number_text(struct soap *s, int n)
{
    char buf[16];
    snprintf(buf, sizeof(buf), "%d", n);
    return dup(s, buf);
}

}  // namespace

// The strspn test turns away signs, spaces and trailing text that strtol alone would accept. 007
// gives 7, while -1, 12a and an empty text are refused and leave *number as it was.
int onvif_token_number(const char *token, int *number)
{
    if (!token || !*token || strspn(token, "0123456789") != strlen(token))
        return -1;
    // strtol reports overflow through errno but does not clear it on success. The INT_MAX test is
    // still needed where long is wider than int: 2147483648 fits a 64-bit long but not an int.
    errno = 0;
    long v = strtol(token, NULL, 10);
    if (errno != 0 || v > INT_MAX)
        return -1;
    *number = (int)v;
    return 0;
}

// Walks the text as pairs of number and unit and adds them up in milliseconds. In PT1M30.5S the T
// switches to time units, 1 M adds 60000 and 30.5 S adds 30500, which gives 90500.
int onvif_duration_ms(const char *text)
{
    if (!text || text[0] != 'P' || !text[1])
        return -1;
    // inTime tells on which side of the T a unit may stand, so P1M (a month) is refused while PT1M
    // is a minute. The entries must stay in this order, since next only moves forward through
    // them.
    static const struct {
        char unit;
        bool inTime;
        double ms;
    } kUnits[] = {{'D', false, 86400000.0}, {'H', true, 3600000.0}, {'M', true, 60000.0}, {'S', true, 1000.0}};
    // A double holds sums past INT_MAX, so one range check at the end is enough: P24D is
    // 2073600000 and fits, P25D is 2160000000 and gives -1.
    double total = 0;
    bool inTime = false;
    const char *p = text + 1;
    size_t next = 0;  // units must come in order, each at most once
    while (*p) {
        if (*p == 'T' && !inTime) {
            inTime = true;
            ++p;
            continue;
        }
        char *end = NULL;
        double v = strtod(p, &end);
        // Also catches a second T, where strtod finds no number, and a number with no unit behind
        // it.
        if (end == p || !*end || !isfinite(v) || v < 0)
            return -1;
        // A unit that is repeated or out of order runs off the end of the table, as the M in
        // PT5S1M does.
        while (next < sizeof(kUnits) / sizeof(kUnits[0]) &&
               (kUnits[next].unit != *end || kUnits[next].inTime != inTime))
            ++next;
        if (next == sizeof(kUnits) / sizeof(kUnits[0]))
            return -1;
        total += v * kUnits[next++].ms;
        p = end + 1;
    }
    // "P" and "PT" alone name no amount.
    return next > 0 && total <= INT_MAX ? (int)total : -1;
}

int onvif_ptz_get_configurations(tOnvifDev *dev, int index)
{
    PtzCall c;
    if (c.open(dev, index) != 0)
        return -1;
    struct _tptz__GetConfiguration req;
    struct _tptz__GetConfigurationResponse resp;
    if (!(req.PTZConfigurationToken = dup(c.s, c.p.ptzToken)))
        return no_memory();
    int rc = c.call->send(soap_call___tptz__GetConfiguration, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    if (!resp.PTZConfiguration)
        return -1;
    // Copied because the reply's texts live in the call's context, while dev outlasts it.
    copy_text(dev->ptzPanTiltSpace, sizeof(dev->ptzPanTiltSpace),
              resp.PTZConfiguration->DefaultContinuousPanTiltVelocitySpace);
    copy_text(dev->ptzZoomSpace, sizeof(dev->ptzZoomSpace), resp.PTZConfiguration->DefaultContinuousZoomVelocitySpace);
    return 0;
}

int onvif_ptz_continuous_move(tOnvifDev *dev, float x, float y, float zoom, int index)
{
    // Tested before a call is opened. A NaN would pass the != 0 tests below and end up in the
    // request.
    if (!isfinite(x) || !isfinite(y) || !isfinite(zoom))
        return invalid(dev);
    PtzCall c;
    if (c.open(dev, index) != 0)
        return -1;
    VS_LOG_DBG("pos->x: %f, pos->y: %f,zoom->x: %f\n", x, y, zoom);
    struct _tptz__ContinuousMove req;
    struct _tptz__ContinuousMoveResponse resp;
    req.ProfileToken = dup(c.s, c.p.token);
    req.Velocity = soap_new_tt__PTZSpeed(c.s, -1);
    if (!req.ProfileToken || !req.Velocity)
        return no_memory();
    // Pan and tilt share one vector, so x = 0.5 with y = 0 still sends both values.
    if (x != 0 || y != 0) {
        if (!(req.Velocity->PanTilt = soap_new_tt__Vector2D(c.s, -1)))
            return no_memory();
        req.Velocity->PanTilt->x = x;
        req.Velocity->PanTilt->y = y;
    }
    if (zoom != 0) {
        if (!(req.Velocity->Zoom = soap_new_tt__Vector1D(c.s, -1)))
            return no_memory();
        req.Velocity->Zoom->x = zoom;
    }
    return c.call->send(soap_call___tptz__ContinuousMove, &req, &resp);
}

int onvif_ptz_stop(tOnvifDev *dev, int panTilt, int zoom, int index)
{
    PtzCall c;
    if (c.open(dev, index) != 0)
        return -1;
    struct _tptz__Stop req;
    struct _tptz__StopResponse resp;
    req.ProfileToken = dup(c.s, c.p.token);
    req.PanTilt = value(c.s, panTilt ? xsd__boolean__true_ : xsd__boolean__false_);
    req.Zoom = value(c.s, zoom ? xsd__boolean__true_ : xsd__boolean__false_);
    if (!req.ProfileToken || !req.PanTilt || !req.Zoom)
        return no_memory();
    return c.call->send(soap_call___tptz__Stop, &req, &resp);
}

int onvif_ptz_get_presets(tOnvifDev *dev, tOnvifPresetList *list, int index)
{
    PtzCall c;
    // open runs only when list is set, and it deals with its own failures. A null list skips it,
    // so invalid is called here instead.
    if (!list || c.open(dev, index) != 0)
        return list ? -1 : invalid(dev);
    struct _tptz__GetPresets req;
    struct _tptz__GetPresetsResponse resp;
    if (!(req.ProfileToken = dup(c.s, c.p.token)))
        return no_memory();
    int rc = c.call->send(soap_call___tptz__GetPresets, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // A null array counts as no presets, whatever size comes with it. The list is written only
    // from here on, so after a failed call it still holds the previous presets.
    int n = resp.Preset ? resp.__sizePreset : 0;
    list->size = n < MAX_PRESET_NUM ? n : MAX_PRESET_NUM;
    for (int i = 0; i < list->size; ++i)
        read_preset(resp.Preset[i], list->preset[i]);
    VS_LOG_DBG("Exit onvif_ptz_get_presets...\n");
    return 0;
}

int onvif_ptz_set_preset(tOnvifDev *dev, const char *name, const char *token, int index)
{
    PtzCall c;
    if (c.open(dev, index, kSetPresetBudget) != 0)
        return -1;
    struct _tptz__SetPreset req;
    struct _tptz__SetPresetResponse resp;
    req.ProfileToken = dup(c.s, c.p.token);
    req.PresetName = dup(c.s, name ? name : "");
    // Without a token PresetToken is not assigned, which asks the device for a new preset. The
    // token the device gives it is not handed back, so the caller has to read the presets again to
    // learn it.
    if (!req.ProfileToken || !req.PresetName || (token && !(req.PresetToken = dup(c.s, token))))
        return no_memory();
    return c.call->send(soap_call___tptz__SetPreset, &req, &resp);
}

int onvif_ptz_remove_preset(tOnvifDev *dev, const tOnvifPreset *preset, int index)
{
    PtzCall c;
    if (!preset || c.open(dev, index) != 0)
        return preset ? -1 : invalid(dev);
    struct _tptz__RemovePreset req;
    struct _tptz__RemovePresetResponse resp;
    req.ProfileToken = dup(c.s, c.p.token);
    req.PresetToken = dup(c.s, preset->token);
    if (!req.ProfileToken || !req.PresetToken)
        return no_memory();
    return c.call->send(soap_call___tptz__RemovePreset, &req, &resp);
}

// No speed: a preset's position is no speed, and the device's default speed is what a
// user expects.
int onvif_ptz_goto_preset(tOnvifDev *dev, const tOnvifPreset *preset, int index)
{
    PtzCall c;
    if (!preset || c.open(dev, index) != 0)
        return preset ? -1 : invalid(dev);
    struct _tptz__GotoPreset req;
    struct _tptz__GotoPresetResponse resp;
    req.ProfileToken = dup(c.s, c.p.token);
    req.PresetToken = dup(c.s, preset->token);
    if (!req.ProfileToken || !req.PresetToken)
        return no_memory();
    return c.call->send(soap_call___tptz__GotoPreset, &req, &resp);
}

int onvif_ptz_get_preset_tours(tOnvifDev *dev, tOnvifTourList *list, int index)
{
    PtzCall c;
    if (!list || c.open(dev, index) != 0)
        return list ? -1 : invalid(dev);
    struct _tptz__GetPresetTours req;
    struct _tptz__GetPresetToursResponse resp;
    if (!(req.ProfileToken = dup(c.s, c.p.token)))
        return no_memory();
    int rc = c.call->send(soap_call___tptz__GetPresetTours, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // Reset only after a successful reply, so a failed call leaves the old list. When read_tour
    // refuses a tour, count does not advance and the next tour overwrites that slot.
    list->count = 0;
    for (int i = 0; resp.PresetTour && i < resp.__sizePresetTour && list->count < ONVIF_MAX_TOURS; ++i)
        if (read_tour(resp.PresetTour[i], list->preset_tour[list->count]))
            ++list->count;
    return 0;
}

int onvif_ptz_modify_preset_tour(tOnvifDev *dev, const tOnvifTour *tour, int index)
{
    PtzCall c;
    // num is checked before a call is opened because it bounds the reads of tour->spot below.
    if (!tour || tour->num < 0 || tour->num > ONVIF_MAX_TOUR_SPOTS || c.open(dev, index) != 0)
        return tour ? -1 : invalid(dev);
    VS_LOG_DBG("onvif_ptz_modify_preset_tour: %d\n", tour->tour_token);
    struct _tptz__ModifyPresetTour req;
    struct _tptz__ModifyPresetTourResponse resp;
    struct tt__PresetTour *t = soap_new_tt__PresetTour(c.s, -1);
    req.ProfileToken = dup(c.s, c.p.token);
    // t is tested first since the later terms write through it. At least one spot is allocated, so
    // a null TourSpot means lack of memory even for a tour without spots; the size sent is still
    // num.
    if (!t || !req.ProfileToken || !(t->token = number_text(c.s, tour->tour_token)) ||
        !(t->Name = number_text(c.s, tour->tour_token)) ||
        !(t->Status = soap_new_tt__PTZPresetTourStatus(c.s, -1)) ||
        !(t->StartingCondition = soap_new_tt__PTZPresetTourStartingCondition(c.s, -1)) ||
        !(t->TourSpot = soap_new_tt__PTZPresetTourSpot(c.s, tour->num > 0 ? tour->num : 1)))
        return no_memory();
    t->AutoStart = xsd__boolean__true_;
    t->__sizeTourSpot = tour->num;
    for (int i = 0; i < tour->num; ++i) {
        struct tt__PTZPresetTourSpot &spot = t->TourSpot[i];
        // The request goes out only after the loop, so one negative stay time holds back the whole
        // tour.
        if (tour->spot[i].stayMs < 0)
            return invalid(dev);
        VS_LOG_DBG("staytime: %lld\n", (long long)tour->spot[i].stayMs);
        if (!(spot.PresetDetail = soap_new_tt__PTZPresetTourPresetDetail(c.s, -1)) ||
            !(spot.PresetDetail->PresetToken = number_text(c.s, tour->spot[i].preset)) ||
            !(spot.StayTime = duration_text(c.s, tour->spot[i].stayMs)))
            return no_memory();
    }
    req.PresetTour = t;
    return c.call->send(soap_call___tptz__ModifyPresetTour, &req, &resp);
}

int onvif_ptz_operate_preset_tour(tOnvifDev *dev, int tour, int operation, int index)
{
    // Checked first, so the choice of the request's operation below has just two cases to tell
    // apart.
    if (operation != ONVIF_TOUR_START && operation != ONVIF_TOUR_STOP)
        return invalid(dev);
    PtzCall c;
    if (c.open(dev, index) != 0)
        return -1;
    struct _tptz__OperatePresetTour req;
    struct _tptz__OperatePresetTourResponse resp;
    req.ProfileToken = dup(c.s, c.p.token);
    req.PresetTourToken = number_text(c.s, tour);
    if (!req.ProfileToken || !req.PresetTourToken)
        return no_memory();
    req.Operation = operation == ONVIF_TOUR_START ? tt__PTZPresetTourOperation__Start : tt__PTZPresetTourOperation__Stop;
    return c.call->send(soap_call___tptz__OperatePresetTour, &req, &resp);
}

int onvif_ptz_remove_preset_tour(tOnvifDev *dev, int tour, int index)
{
    PtzCall c;
    if (c.open(dev, index) != 0)
        return -1;
    struct _tptz__RemovePresetTour req;
    struct _tptz__RemovePresetTourResponse resp;
    req.ProfileToken = dup(c.s, c.p.token);
    // The reverse of read_tour's conversion: tour number 3 is sent as the token text 3.
    req.PresetTourToken = number_text(c.s, tour);
    if (!req.ProfileToken || !req.PresetTourToken)
        return no_memory();
    return c.call->send(soap_call___tptz__RemovePresetTour, &req, &resp);
}
