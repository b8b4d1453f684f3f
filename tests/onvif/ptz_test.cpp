// PTZ operations against the fake device: what each request carries, the preset round trip
// as a device keeps its presets, preset tours with their stay times, and failures reported.
#include <gtest/gtest.h>

#include <math.h>

#include <functional>
#include <string>

#include "fake_onvif.h"
#include "onvif_ptz.h"
#include "wire_text.h"

using namespace vs::test;

namespace {

// Runs the PTZ client calls against an in-process fake device and checks the request sent, the
// list or code returned and, for tours, the state the fake ends up in. The model made here gives
// the first profile a PTZ configuration, without which the calls tested return -1 and send
// nothing. Tests build a PtzDevice on it, change the fake's presets, tours or behaviours through
// the model, and then call the client. Several tests are sequences in which a step relies on what
// the one before left on the device.
FakeOnvifModel ptz_model()
{
    FakeOnvifModel m;
    m.profiles[0].hasPtz = true;
    m.profiles[0].panMax = 2;
    return m;
}

// A fake with its client record, ready for PTZ calls. The fake comes first because the record is
// constructed from it. Capabilities and profiles are read up front, and those requests are then
// cleared so that counts start at zero.
struct PtzDevice {
    FakeOnvifDevice fake;
    OnvifDevRecord dev{fake};
    explicit PtzDevice(FakeOnvifModel m = ptz_model()) : fake(std::move(m))
    {
        EXPECT_EQ(onvif_get_capabilities(dev.get()), 0);
        EXPECT_EQ(onvif_get_profiles(dev.get()), 0);
        fake.clear_requests();
    }
    std::string body_of(const std::string &op) const { return body(fake.last(op).raw); }
};

}  // namespace

