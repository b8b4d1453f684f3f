// The recorder over rings fed like a camera session feeds them, judged by ffprobe.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "g711.h"
#include "log_catcher.h"
#include "media_tools.h"
#include "media_types.h"
#include "mp4_repair.h"
#include "mp4_test_util.h"
#include "shm_buf.h"
#include "thread_names.h"
#include "vs_disk_space.h"
#include "vs_rec.h"

using namespace mp4_test;
using media_test::read_file;
using media_test::TempDir;
using media_test::wait_until;

namespace {

struct Codes {
    std::mutex m;
    std::vector<int> codes;
    static void on(void *user, void *, int code) {
        Codes *c = static_cast<Codes *>(user);
        std::lock_guard<std::mutex> g(c->m);
        c->codes.push_back(code);
    }
    std::vector<int> get() {
        std::lock_guard<std::mutex> g(m);
        return codes;
    }
};

int pictures_written(tRecordMng *h) {
    int written = -1;
    vs_rec_get_picture_counts(h, &written, nullptr);
    return written;
}

// A camera's rings: video with its size and parameter sets, G.711 audio. Both hold every
// frame a test writes, so a recording never loses one unless the test makes it.
struct Rings {
    explicit Rings(int videoSize = 8 << 20) : video(shm_buf_create(videoSize)) {}
    shm_buf_t *video;
    shm_buf_t *audio = shm_buf_create(256 << 10);
    ~Rings() {
        shm_buf_destroy(video);
        shm_buf_destroy(audio);
    }
    void describe(const Source &v, int audioType) {
        bool hevc = v.codec == Video::H265;
        shm_buf_set_video_info(video, hevc ? MEDIA_TYPE_H265 : MEDIA_TYPE_H264, 0, 25, 320, 240);
        std::vector<uint8_t> sets[3];
        const std::vector<uint8_t> &au = v.frames.at(0).bytes;
        for (auto [code, end] : nal_units(au)) {  // the first unit's VPS, SPS and PPS, start codes kept
            int type = hevc ? (au[code + 4] >> 1) & 0x3F : au[code + 4] & 0x1F;
            int slot = hevc ? type - 32 : type - 6;
            if (slot >= 0 && slot <= 2 && (hevc || slot > 0)) sets[slot].assign(au.begin() + (long)code, au.begin() + (long)end);
        }
        shm_buf_set_vpsspspps(video, 1, sets[0].data(), (int)sets[0].size(), sets[1].data(), (int)sets[1].size(),
                              sets[2].data(), (int)sets[2].size());
        shm_buf_set_audio_info(audio, audioType, 8000, 16);
    }
    // Pictures at 25 fps from stream time t0 and 320-byte audio frames (40 ms) at the same
    // times. With a recording, each picture is written only once the recording has taken
    // the one before, as a live camera's pictures come one after another.
    void feed(const Source &v, const std::vector<uint8_t> &g711, double t0, tRecordMng *recording, size_t from = 0,
              size_t to = SIZE_MAX) {
        int before = recording ? pictures_written(recording) : 0;
        for (size_t i = from; i < v.frames.size() && i < to; i++) {
            double t = t0 + 0.04 * (double)i;
            const std::vector<uint8_t> &f = v.frames[i].bytes;
            shm_buf_write(video, f.data(), (int)f.size(), v.frames[i].key ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO, t);
            if ((i + 1) * 320 <= g711.size()) shm_buf_write(audio, g711.data() + i * 320, 320, SHM_FRAME_AUDIO, t);
            int expect = before + (int)(i - from) + 1;
            if (recording) {
                ASSERT_TRUE(wait_until([&] { return pictures_written(recording) >= expect; })) << i;
            }
        }
    }
};

class Recorder : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(vs_rec_init(), 0); }
    void TearDown() override {
        vs_rec_uninit();
        vs_disk_free_set_override(-1);
    }
    // Stops and waits until the recorder's threads have closed the file. Everything written
    // into the rings before the stop is in the file: the writers' notices reach the
    // recording's thread ahead of the close.
    void stop(tRecordMng *h) {
        ASSERT_EQ(vs_stop_record_mp4(h), 0);
        vs_rec_uninit();
        ASSERT_EQ(vs_rec_init(), 0);
    }
    TempDir dir;
};

