// A site of fake devices behind the PC's adapter, reached through the flat interface only:
// searches of every kind, the one-shot VXP sender and the NVR text command, and an ONVIF
// device's login, configuration and streams.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>

#include "config_records.h"
#include "debug_log.h"
#include "early_listening.h"
#include "fake_discovery.h"
#include "fake_onvif.h"
#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "media_tools.h"
#include "run_command.h"
#include "stream_sink.h"
#include "log_catcher.h"
#include "search_face.h"
#include "search_sink.h"
#include "test_lan.h"
#include "udp_face.h"

namespace vs::test {
namespace {

// The PC (192.168.1.5) with the SDK started inside it; the site's devices answer in the lan
// namespace on .20 and .21 (cameras), .30 (ONVIF device) and .40 (NVR).
class FlatSite : public ::testing::Test {
protected:
    // The order matters: the network comes first, then the devices in the lan namespace, and the
    // SDK last, once this thread has entered the PC's namespace. Started earlier, the SDK would
    // open its sockets outside the PC.
    void SetUp() override
    {
        VS_REQUIRE_NETNS();
        log_ = std::make_unique<LogCatcher>("flat-site-test");
        VS_LOG_UI_TRACE("flat interface site test starts\n");
        lan_ = std::make_unique<TestLan>();
        lan_->add_adapter("eth0", "192.168.1.5/24", "02:00:00:00:01:05", "lan0",
                          {"192.168.1.20/24", "192.168.1.21/24", "192.168.1.30/24", "192.168.1.40/24"});
        // Only the product header sets this camera apart from CAM-001. The search test relies on
        // that: it expects DEV_TYPE_IPC_ZFR here and plain DEV_TYPE_IPC for the unaltered camera.
        auto zfr = FakeCamera::wired("CAM-ZFR", "192.168.1.21");
        zfr.set("Device-Product:", "zfr-x1");
        cameras_.add(FakeCamera::wired("CAM-001", "192.168.1.20"));
        cameras_.add(zfr);
        cameras_.start(&lan_->lan);
        nvrs_.add(FakeNvr::standard("NVR-001", "192.168.1.40"));
        nvrs_.start(&lan_->lan);
        {
            // The inner block bounds this scope: the ONVIF device is built and starts answering
            // discovery inside lan, and the scope has ended before the PC's is entered below.
            NetNamespace::Scope inLan(lan_->lan);
            FakeOnvifModel m;
            m.user = "admin";
            m.password = "123456";
            onvif_ = std::make_unique<FakeOnvifDevice>(m, "192.168.1.30");
            onvif_->start_discovery();
        }
        // Held as a member rather than a local, so the test body runs in the PC's namespace too,
        // until TearDown gives it up.
        pc_ = std::make_unique<NetNamespace::Scope>(lan_->pc);
        ASSERT_EQ(VEX_INIT_DONE, Vex_Device_Init());
        // Reached only when the init succeeded, because the assertion above returns on failure.
        // GoogleTest still calls TearDown then, and this flag keeps it from shutting down an SDK
        // that never started.
        started_ = true;
    }
    // Undoes SetUp from the inside out: the SDK stops while its network and the devices still
    // exist, then the thread leaves the PC's namespace, then the RTSP server and the ONVIF device
    // go, and the lan they live in goes after them.
    void TearDown() override
    {
        if (started_)
            Vex_Device_UnInit();
        pc_.reset();
        gst_.reset();
        onvif_.reset();
        lan_.reset();
    }

