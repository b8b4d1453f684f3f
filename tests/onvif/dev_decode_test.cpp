// The ONVIF device's decode manager: a fake ONVIF device whose profiles name streams of
// GStreamer's RTSP server, logged in through the ONVIF device layer; pictures, audio and
// events reach the stream callbacks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_onvif.h"
#include "fake_rtsp_server.h"
#include "gst_rtsp_server.h"
#include "ipc_dev_sdk.h"
#include "layer_environment.h"
#include "login_record.h"
#include "onvif_dev_decode.h"
#include "onvif_dev_sdk.h"
#include "stream_log.h"

using namespace vs::test;
using media_test::StreamLog;

namespace {

// Plays streams of a real RTSP server through the decode manager of a logged-in device and counts
// what arrives in a StreamLog. The fixture builds the chain in order: server, fake device whose
// profiles carry the server's addresses, login. A test then waits for the connection, starts the
// stream, creates a manager with its callbacks and plays. The log lives on the test's stack, so
// the manager is deleted before the test ends.
const auto *g_env = ::testing::AddGlobalTestEnvironment(
    new LayerEnvironment({{ipc_dev_sdk_init, ipc_dev_sdk_uninit}, {onvif_dev_sdk_init, onvif_dev_sdk_uninit}}));

class OnvifDecode : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GST_SERVER(server_);
        FakeOnvifModel model;
        // The addresses go into the model before the fake device is made from it, as the login
        // asks for them.
        model.profiles[0].streamUri = server_.url("/stream1");
        FakeOnvifProfile sub = fake_onvif_sub_profile();
        sub.streamUri = server_.url("/stream2");
        model.profiles.push_back(sub);
        fake_ = std::make_unique<FakeOnvifDevice>(model);
        // The test's name is part of the key, so each test gets a record of its own.
        tDevLoginParam p = login_record(
            std::string("ONVIF-DECODE-") + ::testing::UnitTest::GetInstance()->current_test_info()->name(),
            fake_->address(), fake_->port());
        ASSERT_EQ(onvif_dev_login(&p, &dev_), 0);
        ASSERT_NE(dev_, nullptr);
    }
    void TearDown() override {
        // TearDown runs even when SetUp stopped early, and then there may be no device to log out.
        if (dev_) onvif_dev_logout(dev_);
    }
    bool start(int stream) {
        // The start is tried once the stream is connected, and not at all if the wait runs out. A
        // start that succeeds is paired with onvif_dev_close_stream in the tests.
        return vs_test::wait_until([&] { return onvif_dev_get_state(dev_, stream) == IPC_DEV_STATE_CONNECTED; }) &&
               onvif_dev_stream_start(dev_, stream) == 0;
    }
    vs_test::GstRtspServer server_{"open"};
    std::unique_ptr<FakeOnvifDevice> fake_;
    tOnvifDev *dev_ = nullptr;
};

TEST_F(OnvifDecode, MainStreamPicturesAudioAndEventsReachTheCallbacks) {
    ASSERT_TRUE(start(0));
    StreamLog sink;
    tStreamCallback cb = sink.callbacks();
    tOnvifDevDecodeMng *mng = onvif_dev_decode_create(dev_, 0, &cb);
    ASSERT_NE(mng, nullptr);
    // Asked before play_video on purpose, as that call is what makes the decoder.
    EXPECT_EQ(onvif_dev_decode_capture_jpg(mng, "/tmp/never.jpg"), -1) << "no video decoder yet";
    EXPECT_EQ(onvif_dev_decode_play_video(mng, 1), 0);
    EXPECT_EQ(onvif_dev_decode_play_audio(mng, 1), 0);
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= 5 && sink.audioFrames >= 5; }));
    // Stopped, the manager stays; a new play makes new decoders.
    EXPECT_EQ(onvif_dev_decode_stop(mng), 0);
    // Counted after the stop, so the three further pictures must come from the second play.
    int before = sink.pictures;
    EXPECT_EQ(onvif_dev_decode_play_video(mng, 1), 0);
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= before + 3; }));
    EXPECT_EQ(onvif_dev_decode_delete(mng), 0);
    onvif_dev_close_stream(dev_, 0);
    EXPECT_EQ(sink.size, std::make_pair(1280, 720));
    // An ASSERT, because the next line reads the first entry.
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events[0], STREAM_EVENT_PLAYING);
}

TEST_F(OnvifDecode, SubStreamWithoutAudioAndNullManagers) {
    ASSERT_TRUE(start(1));
    StreamLog sink;
    tStreamCallback cb = sink.callbacks();
    tOnvifDevDecodeMng *mng = onvif_dev_decode_create(dev_, 1, &cb);
    EXPECT_EQ(onvif_dev_decode_play_video(mng, 1), 0);
    EXPECT_EQ(onvif_dev_decode_play_audio(mng, 1), -1) << "the sub stream has no audio ring";
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= 3; }));
    // Gives back the start's link while the manager still plays; three more pictures must follow.
    onvif_dev_close_stream(dev_, 1);
    int before = sink.pictures;
    EXPECT_TRUE(sink.wait([&] { return sink.pictures >= before + 3; })) << "the manager's link keeps the record";
    EXPECT_EQ(onvif_dev_decode_delete(mng), 0);
    EXPECT_EQ(sink.size, std::make_pair(320, 240));

    EXPECT_EQ(onvif_dev_decode_create(nullptr, 0, &cb), nullptr);
    // The device is valid here, so the missing callbacks alone cause the refusal.
    EXPECT_EQ(onvif_dev_decode_create(dev_, 0, nullptr), nullptr);
    EXPECT_EQ(onvif_dev_decode_delete(nullptr), -1);
    EXPECT_EQ(onvif_dev_decode_play_video(nullptr, 1), -1);
    EXPECT_EQ(onvif_dev_decode_play_audio(nullptr, 1), -1);
    EXPECT_EQ(onvif_dev_decode_capture_jpg(nullptr, "/tmp/x.jpg"), -1);
    EXPECT_EQ(onvif_dev_decode_stop(nullptr), -1);
}

}  // namespace