TEST_F(Recorder, RecordsVideoAndAlawAudioInStep) {
    for (Video codec : {Video::H264, Video::H265}) {
        Source v = make_video(dir, codec, 50, 25);
        std::vector<uint8_t> alaw = make_g711(dir, true, 2.0);
        Rings rings;
        rings.describe(v, MEDIA_TYPE_G711A);
        std::string file = dir.file("rec.mp4");
        tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, rings.audio, nullptr);
        ASSERT_NE(h, nullptr);
        rings.feed(v, alaw, 1000.0, h);
        stop(h);

        EXPECT_EQ(decode_errors(file), "");
        EXPECT_EQ(probe(file, "v", "codec_name"), codec == Video::H264 ? "h264" : "hevc");
        EXPECT_EQ(probe(file, "a", "codec_name"), "pcm_mulaw");  // A-law is stored as u-law
        EXPECT_EQ(video_md5s(file), video_md5s(v.path));
        // One origin: audio and video begin together and last as long.
        EXPECT_EQ(probe(file, "a", "start_time"), "0.000000");
        double vd = std::stod(probe(file, "v", "duration")), ad = std::stod(probe(file, "a", "duration"));
        EXPECT_NEAR(vd, 2.0, 0.01);
        EXPECT_NEAR(ad, 2.0, 0.05);
        // The audio bytes are the A-law source converted.
        std::string pcm = media_test::run(vs::test::ffmpeg_command("-i '" + file + "'", "-map 0:a -c copy -f mulaw -") +
                                          " 2>/dev/null");
        ASSERT_GE(pcm.size(), 320u);
        std::vector<uint8_t> expect;
        for (uint8_t b : alaw) expect.push_back(g711_alaw_to_ulaw(b));
        EXPECT_EQ(std::vector<uint8_t>(pcm.begin(), pcm.end()), std::vector<uint8_t>(expect.begin(), expect.begin() + (long)pcm.size()));
        EXPECT_EQ(pcm.size(), expect.size());
    }
}

TEST_F(Recorder, AudioThatBeginsAfterTheFirstPictureIsPrecededBySilence) {
    Source v = make_video(dir, Video::H264, 50, 50);
    std::vector<uint8_t> ulaw = make_g711(dir, false, 2.0);
    Rings rings;
    rings.describe(v, MEDIA_TYPE_G711U);
    std::string file = dir.file("late.mp4");
    // The stream ran for a second before the recording started: video starts at the
    // last key frame (picture 0), audio at the newest frame.
    rings.feed(v, ulaw, 50.0, nullptr, 0, 25);
    tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, rings.audio, nullptr);
    ASSERT_NE(h, nullptr);
    ASSERT_TRUE(wait_until([&] { return pictures_written(h) == 25; }));  // from the key frame on
    rings.feed(v, ulaw, 50.0, h, 25);
    stop(h);
    EXPECT_EQ(decode_errors(file), "");
    EXPECT_NEAR(std::stod(probe(file, "a", "duration")), 2.0, 0.05);
    std::string pcm =
        media_test::run(vs::test::ffmpeg_command("-i '" + file + "'", "-map 0:a -c copy -f mulaw -") + " 2>/dev/null");
    ASSERT_EQ(pcm.size(), ulaw.size());
    // The tail is the source's, in its place.
    EXPECT_EQ(pcm.substr(pcm.size() - 3200), std::string(ulaw.end() - 3200, ulaw.end()));
}

TEST_F(Recorder, KilledRecordingIsRepairedWithItsAudio) {
    Source v = make_video(dir, Video::H265, 40, 20);
    std::vector<uint8_t> ulaw = make_g711(dir, false, 1.6);
    std::string file = dir.file("killed.mp4");
    vs_rec_uninit();  // the child starts its own threads: fork with none running
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        vs_rec_init();  // a recorder that is not started takes no recording
        Rings rings;
        rings.describe(v, MEDIA_TYPE_G711U);
        tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, rings.audio, nullptr);
        rings.feed(v, ulaw, 7.0, h);
        kill(getpid(), SIGKILL);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    CMP4Repair repair;
    ASSERT_EQ(repair.Open(file.c_str()), 0);
    ASSERT_EQ(repair.GetState(), MP4_REPAIR_UNFINISHED);
    ASSERT_EQ(repair.Repair(), 0);
    repair.Close();
    EXPECT_EQ(decode_errors(file), "");
    EXPECT_EQ(probe(file, "v", "codec_name"), "hevc");
    EXPECT_EQ(probe(file, "a", "codec_name"), "pcm_mulaw");
    std::vector<std::string> md5s = video_md5s(file), src = video_md5s(v.path);
    ASSERT_FALSE(md5s.empty());
    EXPECT_EQ(md5s, std::vector<std::string>(src.begin(), src.begin() + (long)md5s.size()));
    EXPECT_GE(md5s.size(), 30u);  // the buffered tail may be lost, the rest is kept
}

