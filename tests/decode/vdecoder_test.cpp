// The video decoder against real material: streams made by ffmpeg are written into a
// ring access unit by access unit, as a camera session does, and the pictures that come
// out are compared with ffmpeg's own framemd5 of the same file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

extern "C" {
#include <libavutil/log.h>
}

#include "ending_owner.h"
#include "event_limit.h"
#include "log_catcher.h"
#include "media_tools.h"
#include "media_types.h"
#include "media_util.h"
#include "shm_buf.h"
#include "thread_names.h"
#include "vs_finisher.h"
#include "vs_vdecoder.h"

using namespace media_test;

// libavcodec's frame threads hand pictures over through synchronisation inside the
// (uninstrumented) system FFmpeg, which ThreadSanitizer cannot see; races reported
// within those libraries are theirs to see, not ours. (The runtime library already
// names its own suppressions, so ours come as a file through the options hook.)
#if defined(VS_THREAD_SANITIZER)
extern "C" const char *__tsan_default_options() { return "suppressions=" VS_DECODE_TSAN_SUPPRESSIONS; }
#endif

namespace {

struct Sink {
    std::mutex m;
    std::condition_variable cv;
    std::vector<std::string> md5s;
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::string> texts;
    tVideoDecMng *dec = nullptr;
    std::atomic<shm_buf_t *> ring{nullptr};
    std::function<void()> on_first_picture;

    bool wait(std::function<bool()> pred, int ms = vs::test::kEventLimitMs) {
        std::unique_lock<std::mutex> g(m);
        return cv.wait_for(g, std::chrono::milliseconds(ms), pred);
    }
    size_t pictures() {
        std::lock_guard<std::mutex> g(m);
        return md5s.size();
    }
    bool has_text(const std::string &t) {
        for (auto &x : texts)
            if (x == t) return true;
        return false;
    }
};

void on_picture(int kind, const char *text, uint8_t **planes, int *linesizes, void *user, int w, int h) {
    Sink *s = static_cast<Sink *>(user);
    std::function<void()> first;
    {
        std::lock_guard<std::mutex> g(s->m);
        if (kind == 0) {
            s->md5s.push_back(picture_md5(planes, linesizes, w, h));
            s->sizes.push_back({w, h});
            if (s->md5s.size() == 1) first = s->on_first_picture;
        } else {
            s->texts.push_back(text);
        }
    }
    if (first) first();
    s->cv.notify_all();
}

void on_get_shmbuf(void *user) {
    Sink *s = static_cast<Sink *>(user);
    vs_decoder_set_shmbuf(s->dec, s->ring.load());
}

struct Stream {
    std::string path;
    std::vector<AccessUnit> aus;
    std::vector<std::string> md5s;  // ffmpeg's pictures
};

Stream make(const TempDir &dir, const std::string &name, const std::string &args, int frames, int w = 320,
            int h = 240, int fps = 30) {
    Stream s;
    s.path = dir.file(name);
    bool hevc = args.find("265") != std::string::npos;
    EXPECT_TRUE(make_stream(s.path, args, frames, w, h, fps));
    s.aus = split_access_units(read_file(s.path), hevc);
    s.md5s = ffmpeg_picture_md5s(s.path);
    return s;
}

const char *kH264 = "-c:v libx264 -g 300 -x264-params aud=1 -f h264";
const char *kH265 = "-c:v libx265 -g 300 -x265-params aud=1:log-level=error -f hevc";

void write_all(shm_buf_t *r, const std::vector<AccessUnit> &aus, int first_serial_ts = 0) {
    for (size_t i = 0; i < aus.size(); i++)
        ASSERT_EQ(shm_buf_write(r, aus[i].bytes.data(), (int)aus[i].bytes.size(),
                                aus[i].key ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO, (first_serial_ts + (int)i + 1) / 30.0),
                  0);
}

struct Decoder : ::testing::Test {
    TempDir dir;
    Sink sink;
    shm_buf_t *ring = nullptr;
    tVideoDecMng *dec = nullptr;

