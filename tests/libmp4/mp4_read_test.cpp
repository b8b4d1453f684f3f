// The reader over files of the writer, and over files it must refuse.
#include <gtest/gtest.h>

#include "log_catcher.h"
#include "mp4_common.h"
#include "mp4_read.h"
#include "mp4_test_util.h"
#include "mp4_write.h"

using namespace mp4_test;
using media_test::read_file;
using media_test::write_bytes;
using media_test::TempDir;

namespace {

// A frame as stored: every start code replaced by the unit's 4-byte length.
std::vector<uint8_t> length_prefixed(const std::vector<uint8_t> &au) {
    std::vector<uint8_t> out;
    for (auto [code, end] : nal_units(au)) {
        // code is the index of a 4-byte start code and end lies one past the unit: with code 0 and
        // end 14 the length is 10, stored as 00 00 00 0A.
        uint32_t n = (uint32_t)(end - code - 4);
        out.insert(out.end(), {(uint8_t)(n >> 24), (uint8_t)(n >> 16), (uint8_t)(n >> 8), (uint8_t)n});
        out.insert(out.end(), au.begin() + (long)code + 4, au.begin() + (long)end);
    }
    return out;
}

std::string write_file(const TempDir &dir, const Source &v, const std::vector<uint8_t> &audio) {
    // The name is fixed, so a second call with the same folder replaces the earlier file. Callers
    // must be done reading that one.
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
        // One picture lasts 90000 / 25 = 3600 ticks, so 30 pictures give 108000.
        EXPECT_EQ(vi.duration, 30u * 3600);
        EXPECT_DOUBLE_EQ(vi.frameRate, 25.0);
        std::vector<uint8_t> buf(1 << 20);
        uint32_t size, duration;
        for (size_t i = 0; i < v.frames.size(); i++) {
            ASSERT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
            EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + size), length_prefixed(v.frames[i].bytes)) << i;
            EXPECT_EQ(duration, 3600u);
        }
        // The end of a track is no error: the call returns 0 and only the size of 0 tells. A loop
        // that looked at the result alone would never stop.
        EXPECT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
        EXPECT_EQ(size, 0u);  // end of the track
        std::vector<uint8_t> back;
        while (r.ReadAudioFrame(buf.data(), (uint32_t)buf.size(), &size, &duration) == 0 && size)
            back.insert(back.end(), buf.begin(), buf.begin() + size);
        // Compares only as many bytes as were read, so even an empty result would pass. The size
        // check below is what proves that nothing was lost.
        EXPECT_EQ(back, std::vector<uint8_t>(audio.begin(), audio.begin() + (long)back.size()));
        // G.711 takes 8 bytes per millisecond, so the 40 ms of one picture are 320 bytes and 30
        // pictures make 9600, the whole 1.2 seconds.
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
    // A positive result is the buffer size the frame needs. Nothing is delivered and the position
    // does not move, so the caller can retry with a larger buffer.
    int needed = r.ReadVideoFrame(small, sizeof small, &size, &duration);
    EXPECT_EQ((size_t)needed, length_prefixed(v.frames[0].bytes).size());
    EXPECT_EQ(size, 0u);
    int index = 0, count = 0;
    ASSERT_EQ(r.GetPosition(0, &index, &count), 0);
    EXPECT_EQ(index, -1);  // nothing read yet
    EXPECT_EQ(count, 30);
    EXPECT_EQ(r.GetPosition(5, &index, &count), -1);

    std::vector<uint8_t> buf(1 << 20);
    // Sample numbers count from 0, and the next read delivers the sample sought, here 13.
    ASSERT_EQ(r.SeekToSample(13), 0);
    ASSERT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + size), length_prefixed(v.frames[13].bytes));
    ASSERT_EQ(r.NextKeyFrame(), 0);  // from sample 13 on: the key frame at 20
    ASSERT_EQ(r.GetPosition(0, &index, &count), 0);
    // The position names the sample last read, so 19 means that key frame 20 comes next.
    EXPECT_EQ(index, 19);
    // These two reads deliver 20 and 21 and leave the read position at 22. The backward search
    // starts two behind it, at 20, which is a key frame itself and is therefore found.
    ASSERT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
    ASSERT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
    ASSERT_EQ(r.PrevKeyFrame(), 0);  // back to 20
    ASSERT_EQ(r.GetPosition(0, &index, &count), 0);
    EXPECT_EQ(index, 19);
    // With 30 samples the last valid number is 29.
    EXPECT_EQ(r.SeekToSample(30), -1);
}

