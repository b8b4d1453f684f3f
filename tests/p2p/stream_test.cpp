// Live streams of cloud devices: ffmpeg-made H.264 and H.265 delivered by the stand-in
// library decode to ffmpeg's own pictures; a change of picture size, stream errors, PCM and
// A-law audio, malformed key frames; starts and stops racing the library's threads.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloud_face.h"
#include "cloud_fixture.h"
#include "g711.h"
#include "media_tools.h"
#include "media_types.h"
#include "media_util.h"
#include "p2p_dev_decode.h"
#include "p2p_dev_stream.h"
#include "stream_log.h"

using namespace cloudtest;
using linkv_control::MediaFrame;
using linkv_control::Pace;

namespace {

const char* kH264 = "-c:v libx264 -g 300 -bf 0 -x264-params aud=1 -f h264";
const char* kH265 = "-c:v libx265 -g 300 -x265-params aud=1:bframes=0:log-level=error -f hevc";

struct Clip {
    std::vector<media_test::AccessUnit> aus;
    std::vector<std::string> md5s;  // ffmpeg's pictures
};

Clip makeClip(const media_test::TempDir& dir, const std::string& name, const char* args, int frames, int w, int h) {
    Clip c;
    std::string path = dir.file(name);
    EXPECT_TRUE(media_test::make_stream(path, args, frames, w, h, 25));
    c.aus = media_test::split_access_units(media_test::read_file(path), std::string(args).find("265") != std::string::npos);
    c.md5s = media_test::ffmpeg_picture_md5s(path);
    return c;
}

// A tone as 16-bit samples.
std::vector<int16_t> tone(size_t samples) {
    std::vector<int16_t> s(samples);
    for (size_t i = 0; i < samples; ++i) s[i] = (int16_t)(9000.0 * std::sin(2 * 3.14159265 * 440.0 * (double)i / 8000.0));
    return s;
}

// One cloud camera whose live stream a test drives frame by frame.
class CloudStream : public CloudTest {
protected:
    void open(const std::string& iotId, std::vector<MediaFrame> media, Pace pace = Pace::Manual, int loops = 1) {
        iotId_ = iotId;
        linkv_control::add_device(linkv_control::make_entry(iotId, "Live"));
        linkv_control::set_live_media(iotId, std::move(media), pace, loops);
        ASSERT_EQ(0, p2p_dev_refresh());
        dev_ = p2p_dev_create(iotId.c_str());
        ASSERT_NE(nullptr, dev_);
        tStreamCallback cb = sink_.callbacks();
        mng_ = p2p_dev_decode_create(dev_, &cb);
        ASSERT_NE(nullptr, mng_);
        ASSERT_EQ(0, p2p_dev_stream_start(dev_, 0));
        handle_ = liveHandle(iotId);
        ASSERT_GT(handle_, 0);
    }
    void deliver(int n) {
        linkv_control::deliver(handle_, n);
        ASSERT_TRUE(linkv_control::wait_idle(handle_, vs::test::kEventLimitMs));
    }
    void TearDown() override {
        if (dev_) {
            EXPECT_EQ(0, p2p_dev_stream_stop(dev_));
        }
        if (mng_) {
            EXPECT_EQ(0, p2p_dev_decode_delete(mng_));
        }
        if (dev_) {
            EXPECT_EQ(0, p2p_dev_delete(dev_));
        }
        CloudTest::TearDown();
    }
    // The device's rings, read under its lock once the library is idle.
    template <typename F>
    void withRings(F f) {
        pthread_mutex_lock(&dev_->lock);
        f(dev_->videoRing, dev_->audioRing);
        pthread_mutex_unlock(&dev_->lock);
    }

