// The camera layer against GStreamer's RTSP server: logins reach their states, rings are
// sized by the picture, records are shared by key and torn down with the last link.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "descriptor_limit.h"
#include "gst_rtsp_server.h"
#include "held_point.h"
#include "ipc_dev_fixture.h"
#include "ipc_dev_sdk.h"
#include "ipc_dev_session.h"
#include "talk_face.h"

namespace vs::test {
namespace {

::testing::Environment* const kLayer = ::testing::AddGlobalTestEnvironment(new IpcDevEnvironment);

// A port on which nothing listens: a talk face's port right after it closed.
int closed_port()
{
    TalkFace gone;
    return gone.port();
}

class IpcDevLayer : public ::testing::Test {
protected:
    // The server shares one pipeline per address among its clients and refuses a SETUP while
    // that pipeline shuts down after its last client left; a camera kept logged in for the
    // whole suite keeps both pipelines up, so tests can log in and out at any pace.
    static void SetUpTestSuite()
    {
        server_ = new vs_test::GstRtspServer("open");
        tDevLoginParam p = camera_login("CAM-KEEPER", server_->port());
        ipc_dev_login(&p, &keeper_);
        state_becomes(keeper_, 0, IPC_DEV_STATE_CONNECTED);
        state_becomes(keeper_, 1, IPC_DEV_STATE_CONNECTED);
    }
    static void TearDownTestSuite()
    {
        ipc_dev_logout(keeper_);
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override { ASSERT_GT(server_->port(), 0) << "GStreamer's RTSP server did not start"; }
    static vs_test::GstRtspServer* server_;
    static tIPCDev* keeper_;
};
vs_test::GstRtspServer* IpcDevLayer::server_ = nullptr;
tIPCDev* IpcDevLayer::keeper_ = nullptr;

TEST_F(IpcDevLayer, LoginReachesStateZeroWithRingsSizedByThePicture)
{
    tDevLoginParam p = camera_login("CAM-STATE0", server_->port());
    tIPCDev* dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev));
    ASSERT_NE(nullptr, dev);
    EXPECT_STREQ("CAM-STATE0", dev->key);
    EXPECT_EQ("rtsp://127.0.0.1:" + std::to_string(server_->port()) + "/stream1", std::string(dev->url[0]));
    EXPECT_EQ("rtsp://127.0.0.1:" + std::to_string(server_->port()) + "/stream2", std::string(dev->url[1]));
    EXPECT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECTED));
    EXPECT_TRUE(state_becomes(dev, 1, IPC_DEV_STATE_CONNECTED));

    // Main: 1280 x 720 with G.711; sub: 320 x 240 without audio.
    shm_buf_t* mainVideo = ipc_dev_get_shmbuf(dev, 0, 0);
    shm_buf_t* mainAudio = ipc_dev_get_shmbuf(dev, 0, 1);
    shm_buf_t* subVideo = ipc_dev_get_shmbuf(dev, 1, 0);
    ASSERT_NE(nullptr, mainVideo);
    ASSERT_NE(nullptr, mainAudio);
    ASSERT_NE(nullptr, subVideo);
    int mediatype = 0, width = 0, height = 0;
    shm_buf_get_video_info(mainVideo, &mediatype, nullptr, nullptr, &width, &height);
    EXPECT_EQ(1433600, shm_buf_get_data_size(mainVideo));
    EXPECT_EQ(1280, width);
    EXPECT_EQ(720, height);
    EXPECT_EQ(12, mediatype);
    EXPECT_EQ(65536, shm_buf_get_data_size(mainAudio));
    shm_buf_get_video_info(mainAudio, &mediatype, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(1, mediatype);
    EXPECT_EQ(524288, shm_buf_get_data_size(subVideo));
    EXPECT_EQ(nullptr, ipc_dev_get_shmbuf(dev, 1, 1)) << "a video-only stream has no audio ring";

    // Playing fills the rings.
    ASSERT_EQ(0, ipc_dev_start_stream(dev, 0));
    EXPECT_TRUE(eventually(
        [&] { return shm_buf_get_newest_serial(mainVideo) > 10 && shm_buf_get_newest_serial(mainAudio) > 10; }));
    uint8_t sps[SHM_BUF_SET_MAX];
    int spsSize = 0;
    shm_buf_get_spspps(mainVideo, sps, &spsSize, nullptr, nullptr);
    EXPECT_GT(spsSize, 4);
    EXPECT_EQ(0, ipc_dev_close_stream(dev, 0));
    EXPECT_EQ(0, ipc_dev_logout(dev));
}