TEST_F(Recorder, ReportsItsCodes) {
    Source v = make_video(dir, Video::H264, 30, 10);
    Codes reset, full, badPath;
    std::vector<uint8_t> none;
    {
        SCOPED_TRACE("ring reset");
        Rings rings;
        rings.describe(v, MEDIA_TYPE_G711U);
        tRecordCallback cb = {Codes::on, &reset};
        std::string file = dir.file("reset.mp4");
        tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, nullptr, &cb);
        rings.feed(v, none, 1.0, h, 0, 20);
        shm_buf_reset(rings.video);
        EXPECT_TRUE(wait_until([&] { return !reset.get().empty(); }));
        EXPECT_EQ(reset.get(), std::vector<int>{RECORD_EVENT_RING_RESET});
        EXPECT_EQ(decode_errors(file), "");  // closed with its index
        stop(h);
    }
    {
        SCOPED_TRACE("disk full");
        vs_disk_free_set_override(2047.9);
        Rings rings;
        rings.describe(v, MEDIA_TYPE_G711U);
        tRecordCallback cb = {Codes::on, &full};
        std::string file = dir.file("full.mp4");
        tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, nullptr, &cb);
        rings.feed(v, none, 1.0, nullptr, 0, 5);
        EXPECT_TRUE(wait_until([&] { return !full.get().empty(); }));
        EXPECT_EQ(full.get(), std::vector<int>{RECORD_EVENT_DISK_FULL});
        EXPECT_TRUE(read_file(file).empty());  // nothing recorded: removed
        stop(h);
        vs_disk_free_set_override(-1);
    }
    {
        SCOPED_TRACE("file cannot be created");
        vs_disk_free_set_override(1e6);  // a missing folder has no volume to ask
        Rings rings;
        rings.describe(v, MEDIA_TYPE_G711U);
        tRecordCallback cb = {Codes::on, &badPath};
        tRecordMng *h = vs_start_record_mp4(dir.file("missing/dir.mp4").c_str(), rings.video, nullptr, &cb);
        rings.feed(v, none, 1.0, nullptr, 0, 3);
        EXPECT_TRUE(wait_until([&] { return !badPath.get().empty(); }));
        EXPECT_EQ(badPath.get(), std::vector<int>{RECORD_EVENT_NO_DATA});
        stop(h);
    }
}

TEST_F(Recorder, ClosesAtTheSizeLimit) {
    Rings rings;
    shm_buf_set_video_info(rings.video, MEDIA_TYPE_H264, 0, 25, 320, 240);
    const uint8_t sps[] = {0, 0, 0, 1, 0x67, 0x42, 0xC0, 0x1E, 0xDA}, pps[] = {0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
    shm_buf_set_spspps(rings.video, 1, sps, sizeof sps, pps, sizeof pps);
    Codes codes;
    tRecordCallback cb = {Codes::on, &codes};
    std::string file = dir.file("limit.mp4");
    tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, nullptr, &cb);
    std::vector<uint8_t> frame(1 << 20, 0x11);
    frame[3] = 1, frame[4] = 0x65;  // 00 00 00 01 65: an IDR slice of 1 MiB
    frame[0] = frame[1] = frame[2] = 0;
    // The ring holds 8 pictures of this size: each is written once the one before is taken.
    for (int i = 0; i < 140 && codes.get().empty(); i++) {
        shm_buf_write(rings.video, frame.data(), (int)frame.size(), SHM_FRAME_VIDEO_KEY, 1.0 + 0.04 * i);
        ASSERT_TRUE(wait_until([&] { return pictures_written(h) == i + 1 || !codes.get().empty(); })) << i;
    }
    EXPECT_TRUE(wait_until([&] { return !codes.get().empty(); }));
    EXPECT_EQ(codes.get(), std::vector<int>{RECORD_EVENT_FILE_LIMIT});
    EXPECT_EQ(probe(file, "v", "nb_frames"), "128");
    stop(h);
}