    void open_ring(int media, int w = 320, int h = 240, int size = 2 * 1024 * 1024) {
        ring = shm_buf_create(size);
        ASSERT_NE(ring, nullptr);
        shm_buf_set_video_info(ring, media, 0, 30, w, h);
        sink.ring = ring;
    }
    void start() {
        tVideoDecCallback cb{on_picture, on_get_shmbuf, &sink};
        dec = vs_create_decoder(&cb);
        ASSERT_NE(dec, nullptr);
        sink.dec = dec;
        ASSERT_EQ(vs_start_decoder(dec, 1), 0);
    }
    void TearDown() override {
        if (dec) {
            EXPECT_EQ(vs_delete_decoder(dec), 0);
        }
        if (ring) {
            EXPECT_EQ(shm_buf_reader_count(ring), 0);
        }
        shm_buf_destroy(ring);
    }
    // Ends one case of a table: decoder and ring go, the sink starts empty.
    void end_case() {
        TearDown();
        dec = nullptr;
        ring = nullptr;
        std::lock_guard<std::mutex> g(sink.m);
        sink.md5s.clear();
        sink.sizes.clear();
        sink.texts.clear();
    }
    // Our pictures are ffmpeg's, in order; frame threads and reordering may still hold the last few.
    void expect_same_pictures(const std::vector<std::string> &want, size_t from = 0) {
        std::lock_guard<std::mutex> g(sink.m);
        ASSERT_GE(sink.md5s.size() + 6, want.size() - from);
        for (size_t i = 0; i < sink.md5s.size(); i++) ASSERT_EQ(sink.md5s[i], want[from + i]) << "picture " << i;
    }
};

TEST_F(Decoder, PicturesMatchFfmpegForH264AndH265) {
    struct Case { const char *name, *args; int media; } cases[] = {{"a.h264", kH264, MEDIA_TYPE_H264},
                                                                 {"a.hevc", kH265, MEDIA_TYPE_H265}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Stream s = make(dir, c.name, c.args, 30);
        ASSERT_EQ(s.aus.size(), 30u);
        ASSERT_TRUE(s.aus[0].key);
        ASSERT_GE(s.md5s.size(), 10u);
        ASSERT_LT(s.md5s.size(), 30u);  // non-reference pictures are skipped, as by the product
        open_ring(c.media);
        // Parameter sets reach the ring only inside the first key frame (after its delimiter).
        write_all(ring, s.aus);
        start();
        ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + 6 >= s.md5s.size(); }));
        expect_same_pictures(s.md5s);
        EXPECT_TRUE(sink.has_text(VS_DECODER_TEXT_PLAYING));
        EXPECT_EQ(sink.sizes[0], std::make_pair(320, 240));
        EXPECT_GT(vs_decoder_get_current_timestamp(dec), 0.0);
        end_case();
    }
}

// The frame threads hold pictures back; when the stream ends (the session's error text) or
// the decoder is deleted, the held ones still come out: every picture, in ffmpeg's order,
// and the error after the last of them.
TEST_F(Decoder, EveryPictureComesOutWhenTheStreamEndsOrTheDecoderGoes) {
    const char *kAllReferences = "-c:v libx264 -bf 0 -g 300 -x264-params aud=1 -f h264";
    struct Case { const char *name, *args; int media; bool byError; } cases[] = {
        {"end.h264", kH264, MEDIA_TYPE_H264, true},
        {"end.hevc", kH265, MEDIA_TYPE_H265, true},
        {"close.h264", kAllReferences, MEDIA_TYPE_H264, false},
    };
    const std::string error = "TYPE=KVT_STREAMERR;DEV_ERR=4;STREAM_STATE=5;";
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Stream s = make(dir, c.name, c.args, 40);
        ASSERT_GE(s.md5s.size(), 10u);
        open_ring(c.media);
        write_all(ring, s.aus);
        size_t at_error = 0;
        start();
        if (c.byError) {
            // Behind the frames, once the decoder follows them (before, it waits for a key frame).
            ASSERT_TRUE(sink.wait([&] { return !sink.md5s.empty(); }));
            shm_buf_write(ring, (const uint8_t *)error.c_str(), (int)error.size() + 1, SHM_FRAME_AUDIO, 0);
            ASSERT_TRUE(sink.wait([&] { return sink.has_text(error); }));
            std::lock_guard<std::mutex> g(sink.m);
            at_error = sink.md5s.size();
            EXPECT_EQ(sink.texts.back(), error);
        } else {
            // Every frame is a reference and four threads hold three: once the third last
            // picture is out, the last frame was given to the decoder.
            ASSERT_EQ(s.md5s.size(), s.aus.size());
            ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + 3 >= s.md5s.size(); }));
            EXPECT_EQ(vs_delete_decoder(dec), 0);
            dec = nullptr;
        }
        {
            std::lock_guard<std::mutex> g(sink.m);
            EXPECT_EQ(sink.md5s, s.md5s);
            if (c.byError) {
                EXPECT_EQ(at_error, s.md5s.size()) << "all pictures before the error";
            }
        }
        end_case();
    }
}

