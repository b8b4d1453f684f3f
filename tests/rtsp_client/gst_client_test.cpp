// Sessions against GStreamer's RTSP server: every codec and transport the
// cameras use, with and without authentication; the order of what is delivered,
// keep-alives, and the errors when the server stops sending or dies.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>

#include "client_probe.h"
#include "gst_rtsp_server.h"
#include "media_tools.h"
#include "rtp_test_util.h"
#include "tools.h"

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

// The slice units of each picture of an H.264 stream in start-code form; parameter
// sets, SEI and delimiters left out.
std::vector<Bytes> picture_slices(const std::vector<Bytes> &frames)
{
    std::vector<Bytes> out;
    for (const Bytes &frame : frames) {
        Bytes slices;
        for (const Bytes &unit : split_annexb(frame)) {
            int type = unit.empty() ? 0 : unit[0] & 0x1F;
            if (type >= 1 && type <= 5)
                slices.insert(slices.end(), unit.begin(), unit.end());
        }
        out.push_back(slices);
    }
    return out;
}

// The pictures of an MP4 clip's H.264 track as they were encoded: one slice each.
std::vector<Bytes> clip_pictures(const ScratchDir &dir, const std::string &clip)
{
    const std::string annexb = dir.file("clip.264");
    run_command(vs::test::ffmpeg_command("-i " + clip, "-c:v copy -bsf:v h264_mp4toannexb -f h264 " + annexb));
    std::vector<Bytes> pictures;
    for (const Bytes &unit : split_annexb(read_file(annexb))) {
        int type = unit.empty() ? 0 : unit[0] & 0x1F;
        if (type >= 1 && type <= 5)
            pictures.push_back(unit);
    }
    return pictures;
}

int udp_socket_on_loopback()
{
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (s >= 0 && bind(s, (sockaddr *)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

void send_datagram(int s, int port, const Bytes &b)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons((uint16_t)port);
    sendto(s, b.data(), b.size(), 0, (sockaddr *)&a, sizeof a);
}

// A second sender on the server's own host aims pictures and reports at the client's
// ports while a real stream plays over UDP: one stream of its own, and one that borrows
// the real stream's SSRC. Every picture delivered is the clip's, each once, in order.
TEST_F(RtspClientTest, GstUdpStreamTakesNothingFromASecondSender)
{
    constexpr int kPictures = 100;  // 4 s at 25 fps
    ScratchDir dir;
    const std::string clip = dir.file("clip.mp4");
    run_command(vs::test::ffmpeg_command("-f lavfi -i testsrc2=size=320x240:rate=25",
                                         "-frames:v " + std::to_string(kPictures) +
                                             " -c:v libx264 -bf 0 -g 25 -pix_fmt yuv420p " + clip));
    const std::vector<Bytes> source = clip_pictures(dir, clip);
    ASSERT_EQ((size_t)kPictures, source.size());
    GstRtspServer::Options o;
    o.clips = {{"/rec/clip.mp4", clip}};
    GstRtspServer server(o);
    REQUIRE_GST_SERVER(server);
    ClientProbe probe;
    probe.keep_pictures = true;
    VRTSPCliSession *s = create(probe);
    ASSERT_EQ(0, rtsp_client_open_session(s, server.url("/rec/clip.mp4").c_str(), nullptr, nullptr, 0));
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    const int rtp_port = s->tracks[0]->rtp_port, rtcp_port = s->tracks[0]->rtcp_port;
    const uint32_t stream_ssrc = s->tracks[0]->source.ssrc;
    ASSERT_NE(0, s->tracks[0]->source.ssrc_known);  // GStreamer names it in its SETUP reply

    // Pictures of its own and of the stream's SSRC, and sender reports, every 5 ms: from
    // before the play until every picture of the clip has come.
    const int sender = udp_socket_on_loopback();
    ASSERT_GE(sender, 0);
    std::atomic<bool> stop{false};
    std::thread second([&] {
        RtpHeader h;
        h.marker = true;
        for (uint16_t seq = 0; !stop; seq++, usleep(5000)) {
            h.seq = seq;
            h.timestamp = 3600u * seq;
            h.ssrc = seq % 2 ? stream_ssrc : 0x0BADF00Du;
            send_datagram(sender, rtp_port, make_rtp(h, {(uint8_t)(seq % 10 ? 0x41 : 0x65), 0x88, 0x80, 0x10}));
            Bytes sr = {0x80, 200, 0, 6, (uint8_t)(h.ssrc >> 24), (uint8_t)(h.ssrc >> 16), (uint8_t)(h.ssrc >> 8),
                        (uint8_t)h.ssrc};
            sr.resize(28, 0);
            send_datagram(sender, rtcp_port, sr);
        }
    });
    usleep(100000);  // a burst before the stream starts
    ASSERT_EQ(0, rtsp_client_play_session(s, 0, 0));
    bool all = probe.wait([&] { return probe.kept_pictures().size() >= (size_t)kPictures; });
    stop = true;
    second.join();
    close(sender);
    EXPECT_TRUE(all) << probe.kept_pictures().size() << " pictures, error " << probe.error;
    const std::vector<Bytes> got = picture_slices(probe.kept_pictures());
    EXPECT_EQ(source.size(), got.size());
    for (size_t i = 0; i < std::min(source.size(), got.size()); i++)
        EXPECT_EQ(source[i], got[i]) << "picture " << i;
    close_and_check(s, probe);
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
