// Playback of a camera's recorded file: pictures of a file served by GStreamer's RTSP server
// equal ffmpeg's decode of the same file, and the position, seek, speed and pause requests go
// on the wire exactly (checked with the scripted server). The servers listen on port 554 of a
// loopback address of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "fake_rtsp_server.h"
#include "gst_rtsp_server.h"
#include "ipc_dev_playback.h"
#include "ipc_dev_sdk.h"
#include "layer_environment.h"
#include "media_tools.h"
#include "media_util.h"
#include "playback_face.h"
#include "stream_log.h"

namespace {

using media_test::StreamLog;
using media_test::TempDir;

// The camera layer starts the RTSP library and the ring pool.
::testing::Environment *const kLayer =
    ::testing::AddGlobalTestEnvironment(new vs::test::LayerEnvironment({{ipc_dev_sdk_init, ipc_dev_sdk_uninit}}));

tIPCDev camera(const std::string &address, const std::string &user = "", const std::string &password = "") {
    tIPCDev dev{};
    dev.channel = -1;
    snprintf(dev.address, sizeof dev.address, "%s", address.c_str());
    snprintf(dev.user, sizeof dev.user, "%s", user.c_str());
    snprintf(dev.password, sizeof dev.password, "%s", password.c_str());
    return dev;
}

// A recording as a camera stores it: H.264 without B-frames (every picture is a reference,
// so the decoder shows each one), 25 pictures per second.
std::string make_clip(const TempDir &dir, int pictures) {
    std::string path = dir.file("clip.mp4");
    media_test::run(vs::test::ffmpeg_command("-f lavfi -i testsrc2=size=320x240:rate=25",
                                             "-frames:v " + std::to_string(pictures) +
                                                 " -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p '" + path + "'"));
    return path;
}

// The decoder's frame threads hold the last pictures of a recording until data that never
// comes: the end of a file shows up to this many pictures less.
constexpr size_t kHeldBack = 3;

// Every picture shown is ffmpeg's picture of the same place in the file, none skipped or
// repeated, and at most the held-back ones are missing at the end.
void expect_prefix_of_ffmpeg(const std::vector<std::string> &got, const std::vector<std::string> &expect) {
    EXPECT_GE(got.size() + kHeldBack, expect.size());
    ASSERT_LE(got.size(), expect.size());
    EXPECT_EQ(got, std::vector<std::string>(expect.begin(), expect.begin() + (long)got.size()));
}

vs_test::GstRtspServer::Options clip_server(const std::string &clip, const char *mode = "open") {
    vs_test::GstRtspServer::Options o;
    o.mode = mode;
    o.address = vs_test::private_loopback_address();
    o.port = 554;
    o.clips = {{"/rec/a.mp4", clip}};
    return o;
}

TEST(IpcPlayback, PicturesOfAServedFileEqualFfmpegsDecode) {
    TempDir dir;
    std::string clip = make_clip(dir, 50);
    std::vector<std::string> expect = media_test::ffmpeg_md5s("", clip);
    ASSERT_EQ(expect.size(), 50u);
    vs_test::GstRtspServer server(clip_server(clip));
    REQUIRE_GST_SERVER(server);
    tIPCDev dev = camera(vs_test::private_loopback_address());
    StreamLog sink(true);
    tStreamCallback cb = sink.callbacks(false);
    tIPCPlaybackMng *pb = ipc_dev_playback_create(&dev, &cb, "rec/a.mp4");
    ASSERT_NE(pb, nullptr);
    // The decoder is made after the description: it still finds its ring.
    ASSERT_TRUE(vs_test::wait_until([&] { return ipc_dev_playback_get_shmbuf(pb, 0) != nullptr; }));
    ASSERT_EQ(ipc_dev_playback_play_video(pb, 1), 0);
    EXPECT_TRUE(sink.wait([&] { return sink.md5s.size() + kHeldBack >= expect.size(); }));
    EXPECT_EQ(ipc_dev_playback_get_shmbuf(pb, 1), nullptr) << "the file has no audio";
    ipc_dev_playback_delete(pb);
    expect_prefix_of_ffmpeg(sink.md5s, expect);
    EXPECT_TRUE(sink.events.empty());
}

// The clip's key frame interval (make_clip's -g).
constexpr size_t kKeyInterval = 25;

// What a pause and a resume may show: the file's first pictures in order (at least those
// shown before the pause), then, from a key frame on, every picture of the file in order to
// its end (less the held-back ones), and nothing twice. A rewind shows pictures twice and
// fails. Between the pause and that key frame pictures may be missing or damaged: GStreamer's
// server drops the packets its pipeline holds when a PAUSE arrives (they never reach the
// wire), which a loaded machine makes likely.
void expect_resumed_without_rewind(const std::vector<std::string> &got, const std::vector<std::string> &expect,
                                   size_t shownBeforePause) {
    size_t intact = 0;
    while (intact < got.size() && intact < expect.size() && got[intact] == expect[intact])
        intact++;
    EXPECT_GE(intact, shownBeforePause);
    if (intact == got.size()) {
        EXPECT_GE(got.size() + kHeldBack, expect.size());
        return;
    }
    size_t key = (intact + kKeyInterval - 1) / kKeyInterval * kKeyInterval;
    auto from = got.end();
    for (; key < expect.size() && from == got.end(); key += kKeyInterval)
        from = std::find(got.begin() + (long)intact, got.end(), expect[key]);
    ASSERT_NE(from, got.end()) << "no key frame after picture " << intact << " is shown";
    key -= kKeyInterval;
    const size_t between = (size_t)(from - got.begin()) - intact;
    EXPECT_LE(between, key - intact) << "more pictures before key frame " << key << " than the file holds";
    const std::vector<std::string> tail(from, got.end());
    ASSERT_LE(key + tail.size(), expect.size());
    EXPECT_EQ(tail, std::vector<std::string>(expect.begin() + (long)key, expect.begin() + (long)(key + tail.size())));
    EXPECT_GE(key + tail.size() + kHeldBack, expect.size());
}

// A pause and a resume go on from where the recording stood, never from its start.
TEST(IpcPlayback, ResumeGoesOnWhereThePauseLeftIt) {
    TempDir dir;
    std::string clip = make_clip(dir, 75);
    std::vector<std::string> expect = media_test::ffmpeg_md5s("", clip);
    ASSERT_EQ(expect.size(), 75u);
    vs_test::GstRtspServer server(clip_server(clip));
    REQUIRE_GST_SERVER(server);
    tIPCDev dev = camera(vs_test::private_loopback_address());
    StreamLog sink(true);
    tStreamCallback cb = sink.callbacks(false);
    tIPCPlaybackMng *pb = ipc_dev_playback_create(&dev, &cb, "rec/a.mp4");
    ASSERT_EQ(ipc_dev_playback_play_video(pb, 1), 0);
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() >= 10; }));
    size_t shownBeforePause;
    {
        std::lock_guard<std::mutex> lock(sink.m);
        shownBeforePause = sink.md5s.size();
    }
    EXPECT_EQ(ipc_dev_playback_pause(pb, 1), 0);
    EXPECT_EQ(ipc_dev_playback_pause(pb, 0), 0);
    // The end of the file: its last picture that the decoder does not hold back.
    const std::string &last = expect[expect.size() - 1 - kHeldBack];
    EXPECT_TRUE(sink.wait([&] { return std::find(sink.md5s.begin(), sink.md5s.end(), last) != sink.md5s.end(); }));
    ipc_dev_playback_delete(pb);
    expect_resumed_without_rewind(sink.md5s, expect, shownBeforePause);
}