    // Serves the ONVIF device's main and sub profile from GStreamer's RTSP server at the
    // device's own address, port 554, as a camera does.
    void serve_onvif_streams()
    {
        // Entered on top of the PC's scope and left when the function returns, so the server
        // listens on the device's side while the test goes on as the PC.
        NetNamespace::Scope inLan(lan_->lan);
        vs_test::GstRtspServer::Options o;
        o.address = "192.168.1.30";
        o.port = 554;
        o.key_interval = 25;
        gst_ = std::make_unique<vs_test::GstRtspServer>(o);
        onvif_->with_model([](FakeOnvifModel& m) {
            m.profiles[0].streamUri = "rtsp://192.168.1.30:554/stream1";
            // A copy by value, taken after the main profile's address is set. Whatever is not
            // overwritten below stays as in the main profile, and the copy stays valid when
            // push_back moves the vector's elements.
            FakeOnvifProfile sub = m.profiles[0];
            sub.token = sub.media2Token = "profile_1";
            sub.name = "subStream";
            sub.vecToken = "vec_1";
            sub.media2EncoderToken = "vec2_1";
            // The recording test reads this size back from the file: 320x240 proves that the sub
            // stream was recorded, since the main stream is 1280x720.
            sub.width = 320;
            sub.height = 240;
            sub.streamUri = "rtsp://192.168.1.30:554/stream2";
            m.profiles.push_back(sub);
        });
    }

    // Declared first and therefore destroyed last, so the log catcher outlives the other members.
    std::unique_ptr<LogCatcher> log_;
    std::unique_ptr<TestLan> lan_;
    CameraSite cameras_;
    NvrSite nvrs_;
    std::unique_ptr<FakeOnvifDevice> onvif_;
    std::unique_ptr<vs_test::GstRtspServer> gst_;
    std::unique_ptr<NetNamespace::Scope> pc_;
    bool started_ = false;
};

// Returns a pointer into the caller's vector, or null when nothing matches, so the vector must
// outlive the pointer. The id is read through the ipc part for an NVR result too, which relies on
// it being readable there for both types.
const tSearchResult* find(const std::vector<tSearchResult>& results, int type, const char* id)
{
    for (const auto& r : results)
        if (r.searchType == type && strcmp(r.ipc.sDevId, id) == 0)
            return &r;
    return nullptr;
}

TEST_F(FlatSite, SearchesOfEveryKindFindTheSite)
{
    // One handle runs all three kinds of search at once. Each kind has a sink of its own, so an
    // answer delivered to the wrong callback would be missing from the sink that waits for it.
    VexSearchHandle search = Vex_SearchDev_Create();
    SearchSink cams, nvrs, onvif;
    tSearchCallback camCb = cams.callback(), nvrCb = nvrs.callback(), onvifCb = onvif.callback();
    EXPECT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_IPC, &camCb));
    EXPECT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_NVR, &nvrCb));
    EXPECT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_ONVIF, &onvifCb));
    // Fatal on purpose: the lines below dereference what find and front return without checking,
    // so each device must have answered first.
    ASSERT_TRUE(eventually([&] {
        auto c = cams.results();
        return find(c, 0, "CAM-001") && find(c, 0, "CAM-ZFR") && find(nvrs.results(), 1, "NVR-001") &&
               !onvif.results().empty();
    }));
    auto c = cams.results();
    EXPECT_STREQ("192.168.1.20", find(c, 0, "CAM-001")->ipc.sIp);
    EXPECT_EQ(DEV_TYPE_IPC, find(c, 0, "CAM-001")->ipc.nDevKind);
    EXPECT_EQ(DEV_TYPE_IPC_ZFR, find(c, 0, "CAM-ZFR")->ipc.nDevKind);
    auto n = nvrs.results();
    const tSearchResult* nvr = find(n, 1, "NVR-001");
    EXPECT_STREQ("192.168.1.40", nvr->nvr.sIp);
    EXPECT_EQ(16, nvr->nvr.nChannels);
    auto o = onvif.results();
    const tSearchResult& dev = o.front();
    EXPECT_EQ(SEARCH_TYPE_ONVIF, dev.searchType);
    EXPECT_STREQ("192.168.1.30", dev.onvif.sIp);
    // The port is asked of the fake device rather than written as a constant, so the check follows
    // whatever port it listens on.
    EXPECT_EQ(onvif_->port(), dev.onvif.nPort);
    EXPECT_TRUE(cams.thread() != std::this_thread::get_id());

    // A second start keeps the first start's callback record: its answers go to cams.
    SearchSink other;
    tSearchCallback otherCb = other.callback();
    // Counted before the second start, so the wait below asks for new answers: with 2 results so
    // far it waits for 4, one more from each of the two cameras.
    size_t before = cams.results().size();
    EXPECT_EQ(1, Vex_SearchDev_Start(search, SEARCH_TYPE_IPC, &otherCb));
    EXPECT_TRUE(cams.wait_for(before + 2));
    // Looked at only after the new answers have reached cams, so an empty sink means they were not
    // sent here, not that they are still on their way.
    EXPECT_TRUE(other.results().empty());
    EXPECT_EQ(1, Vex_SearchDev_Release(search));
}

