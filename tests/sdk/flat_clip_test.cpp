// A clip made by ffmpeg (H.264 video, G.711 A-law audio) served by GStreamer's RTSP server
// as a camera's main and sub stream and as an ONVIF device's stream, followed through the
// flat interface to its end: every picture, summed as ffmpeg decodes it, every audio block
// (GStreamer gives G.711 no b= line), and a recording with both tracks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fake_onvif.h"
#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "media_tools.h"
#include "media_util.h"
#include "run_command.h"
#include "stream_sink.h"

namespace vs::test {
namespace {

const int kPictures = 250;  // 10 s at 25 fps, one key frame: every picture is a reference

std::string picture_sum(const tStreamVideoFrame* f)
{
    return media_test::picture_md5(f->data, f->linesize, f->width, f->height);
}

// The number ffprobe gives for an entry of the first stream of a kind ("v" or "a").
int probe_count(const std::string& path, const char* kind, const char* entry)
{
    std::string out = run_command(vs::test::ffprobe_command("-count_packets -select_streams " + std::string(kind) +
                                                            ":0 -show_entries stream=" + entry + " -of csv=p=0 '" +
                                                            path + "'") +
                                  " 2>/dev/null");
    return out.empty() ? -1 : atoi(out.c_str());
}

class FlatClip : public FlatSdk {
protected:
    void SetUp() override
    {
        FlatSdk::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        clip_ = dir_.file("clip.mov");
        run_command(vs::test::ffmpeg_command_many(
                        {"-f lavfi -i testsrc2=size=320x240:rate=25", "-f lavfi -i sine=frequency=440:sample_rate=8000"},
                        {"-frames:v " + std::to_string(kPictures) +
                         " -t 10 -c:v libx264 -bf 0 -g 300 -pix_fmt yuv420p -c:a pcm_alaw -ar 8000 -ac 1 "
                         "-af asetnsamples=n=800 '" + clip_ + "'"}) +
                    " 2>&1");
        ASSERT_EQ(kPictures, probe_count(clip_, "v", "nb_read_packets"));
        sums_ = media_test::ffmpeg_picture_md5s(clip_);
        ASSERT_EQ(static_cast<size_t>(kPictures), sums_.size());
        vs_test::GstRtspServer::Options o;
        o.audio_clips = {{"/stream1", clip_}, {"/stream2", clip_}};
        server_ = std::make_unique<vs_test::GstRtspServer>(o);
        REQUIRE_GST_SERVER(*server_);
    }
    void TearDown() override
    {
        server_.reset();
        FlatSdk::TearDown();
    }

    // Opens the stream with a sink that sums its pictures.
    VexStreamHandle open(VexDevHandle dev, int type, StreamSink& sink, tStreamCallback& cb)
    {
        sink.keep_sums(picture_sum);
        cb = sink.callbacks();
        return Vex_DevStream_Open(dev, type, &cb);
    }
    // The clip ended (its session timed out): every picture came before the error, as ffmpeg
    // decodes them.
    void expect_whole_clip(const StreamSink& sink, const char* what)
    {
        SCOPED_TRACE(what);
        EXPECT_EQ(kPictures, sink.pictures_before_error());
        std::vector<std::string> got = sink.sums();
        got.resize(std::min(got.size(), sums_.size()));
        EXPECT_EQ(sums_, got);
    }

