// Playback of a cloud device's recordings through the stand-in library: pacing against the
// clip's time stamps, key-frame-only speeds, seeks, record queries, late decoders, deletes
// while frames arrive, and downloads that ffprobe reads.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "cloud_face.h"
#include "cloud_fixture.h"
#include "g711.h"
#include "media_tools.h"
#include "media_util.h"
#include "p2p_dev_playback.h"
#include "stream_log.h"

using namespace cloudtest;
using linkv_control::MediaFrame;
using linkv_control::Pace;

namespace {

const char* kH264 = "-c:v libx264 -bf 0 -x264-params aud=1 -f h264";
const int kStart = 1765540000;  // the recordings' start time

// A playback that reached the end of its file reports event 1.
const int kEnded = 1;

// Pictures of a clip made by ffmpeg, gop pictures apart, as the library delivers them.
std::vector<MediaFrame> clip(const media_test::TempDir& dir, const std::string& name, int frames, int gop) {
    std::string path = dir.file(name);
    EXPECT_TRUE(media_test::make_stream(path, std::string(kH264) + " -g " + std::to_string(gop), frames, 320, 240, 25));
    return vs::test::cloud_video_frames(media_test::split_access_units(media_test::read_file(path), false), false, 25);
}

std::vector<MediaFrame> withTone(std::vector<MediaFrame> video, double seconds) {
    std::vector<int16_t> pcm((size_t)(8000 * seconds));
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = (int16_t)(8000 * std::sin(2 * 3.14159265 * 440 * (double)i / 8000));
    std::vector<uint8_t> alaw(pcm.size());
    g711_pcm_to_alaw(pcm.data(), (int)pcm.size() * 2, alaw.data());
    return vs::test::cloud_interleave(std::move(video), vs::test::cloud_audio_frames(alaw, LINKV_AUDIO_ALAW, 8000, 16, 320));
}

tP2pPlaybackRequest request(int kind, const std::string& fileName = "") {
    tP2pPlaybackRequest r{};
    r.kind = kind;
    snprintf(r.fileName, sizeof r.fileName, "%s", fileName.c_str());
    r.startTime = kStart;
    r.endTime = kStart + 600;
    return r;
}

// Frame types a ring holds: pictures without key and key pictures.
std::pair<int, int> ringPictures(shm_buf_t* ring) {
    std::pair<int, int> n{0, 0};
    for (int serial = 1; ring && serial < 4096; ++serial) {
        int type = -1;
        shm_buf_read_frame_simple(
            ring, serial,
            [](void* user, int32_t, const uint8_t*, int32_t, int32_t t, double) { *static_cast<int*>(user) = t; }, &type);
        if (type < 0) break;
        if (type == SHM_FRAME_VIDEO) ++n.first;
        if (type == SHM_FRAME_VIDEO_KEY) ++n.second;
    }
    return n;
}

// Passes a playback's pictures and events on to a StreamLog and, at picture number `at`,
// asks the playback for a snapshot from the decoder's own thread, before the log sees that
// picture: the next picture answers it, however late the test's own thread runs.
struct SnapshotAt {
    SnapshotAt(media_test::StreamLog& log, int at, std::string path)
        : inner(log.callbacks(false)), at(at), path(std::move(path)) {}
    tStreamCallback callbacks() {
        return tStreamCallback{[](const tStreamVideoFrame* f, void* user) {
                                   auto* s = static_cast<SnapshotAt*>(user);
                                   if (++s->seen == s->at)
                                       s->asked = p2p_dev_playback_capture_jpg(s->playback.load(), s->path.c_str());
                                   s->inner.fnVideo(f, s->inner.user);
                               },
                               nullptr,
                               [](int code, void* user) {
                                   auto* s = static_cast<SnapshotAt*>(user);
                                   s->inner.fnEvent(code, s->inner.user);
                               },
                               this};
    }
    const tStreamCallback inner;
    const int at;
    const std::string path;
    std::atomic<tP2pPlaybackMng*> playback{nullptr};
    int seen = 0;  // on the decoder's thread only
    std::atomic<int> asked{1};  // the request's return, once made
};

class CloudPlayback : public CloudTest {
protected:
    void SetUp() override {
        CloudTest::SetUp();
        linkv_control::add_device(linkv_control::make_entry("cam-vod", "Recorder"));
        ASSERT_EQ(0, p2p_dev_refresh());
        dev_ = p2p_dev_create("cam-vod");
        ASSERT_NE(nullptr, dev_);
    }
    void TearDown() override {
        if (pb_) {
            EXPECT_EQ(0, p2p_dev_playback_delete(pb_));
        }
        p2p_dev_delete(dev_);
        CloudTest::TearDown();
    }
    void addFile(const std::string& name, std::vector<MediaFrame> frames, bool cloud = true) {
        linkv_control::Recording r;
        r.fileName = name;
        r.start = kStart;
        r.end = kStart + 60;
        r.frames = std::move(frames);
        linkv_control::add_recording("cam-vod", cloud, std::move(r));
    }
    int handle() {
        auto open = linkv_control::open_handles("cam-vod");
        return open.empty() ? 0 : open.back();
    }