TEST(IpcPlayback, AuthenticationFailureReachesTheEventCallback) {
    TempDir dir;
    std::string clip = make_clip(dir, 10);
    vs_test::GstRtspServer server(clip_server(clip, "digest"));
    REQUIRE_GST_SERVER(server);
    tIPCDev dev = camera(vs_test::private_loopback_address(), "admin", "wrong");
    StreamLog sink(true);
    tStreamCallback cb = sink.callbacks(false);
    tIPCPlaybackMng *pb = ipc_dev_playback_create(&dev, &cb, "rec/a.mp4");
    EXPECT_TRUE(sink.wait([&] { return !sink.events.empty(); }));
    EXPECT_EQ(ipc_dev_playback_get_pos(pb), -1);
    ipc_dev_playback_delete(pb);
    EXPECT_EQ(sink.events, std::vector<int>{STREAM_EVENT_ERROR});
}

// A seek on the fake camera's recording: the pictures go on from the key frame at or
// before the target, exactly as ffmpeg decodes them there.
TEST(IpcPlayback, SeekShowsTheRecordingFromTheKeyFrameBeforeTheTarget) {
    TempDir dir;
    std::string es = dir.file("clip.h264");
    ASSERT_TRUE(media_test::make_stream(es, "-c:v libx264 -bf 0 -g 25 -x264-params aud=1 -f h264", 300, 320, 240, 25));
    std::vector<media_test::AccessUnit> aus = media_test::split_access_units(media_test::read_file(es), false);
    std::vector<std::string> expect = media_test::ffmpeg_md5s("", es);
    ASSERT_EQ(aus.size(), 300u);
    ASSERT_EQ(expect.size(), 300u);
    std::vector<vs::test::CameraPlaybackFace::Frame> frames;
    for (const auto &au : aus) frames.push_back({au.bytes, au.key});
    vs::test::CameraPlaybackFace cam(frames, 25, vs_test::private_loopback_address(), 554);
    ASSERT_GT(cam.port(), 0);
    tIPCDev dev = camera(vs_test::private_loopback_address());
    StreamLog sink(true);
    tStreamCallback cb = sink.callbacks(false);
    tIPCPlaybackMng *pb = ipc_dev_playback_create(&dev, &cb, "rec/a.mp4");
    ASSERT_EQ(ipc_dev_playback_play_video(pb, 1), 0);
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() >= 5; }));
    ASSERT_EQ(ipc_dev_playback_seek(pb, 9), 0);  // frame 225: a key frame
    ASSERT_TRUE(sink.wait([&] { return std::find(sink.md5s.begin(), sink.md5s.end(), expect[225]) != sink.md5s.end(); }));
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() >= 2 && sink.md5s.back() != expect[225]; }));
    EXPECT_EQ(ipc_dev_playback_seek(pb, 5), 0);  // frame 125: a key frame again, backwards
    ASSERT_TRUE(sink.wait([&] { return std::find(sink.md5s.begin(), sink.md5s.end(), expect[125]) != sink.md5s.end(); }));
    ASSERT_TRUE(sink.wait([&] { return std::find(sink.md5s.begin(), sink.md5s.end(), expect[130]) != sink.md5s.end(); }));
    ipc_dev_playback_delete(pb);
    // Every picture is ffmpeg's: before the seek in order from the start, after it in order
    // from the key frame.
    size_t at225 = std::find(sink.md5s.begin(), sink.md5s.end(), expect[225]) - sink.md5s.begin();
    size_t at125 = std::find(sink.md5s.begin(), sink.md5s.end(), expect[125]) - sink.md5s.begin();
    ASSERT_LT(at225, at125);
    for (size_t i = 0; i < at225; i++) EXPECT_EQ(sink.md5s[i], expect[i]) << i;
    for (size_t i = at225; i < at125 && i - at225 + 225 < expect.size(); i++) EXPECT_EQ(sink.md5s[i], expect[225 + i - at225]) << i;
    for (size_t i = at125; i < sink.md5s.size(); i++) EXPECT_EQ(sink.md5s[i], expect[125 + i - at125]) << i;
    EXPECT_EQ(cam.seeks(), 2);
}

