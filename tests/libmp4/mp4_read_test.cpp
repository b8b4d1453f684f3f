// The reader over files of the writer, and over files it must refuse.
#include <gtest/gtest.h>

#include "mp4_common.h"
#include "mp4_read.h"
#include "mp4_test_util.h"
#include "mp4_write.h"

using namespace mp4_test;
using media_test::read_file;
using media_test::TempDir;

namespace {

// A frame as stored: every start code replaced by the unit's 4-byte length.
std::vector<uint8_t> length_prefixed(const std::vector<uint8_t> &au) {
    std::vector<uint8_t> out;
    for (auto [code, end] : nal_units(au)) {
        uint32_t n = (uint32_t)(end - code - 4);
        out.insert(out.end(), {(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n});
        out.insert(out.end(), au.begin() + (long)code + 4, au.begin() + (long)end);
    }
    return out;
}

std::string write_file(const TempDir &dir, const Source &v, const std::vector<uint8_t> &audio) {
    std::string file = dir.file("r.mp4");
    EXPECT_EQ(write_closed(file, v, audio, MP4_OPEN_REPAIRABLE), 0);
    return file;
}

TEST(Reader, ReadsBackEveryFrameOfAWrittenFile) {
    TempDir dir;
    for (Video codec : {Video::H264, Video::H265}) {
        Source v = make_video(dir, codec, 30);
        std::vector<uint8_t> audio = make_g711(dir, false, 1.2);
        std::string file = write_file(dir, v, audio);
        CMP4Read r;
        ASSERT_EQ(r.Open(file.c_str()), 0);
        EXPECT_EQ(r.GetVideoCodec(), codec == Video::H264 ? MP4_READ_H264 : MP4_READ_H265);
        EXPECT_EQ(r.GetTrackCount(), 2);
        tMp4VideoInfo vi;
        ASSERT_EQ(r.GetVideoInfo(&vi), 0);
        EXPECT_EQ(vi.width, 320u);
        EXPECT_EQ(vi.height, 240u);
        EXPECT_EQ(vi.sampleCount, 30u);
        EXPECT_EQ(vi.timeScale, 90000u);
        EXPECT_EQ(vi.duration, 30u * 3600);
        EXPECT_DOUBLE_EQ(vi.frameRate, 25.0);
        std::vector<uint8_t> buf(1 << 20);
        uint32_t size, duration;
        for (size_t i = 0; i < v.frames.size(); i++) {
            ASSERT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
            EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + size), length_prefixed(v.frames[i].bytes)) << i;
            EXPECT_EQ(duration, 3600u);
        }
        EXPECT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
        EXPECT_EQ(size, 0u);  // end of the track
        std::vector<uint8_t> back;
        while (r.ReadAudioFrame(buf.data(), (uint32_t)buf.size(), &size, &duration) == 0 && size)
            back.insert(back.end(), buf.begin(), buf.begin() + size);
        EXPECT_EQ(back, std::vector<uint8_t>(audio.begin(), audio.begin() + (long)back.size()));
        EXPECT_EQ(back.size(), 30u * 320);
    }
}

TEST(Reader, SmallBufferGivesTheNeededSizeAndSeeksFindKeyFrames) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 30, 10);
    std::string file = write_file(dir, v, {});
    CMP4Read r;
    ASSERT_EQ(r.Open(file.c_str()), 0);
    uint8_t small[10];
    uint32_t size, duration;
    int needed = r.ReadVideoFrame(small, sizeof small, &size, &duration);
    EXPECT_EQ((size_t)needed, length_prefixed(v.frames[0].bytes).size());
    EXPECT_EQ(size, 0u);
    int index = 0, count = 0;
    ASSERT_EQ(r.GetPosition(0, &index, &count), 0);
    EXPECT_EQ(index, -1);  // nothing read yet
    EXPECT_EQ(count, 30);
    EXPECT_EQ(r.GetPosition(5, &index, &count), -1);

    std::vector<uint8_t> buf(1 << 20);
    ASSERT_EQ(r.SeekToSample(13), 0);
    ASSERT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + size), length_prefixed(v.frames[13].bytes));
    ASSERT_EQ(r.NextKeyFrame(), 0);  // from sample 13 on: the key frame at 20
    ASSERT_EQ(r.GetPosition(0, &index, &count), 0);
    EXPECT_EQ(index, 19);
    ASSERT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
    ASSERT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
    ASSERT_EQ(r.PrevKeyFrame(), 0);  // back to 20
    ASSERT_EQ(r.GetPosition(0, &index, &count), 0);
    EXPECT_EQ(index, 19);
    EXPECT_EQ(r.SeekToSample(30), -1);
}