// After its stream ended a camera may come back inside a picture group (the same ring,
// no reset): the drained codec holds nothing its predicted pictures refer to, so none is
// shown before the next key frame. H.265: after a flush FFmpeg's H.264 decoder holds such
// pictures back by itself, its H.265 decoder shows them.
TEST_F(Decoder, AfterTheStreamEndsPicturesWaitForTheNextKeyFrame) {
    Stream s = make(dir, "again.hevc", kH265, 30);
    ASSERT_GE(s.md5s.size(), 10u);
    std::vector<AccessUnit> predicted(s.aus.begin() + 10, s.aus.end());
    for (auto &au : predicted) ASSERT_FALSE(au.key);
    open_ring(MEDIA_TYPE_H265);
    const std::string error = "TYPE=KVT_STREAMERR;DEV_ERR=4;STREAM_STATE=5;";
    auto end_stream = [&](long nth) {
        shm_buf_write(ring, (const uint8_t *)error.c_str(), (int)error.size() + 1, SHM_FRAME_AUDIO, 0);
        return sink.wait([&] { return std::count(sink.texts.begin(), sink.texts.end(), error) == nth; });
    };
    write_all(ring, s.aus);
    start();
    ASSERT_TRUE(sink.wait([&] { return !sink.md5s.empty(); }));
    ASSERT_TRUE(end_stream(1));
    write_all(ring, predicted, 10);
    write_all(ring, s.aus, 30);
    ASSERT_TRUE(end_stream(2));  // hands out the last pictures of the second pass
    std::vector<std::string> twice = s.md5s;
    twice.insert(twice.end(), s.md5s.begin(), s.md5s.end());
    std::lock_guard<std::mutex> g(sink.m);
    EXPECT_EQ(sink.md5s, twice);
}

// A writer that loops a stream at a given rate until stopped, like a live camera.
struct LiveWriter {
    std::atomic<bool> stop{false};
    std::thread t;
    void run(shm_buf_t *r, const std::vector<AccessUnit> &aus, int fps, std::function<void(int)> before = {}) {
        t = std::thread([=, &aus] {
            int n = 0;
            auto next = std::chrono::steady_clock::now();
            while (!stop.load()) {
                const AccessUnit &au = aus[(size_t)n % aus.size()];
                if (before) before(n);
                shm_buf_write(r, au.bytes.data(), (int)au.bytes.size(), au.key ? SHM_FRAME_VIDEO_KEY : SHM_FRAME_VIDEO,
                              n / (double)fps);
                n++;
                next += std::chrono::microseconds(1000000 / fps);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~LiveWriter() {
        stop = true;
        if (t.joinable()) t.join();
    }
};

TEST_F(Decoder, JpegSnapshotOpensInFfprobeWithTheStreamSize) {
    Stream s = make(dir, "snap.h264", kH264, 30);
    open_ring(MEDIA_TYPE_H264);
    LiveWriter w;
    w.run(ring, s.aus, 30);
    start();
    ASSERT_TRUE(sink.wait([&] { return !sink.md5s.empty(); }));
    std::string jpg = dir.file("shot.jpg");
    ASSERT_EQ(vs_decoder_capture_jpg(dec, jpg.c_str()), 0);
    std::string probe = run(vs::test::ffprobe_command(
        "-select_streams v:0 -show_entries stream=codec_name,width,height -of csv=p=0 '" + jpg + "'"));
    EXPECT_EQ(probe, "mjpeg,320,240\n");
    // The encoder is kept for the next snapshot; it must take a second picture too.
    std::string jpg2 = dir.file("shot2.jpg");
    ASSERT_EQ(vs_decoder_capture_jpg(dec, jpg2.c_str()), 0);
    EXPECT_EQ(run(vs::test::ffprobe_command("-show_entries stream=width,height -of csv=p=0 '" + jpg2 + "'")), "320,240\n");
    // A snapshot that cannot be written is reported to the caller.
    EXPECT_EQ(vs_decoder_capture_jpg(dec, (dir.path + "/no/such/dir/x.jpg").c_str()), -1);
    EXPECT_EQ(vs_decoder_capture_jpg(dec, ""), -1);
    EXPECT_EQ(vs_decoder_capture_jpg(dec, std::string(300, 'a').c_str()), -1);
    EXPECT_EQ(vs_decoder_capture_jpg(nullptr, jpg.c_str()), -1);
}

TEST_F(Decoder, SecondSnapshotRequestIsRefusedWhileTheFirstIsPending) {
    Stream s = make(dir, "snap2.h264", kH264, 30);
    open_ring(MEDIA_TYPE_H264);
    std::string jpg = dir.file("first.jpg");
    std::atomic<int> r1{9}, r2{9};
    // On the decoder's own thread the request is queued without waiting.
    sink.on_first_picture = [&] {
        r1 = vs_decoder_capture_jpg(sink.dec, jpg.c_str());
        r2 = vs_decoder_capture_jpg(sink.dec, jpg.c_str());
    };
    write_all(ring, s.aus);
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() >= 3; }));
    EXPECT_EQ(r1.load(), 0);
    EXPECT_EQ(r2.load(), -1);
    EXPECT_EQ(run(vs::test::ffprobe_command("-show_entries stream=width,height -of csv=p=0 '" + jpg + "'")), "320,240\n");
}

TEST_F(Decoder, PausedDecoderAnswersSnapshotWithFailureAndDeletionReleasesAWaiter) {
    Stream s = make(dir, "p.h264", kH264, 30);
    open_ring(MEDIA_TYPE_H264);
    write_all(ring, s.aus);
    tVideoDecCallback cb{on_picture, on_get_shmbuf, &sink};
    dec = vs_create_decoder(&cb);
    sink.dec = dec;
    ASSERT_EQ(vs_start_decoder(dec, 0), 0);  // ticking, but paused
    // No picture comes while paused: the request is withdrawn and reported as failed.
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(vs_decoder_capture_jpg(dec, dir.file("p.jpg").c_str()), -1);
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(VS_DECODER_CAPTURE_WAIT_MS - 100));
    // A caller still waiting when the decoder is deleted is answered, not left on freed memory.
    // Its own time-out cannot end its wait before the wait's length has passed since the
    // thread was started: a delete that returns sooner was not waiting for that time-out.
    std::atomic<int> r{9};
    t0 = std::chrono::steady_clock::now();
    std::thread waiter([&] { r = vs_decoder_capture_jpg(dec, dir.file("q.jpg").c_str()); });
    ASSERT_TRUE(wait_until([&] { return vs_decoder_capture_pending(dec) == 1; }));  // inside its wait
    EXPECT_EQ(vs_delete_decoder(dec), 0);
    const auto since_waiter = std::chrono::steady_clock::now() - t0;
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(since_waiter).count(), VS_DECODER_CAPTURE_WAIT_MS)
        << "the delete waited for the waiter's time-out";
    dec = nullptr;
    waiter.join();
    EXPECT_EQ(r.load(), -1);
    EXPECT_EQ(sink.pictures(), 0u);
}