TEST(Reader, RefusesFilesOutsideItsLayout) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 5);
    std::string good = write_file(dir, v, {});
    std::vector<uint8_t> bytes = read_file(good);
    // Every call overwrites the same file, so the returned path must be opened before the next
    // call.
    auto write = [&](const std::vector<uint8_t> &b) {
        std::string p = dir.file("bad.mp4");
        write_bytes(p, b);
        return p;
    };
    std::vector<std::vector<uint8_t>> bad;
    bad.push_back({});                                                // empty
    bad.push_back(std::vector<uint8_t>(bytes.begin(), bytes.end() - 1));  // cut short
    std::vector<uint8_t> grown = bytes;
    grown.push_back(0);
    bad.push_back(grown);  // a byte past the last box
    std::vector<uint8_t> tiny = bytes;
    // Byte 3 is the low byte of the first box's big-endian size. A box header alone takes 8 bytes,
    // so a size of 4 cannot be right.
    tiny[3] = 4;  // ftyp of size 4
    bad.push_back(tiny);
    CMP4Read r;
    // One reader is used for all attempts. The good file opened after them shows that a refused
    // file does not spoil it.
    for (size_t i = 0; i < bad.size(); i++) EXPECT_EQ(r.Open(write(bad[i]).c_str()), -1) << i;
    EXPECT_EQ(r.Open("/no/such/file.mp4"), -1);
    EXPECT_EQ(r.Open(""), -1);

    // A file of three tracks.
    ASSERT_EQ(r.Open(good.c_str()), 0);
    CMP4Read_atom *moov = r.FindAtom(nullptr, "moov");
    CMP4Read_atom *trak = r.FindAtom(nullptr, "moov.trak");
    ASSERT_TRUE(moov && trak);
    // Everything before moov is kept unchanged, so data stored there keeps its offset in the file.
    std::vector<uint8_t> three(bytes.begin(), bytes.begin() + moov->m_start);
    std::vector<uint8_t> box(bytes.begin() + moov->m_start, bytes.begin() + moov->m_end);
    std::vector<uint8_t> t(bytes.begin() + trak->m_start, bytes.begin() + trak->m_end);
    // The copy is added twice behind moov's last child, which together with the original makes
    // three tracks.
    box.insert(box.end(), t.begin(), t.end());
    box.insert(box.end(), t.begin(), t.end());
    uint32_t n = (uint32_t)box.size();
    // moov has grown by two tracks, so its own size must follow. Otherwise the file would be
    // refused for a wrong box size and the track count would go untested.
    box[0] = (uint8_t)(n >> 24), box[1] = (uint8_t)(n >> 16), box[2] = (uint8_t)(n >> 8), box[3] = (uint8_t)n;
    three.insert(three.end(), box.begin(), box.end());
    r.Close();
    EXPECT_EQ(r.Open(write(three).c_str()), -1);
}