TEST(OnvifPtz, EachOperationSendsItsOwnActionToThePtzAddress)
{
    PtzDevice d;
    tOnvifPreset p{};
    snprintf(p.token, sizeof(p.token), "1");
    // The fake must already hold preset 1, the token in p, or going to it and removing it would
    // fail. Tour 1 is put there below for the same reason.
    d.fake.with_model([](FakeOnvifModel &m) { m.presets = {{"1", "Door", true, 0.5f, 0.5f, 0.5f}}; });
    tOnvifPresetList list{};
    tOnvifTourList tours{};
    tOnvifTour tour{};
    tour.tour_token = 1;
    d.fake.with_model([](FakeOnvifModel &m) { m.tours = {{"1", "Round", 0, {}}}; });
    struct Case {
        const char *op;
        std::function<int()> call;
        // The rows run in order against one device, so the order matters: tour 1 is modified and
        // started before it is removed, and preset 1 is visited before it is removed. The new
        // preset is called Gate because the device refuses a second Door.
        const char *action;
    } cases[] = {
        // The configuration read asks with its own action, not the list's.
        {"ptz.GetConfiguration", [&] { return onvif_ptz_get_configurations(d.dev.get(), 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/GetConfiguration"},
        {"ptz.ContinuousMove", [&] { return onvif_ptz_continuous_move(d.dev.get(), 0.5f, 0, 0, 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/ContinuousMove"},
        {"ptz.Stop", [&] { return onvif_ptz_stop(d.dev.get(), 1, 0, 0); }, "http://www.onvif.org/ver20/ptz/wsdl/Stop"},
        {"ptz.GetPresets", [&] { return onvif_ptz_get_presets(d.dev.get(), &list, 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/GetPresets"},
        {"ptz.GotoPreset", [&] { return onvif_ptz_goto_preset(d.dev.get(), &p, 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/GotoPreset"},
        {"ptz.SetPreset", [&] { return onvif_ptz_set_preset(d.dev.get(), "Gate", nullptr, 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/SetPreset"},
        {"ptz.GetPresetTours", [&] { return onvif_ptz_get_preset_tours(d.dev.get(), &tours, 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/GetPresetTours"},
        {"ptz.ModifyPresetTour", [&] { return onvif_ptz_modify_preset_tour(d.dev.get(), &tour, 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/ModifyPresetTour"},
        {"ptz.OperatePresetTour", [&] { return onvif_ptz_operate_preset_tour(d.dev.get(), 1, ONVIF_TOUR_START, 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/OperatePresetTour"},
        {"ptz.RemovePresetTour", [&] { return onvif_ptz_remove_preset_tour(d.dev.get(), 1, 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/RemovePresetTour"},
        {"ptz.RemovePreset", [&] { return onvif_ptz_remove_preset(d.dev.get(), &p, 0); },
         "http://www.onvif.org/ver20/ptz/wsdl/RemovePreset"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(c.call(), 0);
        FakeOnvifRequest r = d.fake.last(c.op);
        // Stops here when the operation never reached the device, since the checks below would
        // then compare empty text.
        ASSERT_FALSE(r.raw.empty());
        EXPECT_EQ(action(r.raw), c.action);
        EXPECT_EQ(request_path(r.raw), "/onvif/ptz_service");
    }
    EXPECT_STREQ(d.dev->ptzPanTiltSpace, "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace");
    EXPECT_STREQ(d.dev->ptzZoomSpace, "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace");
    EXPECT_EQ(field(d.fake.last("ptz.GetConfiguration").raw, "tptz:PTZConfigurationToken"), "ptz_0");
}

TEST(OnvifPtz, MovementCarriesOnlyTheMovingPartsAndStopItsFlags)
{
    PtzDevice d;
    ASSERT_EQ(onvif_ptz_continuous_move(d.dev.get(), -0.5f, 0.25f, 0, 0), 0);
    std::string b = d.body_of("ptz.ContinuousMove");
    EXPECT_EQ(attr(b, "x"), "-0.5");
    EXPECT_EQ(attr(b, "y"), "0.25");
    // A zoom of 0 leaves the zoom element out of the request altogether; it is not sent as a speed
    // of 0.
    EXPECT_EQ(b.find("tt:Zoom"), std::string::npos);
    EXPECT_EQ(field(b, "tptz:ProfileToken"), "profile_0");

    ASSERT_EQ(onvif_ptz_continuous_move(d.dev.get(), 0, 0, 0.75f, 0), 0);
    b = d.body_of("ptz.ContinuousMove");
    EXPECT_EQ(b.find("tt:PanTilt"), std::string::npos);
    // With the pan and tilt element absent, the x found here is the zoom's own.
    EXPECT_EQ(attr(b, "x"), "0.75");

    EXPECT_LT(onvif_ptz_continuous_move(d.dev.get(), NAN, 0, 0, 0), 0) << "no number, no request";
    // Still the two moves above: the NaN call failed before anything was sent.
    EXPECT_EQ(d.fake.count("ptz.ContinuousMove"), 2);

    // Both flags are written out, the false one too: 0 and 1 become PanTilt false and Zoom true.
    ASSERT_EQ(onvif_ptz_stop(d.dev.get(), 0, 1, 0), 0);
    b = d.body_of("ptz.Stop");
    EXPECT_EQ(field(b, "tptz:PanTilt"), "false");
    EXPECT_EQ(field(b, "tptz:Zoom"), "true");
}

// Set, read back, go to, update and remove a preset as a device keeps them: numbered by the
// device, names unique.
TEST(OnvifPtz, PresetRoundTrip)
{
    PtzDevice d;
    tOnvifPresetList list{};
    ASSERT_EQ(onvif_ptz_set_preset(d.dev.get(), "Gate", nullptr, 0), 0);
    ASSERT_EQ(onvif_ptz_get_presets(d.dev.get(), &list, 0), 0);
    ASSERT_EQ(list.size, 1);
    // The caller gave no token, so this one was chosen by the device.
    EXPECT_STREQ(list.preset[0].token, "1");
    EXPECT_STREQ(list.preset[0].name, "Gate");

    // Going there asks for no speed: a position is no speed.
    ASSERT_EQ(onvif_ptz_goto_preset(d.dev.get(), &list.preset[0], 0), 0);
    std::string b = d.body_of("ptz.GotoPreset");
    EXPECT_EQ(field(b, "tptz:PresetToken"), "1");
    EXPECT_EQ(b.find("Speed"), std::string::npos) << b;

    // Stored again under its token: updated, not a second preset.
    ASSERT_EQ(onvif_ptz_set_preset(d.dev.get(), "Gate", list.preset[0].token, 0), 0);
    EXPECT_EQ(field(d.body_of("ptz.SetPreset"), "tptz:PresetToken"), "1");
    // The list is reused from the first read, so a size of 1 also shows that reading starts the
    // list over and does not append to it.
    ASSERT_EQ(onvif_ptz_get_presets(d.dev.get(), &list, 0), 0);
    EXPECT_EQ(list.size, 1);

    // A second preset of the same name is refused by the device, and the refusal is reported.
    EXPECT_NE(onvif_ptz_set_preset(d.dev.get(), "Gate", nullptr, 0), 0);

    ASSERT_EQ(onvif_ptz_remove_preset(d.dev.get(), &list.preset[0], 0), 0);
    ASSERT_EQ(onvif_ptz_get_presets(d.dev.get(), &list, 0), 0);
    EXPECT_EQ(list.size, 0);
    EXPECT_NE(onvif_ptz_goto_preset(d.dev.get(), &list.preset[0], 0), 0) << "a preset that is gone";
}

TEST(OnvifPtz, PresetPositionsFillTheListWithOneForMissingParts)
{
    PtzDevice d;
    d.fake.with_model([](FakeOnvifModel &m) {
        // Preset 5 has no position, and its zeros in the model must not reach the list. The entry
        // is preset to 7 below because a copied 0 would otherwise look the same as an untouched
        // field.
        m.presets = {{"4", "Yard", true, 0.25f, -0.5f, 0.75f}, {"5", "", false, 0, 0, 0}};
    });
    tOnvifPresetList list{};
    list.preset[1].panX = 7;  // a preset without position keeps what the entry held
    ASSERT_EQ(onvif_ptz_get_presets(d.dev.get(), &list, 0), 0);
    ASSERT_EQ(list.size, 2);
    EXPECT_FLOAT_EQ(list.preset[0].panX, 0.25f);
    EXPECT_FLOAT_EQ(list.preset[0].panY, -0.5f);
    EXPECT_FLOAT_EQ(list.preset[0].zoomX, 0.75f);
    EXPECT_STREQ(list.preset[1].token, "5");
    EXPECT_FLOAT_EQ(list.preset[1].panX, 7);
}

TEST(OnvifPtz, ToursKeepTheirStayTimesBothWays)
{
    FakeOnvifModel m = ptz_model();
    // Four spots cover the cases: minutes with a fraction, no stay time, a preset token that is no
    // number, and a stay of 300 s. The second tour has a token that is no number.
    m.tours = {{"3", "Round", 1, {{"1", "PT1M30.5S"}, {"2", ""}, {"gate", "PT5S"}, {"4", "PT300S"}}},
               {"evening", "Named", 0, {}}};
    PtzDevice d(m);
    tOnvifTourList list{};
    ASSERT_EQ(onvif_ptz_get_preset_tours(d.dev.get(), &list, 0), 0);
    ASSERT_EQ(list.count, 1) << "a tour whose token is no number is left out";
    const tOnvifTour &t = list.preset_tour[0];
    EXPECT_EQ(t.tour_token, 3);
    EXPECT_EQ(t.state, 1);
    ASSERT_EQ(t.num, 3) << "the spot whose preset is no number is left out";
    EXPECT_EQ(t.spot[0].preset, 1);
    // PT1M30.5S is 60000 ms for the minute plus 30500 ms for the seconds.
    EXPECT_EQ(t.spot[0].stayMs, 90500);
    EXPECT_EQ(t.spot[1].stayMs, 3000) << "no stay time: 3 s";
    // Preset 4 was the fourth spot on the device. With the gate spot left out, the list closes up
    // and it moves to index 2.
    EXPECT_EQ(t.spot[2].preset, 4);
    EXPECT_EQ(t.spot[2].stayMs, 300000) << "longer than a byte of seconds";

    // Writes the tour back as it was read, so the device now holds three spots: the one left out
    // on reading is gone from it too.
    ASSERT_EQ(onvif_ptz_modify_preset_tour(d.dev.get(), &t, 0), 0);
    FakeOnvifModel after = d.fake.model();
    ASSERT_EQ(after.tours[0].spots.size(), 3u);
    // Durations go out in seconds alone: 90500 ms becomes 90.500 and not one minute and 30.5, and
    // whole seconds carry no fraction. The spot that had no stay time now has an explicit 3 s.
    EXPECT_EQ(after.tours[0].spots[0].stayTime, "PT90.500S");
    EXPECT_EQ(after.tours[0].spots[1].stayTime, "PT3S");
    EXPECT_EQ(after.tours[0].spots[2].stayTime, "PT300S");
    EXPECT_EQ(after.tours[0].spots[2].presetToken, "4");

    ASSERT_EQ(onvif_ptz_operate_preset_tour(d.dev.get(), 3, ONVIF_TOUR_STOP, 0), 0);
    // The model started this tour with state 1, so 0 shows that the stop took effect on the
    // device.
    EXPECT_EQ(d.fake.model().tours[0].state, 0);
    EXPECT_EQ(field(d.body_of("ptz.OperatePresetTour"), "tptz:Operation"), "Stop");
    ASSERT_EQ(onvif_ptz_remove_preset_tour(d.dev.get(), 3, 0), 0);
    EXPECT_NE(onvif_ptz_operate_preset_tour(d.dev.get(), 3, ONVIF_TOUR_START, 0), 0) << "the tour is gone";
}

TEST(OnvifPtz, FailuresAreReportedAndPreconditionsSendNothing)
{
    PtzDevice d;
    d.fake.set_behaviour("ptz.ContinuousMove", {FakeOnvifAction::Fault, 0});
    d.fake.set_behaviour("ptz.Stop", {FakeOnvifAction::Http401, 0});
    // A SOAP fault and an HTTP 401 come back as different codes, so a caller can tell a refused
    // operation from a refused login.
    EXPECT_EQ(onvif_ptz_continuous_move(d.dev.get(), 0.5f, 0, 0, 0), ONVIF_RC_SOAP_FAULT);
    EXPECT_EQ(onvif_ptz_stop(d.dev.get(), 1, 1, 0), ONVIF_RC_HTTP_401);
    d.fake.clear_behaviours();

    // The plain model is passed explicitly because the default argument would bring a PTZ
    // configuration.
    PtzDevice none{FakeOnvifModel{}};  // a profile without PTZ configuration
    tOnvifPresetList list{};
    EXPECT_EQ(onvif_ptz_continuous_move(none.dev.get(), 0.5f, 0, 0, 0), -1);
    EXPECT_EQ(onvif_ptz_get_presets(none.dev.get(), &list, 0), -1);
    // This record does have PTZ, so the -1 here is for the missing list alone.
    EXPECT_EQ(onvif_ptz_get_presets(d.dev.get(), nullptr, 0), -1);
    EXPECT_EQ(none.fake.requests().size(), 0u);
}

TEST(OnvifPtz, TokenNumbersAndDurations)
{
    struct Number {
        const char *token;
        int rc, value;
    } numbers[] = {{"5", 0, 5}, {"0012", 0, 12}, {"2147483647", 0, 2147483647}, {"2147483648", -1, 0},
                   {"", -1, 0}, {"-1", -1, 0}, {"5a", -1, 0}, {" 5", -1, 0}, {nullptr, -1, 0}};
    for (const auto &n : numbers) {
        SCOPED_TRACE(n.token ? n.token : "(null)");
        int v = 0;
        EXPECT_EQ(onvif_token_number(n.token, &v), n.rc);
        if (n.rc == 0) {
            EXPECT_EQ(v, n.value);
        }
    }
    struct Duration {
        const char *text;
        // P1DT1S is 86400000 + 1000 ms. Anything unreadable gives -1: no P or T in front, no parts
        // at all, a part without its number, parts out of order, a sign or an unknown unit. P30D
        // is well formed, but its 2592000000 ms do not fit an int.
        int ms;
    } durations[] = {{"PT10S", 10000}, {"PT1M30.5S", 90500}, {"PT2H", 7200000}, {"P1DT1S", 86401000},
                     {"PT0.001S", 1}, {"PT", -1}, {"P", -1}, {"10S", -1}, {"PT1S1M", -1}, {"PT-1S", -1},
                     {"PT1X", -1}, {"P30D", -1}, {"PTS", -1}, {nullptr, -1}};
    for (const auto &d : durations) {
        SCOPED_TRACE(d.text ? d.text : "(null)");
        EXPECT_EQ(onvif_duration_ms(d.text), d.ms);
    }
}