TEST_F(Recorder, RefusesAndCleansUp) {
    std::string longPath = dir.path + "/" + std::string(256, 'x') + ".mp4";
    Rings rings;
    EXPECT_EQ(vs_start_record_mp4(longPath.c_str(), rings.video, nullptr, nullptr), nullptr);
    EXPECT_EQ(vs_start_record_mp4(dir.file("x.mp4").c_str(), nullptr, nullptr, nullptr), nullptr);

    // Stopped before the stream was ready: no file, no code.
    Codes codes;
    tRecordCallback cb = {Codes::on, &codes};
    tRecordMng *h = vs_start_record_mp4(dir.file("never.mp4").c_str(), rings.video, nullptr, &cb);
    ASSERT_NE(h, nullptr);
    stop(h);
    EXPECT_TRUE(codes.get().empty());
    EXPECT_EQ(access(dir.file("never.mp4").c_str(), F_OK), -1);

    // Fewer than 10240 bytes of frames: the file is removed at the stop.
    Source v = make_video(dir, Video::H264, 2, 2);
    rings.describe(v, MEDIA_TYPE_G711U);
    h = vs_start_record_mp4(dir.file("small.mp4").c_str(), rings.video, nullptr, &cb);
    std::vector<uint8_t> none;
    rings.feed(v, none, 1.0, h);
    stop(h);
    EXPECT_EQ(access(dir.file("small.mp4").c_str(), F_OK), -1);
}

// The recorder's shutdown closes a recording still running before the rings it reads can go
// (the file complete, as at a stop); its holder's stop afterwards only frees the handle.
// A recorder that is not started takes no recording, since nothing could stop it.
TEST_F(Recorder, ItsShutdownClosesRunningRecordingsAndTheirStopThenFreesThem) {
    Source v = make_video(dir, Video::H264, 30, 10);
    std::vector<uint8_t> ulaw = make_g711(dir, false, 1.2);
    std::string file = dir.file("shutdown.mp4");
    tRecordMng *h = nullptr;
    {
        Rings rings;
        rings.describe(v, MEDIA_TYPE_G711U);
        h = vs_start_record_mp4(file.c_str(), rings.video, rings.audio, nullptr);
        ASSERT_NE(h, nullptr);
        rings.feed(v, ulaw, 1.0, h);
        EXPECT_EQ(vs_rec_uninit(), 0);
    }  // the rings are gone: the recording must not touch them any more
    EXPECT_EQ(decode_errors(file), "");
    EXPECT_EQ(video_md5s(file), video_md5s(v.path));
    EXPECT_EQ(probe(file, "a", "codec_name"), "pcm_mulaw");
    EXPECT_EQ(vs_stop_record_mp4(h), 0);
    EXPECT_EQ(vs_stop_record_mp4(h), -1);

    Rings rings;
    EXPECT_EQ(vs_start_record_mp4(dir.file("unstarted.mp4").c_str(), rings.video, nullptr, nullptr), nullptr);
    ASSERT_EQ(vs_rec_init(), 0);
    h = vs_start_record_mp4(dir.file("started.mp4").c_str(), rings.video, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    stop(h);
}

// The recorder's shutdown asked from inside a recording's callback: no thread of the
// recorder can end itself, so the shutdown is refused there and ends or forgets nothing;
// the shutdown from outside then leaves no thread of the recorder.
TEST_F(Recorder, ShutdownFromARecordingsCallbackIsRefusedAndLeavesNoThread) {
    Source v = make_video(dir, Video::H264, 30, 10);
    vs_disk_free_set_override(2047.9);  // the recording reports a full disk at once
    Rings rings;
    rings.describe(v, MEDIA_TYPE_G711U);
    struct Asked {
        std::atomic<int> result{1};
        std::atomic<bool> done{false};
    } asked;
    tRecordCallback cb = {[](void *user, void *, int) {
                              Asked *a = static_cast<Asked *>(user);
                              if (a->done.load()) return;
                              a->result = vs_rec_uninit();
                              a->done = true;
                          },
                          &asked};
    tRecordMng *h = vs_start_record_mp4(dir.file("own.mp4").c_str(), rings.video, nullptr, &cb);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> none;
    rings.feed(v, none, 1.0, nullptr, 0, 5);
    ASSERT_TRUE(wait_until([&] { return asked.done.load(); }));
    EXPECT_EQ(asked.result.load(), -1);
    EXPECT_EQ(vs_rec_uninit(), 0);
    EXPECT_EQ(threads_named("mp4 record"), 0);
    EXPECT_EQ(threads_named("vs_record"), 0);
    EXPECT_EQ(vs_stop_record_mp4(h), 0);
    ASSERT_EQ(vs_rec_init(), 0);
}

// A recording that never created its file must not remove one already at its path.
TEST_F(Recorder, StopBeforeTheStreamIsReadyLeavesAnExistingFileAlone) {
    std::string file = dir.file("earlier.mp4");
    FILE *f = fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("an earlier recording", f);
    fclose(f);
    Rings rings;
    tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    stop(h);
    EXPECT_EQ(read_file(file).size(), strlen("an earlier recording"));
}

// A stream that never gives what a file needs (its size, a codec the file can hold, its
// parameter sets) reports no data after the run of empty reads, as an empty ring does,
// and leaves no file. The run is counted in ticks, so the wait allows for a slow machine.
TEST_F(Recorder, AStreamThatNeverDescribesItselfReportsNoData) {
    struct Row {
        const char *name;
        std::function<void(shm_buf_t *)> describe;
    };
    const Row rows[] = {
        {"never described", [](shm_buf_t *) {}},
        {"MJPEG", [](shm_buf_t *v) { shm_buf_set_video_info(v, MEDIA_TYPE_MJPEG, 0, 25, 320, 240); }},
    };
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xD9};
    std::vector<std::unique_ptr<Rings>> rings;
    std::vector<std::unique_ptr<Codes>> codes;
    std::vector<tRecordMng *> recordings;
    for (const Row &row : rows) {
        rings.push_back(std::make_unique<Rings>());
        codes.push_back(std::make_unique<Codes>());
        row.describe(rings.back()->video);
        shm_buf_write(rings.back()->video, jpeg, sizeof jpeg, SHM_FRAME_VIDEO_KEY, 1.0);
        tRecordCallback cb = {Codes::on, codes.back().get()};
        recordings.push_back(vs_start_record_mp4(dir.file(std::string(row.name) + ".mp4").c_str(), rings.back()->video,
                                                 nullptr, &cb));
        ASSERT_NE(recordings.back(), nullptr) << row.name;
    }
    for (size_t i = 0; i < recordings.size(); i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_TRUE(wait_until([&] { return !codes[i]->get().empty(); }, std::chrono::seconds(30) + vs::test::kEventLimit));
        EXPECT_EQ(codes[i]->get(), std::vector<int>{RECORD_EVENT_NO_DATA});
        EXPECT_NE(access(dir.file(std::string(rows[i].name) + ".mp4").c_str(), F_OK), 0) << "a file was made";
    }
    for (tRecordMng *h : recordings) stop(h);
}