    media_test::TempDir dir_;
    media_test::StreamLog sink_;
    tP2pDev* dev_ = nullptr;
    tP2pPlaybackMng* pb_ = nullptr;
};

// The library hands over a cloud file as fast as it downloads it; the playback still takes
// each frame at its time stamp, not all at once, and shows the pictures.
TEST_F(CloudPlayback, CloudFilePlaysAtItsTimeStamps) {
    auto frames = clip(dir_, "paced.h264", 50, 25);
    addFile("paced.mp4", frames);
    tStreamCallback cb = sink_.callbacks(false);
    auto req = request(P2P_VOD_CLOUD, "paced.mp4");
    pb_ = p2p_dev_playback_create(dev_, &cb, &req);
    ASSERT_NE(nullptr, pb_);
    int h = handle();
    ASSERT_EQ(0, p2p_dev_playback_play_video(pb_, 1));
    ASSERT_TRUE(sink_.wait([&] { return sink_.count(kEnded) == 1 && sink_.pictureAt.size() + 6 >= frames.size(); }));
    // When the playback let go of each frame, against the frame's time stamp. The jitter is
    // reported, not judged: it depends on the machine's load, which can only make it late.
    std::vector<linkv_control::Handover> at = linkv_control::handovers(h);
    ASSERT_EQ(frames.size(), at.size());
    double worst = 0;
    for (size_t i = 0; i < at.size(); ++i)
        worst = std::max(worst, std::fabs((double)(at[i].returnedUs - at[0].returnedUs) / 1000.0 -
                                          (double)frames[i].header.timestamp));
    double played = (double)(at.back().returnedUs - at.front().returnedUs) / 1000.0;
    double span = (double)(frames.back().header.timestamp - frames.front().header.timestamp);
    RecordProperty("played_ms", (int)played);
    RecordProperty("clip_ms", (int)span);
    RecordProperty("worst_jitter_ms", (int)worst);
    printf("paced playback: %.0f ms for %.0f ms of clip, worst jitter %.1f ms\n", played, span, worst);
    // The clock starts at the first frame's hand-over at the latest, so no frame may go
    // before its time stamp's distance from the first has passed since then; late is
    // allowed. 1 us for the microseconds both times were cut to. The first early frame
    // is enough.
    for (size_t i = 1; i < at.size(); ++i) {
        const int64_t dueUs = 1000 * (int64_t)(frames[i].header.timestamp - frames[0].header.timestamp);
        ASSERT_GE(at[i].returnedUs - at[0].calledUs + 1, dueUs) << "frame " << i << " went early";
    }
}

TEST_F(CloudPlayback, FastSpeedsStoreKeyFramesOnly) {
    struct Case {
        int speed;
        bool keyOnly;
    } cases[] = {{0, false}, {2, true}, {4, true}, {1, false}, {-1, false}};
    auto frames = clip(dir_, "gops.h264", 20, 5);
    addFile("gops.mp4", frames);
    linkv_control::set_vod_pace("cam-vod", Pace::RealTime, Pace::Manual);
    for (const Case& c : cases) {
        tStreamCallback cb = sink_.callbacks(false);
        auto req = request(P2P_VOD_CLOUD, "gops.mp4");
        pb_ = p2p_dev_playback_create(dev_, &cb, &req);
        ASSERT_NE(nullptr, pb_);
        ASSERT_EQ(0, p2p_dev_playback_set_speed(pb_, c.speed));
        linkv_control::deliver(handle(), (int)frames.size());
        ASSERT_TRUE(linkv_control::wait_idle(handle(), vs::test::kEventLimitMs));
        auto n = ringPictures(p2p_dev_playback_get_shmbuf(pb_, 0));
        EXPECT_EQ(4, n.second) << "speed " << c.speed;
        EXPECT_EQ(c.keyOnly ? 0 : 16, n.first) << "speed " << c.speed;
        EXPECT_EQ(0, p2p_dev_playback_delete(pb_));
        pb_ = nullptr;
    }
    // The library is told the speed by its code.
    auto calls = linkv_control::calls();
    EXPECT_NE(calls.end(), std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
                  return c.find("SetSpeed(") != std::string::npos && c.find(",6)") != std::string::npos;
              }));
    EXPECT_EQ(0, p2p_dev_playback_speed_code(-4));
    EXPECT_EQ(4, p2p_dev_playback_speed_code(0));
    EXPECT_EQ(8, p2p_dev_playback_speed_code(4));
    EXPECT_EQ(4, p2p_dev_playback_speed_code(9));
}

