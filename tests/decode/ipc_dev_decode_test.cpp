// The LAN camera's decode manager against GStreamer's RTSP server through the camera layer:
// pictures, audio and events reach the stream callbacks on the decoders' threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "event_limit.h"
#include "gst_rtsp_server.h"
#include "ipc_dev_decode.h"
#include "ipc_dev_fixture.h"
#include "ipc_dev_sdk.h"
#include "stream_log.h"

namespace vs::test {
namespace {

::testing::Environment *const kLayer = ::testing::AddGlobalTestEnvironment(new IpcDevEnvironment);

using media_test::StreamLog;

class IpcDevDecode : public ::testing::Test {
protected:
    // One server for the suite, kept busy by a logged-in camera (see the camera layer's tests).
    static void SetUpTestSuite() {
        server_ = new vs_test::GstRtspServer("open");
        tDevLoginParam p = camera_login("DECODE-KEEPER", server_->port());
        ipc_dev_login(&p, &keeper_);
        state_becomes(keeper_, 0, IPC_DEV_STATE_CONNECTED);
        state_becomes(keeper_, 1, IPC_DEV_STATE_CONNECTED);
    }
    static void TearDownTestSuite() {
        ipc_dev_logout(keeper_);
        delete server_;
    }
    void SetUp() override { REQUIRE_GST_SERVER(*server_); }
    // A logged-in camera with stream `stream` playing.
    tIPCDev *open(const std::string &key, int stream) {
        tDevLoginParam p = camera_login(key, server_->port());
        tIPCDev *dev = nullptr;
        EXPECT_EQ(0, ipc_dev_login(&p, &dev));
        EXPECT_TRUE(state_becomes(dev, stream, IPC_DEV_STATE_CONNECTED));
        EXPECT_EQ(0, ipc_dev_start_stream(dev, stream));
        return dev;
    }
    static void close(tIPCDev *dev, int stream) {
        ipc_dev_close_stream(dev, stream);
        ipc_dev_logout(dev);
    }
    static vs_test::GstRtspServer *server_;
    static tIPCDev *keeper_;
};
vs_test::GstRtspServer *IpcDevDecode::server_ = nullptr;
tIPCDev *IpcDevDecode::keeper_ = nullptr;

TEST_F(IpcDevDecode, MainStreamPicturesEventsAndAudioReachTheCallbacks) {
    tIPCDev *dev = open("DECODE-MAIN", 0);
    StreamLog sink;
    tStreamCallback cb = sink.callbacks();
    tIPCDevDecodeMng *mng = ipc_dev_decode_create(dev, 0, &cb);
    ASSERT_NE(mng, nullptr);
    EXPECT_EQ(ipc_dev_decode_capture_jpg(mng, "/tmp/never.jpg"), -1) << "no video decoder yet";
    ASSERT_EQ(ipc_dev_decode_play_video(mng, 1), 0);
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= 10; }));
    EXPECT_EQ(ipc_dev_decode_play_audio(mng, 1), 0);
    EXPECT_TRUE(sink.wait([&] { return sink.audioFrames >= 5; }));
    ASSERT_EQ(ipc_dev_decode_delete(mng), 0);
    close(dev, 0);

    std::lock_guard<std::mutex> g(sink.m);
    EXPECT_EQ(sink.size, std::make_pair(1280, 720));
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events[0], STREAM_EVENT_PLAYING);
    EXPECT_EQ(sink.audioRate, 8000);
    EXPECT_EQ(sink.audioBits, 16);
    // Pictures and events on the video decoder's thread, audio on the audio decoder's.
    EXPECT_EQ(sink.videoThreads.size(), 1u);
    EXPECT_EQ(sink.audioThreads.size(), 1u);
    EXPECT_NE(*sink.videoThreads.begin(), *sink.audioThreads.begin());
}

// The sub stream has no audio: listening fails, the pictures go on.
TEST_F(IpcDevDecode, SubStreamWithoutAudioKeepsItsPictures) {
    tIPCDev *dev = open("DECODE-SUB", 1);
    StreamLog sink;
    tStreamCallback cb = sink.callbacks();
    tIPCDevDecodeMng *mng = ipc_dev_decode_create(dev, 1, &cb);
    ASSERT_EQ(ipc_dev_decode_play_video(mng, 1), 0);
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= 3; }));
    EXPECT_EQ(ipc_dev_decode_play_audio(mng, 1), -1);
    int before = sink.pictures;
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= before + 5; }));
    std::string jpg = "/tmp/ipc_dev_decode_test_" + std::to_string(getpid()) + ".jpg";
    // A capture gives -1 when no picture was written within its wait, which a starved
    // decoder thread may miss: asked again until one is written.
    EXPECT_TRUE(eventually([&] { return ipc_dev_decode_capture_jpg(mng, jpg.c_str()) == 0; }))
        << "no capture of the sub stream was written";
    remove(jpg.c_str());
    ipc_dev_decode_delete(mng);
    close(dev, 1);
    EXPECT_EQ(sink.size, std::make_pair(320, 240));
    EXPECT_EQ(sink.audioFrames, 0);
}