    media_test::TempDir dir_;
    std::string clip_;
    std::vector<std::string> sums_;
    std::unique_ptr<vs_test::GstRtspServer> server_;
};

TEST_F(FlatClip, ACamerasStreamsDeliverEveryPictureAndAudioBlockAndRecordBothTracks)
{
    tDevLoginInfo info = login_info(0, 0, "CAM-CLIP", "127.0.0.1", server_->port());
    VexDevHandle cam = Vex_Dev_Login(&info);
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(cam) == VEX_STATE_CONNECTED; }));
    StreamSink main, sub;
    tStreamCallback mainCb, subCb;
    VexStreamHandle mainStream = open(cam, STREAM_TYPE_MAIN, main, mainCb);
    ASSERT_NE(nullptr, mainStream);
    EXPECT_EQ(1, Vex_DevStream_EnableAudio(mainStream, 1));
    VexStreamHandle subStream = open(cam, STREAM_TYPE_SUB, sub, subCb);
    ASSERT_NE(nullptr, subStream);
    const std::string mp4 = dir_.file("clip.mp4");
    tRecordRequest rq{STREAM_TYPE_MAIN, {}};
    snprintf(rq.path, sizeof rq.path, "%s", mp4.c_str());
    VexRecordHandle rec = nullptr;
    ASSERT_TRUE(eventually([&] { return (rec = Vex_Dev_StartRecord(cam, &rq, nullptr)) != nullptr; }));

    // Ten seconds of clip, then the session's time-out.
    ASSERT_TRUE(eventually([&] { return main.pictures_before_error() >= 0 && sub.pictures_before_error() >= 0; }));
    EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
    expect_whole_clip(main, "main stream");
    expect_whole_clip(sub, "sub stream");
    // One decoded block per G.711 packet of the clip (800 samples each). Listening starts at
    // the newest block the stream holds, so the first blocks of the play's opening burst
    // (GStreamer sends what it prerolled at once) may be passed over.
    int packets = probe_count(clip_, "a", "nb_read_packets");
    ASSERT_GT(packets, 50);
    EXPECT_LE(main.audioBlocks(), packets);
    EXPECT_GE(main.audioBlocks(), packets - 3);
    EXPECT_EQ(8000, main.sampleRate());
    EXPECT_EQ(0, sub.audioBlocks());

    // The recording holds both tracks (G.711 stored as mu-law), the whole clip of each.
    ASSERT_TRUE(eventually([&] { return probe_count(mp4, "v", "nb_read_packets") > 0; }));
    EXPECT_EQ(kPictures, probe_count(mp4, "v", "nb_read_packets"));
    EXPECT_EQ("pcm_mulaw\n", run_command(vs::test::ffprobe_command(
                                             "-select_streams a:0 -show_entries stream=codec_name -of csv=p=0 '" + mp4 +
                                             "'") +
                                         " 2>/dev/null"));
    EXPECT_GT(probe_count(mp4, "a", "nb_read_packets"), 0);
    EXPECT_EQ(1, Vex_DevStream_Close(mainStream));
    EXPECT_EQ(1, Vex_DevStream_Close(subStream));
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
}

TEST_F(FlatClip, AnOnvifDevicesStreamDeliversEveryPicture)
{
    FakeOnvifModel m;
    m.profiles[0].streamUri = server_->url("/stream1");
    FakeOnvifProfile sub = fake_onvif_sub_profile();
    sub.streamUri = server_->url("/stream2");
    m.profiles.push_back(sub);
    FakeOnvifDevice onvif(m);
    tDevLoginInfo info = login_info(0, DEV_TYPE_ONVIF, "ONVIF-CLIP", "127.0.0.1", onvif.port());
    VexDevHandle dev = Vex_Dev_Login(&info);
    ASSERT_TRUE(eventually([&] { return Vex_Dev_GetState(dev) == VEX_STATE_CONNECTED; }));
    StreamSink main;
    tStreamCallback cb;
    VexStreamHandle stream = open(dev, STREAM_TYPE_MAIN, main, cb);
    ASSERT_NE(nullptr, stream);
    EXPECT_EQ(1, Vex_DevStream_EnableAudio(stream, 1));
    ASSERT_TRUE(eventually([&] { return main.pictures_before_error() >= 0; }));
    expect_whole_clip(main, "ONVIF main stream");
    EXPECT_GT(main.audioBlocks(), 0);
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
}

}  // namespace
}  // namespace vs::test
