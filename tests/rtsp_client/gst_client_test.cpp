// Sessions against GStreamer's RTSP server: every codec and transport the
// cameras use, with and without authentication; the order of what is delivered,
// keep-alives, and the errors when the server stops sending or dies.
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

#include "client_probe.h"
#include "gst_rtsp_server.h"

using namespace vs_test;

namespace {

struct StreamCase {
    const char *mount;
    int transport;
    const char *auth;  // server mode
    int video_type;
    bool audio;
};

std::ostream &operator<<(std::ostream &os, const StreamCase &c)
{
    return os << c.mount << (c.transport ? " tcp " : " udp ") << c.auth;
}

// Position of the first frame of a type, or the end.
size_t first_of(const std::vector<int> &types, int type)
{
    return (size_t)(std::find(types.begin(), types.end(), type) - types.begin());
}

// Samples the state while the session runs, to see the sequence it went through.
class StateTrail {
public:
    explicit StateTrail(VRTSPCliSession *s) : trail_{rtsp_client_get_state(s)}, thread_([this, s] {
        while (!stop_) {
            int st = rtsp_client_get_state(s);
            if (trail_.empty() || trail_.back() != st)
                trail_.push_back(st);
            usleep(200);
        }
    })
    {
    }
    std::vector<int> stop()
    {
        stop_ = true;
        thread_.join();
        return trail_;
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<int> trail_;
    std::thread thread_;
};

class GstStreams : public RtspClientTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(GstStreams, DeliversParameterSetsKeyFramesThenTheRestInOrder)
{
    const StreamCase &c = GetParam();
    GstRtspServer server(c.auth);
    REQUIRE_GST_SERVER(server);
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    StateTrail trail(s);
    bool secured = strcmp(c.auth, "open") != 0;
    ASSERT_EQ(0, rtsp_client_open_session(s, server.url(c.mount).c_str(), secured ? "admin" : nullptr,
                                          secured ? "pass word" : nullptr, c.transport));
    ASSERT_EQ(0, rtsp_client_play_session(s, 0, 0));
    bool enough = probe.wait(
        [&] { return probe.count(RTSP_FRAME_VIDEO) + probe.count(RTSP_FRAME_VIDEO_KEY) >= 15 &&
                     (!c.audio || probe.count(RTSP_FRAME_AUDIO) >= 5); });
    std::vector<int> states = trail.stop();
    EXPECT_TRUE(enough) << "error " << probe.error;
    EXPECT_EQ(0, probe.except_calls.load());
    // Sampled, so a short-lived state may be missed; never out of order.
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(RTSP_CLIENT_STATE_CREATED, states.front());
    EXPECT_EQ(RTSP_CLIENT_STATE_PLAYING, states.back());
    EXPECT_TRUE(std::is_sorted(states.begin(), states.end()));
    std::vector<int> types = probe.seen_types();
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(RTSP_FRAME_SDP, types[0]);
    size_t key = first_of(types, RTSP_FRAME_VIDEO_KEY);
    EXPECT_LT(key, types.size());
    if (c.video_type == MEDIA_TYPE_H264) {
        EXPECT_LT(first_of(types, RTSP_FRAME_H264_SPS), first_of(types, RTSP_FRAME_H264_PPS));
        EXPECT_LT(first_of(types, RTSP_FRAME_H264_PPS), key);
    }
    if (c.video_type == MEDIA_TYPE_H265) {
        EXPECT_LT(first_of(types, RTSP_FRAME_H265_VPS), first_of(types, RTSP_FRAME_H265_SPS));
        EXPECT_LT(first_of(types, RTSP_FRAME_H265_SPS), first_of(types, RTSP_FRAME_H265_PPS));
        EXPECT_LT(first_of(types, RTSP_FRAME_H265_PPS), key);
    }
    if (c.video_type != MEDIA_TYPE_MJPEG) {
        EXPECT_LT(key, first_of(types, RTSP_FRAME_VIDEO));
    }
    int type = 0, width = 0, height = 0, audio = 0;
    EXPECT_EQ(0, rtsp_client_get_video_info(s, &type, nullptr, nullptr, &width, &height));
    EXPECT_EQ(c.video_type, type);
    if (c.video_type != MEDIA_TYPE_MJPEG) {
        EXPECT_EQ(320, width);
        EXPECT_EQ(240, height);
    }
    rtsp_client_get_audio_info(s, &audio, nullptr);
    EXPECT_EQ(c.audio, audio != 0);
    close_and_check(s, probe);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, GstStreams,
    ::testing::Values(StreamCase{"/h264_pcma", 1, "open", MEDIA_TYPE_H264, true},
                      StreamCase{"/h264_pcmu", 0, "open", MEDIA_TYPE_H264, true},
                      StreamCase{"/h265", 1, "digest", MEDIA_TYPE_H265, false},
                      StreamCase{"/h265", 0, "open", MEDIA_TYPE_H265, false},
                      StreamCase{"/mjpeg", 0, "basic", MEDIA_TYPE_MJPEG, false},
                      StreamCase{"/mjpeg", 1, "open", MEDIA_TYPE_MJPEG, false},
                      StreamCase{"/h264_pcma", 0, "digest", MEDIA_TYPE_H264, true},
                      StreamCase{"/h264_pcmu", 1, "basic", MEDIA_TYPE_H264, true}));

// Many UDP sessions opened at once on one shared stream: each finds a port pair
// of its own and plays.
TEST_F(RtspClientTest, GstSixteenUdpSessionsAllPlay)
{
    constexpr int kSessions = 16;
    GstRtspServer server("open");
    REQUIRE_GST_SERVER(server);
    std::vector<std::unique_ptr<ClientProbe>> probes;
    std::vector<VRTSPCliSession *> sessions;
    for (int i = 0; i < kSessions; i++) {
        probes.push_back(std::make_unique<ClientProbe>());
        sessions.push_back(create(*probes.back()));
        ASSERT_EQ(0, rtsp_client_open_session(sessions.back(), server.url("/stream2").c_str(), nullptr, nullptr, 0));
        rtsp_client_play_session(sessions.back(), 0, 0);
    }
    std::set<int> ports;
    for (int i = 0; i < kSessions; i++) {
        ClientProbe &p = *probes[(size_t)i];
        EXPECT_TRUE(p.wait([&] { return p.count(RTSP_FRAME_VIDEO) >= 5 || p.except_calls > 0; })) << i;
        EXPECT_EQ(0, p.except_calls.load()) << "session " << i << " error " << p.error;
        vs_rtp_clisession_t *track = sessions[(size_t)i]->tracks[0];
        if (track)
            ports.insert(track->rtp_port);
    }
    EXPECT_EQ((size_t)kSessions, ports.size());
    for (int i = 0; i < kSessions; i++)
        close_and_check(sessions[(size_t)i], *probes[(size_t)i], 0);
}

TEST_F(RtspClientTest, GstWrongPasswordIsAnAuthenticationError)
{
    GstRtspServer server("digest");
    REQUIRE_GST_SERVER(server);
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    ASSERT_EQ(0, rtsp_client_open_session(s, server.url("/h264_pcma").c_str(), "admin", "wrong", 1));
    ASSERT_TRUE(probe.wait_error());
    EXPECT_EQ(RTSP_CLIENT_ERR_AUTH, probe.error.load());
    EXPECT_EQ(RTSP_CLIENT_ERR_AUTH, rtsp_client_get_last_error(s));
    EXPECT_EQ(RTSP_CLIENT_STATE_CLOSED, rtsp_client_get_state(s));
    close_and_check(s, probe);
}

// The server drops a session 2 s after its last request; keep-alives every second
// keep the stream going well past that.
TEST_F(RtspClientTest, GstKeepAlivesHoldAShortServerSession)
{
    GstRtspServer server("open", 2);
    REQUIRE_GST_SERVER(server);
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    ASSERT_EQ(0, rtsp_client_open_session(s, server.url("/h264_pcma").c_str(), nullptr, nullptr, 1));
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_PLAYING));
    EXPECT_EQ(5, s->fHeartBeatTime);  // half of 2 s in 200 ms ticks
    sleep(10);
    int before = probe.count(RTSP_FRAME_VIDEO);
    EXPECT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) > before + 10; }));
    EXPECT_EQ(0, probe.except_calls.load());
    close_and_check(s, probe);
}

