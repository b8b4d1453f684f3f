// Configuration by id on a logged-in ONVIF device: each id's requests and the values that
// come back or go out, the PTZ command codes, and records that cannot be sent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "config_manage.h"
#include "fake_onvif.h"
#include "ipc_dev_sdk.h"
#include "layer_environment.h"
#include "login_record.h"
#include "onvif_cell_mask.h"
#include "onvif_dev_config.h"
#include "onvif_dev_sdk.h"
#include "thread_names.h"
#include "wire_text.h"

using namespace vs::test;

namespace {

// Runs configuration gets and sets against a fake device and judges them from both ends: by the
// return value and the record, and by the requests the fake noted. The environment registered here
// carries the init and uninit of both layers; as a static it is registered before main runs, and
// gtest owns it. Each OnvifConfig test logs in its own Camera under its own key, so no test picks
// up another's record. Within a test the steps share one device model, so later steps see what
// earlier ones changed, and the noted requests are cleared wherever an exact list or count is
// expected. The closing test leaves devices aside and runs jobs on the layer's scheduler thread.
const auto *g_env = ::testing::AddGlobalTestEnvironment(
    new LayerEnvironment({{ipc_dev_sdk_init, ipc_dev_sdk_uninit}, {onvif_dev_sdk_init, onvif_dev_sdk_uninit}}));

// The device the configuration tests expect, so its values reappear in their checks: the sub
// stream's height 576, the text "Gate", the sensitivity "60" read back as thresh 60, preset "3"
// and tour "2". A change here has to be followed there. What is not set, such as the main stream's
// size or the brightness, comes from the fake's own defaults.
FakeOnvifModel camera_model()
{
    FakeOnvifModel m;
    m.profiles[0].hasPtz = true;
    FakeOnvifProfile sub = fake_onvif_sub_profile();
    sub.width = 720;
    sub.height = 576;
    m.profiles.push_back(sub);
    m.osds = {{"osd_0", "DateAndTime", "UpperRight", false, 0, 0, "", 0},
              {"osd_1", "Plain", "Custom", true, -1, 1, "Gate", 0}};
    m.modules = {{"CamMotion", "tt:CellMotionEngine", {{"Sensitivity", "60"}}, {}}};
    m.rules = {{"CamRule", "tt:CellMotionDetector", {{"ActiveCells", "zwA="}}, {}}};
    m.presets = {{"3", "Gate", true, 0.5f, 0.5f, 0}};
    m.tours = {{"2", "Round", 0, {{"3", "PT5S"}}}};
    return m;
}

// A device logged in through the layer, with the login's requests forgotten.
struct Camera {
    // Declared before dev and so destroyed after the destructor's body: the fake still answers
    // while the logout sends its last requests.
    FakeOnvifDevice fake;
    tOnvifDev *dev = nullptr;
    explicit Camera(const std::string &key, FakeOnvifModel m = camera_model()) : fake(std::move(m))
    {
        tDevLoginParam p = login_record(key, fake.address(), fake.port());
        // An EXPECT, since gtest's ASSERT macros return from the function and cannot be used in a
        // constructor. After a failed login the test goes on and its own calls fail too.
        EXPECT_EQ(onvif_dev_login(&p, &dev), 0);
        fake.clear_requests();
    }
    ~Camera() { onvif_dev_logout(dev); }
    std::vector<std::string> ops() const { return fake.operations(); }
    // Takes the latest request of that operation. Where one set sends the operation twice, this is
    // the second one.
    std::string body_of(const std::string &op) const { return body(fake.last(op).raw); }
};

using Ops = std::vector<std::string>;

}  // namespace