TEST_F(Decoder, RingResetMidStreamReopensOnTheNewStream) {
    Stream a = make(dir, "r.h264", kH264, 30);
    Stream b = make(dir, "r.hevc", "-c:v libx265 -g 300 -x265-params aud=1:log-level=error -f hevc", 30, 352, 288);
    open_ring(MEDIA_TYPE_H264);
    write_all(ring, a.aus);
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + 6 >= a.md5s.size(); }));
    size_t before = sink.pictures();
    // Camera reconnect: the session resets the ring and starts the new stream description.
    shm_buf_reset(ring);
    shm_buf_set_video_info(ring, MEDIA_TYPE_H265, 0, 30, 352, 288);
    write_all(ring, b.aus);
    // The new stream's pictures follow the old one's (of which the reset may have taken
    // frames the decoder had not read yet).
    auto b_pictures = [&] {
        auto it = std::find(sink.md5s.begin() + (long)before, sink.md5s.end(), b.md5s[0]);
        return std::vector<std::string>(it, sink.md5s.end());
    };
    ASSERT_TRUE(sink.wait([&] { return b_pictures().size() + 6 >= b.md5s.size(); }));
    std::lock_guard<std::mutex> g(sink.m);
    int playing = 0;
    for (auto &t : sink.texts) playing += t == VS_DECODER_TEXT_PLAYING;
    EXPECT_EQ(playing, 2);
    auto got = b_pictures();
    for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], b.md5s[i]) << i;
    EXPECT_EQ(sink.sizes.back(), std::make_pair(352, 288));
}

TEST_F(Decoder, PicturesThatAreNot420EightBitAreRefusedWithAStreamError) {
    struct Case { const char *name, *args; int media; } cases[] = {
        {"444.h264", "-c:v libx264 -pix_fmt yuv444p -x264-params aud=1 -f h264", MEDIA_TYPE_H264},
        {"10bit.hevc", "-c:v libx265 -pix_fmt yuv420p10le -x265-params aud=1:log-level=error -f hevc", MEDIA_TYPE_H265}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Stream s = make(dir, c.name, c.args, 10);
        ASSERT_FALSE(s.aus.empty());
        open_ring(c.media);
        write_all(ring, s.aus);
        start();
        ASSERT_TRUE(sink.wait([&] { return sink.has_text(VS_DECODER_TEXT_STREAMERR); }));
        EXPECT_EQ(vs_decoder_capture_jpg(dec, dir.file("x.jpg").c_str()), -1);
        EXPECT_EQ(sink.pictures(), 0u);
        end_case();
    }
}

TEST_F(Decoder, H265WithoutParameterSetsReportsStreamError) {
    open_ring(MEDIA_TYPE_H265);
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.has_text(VS_DECODER_TEXT_STREAMERR); }));
    EXPECT_FALSE(sink.has_text(VS_DECODER_TEXT_PLAYING));
}

