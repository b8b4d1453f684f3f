// The playback objects of the class tree, made on devices logged in through the flat
// interface: a camera's memory-card recording from GStreamer's RTSP server on the camera's
// port 554 (and from the fake camera's playback face, which answers position and seek),
// and a cloud device's own recording from the stand-in cloud library; pictures, an MP4 of
// what plays, position and seek while it plays, the platform's record types, and the layer
// record kept.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "media_tools.h"
#include "QBaseDev.h"
#include "QNvrDev.h"
#include "protocol_face.h"
#include "VPlayBackDev.h"
#include "Vex_HandleTable.h"
#include "cloud_face.h"
#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "linkv_stream_control.h"
#include "media_util.h"
#include "playback_face.h"
#include "run_command.h"
#include "stream_sink.h"
#include "vs_rec.h"
#include "vxp_responder.h"

namespace vs::test {
namespace {

// Gives -1 when the file cannot be read, so a wait for "more than 10 KB" simply goes on while the
// recorder has not yet made its file.
long file_size(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Gives one line such as "h264,320,240\n" for the first video stream. ffprobe's complaints are
// dropped, so a file that is not finished yet only fails to match, and a caller can ask again
// until it does.
std::string probe_video(const std::string& path)
{
    return run_command(vs::test::ffprobe_command(
                           "-select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" + path + "'") +
                       " 2>/dev/null");
}

// Holds the device only while its layer record is fetched. A handle that is refused gives a null
// record, and the caller has to fetch it before the logout.
vex::LayerRef layer_of(VexDevHandle handle)
{
    vex::Held<vex::QBaseDev> dev(handle, vex::HandleKind::Device);
    return dev ? dev->Layer() : nullptr;
}

TEST_F(FlatSdk, ACameraRecordingPlaysFromItsStartAndRecordsWhatPlays)
{
    media_test::TempDir dir;
    const std::string clip = dir.file("card.mp4");
    // 250 pictures at 25 a second make a clip of 10 s with a key frame every second, long enough
    // to still be playing while the test starts and stops a recording.
    run_command(vs::test::ffmpeg_command("-f lavfi -i testsrc2=size=320x240:rate=25",
                                         "-frames:v 250 -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p '" + clip + "'"));
    vs_test::GstRtspServer::Options o;
    o.port = 554;  // the camera's own RTSP port, free in the test's namespace
    o.clips = {{"/rec/a.mp4", clip}};
    vs_test::GstRtspServer server(o);
    REQUIRE_GST_SERVER(server);
    // The login names a port other than the server's 554, so the pictures seen below do not come
    // by way of the login port.
    tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, "CAM-CARD", "127.0.0.1", closed_port());
    VexDevHandle dev = Vex_Dev_Login(&info);
    vex::QIpc_PlayBackDev pb(layer_of(dev));
    // The playback keeps the camera record: the device may go first.
    EXPECT_EQ(0, Vex_Dev_Logout(dev));

    // Before Open there is nothing to ask or to record: the position is -1 and a recording is
    // refused with null.
    EXPECT_EQ(-1, pb.GetPos());
    EXPECT_EQ(nullptr, pb.StartRecord(dir.file("none.mp4").c_str(), nullptr));
    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    vex::PlayBackRequest rq;
    // The request's path has no leading slash, while the server lists the same clip as
    // "/rec/a.mp4".
    snprintf(rq.path, sizeof rq.path, "rec/a.mp4");
    rq.startTime = 1000;
    ASSERT_EQ(0, pb.Open(rq, &cb));
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 10; }));
    EXPECT_EQ(320, sink.width());

    const std::string mp4 = dir.file("copy.mp4");
    tRecordMng* rec = pb.StartRecord(mp4.c_str(), nullptr);
    ASSERT_NE(nullptr, rec);
    // Stopping at once could leave a file without pictures, so the test first waits until a real
    // amount has been written.
    ASSERT_TRUE(eventually([&] { return file_size(mp4) > 10 * 1024; }));
    EXPECT_EQ(0, vs_stop_record_mp4(rec));
    // Polled rather than read once: the stop's 0 is not taken to mean that the file is already
    // complete on disk.
    EXPECT_TRUE(eventually([&] { return probe_video(mp4) == "h264,320,240\n"; }));
    pb.Close();
    EXPECT_EQ(-1, pb.GetPos());
}