TEST(CloudPace, StepsScaleWithTheSpeed) {
    struct Case {
        int step, speed, ms;
    } cases[] = {{40, 0, 40}, {40, 1, 20}, {40, 2, 10}, {200, -1, 400}, {200, -4, 3200}, {40, 7, 40}, {0, 0, 0}, {-5, 0, 0}};
    for (const Case& c : cases) EXPECT_EQ(c.ms, p2p_stream_pace_delay(c.step, c.speed)) << c.step << " " << c.speed;
}

// A decoder made after the frames were stored still finds the ring, and shows the
// recording from its first key frame, not from the newest.
TEST_F(CloudPlayback, LateVideoDecoderGetsTheRing) {
    const int gop = 10;
    auto frames = clip(dir_, "late.h264", 2 * gop, gop);
    addFile("late.mp4", frames);
    linkv_control::set_vod_pace("cam-vod", Pace::RealTime, Pace::Manual);
    // The clip ends: a snapshot asked for from this thread could come after its last picture.
    SnapshotAt snap(sink_, gop + 1, dir_.file("late.jpg"));
    tStreamCallback cb = snap.callbacks();
    auto req = request(P2P_VOD_CLOUD, "late.mp4");
    pb_ = p2p_dev_playback_create(dev_, &cb, &req);
    ASSERT_NE(nullptr, pb_);
    snap.playback = pb_;
    linkv_control::deliver(handle(), (int)frames.size());
    ASSERT_TRUE(linkv_control::wait_idle(handle(), vs::test::kEventLimitMs));
    ASSERT_NE(nullptr, p2p_dev_playback_get_shmbuf(pb_, 0));
    ASSERT_EQ(0, p2p_dev_playback_play_video(pb_, 1));
    // More pictures than the newest group of pictures holds, and one after the snapshot's.
    EXPECT_TRUE(sink_.wait([&] { return sink_.pictureAt.size() > (size_t)gop + 1; })) << sink_.pictureAt.size();
    EXPECT_TRUE(eventually([&] { return p2p_dev_playback_get_now_pos(pb_) >= 0; }));
    EXPECT_EQ(0, snap.asked.load());
    EXPECT_EQ("320,240\n", media_test::run(vs::test::ffprobe_command("-show_entries stream=width,height -of csv=p=0 '" +
                                                                     snap.path + "'")));
    // Gone before snap, whose callbacks it calls.
    EXPECT_EQ(0, p2p_dev_playback_delete(pb_));
    pb_ = nullptr;
}

