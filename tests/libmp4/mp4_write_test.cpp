// The writer judged by ffprobe and ffmpeg: files from ffmpeg-made streams open with the
// expected codecs, sizes, frame counts and durations, decode without a message and give
// back the source's pictures.
#include <gtest/gtest.h>
#include <string.h>
#include <time.h>

#include "mp4_common.h"
#include "mp4_read.h"
#include "mp4_test_util.h"
#include "mp4_write.h"

using namespace mp4_test;
using media_test::read_file;
using media_test::TempDir;

namespace {

// vcodec and acodec are the names ffprobe prints; acodec is not looked at when audio is -1.
struct JudgeCase {
    const char *name;
    Video codec;
    int audio;  // -1 none, 0 u-law, 8 A-law
    uint32_t flags;
    const char *vcodec, *acodec;
};

class WriterJudged : public ::testing::TestWithParam<JudgeCase> {};

TEST_P(WriterJudged, OpensDecodesAndGivesBackTheSourcePictures) {
    const JudgeCase &c = GetParam();
    TempDir dir;
    Source v = make_video(dir, c.codec, 50);
    // A wrong cut of the stream would make the later frame counts and hashes misleading, so it
    // stops the test here. 50 pictures at 25 fps last 2 s, the same as the audio.
    ASSERT_EQ(v.frames.size(), 50u);
    std::vector<uint8_t> audio = c.audio < 0 ? std::vector<uint8_t>() : make_g711(dir, c.audio == 8, 2.0);
    std::string file = dir.file("out.mp4");

    CMP4Write w;
    ASSERT_EQ(w.Open(file.c_str(), c.flags), 0);
    ASSERT_EQ(w.AddVideoTrak(c.codec == Video::MJPEG ? 26 : 96, 320, 240, v.text.c_str()), 0);
    if (c.audio >= 0) {
        ASSERT_EQ(w.AddAudioTrak(c.audio), 0);
    }
    ASSERT_EQ(write_av(w, v, audio), 0);
    ASSERT_EQ(w.Close(), 0);

    EXPECT_EQ(decode_errors(file), "");
    EXPECT_EQ(probe(file, "v", "codec_name"), c.vcodec);
    EXPECT_EQ(probe(file, "v", "width"), "320");
    EXPECT_EQ(probe(file, "v", "height"), "240");
    EXPECT_EQ(probe(file, "v", "nb_frames"), "50");
    // 50 * 3600 / 90000 = 2 s. The last picture has no successor to measure its duration by; left
    // at zero, it would make this 1.96 s.
    EXPECT_EQ(probe(file, "v", "duration"), "2.000000");
    if (c.audio >= 0) {
        EXPECT_EQ(probe(file, "a", "codec_name"), c.acodec);
        EXPECT_EQ(probe(file, "a", "sample_rate"), "8000");
        EXPECT_EQ(probe(file, "a", "duration"), "2.000000");
    }
    EXPECT_EQ(video_md5s(file), video_md5s(v.path));
    // Key frames are counted in the source rather than worked out from the gop, since an encoder
    // may insert more of them, for example at a scene change.
    int keys = 0;
    for (const auto &f : v.frames) keys += f.key;
    // Every access unit begins with a delimiter: the IDR pictures must still be sync samples.
    EXPECT_EQ(key_packets(file), keys);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, WriterJudged,
    ::testing::Values(JudgeCase{"H264_ulaw_repairable", Video::H264, 0, MP4_OPEN_REPAIRABLE, "h264", "pcm_mulaw"},
                      JudgeCase{"H264_alaw_plain", Video::H264, 8, 0, "h264", "pcm_alaw"},
                      JudgeCase{"H265_ulaw_flushed", Video::H265, 0, MP4_OPEN_FLUSH, "hevc", "pcm_mulaw"},
                      JudgeCase{"H265_alaw_repairable", Video::H265, 8, MP4_OPEN_REPAIRABLE, "hevc", "pcm_alaw"},
                      JudgeCase{"MJPEG_ulaw_repairable", Video::MJPEG, 0, MP4_OPEN_REPAIRABLE, "mjpeg", "pcm_mulaw"},
                      JudgeCase{"H264_video_only", Video::H264, -1, MP4_OPEN_REPAIRABLE, "h264", ""}),
    [](const ::testing::TestParamInfo<JudgeCase> &i) { return std::string(i.param.name); });

// There is no bounds check: at + 4 must lie within f.
uint32_t be32_at(const std::vector<uint8_t> &f, size_t at) { return libmp4_be32(f.data() + at); }

// A small H.264 file of the source's first frames, closed.
std::string write_small(const TempDir &dir, const Source &v, const std::vector<uint8_t> &audio, size_t frames) {
    std::string file = dir.file("small.mp4");
    // ASSERT_EQ needs a function returning void, so a failure is recorded here and the path is
    // still returned.
    EXPECT_EQ(write_closed(file, v, audio, MP4_OPEN_REPAIRABLE, audio.empty() ? -1 : 0, frames), 0);
    return file;
}

TEST(Writer, BoxTimesCountFromThe1904Epoch) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 5);
    // 2082844800 is the number of seconds from the start of 1904 to the start of 1970. Taking the
    // clock before and after writing brackets the stored time without depending on how long the
    // writing takes.
    uint32_t before = (uint32_t)(time(nullptr) + 2082844800u);
    std::string file = write_small(dir, v, {}, 5);
    uint32_t after = (uint32_t)(time(nullptr) + 2082844800u);
    CMP4Read r;
    ASSERT_EQ(r.Open(file.c_str()), 0);
    std::vector<uint8_t> bytes = read_file(file);
    for (const char *box : {"moov.mvhd", "moov.trak.tkhd", "moov.trak.mdia.mdhd"}) {
        CMP4Read_atom *a = r.FindAtom(nullptr, box);
        ASSERT_NE(a, nullptr) << box;
        // m_start is the offset of the box's size field. Size, type, and version with flags take 4
        // bytes each, so the 32-bit creation time of a version 0 box lies at 12.
        uint32_t created = be32_at(bytes, a->m_start + 12);
        EXPECT_GE(created, before) << box;
        EXPECT_LE(created, after) << box;
    }
}