    media_test::TempDir dir_;
    media_test::StreamLog sink_{true};
    std::string iotId_;
    tP2pDev* dev_ = nullptr;
    tP2pDevDecodeMng* mng_ = nullptr;
    int handle_ = 0;
};

class CloudStreamCodec : public CloudStream, public ::testing::WithParamInterface<const char*> {};

TEST_P(CloudStreamCodec, PicturesEqualFfmpegs) {
    bool hevc = std::string(GetParam()).find("265") != std::string::npos;
    Clip clip = makeClip(dir_, hevc ? "a.hevc" : "a.h264", GetParam(), 30, 320, 240);
    ASSERT_EQ(30u, clip.aus.size());
    ASSERT_GE(clip.md5s.size(), 10u);
    open("cam-live", vs::test::cloud_video_frames(clip.aus, hevc, 25));
    ASSERT_EQ(0, p2p_dev_decode_play_video(mng_, 1));
    deliver((int)clip.aus.size());
    // Frame threads may still hold the last few pictures.
    ASSERT_TRUE(sink_.wait([&] { return sink_.md5s.size() + 6 >= clip.md5s.size(); }));
    std::lock_guard<std::mutex> g(sink_.m);
    for (size_t i = 0; i < sink_.md5s.size(); ++i) ASSERT_EQ(clip.md5s[i], sink_.md5s[i]) << "picture " << i;
    EXPECT_EQ(std::make_pair(320, 240), sink_.sizes[0]);
    int media = 0, w = 0, h = 0;
    withRings([&](shm_buf_t* v, shm_buf_t*) { shm_buf_get_video_info(v, &media, nullptr, nullptr, &w, &h); });
    EXPECT_EQ(hevc ? MEDIA_TYPE_H265 : MEDIA_TYPE_H264, media);
    EXPECT_EQ(320, w);
    EXPECT_EQ(240, h);
}

INSTANTIATE_TEST_SUITE_P(Codecs, CloudStreamCodec, ::testing::Values(kH264, kH265));

TEST_F(CloudStream, NewPictureSizeGetsANewRingAndTheDecoderFollows) {
    Clip small = makeClip(dir_, "small.h264", kH264, 12, 640, 480);
    Clip big = makeClip(dir_, "big.h264", kH264, 12, 1280, 720);
    auto media = vs::test::cloud_video_frames(small.aus, false, 25);
    for (auto& f : vs::test::cloud_video_frames(big.aus, false, 25)) {
        f.header.timestamp += 1000;
        media.push_back(std::move(f));
    }
    open("cam-resize", std::move(media));
    ASSERT_EQ(0, p2p_dev_decode_play_video(mng_, 1));
    deliver((int)small.aus.size());
    ASSERT_TRUE(sink_.wait([&] { return !sink_.sizes.empty(); }));
    shm_buf_t* first = nullptr;
    withRings([&](shm_buf_t* v, shm_buf_t*) { first = v; });
    deliver((int)big.aus.size());
    ASSERT_TRUE(sink_.wait([&] { return sink_.sizes.back() == std::make_pair(1280, 720); }));
    int w = 0, h = 0;
    withRings([&](shm_buf_t* v, shm_buf_t*) {
        EXPECT_NE(first, v);
        shm_buf_get_video_info(v, nullptr, nullptr, nullptr, &w, &h);
    });
    EXPECT_EQ(1280, w);
    EXPECT_EQ(720, h);
    EXPECT_EQ(std::make_pair(640, 480), sink_.sizes.front());
}

// The decoder tells "playing" when it opens; an error event and the next frame after it
// reach the stream's events as 1 and 0, and the device's state follows.
TEST_F(CloudStream, StreamErrorThenAFrameAreEvents1And0) {
    Clip clip = makeClip(dir_, "e.h264", kH264, 10, 320, 240);
    open("cam-err", vs::test::cloud_video_frames(clip.aus, false, 25));
    EXPECT_EQ(-1, p2p_dev_decode_capture_jpg(mng_, dir_.file("early.jpg").c_str())) << "no decoder yet";
    ASSERT_EQ(0, p2p_dev_decode_play_video(mng_, 1));
    deliver(10);
    ASSERT_TRUE(sink_.wait([&] { return !sink_.md5s.empty() && !sink_.events.empty(); }));
    EXPECT_EQ(STREAM_EVENT_PLAYING, sink_.events.front());
    EXPECT_EQ(0, p2p_dev_get_state(dev_));
    // A snapshot is of the next picture decoded.
    std::string jpg = dir_.file("shot.jpg");
    auto shot = std::async(std::launch::async, [&] { return p2p_dev_decode_capture_jpg(mng_, jpg.c_str()); });
    // Frames keep coming until the decoder took it (the request waits at most a few seconds).
    while (shot.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) deliver(1);
    ASSERT_EQ(0, shot.get());
    EXPECT_EQ("320,240\n",
              media_test::run(vs::test::ffprobe_command("-show_entries stream=width,height -of csv=p=0 '" + jpg + "'")));

    linkv_control::raise_event(handle_, LINKV_EVENT_STREAM_ERROR, "peer lost");
    ASSERT_TRUE(linkv_control::wait_idle(handle_, vs::test::kEventLimitMs));
    EXPECT_EQ(5, p2p_dev_get_state(dev_));
    deliver(1);
    EXPECT_EQ(0, p2p_dev_get_state(dev_));
    ASSERT_TRUE(sink_.wait([&] {
        auto it = std::find(sink_.events.begin(), sink_.events.end(), STREAM_EVENT_ERROR);
        return it != sink_.events.end() && std::find(it, sink_.events.end(), STREAM_EVENT_PLAYING) != sink_.events.end();
    }));
}

struct AudioCase {
    const char* name;
    uint32_t codec;
    int frameBytes;  // as the library delivers them
    int ringBytes;   // as they are kept: A-law
};

class CloudAudio : public CloudStream, public ::testing::WithParamInterface<AudioCase> {};

// Live audio reaches the listener as the A-law of what was sent; PCM frames are stored as
// A-law of half their size.
TEST_P(CloudAudio, ListenerHearsWhatWasSent) {
    const AudioCase& c = GetParam();
    std::vector<int16_t> samples = tone(8000);  // one second
    std::vector<uint8_t> alaw(samples.size());
    g711_pcm_to_alaw(samples.data(), (int)samples.size() * 2, alaw.data());
    std::vector<uint8_t> sent = c.codec == LINKV_AUDIO_ALAW
                                    ? alaw
                                    : std::vector<uint8_t>((const uint8_t*)samples.data(),
                                                           (const uint8_t*)(samples.data() + samples.size()));
    auto frames = vs::test::cloud_audio_frames(sent, c.codec, 8000, 16, c.frameBytes);
    const int count = (int)frames.size();
    open("cam-audio", std::move(frames));
    ASSERT_EQ(0, p2p_dev_decode_play_audio(mng_, 1));
    // The first frame makes the ring the decoder starts on; the rest it reads in order.
    deliver(1);
    ASSERT_TRUE(sink_.wait([&] { return !sink_.pcm.empty(); }));
    deliver(count - 1);
    std::vector<int16_t> heard(alaw.size());
    g711_alaw_to_pcm(alaw.data(), (int)alaw.size(), heard.data());
    ASSERT_TRUE(sink_.wait([&] { return sink_.pcm.size() >= heard.size(); }));
    {
        std::lock_guard<std::mutex> g(sink_.m);
        EXPECT_TRUE(std::equal(heard.begin(), heard.end(), sink_.pcm.begin()));
        EXPECT_EQ(8000, sink_.audioRate);
        EXPECT_EQ(16, sink_.audioBits);
    }
    withRings([&](shm_buf_t*, shm_buf_t* a) {
        ASSERT_NE(nullptr, a);
        int size = 0;
        shm_buf_read_frame_simple(
            a, 2, [](void* user, int32_t, const uint8_t*, int32_t n, int32_t, double) { *static_cast<int*>(user) = n; },
            &size);
        EXPECT_EQ(c.ringBytes, size);
    });
}

INSTANTIATE_TEST_SUITE_P(Forms, CloudAudio,
                         ::testing::Values(AudioCase{"pcm", LINKV_AUDIO_PCM16, 640, 320},
                                           AudioCase{"alaw", LINKV_AUDIO_ALAW, 320, 320}),
                         [](const auto& test) { return std::string(test.param.name); });

// PCM frames are stored by whole samples: one of a single byte holds none and makes no ring,
// and the odd byte behind a whole sample is left out.
TEST_F(CloudStream, OddPcmBytesAreNoSample) {
    const int16_t sample = 9000;
    uint8_t alaw = 0;
    g711_pcm_to_alaw(&sample, 2, &alaw);
    std::vector<uint8_t> sampleAndHalf(3, 0x7f);
    memcpy(sampleAndHalf.data(), &sample, 2);
    auto pcm = [](std::vector<uint8_t> bytes) {
        MediaFrame f;
        f.header.kind = LINKV_FRAME_AUDIO;
        f.header.codec = LINKV_AUDIO_PCM16;
        f.header.bits = 16;
        f.header.sampleRate = 8000;
        f.bytes = std::move(bytes);
        return f;
    };
    open("cam-odd", {pcm({0x7f}), pcm(sampleAndHalf), pcm({0x7f})});
    deliver(1);
    withRings([](shm_buf_t*, shm_buf_t* a) { EXPECT_EQ(nullptr, a); });
    deliver(2);
    withRings([&](shm_buf_t*, shm_buf_t* a) {
        ASSERT_NE(nullptr, a);
        auto read = [&](int serial, std::vector<uint8_t>* stored) {
            return shm_buf_read_frame_simple(
                a, serial,
                [](void* user, int32_t, const uint8_t* d, int32_t n, int32_t, double) {
                    static_cast<std::vector<uint8_t>*>(user)->assign(d, d + n);
                },
                stored);
        };
        std::vector<uint8_t> first, second;
        EXPECT_EQ(0, read(1, &first));
        EXPECT_EQ(std::vector<uint8_t>{alaw}, first);
        EXPECT_EQ(SHM_ERR_NOT_YET, read(2, &second)) << "the last frame of one byte stored nothing";
    });
}

TEST(CloudAudioPeriod, IsTheFrameDurationAndNeverDividesByZero) {
    struct Case {
        int rate, bits, bytes, ms;
    } cases[] = {
        {8000, 16, 640, 41},    // 40 ms of PCM
        {8000, 16, 2 * 320, 41},  // 320 bytes of A-law
        {16000, 16, 640, 21},
        {8000, 16, 1, 1},
        {0, 16, 640, 100},
        {8000, 0, 640, 100},
        {8000, 4, 640, 100},    // fewer than 8 bits: no whole byte per sample
        {8000, 16, 0, 100},
        {-8000, 16, 640, 100},
        {8, 8, 2000000000, P2P_AUDIO_PERIOD_MAX},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.ms, p2p_stream_audio_interval(c.rate, c.bits, c.bytes)) << c.rate << " " << c.bits << " " << c.bytes;
}

TEST(CloudParameterSets, FoundBehindEitherStartCode) {
    auto frame = [](std::initializer_list<std::vector<uint8_t>> parts) {
        std::vector<uint8_t> f;
        for (const auto& p : parts) f.insert(f.end(), p.begin(), p.end());
        return f;
    };
    const std::vector<uint8_t> sc4 = {0, 0, 0, 1}, sc3 = {0, 0, 1};
    const std::vector<uint8_t> sps = {0x67, 1, 2, 3}, pps = {0x68, 4}, idr = {0x65, 9, 9, 9};
    const std::vector<uint8_t> vps5 = {0x40, 1, 7}, sps5 = {0x42, 1, 8}, pps5 = {0x44, 1};
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int kind, result, offset, length;
    } cases[] = {
        {"h264 sps", frame({sc4, sps, sc4, pps, sc4, idr}), P2P_SET_H264_SPS, 0, 0, 8},
        {"h264 pps", frame({sc4, sps, sc4, pps, sc4, idr}), P2P_SET_H264_PPS, 0, 8, 6},
        {"three-byte codes", frame({sc3, sps, sc3, pps, sc3, idr}), P2P_SET_H264_PPS, 0, 7, 5},
        {"set ends the frame", frame({sc4, idr, sc4, sps, sc4, pps}), P2P_SET_H264_PPS, 0, 16, 6},
        {"no pps", frame({sc4, sps, sc4, idr}), P2P_SET_H264_PPS, -1, 0, 0},
        {"h265 vps", frame({sc4, vps5, sc4, sps5, sc4, pps5}), P2P_SET_H265_VPS, 0, 0, 7},
        {"h265 pps", frame({sc4, vps5, sc4, sps5, sc4, pps5}), P2P_SET_H265_PPS, 0, 14, 6},
        {"too short", {0, 0, 0, 1, 0x67}, P2P_SET_H264_SPS, -1, 0, 0},
        {"unknown kind", frame({sc4, sps, sc4, pps}), 3, -1, 0, 0},
    };
    for (const Case& c : cases) {
        int offset = -7, length = -7;
        EXPECT_EQ(c.result, _p2p_stream_get_seq_pos(c.kind, c.data.data(), (int)c.data.size(), &offset, &length)) << c.name;
        if (c.result == 0) {
            EXPECT_EQ(c.offset, offset) << c.name;
            EXPECT_EQ(c.length, length) << c.name;
        }
    }
}