// ---- the requests on the wire ----

// The scripted camera: answers position requests with frame 100 unless told otherwise.
struct ScriptedCamera {
    std::atomic<bool> answerGets{true};
    std::atomic<int> setStatus{200};
    std::string sdp;
    vs_test::FakeRtspServer server;
    explicit ScriptedCamera(const std::string &frameRateLine)
        : sdp(sdp_with(frameRateLine)),
          server([this](vs_test::FakeRtspServer &s, const vs_test::RtspRequest &r) { answer(s, r); },
                 vs_test::private_loopback_address(), 554) {}
    static std::string sdp_with(const std::string &line) {
        std::string sdp = vs_test::fake_h264_sdp();
        return sdp + line;
    }
    void answer(vs_test::FakeRtspServer &s, const vs_test::RtspRequest &r) {
        if (r.method == "GET_PARAMETER") {
            if (answerGets) s.reply(r, 200, "", "videoframeno:100\r\n");
        } else if (r.method == "SET_PARAMETER") {
            s.reply(r, setStatus, "", setStatus == 200 ? "OK" : "");
        } else {
            vs_test::fake_camera_reply(s, r, sdp);
        }
    }
    std::vector<std::string> bodies(const std::string &method) const {
        std::vector<std::string> out;
        for (const vs_test::RtspRequest &r : server.requests(method)) out.push_back(r.body);
        return out;
    }
};

