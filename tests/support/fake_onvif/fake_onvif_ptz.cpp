// PTZ service of the fake device: the PTZ configuration, movement requests (recorded),
// presets with device-chosen numeric tokens and unique names, and preset tours.
#include <algorithm>

#include "fake_onvif_serve.h"

using namespace vs::test;

namespace {

// Shared check of the handlers that take a profile token: the profile must exist and have PTZ. A
// null token fails before it can be compared.
bool ptz_profile(const FakeOnvifModel &m, const char *token)
{
    for (const auto &p : m.profiles)
        if (token && p.token == token && p.hasPtz)
            return true;
    return false;
}

int no_profile(struct soap *soap) { return sender_fault(soap, "ter:NoProfile", "No such PTZ profile"); }
int no_token(struct soap *soap) { return sender_fault(soap, "ter:NoToken", "No such preset or tour"); }

// Works on presets and tours alike, as both have a token member. A null token matches nothing and
// yields end(), so callers need no null check of their own. The iterator belongs to the list
// passed in and must be compared with that list's end().
template <class List>
auto find_token(List &list, const char *token) -> decltype(list.begin())
{
    return std::find_if(list.begin(), list.end(), [&](const auto &e) { return token && e.token == token; });
}

// The vector is allocated in the request's context, which also frees it, so a reply can point to
// it without cleanup here.
struct tt__Vector2D *vec2(struct soap *soap, float x, float y)
{
    auto *v = soap_new_tt__Vector2D(soap, -1);
    v->x = x;
    v->y = y;
    return v;
}

struct tt__Vector1D *vec1(struct soap *soap, float x)
{
    auto *v = soap_new_tt__Vector1D(soap, -1);
    v->x = x;
    return v;
}

}  // namespace

// The fake has one PTZ configuration, ptz_0, available as soon as some profile has PTZ. The
// pointer p only records that such a profile was found; the reply takes nothing from it.
int __tptz__GetConfiguration(struct soap *soap, struct _tptz__GetConfiguration *req,
                             struct _tptz__GetConfigurationResponse *resp)
{
    BEGIN("ptz.GetConfiguration");
    auto sv = served(soap);
    const FakeOnvifProfile *p = nullptr;
    for (const auto &q : sv.m.profiles)
        if (q.hasPtz && req->PTZConfigurationToken && std::string("ptz_0") == req->PTZConfigurationToken)
            p = &q;
    if (!p)
        return sender_fault(soap, "ter:NoEntity", "No such PTZ configuration");
    auto *z = soap_new_tt__PTZConfiguration(soap, -1);
    z->Name = dup(soap, "PTZ");
    z->token = dup(soap, "ptz_0");
    z->NodeToken = dup(soap, "node_0");
    z->UseCount = 1;
    // The velocity spaces come from the model, so a test can change what the client is told, while
    // the names, tokens and timeout are fixed.
    z->DefaultContinuousPanTiltVelocitySpace = dup(soap, sv.m.panTiltVelocitySpace);
    z->DefaultContinuousZoomVelocitySpace = dup(soap, sv.m.zoomVelocitySpace);
    z->DefaultPTZTimeout = dup(soap, "PT5S");
    resp->PTZConfiguration = z;
    return SOAP_OK;
}

// Defines a complete handler for a request with a ProfileToken. The move itself changes nothing in
// the model: after BEGIN only the profile is checked. no_profile is called only when the check
// fails, so a success sets no fault.
#define PTZ_RECORDED(fn, Req, Resp, op)                           \
    int fn(struct soap *soap, struct Req *req, struct Resp *)     \
    {                                                             \
        BEGIN(op);                                                \
        return ptz_profile(served(soap).m, req->ProfileToken) ? SOAP_OK : no_profile(soap); \
    }

PTZ_RECORDED(__tptz__ContinuousMove, _tptz__ContinuousMove, _tptz__ContinuousMoveResponse, "ptz.ContinuousMove")
PTZ_RECORDED(__tptz__Stop, _tptz__Stop, _tptz__StopResponse, "ptz.Stop")