// A key frame whose sets are missing or unreadable, or of a codec not handled, makes no ring
// and writes nothing.
TEST_F(CloudStream, MalformedKeyFramesAreDropped) {
    Clip clip = makeClip(dir_, "k.hevc", kH265, 1, 320, 240);
    const MediaFrame good = vs::test::cloud_video_frames(clip.aus, true, 25).at(0);
    // The frame rebuilt NAL unit by NAL unit (four-byte start codes), each changed by edit.
    auto rebuilt = [&](const std::function<bool(int type, std::vector<uint8_t>& nal)>& edit) {
        MediaFrame f = good;
        f.bytes.clear();
        const auto& b = good.bytes;
        std::vector<size_t> at;
        for (size_t i = 0; i + 4 < b.size(); ++i)
            if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 0 && b[i + 3] == 1) at.push_back(i);
        for (size_t k = 0; k < at.size(); ++k) {
            std::vector<uint8_t> nal(b.begin() + (long)at[k], b.begin() + (long)(k + 1 < at.size() ? at[k + 1] : b.size()));
            if (edit((nal[4] >> 1) & 0x3f, nal)) f.bytes.insert(f.bytes.end(), nal.begin(), nal.end());
        }
        return f;
    };
    auto without = [&](int type) { return rebuilt([=](int t, std::vector<uint8_t>&) { return t != type; }); };
    MediaFrame unreadableSps = rebuilt([](int t, std::vector<uint8_t>& nal) {
        if (t == 33) std::fill(nal.begin() + 6, nal.end(), 0xff);  // sizes read as 0
        return true;
    });
    MediaFrame otherCodec = good;
    otherCodec.header.codec = 5;
    std::vector<MediaFrame> media = {without(32), without(33), without(34), unreadableSps, otherCodec};
    open("cam-bad", media);
    for (size_t i = 0; i < media.size(); ++i) {
        deliver(1);
        withRings([&](shm_buf_t* v, shm_buf_t*) { EXPECT_EQ(nullptr, v) << "frame " << i; });
    }
    EXPECT_EQ((int)media.size(), linkv_control::delivered(handle_));
    // The same frame whole makes the ring.
    linkv_control::set_live_media("cam-bad", {good}, Pace::Manual);
    ASSERT_EQ(0, p2p_dev_stream_stop(dev_));
    ASSERT_EQ(0, p2p_dev_stream_start(dev_, 0));
    handle_ = liveHandle("cam-bad");
    deliver(1);
    withRings([&](shm_buf_t* v, shm_buf_t*) { EXPECT_NE(nullptr, v); });
}