TEST_F(Decoder, DeviceTextIsDeliveredOnlyWhileFollowingFrames) {
    Stream s = make(dir, "t.h264", kH264, 30);
    open_ring(MEDIA_TYPE_H264);
    const char early[] = "TYPE=EARLY;";
    shm_buf_write(ring, (const uint8_t *)early, sizeof early, SHM_FRAME_AUDIO, 0);  // before any key frame
    write_all(ring, std::vector<AccessUnit>(s.aus.begin(), s.aus.begin() + 20));
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() >= 8; }));
    std::string alarm = "TYPE=MD;CHN=1;" + std::string(400, 'x');  // longer than a text area
    shm_buf_write(ring, (const uint8_t *)alarm.data(), (int)alarm.size() + 1, SHM_FRAME_AUDIO, 0);
    write_all(ring, std::vector<AccessUnit>(s.aus.begin() + 20, s.aus.end()), 20);
    ASSERT_TRUE(sink.wait([&] { return sink.texts.size() >= 2; }));
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + 6 >= s.md5s.size(); }));
    std::lock_guard<std::mutex> g(sink.m);
    ASSERT_EQ(sink.texts.size(), 2u);
    EXPECT_EQ(sink.texts[0], VS_DECODER_TEXT_PLAYING);
    EXPECT_EQ(sink.texts[1], alarm.substr(0, 255));
}

int read_result(shm_buf_t *r, int position) {
    int result = 1;
    shm_buf_read_frame(r, position, [](void *user, const shm_frame_t *f) { *(int *)user = f->result; }, &result);
    return result;
}

// A decoder that fell behind its ring when the camera went still hears the stream's
// error, which is then the newest place to start at, ahead of any key frame; when the
// camera comes back, its pictures are shown again.
TEST_F(Decoder, DecoderBehindItsRingStillGetsTheStreamError) {
    Stream s = make(dir, "behind.h264", "-c:v libx264 -bf 0 -g 600 -x264-params aud=1 -f h264", 60);
    ASSERT_EQ(s.md5s.size(), 60u);
    open_ring(MEDIA_TYPE_H264, 320, 240, 64 * 1024);
    write_all(ring, std::vector<AccessUnit>(s.aus.begin(), s.aus.begin() + 10));
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() >= 3; }));
    ASSERT_EQ(vs_start_decoder(dec, 0), 0);
    ASSERT_EQ(vs_decoder_set_shmbuf(dec, ring), 0);  // runs on the decoder's thread: a tick under way has ended
    // The stream goes on while the decoder stands, until the ring has lost every frame
    // the decoder may have got to (the eleventh at most).
    auto lost = [&] { return read_result(ring, 11) == SHM_ERR_OVER_WRITE; };
    for (size_t i = 0, next = 10; i < 1000 && !lost(); i++, next = next + 1 < s.aus.size() ? next + 1 : 10) {
        const AccessUnit &au = s.aus[next];
        ASSERT_EQ(shm_buf_write(ring, au.bytes.data(), (int)au.bytes.size(), SHM_FRAME_VIDEO, 0), 0);
    }
    ASSERT_TRUE(lost());
    const std::string error = "TYPE=KVT_STREAMERR;DEV_ERR=4;STREAM_STATE=5;";
    shm_buf_write(ring, (const uint8_t *)error.c_str(), (int)error.size() + 1, SHM_FRAME_AUDIO, 0);
    ASSERT_EQ(vs_start_decoder(dec, 1), 0);
    ASSERT_TRUE(sink.wait([&] { return sink.has_text(error); }));
    // The camera comes back with as much of its stream as the ring holds at once.
    size_t before = sink.pictures();
    write_all(ring, std::vector<AccessUnit>(s.aus.begin(), s.aus.begin() + 10));
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() >= before + 7; }));  // three threads hold three
    std::lock_guard<std::mutex> g(sink.m);
    for (size_t i = before; i < sink.md5s.size(); i++) ASSERT_EQ(sink.md5s[i], s.md5s[i - before]) << i;
}

TEST_F(Decoder, SixtyFramesPerSecondAreFollowedWithoutSkips) {
    Stream s = make(dir, "60.h264", "-c:v libx264 -bf 0 -g 600 -x264-params aud=1 -f h264", 90, 320, 240, 60);
    ASSERT_EQ(s.md5s.size(), 90u);  // no B-frames: every picture is a reference
    open_ring(MEDIA_TYPE_H264);
    write_all(ring, std::vector<AccessUnit>(s.aus.begin(), s.aus.begin() + 1));
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.has_text(VS_DECODER_TEXT_PLAYING); }));
    auto next = std::chrono::steady_clock::now();
    for (size_t i = 1; i < s.aus.size(); i++) {
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        const AccessUnit &au = s.aus[i];
        shm_buf_write(ring, au.bytes.data(), (int)au.bytes.size(), SHM_FRAME_VIDEO, i / 60.0);
    }
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + 6 >= s.md5s.size(); }));
    expect_same_pictures(s.md5s);
}