TEST(Writer, ParameterSetsAreStoredWithoutBase64Padding) {
    TempDir dir;
    for (Video codec : {Video::H264, Video::H265}) {
        Source v = make_video(dir, codec, 5);
        std::string file = dir.file("sets.mp4");
        ASSERT_EQ(write_closed(file, v, {}, 0, -1), 0);
        CMP4Read r;
        ASSERT_EQ(r.Open(file.c_str()), 0);
        uint8_t sps[512];
        uint32_t size = 0;
        ASSERT_EQ(r.GetParameterSet(0, sps, sizeof sps, &size), 0);
        // Compared with the SPS taken straight from the stream. A 25-byte SPS, for example,
        // becomes 36 base64 characters ending in "=="; counting the padding as data would store 27
        // bytes.
        EXPECT_EQ(std::vector<uint8_t>(sps, sps + size), v.sps);
    }
}

TEST(Writer, HevcConfigurationCarriesTheStreamsProfileLevelAndChroma) {
    TempDir dir;
    Source v = make_video(dir, Video::H265, 5);
    std::string file = write_small(dir, v, {}, 5);
    CMP4Read r;
    ASSERT_EQ(r.Open(file.c_str()), 0);
    ASSERT_EQ(r.GetVideoCodec(), MP4_READ_H265);
    CMP4Read_atom *hvcc = r.FindAtom(nullptr, "moov.trak.mdia.minf.stbl.stsd.hvc1.hvcC");
    ASSERT_NE(hvcc, nullptr);
    std::vector<uint8_t> bytes = read_file(file);
    // The 8 bytes skipped are the size and type of the box, so rec[0] is the version byte of the
    // configuration record.
    const uint8_t *rec = bytes.data() + hvcc->m_start + 8;
    // The SPS's general profile_tier_level, emulation-prevention bytes removed.
    std::vector<uint8_t> rbsp;
    // An encoder inserts a 3 after two zero bytes so that no start code can appear inside a NAL
    // unit: 00 00 03 00 stands for 00 00 00. Left in, these bytes would shift the fields compared
    // below.
    for (size_t i = 0; i < v.sps.size(); i++)
        if (!(i >= 2 && v.sps[i] == 3 && v.sps[i - 1] == 0 && v.sps[i - 2] == 0)) rbsp.push_back(v.sps[i]);
    // Twelve bytes: profile space, tier and profile (1), compatibility flags (4), constraint flags
    // (6) and level (1). In the SPS they follow the 2-byte NAL header and one byte with the VPS id
    // and sub-layer count, hence offset 3; in the record they follow the version byte.
    EXPECT_EQ(std::vector<uint8_t>(rec + 1, rec + 13), std::vector<uint8_t>(rbsp.begin() + 3, rbsp.begin() + 15));
    // Six reserved one bits and the two-bit chroma format: 0xFC | 1 = 0xFD.
    EXPECT_EQ(rec[16], 0xFD);  // 4:2:0
    EXPECT_EQ(probe(file, "v", "profile"), "Main");
    EXPECT_EQ(decode_errors(file), "");
}