// Position and seek are asked of the camera while its recording plays, and answered; the
// pictures go on.
TEST_F(FlatSdk, ACameraRecordingsPositionAndSeekAreAnsweredWhileItPlays)
{
    media_test::TempDir dir;
    const std::string es = dir.file("card.h264");
    ASSERT_TRUE(media_test::make_stream(es, "-c:v libx264 -bf 0 -g 25 -x264-params aud=1 -f h264", 250, 320, 240, 25));
    std::vector<CameraPlaybackFace::Frame> frames;
    // The false marks the stream as H.264. Each access unit becomes one frame of the face, with
    // its key flag kept.
    for (const auto& au : media_test::split_access_units(media_test::read_file(es), false))
        frames.push_back({au.bytes, au.key});
    CameraPlaybackFace face(frames, 25, "127.0.0.1", 554);
    ASSERT_GT(face.port(), 0);
    tDevLoginInfo info = login_info(0, DEV_TYPE_IPC, "CAM-CARD", "127.0.0.1", closed_port());
    VexDevHandle dev = Vex_Dev_Login(&info);
    vex::QIpc_PlayBackDev pb(layer_of(dev));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    vex::PlayBackRequest rq;
    snprintf(rq.path, sizeof rq.path, "rec/a.mp4");
    ASSERT_EQ(0, pb.Open(rq, &cb));
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 10; }));
    EXPECT_GE(pb.GetPos(), 0);
    EXPECT_EQ(0, pb.Seek(8));
    // Exactly one: a seek that never reached the camera and one sent twice both fail here.
    EXPECT_EQ(1, face.seeks());
    // Counted after the seek, so pictures from before it cannot satisfy the wait: with 37 seen by
    // now, 47 are needed.
    const int pictures = sink.pictures();
    EXPECT_TRUE(eventually([&] { return sink.pictures() >= pictures + 10; }));
    pb.Close();
}

TEST_F(FlatSdk, AnNvrChannelsRecordingPlaysFromTheNvrsRtspService)
{
    media_test::TempDir dir;
    const std::string clip = dir.file("nvr.mp4");
    run_command(vs::test::ffmpeg_command("-f lavfi -i testsrc2=size=320x240:rate=25",
                                         "-frames:v 250 -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p '" + clip + "'"));
    vs_test::GstRtspServer::Options o;
    o.port = 554;  // the NVR's RTSP service, free in the test's namespace
    // The clip answers to this one path, so channel 2 opened below and media 1 of the request must
    // both find their way into the URL for any picture to come.
    o.clips = {{"/media=1/channel=2&level=1", clip}};
    vs_test::GstRtspServer server(o);
    REQUIRE_GST_SERVER(server);
    FakeNvrProtocol nvr;
    tDevLoginInfo info = login_info(0, DEV_TYPE_NVR, "NVR-PB", nvr.ip(), nvr.port());
    VexDevHandle dev = Vex_Dev_Login(&info);
    VexDevHandle chn = Vex_Dev_OpenNvrChannel(dev, 2);
    ASSERT_NE(nullptr, chn);
    // Declared outside the block so that it outlives the hold on the channel, and as a pointer so
    // that the test can choose when it goes.
    std::unique_ptr<vex::QNvrIpc_PlayBackDev> pb;
    {
        // The hold must end before the logouts; kept longer, it would itself keep the channel
        // alive and the test would prove nothing about the playback's own reference.
        vex::Held<vex::QBaseDev> held(chn, vex::HandleKind::Device);
        pb = std::make_unique<vex::QNvrIpc_PlayBackDev>(dynamic_cast<vex::QNvrIpcDev&>(*held.get()));
    }
    // The playback keeps the NVR's record: both objects may go first.
    EXPECT_EQ(0, Vex_Dev_Logout(chn));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));

    EXPECT_EQ(-1, pb->GetPos());
    StreamSink sink;
    tStreamCallback cb = sink.callbacks();
    vex::PlayBackRequest rq;
    rq.media = 1;
    ASSERT_EQ(0, pb->Open(rq, &cb));
    ASSERT_TRUE(eventually([&] { return sink.pictures() >= 10; }));
    EXPECT_EQ(240, sink.height());
    const std::string mp4 = dir.file("copy.mp4");
    tRecordMng* rec = pb->StartRecord(mp4.c_str(), nullptr);
    ASSERT_NE(nullptr, rec);
    ASSERT_TRUE(eventually([&] { return file_size(mp4) > 10 * 1024; }));
    EXPECT_EQ(0, vs_stop_record_mp4(rec));
    EXPECT_TRUE(eventually([&] { return probe_video(mp4) == "h264,320,240\n"; }));
    // With both handles logged out, the playback is the last holder of the NVR's record, so its
    // end is what lets the connection drop.
    pb.reset();
    EXPECT_TRUE(nvr.wait_disconnected());
}