// Custom quantisation matrices make x264 write a picture parameter set of about 340 bytes.
std::string big_pps_args() {
    auto list = [](int n, bool odd) {
        std::string l;
        for (int i = 0; i < n; i++) l += std::string(i ? "," : "") + (((i + odd) % 2) ? "10" : "110");
        return l;
    };
    return "-c:v libx264 -g 300 -x264-params aud=1:cqm4iy=" + list(16, false) + ":cqm4py=" + list(16, false) +
           ":cqm4ic=" + list(16, true) + ":cqm4pc=" + list(16, true) + ":cqm8i=" + list(64, false) +
           ":cqm8p=" + list(64, true) + " -f h264";
}

// Takes the SPS and PPS out of the access units: the decoder then has only the ring's
// copies to open on, as with a camera that sends its sets apart from the frames.
std::vector<AccessUnit> without_sets(const std::vector<AccessUnit> &aus, std::vector<uint8_t> *sps,
                                     std::vector<uint8_t> *pps) {
    std::vector<AccessUnit> out;
    for (auto &au : aus) {
        AccessUnit o;
        o.key = au.key;
        const std::vector<uint8_t> &b = au.bytes;
        // Every NAL of an access unit starts with 00 00 00 01, which cannot occur inside one.
        std::vector<size_t> starts;
        for (size_t i = 0; i + 4 <= b.size(); i++)
            if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0 && b[i + 3] == 1) starts.push_back(i);
        for (size_t k = 0; k < starts.size(); k++) {
            size_t end = k + 1 < starts.size() ? starts[k + 1] : b.size();
            std::vector<uint8_t> nal(b.begin() + (long)starts[k], b.begin() + (long)end);
            int type = nal[4] & 0x1F;
            if (type == 7) *sps = nal;
            else if (type == 8) *pps = nal;
            else o.bytes.insert(o.bytes.end(), nal.begin(), nal.end());
        }
        out.push_back(o);
    }
    return out;
}

TEST_F(Decoder, ParameterSetsLongerThan256BytesAreTakenWhole) {
    Stream s = make(dir, "bigpps.h264", big_pps_args(), 30);
    std::vector<uint8_t> sps, pps;
    auto frames = without_sets(s.aus, &sps, &pps);
    ASSERT_GT(pps.size(), 256u);
    ASSERT_LE(pps.size(), (size_t)SHM_BUF_SET_MAX);
    open_ring(MEDIA_TYPE_H264);
    ASSERT_EQ(shm_buf_write(ring, sps.data(), (int)sps.size(), SHM_FRAME_H264_SPS, 0), 0);
    ASSERT_EQ(shm_buf_write(ring, pps.data(), (int)pps.size(), SHM_FRAME_H264_PPS, 0), 0);
    write_all(ring, frames);
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + 6 >= s.md5s.size(); }));
    expect_same_pictures(s.md5s);
}

TEST_F(Decoder, PauseStopsDeliveryAndResumeGoesOnFromTheStoredPosition) {
    Stream s = make(dir, "pause.h264", "-c:v libx264 -bf 0 -g 600 -x264-params aud=1 -f h264", 60);
    ASSERT_EQ(s.md5s.size(), 60u);
    open_ring(MEDIA_TYPE_H264);
    write_all(ring, std::vector<AccessUnit>(s.aus.begin(), s.aus.begin() + 20));
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + 6 >= 20; }));
    ASSERT_EQ(vs_start_decoder(dec, 0), 0);
    ASSERT_EQ(vs_decoder_set_shmbuf(dec, ring), 0);  // runs on the decoder's thread: a tick under way has ended
    size_t paused_at = sink.pictures();
    write_all(ring, std::vector<AccessUnit>(s.aus.begin() + 20, s.aus.end()), 20);
    // A snapshot waits for the next picture for its whole wait, about ninety ticks, and
    // fails: none comes while paused.
    EXPECT_EQ(vs_decoder_capture_jpg(dec, dir.file("paused.jpg").c_str()), -1);
    EXPECT_EQ(sink.pictures(), paused_at);
    ASSERT_EQ(vs_start_decoder(dec, 1), 0);
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + 6 >= s.md5s.size(); }));
    expect_same_pictures(s.md5s);  // no picture skipped or repeated across the pause
}