tIPCPlaybackMng *open_on(ScriptedCamera &cam) {
    tIPCDev dev = camera(vs_test::private_loopback_address());
    tIPCPlaybackMng *pb = ipc_dev_playback_create(&dev, nullptr, "rec/a.mp4");
    EXPECT_TRUE(vs_test::wait_until([&] { return cam.server.count("PLAY") == 1; }));
    return pb;
}

TEST(IpcPlaybackWire, PositionSeekAndSpeedTextsFollowTheRecordingsFrameRate) {
    struct Case {
        const char *name, *sdpLine;
        int seekTo, position;
        const char *seekText;
    };
    const Case cases[] = {
        {"25 frames per second", "a=videoframerate:25\r\n", 8, 4, "videoframeno:200\r\n"},
        {"no frame rate given", "", 8, 10, "videoframeno:80\r\n"},
        {"fractional rate", "a=videoframerate:12.5\r\n", 3, 8, "videoframeno:37\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedCamera cam(c.sdpLine);
        ASSERT_GT(cam.server.port(), 0);
        tIPCPlaybackMng *pb = open_on(cam);
        EXPECT_EQ(ipc_dev_playback_seek(pb, c.seekTo), 0);
        EXPECT_EQ(ipc_dev_playback_get_pos(pb), c.position);
        EXPECT_EQ(ipc_dev_playback_set_speed(pb, 2), 0);
        ipc_dev_playback_delete(pb);
        EXPECT_EQ(cam.bodies("SET_PARAMETER"), (std::vector<std::string>{c.seekText, "speed:2\r\n"}));
        EXPECT_EQ(cam.bodies("GET_PARAMETER"), std::vector<std::string>{"videoframeno\r\n"});
        for (const auto &r : cam.server.requests("SET_PARAMETER"))
            EXPECT_EQ(r.header("Content-Type"), "application/param");
        EXPECT_EQ(cam.server.requests("DESCRIBE").at(0).uri, "rtsp://" + vs_test::private_loopback_address() + ":554/rec/a.mp4");
    }
}

// The first PLAY starts at the beginning; a resume after a pause carries no Range, so the
// camera goes on where it paused instead of starting the file again.
TEST(IpcPlaybackWire, ResumeSendsAPlayWithoutRange) {
    ScriptedCamera cam("a=videoframerate:25\r\n");
    tIPCPlaybackMng *pb = open_on(cam);
    EXPECT_EQ(ipc_dev_playback_pause(pb, 1), 0);
    ASSERT_TRUE(vs_test::wait_until([&] { return cam.server.count("PAUSE") == 1; }));
    EXPECT_EQ(ipc_dev_playback_pause(pb, 0), 0);
    ASSERT_TRUE(vs_test::wait_until([&] { return cam.server.count("PLAY") == 2; }));
    ipc_dev_playback_delete(pb);
    std::vector<vs_test::RtspRequest> plays = cam.server.requests("PLAY");
    EXPECT_EQ(plays[0].header("Range"), "npt=0.000-");
    EXPECT_EQ(plays[1].header("Range"), "");
}

// A position the camera never gives and a seek it refuses are failures, not position 0 and
// a seek made.
TEST(IpcPlaybackWire, UnansweredAndRefusedRequestsFail) {
    ScriptedCamera cam("a=videoframerate:25\r\n");
    tIPCPlaybackMng *pb = open_on(cam);
    cam.setStatus = 451;
    EXPECT_EQ(ipc_dev_playback_seek(pb, 1), -1);
    EXPECT_EQ(ipc_dev_playback_set_speed(pb, 4), -1);
    cam.answerGets = false;
    EXPECT_EQ(ipc_dev_playback_get_pos(pb), -1);
    // The session gives the unanswered request up after its own time-out; then it serves
    // requests again.
    cam.answerGets = true;
    EXPECT_TRUE(vs_test::wait_until([&] { return ipc_dev_playback_get_pos(pb) == 4; }));
    EXPECT_EQ(cam.bodies("SET_PARAMETER"), (std::vector<std::string>{"videoframeno:25\r\n", "speed:4\r\n"}));
    ipc_dev_playback_delete(pb);
}

TEST(IpcPlaybackWire, BadPathsUrlsAndNullObjectsAreRefused) {
    ScriptedCamera cam("");
    tIPCDev dev = camera(vs_test::private_loopback_address());
    EXPECT_EQ(ipc_dev_playback_create(nullptr, nullptr, "rec/a.mp4"), nullptr);
    tIPCPlaybackMng *pb = ipc_dev_playback_create(&dev, nullptr, "rec/a.avi");
    ASSERT_NE(pb, nullptr) << "the object is there, without a stream";
    EXPECT_EQ(ipc_dev_playback_get_pos(pb), -1);
    std::string longPath = std::string(120, 'd') + "/a.mp4";
    EXPECT_EQ(ipc_dev_playback_open(pb, longPath.c_str()), -1);
    EXPECT_EQ(ipc_dev_playback_open(pb, nullptr), -1);
    ipc_dev_playback_delete(pb);
    EXPECT_EQ(cam.server.count("DESCRIBE"), 0) << "nothing was opened";

    EXPECT_EQ(ipc_dev_playback_open(nullptr, "a.mp4"), -1);
    EXPECT_EQ(ipc_dev_playback_play_video(nullptr, 1), -1);
    EXPECT_EQ(ipc_dev_playback_play_audio(nullptr, 1), -1);
    EXPECT_EQ(ipc_dev_playback_pause(nullptr, 1), -1);
    EXPECT_EQ(ipc_dev_playback_get_pos(nullptr), -1);
    EXPECT_EQ(ipc_dev_playback_seek(nullptr, 1), -1);
    EXPECT_EQ(ipc_dev_playback_set_speed(nullptr, 1), -1);
    EXPECT_EQ(ipc_dev_playback_capture_jpg(nullptr, "/tmp/x.jpg"), -1);
    EXPECT_EQ(ipc_dev_playback_get_shmbuf(nullptr, 0), nullptr);
    EXPECT_EQ(ipc_dev_playback_close(nullptr), -1);
    EXPECT_EQ(ipc_dev_playback_delete(nullptr), 0);
}

}  // namespace