TEST_F(IpcDevLayer, SharedLoginLivesUntilTheLastLink)
{
    tDevLoginParam p = camera_login("CAM-SHARED", server_->port());
    tIPCDev *a = nullptr, *b = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &a));
    ASSERT_EQ(0, ipc_dev_login(&p, &b));
    EXPECT_EQ(a, b);
    EXPECT_EQ(2, a->linkCount);
    ASSERT_EQ(0, ipc_dev_start_stream(a, 1));
    EXPECT_EQ(3, a->linkCount);
    EXPECT_EQ(0, ipc_dev_close_stream(a, 1));
    EXPECT_EQ(0, ipc_dev_logout(a));
    // One link left: the record and its sessions still serve (ASan would see a freed one).
    EXPECT_EQ(1, b->linkCount);
    EXPECT_TRUE(state_becomes(b, 1, IPC_DEV_STATE_CONNECTED));
    EXPECT_EQ(0, ipc_dev_logout(b));
}

TEST_F(IpcDevLayer, ConcurrentLoginsOfOneNewKeyShareOneRecord)
{
    tDevLoginParam p = camera_login("CAM-RACE", server_->port());
    const int n = 8;
    std::vector<tIPCDev*> got(n, nullptr);
    std::vector<std::thread> threads;
    std::atomic<bool> go{false};
    for (int i = 0; i < n; i++) {
        threads.emplace_back([&, i] {
            while (!go) {
            }
            EXPECT_EQ(0, ipc_dev_login(&p, &got[i]));
        });
    }
    go = true;
    for (auto& t : threads)
        t.join();
    for (tIPCDev* d : got)
        EXPECT_EQ(got[0], d);
    EXPECT_EQ(n, got[0]->linkCount);
    for (tIPCDev* d : got)
        ipc_dev_logout(d);
}

TEST_F(IpcDevLayer, NvrChannelKeyAndAddresses)
{
    tDevLoginParam p = camera_login("N1", server_->port(), 3);
    tIPCDev* dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev));
    std::string base = "rtsp://127.0.0.1:" + std::to_string(server_->port());
    EXPECT_STREQ("N1_NVRIPC_3", dev->key);
    EXPECT_EQ(base + "/media=0/channel=3&level=0", dev->url[0]);
    EXPECT_EQ(base + "/media=0/channel=3&level=1", dev->url[1]);
    ipc_dev_logout(dev);
}

TEST_F(IpcDevLayer, ChannelsOutsideTheRangeAndOverlongKeysAreRefused)
{
    const tDevLoginParam refused[] = {
        camera_login("N1", server_->port(), 65),
        camera_login("N1", server_->port(), -2),
        camera_login(std::string(60, 'K'), server_->port(), 12),  // key with its suffix > 63
    };
    for (const tDevLoginParam& p : refused) {
        tIPCDev* dev = nullptr;
        EXPECT_EQ(-1, ipc_dev_login(&p, &dev)) << p.channel;
        EXPECT_EQ(nullptr, dev);
    }
}

// A key that fills its whole field has no room for its end: it is refused without reading
// past the field (the record is allocated to its size, so a read beyond it shows under ASan).
TEST_F(IpcDevLayer, UnterminatedKeyIsRefusedWithoutReadingPastIt)
{
    auto p = std::make_unique<tDevLoginParam>();
    memset(p.get(), 'A', sizeof(*p));
    p->channel = -1;
    tIPCDev* dev = nullptr;
    EXPECT_EQ(-1, ipc_dev_login(p.get(), &dev));
    EXPECT_EQ(nullptr, dev);
}

TEST_F(IpcDevLayer, ClosedPortGivesConnectionFailed)
{
    tDevLoginParam p = camera_login("CAM-CLOSED", closed_port());
    tIPCDev* dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev)) << "the open only starts connecting";
    EXPECT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECT_FAILED));
    // A failure before the description finds no ring: only the state tells it.
    EXPECT_EQ(nullptr, ipc_dev_get_shmbuf(dev, 0, 0));
    ipc_dev_logout(dev);
}

TEST_F(IpcDevLayer, UnusableAddressEndsInConnectionFailed)
{
    tDevLoginParam p = camera_login("CAM-BADADDR", 554, -1, "not-an-address");
    tIPCDev* dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev));
    EXPECT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECT_FAILED));
    EXPECT_TRUE(state_becomes(dev, 1, IPC_DEV_STATE_CONNECT_FAILED));
    EXPECT_EQ(0, ipc_dev_logout(dev));
}

