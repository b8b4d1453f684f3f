// Frame assembly of RTP streams made by GStreamer's payloaders: the frames we
// rebuild must decode with ffmpeg without a single error and give the
// source's frame count (or its exact bytes, for the audio formats).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "frame_build_internal.h"
#include "media_tools.h"
#include "rtp_test_util.h"
#include "tools.h"

using vs_test::Bytes;
using vs_test::Collector;
using vs_test::run_command;

namespace {

// Runs GStreamer pipelines through the shell, takes the RTP packets they write to a file and feeds
// them one by one to a Collector, which gathers the frames the builder delivers. Those frames are
// then decoded with ffmpeg, counted with ffprobe, or compared with what the same encoder writes
// without RTP. The video and timing tests take their pipelines from case tables, while the JPEG
// and audio tests bring their own. Each test asks first whether the tools are installed and skips
// itself if not, then makes a ScratchDir through which the files pass between the programs.
bool have_gstreamer() { return vs_test::have_tool("gst-launch-1.0") && vs_test::have_tool("ffmpeg"); }

// Runs "<source> ! <payloader> ! rtpstreampay ! filesink" and returns the RTP
// packets (RFC 4571 framing: a 16-bit length before each packet).
std::vector<Bytes> gst_packets(const vs_test::ScratchDir& dir, const std::string& pipeline) {
    const std::string file = dir.file("stream.rtp");
    auto r = run_command("gst-launch-1.0 -q " + pipeline + " ! rtpstreampay ! filesink location=" + file + " 2>&1");
    // EXPECT rather than ASSERT, because ASSERT can only leave a function that returns void. After
    // a failed run the function still goes on to read the file, so callers check the packets or
    // frames they get.
    EXPECT_EQ(0, r.status) << r.out;
    const Bytes all = vs_test::read_file(file);
    std::vector<Bytes> packets;
    size_t pos = 0;
    while (pos + 2 <= all.size()) {
        // The length is big-endian and does not count its own two bytes: 0x02 0x58 announces a
        // packet of 600 bytes, and the next length then lies 602 bytes further on.
        const size_t n = (static_cast<size_t>(all[pos]) << 8) | all[pos + 1];
        // A last packet that the file holds only in part is left out, which also keeps the
        // iterators below within the buffer.
        if (pos + 2 + n > all.size()) break;
        packets.emplace_back(all.begin() + static_cast<long>(pos + 2), all.begin() + static_cast<long>(pos + 2 + n));
        pos += 2 + n;
    }
    return packets;
}

// Gives the reference for the audio tests: the output of a pipeline with no RTP in it. The file
// name is fixed, so a second call with the same directory replaces the first output.
Bytes gst_file(const vs_test::ScratchDir& dir, const std::string& pipeline) {
    const std::string file = dir.file("plain.bin");
    auto r = run_command("gst-launch-1.0 -q " + pipeline + " ! filesink location=" + file + " 2>&1");
    EXPECT_EQ(0, r.status) << r.out;
    return vs_test::read_file(file);
}

// Decodes with ffmpeg: returns its error output (empty when clean).
std::string ffmpeg_errors(const std::string& args) {
    // The null muxer decodes everything and stores nothing. The exit status is not looked at:
    // callers compare the text with "", so any message printed fails them.
    return run_command(vs::test::ffmpeg_command(args, "-f null -") + " 2>&1").out;
}

int ffprobe_frames(const std::string& args) {
    // ffprobe decodes the whole stream to count its frames, and p=0 leaves the section name out,
    // so the output starts with the number. Its messages are thrown away; if no number comes, atoi
    // gives 0 and the caller's comparison fails.
    auto r = run_command(vs::test::ffprobe_command(
                             "-count_frames -select_streams 0 -show_entries stream=nb_read_frames -of csv=p=0 " + args) +
                         " 2>/dev/null");
    return std::atoi(r.out.c_str());
}

int count_type(const Collector& c, int type) {
    int n = 0;
    for (const auto& f : c.frames) n += f.type == type;
    return n;
}

// The pipeline ends with the payloader, as gst_packets adds the rest. The expected counts follow
// from its text: frames is num-buffers, and keys is num-buffers divided by key-int-max, so 30
// buffers with a key each 10 give 3. Change them together.
struct VideoCase {
    const char* name;
    int media;
    const char* pipeline;
    int frames;
    int keys;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class GstVideo : public testing::TestWithParam<VideoCase> {};

TEST_P(GstVideo, AnnexBDecodesWithSourceFrameCount) {
    if (!have_gstreamer()) GTEST_SKIP() << "GStreamer or ffmpeg missing";
    const VideoCase& k = GetParam();
    vs_test::ScratchDir dir;
    const auto packets = gst_packets(dir, k.pipeline);
    ASSERT_FALSE(packets.empty());
    Collector c(k.media, 320);
    // Nothing is fed after the last packet, so the last picture is delivered only if its own
    // marker ends it.
    for (const auto& p : packets) c.feed(p);

    const bool hevc = k.media == MEDIA_TYPE_H265;
    const std::string out = dir.file(hevc ? "out.265" : "out.264");
    vs_test::write_file(out, c.joined());
    // The input is a bare elementary stream, so the demuxer is named outright instead of being
    // left to probing.
    const std::string input = std::string(hevc ? "-f hevc" : "-f h264") + " -i " + out;
    EXPECT_EQ("", ffmpeg_errors(input));
    EXPECT_EQ(k.frames, ffprobe_frames((hevc ? "-f hevc " : "-f h264 ") + out));
    EXPECT_EQ(k.keys, count_type(c, RTSP_FRAME_VIDEO_KEY));
    EXPECT_EQ(k.frames, count_type(c, RTSP_FRAME_VIDEO_KEY) + count_type(c, RTSP_FRAME_VIDEO));
    for (const auto& f : c.frames) {
        // Four bytes of start code and at least one of the unit. It must be an ASSERT, since the
        // next line reads the first four bytes.
        ASSERT_GE(f.data.size(), 5u);
        EXPECT_EQ(Bytes({0, 0, 0, 1}), Bytes(f.data.begin(), f.data.begin() + 4));
        EXPECT_NE(RTSP_FRAME_H264_SEI, f.type);
    }
    // A frame of aggregated sets carries the type of its first unit, which is the VPS for H.265
    // and the SPS for H.264. Sets sent singly make a frame each, so H.265 may count both a VPS and
    // an SPS for one key picture; hence the check for at least, not exactly, the number of keys.
    const int sps = count_type(c, hevc ? RTSP_FRAME_H265_SPS : RTSP_FRAME_H264_SPS) +
                    (hevc ? count_type(c, RTSP_FRAME_H265_VPS) : 0);
    EXPECT_GE(sps, k.keys);  // parameter sets before every key frame (config-interval=-1)
}

// One encoder thread each (x265 without its pool), not one per core: many tests run at once.
INSTANTIATE_TEST_SUITE_P(
    Payloaders, GstVideo,
    testing::Values(
        VideoCase{"h264_single", MEDIA_TYPE_H264,
                  "videotestsrc num-buffers=30 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                  "x264enc threads=1 key-int-max=10 speed-preset=ultrafast ! rtph264pay aggregate-mode=none mtu=600 "
                  "config-interval=-1",
                  30, 3},
        VideoCase{"h264_zero_latency_stap", MEDIA_TYPE_H264,
                  "videotestsrc num-buffers=30 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                  "x264enc threads=1 key-int-max=10 speed-preset=ultrafast ! rtph264pay aggregate-mode=zero-latency "
                  "mtu=1400 config-interval=-1",
                  30, 3},
        VideoCase{"h264_max_stap", MEDIA_TYPE_H264,
                  "videotestsrc num-buffers=30 pattern=ball ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                  "x264enc threads=1 key-int-max=10 speed-preset=ultrafast ! rtph264pay aggregate-mode=max-stap mtu=1400 "
                  "config-interval=-1",
                  30, 3},
        VideoCase{"h265_single", MEDIA_TYPE_H265,
                  "videotestsrc num-buffers=20 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                  "x265enc key-int-max=10 speed-preset=ultrafast option-string=open-gop=0:pools=none ! rtph265pay aggregate-mode=none mtu=600 "
                  "config-interval=-1",
                  20, 2},
        VideoCase{"h265_aggregated", MEDIA_TYPE_H265,
                  "videotestsrc num-buffers=20 ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                  "x265enc key-int-max=10 speed-preset=ultrafast option-string=open-gop=0:pools=none ! rtph265pay aggregate-mode=zero-latency "
                  "mtu=1400 config-interval=-1",
                  20, 2},
        VideoCase{"h265_max_ap", MEDIA_TYPE_H265,
                  "videotestsrc num-buffers=20 pattern=ball ! video/x-raw,width=320,height=240,framerate=25/1 ! "
                  "x265enc key-int-max=10 speed-preset=ultrafast option-string=open-gop=0:pools=none ! rtph265pay aggregate-mode=max mtu=1400 "
                  "config-interval=-1",
                  20, 2}),
    [](const testing::TestParamInfo<VideoCase>& i) { return std::string(i.param.name); });

// ---- picture times ------------------------------------------------------------

uint32_t rtp_time(const Bytes& packet) {
    // The timestamp is bytes 4 to 7 of the fixed RTP header, most significant first. The length is
    // not checked here, so the caller must pass a packet that holds the whole header.
    return (uint32_t(packet[4]) << 24) | (uint32_t(packet[5]) << 16) | (uint32_t(packet[6]) << 8) | packet[7];
}

// The pipeline is a std::string here, not a pointer as in VideoCase, because the cases join it
// from a shared encoder prefix and their own ending.
struct TimingCase {
    const char* name;
    int media;
    std::string pipeline;
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

class GstPictureTimes : public testing::TestWithParam<TimingCase> {};

// Each picture's time lies as far after the first picture's as its RTP time (that of
// the packet with its marker) does, whatever units its encoder and payloader put
// before it.
TEST_P(GstPictureTimes, EqualTheirRtpTimes) {
    if (!have_gstreamer()) GTEST_SKIP() << "GStreamer or ffmpeg missing";
    const TimingCase& k = GetParam();
    vs_test::ScratchDir dir;
    const auto packets = gst_packets(dir, k.pipeline);
    // The marker bit, the top bit of byte 1, is set on the last packet of a picture, so this gets
    // one entry for each picture, in sending order. The size test asks for more than the 12-byte
    // fixed header.
    std::vector<uint32_t> picture_rtp;
    for (const auto& p : packets)
        if (p.size() > 12 && (p[1] & 0x80)) picture_rtp.push_back(rtp_time(p));
    Collector c(k.media, 320);
    for (const auto& p : packets) c.feed(p);
    std::vector<double> times;
    int keys = 0;
    for (const auto& f : c.frames) {
        if (f.type == RTSP_FRAME_VIDEO || f.type == RTSP_FRAME_VIDEO_KEY) times.push_back(f.time);
        keys += f.type == RTSP_FRAME_VIDEO_KEY;
    }
    ASSERT_EQ(40u, picture_rtp.size());
    // Both lists are indexed together below, so a lost or doubled picture has to stop the test
    // here.
    ASSERT_EQ(picture_rtp.size(), times.size());
    EXPECT_EQ(4, keys);  // one each 10 pictures: IDR, then CRA for the open GOPs
    // The subtraction is made in uint32_t, so it stays right if the timestamp wraps; payloaders
    // start at a random value, so that can happen. At 25 pictures a second each step is 3600
    // ticks, or 0.04 s, and picture 39 lies 140400 / 90000 = 1.56 s after the first.
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR((picture_rtp[i] - picture_rtp[0]) / 90000.0, times[i] - times[0], 1e-3) << "picture " << i;
}

const std::string kTimingSource = "videotestsrc num-buffers=40 ! video/x-raw,width=320,height=240,framerate=25/1 ! ";
// Without B-frames the pictures are sent in display order, so their RTP times only rise. The text
// ends in a space so that each case can add its own encoder property. It must stay below
// kTimingSource, as strings at namespace scope are built in order of definition.
const std::string kX264 = kTimingSource + "x264enc threads=1 key-int-max=10 speed-preset=ultrafast bframes=0 ";
// Ends inside option-string, after a colon: each case goes on with its open-gop setting. Scene cut
// detection is off so that no key picture comes besides the one each 10 pictures that the test
// counts.
const std::string kX265 =
    kTimingSource + "x265enc key-int-max=10 speed-preset=ultrafast option-string=pools=none:bframes=0:scenecut=0:";

INSTANTIATE_TEST_SUITE_P(
    Payloaders, GstPictureTimes,
    testing::Values(
        TimingCase{"h264_plain", MEDIA_TYPE_H264, kX264 + "aud=false ! rtph264pay config-interval=0"},
        TimingCase{"h264_delimiters", MEDIA_TYPE_H264, kX264 + "aud=true ! rtph264pay config-interval=0"},
        TimingCase{"h264_sets_before_keys", MEDIA_TYPE_H264, kX264 + "aud=false ! rtph264pay config-interval=-1"},
        TimingCase{"h264_delimiters_and_sets", MEDIA_TYPE_H264,
                   kX264 + "aud=true ! rtph264pay aggregate-mode=none config-interval=-1"},
        TimingCase{"h265_plain_cra", MEDIA_TYPE_H265, kX265 + "open-gop=1 ! rtph265pay config-interval=0"},
        TimingCase{"h265_delimiters_cra", MEDIA_TYPE_H265,
                   kX265 + "open-gop=1:aud=1 ! rtph265pay config-interval=0"},
        TimingCase{"h265_sets_before_cra", MEDIA_TYPE_H265, kX265 + "open-gop=1 ! rtph265pay config-interval=-1"},
        TimingCase{"h265_sets_before_idr", MEDIA_TYPE_H265,
                   kX265 + "open-gop=0:aud=1 ! rtph265pay aggregate-mode=none config-interval=-1"}),
    [](const testing::TestParamInfo<TimingCase>& i) { return std::string(i.param.name); });

// ---- JPEG ---------------------------------------------------------------------

const char kJpegSrc[] =
    "videotestsrc num-buffers=8 pattern=smpte ! video/x-raw,width=320,height=240,format=I420 ! "
    "jpegenc quality=50 ! rtpjpegpay mtu=700";

// Each image is decoded from a file of its own, which shows that it carries all its tables, and
// then all of them joined are counted as one motion JPEG stream.
TEST(GstJpeg, ImagesDecodeAndCount) {
    if (!have_gstreamer()) GTEST_SKIP() << "GStreamer or ffmpeg missing";
    vs_test::ScratchDir dir;
    const auto packets = gst_packets(dir, kJpegSrc);
    Collector c(MEDIA_TYPE_MJPEG, 320);
    for (const auto& p : packets) c.feed(p);
    ASSERT_EQ(8u, c.frames.size());
    for (size_t i = 0; i < c.frames.size(); ++i) {
        const Bytes& img = c.frames[i].data;
        EXPECT_EQ(RTSP_FRAME_VIDEO_KEY, c.frames[i].type);
        EXPECT_EQ(Bytes({0xFF, 0xD9}), Bytes(img.end() - 2, img.end()));
        const std::string file = dir.file("snap" + std::to_string(i) + ".jpg");
        vs_test::write_file(file, img);
        EXPECT_EQ("", ffmpeg_errors("-f image2 -c:v mjpeg -i " + file));
    }
    const std::string all = dir.file("all.mjpeg");
    vs_test::write_file(all, c.joined());
    EXPECT_EQ(8, ffprobe_frames("-f mjpeg " + all));
}

// The same stream with Q 50 and no tables in the packets must rebuild to the
// very same images: tables made from Q equal those the encoder used.
TEST(GstJpeg, QBelow128RebuildsTheEncoderTables) {
    if (!have_gstreamer()) GTEST_SKIP() << "GStreamer or ffmpeg missing";
    vs_test::ScratchDir dir;
    const auto packets = gst_packets(dir, kJpegSrc);
    // Both builders see the same stream side by side: one as it was sent, the other with each
    // packet rewritten.
    Collector inband(MEDIA_TYPE_MJPEG), from_q(MEDIA_TYPE_MJPEG);
    for (const auto& p : packets) {
        inband.feed(p);
        const uint8_t* pl;
        int n;
        ASSERT_EQ(0, frame_build_rtp_payload(p.data(), static_cast<int>(p.size()), &pl, &n));
        // The payload pointer points into the packet itself, so the difference is the length of
        // the RTP header, 12 bytes when it has no extension or contributing sources.
        const size_t head = static_cast<size_t>(pl - p.data());
        // The 24-bit fragment offset. It is 0 only in the first packet of an image, the one that
        // carries the tables.
        const int offset = (pl[1] << 16) | (pl[2] << 8) | pl[3];
        // Q values from 128 up announce tables in the packets. With a lower Q there would be none,
        // and the cut below would remove scan data.
        ASSERT_GE(pl[5], 128);
        Bytes q(p.begin(), p.begin() + static_cast<long>(head + 8));
        // Must equal the quality given to jpegenc in kJpegSrc, or the tables made from Q would
        // differ from the encoder's.
        q[head + 5] = 50;
        size_t skip = head + 8;
        // Leaves out the 4-byte table header and the tables, whose length is in its last two
        // bytes. With a 12-byte RTP header and 128 bytes of tables, skip goes from 20 to 152. This
        // takes the table header to follow the main header directly, so it does not fit a stream
        // with restart headers.
        if (offset == 0) skip += 4 + static_cast<size_t>((pl[10] << 8) | pl[11]);
        q.insert(q.end(), p.begin() + static_cast<long>(skip), p.end());
        from_q.feed(q);
    }
    ASSERT_EQ(8u, from_q.frames.size());
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(inband.frames[i].data, from_q.frames[i].data) << "image " << i;
}

// ---- audio --------------------------------------------------------------------

TEST(GstAudio, G711StreamsComeBackByteForByte) {
    if (!have_gstreamer()) GTEST_SKIP() << "GStreamer or ffmpeg missing";
    struct Case {
        int media;
        const char* encoder;
        const char* payloader;
        const char* format;
    };
    const Case cases[] = {{MEDIA_TYPE_G711A, "alawenc", "rtppcmapay", "alaw"},
                          {MEDIA_TYPE_G711U, "mulawenc", "rtppcmupay", "mulaw"}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.encoder);
        vs_test::ScratchDir dir;
        // 20 buffers of 400 samples are 8000 samples, one second, and G.711 makes one byte of
        // each.
        const std::string src = std::string("audiotestsrc num-buffers=20 samplesperbuffer=400 ! "
                                            "audio/x-raw,rate=8000,channels=1 ! ") + k.encoder;
        const Bytes plain = gst_file(dir, src);
        // The packet times are in nanoseconds: 20 ms is 160 bytes. The builder delivers 800-byte
        // pieces, so five packets fill one and the 50 packets give 10 frames with nothing left
        // over. A source length that is no multiple of 800 would leave its tail undelivered.
        const auto packets = gst_packets(dir, src + " ! " + k.payloader + " min-ptime=20000000 max-ptime=20000000");
        Collector c(k.media);
        for (const auto& p : packets) c.feed(p);
        ASSERT_EQ(plain.size(), 8000u);
        ASSERT_EQ(10u, c.frames.size());
        for (const auto& f : c.frames) EXPECT_EQ(800u, f.data.size());
        EXPECT_EQ(plain, c.joined());
        const std::string out = dir.file("out.raw");
        vs_test::write_file(out, c.joined());
        // Raw G.711 has no header, so ffmpeg has to be told the rate and the channel count.
        EXPECT_EQ("", ffmpeg_errors(std::string("-f ") + k.format + " -ar 8000 -ac 1 -i " + out));
    }
}

TEST(GstAudio, AmrFramesMatchTheEncoderOutput) {
    if (!have_gstreamer()) GTEST_SKIP() << "GStreamer or ffmpeg missing";
    vs_test::ScratchDir dir;
    const std::string src =
        "audiotestsrc num-buffers=25 samplesperbuffer=160 ! audio/x-raw,rate=8000,channels=1 ! amrnbenc band-mode=MR122";
    Bytes plain = gst_file(dir, src);
    const Bytes magic = {'#', '!', 'A', 'M', 'R', '\n'};
    // The magic belongs to the AMR file format and never travels over RTP, so it is taken off the
    // reference if the encoder's output has it. It is put back below to make a file ffmpeg
    // recognises.
    if (plain.size() >= 6 && Bytes(plain.begin(), plain.begin() + 6) == magic) plain.erase(plain.begin(), plain.begin() + 6);
    const auto packets = gst_packets(dir, src + " ! rtpamrpay");
    Collector c(MEDIA_TYPE_AMR);
    for (const auto& p : packets) c.feed(p);
    ASSERT_FALSE(c.frames.empty());
    EXPECT_EQ(plain, c.joined());
    Bytes file = magic;
    const Bytes joined = c.joined();
    file.insert(file.end(), joined.begin(), joined.end());
    const std::string out = dir.file("out.amr");
    vs_test::write_file(out, file);
    EXPECT_EQ("", ffmpeg_errors("-i " + out));
    EXPECT_EQ(25, ffprobe_frames(out));
}

// Puts a 7-byte ADTS header without checksum (0xF1) before an AAC LC unit. The 13-bit length
// counts the header too and is spread over bytes 3 to 5, so a unit may have at most 8184 bytes. A
// 3-byte unit with rate index 8 and one channel has length 10 and gets FF F1 60 40 01 5F FC.
Bytes adts(const Bytes& au, int rate_index, int channels) {
    const size_t len = au.size() + 7;
    Bytes h = {0xFF, 0xF1, static_cast<uint8_t>((1 << 6) | (rate_index << 2) | (channels >> 2)),
               static_cast<uint8_t>(((channels & 3) << 6) | (len >> 11)), static_cast<uint8_t>(len >> 3),
               static_cast<uint8_t>(((len & 7) << 5) | 0x1F), 0xFC};
    h.insert(h.end(), au.begin(), au.end());
    return h;
}

TEST(GstAudio, AacUnitsDecodeAtTheDescriptionClock) {
    if (!have_gstreamer()) GTEST_SKIP() << "GStreamer or ffmpeg missing";
    vs_test::ScratchDir dir;
    const std::string src =
        "audiotestsrc num-buffers=40 samplesperbuffer=1024 ! audio/x-raw,rate=16000,channels=1 ! voaacenc";
    const auto packets = gst_packets(dir, src + " ! rtpmp4gpay");
    // A second run of the same source and encoder, so the comparison below relies on the encoder
    // giving the same bytes each time.
    const Bytes reference = gst_file(dir, src + " ! aacparse ! audio/mpeg,stream-format=adts");
    Collector c(MEDIA_TYPE_AAC);
    // Has to come before the first packet: an AAC builder starts with a clock of 8000, which would
    // make each step 0.128 s instead of 0.064 s.
    frame_build_set_clock_rate(c.builder(), 16000);  // rtpmap MPEG4-GENERIC/16000/1
    for (const auto& p : packets) c.feed(p);
    ASSERT_GE(c.frames.size(), 30u);
    Bytes stream;
    for (const auto& f : c.frames) {
        const Bytes a = adts(f.data, 8 /* 16000 Hz */, 1);
        stream.insert(stream.end(), a.begin(), a.end());
    }
    // The encoder's own units, cut out of its ADTS stream.
    std::vector<Bytes> units;
    for (size_t pos = 0; pos + 7 <= reference.size();) {
        // Reads back the length that adts() writes: bytes 40 01 5F give 0 + 8 + 2 = 10, header
        // included.
        const size_t len = ((reference[pos + 3] & 3u) << 11) | (reference[pos + 4] << 3) | (reference[pos + 5] >> 5);
        // The low bit of byte 1 is set when there is no checksum; otherwise two more bytes follow
        // the 7 of the header.
        const size_t header = (reference[pos + 1] & 1) ? 7 : 9;
        // Keeps the unit from being empty and also makes sure that pos moves on, as a length of 0
        // would keep the loop going forever.
        ASSERT_GT(len, header);
        units.emplace_back(reference.begin() + static_cast<long>(pos + header),
                           reference.begin() + static_cast<long>(pos + len));
        pos += len;
    }
    ASSERT_EQ(units.size(), c.frames.size());
    for (size_t i = 0; i < units.size(); ++i) EXPECT_EQ(units[i], c.frames[i].data) << "unit " << i;
    const std::string out = dir.file("out.aac");
    vs_test::write_file(out, stream);
    EXPECT_EQ("", ffmpeg_errors("-f aac -i " + out));
    // Each unit holds 1024 samples, so neighbouring frames lie 1024 / 16000 = 0.064 s apart.
    for (size_t i = 1; i < c.frames.size(); ++i)
        EXPECT_NEAR(1024.0 / 16000.0, c.frames[i].time - c.frames[i - 1].time, 1e-6);
}

}  // namespace