TEST(FlatPlayBack, CloudRecordTypesAreThePlatformsNumbers)
{
    // Pairs of our type and the platform's: 3 becomes 1, for example, and numbers outside 1 to 3
    // become 99.
    const std::pair<int, int> types[] = {{1, 0}, {2, 2}, {3, 1}, {0, 99}, {4, 99}, {-1, 99}};
    for (auto [ours, platform] : types)
        EXPECT_EQ(platform, vex::QP2p_PlayBackDev::PlatformRecordType(ours)) << ours;
}

class Silent : public VxpResponder {
public:
    std::string answer(const std::string&) override { return ""; }
};

TEST_F(FlatSdk, ACloudRecordingPlaysThroughTheCloudLibrary)
{
    linkv_control::reset();  // before the cloud library starts
    media_test::TempDir dir;
    const std::string clip = dir.file("vod.h264");
    ASSERT_TRUE(media_test::make_stream(clip, "-c:v libx264 -g 25 -bf 0 -x264-params aud=1 -f h264", 50, 320, 240, 25));
    CameraCloudFace cam("cam-vod", std::make_shared<Silent>());
    linkv_control::Recording r;
    // The platform's number, which the request below reaches through its own type 3.
    r.type = 1;
    r.start = 5000;
    r.end = 5060;
    r.frames = cloud_video_frames(media_test::split_access_units(media_test::read_file(clip), false), false, 25);
    linkv_control::add_recording("cam-vod", false, r);
    ASSERT_EQ(VEX_CLOUD_OK, Vex_Cloud_CreateSession(1, 1, "user", "password"));
    tDevLoginInfo info = login_info(LINK_MODE_CLOUD, DEV_TYPE_IPC, "cam-vod");
    VexDevHandle dev = Vex_Dev_Login(&info);
    {
        vex::QP2p_PlayBackDev pb(layer_of(dev));
        // Unlike the camera and NVR playbacks, which say -1, a cloud playback that is not open
        // reports position 0.
        EXPECT_EQ(0, pb.GetPos());
        StreamSink sink;
        tStreamCallback cb = sink.callbacks();
        vex::PlayBackRequest rq;
        rq.kind = 0;
        rq.recordType = 3;
        rq.startTime = 5000;
        rq.endTime = 5060;
        ASSERT_EQ(0, pb.Open(rq, &cb));
        ASSERT_TRUE(eventually([&] { return sink.pictures() >= 10; }));
        EXPECT_EQ(240, sink.height());
        // The platform was asked for its type 1 (ours 3).
        auto calls = linkv_control::calls();
        EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const std::string& c) {
            // A prefix test: device, times and type must match, while the arguments after the type
            // are left open.
            return c.rfind("LinkV_Stream_LocalVod(cam-vod,5000,5060,0,1,", 0) == 0;
        }));
        // Logged out in the middle of playing; the pause that follows must still work on the
        // record the playback holds.
        EXPECT_EQ(0, Vex_Dev_Logout(dev));
        EXPECT_EQ(0, pb.Pause(true));
        pb.Close();
        EXPECT_EQ(0, pb.GetPos());
    }
    // The session ends only after the block above has destroyed the playback that uses it.
    EXPECT_EQ(0, Vex_Cloud_Exit());
}

}  // namespace
}  // namespace vs::test