TEST(OnvifConfig, EachGetIdAsksItsOperationsAndFillsItsRecord)
{
    Camera cam("config-get");
    tOsdCfg osd{};
    tImageCfg img{};
    tVideoEncCfg venc{};
    tMotionCfg motion{};
    tHumanDetectCfg human{};
    tVersionCfg version{};
    // The record is passed as a bare pointer, so one loop can serve six record types; size is the
    // number the get must leave in the record's first field.
    struct Case {
        int id;
        void *record;
        int size;
        Ops ops;
    } cases[] = {
        {IPC_CONF_GET_OSD, &osd, 188, {"media2.GetOSDs"}},
        {IPC_CONF_GET_IMAGE, &img, 56, {"imaging.GetImagingSettings"}},
        {IPC_CONF_GET_VENC, &venc, 92, {"media2.GetVideoEncoderConfigurations", "media2.GetVideoEncoderConfigurations"}},
        {IPC_CONF_GET_MOTION, &motion, 1628, {"analytics.GetRules", "analytics.GetAnalyticsModules"}},
        {IPC_CONF_GET_HUMANDETECT, &human, 1644, {"events.GetEventProperties"}},
        {IPC_CONF_GET_VERSION, &version, 452, {"GetDeviceInformation"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Without this the list compared below would also hold the requests of the cases before.
        cam.fake.clear_requests();
        EXPECT_EQ(onvif_dev_config_get(cam.dev, c.id, c.record), 0);
        // Compares the whole list, so an extra request, a missing one or another order fails as
        // well.
        EXPECT_EQ(cam.ops(), c.ops);
        // Each of these records begins with a 32-bit size. The records start zeroed, so the number
        // can only come from the get, and a changed record layout shows up here.
        EXPECT_EQ(*static_cast<int32_t *>(c.record), c.size);
    }
    EXPECT_EQ(osd.timeen, 1);
    EXPECT_EQ(osd.timeleft, 1900);
    EXPECT_EQ(osd.nameen, 1);
    // The model puts "Gate" at x -1, y 1. ONVIF positions run from -1 to 1 with y upwards, so this
    // is the top left corner and both offsets come out as 0.
    EXPECT_EQ(osd.nameleft, 0);
    EXPECT_EQ(osd.nametop, 0);
    EXPECT_STREQ(osd.name, "Gate");
    EXPECT_EQ(img.bright, 127);
    EXPECT_EQ(venc.mainStream.width, 1920);
    EXPECT_EQ(venc.subStream.height, 576);
    EXPECT_EQ(venc.mainStream.codec, ONVIF_CODEC_H264);
    EXPECT_EQ(motion.thresh, 60);
    EXPECT_STREQ(version.serverver, "V1.2.3");

    // An id without ONVIF form is refused without a request, the record untouched.
    cam.fake.clear_requests();
    tSearchFileCfg search{};
    // A marker value: a get that cleared or filled the record before refusing the id would lose
    // it.
    search.type = 77;
    EXPECT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_SEARCHFILE, &search), -1);
    EXPECT_EQ(search.type, 77);
    EXPECT_EQ(cam.fake.requests().size(), 0u);
    EXPECT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_OSD, nullptr), -1);
    EXPECT_EQ(onvif_dev_config_get(nullptr, IPC_CONF_GET_OSD, &osd), -1);
}