TEST_F(CloudPlayback, SeekLocalMovesTheHandleAndCloudReopensTheFile) {
    addFile("", clip(dir_, "local.h264", 10, 5), false);
    addFile("cloud.mp4", clip(dir_, "cloud.h264", 50, 25));
    tStreamCallback cb = sink_.callbacks(false);

    auto local = request(P2P_VOD_LOCAL);
    pb_ = p2p_dev_playback_create(dev_, &cb, &local);
    ASSERT_NE(nullptr, pb_);
    int h = handle();
    ASSERT_EQ(0, p2p_dev_playback_seek_to_pos(pb_, kStart + 30));  // before any picture: no wait
    std::string seek = "LinkV_Stream_Seek(" + std::to_string(h) + ",30000)";
    std::string clear = "LinkV_Stream_Play_ClearBuffer(" + std::to_string(h) + ")";
    auto calls = linkv_control::calls();
    auto at = std::find(calls.begin(), calls.end(), seek);
    ASSERT_NE(calls.end(), at);
    EXPECT_EQ(clear, *(at - 1));
    EXPECT_EQ(clear, *(at + 1));
    ASSERT_EQ(0, p2p_dev_playback_delete(pb_));

    auto cloud = request(P2P_VOD_CLOUD, "cloud.mp4");
    pb_ = p2p_dev_playback_create(dev_, &cb, &cloud);
    ASSERT_NE(nullptr, pb_);
    h = handle();
    ASSERT_EQ(0, p2p_dev_playback_play_video(pb_, 1));
    int endsBefore;
    {
        std::lock_guard<std::mutex> g(sink_.m);
        endsBefore = sink_.count(kEnded);  // the first opening may already have played through
    }
    ASSERT_EQ(0, p2p_dev_playback_seek_to_pos(pb_, kStart + 1));
    EXPECT_FALSE(linkv_control::is_open(h));
    EXPECT_EQ(2, linkv_control::call_count("CloudVod"));
    calls = linkv_control::calls();
    EXPECT_NE(calls.end(), std::find_if(calls.begin(), calls.end(), [](const std::string& c) {
                  return c.rfind("LinkV_Stream_Open_HLS(hls://cam-vod/cloud.mp4,1000,0)=", 0) == 0;
              }));
    EXPECT_TRUE(sink_.wait([&] { return sink_.count(kEnded) > endsBefore; })) << "the reopened file plays to its end";
    EXPECT_EQ(25, linkv_control::delivered(handle())) << "from the key frame at 1 s on";

    linkv_control::set_cloud_vod_code("cam-vod", 403);
    EXPECT_EQ(-1, p2p_dev_playback_seek_to_pos(pb_, kStart + 1));
    EXPECT_EQ(-1, p2p_dev_playback_seek_to_pos(nullptr, kStart));
}

TEST_F(CloudPlayback, RefusedStartsAreReported) {
    tStreamCallback cb = sink_.callbacks(false);
    auto missing = request(P2P_VOD_CLOUD, "missing.mp4");
    EXPECT_EQ(nullptr, p2p_dev_playback_create(dev_, &cb, &missing));
    addFile("refused.mp4", clip(dir_, "r.h264", 5, 5));
    linkv_control::set_cloud_vod_code("cam-vod", 403);
    auto refused = request(P2P_VOD_CLOUD, "refused.mp4");
    EXPECT_EQ(nullptr, p2p_dev_playback_create(dev_, &cb, &refused));
    auto local = request(P2P_VOD_LOCAL);
    EXPECT_EQ(nullptr, p2p_dev_playback_create(dev_, &cb, &local)) << "no recording in the range";
    auto unterminated = request(P2P_VOD_CLOUD);
    memset(unterminated.fileName, 'f', sizeof unterminated.fileName);
    EXPECT_EQ(nullptr, p2p_dev_playback_create(dev_, &cb, &unterminated));
    EXPECT_EQ(nullptr, p2p_dev_playback_create(dev_, nullptr, &local));
    EXPECT_EQ(-1, p2p_dev_playback_delete(nullptr));
    EXPECT_TRUE(linkv_control::open_handles("cam-vod").empty());
}

