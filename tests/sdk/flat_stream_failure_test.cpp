// Failures of a live stream's connection through the flat interface: every way an opening
// can be refused reaches the stream at once as fnEvent code 1 with no code 0 before it
// (scripted servers refusing each step, GStreamer's server refusing the credentials or the
// transport, a refused connection, an ONVIF device refusing the credentials); a stream
// reopened on a camera whose connection failed says so at once and plays after a
// reconnect; recordings started on a camera that is down are refused.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_onvif.h"
#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "stream_sink.h"

namespace vs::test {
namespace {

using Clock = std::chrono::steady_clock;

// Asked for within a second of the refusal. Widened for a starved machine, the bound still
// fails the fault, whose code 1 waits for the decoder's report of a missing ring (200 ticks
// of 32 ms) or never comes.
constexpr auto kAtOnce = std::chrono::milliseconds(3000);
// A refusal after the description comes this much later: longer than the decoder takes to
// open its codec on the described stream (ten ticks), so a "playing" told before any
// picture would come before the refusal.
constexpr auto kRefusalDelay = std::chrono::milliseconds(1000);

std::string ms(Clock::duration d)
{
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(d).count()) + " ms";
}

// A camera's server that refuses one request of its main stream's opening with a status;
// the sub stream is refused at its description, so that the server's one connection is
// soon the main stream's.
class RefusingServer {
public:
    RefusingServer(std::string method, int status, std::string headers = "")
        : method_(std::move(method)),
          status_(status),
          headers_(std::move(headers)),
          server_([this](vs_test::FakeRtspServer& s, const vs_test::RtspRequest& r) { answer(s, r); })
    {
    }
    int port() const { return server_.port(); }
    std::string url(const std::string& path) const { return server_.url(path); }
    // When the refusal went out; the epoch while none did.
    Clock::time_point refused_at() const
    {
        std::lock_guard<std::mutex> hold(lock_);
        return refusedAt_;
    }

private:
    void answer(vs_test::FakeRtspServer& s, const vs_test::RtspRequest& r)
    {
        if (r.method.rfind("RTSP/", 0) == 0)
            return;
        if (r.uri.find("/stream2") != std::string::npos) {
            s.reply(r, 404);
            return;
        }
        if (r.method != method_) {
            vs_test::fake_camera_reply(s, r);
            return;
        }
        if (method_ != "DESCRIBE")
            std::this_thread::sleep_for(kRefusalDelay);
        {
            std::lock_guard<std::mutex> hold(lock_);
            refusedAt_ = Clock::now();
        }
        s.reply(r, status_, headers_);
    }