// A stop that comes while the opening is still queued cancels it: no stream is opened for a
// device that no longer wants one.
TEST_F(CloudTest, StopBeforeTheQueuedStartCancelsIt) {
    linkv_control::add_device(linkv_control::make_entry("cam-q", "Queued"));
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> armed{false};
    linkv_control::set_list_hook([&](const std::string&, LinkV_DevList&) {
        if (armed.exchange(false)) {  // the timer's first refresh, on the layer's scheduler
            entered.set_value();
            released.wait();
        }
    });
    tSearchCallback cb{};
    ASSERT_EQ(1, p2p_dev_search(&cb));
    armed = true;
    ASSERT_EQ(std::future_status::ready, entered.get_future().wait_for(vs::test::kEventLimit));
    tP2pDev* dev = p2p_dev_create("cam-q");
    ASSERT_EQ(0, p2p_dev_stream_start(dev, 0));
    ASSERT_EQ(0, p2p_dev_stream_stop(dev));
    release.set_value();
    p2p_dev_session_close();  // runs what was queued
    EXPECT_EQ(0, linkv_control::call_count("RealPlay"));
    EXPECT_EQ(0, p2p_dev_delete(dev));
}

// Two streams of one cloud device opened at once, each asking its own quality, as two live
// views of the device do: the quality the device keeps is read and written under its lock
// (the thread-sanitizer build sees every access).
TEST_F(CloudTest, TwoStreamsOfOneDeviceOpenAtOnce) {
    linkv_control::add_device(linkv_control::make_entry("cam-two", "Two views"));
    ASSERT_EQ(0, p2p_dev_refresh());
    tP2pDev* dev = p2p_dev_create("cam-two");
    ASSERT_NE(nullptr, dev);
    for (int round = 0; round < 10; ++round) {
        std::promise<void> go;
        std::shared_future<void> started = go.get_future().share();
        auto open = [&](int quality) {
            started.wait();
            return p2p_dev_set_stream_type(dev, quality) == 0 && p2p_dev_stream_start(dev, quality) == 0;
        };
        auto main = std::async(std::launch::async, open, 1);
        auto sub = std::async(std::launch::async, open, 0);
        go.set_value();
        EXPECT_TRUE(main.get());
        EXPECT_TRUE(sub.get());
        ASSERT_GT(liveHandle("cam-two"), 0);
        EXPECT_EQ(0, p2p_dev_stream_stop(dev));
    }
    EXPECT_EQ(0, p2p_dev_delete(dev));
}