int __tptz__GetPresets(struct soap *soap, struct _tptz__GetPresets *req, struct _tptz__GetPresetsResponse *resp)
{
    BEGIN("ptz.GetPresets");
    auto sv = served(soap);
    if (!ptz_profile(sv.m, req->ProfileToken))
        return no_profile(soap);
    int n = (int)sv.m.presets.size();
    resp->__sizePreset = n;
    // Allocates at least one element even when n is 0; __sizePreset carries the real count.
    resp->Preset = soap_new_tt__PTZPreset(soap, n ? n : 1);
    for (int i = 0; i < n; ++i) {
        const FakeOnvifPreset &src = sv.m.presets[(size_t)i];
        resp->Preset[i].token = dup(soap, src.token);
        resp->Preset[i].Name = dup(soap, src.name);
        // The position is built only for presets that have one.
        if (src.hasPosition) {
            resp->Preset[i].PTZPosition = soap_new_tt__PTZVector(soap, -1);
            resp->Preset[i].PTZPosition->PanTilt = vec2(soap, src.x, src.y);
            resp->Preset[i].PTZPosition->Zoom = vec1(soap, src.zoom);
        }
    }
    return SOAP_OK;
}

// A new preset gets the lowest free number as its token; names stay unique, as the
// standard asks of a device.
int __tptz__SetPreset(struct soap *soap, struct _tptz__SetPreset *req, struct _tptz__SetPresetResponse *resp)
{
    BEGIN("ptz.SetPreset");
    FakeOnvifDevice *dev = device(soap);
    int rc = SOAP_OK;
    std::string token;
    // The name check, the search for a free token and the insertion run in one with_model call on
    // the same model. The returns inside leave only the lambda, which is why rc and token live
    // outside and rc is tested again below.
    dev->with_model([&](FakeOnvifModel &m) {
        if (!ptz_profile(m, req->ProfileToken)) {
            rc = no_profile(soap);
            return;
        }
        std::string name = req->PresetName ? req->PresetName : "";
        for (const auto &p : m.presets) {
            // Renaming a preset to the name it already has is allowed, because the entry with the
            // requested token is exempt. An empty or missing name skips the check.
            if (!name.empty() && p.name == name && (!req->PresetToken || p.token != req->PresetToken)) {
                rc = sender_fault(soap, "ter:PresetExist", "A preset with this name exists");
                return;
            }
        }
        // With a token the call updates an existing preset: an unknown token is refused and not
        // created. A missing name keeps the old one, and the stored position is left as it is.
        if (req->PresetToken) {
            auto it = find_token(m.presets, req->PresetToken);
            if (it == m.presets.end()) {
                rc = no_token(soap);
                return;
            }
            if (!name.empty())
                it->name = name;
            token = it->token;
            return;
        }
        int n = 1;
        // Takes the first gap: with tokens 1 and 3 in use, n stops at 2, and an unnamed preset
        // becomes Preset 2. A token freed by RemovePreset can thus be given out again. The
        // temporary string lives until the comparison is done, so its c_str() stays valid during
        // the search.
        while (find_token(m.presets, std::to_string(n).c_str()) != m.presets.end())
            ++n;
        token = std::to_string(n);
        m.presets.push_back({token, name.empty() ? "Preset " + token : name, true, 0, 0, 0});
    });
    if (rc != SOAP_OK)
        return rc;
    resp->PresetToken = dup(soap, token);
    return SOAP_OK;
}

int __tptz__RemovePreset(struct soap *soap, struct _tptz__RemovePreset *req, struct _tptz__RemovePresetResponse *)
{
    BEGIN("ptz.RemovePreset");
    int rc = SOAP_OK;
    device(soap)->with_model([&](FakeOnvifModel &m) {
        // The iterator may be end() here; it is used only after both checks have passed. An
        // unknown profile is reported before an unknown preset.
        auto it = find_token(m.presets, req->PresetToken);
        if (!ptz_profile(m, req->ProfileToken))
            rc = no_profile(soap);
        else if (it == m.presets.end())
            rc = no_token(soap);
        else
            m.presets.erase(it);
    });
    return rc;
}

int __tptz__GotoPreset(struct soap *soap, struct _tptz__GotoPreset *req, struct _tptz__GotoPresetResponse *)
{
    BEGIN("ptz.GotoPreset");
    auto sv = served(soap);
    if (!ptz_profile(sv.m, req->ProfileToken))
        return no_profile(soap);
    // Only checks that the preset exists; the model keeps no current position to update.
    return find_token(sv.m.presets, req->PresetToken) == sv.m.presets.end() ? no_token(soap) : SOAP_OK;
}