// Stopping ends the library's handle and gives the rings back while the playback and its
// decoders stay; starting it again plays anew into new rings. A playing playback refuses a
// second start, and a start the library refuses is reported with nothing playing.
TEST_F(CloudPlayback, AStoppedPlaybackClosesItsHandleAndStartsAgain) {
    auto frames = clip(dir_, "again.h264", 20, 5);
    addFile("again.mp4", frames);
    linkv_control::set_vod_pace("cam-vod", Pace::RealTime, Pace::Manual);
    tStreamCallback cb = sink_.callbacks(false);
    auto req = request(P2P_VOD_CLOUD, "again.mp4");
    pb_ = p2p_dev_playback_create(dev_, &cb, &req);
    ASSERT_NE(nullptr, pb_);
    ASSERT_EQ(0, p2p_dev_playback_play_video(pb_, 1));
    EXPECT_EQ(-1, p2p_dev_playback_start(pb_, &req)) << "already playing";
    EXPECT_EQ(1u, linkv_control::open_handles("cam-vod").size());
    for (int round = 0; round < 2; round++) {
        int h = handle();
        ASSERT_NE(0, h) << "round " << round;
        linkv_control::deliver(h, (int)frames.size());
        ASSERT_TRUE(linkv_control::wait_idle(h, vs::test::kEventLimitMs));
        EXPECT_EQ(std::make_pair(16, 4), ringPictures(p2p_dev_playback_get_shmbuf(pb_, 0))) << "round " << round;
        EXPECT_EQ(0, p2p_dev_playback_stop(pb_));
        EXPECT_TRUE(linkv_control::open_handles("cam-vod").empty());
        EXPECT_EQ(nullptr, p2p_dev_playback_get_shmbuf(pb_, 0));
        EXPECT_EQ(0, p2p_dev_playback_stop(pb_)) << "nothing left to stop";
        if (round == 0) {
            ASSERT_EQ(0, p2p_dev_playback_start(pb_, &req));
        }
    }
    auto missing = request(P2P_VOD_CLOUD, "missing.mp4");
    EXPECT_EQ(1, p2p_dev_playback_start(pb_, &missing));
    EXPECT_TRUE(linkv_control::open_handles("cam-vod").empty());
    EXPECT_EQ(-1, p2p_dev_playback_start(nullptr, &req));
    EXPECT_EQ(-1, p2p_dev_playback_start(pb_, nullptr));
    EXPECT_EQ(-1, p2p_dev_playback_stop(nullptr));
}

// Deleted while the library delivers and the playback waits for a frame's time: the wait
// ends at once, and nothing is written through the freed playback (sanitizer builds).
TEST_F(CloudPlayback, DeleteWhileFramesArrive) {
    auto frames = withTone(clip(dir_, "long.h264", 50, 25), 2.0);
    addFile("long.mp4", frames);
    for (int round = 0; round < 6; ++round) {
        tStreamCallback cb = sink_.callbacks(false);
        auto req = request(P2P_VOD_CLOUD, "long.mp4");
        pb_ = p2p_dev_playback_create(dev_, &cb, &req);
        ASSERT_NE(nullptr, pb_);
        ASSERT_EQ(0, p2p_dev_playback_play_video(pb_, 1));
        ASSERT_EQ(0, p2p_dev_playback_play_audio(pb_, 1));
        int h = handle();
        ASSERT_TRUE(eventually([&] { return linkv_control::delivered(h) > 5 * round; }));
        if (round % 2) p2p_dev_playback_pause(pb_, 1);
        ASSERT_EQ(0, p2p_dev_playback_delete(pb_));
        pb_ = nullptr;
        EXPECT_FALSE(linkv_control::is_open(h));
    }
}