TEST(OnvifConfig, EachSetIdSendsItsOperations)
{
    Camera cam("config-set");
    tOsdCfg osd{};
    tImageCfg img{};
    tVideoEncCfg venc{};
    tMotionCfg motion{};
    tHumanDetectCfg human{};
    // Reading first gives records that hold the device's present values, so the sets below change
    // just the fields altered here. The image and people records are sent from zero instead.
    ASSERT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_OSD, &osd), 0);
    ASSERT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_VENC, &venc), 0);
    ASSERT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_MOTION, &motion), 0);
    img.bright = 255;
    motion.enable = 1;
    motion.grid.cell[2][3] = 1;
    venc.subStream.fps = 12;
    // Looks at the rule the device holds after the set rather than at the request. The model's
    // rule has the cell mask as its one item, which is why the last item is decoded; cell [2][3],
    // set above, must come back as 1.
    auto sent_cells = [&] {
        tMbGrid sent{};
        FakeOnvifModel after = cam.fake.model();
        EXPECT_EQ(onvif_cell_mask_decode(after.rules[0].simpleItems.back().second.c_str(), &sent), 0);
        EXPECT_EQ(sent.cell[2][3], 1);
    };
    struct Case {
        int id;
        const void *record;
        Ops ops;
        // Runs after the operations matched and before the next case clears the requests, so it
        // can still read the bodies just sent. For brightness the record's 255 goes out as "100";
        // for the encoders the last body carries the sub stream's 12 frames, which shows that the
        // sub stream is sent second.
        std::function<void()> check;
    } cases[] = {
        {IPC_CONF_SET_OSD, &osd, {"media2.GetOSDs", "media2.SetOSD", "media2.SetOSD"}, [] {}},
        {IPC_CONF_SET_IMAGE, &img, {"imaging.GetImagingSettings", "imaging.SetImagingSettings"},
         [&] { EXPECT_EQ(field(cam.body_of("imaging.SetImagingSettings"), "tt:Brightness"), "100"); }},
        {IPC_CONF_SET_VENC, &venc,
         {"media2.GetVideoEncoderConfigurations", "media2.SetVideoEncoderConfiguration",
          "media2.GetVideoEncoderConfigurations", "media2.SetVideoEncoderConfiguration"},
         [&] { EXPECT_EQ(field(cam.body_of("media2.SetVideoEncoderConfiguration"), "tt:FrameRateLimit"), "12"); }},
        {IPC_CONF_SET_MOTION, &motion,
         {"analytics.GetAnalyticsModules", "analytics.ModifyAnalyticsModules", "analytics.GetRules",
          "analytics.ModifyRules"},
         sent_cells},
        {IPC_CONF_SET_HUMANDETECT, &human, {"analytics.CreateRules"}, [] {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        cam.fake.clear_requests();
        EXPECT_EQ(onvif_dev_config_set(cam.dev, c.id, c.record), 0);
        EXPECT_EQ(cam.ops(), c.ops);
        c.check();
    }
}

// Records that cannot become requests fail before anything is sent, and failed requests
// are reported.
TEST(OnvifConfig, UnsendableRecordsSendNothingAndFailuresAreReported)
{
    Camera cam("config-unsendable");
    tVideoEncCfg venc{};
    ASSERT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_VENC, &venc), 0);
    tMotionCfg motion{};
    motion.enable = 1;
    motion.grid.cell[0][0] = 4;
    tHumanDetectCfg human{};
    human.grid.cell[1][1] = 9;
    tPtzCtrl fast{};
    fast.cmd = ONVIF_PTZ_LEFT;
    // One past full speed: 64 is sent as 1 in the PTZ test below, so 65 would leave the range.
    fast.speed = 65;
    tPtzCtrl unknown{};
    unknown.cmd = 99;
    tImageCfg bright{};
    bright.bright = 256;
    struct Case {
        const char *what;
        int id;
        // A function, not a pointer, so that a case can alter its record just before it is sent.
        std::function<const void *()> record;
    } cases[] = {
        {"MPEG-4 on a media2 stream", IPC_CONF_SET_VENC,
         [&]() -> const void * {
             // The change stays in venc after this case. The audio case reuses that record, but
             // there the id alone is reason enough to refuse.
             venc.subStream.codec = ONVIF_CODEC_MPEG4;
             return &venc;
         }},
        {"a motion cell that is no cell state", IPC_CONF_SET_MOTION, [&] { return &motion; }},
        {"a people cell that is no cell state", IPC_CONF_SET_HUMANDETECT, [&] { return &human; }},
        {"a speed past full", IPC_CONF_SET_PTZ, [&] { return &fast; }},
        {"an unknown PTZ code", IPC_CONF_SET_PTZ, [&] { return &unknown; }},
        {"an id without ONVIF form", IPC_CONF_SET_AUDIO, [&] { return &venc; }},
        {"a brightness past 255", IPC_CONF_SET_IMAGE, [&] { return &bright; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        cam.fake.clear_requests();
        EXPECT_EQ(onvif_dev_config_set(cam.dev, c.id, c.record()), -1);
        EXPECT_EQ(cam.fake.requests().size(), 0u);
    }

    cam.fake.set_behaviour("imaging.SetImagingSettings", {FakeOnvifAction::Fault, 0});
    tImageCfg img{};
    EXPECT_NE(onvif_dev_config_set(cam.dev, IPC_CONF_SET_IMAGE, &img), 0);
    // Puts back a codec that can be sent. With MPEG-4 left in place the set would fail before any
    // request, and the device's fault would go untested.
    venc.subStream.codec = ONVIF_CODEC_H264;
    cam.fake.set_behaviour("media2.SetVideoEncoderConfiguration", {FakeOnvifAction::Fault, 0});
    EXPECT_NE(onvif_dev_config_set(cam.dev, IPC_CONF_SET_VENC, &venc), 0) << "an encoder set that failed says so";
}

// However the device fails, the caller reads -1, never a transport's code it might take
// for an answer; the device still answers afterwards.
TEST(OnvifConfig, EveryWayADeviceFailsGivesMinusOne)
{
    Camera cam("config-failures");
    tImageCfg img{};
    tVersionCfg version{};
    tVideoEncCfg venc{};
    // The two sets below need records that can be sent; otherwise they would give -1 without
    // asking the device.
    ASSERT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_IMAGE, &img), 0);
    ASSERT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_VENC, &venc), 0);
    struct Failure {
        const char *what;
        // The number beside the action is the delay, used by the last entry alone. It has to stay
        // longer than the time-out of each operation below, or that entry would be an ordinary
        // answer.
        FakeOnvifBehaviour behaviour;
    } failures[] = {
        {"reply cut mid-body", {FakeOnvifAction::CutReply, 0}},
        {"200 that is no XML", {FakeOnvifAction::NotXml, 0}},
        {"empty 200", {FakeOnvifAction::Empty, 0}},
        {"HTTP 404", {FakeOnvifAction::Http404, 0}},
        {"SOAP fault (HTTP 500)", {FakeOnvifAction::Fault, 0}},
        {"HTTP 401", {FakeOnvifAction::Http401, 0}},
        {"connection dropped", {FakeOnvifAction::Drop, 0}},
        {"answer after the time-out", {FakeOnvifAction::Delay, 1500}},
    };
    struct Call {
        // The one operation that fails. Both sets read the present settings first, and that read
        // must succeed for the failing operation to be reached.
        const char *op;
        std::function<int()> run;
    } calls[] = {
        {"imaging.GetImagingSettings", [&] { return onvif_dev_config_get(cam.dev, IPC_CONF_GET_IMAGE, &img); }},
        {"imaging.SetImagingSettings", [&] { return onvif_dev_config_set(cam.dev, IPC_CONF_SET_IMAGE, &img); }},
        {"GetDeviceInformation", [&] { return onvif_dev_config_get(cam.dev, IPC_CONF_GET_VERSION, &version); }},
        {"media2.SetVideoEncoderConfiguration",
         [&] { return onvif_dev_config_set(cam.dev, IPC_CONF_SET_VENC, &venc); }},
    };
    for (const auto &f : failures) {
        for (const auto &c : calls) {
            SCOPED_TRACE(std::string(f.what) + " at " + c.op);
            // Drops the failure of the round before. Left in place, a failing image read would
            // stop the image set before its own request.
            cam.fake.clear_behaviours();
            cam.fake.set_behaviour(c.op, f.behaviour);
            // Requests are not cleared in this test, so the count must grow from here. This tells
            // a -1 after asking the device from one given without asking.
            int before = cam.fake.count(c.op);
            EXPECT_EQ(c.run(), -1);
            EXPECT_GT(cam.fake.count(c.op), before) << "the device was asked";
        }
    }
    cam.fake.clear_behaviours();
    EXPECT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_IMAGE, &img), 0);
    EXPECT_EQ(onvif_dev_config_get(cam.dev, IPC_CONF_GET_VERSION, &version), 0);
}

