// A recording cut off before Close (process killed, disk full) is repaired and then
// opens with every whole sample, its codecs and its timing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "mp4_common.h"
#include "mp4_read.h"
#include "mp4_repair.h"
#include "mp4_test_util.h"
#include "mp4_write.h"

using namespace mp4_test;
using media_test::read_file;
using media_test::TempDir;

namespace {

// Runs body in a child process; returns the child's wait status.
int in_child(const std::function<void()> &body) {
    // Output still buffered at the fork would be copied into the child and could then be printed
    // twice.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        body();
        // The child must not return into the test runner, and _exit also skips exit handlers and
        // the flushing of inherited buffers. Status 0 means that body returned.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

std::string marker_of(const std::string &file) {
    std::vector<uint8_t> b = read_file(file);
    // at is the size of the first box plus 4, which skips the size field of the second box: with a
    // 32-byte ftyp the four letters are read at offsets 36 to 39. A file shorter than 4 bytes
    // leaves at as 0 and gives "".
    uint32_t at = b.size() >= 4 ? libmp4_be32(b.data()) + 4 : 0;  // behind the ftyp
    return at >= 4 && b.size() >= at + 4 ? std::string(b.begin() + at, b.begin() + at + 4) : "";
}

int state_of(const std::string &file) {
    CMP4Repair r;
    return r.Open(file.c_str()) == 0 ? r.GetState() : -2;
}

// Every video sample's duration as the reader gives it.
std::vector<uint32_t> video_durations(const std::string &file) {
    CMP4Read r;
    std::vector<uint32_t> d;
    if (r.Open(file.c_str()) != 0) return d;
    std::vector<uint8_t> buf(1 << 20);
    // Reading stops at a non-zero result or a size of 0, so a track that breaks off early shows up
    // as a shorter vector.
    uint32_t size, duration;
    while (r.ReadVideoFrame(buf.data(), (uint32_t)buf.size(), &size, &duration) == 0 && size) d.push_back(duration);
    return d;
}

struct KillCase {
    const char *name;
    Video codec;
    int audio;
};

class RepairAfterKill : public ::testing::TestWithParam<KillCase> {};

TEST_P(RepairAfterKill, RebuildsEveryWholeSampleWithItsCodecs) {
    const KillCase &c = GetParam();
    TempDir dir;
    Source v = make_video(dir, c.codec, 40);
    // 40 pictures at 25 fps last 1.6 s, so both tracks end together.
    std::vector<uint8_t> audio = make_g711(dir, c.audio == 8, 1.6);
    std::string cut = dir.file("cut.mp4"), clean = dir.file("clean.mp4");
    // The same recording runs twice, once killed and once closed; the closed file is the reference
    // for durations and key frames below. Failures leave with status 1, which the parent tells
    // apart from the signal.
    auto record = [&](const std::string &file, bool close) {
        CMP4Write w;
        if (w.Open(file.c_str(), MP4_OPEN_FLUSH) != 0 || w.AddVideoTrak(96, 320, 240, v.text.c_str()) != 0 ||
            w.AddAudioTrak(c.audio) != 0 || write_av(w, v, audio) != 0)
            _exit(1);
        if (close) {
            if (w.Close() != 0) _exit(1);
            return;
        }
        // SIGKILL cannot be caught, so neither Close nor a destructor runs and data still buffered
        // in the process is lost.
        kill(getpid(), SIGKILL);  // cut off before the index is written
    };
    int status = in_child([&] { record(cut, false); });
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_EQ(in_child([&] { record(clean, true); }), 0);

    EXPECT_NE(decode_errors(cut), "");  // unreadable before the repair
    EXPECT_EQ(marker_of(cut), "VEXX");
    CMP4Repair repair;
    ASSERT_EQ(repair.Open(cut.c_str()), 0);
    ASSERT_EQ(repair.GetState(), MP4_REPAIR_UNFINISHED);
    ASSERT_EQ(repair.Repair(), 0);
    repair.Close();
    EXPECT_EQ(state_of(cut), MP4_REPAIR_REPAIRED);

    EXPECT_EQ(decode_errors(cut), "");
    EXPECT_EQ(probe(cut, "v", "codec_name"), probe(clean, "v", "codec_name"));
    EXPECT_EQ(probe(cut, "a", "codec_name"), c.audio == 8 ? "pcm_alaw" : "pcm_mulaw");
    EXPECT_EQ(probe(cut, "v", "nb_frames"), "40");
    EXPECT_EQ(probe(cut, "v", "duration"), probe(clean, "v", "duration"));
    EXPECT_EQ(probe(cut, "a", "duration"), probe(clean, "a", "duration"));
    // Compared with the source stream itself, so a wrong sample offset or size in the rebuilt
    // index would change the hashes.
    EXPECT_EQ(video_md5s(cut), video_md5s(v.path));
    EXPECT_EQ(video_durations(cut), video_durations(clean));  // not shifted by one sample
    EXPECT_EQ(key_packets(cut), key_packets(clean));
}

INSTANTIATE_TEST_SUITE_P(Codecs, RepairAfterKill,
                         ::testing::Values(KillCase{"H264_alaw", Video::H264, 8}, KillCase{"H265_ulaw", Video::H265, 0}),
                         [](const ::testing::TestParamInfo<KillCase> &i) { return std::string(i.param.name); });

TEST(Repair, KeepsOnlyWholeSamplesOfAFileCutInsideASample) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 30);
    std::string file = dir.file("cut.mp4");
    // The low seven bits of a wait status hold the signal that ended the child.
    ASSERT_EQ(in_child([&] {
                  CMP4Write w;
                  w.Open(file.c_str(), MP4_OPEN_FLUSH);
                  w.AddVideoTrak(96, 320, 240, v.text.c_str());
                  write_av(w, v, {});
                  kill(getpid(), SIGKILL);
              }) & 0x7F, SIGKILL);
    std::vector<uint8_t> bytes = read_file(file);
    // There is no audio track, so the end of the file belongs to the last picture.
    ASSERT_TRUE(truncate(file.c_str(), (off_t)(bytes.size() - 100)) == 0);  // the last sample loses its end
    CMP4Repair repair;
    ASSERT_EQ(repair.Open(file.c_str()), 0);
    ASSERT_EQ(repair.Repair(), 0);
    repair.Close();
    EXPECT_EQ(probe(file, "v", "nb_frames"), "29");
    EXPECT_EQ(decode_errors(file), "");
    std::vector<std::string> src = video_md5s(v.path);
    // The stream has no B-frames, so the last sample is also the last picture shown and the 29
    // before it decode without it.
    src.pop_back();
    EXPECT_EQ(video_md5s(file), src);
}