TEST_F(RtspClientTest, GstServerThatStopsSendingIsNoticed)
{
    GstRtspServer server("open");
    REQUIRE_GST_SERVER(server);
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    ASSERT_EQ(0, rtsp_client_set_avdata_timeout(s, 2000));
    ASSERT_EQ(0, rtsp_client_open_session(s, server.url("/h264_pcma").c_str(), nullptr, nullptr, 1));
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) > 5; }));
    server.freeze();
    // First tick at 6 s, then 11 ticks without a frame: some 8 s, later on a loaded
    // machine; the limit only stops a hang.
    EXPECT_TRUE(probe.wait_error());
    server.thaw();
    EXPECT_EQ(RTSP_CLIENT_ERR_ALIVE, probe.error.load());
    EXPECT_EQ(1, probe.except_calls.load());
    close_and_check(s, probe);
}

TEST_F(RtspClientTest, GstServerThatDiesIsAReadError)
{
    for (int transport : {1, 0}) {
        GstRtspServer server("open");
        REQUIRE_GST_SERVER(server);
        ClientProbe probe;
        VRTSPCliSession *s = create(probe);
        ASSERT_EQ(0, rtsp_client_open_session(s, server.url("/h264_pcmu").c_str(), nullptr, nullptr, transport));
        rtsp_client_play_session(s, 0, 0);
        ASSERT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) > 5; }));
        server.kill_now();
        EXPECT_TRUE(probe.wait_error()) << transport;
        EXPECT_EQ(RTSP_CLIENT_ERR_RECV, probe.error.load()) << transport;
        close_and_check(s, probe);
    }
}

}  // namespace