TEST_F(IpcDevLayer, NullAndForeignRecordsAreRefused)
{
    EXPECT_EQ(-1, ipc_dev_login(nullptr, nullptr));
    EXPECT_EQ(-1, ipc_dev_logout(nullptr));
    EXPECT_EQ(-1, ipc_dev_start_stream(nullptr, 0));
    EXPECT_EQ(-1, ipc_dev_close_stream(nullptr, 0));
    EXPECT_EQ(nullptr, ipc_dev_get_shmbuf(nullptr, 0, 0));
    EXPECT_EQ(IPC_DEV_STATE_OTHER, ipc_dev_get_state(nullptr, 0));
    tIPCDev foreign{};
    foreign.channel = -7;
    EXPECT_EQ(IPC_DEV_STATE_OTHER, ipc_dev_get_state(&foreign, 0));
    EXPECT_EQ(1, ipc_dev_sdk_init()) << "a second init changes nothing";
}

TEST_F(IpcDevLayer, ReconnectPlaysBothStreamsAgain)
{
    tDevLoginParam p = camera_login("CAM-RECONNECT", server_->port());
    tIPCDev* dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev));
    ASSERT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECTED));
    // Readers of rings and states keep going while the sessions are swapped.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            ipc_dev_get_state(dev, 0);
            ipc_dev_get_shmbuf(dev, 0, 0);
        }
    });
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(0, ipc_dev_stream_reconnect(dev, &p));
    stop = true;
    reader.join();
    EXPECT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECTED));
    EXPECT_TRUE(eventually([&] {
        shm_buf_t* r = ipc_dev_get_shmbuf(dev, 1, 0);
        return r && shm_buf_get_newest_serial(r) > 5;
    })) << "the sub stream plays after a reconnect";
    EXPECT_EQ(1, dev->linkCount);
    ipc_dev_logout(dev);
}

// A machine loaded by parallel test runs can keep GStreamer's shared pipelines from
// answering a SETUP or PLAY within the client's 6 s: a camera whose stream failed so is
// asked again, as an installer would, rather than failing the test on the machine's load.
bool connects(tIPCDev* dev, const tDevLoginParam& login)
{
    for (int attempt = 0; attempt < 3; attempt++) {
        eventually([&] { return ipc_dev_get_state(dev, 0) != IPC_DEV_STATE_NOT_YET; });
        if (ipc_dev_get_state(dev, 0) == IPC_DEV_STATE_CONNECTED)
            return true;
        ipc_dev_stream_reconnect(dev, &login);
    }
    return false;
}

TEST_F(IpcDevLayer, LogoutWhileStreamingOnManyCameras)
{
    const int n = 6;
    std::vector<tIPCDev*> devs(n, nullptr);
    std::vector<tDevLoginParam> logins;
    for (int i = 0; i < n; i++) {
        logins.push_back(camera_login("CAM-STREAM-" + std::to_string(i), server_->port()));
        ASSERT_EQ(0, ipc_dev_login(&logins[i], &devs[i]));
    }
    for (int i = 0; i < n; i++) {
        ASSERT_TRUE(connects(devs[i], logins[i])) << i;
        ASSERT_EQ(0, ipc_dev_start_stream(devs[i], 0));
        ASSERT_EQ(0, ipc_dev_start_stream(devs[i], 1));
    }
    EXPECT_TRUE(eventually(
        [&] {
            shm_buf_t* r = ipc_dev_get_shmbuf(devs[n - 1], 0, 0);
            return r && shm_buf_get_newest_serial(r) > 3;
        }));
    // Each record goes while its sessions are writing frames.
    for (tIPCDev* d : devs) {
        ipc_dev_close_stream(d, 0);
        ipc_dev_close_stream(d, 1);
        EXPECT_EQ(0, ipc_dev_logout(d));
    }
}

// The peer goes away in the middle of the stream: the state tells it and exactly one
// stream-error text lands in the video ring.
// A record the layer's stop ended stays ended once the layer starts again: sessions opened
// on it by a reconnect would belong to no registry, so the next stop would leave them on
// the RTSP threads it ends, under the record's last logout.
TEST(IpcDevLayerRestart, AReconnectOfARecordFromBeforeTheStopIsRefused)
{
    tDevLoginParam p = camera_login("CAM-BEFORE", closed_port());
    tIPCDev* before = nullptr;
    ipc_dev_login(&p, &before);
    ASSERT_NE(nullptr, before);
    ASSERT_EQ(0, ipc_dev_sdk_uninit());
    ASSERT_EQ(0, ipc_dev_sdk_init());
    EXPECT_EQ(-1, ipc_dev_stream_reconnect(before, &p));
    EXPECT_EQ(IPC_DEV_STATE_OTHER, ipc_dev_get_state(before, 0));
    ASSERT_EQ(0, ipc_dev_sdk_uninit());
    EXPECT_EQ(0, ipc_dev_logout(before));
    ASSERT_EQ(0, ipc_dev_sdk_init());
}