// Key frames at 0, 10 and 20 of 30 pictures; the search starts one sample behind the
// read position (the sample last read), the backward search two behind.
TEST(Reader, KeyFrameSearchesFromTheReadPosition) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 30, 10);
    std::string file = write_file(dir, v, {});
    std::vector<uint8_t> bytes = read_file(file);
    std::string reversed = dir.file("reversed.mp4");
    {
        // The same file with its sync sample list written backwards: the same key frames.
        CMP4Read r;
        ASSERT_EQ(r.Open(file.c_str()), 0);
        CMP4Read_atom *stss = r.FindAtom(nullptr, "moov.trak[0].mdia.minf.stbl.stss");
        ASSERT_TRUE(stss);
        // The box starts with 8 bytes of header and 4 of version and flags; the entry count
        // follows at 12 and the first 4-byte sample number at 16.
        uint32_t numbers = stss->m_start + 16, count = libmp4_be32(bytes.data() + stss->m_start + 12);
        ASSERT_EQ(count, 3u);
        std::vector<uint8_t> first(bytes.begin() + numbers, bytes.begin() + numbers + 4);
        // Swapping the first and third of three entries reverses the list: the stored numbers
        // count from 1, so 1, 11, 21 become 21, 11, 1. A search that trusted the stored order
        // would now give other results.
        std::copy(bytes.begin() + numbers + 8, bytes.begin() + numbers + 12, bytes.begin() + numbers);
        std::copy(first.begin(), first.end(), bytes.begin() + numbers + 8);
        write_bytes(reversed, bytes);
    }
    struct Case {
        uint32_t seekTo;
        bool forward;
        int result, index;  // index: the position afterwards (sample last read)
    };
    // Seeking to 11 and searching forward starts at 10, a key frame, so 10 is read next and the
    // index is 9. Seeking to 11 and searching backward starts at 9 and finds 0, index -1. From 1
    // there is no sample two behind, so the search fails and the position stays.
    const Case cases[] = {
        {0, true, 0, -1},    {1, true, 0, -1},   {11, true, 0, 9},  {10, true, 0, 9},
        {21, true, 0, 19},   {22, false, 0, 19}, {12, false, 0, 9}, {11, false, 0, -1},
        {29, false, 0, 19},  {1, false, -1, 0},
    };
    for (const std::string &path : {file, reversed}) {
        for (const Case &c : cases) {
            // A new reader for each case keeps the position of the previous one out of the result.
            CMP4Read r;
            ASSERT_EQ(r.Open(path.c_str()), 0);
            ASSERT_EQ(r.SeekToSample(c.seekTo), 0);
            EXPECT_EQ(c.forward ? r.NextKeyFrame() : r.PrevKeyFrame(), c.result) << path << " " << c.seekTo;
            int index = 0, count = 0;
            ASSERT_EQ(r.GetPosition(0, &index, &count), 0);
            EXPECT_EQ(index, c.index) << path << " " << c.seekTo << (c.forward ? " next" : " prev");
        }
    }
    CMP4Read r;
    ASSERT_EQ(r.Open(file.c_str()), 0);
    ASSERT_EQ(r.SeekToSample(29), 0);
    uint32_t size, duration;
    std::vector<uint8_t> buf(1 << 20);
    // After this read the search starts at 29, the last sample, with no key frame from there on.
    ASSERT_EQ(r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration), 0);
    EXPECT_EQ(r.NextKeyFrame(), -1);  // no key frame after 20
}