TEST_F(FlatSite, ASearchIsNotReleasedFromItsOwnCallback)
{
    // The callback is a plain function pointer and can capture nothing, so its state travels
    // through the user pointer. The counters are atomic because the search's thread raises them
    // while the test reads them.
    struct Probe {
        VexSearchHandle search = nullptr;
        std::atomic<int> calls{0}, refused{0};
    } probe;
    // The handle is stored before the start, because the callback reads it as soon as the first
    // camera answers.
    probe.search = Vex_SearchDev_Create();
    tSearchCallback cb{[](const tSearchResult*, void* user) {
                           auto* p = static_cast<Probe*>(user);
                           if (Vex_SearchDev_Release(p->search) == 0)
                               p->refused++;
                           // Raised after the refusal is counted, so a call that the test sees
                           // here already has its refusal in the other counter.
                           p->calls++;
                       },
                       nullptr, &probe};
    EXPECT_EQ(1, Vex_SearchDev_Start(probe.search, SEARCH_TYPE_IPC, &cb));
    // Two calls are what one pass brings, one from each camera.
    ASSERT_TRUE(eventually([&] { return probe.calls >= 2; }));
    EXPECT_EQ(probe.calls.load(), probe.refused.load());
    // The search still runs and is released from here.
    EXPECT_EQ(1, Vex_SearchDev_Start(probe.search, SEARCH_TYPE_IPC, &cb));
    EXPECT_EQ(1, Vex_SearchDev_Release(probe.search));
    EXPECT_TRUE(log_->wait_contains("Vex_SearchDev_Release from the search's own callback refused"));
}

// Each kind's first result starts the search again from its callback: the start returns
// as from any thread, and the new pass's answers come (a whole pass after the restart).
TEST_F(FlatSite, ASearchOfEveryKindStartsAgainFromItsOwnResult)
{
    struct Case {
        int kind;
        int pass;  // results of one pass: two cameras; one NVR through three requests; one ONVIF device
    };
    for (const Case& c : {Case{SEARCH_TYPE_IPC, 2}, Case{SEARCH_TYPE_NVR, 3}, Case{SEARCH_TYPE_ONVIF, 1}}) {
        struct Probe {
            VexSearchHandle search = nullptr;
            int kind = 0;
            // The start value -100 is none of the results the test expects from a start, so a
            // restart that never ran shows up as such in the failure message.
            std::atomic<int> calls{0}, restarted{-100};
        } probe;
        probe.search = Vex_SearchDev_Create();
        probe.kind = c.kind;
        tSearchCallback cb{[](const tSearchResult*, void* user) {
                               auto* p = static_cast<Probe*>(user);
                               // Only the first result sees 0 and restarts the search; without
                               // this test each answer would start another pass. The null callback
                               // makes the new pass depend on the record kept from the first
                               // start.
                               if (p->calls++ == 0)
                                   p->restarted = Vex_SearchDev_Start(p->search, p->kind, nullptr);
                           },
                           nullptr, &probe};
        EXPECT_EQ(1, Vex_SearchDev_Start(probe.search, c.kind, &cb)) << c.kind;
        // More calls than one pass can give prove that the restarted pass answered: an IPC search
        // needs a third result, an NVR search a fourth and an ONVIF search a second.
        EXPECT_TRUE(eventually([&] { return probe.calls > c.pass; })) << c.kind << ": no answer after the restart";
        EXPECT_EQ(1, probe.restarted.load()) << c.kind;
        EXPECT_EQ(1, Vex_SearchDev_Release(probe.search)) << c.kind;
    }
    // Checked after the loop, so it covers the restarts of all three kinds.
    EXPECT_EQ(0u, log_->count_containing("from its own thread refused"));
}