    const std::string method_;
    const int status_;
    const std::string headers_;
    mutable std::mutex lock_;
    Clock::time_point refusedAt_{};
    vs_test::FakeRtspServer server_;
};

// A camera or ONVIF device whose main stream's opening fails; the earliest moment the
// failure can have been told (the refusal, or the open when it came before).
struct FailingDevice {
    tDevLoginInfo login;
    std::function<Clock::time_point()> refusedAt = [] { return Clock::time_point{}; };
};

class FlatStreamFailure : public FlatSdk {
protected:
    // Opens the main stream of the device and checks that code 1 came within kAtOnce of the
    // refusal (or of the open, when the refusal came first) and that no code 0 came before it.
    void expect_told_at_once(FailingDevice device)
    {
        VexDevHandle dev = Vex_Dev_Login(&device.login);
        ASSERT_NE(nullptr, dev);
        StreamSink sink;
        tStreamCallback cb = sink.callbacks();
        const Clock::time_point opened = Clock::now();
        VexStreamHandle stream = Vex_DevStream_Open(dev, STREAM_TYPE_MAIN, &cb);
        ASSERT_NE(nullptr, stream);
        ASSERT_TRUE(eventually([&] { return sink.has_event(STREAM_EVENT_ERROR); })) << sink.progress();
        const std::vector<int> events = sink.events();
        const std::vector<Clock::time_point> times = sink.event_times();
        const size_t error = std::find(events.begin(), events.end(), STREAM_EVENT_ERROR) - events.begin();
        const Clock::time_point from = std::max(opened, device.refusedAt());
        EXPECT_LT(times[error] - from, kAtOnce) << "code 1 came " << ms(times[error] - from) << " after the refusal";
        EXPECT_EQ(0, std::count(events.begin(), events.begin() + error, STREAM_EVENT_PLAYING))
            << "code 0 before the failure: " << testing::PrintToString(events);
        EXPECT_NE(VEX_STATE_CONNECTED, Vex_Dev_GetState(dev));
        EXPECT_EQ(1, Vex_DevStream_Close(stream));
        sink.closed();
        EXPECT_EQ(0, Vex_Dev_Logout(dev));
        EXPECT_EQ(0, sink.late());
    }
};

TEST_F(FlatStreamFailure, EveryRefusedOpeningOfACameraReachesTheStreamAtOnce)
{
    const char* methods[] = {"DESCRIBE", "SETUP", "PLAY"};
    const int statuses[] = {400, 404, 454, 461, 500, 503};
    int n = 0;
    for (const char* method : methods) {
        for (int status : statuses) {
            SCOPED_TRACE(std::string(method) + " answered " + std::to_string(status));
            RefusingServer server(method, status);
            ASSERT_NE(0, server.port());
            expect_told_at_once({login_info(0, DEV_TYPE_IPC, "CAM-REFUSED-" + std::to_string(n++), "127.0.0.1",
                                            server.port()),
                                 [&] { return server.refused_at(); }});
        }
    }
}

TEST_F(FlatStreamFailure, RefusedCredentialsAndConnectionsReachTheCamerasStreamAtOnce)
{
    {
        SCOPED_TRACE("every description asked for answered 401");
        RefusingServer server("DESCRIBE", 401, "WWW-Authenticate: Digest realm=\"cam\", nonce=\"0a1b2c3d\"\r\n");
        ASSERT_NE(0, server.port());
        expect_told_at_once(
            {login_info(0, DEV_TYPE_IPC, "CAM-401", "127.0.0.1", server.port()), [&] { return server.refused_at(); }});
    }
    {
        SCOPED_TRACE("a connection refused");
        expect_told_at_once({login_info(0, DEV_TYPE_IPC, "CAM-CLOSED", "127.0.0.1", closed_port())});
    }
    {
        SCOPED_TRACE("GStreamer's server refusing the password");
        vs_test::GstRtspServer server("digest");
        REQUIRE_GST_SERVER(server);
        expect_told_at_once(
            {login_info(0, DEV_TYPE_IPC, "CAM-WRONG-PASSWORD", "127.0.0.1", server.port(), -1, "admin", "wrong")});
    }
    {
        SCOPED_TRACE("GStreamer's server taking RTP over UDP only");
        vs_test::GstRtspServer::Options options = small_camera();
        options.udp_only = true;
        vs_test::GstRtspServer server(options);
        REQUIRE_GST_SERVER(server);
        expect_told_at_once({login_info(0, DEV_TYPE_IPC, "CAM-UDP-ONLY", "127.0.0.1", server.port())});
    }
}

TEST_F(FlatStreamFailure, EveryRefusedOpeningOfAnOnvifStreamReachesItAtOnce)
{
    struct Row {
        const char* method;
        int status;
    } rows[] = {{"DESCRIBE", 503}, {"SETUP", 461}, {"PLAY", 454}};
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.method) + " answered " + std::to_string(row.status));
        RefusingServer server(row.method, row.status);
        ASSERT_NE(0, server.port());
        FakeOnvifModel m;
        m.profiles[0].streamUri = server.url("/stream1");
        FakeOnvifDevice onvif(m);
        expect_told_at_once({login_info(0, DEV_TYPE_ONVIF, "ONVIF-REFUSED-" + std::to_string(n++), "127.0.0.1",
                                        onvif.port()),
                             [&] { return server.refused_at(); }});
    }
    {
        SCOPED_TRACE("the credentials refused after the calls that need none");
        FakeOnvifModel m;
        m.user = "admin";
        m.password = "right";
        m.openOperations = {"GetCapabilities", "GetServices", "GetDeviceInformation", "GetHostname"};
        FakeOnvifDevice onvif(m);
        expect_told_at_once(
            {login_info(0, DEV_TYPE_ONVIF, "ONVIF-WRONG-PASSWORD", "127.0.0.1", onvif.port(), -1, "admin", "wrong")});
    }
}