// A sample count that the file or the other tables cannot hold is refused at the open,
// before any walk over the samples can start.
TEST(Reader, RefusesSampleCountsTheFileCannotHold) {
    CMP4Read r;
    EXPECT_EQ(r.Open(LIBMP4_TEST_DATA_DIR "/stsz-huge-count.mp4"), -1);

    TempDir dir;
    Source v = make_video(dir, Video::H264, 5);
    // The audio becomes the second track, addressed as trak[1] below.
    std::string good = write_file(dir, v, make_g711(dir, false, 0.2));
    std::vector<uint8_t> bytes = read_file(good);
    ASSERT_EQ(r.Open(good.c_str()), 0);
    // The audio track: all samples of one size, one sample per chunk.
    CMP4Read_atom *stsz = r.FindAtom(nullptr, "moov.trak[1].mdia.minf.stbl.stsz");
    CMP4Read_atom *stts = r.FindAtom(nullptr, "moov.trak[1].mdia.minf.stbl.stts");
    ASSERT_TRUE(stsz && stts);
    // In stsz the common sample size stands at 12 and the sample count at 16. In stts the number
    // of runs stands at 12, and the first run begins at 16 with its own sample count.
    uint32_t countAt = stsz->m_start + 16, runsAt = stts->m_start + 12;
    uint32_t count = libmp4_be32(bytes.data() + countAt);
    ASSERT_EQ(libmp4_be32(bytes.data() + runsAt), 1u);  // one run of equal deltas
    uint32_t runCountAt = stts->m_start + 16;
    r.Close();
    // Overwrites four bytes in place, high byte first, so all box sizes and offsets remain correct
    // and only the count is wrong.
    auto put32 = [](std::vector<uint8_t> &b, uint32_t at, uint32_t value) {
        b[at] = (uint8_t)(value >> 24), b[at + 1] = (uint8_t)(value >> 16), b[at + 2] = (uint8_t)(value >> 8), b[at + 3] = (uint8_t)value;
    };
    struct Case {
        const char *name;
        uint32_t sampleCount, runCount;
    };
    // Each case leaves one reason for refusal. The first puts the same huge count into both
    // tables, so they agree with each other. The second has one sample more than stts gives a time
    // for. The third raises both counts by one, so only the chunks run short.
    const Case cases[] = {
        {"more bytes than the file", 0xFFFFFF00u, 0xFFFFFF00u},
        {"samples without a time", count + 1, count},
        {"samples without a chunk", count + 1, count + 1},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> b = bytes;
        put32(b, countAt, c.sampleCount);
        put32(b, runCountAt, c.runCount);
        std::string p = dir.file("count.mp4");
        write_bytes(p, b);
        EXPECT_EQ(r.Open(p.c_str()), -1) << c.name;
    }
}

// The library writes nothing to the console by itself: its messages and failed checks go
// to the program's log, where the program decides what reaches the terminal.
TEST(Reader, MessagesGoToTheLogAndNeverToTheConsole) {
    vs::test::LogCatcher log("libmp4-test");
    ASSERT_TRUE(log.ok());
    TempDir dir;
    Source v = make_video(dir, Video::H264, 3);
    // Capturing starts after the source video is made, so only output of the writer and the reader
    // counts.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::string file = write_file(dir, v, {});
    CMP4Read r;
    EXPECT_EQ(r.Open(LIBMP4_TEST_DATA_DIR "/stsz-huge-count.mp4"), -1);
    ASSERT_EQ(r.Open(file.c_str()), 0);
    EXPECT_EQ(r.FindAtom(nullptr, "moov.tra"), nullptr);  // a failed check
    r.DumpAtoms();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // One line is expected from each source: the writer's close, the refused open, the failed
    // check and the atom dump. In the dump stsd has five bars for its ancestors moov, trak, mdia,
    // minf and stbl.
    EXPECT_TRUE(log.wait_contains("int CMP4Write::Close()"));
    EXPECT_TRUE(log.wait_contains("invalid mp4 file"));
    EXPECT_TRUE(log.wait_contains("Assertion failed in libmp4/mp4_read_atoms.cpp on line"));
    EXPECT_TRUE(log.wait_contains("|   |   |   |   |   stsd"));
}

TEST(Reader, FindAtomRefusesLongAndMalformedPaths) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 3);
    std::string file = write_file(dir, v, {});
    CMP4Read r;
    ASSERT_EQ(r.Open(file.c_str()), 0);
    EXPECT_NE(r.FindAtom(nullptr, "moov.trak[0].mdia.minf.stbl.stsd.avc1.avcC"), nullptr);
    EXPECT_EQ(r.FindAtom(nullptr, "moov.trak[1].mdia"), nullptr);  // no audio samples: one track
    // Names must match in full: the beginning of "trak" does not find it.
    EXPECT_EQ(r.FindAtom(nullptr, "moov.tra"), nullptr);
    EXPECT_EQ(r.FindAtom(nullptr, "moov.trak[0"), nullptr);
    // Grows by five characters a turn until it is longer than 1024: 4 + 205 * 5 = 1029.
    std::string longPath = "moov";
    while (longPath.size() <= 1024) longPath += ".trak";
    EXPECT_EQ(r.FindAtom(nullptr, longPath.c_str()), nullptr);
}

}  // namespace