TEST_F(FlatSite, OneShotVxpAndNvrTextCommandsReachTheSite)
{
    char reply[1024] = {};
    int r = Vex_SendVxpcmd("CAM-001", "192.168.1.20", "sysctrl -act list", reply, sizeof reply);
    EXPECT_EQ(VXP_REPLY_SUCCESS, r);
    EXPECT_EQ(VXP_DIALOG_SUCCESS, Vex_VxpDialogResult(r));
    // Compares just the 9 characters of the leading mark, since the command's own output may
    // follow it.
    EXPECT_EQ(0, strncmp(reply, "[Success]", 9));
    // Fatal, because back() on an empty list is undefined.
    ASSERT_FALSE(cameras_.vxp_commands("CAM-001").empty());
    EXPECT_EQ("sysctrl -act list", cameras_.vxp_commands("CAM-001").back());

    const char* cmd = "METHOD ID=NVR-001#CMD=SETIP#PARAM=192.168.1.41,255.255.255.0,192.168.1.1#";
    // The name passed first matches no device of the site; the command still has to arrive at
    // NVR-001, which its own text names.
    EXPECT_EQ(1, Vex_SendNvrCmd("ignored", nullptr, cmd, nullptr));
    // The call's result does not show that the NVR has the text, so the test polls what the NVR
    // received and compares it whole.
    EXPECT_TRUE(eventually([&] {
        auto got = nvrs_.text_commands("NVR-001");
        return !got.empty() && got.back() == cmd;
    }));
    EXPECT_EQ(-1, Vex_SendNvrCmd(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(FlatSite, AnOnvifDeviceLogsInAndAnswersConfiguration)
{
    tDevLoginInfo info = login_info(0, DEV_TYPE_ONVIF, "ONVIF-1", "192.168.1.30", onvif_->port());
    VexDevHandle dev = Vex_Dev_Login(&info);
    ASSERT_NE(nullptr, dev);
    // The profiles may be asked for through either media service, so the two counts are added and
    // one request through either is enough. It must have been made by the time the login returns.
    EXPECT_GE(onvif_->count("GetProfiles") + onvif_->count("media2.GetProfiles"), 1);
    tVersionCfg version{};
    version.cfgSize = sizeof version;
    EXPECT_EQ(0, Vex_Dev_ConfigGet(dev, 49, &version));
    EXPECT_STREQ("V1.2.3", version.serverver);
    // A refusal reads as a failure, never as the transport's code for it.
    onvif_->set_behaviour("GetDeviceInformation", {FakeOnvifAction::Fault, 0});
    // The same request succeeded a moment ago, so the failure can only come from the fault just
    // set on the device.
    EXPECT_EQ(-1, Vex_Dev_ConfigGet(dev, 49, &version));
    onvif_->clear_behaviours();
    // Nothing serves the stream address the device names (port 554 of its own loopback).
    EXPECT_TRUE(eventually([&] { return Vex_Dev_GetState(dev) == VEX_STATE_CONNECT_FAILED; }));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));

    // A wrong password, refused with HTTP 400 and a NotAuthorized fault, is told as such.
    tDevLoginInfo wrong = login_info(0, DEV_TYPE_ONVIF, "ONVIF-2", "192.168.1.30", onvif_->port(), -1, "admin", "bad");
    VexDevHandle refused = Vex_Dev_Login(&wrong);
    // Even a login with a wrong password gives a handle. The refusal shows only in the handle's
    // state, which is polled next, and the handle still has to be logged out.
    ASSERT_NE(nullptr, refused);
    EXPECT_TRUE(eventually([&] { return Vex_Dev_GetState(refused) == VEX_STATE_AUTH_FAILED; }));
    EXPECT_EQ(0, Vex_Dev_Logout(refused));
}

TEST_F(FlatSite, AnOnvifDevicesStreamShowsSnapshotsAndRecords)
{
    // Done before the login, so that the stream addresses the device hands out already point to a
    // running server.
    serve_onvif_streams();
    ASSERT_GT(gst_->port(), 0) << "GStreamer's RTSP server did not start";
    tDevLoginInfo info = login_info(0, DEV_TYPE_ONVIF, "ONVIF-S", "192.168.1.30", onvif_->port());
    VexDevHandle dev = Vex_Dev_Login(&info);
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(dev) == VEX_STATE_CONNECTED; }));

    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(dev, STREAM_TYPE_MAIN, &cb);
    ASSERT_NE(nullptr, stream);
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 10; }));
    EXPECT_EQ(1280, sink.width());
    EXPECT_TRUE(sink.has_event(STREAM_EVENT_PLAYING));
    // The process id in the name keeps test runs going on side by side from overwriting each
    // other's files.
    const std::string jpg = "/tmp/flat-onvif-" + std::to_string(getpid()) + ".jpg";
    EXPECT_EQ(1, Vex_DevStream_CaptureJpg(stream, jpg.c_str()));
    // The capture call only accepts the request; the picture file is read once the event says that
    // it has been written.
    ASSERT_TRUE(eventually([&] { return sink.has_event(STREAM_EVENT_SNAPSHOT_WRITTEN); }));
    EXPECT_EQ("mjpeg,1280,720\n", run_command(vs::test::ffprobe_command(
                                                  "-show_entries stream=codec_name,width,height -of csv=p=0 '" + jpg + "'")));

    // The sub stream, recorded while the view of the main stream goes on.
    const std::string mp4 = "/tmp/flat-onvif-" + std::to_string(getpid()) + ".mp4";
    tRecordRequest rq{STREAM_TYPE_SUB, {}};
    snprintf(rq.path, sizeof rq.path, "%s", mp4.c_str());
    VexRecordHandle rec = nullptr;
    // Retried until a handle comes, and the assignment inside the condition keeps the handle of
    // the attempt that succeeded.
    ASSERT_TRUE(eventually([&] { return (rec = Vex_Dev_StartRecord(dev, &rq, nullptr)) != nullptr; }));
    ASSERT_TRUE(eventually([&] {
        struct stat st;
        // Waits for more than 20480 bytes, so the stop below ends a recording that holds real
        // data.
        return stat(mp4.c_str(), &st) == 0 && st.st_size > 20 * 1024;
    }));
    EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
    // Probed repeatedly, because the file may still be being finished when the stop returns, and
    // until then ffprobe's answer would not match.
    EXPECT_TRUE(eventually([&] {
        return run_command(vs::test::ffprobe_command(
                               "-select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" + mp4 +
                               "'") +
                           " 2>/dev/null") == "h264,320,240\n";
    }));
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
    unlink(jpg.c_str());
    unlink(mp4.c_str());
}

// The ONVIF device's streams as the camera's in flat_race_test: listening asked for before
// the description came is kept until it comes.
TEST_F(FlatSite, ListeningAskedForBeforeAnOnvifDescriptionIsKept)
{
    serve_onvif_streams();
    ASSERT_GT(gst_->port(), 0) << "GStreamer's RTSP server did not start";
    // Keeps GStreamer's shared pipelines up between the rounds.
    VexDevHandle keeper = connected(login_info(0, DEV_TYPE_ONVIF, "ONVIF-KEEPER", "192.168.1.30", onvif_->port()));
    ASSERT_NE(nullptr, keeper) << "the keeper's main stream did not come";
    listen_before_the_description(*gst_, *log_, 20, [&](int round) {
        tDevLoginInfo info =
            login_info(0, DEV_TYPE_ONVIF, "ONVIF-EARLY-" + std::to_string(round), "192.168.1.30", onvif_->port());
        return Vex_Dev_Login(&info);
    });
    // Logged out only after the last round, since the keeper's stream has to last through all of
    // them.
    EXPECT_EQ(0, Vex_Dev_Logout(keeper));
}

}  // namespace
}  // namespace vs::test