// An empty frame from the device is nothing to record, not a write failure.
TEST_F(Recorder, AnEmptyFrameDoesNotEndTheRecording) {
    Source v = make_video(dir, Video::H264, 30, 10);
    Codes codes;
    tRecordCallback cb = {Codes::on, &codes};
    Rings rings;
    rings.describe(v, MEDIA_TYPE_G711U);
    std::string file = dir.file("empty-frame.mp4");
    tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, rings.audio, &cb);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> ulaw = make_g711(dir, false, 1.2);
    rings.feed(v, ulaw, 1.0, h, 0, 15);
    shm_buf_write(rings.video, nullptr, 0, SHM_FRAME_VIDEO, 1.59);
    shm_buf_write(rings.audio, nullptr, 0, SHM_FRAME_AUDIO, 1.59);
    rings.feed(v, ulaw, 1.0, h, 15);
    stop(h);
    EXPECT_TRUE(codes.get().empty());
    EXPECT_EQ(decode_errors(file), "");
    EXPECT_EQ(probe(file, "v", "nb_frames"), "30");
}

// Holds a recording's thread until released, as a stalled disk would.
struct Stall {
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    static void hold(void *user) {
        Stall *s = static_cast<Stall *>(user);
        s->started.set_value();
        s->released.wait();
    }
    // Holds the recording's thread from now on, until release is set.
    bool hold_up(tRecordMng *h) {
        if (vs_rec_run_on_thread(h, hold, this) != 0) return false;
        started.get_future().wait();
        return true;
    }
};

size_t blocks_of(const Source &v, size_t from, size_t to) {
    size_t blocks = 0;
    for (size_t i = from; i < to; i++) blocks += (v.frames[i].bytes.size() + SHM_BUF_BLK_SIZE - 1) / SHM_BUF_BLK_SIZE;
    return blocks;
}