// The camera is killed and comes back; its stream is closed and opened again on the same
// login, as the program's switch between main and sub stream does. The connection failed
// with the camera: the new stream says so at once, never "playing" on it, and plays once the
// caller renews the connection.
TEST_F(FlatStreamFailure, AStreamReopenedOnACameraWhoseConnectionFailedSaysSoAndPlaysAfterAReconnect)
{
    vs_test::GstRtspServer::Options options = small_camera();
    auto server = std::make_unique<vs_test::GstRtspServer>(options);
    REQUIRE_GST_SERVER(*server);
    options.port = server->port();
    VexDevHandle cam = connected_camera(server->port(), "CAM-COMES-BACK");
    ASSERT_NE(nullptr, cam);
    StreamSink first;
    tStreamCallback firstCb = first.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &firstCb);
    ASSERT_TRUE(eventually([&] { return first.pictures() >= 3; })) << first.progress();

    server->kill_now();
    ASSERT_TRUE(eventually([&] { return first.has_event(STREAM_EVENT_ERROR); })) << first.progress();
    server = std::make_unique<vs_test::GstRtspServer>(options);
    ASSERT_EQ(options.port, server->port()) << "the camera did not come back on its port";
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    first.closed();

    StreamSink second;
    tStreamCallback secondCb = second.callbacks();
    const Clock::time_point opened = Clock::now();
    stream = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &secondCb);
    ASSERT_NE(nullptr, stream);
    ASSERT_TRUE(eventually([&] { return second.has_event(STREAM_EVENT_ERROR) || second.pictures() > 0; }))
        << second.progress();
    ASSERT_TRUE(second.has_event(STREAM_EVENT_ERROR)) << "pictures on a connection that failed";
    EXPECT_LT(second.event_times().front() - opened, kAtOnce)
        << "code 1 came " << ms(second.event_times().front() - opened) << " after the open";
    EXPECT_EQ(std::vector<int>{STREAM_EVENT_ERROR}, second.events()) << "code 0 before the failure";
    const int failed = Vex_Dev_GetState(cam);
    EXPECT_TRUE(failed >= VEX_STATE_CONNECT_FAILED && failed <= VEX_STATE_OTHER) << "state " << failed;

    // The caller renews the connection: the stream that stayed open plays.
    EXPECT_EQ(0, Vex_Dev_Reconnect(cam, 1));
    ASSERT_TRUE(eventually([&] { return second.pictures() >= 3; })) << second.progress();
    EXPECT_EQ((std::vector<int>{STREAM_EVENT_ERROR, STREAM_EVENT_PLAYING}), second.events());
    EXPECT_EQ(VEX_STATE_CONNECTED, Vex_Dev_GetState(cam));
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    second.closed();
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
    EXPECT_EQ(0, first.late());
    EXPECT_EQ(0, second.late());
}

// A recording needs a stream that sends: on a camera that is down each start is refused at
// once, and no file is left.
TEST_F(FlatStreamFailure, RecordingsStartedOnACameraThatIsDownAreRefused)
{
    auto server = std::make_unique<vs_test::GstRtspServer>(small_camera());
    REQUIRE_GST_SERVER(*server);
    VexDevHandle cam = connected_camera(server->port(), "CAM-DOWN");
    ASSERT_NE(nullptr, cam);
    server->kill_now();
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(cam) != VEX_STATE_CONNECTED; }));

    for (int start = 0; start < 3; start++) {
        SCOPED_TRACE("start " + std::to_string(start));
        tRecordRequest request{};
        request.streamType = STREAM_TYPE_MAIN;
        const std::string path = "/tmp/flat-down-" + std::to_string(getpid()) + "-" + std::to_string(start) + ".mp4";
        snprintf(request.path, sizeof(request.path), "%s", path.c_str());
        StreamSink sink;
        tRecordCallback cb = sink.record_callback();
        VexRecordHandle record = Vex_Dev_StartRecord(cam, &request, &cb);
        EXPECT_EQ(nullptr, record) << "a recording handle on a camera that is down";
        if (record)
            Vex_Dev_StopRecord(record);
        struct stat st;
        EXPECT_NE(0, stat(path.c_str(), &st)) << "a file was left at " << path;
        unlink(path.c_str());
    }
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
}

}  // namespace
}  // namespace vs::test