TEST(Writer, CloseBeforeAnyFrameLeavesAnEmptyFile) {
    TempDir dir;
    std::string file = dir.file("empty.mp4");
    CMP4Write w;
    ASSERT_EQ(w.Open(file.c_str(), MP4_OPEN_REPAIRABLE), 0);
    ASSERT_EQ(w.AddVideoTrak(96, 320, 240, "Z0IAHpWoKA9k,aM48gA=="), 0);
    const uint8_t none[1] = {0};
    EXPECT_EQ(w.WriteFrame(1, none, 0, 0), 0);  // an empty frame is dropped, not a failure
    // Having no samples is not an error: Close succeeds, and the file exists with zero bytes.
    EXPECT_EQ(w.Close(), 0);
    EXPECT_TRUE(read_file(file).empty());
    EXPECT_EQ(w.Open(file.c_str(), 0), 0);  // the writer can be used again
    EXPECT_EQ(w.Close(), 0);
}

TEST(Writer, RefusesBadOpensAndSecondTracks) {
    TempDir dir;
    CMP4Write w;
    EXPECT_EQ(w.Open("", 0), -1);
    EXPECT_EQ(w.Open((dir.path + "/no/such/dir/x.mp4").c_str(), 0), -1);
    ASSERT_EQ(w.Open(dir.file("x.mp4").c_str(), 0), 0);
    // The refused second Open leaves the first file in place, as the track calls and Close below
    // still succeed.
    EXPECT_EQ(w.Open(dir.file("y.mp4").c_str(), 0), -1);
    // Zero dimensions and an empty parameter text are accepted at this point; the next call fails
    // because the video track already exists.
    EXPECT_EQ(w.AddVideoTrak(96, 0, 0, ""), 0);
    EXPECT_EQ(w.AddVideoTrak(96, 0, 0, ""), -1);
    EXPECT_EQ(w.AddAudioTrak(0), 0);
    EXPECT_EQ(w.AddAudioTrak(8), -1);
    EXPECT_EQ(w.Close(), 0);
}

TEST(Writer, G711FramesOfDifferentSizesKeepTheirSizesAndDurations) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 25);
    std::vector<uint8_t> tone = make_g711(dir, false, 1.0);
    std::string file = dir.file("sizes.mp4");
    CMP4Write w;
    ASSERT_EQ(w.Open(file.c_str(), MP4_OPEN_REPAIRABLE), 0);
    ASSERT_EQ(w.AddVideoTrak(96, 320, 240, v.text.c_str()), 0);
    ASSERT_EQ(w.AddAudioTrak(0), 0);
    std::vector<uint32_t> sizes;
    uint32_t at = 0;
    for (size_t i = 0; i < v.frames.size(); i++) {
        ASSERT_EQ(w.WriteFrame(1, v.frames[i].bytes.data(), (uint32_t)v.frames[i].bytes.size(), (uint32_t)i * 3600), 0);
        uint32_t n = (i % 2) ? 200 : 120;  // alternating sizes, 320 samples (40 ms) per picture
        // One G.711 byte is one sample, so at serves both as the offset into the tone and as the 8
        // kHz timestamp. Each frame starts where the previous one ended, which leaves no gap for
        // the writer to fill with silence.
        ASSERT_EQ(w.WriteFrame(0, tone.data() + at, n, at), 0);
        sizes.push_back(n);
        at += n;
    }
    ASSERT_EQ(w.Close(), 0);
    CMP4Read r;
    ASSERT_EQ(r.Open(file.c_str()), 0);
    std::vector<uint32_t> got;
    uint8_t buf[1024];
    uint32_t size, duration;
    std::vector<uint8_t> audio;
    while (r.ReadAudioFrame(buf, sizeof buf, &size, &duration) == 0 && size) {
        got.push_back(size);
        // At 8 kHz with one byte per sample, a frame of 200 bytes lasts 200 ticks.
        EXPECT_EQ(duration, size);
        audio.insert(audio.end(), buf, buf + size);
    }
    EXPECT_EQ(got, sizes);
    // The bytes must come back in order, so mixed-up offsets fail here even when the sizes agree.
    EXPECT_EQ(audio, std::vector<uint8_t>(tone.begin(), tone.begin() + at));
    EXPECT_EQ(probe(file, "a", "duration"), "0.495000");  // 13 x 120 + 12 x 200 samples
    EXPECT_EQ(decode_errors(file), "");
}