TEST(Reader, RefusesFilesOutsideItsLayout) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 5);
    std::string good = write_file(dir, v, {});
    std::vector<uint8_t> bytes = read_file(good);
    auto write = [&](const std::vector<uint8_t> &b) {
        std::string p = dir.file("bad.mp4");
        FILE *f = fopen(p.c_str(), "wb");
        if (!b.empty()) fwrite(b.data(), 1, b.size(), f);
        fclose(f);
        return p;
    };
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});                                                // empty
    bad.push_back(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));  // cut short
    std::vector<uint8_t> grown = bytes;
    grown.push_back(0);
    bad.push_back(grown);  // a byte past the last box
    std::vector<uint8_t> tiny = bytes;
    tiny[3] = 4;  // ftyp of size 4
    bad.push_back(tiny);
    CMP4Read r;
    for (size_t i = 0; i < bad.size(); i++) EXPECT_EQ(r.Open(write(bad[i]).c_str()), -1) << i;
    EXPECT_EQ(r.Open("/no/such/file.mp4"), -1);
    EXPECT_EQ(r.Open(""), -1);

    // A file of three tracks.
    ASSERT_EQ(r.Open(good.c_str()), 0);
    CMP4Read_atom *moov = r.FindAtom(nullptr, "moov");
    CMP4Read_atom *trak = r.FindAtom(nullptr, "moov.trak");
    ASSERT_TRUE(moov && trak);
    std::vector<uint8_t> three(bytes.begin(), bytes.begin() + moov->m_start);
    std::vector<uint8_t> box(bytes.begin() + moov->m_start, bytes.begin() + moov->m_end);
    std::vector<uint8_t> t(bytes.begin() + trak->m_start, bytes.begin() + trak->m_end);
    box.insert(box.end(), t.begin(), t.end());
    box.insert(box.end(), t.begin(), t.end());
    uint32_t n = (uint32_t)box.size();
    box[0] = (uint8_t)(n >> 24), box[1] = (uint8_t)(n >> 16), box[2] = (uint8_t)(n >> 8), box[3] = (uint8_t)n;
    three.insert(three.end(), box.begin(), box.end());
    r.Close();
    EXPECT_EQ(r.Open(write(three).c_str()), -1);
}

TEST(Reader, FindAtomRefusesLongAndMalformedPaths) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 3);
    std::string file = write_file(dir, v, {});
    CMP4Read r;
    ASSERT_EQ(r.Open(file.c_str()), 0);
    EXPECT_NE(r.FindAtom(nullptr, "moov.trak[0].mdia.minf.stbl.stsd.avc1.avcC"), nullptr);
    EXPECT_EQ(r.FindAtom(nullptr, "moov.trak[1].mdia"), nullptr);  // no audio samples: one track
    EXPECT_EQ(r.FindAtom(nullptr, "moov.tra"), nullptr);
    EXPECT_EQ(r.FindAtom(nullptr, "moov.trak[0"), nullptr);
    std::string longPath = "moov";
    while (longPath.size() <= 1024) longPath += ".trak";
    EXPECT_EQ(r.FindAtom(nullptr, longPath.c_str()), nullptr);
}

}  // namespace