TEST_F(CloudPlayback, QueriesFilterSortAndBoundTheList) {
    auto add = [](bool cloud, const std::string& name, int start, int end) {
        linkv_control::Recording r;
        r.fileName = name;
        r.start = start;
        r.end = end;
        linkv_control::add_recording("cam-vod", cloud, r);
    };
    add(true, "c.mp4", kStart + 300, kStart + 360);
    add(true, "a.mp4", kStart + 10, kStart + 70);
    add(true, "backwards.mp4", kStart + 100, kStart + 100);
    add(true, "before.mp4", kStart - 2000, kStart - 1000);  // ends before the range (less 900 s)
    add(true, "b.mp4", kStart + 100, kStart + 160);
    add(true, "early.mp4", kStart - 800, kStart - 700);  // within the 900 s before the range

    tP2pRecordList list;
    tP2pRecordQuery q{P2P_VOD_CLOUD, kStart, kStart + 3600, 2};
    ASSERT_EQ(4, p2p_dev_playback_query(dev_, &q, &list));
    const char* order[] = {"early.mp4", "a.mp4", "b.mp4", "c.mp4"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_STREQ(order[i], list.entry[i].fileName);
        EXPECT_EQ(P2P_VOD_CLOUD, list.entry[i].kind);
    }
    EXPECT_EQ(1, linkv_control::call_count("QueryCloudRecordList"));
    auto calls = linkv_control::calls();
    EXPECT_EQ("LinkV_Stream_QueryCloudRecordList(cam-vod," + std::to_string(kStart - 900) + "," +
                  std::to_string(kStart + 3600) + ",2,512)",
              calls.back());

    struct Case {
        const char* name;
        bool cloud;
        int code, total, result;
    } cases[] = {
        {"cloud storage without files", true, LINKV_CODE_OK, 0, -2},
        {"no recordings on the device", false, LINKV_CODE_OK, 0, 0},
        {"refused", true, 500, -1, -1},
        {"a total beyond the list", true, LINKV_CODE_OK, 100000, 4},
    };
    for (const Case& c : cases) {
        linkv_control::set_record_query_result("cam-vod", c.cloud, c.code, c.total);
        tP2pRecordQuery query{c.cloud ? P2P_VOD_CLOUD : P2P_VOD_LOCAL, kStart, kStart + 3600, 1};
        memset(&list, 0x5a, sizeof list);
        EXPECT_EQ(c.result, p2p_dev_playback_query(dev_, &query, &list)) << c.name;
        EXPECT_EQ(c.result > 0 ? c.result : 0, list.count) << c.name;
    }
    EXPECT_EQ(-1, p2p_dev_playback_query(nullptr, &q, &list));
}

struct Progress {
    std::promise<int> done;
    static void on(void* user, int, int percent) { static_cast<Progress*>(user)->done.set_value(percent); }
};

// A recording downloaded whole is a file ffprobe reads without complaint, with audio as long
// as the pictures.
TEST_F(CloudPlayback, DownloadIsAWholeMp4) {
    auto frames = withTone(clip(dir_, "dl.h264", 50, 25), 2.0);
    addFile("", frames, false);
    std::string path = dir_.file("download.mp4");
    Progress progress;
    auto req = request(P2P_VOD_LOCAL);
    linkv_control::set_vod_pace("cam-vod", Pace::AsFast, Pace::AsFast);
    tP2pDownload* dl = p2p_dev_download_create(dev_, &req, path.c_str(), Progress::on, &progress);
    ASSERT_NE(nullptr, dl);
    auto done = progress.done.get_future();
    ASSERT_EQ(std::future_status::ready, done.wait_for(vs::test::kEventLimit));
    EXPECT_EQ(100, done.get());
    EXPECT_EQ(0, p2p_dev_download_delete(dl));

    EXPECT_EQ("", media_test::run(vs::test::ffmpeg_command("-i '" + path + "'", "-f null -") + " 2>&1"));
    std::string probe =
        media_test::run(vs::test::ffprobe_command("-show_entries stream=codec_type,duration -of csv=p=0 '" + path + "'"));
    double video = -1, audio = -1;
    char kind[16];
    double d;
    for (const char* line = probe.c_str(); sscanf(line, "%15[a-z],%lf", kind, &d) == 2; line = strchr(line, '\n') + 1) {
        (std::string(kind) == "video" ? video : audio) = d;
        if (!strchr(line, '\n')) break;
    }
    ASSERT_GT(video, 1.9) << probe;
    ASSERT_GT(audio, 0) << probe;
    EXPECT_LE(std::fabs(video - audio), 0.04) << probe;
}