// Stops, restarts and deletes while the library delivers as fast as it can; the sanitizer
// builds watch that no frame is written through a stopped or freed device.
TEST_F(CloudStream, StopAndDeleteWhileFramesArrive) {
    Clip clip = makeClip(dir_, "r.h264", kH264, 15, 320, 240);
    auto media = vs::test::cloud_interleave(
        vs::test::cloud_video_frames(clip.aus, false, 25),
        vs::test::cloud_audio_frames(std::vector<uint8_t>(16000, 0x55), LINKV_AUDIO_ALAW, 8000, 16, 320));
    open("cam-race", media, Pace::AsFast, 0);
    ASSERT_EQ(0, p2p_dev_decode_play_video(mng_, 1));
    ASSERT_EQ(0, p2p_dev_decode_play_audio(mng_, 1));
    for (int round = 0; round < 8; ++round) {
        int h = liveHandle(iotId_);
        ASSERT_TRUE(eventually([&] { return linkv_control::delivered(h) > 40; }));
        ASSERT_EQ(0, p2p_dev_stream_stop(dev_));
        withRings([](shm_buf_t* v, shm_buf_t* a) {
            EXPECT_EQ(nullptr, v);
            EXPECT_EQ(nullptr, a);
        });
        ASSERT_EQ(0, p2p_dev_stream_start(dev_, round % 2));
    }
    // Deleted while streaming: the device's own stream is ended before it is freed.
    int h = liveHandle(iotId_);
    ASSERT_TRUE(eventually([&] { return linkv_control::delivered(h) > 40; }));
    ASSERT_EQ(0, p2p_dev_decode_delete(mng_));
    mng_ = nullptr;
    ASSERT_EQ(0, p2p_dev_delete(dev_));
    dev_ = nullptr;
    p2p_dev_session_close();
    EXPECT_TRUE(linkv_control::open_handles(iotId_).empty());
}

}  // namespace