// A recording held up while the stream runs on loses what its ring overwrote. It goes on
// at the next key frame the ring still holds, so the file decodes to the pictures before
// and after the gap, and it counts, logs and reports the loss once.
TEST_F(Recorder, FallingBehindResumesAtTheNextKeyFrame) {
    vs::test::LogCatcher log("record-test");
    Source v = make_video(dir, Video::H264, 60, 10);
    ASSERT_EQ(v.frames.size(), 60u);
    // Room for the last 25 pictures: picture 10 (the next to read) is overwritten for sure.
    Rings rings((int)(blocks_of(v, 35, 60) * SHM_BUF_BLK_SIZE));
    rings.describe(v, MEDIA_TYPE_G711U);
    Codes codes;
    tRecordCallback cb = {Codes::on, &codes};
    std::string file = dir.file("behind.mp4");
    tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, nullptr, &cb);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> none;
    rings.feed(v, none, 1.0, h, 0, 10);

    Stall stall;
    ASSERT_TRUE(stall.hold_up(h));
    rings.feed(v, none, 1.0, nullptr, 10, 60);
    stall.release.set_value();
    int written = 0, lost = 0;
    ASSERT_TRUE(wait_until([&] {
        vs_rec_get_picture_counts(h, &written, &lost);
        return written + lost == 60;
    }));
    stop(h);

    EXPECT_EQ(codes.get(), std::vector<int>{RECORD_EVENT_PICTURES_LOST});
    EXPECT_TRUE(log.wait_contains("recording fell behind its ring: 30 pictures lost, resumed at key frame 41"));
    // The ring held pictures 35 (or a little later) to 59: the next key frame is 40, not
    // the newest one (50).
    size_t resumed = 60 - (size_t)(written - 10);
    EXPECT_EQ(resumed, 40u);
    EXPECT_EQ(lost, (int)resumed - 10);
    EXPECT_EQ(decode_errors(file), "");
    std::vector<std::string> src = video_md5s(v.path), expect(src.begin(), src.begin() + 10);
    expect.insert(expect.end(), src.begin() + (long)resumed, src.end());
    EXPECT_EQ(video_md5s(file), expect);
}

// The stop silences the recording's callback before it returns, though the file is closed
// later on the recorder's threads: a ring reset that the held-up recording finds only after
// the stop is never reported, so its holder may free what the callback uses at once.
TEST_F(Recorder, NothingIsReportedOnceTheStopHasReturned) {
    Source v = make_video(dir, Video::H264, 30, 10);
    Rings rings;
    rings.describe(v, MEDIA_TYPE_G711U);
    Codes codes;
    tRecordCallback cb = {Codes::on, &codes};
    tRecordMng *h = vs_start_record_mp4(dir.file("silenced.mp4").c_str(), rings.video, nullptr, &cb);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> none;
    rings.feed(v, none, 1.0, h, 0, 10);

    Stall stall;
    ASSERT_TRUE(stall.hold_up(h));
    // The write after the reset queues the recording's wake-up, which finds the reset,
    // ahead of the close that the stop queues.
    shm_buf_reset(rings.video);
    rings.describe(v, MEDIA_TYPE_G711U);
    rings.feed(v, none, 2.0, nullptr, 0, 1);
    EXPECT_EQ(vs_stop_record_mp4(h), 0);
    stall.release.set_value();
    EXPECT_EQ(vs_rec_uninit(), 0);  // carries out the queued stop: the recording's thread is gone
    EXPECT_EQ(threads_named("mp4 record"), 0);
    EXPECT_EQ(codes.get(), std::vector<int>{});
    ASSERT_EQ(vs_rec_init(), 0);
}

// A recording stopped from its own report: the stop does not wait for the report it is
// made in, and the recording still ends and is freed.
TEST_F(Recorder, StopFromItsOwnReportReturnsAndEndsTheRecording) {
    Source v = make_video(dir, Video::H264, 30, 10);
    vs_disk_free_set_override(2047.9);  // the recording reports a full disk at once
    Rings rings;
    rings.describe(v, MEDIA_TYPE_G711U);
    struct Stopped {
        std::atomic<int> reports{0};
        std::promise<int> result;
    } stopped;
    tRecordCallback cb = {[](void *user, void *handle, int) {
                              Stopped *s = static_cast<Stopped *>(user);
                              if (s->reports++ == 0) s->result.set_value(vs_stop_record_mp4(static_cast<tRecordMng *>(handle)));
                          },
                          &stopped};
    ASSERT_NE(vs_start_record_mp4(dir.file("own-stop.mp4").c_str(), rings.video, nullptr, &cb), nullptr);
    std::vector<uint8_t> none;
    rings.feed(v, none, 1.0, nullptr, 0, 5);
    EXPECT_EQ(stopped.result.get_future().get(), 0);
    EXPECT_EQ(vs_rec_uninit(), 0);
    EXPECT_EQ(threads_named("mp4 record"), 0);
    EXPECT_EQ(stopped.reports.load(), 1);
    ASSERT_EQ(vs_rec_init(), 0);
}