TEST_F(Decoder, StartsAtTheNewestKeyFrameOrTheOldestWhenAsked) {
    Stream s = make(dir, "g.h264", "-c:v libx264 -bf 0 -g 10 -x264-params aud=1 -f h264", 30);
    ASSERT_EQ(s.md5s.size(), 30u);
    for (bool oldest : {false, true}) {
        SCOPED_TRACE(oldest);
        open_ring(MEDIA_TYPE_H264);
        write_all(ring, s.aus);
        tVideoDecCallback cb{on_picture, on_get_shmbuf, &sink};
        dec = vs_create_decoder(&cb);
        sink.dec = dec;
        if (oldest) {
            ASSERT_EQ(vs_decoder_set_start_at_first_iframe(dec), 0);
        }
        ASSERT_EQ(vs_start_decoder(dec, 1), 0);
        size_t from = oldest ? 0 : 20;
        ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + 6 >= s.md5s.size() - from; }));
        expect_same_pictures(s.md5s, from);
        end_case();
    }
}

TEST_F(Decoder, AttachedDecoderCountsAsReaderAndNullArgumentsFail) {
    open_ring(MEDIA_TYPE_H264);
    tVideoDecCallback cb{on_picture, nullptr, &sink};
    dec = vs_create_decoder(&cb);
    ASSERT_EQ(vs_decoder_set_shmbuf(dec, ring), 0);
    EXPECT_EQ(shm_buf_reader_count(ring), 1);
    ASSERT_EQ(vs_decoder_set_shmbuf(dec, ring), 0);
    EXPECT_EQ(shm_buf_reader_count(ring), 1);
    EXPECT_EQ(vs_decoder_get_current_timestamp(dec), 0.0);
    ASSERT_EQ(vs_decoder_set_shmbuf(dec, nullptr), 0);
    EXPECT_EQ(shm_buf_reader_count(ring), 0);
    EXPECT_EQ(vs_decoder_get_current_timestamp(dec), -1);
    EXPECT_EQ(vs_decoder_modify_timeinter(dec, 40), -1);  // no timer before start
    ASSERT_EQ(vs_start_decoder(dec, 0), 0);
    EXPECT_EQ(vs_decoder_modify_timeinter(dec, 40), 0);
    EXPECT_EQ(vs_decoder_seek_latest_iframe(dec), 0);
    EXPECT_EQ(vs_start_decoder(nullptr, 1), -1);
    EXPECT_EQ(vs_delete_decoder(nullptr), -1);
    EXPECT_EQ(vs_decoder_set_shmbuf(nullptr, ring), -1);
    EXPECT_EQ(vs_decoder_seek_latest_iframe(nullptr), -1);
    EXPECT_EQ(vs_decoder_set_start_at_first_iframe(nullptr), -1);
    EXPECT_EQ(vs_decoder_modify_timeinter(nullptr, 10), -1);
    EXPECT_EQ(vs_decoder_get_current_timestamp(nullptr), -1);
    EXPECT_EQ(vs_decoder_init(), 0);
    EXPECT_EQ(vs_decoder_uninit(), 0);
}

struct OwnerEndingOn : EndingOwner<tVideoDecMng> {
    int endOn;  // the callback kind that ends it: 0 a picture, 1 a text
};

void end_from_callback(int kind, const char *, uint8_t **, int *, void *user, int, int) {
    auto *o = static_cast<OwnerEndingOn *>(user);
    o->called_back(kind == o->endOn, vs_delete_decoder);
}

void attach_owners_ring(void *user) {
    auto *o = static_cast<OwnerEndingOn *>(user);
    vs_decoder_set_shmbuf(o->dec, o->ring);
}

// The delete returns at once inside the callback; from then on nothing calls back and the
// ring is not read (ASan sees a read of the freed ring or decoder); the decoder's thread and
// its frame threads end on the finisher after the callback, and none is left.
TEST_F(Decoder, DeletedFromItsOwnCallbackItEndsAfterTheCallbackWithNothingUsedAfterItsOwnersFree) {
    Stream s = make(dir, "own.h264", kH264, 40);
    ASSERT_GE(s.md5s.size(), 10u);
    const std::string text = "TYPE=MOTIONDETECT;";
    for (int endOn : {0, 1}) {
        SCOPED_TRACE(endOn == 0 ? "from a picture" : "from a text");
        OwnerEndingOn o;
        o.endOn = endOn;
        o.ring = shm_buf_create(2 * 1024 * 1024);
        ASSERT_NE(o.ring, nullptr);
        shm_buf_set_video_info(o.ring, MEDIA_TYPE_H264, 0, 30, 320, 240);
        // A text behind the last key frame would be the newest place to start at, where the
        // decoder waits for a key frame: the device text comes first, and the text that ends
        // it is "playing", told in the tick that decodes the first picture.
        if (endOn == 1)
            shm_buf_write(o.ring, (const uint8_t *)text.c_str(), (int)text.size() + 1, SHM_FRAME_AUDIO, 0);
        write_all(o.ring, s.aus);
        tVideoDecCallback cb{end_from_callback, attach_owners_ring, &o};
        o.dec = vs_create_decoder(&cb);
        ASSERT_NE(o.dec, nullptr);
        ASSERT_EQ(vs_start_decoder(o.dec, 1), 0);
        ASSERT_TRUE(o.wait_ended());
        vs_finisher_drain();
        EXPECT_EQ(threads_named("vs_vdecoder"), 0) << "the decoder's thread or its frame threads";
        EXPECT_EQ(threads_named("vs_finisher"), 0);
        std::lock_guard<std::mutex> g(o.m);
        EXPECT_EQ(o.deleteResult, 0);
        EXPECT_EQ(o.after, 0) << "callbacks once the delete was asked for";
    }
}