// What ends with the recording may be deleted from its own end notice.
TEST_F(CloudPlayback, DeletedFromItsOwnEndNotice) {
    addFile("end.mp4", clip(dir_, "end.h264", 10, 5));
    linkv_control::set_vod_pace("cam-vod", Pace::AsFast, Pace::AsFast);
    auto req = request(P2P_VOD_CLOUD, "end.mp4");

    // The callbacks may run before the creating call returned what they delete.
    struct Owned {
        tP2pDownload* dl = nullptr;
        std::promise<int> done;
        std::promise<void> known;
        std::shared_future<void> created = known.get_future().share();
    } download;
    download.dl = p2p_dev_download_create(
        dev_, &req, dir_.file("end-dl.mp4").c_str(),
        [](void* user, int, int percent) {
            auto* o = static_cast<Owned*>(user);
            o->created.wait();
            o->done.set_value(p2p_dev_download_delete(o->dl) == 0 ? percent : -100);
        },
        &download);
    download.known.set_value();
    ASSERT_NE(nullptr, download.dl);
    auto done = download.done.get_future();
    ASSERT_EQ(std::future_status::ready, done.wait_for(vs::test::kEventLimit));
    EXPECT_EQ(100, done.get());

    struct OwnedPlayback {
        tP2pPlaybackMng* pb = nullptr;
        std::promise<int> done;
        std::promise<void> known;
        std::shared_future<void> created = known.get_future().share();
    } playback;
    tStreamCallback cb{};
    cb.user = &playback;
    cb.fnEvent = [](int code, void* user) {
        auto* o = static_cast<OwnedPlayback*>(user);
        o->created.wait();
        if (code == 1) o->done.set_value(p2p_dev_playback_delete(o->pb));
    };
    playback.pb = p2p_dev_playback_create(dev_, &cb, &req);
    playback.known.set_value();
    ASSERT_NE(nullptr, playback.pb);
    auto ended = playback.done.get_future();
    ASSERT_EQ(std::future_status::ready, ended.wait_for(vs::test::kEventLimit));
    EXPECT_EQ(0, ended.get());
}

TEST_F(CloudPlayback, DownloadThatCannotMakeItsFileIsAFailure) {
    struct Case {
        const char* name;
        bool keyFrames;
        std::string path;
    } cases[] = {
        {"no key frame to open the file at", false, dir_.file("nokey.mp4")},
        {"a folder that does not exist", true, dir_.file("no/such/folder/x.mp4")},
    };
    auto frames = clip(dir_, "k.h264", 10, 5);
    auto pictures = frames;
    pictures.erase(std::remove_if(pictures.begin(), pictures.end(), [](const MediaFrame& f) { return f.header.keyFrame; }),
                   pictures.end());
    linkv_control::set_vod_pace("cam-vod", Pace::AsFast, Pace::AsFast);
    for (const Case& c : cases) {
        addFile(c.name, c.keyFrames ? frames : pictures);
        Progress progress;
        auto req = request(P2P_VOD_CLOUD, c.name);
        tP2pDownload* dl = p2p_dev_download_create(dev_, &req, c.path.c_str(), Progress::on, &progress);
        ASSERT_NE(nullptr, dl) << c.name;
        auto done = progress.done.get_future();
        ASSERT_EQ(std::future_status::ready, done.wait_for(vs::test::kEventLimit)) << c.name;
        EXPECT_EQ(P2P_DOWNLOAD_FAILED, done.get()) << c.name;
        EXPECT_EQ(0, p2p_dev_download_delete(dl));
    }
    auto req = request(P2P_VOD_CLOUD, "missing.mp4");
    EXPECT_EQ(nullptr, p2p_dev_download_create(dev_, &req, dir_.file("m.mp4").c_str(), Progress::on, nullptr));
    EXPECT_EQ(nullptr, p2p_dev_download_create(dev_, &req, std::string(300, 'p').c_str(), Progress::on, nullptr));
}

}  // namespace