TEST(Writer, SilenceFillsGapsInG711UpToThreeSeconds) {
    // samples counts what the file should hold, filled silence included. After the frame at 160
    // the next is due at 320; one at 800 comes 480 late, so three silent frames join the three
    // real ones.
    struct Case { std::vector<uint32_t> times; uint32_t samples; };
    const Case cases[] = {
        {{0, 160, 800}, 6},          // 320, 480 and 640 are filled
        {{0, 160, 160 + 32000}, 3},  // a 4 s jump counts as one frame
        {{0, 160, 100}, 3},          // backwards: nothing filled
    };
    TempDir dir;
    Source v = make_video(dir, Video::H264, 1);
    for (const Case &c : cases) {
        std::string file = dir.file("gap.mp4");
        CMP4Write w;
        ASSERT_EQ(w.Open(file.c_str(), 0), 0);
        ASSERT_EQ(w.AddVideoTrak(96, 320, 240, v.text.c_str()), 0);
        ASSERT_EQ(w.AddAudioTrak(8), 0);
        // 0x55 differs from the A-law silence byte 0xD5, so the first byte of a frame tells real
        // audio from filling.
        std::vector<uint8_t> pcm(160, 0x55);
        EXPECT_EQ(w.WriteFrame(0, pcm.data(), 160, 0), 0);  // before any video: dropped
        ASSERT_EQ(w.WriteFrame(1, v.frames[0].bytes.data(), (uint32_t)v.frames[0].bytes.size(), 0), 0);
        for (uint32_t t : c.times) ASSERT_EQ(w.WriteFrame(0, pcm.data(), 160, t), 0);
        ASSERT_EQ(w.Close(), 0);
        CMP4Read r;
        ASSERT_EQ(r.Open(file.c_str()), 0);
        tMp4AudioInfo info;
        ASSERT_EQ(r.GetAudioInfo(&info), 0);
        // The frame sent ahead of the picture must not show up in this count.
        EXPECT_EQ(info.sampleCount, c.samples);
        EXPECT_EQ(info.payloadType, 8);
        uint8_t buf[160];
        uint32_t size, duration;
        for (uint32_t i = 0; i < c.samples; i++) {
            ASSERT_EQ(r.ReadAudioFrame(buf, sizeof buf, &size, &duration), 0);
            // In the six-sample case frames 0, 1 and 5 are real, while 2 to 4 are filling; in the
            // other cases each frame is real.
            bool real = c.samples != 6 || i < 2 || i > 4;
            EXPECT_EQ(buf[0], real ? 0x55 : 0xD5) << i;  // A-law silence
        }
    }
}