// A login that found the layer running asks again under the registry's lock: held between
// the two while the stop ends the registry and the RTSP threads, it is refused without a
// record. A record made then would belong to no registry, its sessions to no RTSP thread.
TEST(IpcDevLayerRestart, ALoginHeldBesideTheStopIsRefusedWithoutARecord)
{
    HeldPoint checked;
    static const ipc_dev_test_hooks hooks{nullptr, nullptr, HeldPoint::hold, nullptr};
    ipc_dev_set_test_hooks(&hooks);
    tDevLoginParam p = camera_login("CAM-BESIDE-STOP", closed_port());
    tIPCDev* dev = nullptr;
    int result = 1;
    std::thread login([&] { result = ipc_dev_login(&p, &dev); });
    EXPECT_TRUE(checked.wait_arrived()) << "the login never found the layer running";
    EXPECT_EQ(0, ipc_dev_sdk_uninit());
    checked.let_go();
    login.join();
    ipc_dev_set_test_hooks(nullptr);
    EXPECT_EQ(-1, result);
    EXPECT_EQ(nullptr, dev) << "the login made a record after the layer's stop";
    if (dev)
        ipc_dev_logout(dev);
    ASSERT_EQ(0, ipc_dev_sdk_init());
}

// A layer whose RTSP threads cannot start says so: it would refuse every session given to
// it. Nothing of it stays running, and it starts once there is room.
TEST(IpcDevLayerStart, WithoutItsRtspThreadsTheLayerDoesNotStart)
{
    ASSERT_EQ(0, ipc_dev_sdk_uninit());
    int started = 0;
    {
        DescriptorLimit none;
        ASSERT_TRUE(none.ok());
        started = ipc_dev_sdk_init();
    }
    EXPECT_EQ(-1, started);
    tDevLoginParam p = camera_login("CAM-NOSTART", 554);
    tIPCDev* dev = nullptr;
    EXPECT_EQ(-1, ipc_dev_login(&p, &dev));
    EXPECT_EQ(nullptr, dev);
    ASSERT_EQ(0, ipc_dev_sdk_init());
}

TEST(IpcDevStreamError, ServerGoneWritesOneStreamErrorText)
{
    auto server = std::make_unique<vs_test::GstRtspServer>("open");
    ASSERT_GT(server->port(), 0);
    tDevLoginParam p = camera_login("CAM-GONE", server->port());
    tIPCDev* dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev));
    ASSERT_TRUE(state_becomes(dev, 1, IPC_DEV_STATE_CONNECTED));
    ASSERT_EQ(0, ipc_dev_start_stream(dev, 1));
    shm_buf_t* ring = ipc_dev_get_shmbuf(dev, 1, 0);
    ASSERT_TRUE(eventually([&] { return shm_buf_get_newest_serial(ring) > 3; }));
    server.reset();
    EXPECT_TRUE(eventually([&] {
        int s = ipc_dev_get_state(dev, 1);
        return s != IPC_DEV_STATE_CONNECTED && s != IPC_DEV_STATE_NOT_YET;
    }));
    int state = ipc_dev_get_state(dev, 1);
    std::vector<std::string> texts = ring_texts(ring);
    ASSERT_EQ(1u, texts.size());
    EXPECT_EQ("TYPE=KVT_STREAMERR;DEV_ERR=" + std::to_string(state) + ";STREAM_STATE=0;", texts[0]);
    ipc_dev_close_stream(dev, 1);
    ipc_dev_logout(dev);
}

TEST(IpcDevAuth, WrongPasswordGivesAuthenticationFailed)
{
    vs_test::GstRtspServer server("digest");
    ASSERT_GT(server.port(), 0);
    tDevLoginParam p = camera_login("CAM-WRONGPW", server.port(), -1, "127.0.0.1", "admin", "wrong");
    tIPCDev* dev = nullptr;
    ASSERT_EQ(0, ipc_dev_login(&p, &dev));
    EXPECT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_AUTH_FAILED));
    EXPECT_TRUE(state_becomes(dev, 1, IPC_DEV_STATE_AUTH_FAILED));
    ipc_dev_logout(dev);

    tDevLoginParam good = camera_login("CAM-RIGHTPW", server.port(), -1, "127.0.0.1", "admin", "pass word");
    ASSERT_EQ(0, ipc_dev_login(&good, &dev));
    EXPECT_TRUE(state_becomes(dev, 0, IPC_DEV_STATE_CONNECTED));
    ipc_dev_logout(dev);
}

}  // namespace
}  // namespace vs::test