int __tptz__GetPresetTours(struct soap *soap, struct _tptz__GetPresetTours *req,
                           struct _tptz__GetPresetToursResponse *resp)
{
    BEGIN("ptz.GetPresetTours");
    auto sv = served(soap);
    if (!ptz_profile(sv.m, req->ProfileToken))
        return no_profile(soap);
    int n = (int)sv.m.tours.size();
    resp->__sizePresetTour = n;
    resp->PresetTour = soap_new_tt__PresetTour(soap, n ? n : 1);
    for (int i = 0; i < n; ++i) {
        const FakeOnvifTour &t = sv.m.tours[(size_t)i];
        struct tt__PresetTour &d = resp->PresetTour[i];
        d.token = dup(soap, t.token);
        d.Name = dup(soap, t.name);
        d.Status = soap_new_tt__PTZPresetTourStatus(soap, -1);
        // The stored number goes out directly as the enum value, so the numbers written by
        // OperatePresetTour have to match the order of that enum.
        d.Status->State = (enum tt__PTZPresetTourState)t.state;
        d.AutoStart = xsd__boolean__false_;
        d.StartingCondition = soap_new_tt__PTZPresetTourStartingCondition(soap, -1);
        int k = (int)t.spots.size();
        d.__sizeTourSpot = k;
        d.TourSpot = soap_new_tt__PTZPresetTourSpot(soap, k ? k : 1);
        for (int j = 0; j < k; ++j) {
            d.TourSpot[j].PresetDetail = soap_new_tt__PTZPresetTourPresetDetail(soap, -1);
            d.TourSpot[j].PresetDetail->PresetToken = dup(soap, t.spots[(size_t)j].presetToken);
            // An empty stay time is not copied, so it does not go out as an empty string.
            if (!t.spots[(size_t)j].stayTime.empty())
                d.TourSpot[j].StayTime = dup(soap, t.spots[(size_t)j].stayTime);
        }
    }
    return SOAP_OK;
}

int __tptz__ModifyPresetTour(struct soap *soap, struct _tptz__ModifyPresetTour *req,
                             struct _tptz__ModifyPresetTourResponse *)
{
    BEGIN("ptz.ModifyPresetTour");
    int rc = SOAP_OK;
    device(soap)->with_model([&](FakeOnvifModel &m) {
        // A request without a tour is treated like an unknown token. That also makes the later
        // uses of req->PresetTour valid, since they are reached only with a tour found.
        auto it = req->PresetTour ? find_token(m.tours, req->PresetTour->token) : m.tours.end();
        if (!ptz_profile(m, req->ProfileToken)) {
            rc = no_profile(soap);
            return;
        }
        if (it == m.tours.end()) {
            rc = no_token(soap);
            return;
        }
        // The new spots replace the old list as a whole, so a request with no spots empties the
        // tour. The tour's name and state are not touched. A spot without a preset token is stored
        // with an empty one.
        it->spots.clear();
        for (int j = 0; j < req->PresetTour->__sizeTourSpot; ++j) {
            const struct tt__PTZPresetTourSpot &s = req->PresetTour->TourSpot[j];
            it->spots.push_back({s.PresetDetail && s.PresetDetail->PresetToken ? s.PresetDetail->PresetToken : "",
                                 s.StayTime ? s.StayTime : ""});
        }
    });
    return rc;
}

int __tptz__OperatePresetTour(struct soap *soap, struct _tptz__OperatePresetTour *req,
                              struct _tptz__OperatePresetTourResponse *)
{
    BEGIN("ptz.OperatePresetTour");
    int rc = SOAP_OK;
    // Start stores 1, Pause stores 2 and other operations store 0. The previous state is not
    // looked at, so a Pause is accepted for a tour that was not started.
    device(soap)->with_model([&](FakeOnvifModel &m) {
        auto it = find_token(m.tours, req->PresetTourToken);
        if (!ptz_profile(m, req->ProfileToken))
            rc = no_profile(soap);
        else if (it == m.tours.end())
            rc = no_token(soap);
        else
            it->state = req->Operation == tt__PTZPresetTourOperation__Start   ? 1
                        : req->Operation == tt__PTZPresetTourOperation__Pause ? 2
                                                                              : 0;
    });
    return rc;
}

int __tptz__RemovePresetTour(struct soap *soap, struct _tptz__RemovePresetTour *req,
                             struct _tptz__RemovePresetTourResponse *)
{
    BEGIN("ptz.RemovePresetTour");
    int rc = SOAP_OK;
    // Erasing moves later tours, so iterators into the list must not be kept beyond this call.
    device(soap)->with_model([&](FakeOnvifModel &m) {
        auto it = find_token(m.tours, req->PresetTourToken);
        if (!ptz_profile(m, req->ProfileToken))
            rc = no_profile(soap);
        else if (it == m.tours.end())
            rc = no_token(soap);
        else
            m.tours.erase(it);
    });
    return rc;
}