// A report under way on the recording's thread when another thread stops the recording:
// the stop returns only once that report has returned, and nothing is reported after it,
// so the stopping thread may free what the callback uses at once.
TEST_F(Recorder, AStopFromAnotherThreadWaitsForTheReportUnderWay) {
    Source v = make_video(dir, Video::H264, 30, 10);
    vs_disk_free_set_override(2047.9);  // the recording reports a full disk at once
    Rings rings;
    rings.describe(v, MEDIA_TYPE_G711U);
    struct Reports {
        std::mutex m;
        std::condition_variable changed;
        bool release = false;
        // Read by the stopping thread without the lock, which the poll below holds.
        std::atomic<bool> inside{false}, stopReturned{false};
        std::atomic<bool> stopReturnedInside{false};  // the stop returned while a report still ran
        int reports = 0, afterStop = 0;
    } r;
    tRecordCallback cb = {[](void *user, void *, int) {
                              Reports *rep = static_cast<Reports *>(user);
                              std::unique_lock<std::mutex> hold(rep->m);
                              rep->reports++;
                              rep->afterStop += rep->stopReturned.load();
                              rep->inside = true;
                              rep->changed.notify_all();
                              rep->changed.wait_for(hold, vs::test::kEventLimit, [&] { return rep->release; });
                              rep->inside = false;
                          },
                          &r};
    tRecordMng *h = vs_start_record_mp4(dir.file("held-report.mp4").c_str(), rings.video, nullptr, &cb);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> none;
    rings.feed(v, none, 1.0, nullptr, 0, 5);
    {
        std::unique_lock<std::mutex> hold(r.m);
        ASSERT_TRUE(r.changed.wait_for(hold, vs::test::kEventLimit, [&] { return r.inside.load(); }))
            << "the recording's report never came";
    }
    std::atomic<pid_t> stopper{0};
    std::atomic<int> stopResult{1};
    std::thread stopping([&] {
        stopper = gettid();
        stopResult = vs_stop_record_mp4(h);
        r.stopReturnedInside = r.inside.load();
        r.stopReturned = true;
        std::lock_guard<std::mutex> hold(r.m);
        r.changed.notify_all();
    });
    // The report is let go once the stop has returned or waits.
    bool stopWaitsOrReturned =
        wait_until([&] { return r.stopReturned || (stopper.load() != 0 && thread_asleep(stopper.load())); });
    {
        std::unique_lock<std::mutex> hold(r.m);
        r.release = true;
        r.changed.notify_all();
        EXPECT_TRUE(stopWaitsOrReturned) << "the stop neither returned nor waited while the report ran";
        EXPECT_TRUE(r.changed.wait_for(hold, vs::test::kEventLimit, [&] { return r.stopReturned.load(); }))
            << "the stop did not return once the report had returned";
    }
    stopping.join();
    EXPECT_EQ(stopResult.load(), 0);
    EXPECT_FALSE(r.stopReturnedInside) << "the stop returned while its recording's report still ran";
    EXPECT_EQ(vs_rec_uninit(), 0);  // carries out the queued stop: the recording's thread is gone
    EXPECT_EQ(r.afterStop, 0) << "reported after the stop had returned (" << r.reports << " reports)";
    ASSERT_EQ(vs_rec_init(), 0);
}

