// Recordings of live streams through the flat interface, judged by ffprobe. A recording
// lasts as long as its pictures, with its audio in step, whatever units come with each
// picture (x264 puts an access unit delimiter before every one, GStreamer the parameter
// sets before every key frame). A recording of an H.265 stream whose key frames are CRA
// pictures starts at one once the stream's only IDR picture has left the ring, and its sync
// samples are the CRA pictures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fake_onvif.h"
#include "flat_fixture.h"
#include "gst_rtsp_server.h"
#include "media_tools.h"
#include "media_util.h"
#include "run_command.h"
#include "shm_buf.h"
#include "stream_sink.h"

namespace vs::test {
namespace {

// What ffprobe gives for an entry of the first stream of a kind ("v" or "a"), "" when
// it gives nothing.
std::string probe(const std::string& path, const char* kind, const char* entry)
{
    std::string out = run_command(vs::test::ffprobe_command("-count_packets -select_streams " + std::string(kind) +
                                                            ":0 -show_entries stream=" + entry + " -of csv=p=0 '" +
                                                            path + "'") +
                                  " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ','))
        out.pop_back();
    return out;
}

// The presentation time of every packet of the first stream of a kind, in file order.
std::vector<double> packet_times(const std::string& path, const char* kind)
{
    std::istringstream out(run_command(vs::test::ffprobe_command("-select_streams " + std::string(kind) +
                                                                 ":0 -show_entries packet=pts_time -of csv=p=0 '" +
                                                                 path + "'") +
                                       " 2>/dev/null"));
    std::vector<double> times;
    for (std::string line; std::getline(out, line);)
        if (!line.empty())
            times.push_back(std::stod(line));
    return times;
}

// Each picture a frame interval after the one before, from 0: as long as its pictures.
void expect_frame_steps(const std::vector<double>& times, double frame)
{
    for (size_t i = 0; i < times.size(); i++)
        ASSERT_NEAR(frame * (double)i, times[i], 0.001) << "picture " << i << " of " << times.size();
}

// What ffmpeg reports while it decodes the whole file ("" when nothing is wrong).
std::string decode_errors(const std::string& path)
{
    return run_command(vs::test::ffmpeg_command("-i '" + path + "'", "-f null -") + " 2>&1");
}

bool file_exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Starts a recording of the device's main stream into path.
VexRecordHandle start_recording(VexDevHandle dev, const std::string& path, StreamSink& sink, tRecordCallback& cb)
{
    tRecordRequest rq{STREAM_TYPE_MAIN, {}};
    snprintf(rq.path, sizeof rq.path, "%s", path.c_str());
    cb = sink.record_callback();
    VexRecordHandle rec = nullptr;
    eventually([&] { return (rec = Vex_Dev_StartRecord(dev, &rq, &cb)) != nullptr; });
    return rec;
}

// The clip's sound: a tone whose loudness grows by kRamp of full scale each second, so
// that the loudness of a block tells when in the clip it was. Stored as G.711, its
// loudness is known to a few hundredths.
const std::string kRampSound = "(t/10)*sin(2*PI*440*t)";
constexpr double kRamp = 0.1, kRampTolerance = 0.035;
constexpr double kBlock = 0.1;  // 800 samples of 8000 Hz

// The loudest sample of each audio block of 800 samples, as a share of full scale.
std::vector<double> block_peaks(const std::string& mp4)
{
    std::string pcm = run_command(vs::test::ffmpeg_command("-i '" + mp4 + "'", "-map 0:a:0 -f s16le -ac 1 -ar 8000 -") +
                                  " 2>/dev/null");
    std::vector<double> peaks;
    const size_t samples = pcm.size() / 2, per_block = 800;
    for (size_t b = 0; b + per_block <= samples; b += per_block) {
        int peak = 0;
        for (size_t i = b; i < b + per_block; i++) {
            int v = (int16_t)((uint8_t)pcm[2 * i] | ((uint8_t)pcm[2 * i + 1] << 8));
            peak = std::max(peak, std::abs(v));
        }
        peaks.push_back(peak / 32768.0);
    }
    return peaks;
}

class FlatRecording : public FlatSdk {
protected:
    void TearDown() override
    {
        server_.reset();
        FlatSdk::TearDown();
    }

    media_test::TempDir dir_;
    std::unique_ptr<vs_test::GstRtspServer> server_;
};

struct ClipCase {
    const char* name;
    const char* x264;  // the encoder's own parameters
};

std::ostream& operator<<(std::ostream& os, const ClipCase& c) { return os << c.name; }

class FlatRecordingOfAClip : public FlatRecording, public ::testing::WithParamInterface<ClipCase> {};

// A clip of 10 s (H.264 with a key frame every second, G.711 A-law audio) served as a
// camera's main stream and recorded from its start to its end.
TEST_P(FlatRecordingOfAClip, LastsAsLongAsItsPicturesWithItsAudioInStep)
{
    constexpr int kPictures = 250;
    constexpr double kFrame = 1.0 / 25;
    const std::string clip = dir_.file("clip.mov");
    run_command(vs::test::ffmpeg_command_many(
                    {"-f lavfi -i testsrc2=size=320x240:rate=25", "-f lavfi -i 'aevalsrc=" + kRampSound + ":s=8000:d=10'"},
                    {"-frames:v " + std::to_string(kPictures) + " -t 10 -c:v libx264 -bf 0 -g 25 -x264-params " +
                     GetParam().x264 + " -pix_fmt yuv420p -c:a pcm_alaw -ar 8000 -ac 1 -af asetnsamples=n=800 '" +
                     clip + "'"}) +
                " 2>&1");
    ASSERT_EQ(std::to_string(kPictures), probe(clip, "v", "nb_read_packets"));
    vs_test::GstRtspServer::Options o;
    o.audio_clips = {{"/stream1", clip}, {"/stream2", clip}};
    server_ = std::make_unique<vs_test::GstRtspServer>(o);
    REQUIRE_GST_SERVER(*server_);
    VexDevHandle cam = connected_camera(server_->port(), "CAM-CLIP-REC");
    ASSERT_NE(nullptr, cam);
    StreamSink view;
    tStreamCallback cb = view.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(cam, STREAM_TYPE_MAIN, &cb);
    ASSERT_NE(nullptr, stream);
    const std::string mp4 = dir_.file("clip.mp4");
    tRecordCallback recordCb;
    VexRecordHandle rec = start_recording(cam, mp4, view, recordCb);
    ASSERT_NE(nullptr, rec);
    // The clip ends, and with it the session (its time-out).
    ASSERT_TRUE(eventually([&] { return view.pictures_before_error() >= 0; })) << view.progress();
    EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
    ASSERT_TRUE(eventually([&] { return !probe(mp4, "v", "nb_read_packets").empty(); }));

    EXPECT_EQ("", decode_errors(mp4));
    const std::vector<double> pictures = packet_times(mp4, "v");
    // From the newest key frame when the recording started to the end of the clip.
    ASSERT_GE(pictures.size(), (size_t)kPictures / 2);
    ASSERT_LE(pictures.size(), (size_t)kPictures);
    expect_frame_steps(pictures, kFrame);
    // The sound at each time of the file is the clip's sound of the picture shown then.
    const double first_picture = kFrame * (double)(kPictures - pictures.size());
    const std::vector<double> blocks = packet_times(mp4, "a");
    const std::vector<double> peaks = block_peaks(mp4);
    ASSERT_GE(blocks.size(), 50u);
    ASSERT_EQ(blocks.size(), peaks.size());
    for (size_t i = 0; i < blocks.size(); i++) {
        ASSERT_NEAR(kBlock * (double)i, blocks[i], 0.001) << "audio block " << i;
        ASSERT_NEAR(kRamp * (first_picture + blocks[i] + kBlock), peaks[i], kRampTolerance) << "audio block " << i;
    }
    EXPECT_LE(blocks.back(), pictures.back() + kBlock);
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    EXPECT_EQ(0, Vex_Dev_Logout(cam));
}

INSTANTIATE_TEST_SUITE_P(Encoders, FlatRecordingOfAClip,
                         ::testing::Values(ClipCase{"delimiters_and_sets", "aud=1"},
                                           ClipCase{"sets", "aud=0"}),
                         [](const ::testing::TestParamInfo<ClipCase>& i) { return std::string(i.param.name); });

// The H.265 NAL unit type of each picture of an MP4 file's video track, in file order.
std::vector<int> picture_types(const media_test::TempDir& dir, const std::string& mp4)
{
    const std::string annexb = dir.file("pictures.hevc");
    run_command(vs::test::ffmpeg_command("-i '" + mp4 + "'",
                                         "-map 0:v:0 -c:v copy -bsf:v hevc_mp4toannexb,hevc_metadata=aud=insert -f hevc '" +
                                             annexb + "'") +
                " 2>&1");
    std::vector<int> types;
    for (const media_test::AccessUnit& au : media_test::split_access_units(media_test::read_file(annexb), true)) {
        int type = -1;
        for (size_t i = 0; i + 4 < au.bytes.size() && type < 0; i++) {
            if (au.bytes[i] == 0 && au.bytes[i + 1] == 0 && au.bytes[i + 2] == 1) {
                int t = (au.bytes[i + 3] >> 1) & 0x3F;
                if (t < 32)
                    type = t;
            }
        }
        types.push_back(type);
    }
    return types;
}

// ffprobe's sync flag of each video packet, in file order.
std::vector<bool> sync_flags(const std::string& mp4)
{
    std::istringstream out(run_command(vs::test::ffprobe_command("-select_streams v:0 -show_entries packet=flags "
                                                                 "-of csv=p=0 '" +
                                                                 mp4 + "'") +
                                       " 2>/dev/null"));
    std::vector<bool> flags;
    for (std::string line; std::getline(out, line);)
        if (!line.empty())
            flags.push_back(line[0] == 'K');
    return flags;
}

// An ONVIF device whose H.265 stream has open GOPs: one IDR picture when the stream
// starts, a CRA picture every second after it. The recording starts once the ring has
// long overwritten the IDR picture.
TEST_F(FlatRecording, OfAnH265StreamStartsAtACraPictureOnceTheIdrIsGone)
{
    constexpr int kCra = 21, kFps = 50;
    server_ = std::make_unique<vs_test::GstRtspServer>("open");
    REQUIRE_GST_SERVER(*server_);
    FakeOnvifModel m;
    FakeOnvifProfile& p = m.profiles[0];
    p.streamUri = server_->url("/h265_cra");
    p.encoding = 3;
    p.media2Encoding = "H265";
    p.width = 320;
    p.height = 240;
    p.fps = kFps;
    p.hasAudio = false;
    FakeOnvifDevice onvif(m);
    VexDevHandle dev = connected(login_info(0, DEV_TYPE_ONVIF, "ONVIF-CRA", "127.0.0.1", onvif.port()));
    ASSERT_NE(nullptr, dev);
    StreamSink view;
    tStreamCallback cb = view.callbacks();
    VexStreamHandle stream = Vex_DevStream_Open(dev, STREAM_TYPE_MAIN, &cb);
    ASSERT_NE(nullptr, stream);
    ASSERT_TRUE(eventually([&] { return view.pictures() > SHM_BUF_MAX_FRAMES + 40; })) << view.progress();

    const std::string mp4 = dir_.file("cra.mp4");
    tRecordCallback recordCb;
    VexRecordHandle rec = start_recording(dev, mp4, view, recordCb);
    ASSERT_NE(nullptr, rec);
    const int from = view.pictures();
    ASSERT_TRUE(eventually([&] { return view.pictures() >= from + 3 * kFps; })) << view.progress();
    EXPECT_EQ(0, Vex_Dev_StopRecord(rec));
    ASSERT_TRUE(eventually([&] { return probe(mp4, "v", "codec_name") == "hevc"; }))
        << (file_exists(mp4) ? "" : "no file; ") << view.progress();

    EXPECT_EQ("", decode_errors(mp4));
    const std::vector<int> types = picture_types(dir_, mp4);
    const std::vector<bool> sync = sync_flags(mp4);
    ASSERT_GE(types.size(), (size_t)2 * kFps);
    ASSERT_EQ(types.size(), sync.size());
    EXPECT_EQ(kCra, types[0]);
    int cras = 0;
    for (size_t i = 0; i < types.size(); i++) {
        EXPECT_EQ(types[i] == kCra, sync[i]) << "picture " << i << " of type " << types[i];
        cras += types[i] == kCra;
    }
    EXPECT_GE(cras, 2);
    expect_frame_steps(packet_times(mp4, "v"), 1.0 / kFps);
    EXPECT_EQ(1, Vex_DevStream_Close(stream));
    EXPECT_EQ(0, Vex_Dev_Logout(dev));
}

}  // namespace
}  // namespace vs::test