TEST(OnvifConfig, PtzCodesMoveStopAndKeepPresets)
{
    Camera cam("config-ptz");
    // Sends one PTZ command. It clears the requests first, so the bodies, lists and counts read
    // afterwards belong to that command alone.
    auto ptz = [&](int cmd, int speed = 0, int value = 0, const char *name = "") {
        tPtzCtrl c{};
        c.cmd = cmd;
        c.speed = speed;
        c.value = value;
        snprintf(c.name, sizeof(c.name), "%s", name);
        cam.fake.clear_requests();
        return onvif_dev_config_set(cam.dev, IPC_CONF_SET_PTZ, &c);
    };
    // Speeds are sent as a share of 64, with the sign giving the direction: left at 32 is 32/64,
    // so pan -0.5 and tilt 0; right and down at 16 gives 0.25 and -0.25. A zoom carries no pan and
    // tilt part, and the other way round.
    struct Move {
        int cmd, speed;
        const char *pan, *tilt, *zoom;  // "" when the part is absent
    } moves[] = {
        {ONVIF_PTZ_LEFT, 32, "-0.5", "0", ""},  {ONVIF_PTZ_UP, 64, "0", "1", ""},
        {ONVIF_PTZ_RIGHT_DOWN, 16, "0.25", "-0.25", ""}, {ONVIF_PTZ_ZOOM_IN, 64, "", "", "1"},
        {ONVIF_PTZ_ZOOM_OUT, 32, "", "", "-0.5"},
    };
    for (const auto &m : moves) {
        SCOPED_TRACE(m.cmd);
        ASSERT_EQ(ptz(m.cmd, m.speed), 0);
        std::string b = cam.body_of("ptz.ContinuousMove");
        size_t pt = b.find("<tt:PanTilt"), z = b.find("<tt:Zoom");
        // The search for the attribute starts at the element itself, so the x of the zoom is not
        // mistaken for that of pan and tilt.
        EXPECT_EQ(pt == std::string::npos ? "" : attr(b.substr(pt), "x"), m.pan);
        EXPECT_EQ(pt == std::string::npos ? "" : attr(b.substr(pt), "y"), m.tilt);
        EXPECT_EQ(z == std::string::npos ? "" : attr(b.substr(z), "x"), m.zoom);
    }
    // Each movement's own stop: zoom codes stop the zoom, the others pan and tilt.
    struct Stop {
        // The stop code of a movement is the movement's code plus one, as the first three entries
        // spell out.
        int cmd;
        const char *panTilt, *zoom;
    } stops[] = {{ONVIF_PTZ_LEFT + 1, "true", "false"}, {ONVIF_PTZ_UP + 1, "true", "false"},
                 {ONVIF_PTZ_ZOOM_IN + 1, "false", "true"}, {ONVIF_PTZ_ZOOM_OUT_STOP, "false", "true"}};
    for (const auto &s : stops) {
        SCOPED_TRACE(s.cmd);
        ASSERT_EQ(ptz(s.cmd), 0);
        std::string b = cam.body_of("ptz.Stop");
        EXPECT_EQ(field(b, "tptz:PanTilt"), s.panTilt);
        EXPECT_EQ(field(b, "tptz:Zoom"), s.zoom);
    }

    // Preset 3 exists as "Gate": setting it updates it under its own token.
    ASSERT_EQ(ptz(ONVIF_PTZ_SET_PRESET, 0, 3, "Ignored"), 0);
    EXPECT_EQ(field(cam.body_of("ptz.SetPreset"), "tptz:PresetName"), "Gate");
    EXPECT_EQ(field(cam.body_of("ptz.SetPreset"), "tptz:PresetToken"), "3");
    EXPECT_EQ(cam.fake.model().presets.size(), 1u);
    // A new number: the record's name, the device's token.
    ASSERT_EQ(ptz(ONVIF_PTZ_SET_PRESET, 0, 4, "Dock"), 0);
    // The request names no token, since the device chooses one for a new preset.
    EXPECT_EQ(field(cam.body_of("ptz.SetPreset"), "tptz:PresetToken"), "<none>");
    EXPECT_EQ(cam.fake.model().presets.size(), 2u);

    ASSERT_EQ(ptz(ONVIF_PTZ_GOTO_PRESET, 0, 3), 0);
    EXPECT_EQ(field(cam.body_of("ptz.GotoPreset"), "tptz:PresetToken"), "3");
    // A speed of 0 leaves the element out instead of sending a zero speed.
    EXPECT_EQ(cam.body_of("ptz.GotoPreset").find("Speed"), std::string::npos);
    EXPECT_EQ(ptz(ONVIF_PTZ_GOTO_PRESET, 0, 9), -1) << "no preset 9, also after reading the list again";
    // An unknown number costs one fresh read of the list and then ends; no move is sent.
    EXPECT_EQ(cam.fake.count("ptz.GetPresets"), 1);
    EXPECT_EQ(cam.fake.count("ptz.GotoPreset"), 0);

    ASSERT_EQ(ptz(ONVIF_PTZ_REMOVE_PRESET, 0, 3), 0);
    // After a removal the list is read again, so the layer's numbers follow the device. Preset 4,
    // made above, is the one left.
    EXPECT_EQ((Ops{"ptz.RemovePreset", "ptz.GetPresets"}), cam.ops());
    EXPECT_EQ(cam.fake.model().presets.size(), 1u);

    ASSERT_EQ(ptz(ONVIF_PTZ_TOUR_START, 0, 2), 0);
    EXPECT_EQ(field(cam.body_of("ptz.OperatePresetTour"), "tptz:PresetTourToken"), "2");
    EXPECT_EQ(cam.fake.model().tours[0].state, 1);
    ASSERT_EQ(ptz(ONVIF_PTZ_TOUR_REMOVE, 0, 2), 0);
    // The tour was started above and still runs, so an operate request goes out before the
    // removal.
    EXPECT_EQ((Ops{"ptz.OperatePresetTour", "ptz.RemovePresetTour"}), cam.ops());
    EXPECT_NE(ptz(ONVIF_PTZ_TOUR_STOP, 0, 2), 0) << "the tour is gone, and the device says so";
}

// The layer's end asked on the layer's own thread: the thread cannot end itself, so the end
// is refused there and the layer goes on with its thread.
TEST(OnvifLayer, EndOnItsOwnThreadIsRefusedAndTheLayerGoesOn)
{
    // Starts at neither 0 nor -1. The -1 returned below could also mean that the job never ran;
    // the value written here shows that it ran and that the uninit itself refused.
    int result = 1;
    EXPECT_EQ(-1, onvif_dev_run_on_scheduler(
                      nullptr, [](tOnvifDev*, void* u) { return *static_cast<int*>(u) = onvif_dev_sdk_uninit(); },
                      &result));
    EXPECT_EQ(-1, result);
    int ran = 0;
    // The job's own return value comes back to the caller, hence the unusual 7. The job writes to
    // a local variable of this test, so the call has to wait until it has run.
    EXPECT_EQ(7, onvif_dev_run_on_scheduler(
                     nullptr,
                     [](tOnvifDev*, void* u) {
                         *static_cast<int*>(u) = 1;
                         return 7;
                     },
                     &ran));
    EXPECT_EQ(1, ran);
    // Exactly one: the refused end neither stopped the thread nor led to a second one.
    EXPECT_EQ(1, threads_named("onvifMsgScher"));
}