TEST_F(IpcDevDecode, NullArgumentsAreRefusedWithoutACrash) {
    StreamLog sink;
    tStreamCallback cb = sink.callbacks();
    tIPCDev *dev = open("DECODE-NULL", 1);
    EXPECT_EQ(ipc_dev_decode_create(nullptr, 0, &cb), nullptr);
    EXPECT_EQ(ipc_dev_decode_create(dev, 0, nullptr), nullptr);
    EXPECT_EQ(ipc_dev_decode_delete(nullptr), -1);
    EXPECT_EQ(ipc_dev_decode_play_video(nullptr, 1), -1);
    EXPECT_EQ(ipc_dev_decode_play_audio(nullptr, 1), -1);
    EXPECT_EQ(ipc_dev_decode_capture_jpg(nullptr, "/tmp/x.jpg"), -1);
    tIPCDevDecodeMng *mng = ipc_dev_decode_create(dev, 1, &cb);
    EXPECT_EQ(ipc_dev_decode_play_audio(mng, 0), -1) << "nothing to pause before the first start";
    EXPECT_EQ(ipc_dev_decode_delete(mng), 0);
    close(dev, 1);
}

// The stream device gives its stream link back before it deletes the manager: the manager's
// own link keeps the camera record (and its rings) alive for the decoder's threads.
TEST_F(IpcDevDecode, ManagerOutlivesTheStreamsOwnLinks) {
    tIPCDev *dev = open("DECODE-LINKS", 1);
    StreamLog sink;
    tStreamCallback cb = sink.callbacks();
    tIPCDevDecodeMng *mng = ipc_dev_decode_create(dev, 1, &cb);
    ASSERT_EQ(ipc_dev_decode_play_video(mng, 1), 0);
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= 3; }));
    close(dev, 1);  // the login's and the stream's links are back
    int before = sink.pictures;
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= before + 3; })) << "the record is still there";
    EXPECT_EQ(ipc_dev_decode_delete(mng), 0);
}

// A reconnect gives the stream new rings: the video decoder picks its new ring up and takes
// the audio decoder along.
TEST_F(IpcDevDecode, AudioFollowsTheStreamAcrossAReconnect) {
    tIPCDev *dev = open("DECODE-RECONNECT", 0);
    StreamLog sink;
    tStreamCallback cb = sink.callbacks();
    tIPCDevDecodeMng *mng = ipc_dev_decode_create(dev, 0, &cb);
    ASSERT_EQ(ipc_dev_decode_play_video(mng, 1), 0);
    ASSERT_EQ(ipc_dev_decode_play_audio(mng, 1), 0);
    ASSERT_TRUE(sink.wait([&] { return sink.audioFrames >= 3 && sink.pictures >= 3; }));
    shm_buf_t *oldAudio = ipc_dev_get_shmbuf(dev, 0, 1);
    tDevLoginParam p = camera_login("DECODE-RECONNECT", server_->port());
    ASSERT_EQ(0, ipc_dev_stream_reconnect(dev, &p));
    ASSERT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECTED));
    ASSERT_TRUE(eventually([&] {
        shm_buf_t *a = ipc_dev_get_shmbuf(dev, 0, 1);
        return a && a != oldAudio && shm_buf_get_newest_serial(a) > 10;
    }));
    int pictures = sink.pictures, audio = sink.audioFrames;
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= pictures + 10 && sink.audioFrames >= audio + 10; }))
        << sink.pictures - pictures << " pictures, " << sink.audioFrames - audio << " audio frames after the reconnect";
    ipc_dev_decode_delete(mng);
    close(dev, 0);
}