// A recording stopped from its own report whose report then goes on: its end waits for
// that report, and the ends of the recordings stopped after it go on beside it (their files
// complete, their threads gone) while the report is still held. Two of them: the stop after
// the held one hands its own end over before anything else it does.
TEST_F(Recorder, AReportHeldAfterItsOwnStopHoldsUpNoLaterRecordingsEnd) {
    Source v = make_video(dir, Video::H264, 30, 10);
    std::vector<uint8_t> none;
    struct Other {
        Rings rings;
        std::string file;
        tRecordMng *handle = nullptr;
    } others[2];
    for (int i = 0; i < 2; i++) {
        Other &o = others[i];
        o.rings.describe(v, MEDIA_TYPE_G711U);
        o.file = dir.file("other" + std::to_string(i) + ".mp4");
        o.handle = vs_start_record_mp4(o.file.c_str(), o.rings.video, nullptr, nullptr);
        ASSERT_NE(o.handle, nullptr);
        o.rings.feed(v, none, 1.0, o.handle);
    }

    struct Held {
        std::promise<int> stopped;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> reports{0};
    } held;
    tRecordCallback cb = {[](void *user, void *handle, int) {
                              Held *h = static_cast<Held *>(user);
                              if (h->reports++ != 0) return;
                              h->stopped.set_value(vs_stop_record_mp4(static_cast<tRecordMng *>(handle)));
                              // Held past every wait of the test below, which lets it go.
                              EXPECT_EQ(h->released.wait_for(3 * vs::test::kEventLimit), std::future_status::ready);
                          },
                          &held};
    vs_disk_free_set_override(2047.9);  // the held recording reports a full disk at once
    Rings rings;
    rings.describe(v, MEDIA_TYPE_G711U);
    ASSERT_NE(vs_start_record_mp4(dir.file("held.mp4").c_str(), rings.video, nullptr, &cb), nullptr);
    rings.feed(v, none, 1.0, nullptr, 0, 5);
    ASSERT_EQ(held.stopped.get_future().get(), 0);
    vs_disk_free_set_override(-1);

    // Each stop on a thread of its own, and its end seen while the report is still held.
    // The stops outlive the loop: one that waits for the report is waited for after it.
    std::future<int> stops[2];
    std::string ended;
    for (int i = 0; i < 2; i++) {
        stops[i] = std::async(std::launch::async, [h = others[i].handle] { return vs_stop_record_mp4(h); });
        bool stopReturned = stops[i].wait_for(vs::test::kEventLimit) == std::future_status::ready;
        bool threadGone = stopReturned && wait_until([i] { return threads_named("mp4 record") == 2 - i; });
        if (!threadGone) break;
        EXPECT_EQ(stops[i].get(), 0);
        EXPECT_EQ(decode_errors(others[i].file), "") << i;
        EXPECT_EQ(video_md5s(others[i].file), video_md5s(v.path)) << i;
        ended += std::to_string(i);
    }
    held.release.set_value();
    EXPECT_EQ(ended, "01") << "a later recording's stop or end waited for the held report";
    EXPECT_EQ(vs_rec_uninit(), 0);
    EXPECT_EQ(threads_named("mp4 record"), 0);
    EXPECT_EQ(held.reports.load(), 1);
    ASSERT_EQ(vs_rec_init(), 0);
}

// Whatever the machine's load does to the recording's thread, every picture of the
// stream is either in the file or counted as lost, and the file decodes.
TEST_F(Recorder, AccountsForEveryPictureBesideABusyNeighbour) {
    Source v = make_video(dir, Video::H264, 250, 25);
    Rings rings((int)(blocks_of(v, 0, 50) * SHM_BUF_BLK_SIZE));  // two seconds of pictures
    rings.describe(v, MEDIA_TYPE_G711U);
    Codes codes;
    tRecordCallback cb = {Codes::on, &codes};
    std::string file = dir.file("busy.mp4");
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); i++)
        busy.emplace_back([&] {
            volatile uint64_t x = 0;
            while (!done) x = x + 1;
        });
    tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, nullptr, &cb);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> none;
    rings.feed(v, none, 1.0, h, 0, 1);  // the recording has its first picture: nothing before it to lose
    rings.feed(v, none, 1.0, nullptr, 1);
    int written = 0, lost = 0;
    bool accounted = wait_until([&] {
        vs_rec_get_picture_counts(h, &written, &lost);
        return written + lost == 250;
    });
    done = true;
    for (std::thread &t : busy) t.join();
    ASSERT_TRUE(accounted) << written << " written, " << lost << " lost";
    stop(h);
    EXPECT_EQ(decode_errors(file), "");
    EXPECT_EQ(probe(file, "v", "nb_frames"), std::to_string(written));
    for (int code : codes.get()) EXPECT_EQ(code, RECORD_EVENT_PICTURES_LOST);
    EXPECT_EQ(codes.get().empty(), lost == 0);
}

// Frames 40 ms apart in ring time are 3600 ticks apart in the file: the conversion of
// seconds into ticks must not lose a tick to the inexactness of the seconds.
TEST_F(Recorder, SteadyFramesGetOneSteadyDuration) {
    Source v = make_video(dir, Video::H264, 40, 20);
    Rings rings;
    rings.describe(v, MEDIA_TYPE_G711U);
    std::string file = dir.file("steady.mp4");
    tRecordMng *h = vs_start_record_mp4(file.c_str(), rings.video, nullptr, nullptr);
    ASSERT_NE(h, nullptr);
    std::vector<uint8_t> none;
    rings.feed(v, none, 1700000000.0, h);
    stop(h);
    std::string times = media_test::run(
        vs::test::ffprobe_command("-select_streams v:0 -show_entries packet=duration -of csv=p=0 '" + file + "'"));
    std::string expect;
    for (int i = 0; i < 40; i++) expect += "3600\n";
    EXPECT_EQ(times, expect);
}

}  // namespace