// The key-frame test reads the NAL header behind a leading start code, or the first byte
// of a frame that has none; the slice data behind it must not be taken for a header.
TEST(Writer, KeyFramesAreFoundWithAndWithoutAStartCode) {
    struct Case { const char *text; std::vector<uint8_t> frame; bool key; };
    const char *h264 = "Z0IAHpWoKA9k,aM48gA==";
    const char *h265 = "QAEMAf//AWAAAAMAkAAAAwAAAwA8lZgJ,QgEBAWAAAAMAkAAAAwAAAwA8oAoIBaH+WZZmSZK4BA==,RAHBcrRiQA==;HEVC";
    // The traps are data bytes that would pass for a key frame if read as a header: 0x25 & 0x1F =
    // 5 in the H.264 P slice, and 0x28 >> 1 = 20, an IDR type, in the H.265 one. The true headers
    // give 0x65 & 0x1F = 5 and 0x26 >> 1 = 19 for the key frames.
    const Case cases[] = {
        {h264, {0x65, 0x88, 0x84, 0x00, 0x33, 0xFF, 0x10}, true},         // IDR slice
        {h264, {0x41, 0x9A, 0x02, 0x00, 0x25, 0xFF, 0x10}, false},        // P slice, a 5 in its data
        {h264, {0, 0, 0, 1, 0x41, 0x9A, 0x02, 0x00, 0x25, 0xFF}, false},  // the same behind a start code
        {h264, {0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33}, true},            // 3-byte start code
        {h265, {0x26, 0x01, 0xAF, 0x00, 0x02, 0x10, 0x20}, true},         // IDR_W_RADL
        {h265, {0x02, 0x01, 0xD0, 0x00, 0x28, 0x10, 0x20}, false},        // TRAIL_R, an IDR type in its data
    };
    for (const Case &c : cases) {
        // No file is opened: the key-frame test needs just the track, whose codec follows from the
        // parameter text.
        CMP4Write w;
        ASSERT_EQ(w.AddVideoTrak(96, 320, 240, c.text), 0);
        // The streamed pointer difference is the index of the case, which names it in a failure
        // message.
        EXPECT_EQ(w.VideoTrak()->IsKeyFrame(c.frame.data(), (uint32_t)c.frame.size()), c.key)
            << (&c - cases);
    }
}

TEST(Writer, RefusesASampleTooLargeForItsRepairHeader) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 3);
    std::string file = dir.file("big.mp4");
    CMP4Write w;
    ASSERT_EQ(w.Open(file.c_str(), MP4_OPEN_REPAIRABLE), 0);
    ASSERT_EQ(w.AddVideoTrak(96, 320, 240, v.text.c_str()), 0);
    ASSERT_EQ(w.WriteFrame(1, v.frames[0].bytes.data(), (uint32_t)v.frames[0].bytes.size(), 0), 0);
    // 1 << 24 is 16777216, the smallest size that no longer fits in 24 bits.
    std::vector<uint8_t> huge(1u << 24, 0x41);
    // A proper start code and slice header leave the size as the reason for the refusal.
    huge[0] = huge[1] = huge[2] = 0, huge[3] = 1, huge[4] = 0x41;
    EXPECT_EQ(w.WriteFrame(1, huge.data(), (uint32_t)huge.size(), 3600), -1);
    // A refused sample does not end the recording, unlike a failed disk write: the next frame
    // takes over the same timestamp, and the file ends up with two pictures.
    ASSERT_EQ(w.WriteFrame(1, v.frames[1].bytes.data(), (uint32_t)v.frames[1].bytes.size(), 3600), 0);
    ASSERT_EQ(w.Close(), 0);
    EXPECT_EQ(probe(file, "v", "nb_frames"), "2");
}

}  // namespace

namespace {

// Chunk offsets are 32-bit: a sample that would end past 4 GiB is refused, not wrapped.
// The writer is attached at a file end just below that limit.
TEST(Writer, RefusesSamplesBeyondTheOffsetLimit) {
    FILE *f = tmpfile();
    ASSERT_NE(f, nullptr);
    CMP4Write w;
    // The position is passed in, so the temporary file itself stays small. It lies 2000 bytes
    // below 0xFFFFFFFF: the first 1000-byte picture is accepted and the second refused.
    ASSERT_EQ(w.AttachForRepair(f, 0xFFFFFFFFull - 2000), 0);
    // Payload type 26 is JPEG, which needs no parameter sets.
    ASSERT_EQ(w.AddVideoTrak(26, 320, 240, ""), 0);
    std::vector<uint8_t> jpeg(1000, 0x11);
    EXPECT_EQ(w.WriteFrame(1, jpeg.data(), (uint32_t)jpeg.size(), 0), 0);
    EXPECT_EQ(w.WriteFrame(1, jpeg.data(), (uint32_t)jpeg.size(), 3600), -1);
    EXPECT_EQ(w.VideoTrak()->GetSampleCount(), 1u);
    // The test closes f itself, so the writer has to let go of it first; it is destroyed after the
    // fclose.
    w.DetachFile();
    fclose(f);
}

}  // namespace
