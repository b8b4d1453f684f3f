// Session descriptions: the record, the parser and printers, and what the
// interpretation learns from descriptions written by GStreamer's RTSP server and
// ffmpeg's RTP muxer.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common_tool.h"
#include "media_types.h"
#include "rtsp_sdp.h"

namespace {

// Binary mode keeps the CR LF line ends as they are in the data file. A file that cannot be opened
// gives an empty string instead of an error, which is why RealDescriptions asserts that the text
// is not empty.
std::string read_data(const std::string &name)
{
    std::ifstream f(std::string(RTSP_PROTO_DATA_DIR) + "/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Owns one message from init to uninit, so a test can leave at a failed ASSERT and the record is
// still released. Parsing goes through the delegated default constructor, which means the record
// is set up before the parser writes to it.
struct Sdp {
    rtsp_sdp_message_t msg;
    Sdp()
    {
        memset(&msg, 0, sizeof(msg));
        rtsp_sdp_message_init(&msg);
    }
    // EXPECT, not ASSERT: a fatal assertion returns from the function, which a constructor does
    // not allow. After a failed parse the object therefore still exists and the test goes on with
    // whatever was read.
    explicit Sdp(const std::string &text) : Sdp() { EXPECT_EQ(0, rtsp_sdp_message_parse(text.c_str(), text.size(), &msg)); }
    ~Sdp() { rtsp_sdp_message_uninit(&msg); }
    // A negative result becomes the marker "<fail>", which is no SDP line, so searches such as
    // find("m=video ") fail visibly. Text cut to the buffer is not reported here (see
    // BufferLimits), hence the roomy default size.
    std::string text(size_t size = 65536) const
    {
        std::vector<char> buf(size);
        int n = rtsp_sdp_message_as_text(&msg, buf.data(), buf.size());
        return n < 0 ? "<fail>" : std::string(buf.data());
    }
};

// Stands in for the parameter-set parser: records what it was handed.
std::vector<uint8_t> g_sps_seen;
// Tells a parser that was not called from one that was called with nothing useful. Interp sets it
// and g_sps_seen back, so both describe the latest Interp and must be checked before the next one
// is built.
int g_sps_calls;
// The size depends on the codec and not on the bytes: 1280x720 for H.265, 640x480 for the rest. A
// width in a test thus shows that the parser ran and which video type it was given, not that an
// SPS was decoded. With several calls g_sps_seen holds the last input.
int fake_sps_size(int video_type, const uint8_t *data, int len, int *w, int *h)
{
    g_sps_calls++;
    g_sps_seen.assign(data, data + len);
    *w = video_type == MEDIA_TYPE_H265 ? 1280 : 640;
    *h = video_type == MEDIA_TYPE_H265 ? 720 : 480;
    return 0;
}
// Leaves w and h alone, so the size stays unknown after the call.
int failing_sps_size(int, const uint8_t *, int, int *, int *) { return -1; }

// Runs the whole interpretation in the constructor and keeps the return value for the test to
// check, since some descriptions are expected to fail. The message is released with the object.
struct Interp {
    rtsp_sdp_message_t msg;
    rtsp_sdp_stream_info_t info;
    int result;
    Interp(const std::string &text, rtsp_sdp_sps_size_fn fn = fake_sps_size)
    {
        memset(&msg, 0, sizeof(msg));
        // The checks for 0 and for empty sets rely on this: a field that the interpretation does
        // not fill reads as zero.
        memset(&info, 0, sizeof(info));
        g_sps_seen.clear();
        g_sps_calls = 0;
        result = rtsp_sdp_interpret(&msg, text.c_str(), text.size(), &info, fn);
    }
    ~Interp() { rtsp_sdp_message_uninit(&msg); }
};

// The decoder allocates the output, so it is copied and then given back with base64_free. If
// decoding fails, out and len keep their start values and the result is an empty vector.
std::vector<uint8_t> b64(const char *text)
{
    unsigned char *out = nullptr;
    int len = 0;
    EXPECT_EQ(1, base64_decode(text, (int)strlen(text), &out, &len));
    std::vector<uint8_t> v(out, out + len);
    base64_free(out);
    return v;
}

// Builds the stored form of a parameter set: 00 00 00 01 and then the bytes, so a 4-byte PPS
// becomes 8 bytes.
std::vector<uint8_t> with_start_code(const std::vector<uint8_t> &set)
{
    std::vector<uint8_t> v(set.size() + 4, 0);
    v[3] = 1;
    std::copy(set.begin(), set.end(), v.begin() + 4);
    return v;
}

TEST(SdpInterpret, RealDescriptions)
{
    // A bit rate of -1 means that the value is not compared for that file, while 0 is a real
    // expectation: the rate must be reported as not known. A video or audio type of 0 stands for a
    // missing kind of media.
    struct {
        const char *file;
        int video, audio, tracks, clock, channels, video_bps, audio_bps;
    } cases[] = {
        // GStreamer gives G.711 no b= line: the rate is the codec's 64 kbit/s.
        {"gst_h264_pcma.sdp", MEDIA_TYPE_H264, MEDIA_TYPE_G711A, 2, 8000, 1, 2097, 64},
        {"gst_h264_pcmu.sdp", MEDIA_TYPE_H264, MEDIA_TYPE_G711U, 2, 8000, 1, -1, 64},
        // GStreamer writes the AAC encoding name in capitals.
        {"gst_h264_aac.sdp", MEDIA_TYPE_H264, MEDIA_TYPE_AAC, 2, 16000, 1, -1, -1},
        {"gst_h264_amr.sdp", MEDIA_TYPE_H264, MEDIA_TYPE_AMR, 2, 8000, 1, -1, -1},
        {"gst_h265.sdp", MEDIA_TYPE_H265, 0, 1, 0, 0, -1, -1},
        {"gst_mjpeg.sdp", MEDIA_TYPE_MJPEG, 0, 1, 0, 0, -1, -1},
        {"ffmpeg_h264_aac.sdp", MEDIA_TYPE_H264, MEDIA_TYPE_AAC, 2, 48000, 2, 0, 128},
        {"ffmpeg_h264_cropped_pcma.sdp", MEDIA_TYPE_H264, MEDIA_TYPE_G711A, 2, 8000, 1, 0, 64},
        {"ffmpeg_h265_pcmu.sdp", MEDIA_TYPE_H265, MEDIA_TYPE_G711U, 2, 8000, 1, 0, 64},
        {"ffmpeg_mjpeg.sdp", MEDIA_TYPE_MJPEG, 0, 1, 0, 0, 200, 0},
    };
    for (auto &c : cases) {
        std::string text = read_data(c.file);
        // Stops the test at once, because an absent data file would otherwise show up as a row of
        // misleading mismatches.
        ASSERT_FALSE(text.empty()) << c.file;
        Interp in(text);
        EXPECT_EQ(in.result, 0) << c.file;
        EXPECT_EQ(in.info.video_type, c.video) << c.file;
        EXPECT_EQ(in.info.audio_type, c.audio) << c.file;
        EXPECT_EQ(in.info.track_nums, c.tracks) << c.file;
        EXPECT_EQ(in.info.audio_clock_rate, c.clock) << c.file;
        EXPECT_EQ(in.info.audio_channels, c.channels) << c.file;
        if (c.video_bps >= 0) {
            EXPECT_EQ(in.info.video_bps, c.video_bps) << c.file;
        }
        if (c.audio_bps >= 0) {
            EXPECT_EQ(in.info.audio_bps, c.audio_bps) << c.file;
        }
        if (c.video == MEDIA_TYPE_H264 || c.video == MEDIA_TYPE_H265) {
            // Parameter sets are stored behind their own start code, and the SPS
            // parser sees the SPS after its first header byte.
            ASSERT_GT(in.info.sps_len, 5) << c.file;
            // memcmp with a length of 4 is needed here: a string comparison would end at the first
            // zero byte of the start code.
            EXPECT_EQ(0, memcmp(in.info.sps, "\0\0\0\1", 4)) << c.file;
            EXPECT_EQ(0, memcmp(in.info.pps, "\0\0\0\1", 4)) << c.file;
            // Byte 4 is the first one after the start code. H.264 keeps the NAL type in the low
            // five bits, so 0x67 & 0x1f is 7 (SPS). H.265 keeps it in the six bits above the
            // lowest one, so (0x42 >> 1) & 0x3f is 33 (SPS).
            int nal = c.video == MEDIA_TYPE_H264 ? (in.info.sps[4] & 0x1f) : ((in.info.sps[4] >> 1) & 0x3f);
            EXPECT_EQ(nal, c.video == MEDIA_TYPE_H264 ? 7 : 33) << c.file;
            // Offset 5 is the start code plus one header byte. An H.265 header has two bytes, so
            // there the second one is still part of what the parser gets.
            EXPECT_EQ(g_sps_seen, std::vector<uint8_t>(in.info.sps + 5, in.info.sps + in.info.sps_len)) << c.file;
            EXPECT_GT(in.info.width, 0) << c.file;
            if (c.video == MEDIA_TYPE_H265) {
                // In H.265 the VPS has type 32 and the PPS type 34. Together with the 33 above
                // this shows that the three sets did not end up in each other's stores.
                EXPECT_EQ((in.info.vps[4] >> 1) & 0x3f, 32) << c.file;
                EXPECT_EQ((in.info.pps[4] >> 1) & 0x3f, 34) << c.file;
            }
        } else {
            // MJPEG has no parameter sets, so the length stays at the zero that Interp put there.
            EXPECT_EQ(in.info.sps_len, 0) << c.file;
        }
    }
}

// Compares the stored sets byte for byte with the base64 texts, where RealDescriptions looks at
// the start code and the type. The 640x480 is also what fake_sps_size returns for H.264, so it
// says nothing about decoding this SPS.
TEST(SdpInterpret, GStreamerH264SetsAndFrameRate)
{
    Interp in(read_data("gst_h264_pcma.sdp"));
    EXPECT_EQ(in.info.fps, 25);
    EXPECT_EQ(std::vector<uint8_t>(in.info.sps, in.info.sps + in.info.sps_len),
              with_start_code(b64("Z0LAFdkBQfsBagwMDUoAAAMAAgAAAwBlHixckA==")));
    EXPECT_EQ(std::vector<uint8_t>(in.info.pps, in.info.pps + in.info.pps_len), with_start_code(b64("aMuMsg==")));
    EXPECT_EQ(in.info.width, 640);
    EXPECT_EQ(in.info.height, 480);
}

// A session part without media. Tests append m= sections to it; interpreted alone it gives -2, as
// PayloadTypesAndEncodingNames checks.
const char *kHead = "v=0\r\no=- 1 1 IN IP4 10.0.0.2\r\ns=cam\r\nt=0 0\r\n";

// The fake parser would give 640x480 for this SPS, so 1920x1080 can only come from x-dimensions.
// The base64 texts have their trailing pads removed on purpose.
TEST(SdpInterpret, SizeAttributesOverruleTheSps)
{
    std::string text = std::string(kHead) +
                       "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=x-framerate:15\r\n"
                       "a=fmtp:96 sprop-parameter-sets=Z0LAFdkBQfsBagwMDUoAAAMAAgAAAwBlHixckA,aMuMsg\r\n"
                       "a=x-dimensions:1920,1080\r\n";
    Interp in(text);
    EXPECT_EQ(in.info.width, 1920);
    EXPECT_EQ(in.info.height, 1080);
    EXPECT_EQ(in.info.fps, 15);
    // The six characters aMuMsg carry 36 bits, of which 32 form the four bytes of the PPS; the
    // other four bytes are the start code.
    EXPECT_EQ(in.info.pps_len, 4 + 4);  // unpadded base64 still decodes
    // The second way to state a size: framesize names the payload type first and joins width and
    // height with a hyphen. There is no SPS here, so the size has no other source. The lower-case
    // h264 must be recognised too.
    Interp fs(std::string(kHead) + "m=video 0 RTP/AVP 96\r\na=rtpmap:96 h264/90000\r\na=framesize:96 704-576\r\n");
    EXPECT_EQ(fs.info.video_type, MEDIA_TYPE_H264);
    EXPECT_EQ(fs.info.width, 704);
    EXPECT_EQ(fs.info.height, 576);
}

// The audio bit rate is the description's when it gives one; a fixed-rate codec (G.711)
// without one runs at its codec's 64 kbit/s; other codecs stay at 0 (not known).
TEST(SdpInterpret, AudioBitRateFromTheLineOrTheFixedRateCodec)
{
    // The b=AS:80 row shows that a stated rate wins over the 64 of G.711, also when it stands
    // before the rtpmap line. Payload type 0 has no rtpmap line and is still known as G.711. The
    // last row checks that a video section's rate does not end up in the audio field.
    struct {
        const char *media;
        int audio_bps;
    } cases[] = {
        {"m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\n", 64},
        {"m=audio 0 RTP/AVP 0\r\n", 64},
        {"m=audio 0 RTP/AVP 97\r\na=rtpmap:97 PCMU/8000\r\n", 64},
        {"m=audio 0 RTP/AVP 8\r\nb=AS:80\r\na=rtpmap:8 PCMA/8000\r\n", 80},
        {"m=audio 0 RTP/AVP 96\r\na=rtpmap:96 amr/8000\r\n", 0},
        {"m=audio 0 RTP/AVP 97\r\na=rtpmap:97 mpeg4-generic/44100/2\r\n", 0},
        {"m=audio 0 RTP/AVP 97\r\nb=AS:96\r\na=rtpmap:97 mpeg4-generic/44100/2\r\n", 96},
        {"m=video 0 RTP/AVP 26\r\nb=AS:500\r\n", 0},
    };
    for (auto &c : cases) {
        Interp in(std::string(kHead) + c.media);
        // A rate that is not known is no error: the rows that expect 0 must succeed as well.
        EXPECT_EQ(in.result, 0) << c.media;
        EXPECT_EQ(in.info.audio_bps, c.audio_bps) << c.media;
    }
}

TEST(SdpInterpret, PayloadTypesAndEncodingNames)
{
    // With payload types 8 and then 0 the first audio type stays, but a later rtpmap naming PCMU
    // replaces it. Type 33 in front keeps the following type 26 from being taken, although 26 in
    // first place gives MJPEG. The last row counts tracks whose codec is not known, so track_nums
    // above 0 does not imply a video or audio type.
    struct {
        const char *media;
        int video, audio, tracks;
    } cases[] = {
        {"m=audio 0 RTP/AVP 8\r\nm=audio 0 RTP/AVP 0\r\n", 0, MEDIA_TYPE_G711A, 2},
        {"m=audio 0 RTP/AVP 8\r\nm=audio 0 RTP/AVP 97\r\na=rtpmap:97 PCMU/8000\r\n", 0, MEDIA_TYPE_G711U, 2},
        {"m=audio 0 RTP/AVP 33\r\nm=video 0 RTP/AVP 26\r\n", 0, 0, 0},
        {"m=video 0 RTP/AVP 26\r\nm=audio 0 RTP/AVP 97\r\na=rtpmap:97 opus/48000/2\r\n", MEDIA_TYPE_MJPEG, 0, 1},
        {"m=audio 0 RTP/AVP 97\r\na=rtpmap:97 mpeg4-generic/44100/2\r\n", 0, MEDIA_TYPE_AAC, 1},
        {"m=audio 0 RTP/AVP 97\r\na=rtpmap:97 MPEG4-GENERIC/44100/2\r\n", 0, MEDIA_TYPE_AAC, 1},
        {"m=video 0 RTP/AVP 96\r\na=rtpmap:96 MPEG4/90000\r\n", MEDIA_TYPE_MPEG4, 0, 1},
        {"m=video 0 RTP/AVP 96\r\na=rtpmap:96 h265/90000\r\n", MEDIA_TYPE_H265, 0, 1},
        {"m=audio 0 RTP/AVP 96\r\na=rtpmap:96 amr/8000\r\n", 0, MEDIA_TYPE_AMR, 1},
        {"m=video 0 RTP/AVP\r\n", 0, MEDIA_TYPE_G711U, 1},  // no format reads as 0
        {"m=video 0 RTP/AVP 96\r\nm=video 0 RTP/AVP 97\r\nm=video 0 RTP/AVP 98\r\n", 0, 0, 2},
    };
    for (auto &c : cases) {
        Interp in(std::string(kHead) + c.media);
        // Success does not mean that a codec was found: the row with types 33 and 26 returns 0
        // with no tracks at all.
        EXPECT_EQ(in.result, 0) << c.media;
        EXPECT_EQ(in.info.video_type, c.video) << c.media;
        EXPECT_EQ(in.info.audio_type, c.audio) << c.media;
        EXPECT_EQ(in.info.track_nums, c.tracks) << c.media;
    }
    Interp none(kHead);
    // A description that parses but has no media section gives -2, which keeps it apart from the
    // -1 for an empty text below.
    EXPECT_EQ(none.result, -2);
    rtsp_sdp_message_t msg;
    rtsp_sdp_stream_info_t info;
    // The record must be valid for uninit even though the interpretation fails, so it is cleared
    // before the call.
    memset(&msg, 0, sizeof(msg));
    EXPECT_EQ(-1, rtsp_sdp_interpret(&msg, "", 0, &info, nullptr));
    rtsp_sdp_message_uninit(&msg);
}

TEST(SdpInterpret, ParameterSetTextsAndStoresAreBounded)
{
    // A 180-byte SPS fits its 256-byte store once; a second H.264 description
    // (the size still unknown) must not write past the store.
    std::vector<uint8_t> sps(180, 0x11);
    // 0x67 is an H.264 SPS header (type 7); the filler bytes after it carry no meaning, as the
    // parser is a stub.
    sps[0] = 0x67;
    char *sps_text = nullptr;
    int sps_text_len = 0;
    ASSERT_EQ(1, base64_encode(sps.data(), (int)sps.size(), &sps_text, &sps_text_len));
    std::string media = std::string("m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 sprop-parameter-sets=") +
                        sps_text + ",aMuMsg==\r\n";
    // The encoder's text is the caller's to free; media already holds a copy.
    base64_free(sps_text);
    // The same section twice. Sets are appended to the store, so the second SPS would need 2 * (4
    // + 180) = 368 bytes and is left out, while the PPS goes from 8 to 16 bytes. The failing
    // parser keeps the width at 0, so the second section is still looked at.
    Interp twice(std::string(kHead) + media + media, failing_sps_size);
    EXPECT_EQ(twice.info.sps_len, 184);
    EXPECT_EQ(twice.info.pps_len, 16);  // the small PPS fits twice
    EXPECT_EQ(twice.info.width, 0);

    // Texts far longer than any parameter set are left alone.
    std::string huge(5000, 'A');
    Interp h264(std::string(kHead) + "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 sprop-parameter-sets=" +
                huge + "," + huge + "\r\n");
    EXPECT_EQ(h264.info.sps_len, 0);
    // Interp has set the counter back, so this covers the h264 object alone: a set that is not
    // stored is not handed to the size parser either.
    EXPECT_EQ(g_sps_calls, 0);
    Interp h265(std::string(kHead) + "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H265/90000\r\na=fmtp:96 sprop-vps=" + huge +
                ";sprop-sps=" + huge + ";sprop-pps=" + huge + "\r\n");
    EXPECT_EQ(h265.info.vps_len, 0);
    // H.265 needs VPS, SPS and PPS together. QAE decodes to 40 01, a good VPS start, yet nothing
    // is stored because the PPS is absent.
    Interp missing(std::string(kHead) + "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H265/90000\r\na=fmtp:96 sprop-vps=QAE;sprop-sps=QgE\r\n");
    EXPECT_EQ(missing.info.vps_len, 0);
    // A set that carries its own start code loses it.
    Interp own(std::string(kHead) +
               "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 sprop-parameter-sets=AAAAAWdCwBU=,AAAAAWjLjLI=\r\n");
    EXPECT_EQ(std::vector<uint8_t>(own.info.sps, own.info.sps + own.info.sps_len),
              (std::vector<uint8_t>{0, 0, 0, 1, 0x67, 0x42, 0xc0, 0x15}));
    // Bad base64 gives no sets.
    Interp bad(std::string(kHead) + "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\na=fmtp:96 sprop-parameter-sets=!!!!,****\r\n");
    EXPECT_EQ(bad.info.sps_len, 0);
}

TEST(SdpInterpret, ControlUrls)
{
    Sdp s(read_data("gst_h264_pcma.sdp"));
    char url[256];
    EXPECT_GT(rtsp_sdp_control_url(rtsp_sdp_message_get_media(&s.msg, 1), "rtsp://cam/stream1", url, sizeof(url)), 0);
    EXPECT_STREQ(url, "rtsp://cam/stream1/stream=1");
    Sdp abs(std::string(kHead) + "m=video 0 RTP/AVP 96\r\na=control:rtsp://cam/track1\r\nm=audio 0 RTP/AVP 0\r\n");
    EXPECT_GT(rtsp_sdp_control_url(rtsp_sdp_message_get_media(&abs.msg, 0), "rtsp://other", url, sizeof(url)), 0);
    EXPECT_STREQ(url, "rtsp://cam/track1");
    // The audio section has no control attribute, so there is no address to build.
    EXPECT_EQ(-1, rtsp_sdp_control_url(rtsp_sdp_message_get_media(&abs.msg, 1), "rtsp://other", url, sizeof(url)));
    EXPECT_EQ(-1, rtsp_sdp_control_url(rtsp_sdp_message_get_media(&abs.msg, 0), "rtsp://other", url, 8));
}

TEST(SdpParse, FieldsOfARealDescription)
{
    Sdp s(read_data("gst_h264_aac.sdp"));
    EXPECT_STREQ(rtsp_sdp_message_get_version(&s.msg), "0");
    EXPECT_STREQ(rtsp_sdp_message_get_session_name(&s.msg), "Session streamed with GStreamer");
    EXPECT_STREQ(rtsp_sdp_message_get_origin(&s.msg)->addr.str, "127.0.0.1");
    EXPECT_STREQ(rtsp_sdp_message_get_attribute_val(&s.msg, "control"), "*");
    // Fatal, because the lines below use the second media section.
    ASSERT_EQ(rtsp_sdp_message_medias_len(&s.msg), 2u);
    const rtsp_sdp_media_t *a = rtsp_sdp_message_get_media(&s.msg, 1);
    EXPECT_STREQ(rtsp_sdp_media_get_media(a), "audio");
    EXPECT_STREQ(rtsp_sdp_media_get_proto(a), "RTP/AVP");
    // -1 means that the m= line has no "/count" after the port.
    EXPECT_EQ(rtsp_sdp_media_get_num_ports(a), -1);
    EXPECT_STREQ(rtsp_sdp_media_get_format(a, 0), "97");
    EXPECT_STREQ(rtsp_sdp_media_get_attribute_val(a, "rtpmap"), "97 MPEG4-GENERIC/16000/1");
    // Attribute names are matched with regard to case, unlike the encoding names inside rtpmap. An
    // unknown name gives null, and so does a format index past the end.
    EXPECT_STREQ(rtsp_sdp_media_get_attribute_val(a, "RTPMAP"), nullptr);
    EXPECT_EQ(rtsp_sdp_media_get_format(a, 1), nullptr);
    EXPECT_STREQ(rtsp_sdp_media_get_connection(a, 0)->address.str, "0.0.0.0");
}

// Compares the first print with the second, not with the file: the printer has its own layout and
// adds lines such as e=NONE, so the file's text need not come back unchanged.
TEST(SdpParse, PrintedTextParsesToTheSameText)
{
    for (const char *f : {"gst_h264_pcma.sdp", "gst_h265.sdp", "ffmpeg_h264_aac.sdp", "ffmpeg_mjpeg.sdp"}) {
        Sdp once(read_data(f));
        std::string t1 = once.text();
        Sdp twice(t1);
        EXPECT_EQ(twice.text(), t1) << f;
        // Guards the comparison above, since two prints that both lost their media would be equal
        // as well.
        EXPECT_NE(t1.find("m=video "), std::string::npos) << f;
    }
}

// One text with many odd lines. Lines before the first m= belong to the session and later ones to
// the latest media section. Unknown, malformed and blank lines are skipped without ending the
// parse, so the audio section after them is still found.
TEST(SdpParse, LineRules)
{
    Sdp s("v=1\r\n"
          "o=user 11 22 IN IP4 10.0.0.2\r\n"
          "s=\r\n"
          "c=IN IP4 224.2.1.1/127/3\r\n"
          "r=7d 1h 0 25h\r\nz=2882844526 -1h\r\nk=clear:x\r\nx=unknown\r\n"
          "b=AS : 512\r\n"
          "a=recvonly\r\n"
          "m=video 5000/2 RTP/AVP 96 97\r\n"
          "c=IN IP4 10.0.0.9\r\n"
          "a=sendonly\r\n"
          "i=media info\r\n"
          "bad line\r\n"
          "\r\n\r\n"
          "m=audio 0 RTP/AVP\r\n");
    EXPECT_STREQ(rtsp_sdp_message_get_version(&s.msg), "1");  // logged, still kept
    EXPECT_STREQ(rtsp_sdp_message_get_session_name(&s.msg), "");
    const sdp_connection *c = rtsp_sdp_message_get_connection(&s.msg);
    EXPECT_EQ(c->ttl, 127u);
    EXPECT_EQ(c->addr_number, 3u);
    // The r= line has no t= line before it to belong to, so it creates no time entry.
    EXPECT_EQ(rtsp_sdp_message_times_len(&s.msg), 0u);
    EXPECT_EQ(rtsp_sdp_message_zones_len(&s.msg), 0u);
    // Null means that nothing was stored. A line that is present but empty gives "" instead, as
    // the session name and recvonly show.
    EXPECT_EQ(rtsp_sdp_message_get_key(&s.msg)->type.str, nullptr);
    // The line is split at the colon and the type is kept as written, with its blank; the blank in
    // front of the number is skipped.
    EXPECT_STREQ(rtsp_sdp_message_get_bandwidth(&s.msg, 0)->type.str, "AS ");
    EXPECT_EQ(rtsp_sdp_message_get_bandwidth(&s.msg, 0)->bandwidth, 512u);
    EXPECT_STREQ(rtsp_sdp_message_get_attribute_val(&s.msg, "recvonly"), "");
    ASSERT_EQ(rtsp_sdp_message_medias_len(&s.msg), 2u);
    const rtsp_sdp_media_t *v = rtsp_sdp_message_get_media(&s.msg, 0);
    EXPECT_EQ(rtsp_sdp_media_get_port(v), 5000);
    EXPECT_EQ(rtsp_sdp_media_get_num_ports(v), 2);
    EXPECT_EQ(rtsp_sdp_media_formats_len(v), 2u);
    EXPECT_STREQ(rtsp_sdp_media_get_information(v), "media info");
    // The c= line after m= went to the media section, which is why the session's connection above
    // still has its own TTL and count.
    EXPECT_EQ(rtsp_sdp_media_connections_len(v), 1u);
    const rtsp_sdp_media_t *a = rtsp_sdp_message_get_media(&s.msg, 1);
    // A missing format list is stored as one empty format, not as none, so format 0 can be read
    // without a null check. The interpretation reads that empty text as payload type 0.
    EXPECT_EQ(rtsp_sdp_media_formats_len(a), 1u);
    EXPECT_STREQ(rtsp_sdp_media_get_format(a, 0), "");

    std::string out = s.text();
    EXPECT_NE(out.find("e=NONE\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("c=IN IP4 224.2.1.1/127/3\r\n"), std::string::npos) << out;
    // The input has c= before i=, the output i= before c=: the printer follows a fixed order and
    // not the order of reading.
    EXPECT_NE(out.find("m=video 5000/2 RTP/AVP 96 97\r\ni=media info\r\nc=IN IP4 10.0.0.9\r\n"), std::string::npos) << out;
    // An attribute without a value is printed with a colon, and still reads back as an empty
    // value.
    EXPECT_NE(out.find("a=recvonly:\r\n"), std::string::npos) << out;
}

// The 65th m= line is dropped, but its a= line is not: it goes to the section that is still the
// last, number 63. That one then has two "n" attributes, "63" at index 0 and "64" at index 1.
TEST(SdpParse, MediaLimitKeepsLinesOnTheLastDescription)
{
    std::string text = kHead;
    for (int i = 0; i < 65; i++)
        text += "m=video " + std::to_string(i) + " RTP/AVP 96\r\na=n:" + std::to_string(i) + "\r\n";
    Sdp s(text);
    ASSERT_EQ(rtsp_sdp_message_medias_len(&s.msg), 64u);
    const rtsp_sdp_media_t *last = rtsp_sdp_message_get_media(&s.msg, 63);
    EXPECT_EQ(rtsp_sdp_media_get_port(last), 63);
    EXPECT_STREQ(rtsp_sdp_media_get_attribute_val_n(last, "n", 1), "64");
    // Each array stops at 64 items too.
    std::string attrs = kHead;
    for (int i = 0; i < 70; i++)
        attrs += "a=k" + std::to_string(i) + ":" + std::string(100, 'v') + "\r\n";
    Sdp many(attrs);
    EXPECT_EQ(rtsp_sdp_message_attributes_len(&many.msg), 64u);
    // Items 64 to 69 are dropped and the earlier ones stay. Checking the first and the last kept
    // item shows that filling the array did not disturb them.
    EXPECT_EQ(std::string(rtsp_sdp_message_get_attribute(&many.msg, 63)->value.str), std::string(100, 'v'));
    EXPECT_STREQ(rtsp_sdp_message_get_attribute(&many.msg, 0)->key.str, "k0");
}

// A buffer of 31 bytes is refused, while 40 bytes get a shortened text that ends in a zero byte.
// The return value then equals the buffer size, so it is not the length of the text; a caller can
// take it as the sign of a cut.
TEST(SdpPrint, BufferLimits)
{
    Sdp s(read_data("gst_h264_pcma.sdp"));
    char small[40];
    EXPECT_EQ(rtsp_sdp_message_as_text(&s.msg, small, 31), -1);
    EXPECT_EQ(rtsp_sdp_message_as_text(&s.msg, small, sizeof(small)), (int)sizeof(small));
    EXPECT_EQ(small[sizeof(small) - 1], 0);
    EXPECT_EQ(rtsp_sdp_media_as_text(rtsp_sdp_message_get_media(&s.msg, 0), small, 31), -1);
}

// Adding a media record moves its content into the message. Short and 200-character texts are
// mixed because both must survive the move, and three records are added so that the earlier ones
// must also survive later additions.
TEST(SdpRecord, BuildAndMoveKeepsInnerAndOwnTexts)
{
    rtsp_sdp_message_t *msg = nullptr;
    ASSERT_EQ(0, rtsp_sdp_message_new(&msg));
    std::string long_text(200, 'L');
    for (int i = 0; i < 3; i++) {
        rtsp_sdp_media_t *m = nullptr;
        ASSERT_EQ(0, rtsp_sdp_media_new(&m));
        rtsp_sdp_media_set_media(m, "video");
        rtsp_sdp_media_set_proto(m, long_text.c_str());
        rtsp_sdp_media_set_port_info(m, 554 + i, -1);
        // Even k gives "short" and odd k the long text, so the lookups below expect "short" at
        // index 2 and the long text at index 3.
        for (int k = 0; k < 5; k++)
            rtsp_sdp_media_add_attribute(m, "key", k % 2 ? long_text.c_str() : "short");
        rtsp_sdp_media_add_format(m, "96");
        ASSERT_EQ(0, rtsp_sdp_message_add_media(msg, m));
        EXPECT_EQ(rtsp_sdp_media_get_media(m), nullptr);  // moved out
        EXPECT_EQ(-1, rtsp_sdp_media_add_format(m, "97"));  // a moved-out record takes nothing until set up
        // Makes the emptied record usable again. Its memory is still the caller's, so it has to be
        // freed even though the content now belongs to the message.
        rtsp_sdp_media_init(m);
        EXPECT_EQ(0, rtsp_sdp_media_add_format(m, "97"));
        rtsp_sdp_media_free(m);
    }
    // The list of repeat values ends at the null pointer; no count is passed.
    const char *repeat[] = {"7d", "1h", nullptr};
    rtsp_sdp_message_add_time(msg, "0", "0", repeat);
    rtsp_sdp_message_add_zone(msg, "1", "-1h");
    EXPECT_EQ(rtsp_sdp_message_set_uri(msg, nullptr), -1);
    for (int i = 0; i < 3; i++) {
        const rtsp_sdp_media_t *m = rtsp_sdp_message_get_media(msg, i);
        EXPECT_STREQ(rtsp_sdp_media_get_media(m), "video");
        EXPECT_EQ(std::string(rtsp_sdp_media_get_proto(m)), long_text);
        EXPECT_STREQ(rtsp_sdp_media_get_attribute_val_n(m, "key", 2), "short");
        EXPECT_EQ(std::string(rtsp_sdp_media_get_attribute_val_n(m, "key", 3)), long_text);
    }
    std::vector<char> buf(8192);
    ASSERT_GT(rtsp_sdp_message_as_text(msg, buf.data(), buf.size()), 0);
    std::string t(buf.data());
    EXPECT_NE(t.find("t=0 0\r\nr=7d 1h\r\nz=1 -1h\r\n"), std::string::npos) << t;
    // The third record has port 554 + 2 = 556. Its port count of -1 prints no "/count".
    EXPECT_NE(t.find("m=video 556 " + long_text + " 96\r\n"), std::string::npos);
    rtsp_sdp_message_free(msg);
}

}  // namespace