// Writes fail once the file reaches its size limit (as on a full disk).
TEST(Repair, CloseOnAFullDiskFailsAndLeavesTheFileRepairable) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 30);
    std::vector<uint8_t> audio = make_g711(dir, false, 1.2);
    std::string clean = dir.file("clean.mp4"), full = dir.file("full.mp4");
    // Same input and flags as the limited runs, so the place of moov here tells where their frames
    // end.
    ASSERT_EQ(write_closed(clean, v, audio, MP4_OPEN_REPAIRABLE), 0);
    CMP4Read r;
    ASSERT_EQ(r.Open(clean.c_str()), 0);
    uint32_t moov = r.FindAtom(nullptr, "moov")->m_start;
    r.Close();

    struct Limit { const char *name; uint32_t bytes; bool framesFit; };
    // With moov at 200000, for example, the limits are 200050, which holds the frames but cuts the
    // index, and 100000, which runs out among the frames.
    const Limit limits[] = {{"index does not fit", moov + 50, true}, {"frames do not fit", moov / 2, false}};
    for (const Limit &l : limits) {
        SCOPED_TRACE(l.name);
        int status = in_child([&] {
            // SIGXFSZ would end the process at the limit; ignored, it lets the write fail with an
            // error as a full disk does. The limit stays with the process, hence the child.
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim = {l.bytes, l.bytes};
            setrlimit(RLIMIT_FSIZE, &lim);
            CMP4Write w;
            w.Open(full.c_str(), MP4_OPEN_REPAIRABLE);
            w.AddVideoTrak(96, 320, 240, v.text.c_str());
            w.AddAudioTrak(0);
            int written = write_av(w, v, audio);
            // Each exit code names the step that went wrong; 0 is left for a Close that returns
            // -1.
            if ((written == 0) != l.framesFit) _exit(2);
            // After a failed write every later one fails too, audio included.
            if (!l.framesFit && w.WriteFrame(0, audio.data(), 160, 100000) != -1) _exit(3);
            _exit(w.Close() == -1 ? 0 : 4);
        });
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(marker_of(full), "VEXX");
        CMP4Repair repair;
        ASSERT_EQ(repair.Open(full.c_str()), 0);
        EXPECT_EQ(repair.GetState(), MP4_REPAIR_UNFINISHED);
        ASSERT_EQ(repair.Repair(), 0);
        repair.Close();
        EXPECT_EQ(decode_errors(full), "");
        // When frames are cut off, the number that survives depends on their sizes, so that case
        // is held to an error-free decode alone.
        if (l.framesFit) {
            EXPECT_EQ(probe(full, "v", "nb_frames"), "30");
            EXPECT_EQ(video_md5s(full), video_md5s(clean));
        }
    }
}

TEST(Repair, ScanNamesTheStateOfAFile) {
    TempDir dir;
    Source v = make_video(dir, Video::H264, 5);
    std::string file = dir.file("ok.mp4");
    ASSERT_EQ(write_closed(file, v, {}, MP4_OPEN_REPAIRABLE, -1), 0);
    EXPECT_EQ(state_of(file), MP4_REPAIR_CLEAN);
    CMP4Repair repair;
    ASSERT_EQ(repair.Open(file.c_str()), 0);
    EXPECT_EQ(repair.Repair(), -1);  // nothing to do for a clean file
    EXPECT_EQ(repair.Open(file.c_str()), -1);  // already open
    repair.Close();

    std::string plain = dir.file("plain.mp4");
    ASSERT_EQ(write_closed(plain, v, {}, 0, -1), 0);
    EXPECT_EQ(state_of(plain), MP4_REPAIR_UNUSABLE);  // no marker box
    EXPECT_EQ(state_of(v.path), MP4_REPAIR_UNUSABLE);  // not an MP4 file
    EXPECT_EQ(state_of(dir.file("missing.mp4")), -2);
}

}  // namespace