// Managers created, played and deleted while their stream delivers frames (run under the
// address sanitizer build too): some go while their video decoder still waits for the
// stream's next key frame, the last one while pictures flow.
TEST_F(IpcDevDecode, DeletedWhileFramesArrive) {
    tIPCDev *dev = open("DECODE-CHURN", 0);
    for (int i = 0; i < 6; i++) {
        StreamLog sink;
        tStreamCallback cb = sink.callbacks();
        tIPCDevDecodeMng *mng = ipc_dev_decode_create(dev, 0, &cb);
        ASSERT_EQ(ipc_dev_decode_play_video(mng, 1), 0);
        ASSERT_EQ(ipc_dev_decode_play_audio(mng, 1), 0);
        ASSERT_TRUE(sink.wait([&] { return sink.audioFrames >= 1 && (i < 5 || sink.pictures >= 5); }));
        EXPECT_EQ(ipc_dev_decode_delete(mng), 0);
    }
    close(dev, 0);
}

// Listening switched on before the stream's description: no audio ring yet, so the start
// fails; started again once the description came, it finds the ring and plays.
TEST(IpcDevDecodeLate, AudioRingThatAppearsLaterIsAttachedWhenAudioStarts) {
    std::mutex m;
    std::condition_variable cv;
    bool describe = false;
    vs_test::FakeRtspServer server([&](vs_test::FakeRtspServer &s, const vs_test::RtspRequest &r) {
        if (r.method == "DESCRIBE") {
            std::unique_lock<std::mutex> g(m);
            cv.wait(g, [&] { return describe; });
        }
        // Cameras announce their audio's bit rate; the camera layer makes an audio ring only then.
        vs_test::fake_camera_reply(s, r, vs_test::fake_h264_sdp() + "m=audio 0 RTP/AVP 8\r\nb=AS:64\r\n"
                                         "a=rtpmap:8 PCMA/8000\r\na=control:track1\r\n");
    });
    tDevLoginParam p = camera_login("DECODE-LATE", server.port());
    tIPCDev *dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev));
    StreamLog sink;
    tStreamCallback cb = sink.callbacks();
    tIPCDevDecodeMng *mng = ipc_dev_decode_create(dev, 0, &cb);
    EXPECT_EQ(ipc_dev_decode_play_audio(mng, 1), -1) << "no description, no audio ring";
    {
        std::lock_guard<std::mutex> g(m);
        describe = true;
    }
    cv.notify_all();
    ASSERT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECTED));
    ASSERT_TRUE(eventually([&] { return ipc_dev_get_shmbuf(dev, 0, 1) != nullptr; }));
    EXPECT_EQ(ipc_dev_decode_play_audio(mng, 1), 0);
    // A-law packets of 20 ms on the audio track's interleaved channel (2), until audio comes.
    const auto end = std::chrono::steady_clock::now() + vs::test::kEventLimit;
    for (int i = 0; sink.audioFrames == 0 && std::chrono::steady_clock::now() < end; i++) {
        server.send(vs_test::fake_interleaved(2, vs_test::fake_rtp((uint16_t)i, 160u * i, true, 8, std::string(160, '\xD5'))));
        sink.wait([&] { return sink.audioFrames > 0; }, 100);
    }
    EXPECT_GT(sink.audioFrames, 0);
    ipc_dev_decode_delete(mng);
    ipc_dev_logout(dev);
}

// The camera goes away: the session's stream-error text reaches fnEvent as code 1.
TEST(IpcDevDecodeGone, StreamErrorReachesTheEventCallback) {
    auto server = std::make_unique<vs_test::GstRtspServer>("open");
    REQUIRE_GST_SERVER(*server);
    tDevLoginParam p = camera_login("DECODE-GONE", server->port());
    tIPCDev *dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev));
    ASSERT_TRUE(state_becomes(dev, 1, IPC_DEV_STATE_CONNECTED));
    ASSERT_EQ(0, ipc_dev_start_stream(dev, 1));
    StreamLog sink;
    tStreamCallback cb = sink.callbacks();
    tIPCDevDecodeMng *mng = ipc_dev_decode_create(dev, 1, &cb);
    ASSERT_EQ(ipc_dev_decode_play_video(mng, 1), 0);
    ASSERT_TRUE(sink.wait([&] { return sink.pictures >= 3; }));
    server.reset();
    EXPECT_TRUE(sink.wait([&] { return std::count(sink.events.begin(), sink.events.end(), STREAM_EVENT_ERROR) > 0; }));
    ipc_dev_decode_delete(mng);
    ipc_dev_close_stream(dev, 1);
    ipc_dev_logout(dev);
}

}  // namespace
}  // namespace vs::test