struct OwnerEndingOnDrain : EndingOwner<tVideoDecMng> {
    std::atomic<int> pictures{0};
    std::atomic<bool> armed{false};  // the next picture ends it
};

void end_on_armed_picture(int kind, const char *, uint8_t **, int *, void *user, int, int) {
    auto *o = static_cast<OwnerEndingOnDrain *>(user);
    if (kind == 0) o->pictures++;
    o->called_back(kind == 0 && o->armed, vs_delete_decoder);
}

void attach_drain_owners_ring(void *user) {
    auto *o = static_cast<OwnerEndingOnDrain *>(user);
    vs_decoder_set_shmbuf(o->dec, o->ring);
}

// The frame threads hold three pictures back; the stream's end (the session's error text)
// drains them, all in one tick. Deleted from the first of them, the decoder hands out none
// of the rest: the delete mutes the callback before the finisher takes over.
TEST_F(Decoder, DeletedFromTheFirstOfSeveralPicturesOfOneTickItDeliversNoMore) {
    const char *kAllReferences = "-c:v libx264 -bf 0 -g 300 -x264-params aud=1 -f h264";
    Stream s = make(dir, "held.h264", kAllReferences, 12);
    ASSERT_EQ(s.md5s.size(), s.aus.size());
    const size_t held = 3;
    const std::string error = "TYPE=KVT_STREAMERR;DEV_ERR=4;STREAM_STATE=5;";
    auto end_stream = [&](shm_buf_t *r) {
        shm_buf_write(r, (const uint8_t *)error.c_str(), (int)error.size() + 1, SHM_FRAME_AUDIO, 0);
    };
    // Left alone, the held pictures come out when the stream ends, before its error.
    open_ring(MEDIA_TYPE_H264);
    write_all(ring, s.aus);
    start();
    ASSERT_TRUE(sink.wait([&] { return sink.md5s.size() + held >= s.md5s.size(); }));
    ASSERT_EQ(sink.pictures() + held, s.md5s.size());
    end_stream(ring);
    ASSERT_TRUE(sink.wait([&] { return sink.has_text(error); }));
    ASSERT_EQ(sink.pictures(), s.md5s.size());
    end_case();

    OwnerEndingOnDrain o;
    o.ring = shm_buf_create(2 * 1024 * 1024);
    ASSERT_NE(o.ring, nullptr);
    shm_buf_set_video_info(o.ring, MEDIA_TYPE_H264, 0, 30, 320, 240);
    write_all(o.ring, s.aus);
    tVideoDecCallback cb{end_on_armed_picture, attach_drain_owners_ring, &o};
    o.dec = vs_create_decoder(&cb);
    ASSERT_NE(o.dec, nullptr);
    ASSERT_EQ(vs_start_decoder(o.dec, 1), 0);
    ASSERT_TRUE(vs::test::wait_until([&] { return o.pictures + held >= s.md5s.size(); }));
    o.armed = true;
    end_stream(o.ring);
    ASSERT_TRUE(o.wait_ended());
    vs_finisher_drain();
    std::lock_guard<std::mutex> g(o.m);
    EXPECT_EQ(o.deleteResult, 0);
    EXPECT_EQ(o.after, 0) << "pictures of the same tick after the delete had returned";
}

}  // namespace

// FFmpeg's complaints about a stream reach the SDK's log, where the program chooses what
// the terminal shows; by default nothing of them is printed. Its chatter is dropped.
TEST(DecoderLog, FfmpegMessagesGoToTheLogAndNeverToTheConsole) {
    ASSERT_EQ(vs_decoder_init(), 0);
    vs::test::LogCatcher log("vdecoder-test");
    ASSERT_TRUE(log.ok());
    testing::internal::CaptureStderr();
    av_log(nullptr, AV_LOG_INFO, "stream info chatter\n");
    av_log(nullptr, AV_LOG_ERROR, "concealing %d errors in P frame\n", 200);
    av_log(nullptr, AV_LOG_WARNING, "illegal short term buffer state\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(log.wait_contains("concealing 200 errors in P frame"));
    EXPECT_TRUE(log.wait_contains("illegal short term buffer state"));  // the last line sent
    EXPECT_EQ(log.count_containing("stream info chatter"), 0u);
}
