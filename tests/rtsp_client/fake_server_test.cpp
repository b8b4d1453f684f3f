// Sessions against the scripted server: the wire format of every request, the
// state rules of play and pause, authentication sequences, replies and frames cut
// into pieces, odd Session time-outs, server-sent requests, and every way the
// peer can fail.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "client_probe.h"
#include "fake_rtsp_server.h"
#include "log_catcher.h"

using namespace vs_test;

namespace {

using Clock = std::chrono::steady_clock;

// One H.264 access unit on interleaved channel 0: with key, SPS, PPS and an IDR
// slice; else one plain slice. The marker closes it.
std::string h264_unit(uint16_t &seq, uint32_t ts, bool key, size_t size)
{
    // seq moves on by three for a key unit and by one for a plain one, so units built one after
    // the other with the same counter form a stream without gaps.
    std::string out;
    if (key) {
        out += fake_interleaved(0, fake_rtp(seq++, ts, false, 96, fake_h264_sps()));
        out += fake_interleaved(0, fake_rtp(seq++, ts, false, 96, fake_h264_pps()));
        return out + fake_interleaved(0, fake_rtp(seq++, ts, true, 96, fake_h264_idr(size)));
    }
    return fake_interleaved(0, fake_rtp(seq++, ts, true, 96, fake_h264_slice(size)));
}

// A key unit and a plain one, as a camera sends right after PLAY.
std::string first_units()
{
    // The key unit takes sequence numbers 1 to 3 and the plain one 4. They need different
    // timestamps to count as two pictures.
    uint16_t seq = 1;
    return h264_unit(seq, 3600, true, 400) + h264_unit(seq, 7200, false, 200);
}

// The camera's usual answers; after PLAY it sends its first units.
void streaming_camera(FakeRtspServer &peer, const RtspRequest &req)
{
    // The reply has to go out before the media, because both share one connection and the client
    // should see its PLAY answered first.
    fake_camera_reply(peer, req);
    if (req.method == "PLAY")
        peer.send(first_units());
}

class FakeServerTest : public RtspClientTest {
protected:
    // The tests pass transport 1 for RTP interleaved in the RTSP connection and 0 for UDP. The
    // checks inside do not stop the test, so the session is returned even when one of them fails;
    // the caller's waits then run out.
    VRTSPCliSession *open(FakeRtspServer &srv, ClientProbe &probe, int transport = 1, const char *user = nullptr,
                          const char *password = nullptr)
    {
        VRTSPCliSession *s = create(probe);
        EXPECT_NE(nullptr, s);
        EXPECT_EQ(0, rtsp_client_open_session(s, srv.url().c_str(), user, password, transport));
        return s;
    }
    static std::vector<std::string> methods(const FakeRtspServer &srv)
    {
        std::vector<std::string> out;
        for (const RtspRequest &r : srv.requests())
            out.push_back(r.method);
        return out;
    }
    // Keeps overwriting found, so the newest request of that method wins. With no match the result
    // is a default-constructed request.
    static RtspRequest last(const FakeRtspServer &srv, const std::string &method)
    {
        RtspRequest found;
        for (const RtspRequest &r : srv.requests())
            if (r.method == method)
                found = r;
        return found;
    }
};

TEST_F(FakeServerTest, RequestsGoOutInTheirOrderAndFormat)
{
    FakeRtspServer srv(streaming_camera);
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    // Play is asked for right after the open, before DESCRIBE or SETUP can have been answered. The
    // session remembers the wish and sends PLAY once the set-up is complete.
    rtsp_client_play_session(s, 0, 0);
    // The plain picture is the last thing the scripted camera sends, so once it is here the list
    // of frame types and the list of requests are complete and can be compared as a whole.
    ASSERT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) == 1; }));
    // The session description arrives through the frame callback too, ahead of the media. SPS and
    // PPS are delivered as frames of their own, not as part of the key picture.
    EXPECT_EQ((std::vector<int>{RTSP_FRAME_SDP, RTSP_FRAME_H264_SPS, RTSP_FRAME_H264_PPS, RTSP_FRAME_VIDEO_KEY,
                                RTSP_FRAME_VIDEO}),
              probe.seen_types());
    EXPECT_EQ(fake_h264_sdp(), probe.sdp);
    auto reqs = srv.requests();
    ASSERT_EQ(3u, reqs.size());
    EXPECT_EQ((std::vector<std::string>{"DESCRIBE", "SETUP", "PLAY"}), methods(srv));
    // CSeq starts at 1 and rises by one with each request. The rfind call with position 0 is a
    // starts-with test: it gives 0 only when the header begins with that text.
    for (size_t i = 0; i < reqs.size(); i++) {
        EXPECT_EQ((int)i + 1, reqs[i].cseq);
        EXPECT_EQ(0u, reqs[i].header("User-Agent").rfind("Dranel NVS NVR C ", 0));
        EXPECT_EQ("", reqs[i].header("Authorization"));
    }
    EXPECT_EQ(srv.url(), reqs[0].uri);
    EXPECT_EQ("application/sdp", reqs[0].header("Accept"));
    EXPECT_EQ(srv.url() + "/track0", reqs[1].uri);
    EXPECT_EQ("RTP/AVP/TCP;unicast;interleaved=0-1", reqs[1].header("Transport"));
    // The session id comes with the SETUP reply, so the first SETUP cannot carry one, while PLAY
    // has to.
    EXPECT_EQ("", reqs[1].header("Session"));
    EXPECT_EQ("1234ABCD", reqs[2].header("Session"));
    // An end of 0 leaves the range open: play(0, 0) becomes "0.000-" with nothing after the dash.
    EXPECT_EQ("npt=0.000-", reqs[2].header("Range"));

    TransProbe cmd, get;
    ASSERT_NE(nullptr, rtsp_client_do_vxpcmd(s, "GET /config/video", TransProbe::cb, &cmd, 3000));
    ASSERT_NE(nullptr, rtsp_client_do_parameter(s, "position", 0, TransProbe::cb, &get, 3000));
    // The replies come in on the session's thread. TransProbe::cb raises calls last, so body and
    // timed_out can be read once the count is seen.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return cmd.calls == 1 && get.calls == 1; }));
    EXPECT_EQ("OK", cmd.body);
    EXPECT_EQ(0, cmd.timed_out.load());
    RtspRequest c = last(srv, "CMD");
    // CMD is addressed to "*", whereas GET_PARAMETER further down carries the stream's URL.
    EXPECT_EQ(0u, c.head.rfind("CMD * RTSP/1.0\r\n", 0));
    EXPECT_EQ("TEXT/VXP", c.header("Accept"));
    EXPECT_EQ("GET /config/video", c.body);
    EXPECT_EQ("1234ABCD", c.header("Session"));
    RtspRequest g = last(srv, "GET_PARAMETER");
    EXPECT_EQ("application/param", g.header("Content-Type"));
    EXPECT_EQ(srv.url(), g.uri);
    EXPECT_EQ("position", g.body);
    close_and_check(s, probe);
}

TEST_F(FakeServerTest, CallerRequestQueuedAtOpenLeavesAfterThePlayReply)
{
    FakeRtspServer srv(streaming_camera);
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    TransProbe cmd;
    rtsp_client_play_session(s, 0, 0);
    // Handed in while the opening exchange may still be running. The request must wait its turn
    // instead of slipping in between DESCRIBE, SETUP and PLAY, which the method list below
    // confirms.
    ASSERT_NE(nullptr, rtsp_client_do_vxpcmd(s, "X", TransProbe::cb, &cmd, 5000));
    ASSERT_TRUE(ClientProbe::poll_until([&] { return cmd.calls == 1; }));
    EXPECT_EQ((std::vector<std::string>{"DESCRIBE", "SETUP", "PLAY", "CMD"}), methods(srv));
    close_and_check(s, probe);
}

TEST_F(FakeServerTest, TwoTracksAreSetUpInTurnAndPlayFollowsOnItsOwn)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        // With true the description offers a second track, seen below as the second SETUP, for
        // track1.
        fake_camera_reply(peer, req, fake_h264_sdp(true));
        // Channel 2 is the RTP channel agreed for the second track (interleaved=2-3). Payload type
        // 8 is A-law, one byte per sample, so 800 bytes advance the timestamp from 160 to 960.
        if (req.method == "PLAY")
            peer.send(fake_interleaved(2, fake_rtp(1, 160, false, 8, std::string(800, '\xd5'))) +
                     fake_interleaved(2, fake_rtp(2, 960, false, 8, std::string(800, '\xd5'))));
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_AUDIO) >= 1; }));
    EXPECT_EQ((std::vector<std::string>{"DESCRIBE", "SETUP", "SETUP", "PLAY"}), methods(srv));
    auto reqs = srv.requests();
    EXPECT_EQ("RTP/AVP/TCP;unicast;interleaved=0-1", reqs[1].header("Transport"));
    EXPECT_EQ(srv.url() + "/track1", reqs[2].uri);
    EXPECT_EQ("RTP/AVP/TCP;unicast;interleaved=2-3", reqs[2].header("Transport"));
    // The second SETUP repeats the id from the first reply, so that both tracks belong to one
    // session and a single PLAY starts them.
    EXPECT_EQ("1234ABCD", reqs[2].header("Session"));
    EXPECT_EQ(RTSP_CLIENT_STATE_PLAYING, rtsp_client_get_state(s));
    close_and_check(s, probe);
}

TEST_F(FakeServerTest, UdpTransportOffersAnEvenPortPair)
{
    FakeRtspServer srv(streaming_camera);
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe, 0);
    // No play is needed: the ready state means SETUP has been sent and answered, so its Transport
    // header is there to read.
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    std::string transport = last(srv, "SETUP").header("Transport");
    int rtp = 0, rtcp = 0;
    // sscanf returns the number of values it converted, so 2 means that the text matched up to
    // both ports. The header itself is printed on failure.
    ASSERT_EQ(2, sscanf(transport.c_str(), "RTP/AVP;unicast;client_port=%d-%d", &rtp, &rtcp)) << transport;
    // By RTP convention the RTP port is even and RTCP uses the next odd one, for example 5000 and
    // 5001.
    EXPECT_EQ(0, rtp % 2);
    EXPECT_EQ(rtp + 1, rtcp);
    close_and_check(s, probe);
}

// ---- RTP over UDP from the scripted server ---------------------------------------------

int udp_bound(const char *address)
{
    // The port in the zeroed address is 0, so the kernel picks a free one; bound_port reads it
    // back. The result is -1 when either the socket or the bind fails.
    int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    inet_pton(AF_INET, address, &a.sin_addr);
    if (s >= 0 && bind(s, (sockaddr *)&a, sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

int bound_port(int s)
{
    // Asks the kernel which port the bind was given and turns it from network to host byte order.
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(s, (sockaddr *)&a, &len);
    return ntohs(a.sin_port);
}

// Senders of the scripted stream: the server's RTP port, another port of the server's
// host, another host.
enum class From { kServer, kNeighbour, kStranger };

struct Intruder {
    From from;
    bool stream_ssrc;  // the stream's SSRC, else one of a stream the server sends elsewhere
};

// One SETUP reply and the foreign datagrams sent around the stream. What the reply names decides
// what the client can check, so the intruders have to be chosen to fit the two flags.
struct UdpSenderCase {
    const char *name;
    bool names_ports, names_ssrc;  // what the SETUP reply's Transport names
    std::vector<Intruder> before;  // ahead of the stream
    std::vector<Intruder> between; // after its key picture
};

// GoogleTest prints a parameter with this operator; without it a failure would show the struct as
// raw bytes.
std::ostream &operator<<(std::ostream &os, const UdpSenderCase &c) { return os << c.name; }

class FakeServerUdpSenders : public FakeServerTest, public ::testing::WithParamInterface<UdpSenderCase> {};

// Datagrams of other senders around a UDP stream: the stream alone is delivered, each
// of its frames once, in order. A stream the server still sends to a port a session
// before us had comes from the server's own port, with another SSRC.
TEST_P(FakeServerUdpSenders, OnlyTheStreamIsDelivered)
{
    const UdpSenderCase &c = GetParam();
    // Two different SSRCs: the first marks the stream that must be delivered, the second is
    // carried by intruders whose stream_ssrc is false.
    constexpr uint32_t kStream = 0xCAFE0001, kStale = 0x0BADF00D;
    const int server_rtp = udp_bound("127.0.0.1"), server_rtcp = udp_bound("127.0.0.1");
    const int neighbour = udp_bound("127.0.0.1"), stranger = udp_bound("127.0.0.2");
    // Any failed socket is -1, so checking the smallest of the four checks them all.
    ASSERT_GE(std::min({server_rtp, server_rtcp, neighbour, stranger}), 0);
    std::atomic<int> client_port{0};
    // Sends one RTP datagram from the given socket to the client's port. That port is known only
    // once SETUP has been seen, so the script must not call this earlier.
    auto send = [&](int from, uint16_t seq, uint32_t ts, bool marker, const std::string &unit, uint32_t ssrc) {
        const std::string rtp = fake_rtp(seq, ts, marker, 96, unit, ssrc);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons((uint16_t)client_port.load());
        sendto(from, rtp.data(), rtp.size(), 0, (sockaddr *)&to, sizeof to);
    };
    // An intruding packet is a complete picture. If it got through it would appear with 559 bytes
    // (555 and a four-byte start code), a length no frame of the stream has. The caller's seq
    // carries on from one call to the next.
    auto intrude = [&](const std::vector<Intruder> &intruders, uint16_t &seq) {
        for (const Intruder &i : intruders) {
            int from = i.from == From::kServer ? server_rtp : i.from == From::kNeighbour ? neighbour : stranger;
            send(from, seq, 90000u + seq, true, fake_h264_slice(555), i.stream_ssrc ? kStream : kStale);
            seq++;
        }
    };
    FakeRtspServer srv([&](FakeRtspServer &peer, const RtspRequest &req) {
        if (req.method == "SETUP") {
            int port = 0;
            // Reads the first port of the pair, the one for RTP, where the datagrams are to go.
            sscanf(req.header("Transport").c_str(), "RTP/AVP;unicast;client_port=%d", &port);
            client_port = port;
            char named[96] = "";
            if (c.names_ports)
                snprintf(named, sizeof named, ";server_port=%d-%d", bound_port(server_rtp), bound_port(server_rtcp));
            // Appends behind whatever is already in the buffer, so the reply can name the ports,
            // the SSRC, both or neither. The SSRC goes out as eight hex digits, here CAFE0001.
            if (c.names_ssrc)
                snprintf(named + strlen(named), sizeof named - strlen(named), ";ssrc=%08X", kStream);
            // SETUP is answered here and not by fake_camera_reply because its Transport header
            // differs from case to case. It echoes the client's own offer and adds what the case
            // names.
            peer.reply(req, 200, "Session: 1234ABCD\r\nTransport: " + req.header("Transport") + named + "\r\n");
            return;
        }
        fake_camera_reply(peer, req);
        if (req.method != "PLAY")
            return;
        // Intruders count from 100, well away from the stream's own sequence numbers 1 to 6.
        uint16_t seq = 100;
        intrude(c.before, seq);
        send(server_rtp, 1, 3600, false, fake_h264_sps(), kStream);
        send(server_rtp, 2, 3600, false, fake_h264_pps(), kStream);
        send(server_rtp, 3, 3600, true, fake_h264_idr(400), kStream);
        intrude(c.between, seq);
        // Three plain pictures with sequence numbers 4 to 6 and timestamps 7200, 10800 and 14400.
        // Their sizes of 200, 201 and 202 bytes differ, so a lost, repeated or swapped picture
        // shows up in the lengths.
        for (uint16_t i = 0; i < 3; i++)
            send(server_rtp, (uint16_t)(4 + i), 7200u + 3600u * i, true, fake_h264_slice(200 + i), kStream);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe, 0);
    rtsp_client_play_session(s, 0, 0);
    // The condition may take probe.lock itself, because ClientProbe::wait gives the lock up while
    // it runs the condition.
    ASSERT_TRUE(probe.wait([&] {
        std::lock_guard<std::mutex> g(probe.lock);
        // 202 bytes and a four-byte start code mark the last picture of the stream. An error ends
        // the wait as well, so a failed session does not sit out the whole limit.
        return (!probe.lengths.empty() && probe.lengths.back() == 4 + 202) || probe.except_calls > 0;
    }));
    EXPECT_EQ(0, probe.except_calls.load());
    EXPECT_EQ((std::vector<int>{RTSP_FRAME_SDP, RTSP_FRAME_H264_SPS, RTSP_FRAME_H264_PPS, RTSP_FRAME_VIDEO_KEY,
                                RTSP_FRAME_VIDEO, RTSP_FRAME_VIDEO, RTSP_FRAME_VIDEO}),
              probe.seen_types());
    {
        std::lock_guard<std::mutex> g(probe.lock);
        // Leaves out the first entry, the session description.
        const std::vector<int> media(probe.lengths.begin() + 1, probe.lengths.end());
        // Each length includes a four-byte start code: SPS 8 + 4, PPS 4 + 4, key picture 400 + 4,
        // then 200, 201 and 202 with 4 added.
        EXPECT_EQ((std::vector<int>{12, 8, 404, 204, 205, 206}), media);
    }
    close_and_check(s, probe);
    for (int fd : {server_rtp, server_rtcp, neighbour, stranger})
        close(fd);
}

// The less the reply names, the fewer intruders may come ahead of the stream. With the ports
// named, a neighbour's packet can be told apart at once. With only the SSRC named, the server's
// other stream can. With nothing named, only another host is tried first, and the other SSRC
// follows when the key picture has already been sent.
INSTANTIATE_TEST_SUITE_P(
    Transports, FakeServerUdpSenders,
    ::testing::Values(
        UdpSenderCase{"ports_and_ssrc_named",
                      true,
                      true,
                      {{From::kServer, false}, {From::kNeighbour, true}, {From::kStranger, true}},
                      {{From::kServer, false}, {From::kNeighbour, true}}},
        UdpSenderCase{"ports_named",
                      true,
                      false,
                      {{From::kNeighbour, true}, {From::kStranger, true}},
                      {{From::kServer, false}, {From::kNeighbour, true}}},
        UdpSenderCase{"ssrc_named", false, true, {{From::kServer, false}, {From::kStranger, true}}, {{From::kServer, false}}},
        UdpSenderCase{"nothing_named", false, false, {{From::kStranger, true}}, {{From::kServer, false}}}),
    [](const ::testing::TestParamInfo<UdpSenderCase> &i) { return std::string(i.param.name); });

// PLAY and PAUSE asked for while the other is still on its way are carried out
// once it is answered, with the range of the last play call.
TEST_F(FakeServerTest, PlayAndPauseAskedDuringTheOtherAreAppliedAfterItsReply)
{
    // Holding back both replies for 300 ms gives the test time to ask for the opposite while a
    // request is still unanswered.
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        if (req.method == "PAUSE" || req.method == "PLAY")
            usleep(300000);
        fake_camera_reply(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    rtsp_client_play_session(s, 12.5, 0);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_PLAYING));
    rtsp_client_pause_session(s);
    // Asked while the PAUSE is still unanswered. It must go out after that reply and carry its own
    // range of 12.5 to 30, not the open range of the first play.
    rtsp_client_play_session(s, 12.5, 30);
    ASSERT_TRUE(ClientProbe::poll_until([&] { return srv.count("PLAY") == 2; }));
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_PLAYING));
    std::vector<std::string> ranges;
    for (const RtspRequest &r : srv.requests())
        if (r.method == "PLAY")
            ranges.push_back(r.header("Range"));
    // The first play had an end of 0 and leaves the range open; the second names both ends.
    EXPECT_EQ((std::vector<std::string>{"npt=12.500-", "npt=12.500-30.000"}), ranges);
    EXPECT_EQ(1, srv.count("PAUSE"));

    // Now the other way round: a pause asked while the PLAY is on its way.
    rtsp_client_pause_session(s);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    rtsp_client_play_session(s, 0, 0);
    // Here the PLAY is the request under way, so the pause has to wait for its reply and then be
    // sent.
    rtsp_client_pause_session(s);
    // One PAUSE from the first half, one that brought the session back to ready, and the one
    // queued behind the PLAY make three.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return srv.count("PAUSE") == 3; }));
    EXPECT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    // Two PLAYs from the first half and one from the second: neither queued call was dropped or
    // sent twice.
    EXPECT_EQ(3, srv.count("PLAY"));
    EXPECT_EQ(0, probe.except_calls.load());
    close_and_check(s, probe);
}

// A PAUSE waiting behind another request goes out after it; a PAUSE the server
// never answers times out, and what waits behind it goes on.
TEST_F(FakeServerTest, QueuedPauseIsCarriedOutAndAnUnansweredOneTimesOut)
{
    // The test flips this while the server's script reads it, hence the atomic. It is declared
    // before the server because the script refers to it.
    std::atomic<bool> ignore_pause{false};
    FakeRtspServer srv([&](FakeRtspServer &peer, const RtspRequest &req) {
        if (req.body == "slow")
            usleep(300000);
        if (req.method == "PAUSE" && ignore_pause)
            return;
        fake_camera_reply(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_PLAYING));
    TransProbe slow, behind;
    rtsp_client_do_vxpcmd(s, "slow", TransProbe::cb, &slow, 3000);
    // Once the server has seen the CMD, its reply is still up to 300 ms away, so the pause that
    // follows is queued behind it.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return srv.count("CMD") == 1; }));
    rtsp_client_pause_session(s);
    EXPECT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    // The order shows that PAUSE was sent after the slow command and was not lost when that
    // command completed.
    EXPECT_EQ((std::vector<std::string>{"DESCRIBE", "SETUP", "PLAY", "CMD", "PAUSE"}), methods(srv));

    ignore_pause = true;
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_PLAYING));
    rtsp_client_pause_session(s);
    // Its 20 s limit is longer than the 10 s the test waits, so this command cannot expire itself
    // before the unanswered PAUSE has made way for it.
    rtsp_client_do_vxpcmd(s, "after", TransProbe::cb, &behind, 20000);
    EXPECT_TRUE(ClientProbe::poll_until([&] { return behind.calls == 1; }, 10000));
    EXPECT_EQ("OK", behind.body);
    EXPECT_EQ(RTSP_CLIENT_STATE_PLAYING, rtsp_client_get_state(s));  // the pause never took effect
    close_and_check(s, probe, 0);
}

// A PLAY waiting behind a command the device is slow to answer has its own
// time-out from when it goes out, not from when it was queued.
TEST_F(FakeServerTest, PlayQueuedBehindASlowCommandIsNotTimedOutBeforeItIsSent)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        // The answer comes 1.5 s after a full request time-out has passed. A PLAY timed from when
        // it was queued would by then have expired without being sent.
        if (req.body == "slow")
            usleep((VS_RTSPC_REQUEST_TIMEOUT_MS + 1500) * 1000);
        fake_camera_reply(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    TransProbe slow;
    // The caller's own limit of 20 s is meant to outlast the slow answer, so that the command
    // succeeds and the PLAY behind it gets its turn.
    rtsp_client_do_vxpcmd(s, "slow", TransProbe::cb, &slow, 20000);
    ASSERT_TRUE(ClientProbe::poll_until([&] { return srv.count("CMD") == 1; }));
    rtsp_client_play_session(s, 0, 0);
    // An error also ends the wait; the checks below then tell the two outcomes apart.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return slow.calls == 1 || probe.except_calls > 0; }));
    EXPECT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_PLAYING));
    EXPECT_EQ(0, probe.except_calls.load());
    close_and_check(s, probe, 0);
}

struct AuthCase {
    const char *name;
    const char *challenge;       // WWW-Authenticate value
    const char *refuse;          // method refused (once, or always with "always")
    bool always;
    int error;                   // expected session error (0 none)
};

std::ostream &operator<<(std::ostream &os, const AuthCase &c) { return os << c.name; }

class FakeServerAuth : public FakeServerTest, public ::testing::WithParamInterface<AuthCase> {};

// The password and the credentials each request carries stay out of every log line.
void ExpectNoCredentialLogged(const vs::test::LogCatcher &log, const FakeRtspServer &srv, const std::string &password)
{
    // Gathers the password and, from each Authorization header, what follows the scheme name:
    // "Basic abc" adds "abc". A header without a space would be added whole, because npos + 1 is
    // 0.
    std::vector<std::string> secrets = {password};
    for (const RtspRequest &r : srv.requests()) {
        const std::string auth = r.header("Authorization");
        if (!auth.empty())
            secrets.push_back(auth.substr(auth.find(' ') + 1));
    }
    for (const std::string &line : log.lines()) {
        for (const std::string &secret : secrets)
            EXPECT_EQ(std::string::npos, line.find(secret)) << line;
    }
}

TEST_P(FakeServerAuth, ChallengeIsAnsweredOnceAndCredentialsStay)
{
    const AuthCase &c = GetParam();
    // Created before the server and the session, so that lines logged during the open are caught
    // as well.
    vs::test::LogCatcher log("rtsp-client-auth");
    std::atomic<int> refused{0};
    FakeRtspServer srv([&](FakeRtspServer &peer, const RtspRequest &req) {
        // Without always, just the first request of this method that lacks credentials is refused.
        // Were the client to repeat it without them, the server would let it pass, and the
        // Authorization check further down would catch that.
        if (req.method == c.refuse && req.header("Authorization").empty() && (c.always || refused == 0)) {
            refused++;
            peer.reply(req, 401, std::string("WWW-Authenticate: ") + c.challenge + "\r\n");
            return;
        }
        // Refuses the repeat that does carry credentials. This second 401 must end the session
        // with the authentication error instead of starting another round.
        if (c.always && req.method == c.refuse) {
            peer.reply(req, 401, std::string("WWW-Authenticate: ") + c.challenge + "\r\n");
            return;
        }
        streaming_camera(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe, 1, "admin", "pass word");
    rtsp_client_play_session(s, 0, 0);
    // In the cases that end in an error the session never plays, so the checks stop here, after
    // the log has been searched.
    if (c.error) {
        ASSERT_TRUE(probe.wait_error());
        EXPECT_EQ(c.error, probe.error.load());
        close_and_check(s, probe);
        ExpectNoCredentialLogged(log, srv, "pass word");
        return;
    }
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_PLAYING));
    // Gives the CMD case the request it refuses. In the other cases it is one more request that
    // has to carry credentials.
    TransProbe cmd;
    rtsp_client_do_vxpcmd(s, "X", TransProbe::cb, &cmd, 3000);
    ASSERT_TRUE(ClientProbe::poll_until([&] { return cmd.calls == 1; }));
    EXPECT_EQ("OK", cmd.body);
    auto reqs = srv.requests();
    // Finds the refused request. The repeat must come directly after it, so the assertion demands
    // at least one more entry.
    size_t first = 0;
    while (first < reqs.size() && reqs[first].method != c.refuse)
        first++;
    ASSERT_LT(first + 1, reqs.size());
    // The refused request again with the next CSeq, then credentials on everything.
    EXPECT_EQ(reqs[first].method, reqs[first + 1].method);
    EXPECT_EQ(reqs[first].uri, reqs[first + 1].uri);
    EXPECT_EQ(reqs[first].cseq + 1, reqs[first + 1].cseq);
    // Runs from the repeat to the last request, because credentials must stay on once they have
    // been asked for.
    for (size_t i = first + 1; i < reqs.size(); i++) {
        std::string auth = reqs[i].header("Authorization");
        EXPECT_FALSE(auth.empty()) << reqs[i].method;
        // A digest covers the request's URI, so the header has to be worked out anew for each
        // request; one copied from an earlier request would name the wrong URI. Basic credentials
        // do not depend on the request.
        if (strncmp(c.challenge, "Digest", 6) == 0)
            EXPECT_NE(std::string::npos, auth.find("uri=\"" + reqs[i].uri + "\"")) << auth;
        else
            EXPECT_EQ(0u, auth.rfind("Basic ", 0)) << auth;
    }
    close_and_check(s, probe);
    ExpectNoCredentialLogged(log, srv, "pass word");
}

// The first four cases refuse a different step each and must recover. RefusedTwice keeps refusing;
// UnknownScheme refuses once, but with a scheme the client has no answer for. Both must end in the
// authentication error.
INSTANTIATE_TEST_SUITE_P(
    Sequences, FakeServerAuth,
    ::testing::Values(AuthCase{"DigestAtDescribe", "Digest realm=\"cam\", nonce=\"abc\"", "DESCRIBE", false, 0},
                      AuthCase{"DigestAtSetup", "Digest realm=\"cam\", nonce=\"abc\"", "SETUP", false, 0},
                      AuthCase{"BasicAtPlay", "Basic realm=\"cam\"", "PLAY", false, 0},
                      AuthCase{"DigestAtCommand", "Digest realm=\"cam\", nonce=\"abc\"", "CMD", false, 0},
                      AuthCase{"RefusedTwice", "Digest realm=\"cam\", nonce=\"abc\"", "DESCRIBE", true,
                               RTSP_CLIENT_ERR_AUTH},
                      AuthCase{"UnknownScheme", "Bearer realm=\"cam\"", "DESCRIBE", false, RTSP_CLIENT_ERR_AUTH}),
    [](const ::testing::TestParamInfo<AuthCase> &i) { return std::string(i.param.name); });

// A 401 that answers an older request is only logged: it must not count as a
// challenge to the current one.
TEST_F(FakeServerTest, ChallengeWithAStaleCSeqIsIgnored)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        if (req.method == "DESCRIBE") {
            // Copies the request to answer under another number: if DESCRIBE has CSeq 1, both
            // stray replies carry 41.
            RtspRequest old = req;
            old.cseq = req.cseq + 40;
            peer.reply(old, 401, "WWW-Authenticate: Digest realm=\"cam\", nonce=\"abc\"\r\n");
            // Were this reply accepted, the client would take "v=0" as its session description,
            // and the comparison of probe.sdp below would fail.
            peer.reply(old, 200, "", "v=0\r\n");
        }
        streaming_camera(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe, 1, "admin", "pw");
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    // A single DESCRIBE shows that the stray 401 caused no repeat. SETUP without credentials shows
    // that its challenge was not kept either, although a user and password were given.
    EXPECT_EQ(1, srv.count("DESCRIBE"));
    EXPECT_EQ("", last(srv, "SETUP").header("Authorization"));
    EXPECT_EQ(fake_h264_sdp(), probe.sdp);
    close_and_check(s, probe);
}

// A camera that renews its nonce now and then: a challenge to a later request is
// answered again, whatever became of the request challenged before.
TEST_F(FakeServerTest, ChallengeAfterARefusedResendIsAnsweredAgain)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        std::string auth = req.header("Authorization");
        // The nonce depends on the body, so the credentials accepted for "first" (n1) are out of
        // date for "second" (n2). That forces a second challenge in the same session.
        const char *nonce = req.body == "first" ? "n1" : "n2";
        if (req.method == "GET_PARAMETER" && auth.find(nonce) == std::string::npos)
            peer.reply(req, 401, std::string("WWW-Authenticate: Digest realm=\"cam\", nonce=\"") + nonce + "\"\r\n");
        else if (req.body == "first")
            peer.reply(req, 451);
        else
            fake_camera_reply(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe, 1, "admin", "pw");
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    TransProbe refused, answered;
    rtsp_client_do_parameter(s, "first", 0, TransProbe::cb, &refused, 3000);
    // The 451 that follows the accepted credentials completes this request. The next one is handed
    // in only afterwards, when the earlier challenge is over and done with.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return refused.calls == 1; }));
    rtsp_client_do_parameter(s, "second", 0, TransProbe::cb, &answered, 3000);
    ASSERT_TRUE(ClientProbe::poll_until([&] { return answered.calls == 1 || probe.except_calls > 0; }));
    EXPECT_EQ("OK", answered.body);
    EXPECT_EQ(0, probe.except_calls.load());
    // Both requests are sent twice, once to be challenged and once with the right nonce: 2 x 2 =
    // 4.
    EXPECT_EQ(4, srv.count("GET_PARAMETER"));
    close_and_check(s, probe);
}

TEST_F(FakeServerTest, RepliesCutIntoSingleBytesAreUnderstood)
{
    FakeRtspServer srv(streaming_camera);
    // With pieces of one byte, a reply can break off at any point, such as inside a header name or
    // between the two characters of a line end. The client has to keep what it has and read on.
    srv.set_reply_chunks(1, 0);
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) == 1; }));
    EXPECT_EQ(fake_h264_sdp(), probe.sdp);
    close_and_check(s, probe);
}

// Interleaved frames up to the 16-bit length limit, arriving over many reads.
// Cameras that end a reply with an empty line more than its Content-Length counts,
// before the next reply or before the media.
TEST_F(FakeServerTest, EmptyLinesBetweenUnitsAreIgnored)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        // To the client this empty line follows directly on the end of the previous reply, or
        // comes first on a new connection. It must not be taken for a message head.
        peer.send("\r\n");
        fake_camera_reply(peer, req);
        if (req.method == "PLAY")
            peer.send("\r\n" + first_units());
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) == 1 || probe.except_calls > 0; }));
    EXPECT_EQ(0, probe.except_calls.load());
    EXPECT_EQ(RTSP_CLIENT_STATE_PLAYING, rtsp_client_get_state(s));
    close_and_check(s, probe);
}

TEST_F(FakeServerTest, LargeInterleavedFramesArrivingInPiecesAreWhole)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        fake_camera_reply(peer, req);
        if (req.method != "PLAY")
            return;
        // 65000 bytes of payload leave room for the RTP header below the limit of 65535. The small
        // unit at the end shows that the reader is still in step after the large ones.
        uint16_t seq = 1;
        std::string units = h264_unit(seq, 3600, true, 65000) + h264_unit(seq, 7200, false, 40000) +
                            h264_unit(seq, 10800, false, 100);
        // Pieces of 1400 bytes spread the large frames over dozens of reads.
        peer.send(units, 1400, 1);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) == 2; }));
    std::lock_guard<std::mutex> g(probe.lock);
    std::vector<int> lengths;
    for (size_t i = 0; i < probe.types.size(); i++)
        if (probe.types[i] == RTSP_FRAME_VIDEO_KEY || probe.types[i] == RTSP_FRAME_VIDEO)
            lengths.push_back(probe.lengths[i]);
    // Unit sizes of 65000, 40000 and 100 bytes, with four more for each start code.
    EXPECT_EQ((std::vector<int>{65004, 40004, 104}), lengths);
    EXPECT_EQ(0, probe.except_calls.load());
    rtsp_client_close_session(s);
}

TEST_F(FakeServerTest, OversizedMessageIsSkippedAndTheStreamGoesOn)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        fake_camera_reply(peer, req);
        if (req.method != "PLAY")
            return;
        // The body holds exactly the 30000 bytes that Content-Length announces. To find the units
        // behind it, the client has to skip that many bytes and no more.
        std::string big = "ANNOUNCE * RTSP/1.0\r\nCSeq: 9\r\nContent-Length: 30000\r\n\r\n" + std::string(30000, 'a');
        peer.send(big, 4000, 2);
        peer.send(first_units());
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    // The plain picture is the last thing sent, so its arrival shows that reading resumed exactly
    // at the end of the skipped message.
    EXPECT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) == 1; }));
    EXPECT_EQ(0, probe.except_calls.load());
    close_and_check(s, probe);
}

TEST_F(FakeServerTest, RequestsOfTheServerAreAnswered)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        fake_camera_reply(peer, req);
        if (req.method == "PLAY") {
            peer.send("OPTIONS * RTSP/1.0\r\nCSeq: 77\r\n\r\n");
            peer.send("ANNOUNCE * RTSP/1.0\r\nCSeq: 78\r\n\r\n");
            peer.send(first_units());
        }
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    // The server records the client's answers among its requests. It takes the first word of the
    // line as the method, which for an answer is "RTSP/1.0".
    ASSERT_TRUE(ClientProbe::poll_until([&] { return srv.count("RTSP/1.0") == 2; }));
    auto reqs = srv.requests();
    std::vector<std::string> answers;
    for (const RtspRequest &r : reqs)
        if (r.method == "RTSP/1.0")
            answers.push_back(r.head.substr(0, 12) + " " + r.header("CSeq"));
    // The first 12 characters of the head hold the version and the status. OPTIONS is accepted
    // with 200, ANNOUNCE is refused with 501, and both answers repeat the server's CSeq.
    EXPECT_EQ((std::vector<std::string>{"RTSP/1.0 200 77", "RTSP/1.0 501 78"}), answers);
    EXPECT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) == 1; }));
    EXPECT_EQ(RTSP_CLIENT_STATE_PLAYING, rtsp_client_get_state(s));
    EXPECT_EQ(0, probe.except_calls.load());
    close_and_check(s, probe);
}

// A server that floods the session with requests and never reads the answers:
// the client keeps a bounded queue of answers for it, and ends the session with
// its send error once the queue is full, instead of growing without end.
TEST_F(FakeServerTest, ServerThatFloodsRequestsAndNeverReadsEndsTheSession)
{
    FakeRtspServer srv(streaming_camera);
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_PLAYING));
    // Done only once the session plays, because the opening requests must still be read and
    // answered.
    srv.stop_reading();
    std::string batch;
    // 500 requests per batch with CSeq 100 to 599, OPTIONS and GET_PARAMETER in turn. The loop
    // below sends the batch at most 2000 times, a million requests, and stops at the first error.
    for (int i = 0; i < 500; i++) {
        std::string cseq = "CSeq: " + std::to_string(100 + i) + "\r\n";
        batch += i % 2 ? "OPTIONS * RTSP/1.0\r\n" + cseq + "\r\n"
                       : "GET_PARAMETER " + srv.url() + " RTSP/1.0\r\n" + cseq + "Session: 1234ABCD\r\n\r\n";
    }
    // Bounded: far more answers than both sockets' buffers and the queue hold.
    for (int i = 0; i < 2000 && probe.except_calls == 0; i++)
        srv.send(batch);
    EXPECT_TRUE(probe.wait_error());
    EXPECT_EQ(RTSP_CLIENT_ERR_SEND, probe.error.load());
    EXPECT_EQ(1, probe.except_calls.load());
    EXPECT_EQ(RTSP_CLIENT_STATE_CLOSED, rtsp_client_get_state(s));
    // Checks what is waiting to be sent and the memory set aside for it separately, since a buffer
    // could hold little and still have grown past the limit.
    EXPECT_LE(rtsp_sendbuf_pending(s->sendbuf), RTSP_SENDBUF_MAX_PENDING);
    EXPECT_LE(rtsp_sendbuf_capacity(s->sendbuf), RTSP_SENDBUF_MAX_PENDING);
    close_and_check(s, probe, 0);
}

TEST_F(FakeServerTest, RefusedCallerRequestFailsAloneAndTheStreamStays)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        // Refuses only the requests with this body, with a different status for CMD than for the
        // parameter request, so the stream and the third command are served as usual.
        if (req.body == "bad")
            peer.reply(req, req.method == "CMD" ? 400 : 551);
        else
            streaming_camera(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_PLAYING));
    TransProbe bad_cmd, bad_set, good;
    rtsp_client_do_vxpcmd(s, "bad", TransProbe::cb, &bad_cmd, 3000);
    rtsp_client_do_parameter(s, "bad", 1, TransProbe::cb, &bad_set, 3000);
    rtsp_client_do_vxpcmd(s, "good", TransProbe::cb, &good, 3000);
    // This command was handed in last, so its answer means that the two before it have been
    // completed too.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return good.calls == 1; }));
    // A refusal reaches the caller in the same form as a time-out: timed_out is 1 and the body is
    // null, which TransProbe stores as "(null)".
    EXPECT_EQ(1, bad_cmd.timed_out.load());
    EXPECT_EQ("(null)", bad_cmd.body);
    EXPECT_EQ(1, bad_set.timed_out.load());
    EXPECT_EQ("OK", good.body);
    EXPECT_EQ(RTSP_CLIENT_STATE_PLAYING, rtsp_client_get_state(s));
    EXPECT_EQ(0, probe.except_calls.load());
    close_and_check(s, probe);
}

TEST_F(FakeServerTest, CancelledRequestIsNeverAnswered)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        // Keeps the first request unanswered for 300 ms, long enough to cancel it while it is on
        // its way.
        if (req.method == "GET_PARAMETER")
            usleep(300000);
        fake_camera_reply(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    TransProbe sent, queued, after;
    rtsp_trans *a = rtsp_client_do_parameter(s, "a", 0, TransProbe::cb, &sent, 3000);
    rtsp_trans *b = rtsp_client_do_parameter(s, "b", 0, TransProbe::cb, &queued, 3000);
    // A count of one means that "a" has reached the server and "b" is still queued behind it, the
    // two positions a cancel has to deal with.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return srv.count("GET_PARAMETER") == 1; }));
    rtsp_client_undo_parameter(s, a);  // on its way: the reply is consumed silently
    rtsp_client_undo_parameter(s, b);  // still queued: never sent
    rtsp_client_do_parameter(s, "c", 0, TransProbe::cb, &after, 3000);
    // The reply to "c" comes after the one to "a". Its arrival shows that the cancelled request's
    // reply was read and not mistaken for that of "c".
    ASSERT_TRUE(ClientProbe::poll_until([&] { return after.calls == 1; }));
    EXPECT_EQ(0, sent.calls.load());
    EXPECT_EQ(0, queued.calls.load());
    // "a" and "c" were sent; "b" never left the queue.
    EXPECT_EQ(2, srv.count("GET_PARAMETER"));
    close_and_check(s, probe);
}

// A Session header value and the keep-alive interval expected from it, in session ticks of 200 ms.
struct TimeoutCase {
    const char *session;
    int ticks;
};

std::ostream &operator<<(std::ostream &os, const TimeoutCase &c) { return os << c.session; }

class FakeServerSessionTimeout : public FakeServerTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(FakeServerSessionTimeout, KeepAliveIntervalIsHalfTheTimeoutWithinSaneBounds)
{
    const TimeoutCase &c = GetParam();
    FakeRtspServer srv([&](FakeRtspServer &peer, const RtspRequest &req) {
        fake_camera_reply(peer, req, fake_h264_sdp(), c.session);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    // Reads the session's own field. The SETUP reply that sets it has been handled by the time the
    // state is ready.
    EXPECT_EQ(c.ticks, s->fHeartBeatTime) << c.session;
    // The id ends before the semicolon, and before the space in front of it in the last case.
    EXPECT_STREQ("1234ABCD", s->session_id);
    close_and_check(s, probe, 0);
}

// A time-out of 60 s halves to 30 s, which is 150 ticks; 20 s gives 50 and 4 s gives 10. One
// second would give 2.5 ticks and is raised to 5. A missing, empty, zero or negative value counts
// as 60 s, and a huge one is held at 18000 ticks, one hour.
INSTANTIATE_TEST_SUITE_P(Values, FakeServerSessionTimeout,
                         ::testing::Values(TimeoutCase{"1234ABCD;timeout=60", 150},
                                           TimeoutCase{"1234ABCD;timeout=20", 50},
                                           TimeoutCase{"1234ABCD", 150}, TimeoutCase{"1234ABCD;timeout=", 150},
                                           TimeoutCase{"1234ABCD;timeout=0", 150},
                                           TimeoutCase{"1234ABCD;timeout=1", 5},
                                           TimeoutCase{"1234ABCD;timeout=-5", 150},
                                           TimeoutCase{"1234ABCD;timeout=99999999999", 18000},
                                           TimeoutCase{"1234ABCD ; timeout=4", 10}));

// Keep-alives every second (timeout=2). The first tick comes 6 s after opening.
TEST_F(FakeServerTest, KeepAliveGoesOutOncePerHalfSessionTimeout)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        fake_camera_reply(peer, req, fake_h264_sdp(), "1234ABCD;timeout=2");
    });
    ClientProbe probe;
    // Taken before the open, so the measured intervals can come out too long but never too short,
    // which suits the lower bounds checked below.
    const Clock::time_point opened = Clock::now();
    VRTSPCliSession *s = open(srv, probe);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    // The third keep-alive is due 8.8 s after the open; 14 s leaves room for a loaded machine.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return srv.count("OPTIONS") >= 3; }, 14000));
    std::vector<Clock::time_point> sent;
    for (const RtspRequest &r : srv.requests())
        if (r.method == "OPTIONS")
            sent.push_back(r.received);
    // The session ticks 6 s after the open and every 200 ms after; half of timeout=2
    // is five ticks, counted once the session is ready (here long before the first
    // tick; later would only delay them). So keep-alive n (from 0) is due 6.8 s + n s
    // after the open. Each tick is set from when the last one ran: a late tick only
    // pushes the rest later, and none goes out before its due point under any load,
    // while an interval a tenth short is 100 ms early by the second. The loop's timers
    // count whole milliseconds of a clock that may lag ours by one: 2 ms of slack.
    for (size_t n = 0; n < 3; n++) {
        const double due_ms = 6800.0 + 1000.0 * n;
        const double ms_after_open = std::chrono::duration<double, std::milli>(sent[n] - opened).count();
        EXPECT_GE(ms_after_open, due_ms - 2) << "keep-alive " << n + 1;
    }
    RtspRequest o = last(srv, "OPTIONS");
    EXPECT_EQ(srv.url(), o.uri);
    EXPECT_EQ("1234ABCD", o.header("Session"));
    EXPECT_EQ(0, probe.except_calls.load());
    close_and_check(s, probe, 0);
}

// A peer that stops answering keep-alives is caught in the ready state too, and
// no second keep-alive is queued behind the unanswered one.
TEST_F(FakeServerTest, UnansweredKeepAliveEndsTheSession)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        // The server answers everything except OPTIONS, so the session becomes ready as usual and
        // only the keep-alive stays without a reply.
        if (req.method != "OPTIONS")
            fake_camera_reply(peer, req, fake_h264_sdp(), "1234ABCD;timeout=2");
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    // The first keep-alive goes out nearly 7 s after the open and then has to time out, hence the
    // long wait.
    ASSERT_TRUE(probe.wait_error(15000));
    EXPECT_EQ(RTSP_CLIENT_ERR_ALIVE, probe.error.load());
    EXPECT_EQ(1, srv.count("OPTIONS"));
    close_and_check(s, probe, 0);
}

// Time-outs of queued requests run out on the ticks: nothing waits behind an
// unanswered command for ever.
TEST_F(FakeServerTest, UnansweredCommandsTimeOutAndTheQueueMovesOn)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        if (req.body != "ignore")
            fake_camera_reply(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    TransProbe first, second, third;
    // The server never answers these two. The first is sent and expires; the second, with the same
    // limit, expires in the queue; the third has time enough to outlast both.
    rtsp_client_do_vxpcmd(s, "ignore", TransProbe::cb, &first, 300);
    rtsp_client_do_vxpcmd(s, "ignore", TransProbe::cb, &second, 300);
    rtsp_client_do_vxpcmd(s, "answer", TransProbe::cb, &third, 20000);
    // The first tick comes 6 s after the open, and the limits of 300 ms are not noticed before it,
    // so the wait has to be longer than that.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return third.calls == 1; }, 9000));
    EXPECT_EQ(1, first.timed_out.load());
    EXPECT_EQ(1, second.timed_out.load());
    EXPECT_EQ("OK", third.body);
    EXPECT_EQ(2, srv.count("CMD"));  // the second expired while it waited
    EXPECT_EQ(0, probe.except_calls.load());
    close_and_check(s, probe, 0);
}

// A caller that gives up on one request from inside another's callback: the
// cancelled one is never sent nor answered, wherever it waits.
struct CancelOther {
    VRTSPCliSession *session = nullptr;
    // Set by the test thread after the request carrying this callback has been handed in, and read
    // on the session's thread, hence the atomic.
    std::atomic<rtsp_trans *> other{nullptr};
    std::atomic<int> calls{0};
    static void cb(void *user, const char *, int)
    {
        CancelOther *c = static_cast<CancelOther *>(user);
        c->calls++;
        // Cancels another request while the session is still busy completing this one. Whatever
        // list it is walking has to survive that removal.
        rtsp_client_undo_vxpcmd(c->session, c->other);
    }
};

TEST_F(FakeServerTest, CancelFromInsideATimedOutCallbackLeavesTheQueueSound)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        if (req.body != "ignore")
            fake_camera_reply(peer, req);
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    TransProbe current, cancelled, last;
    CancelOther first;
    first.session = s;
    // This command stays unanswered and has a limit of 20 s, so it blocks the queue for the whole
    // test while the others wait behind it.
    rtsp_client_do_vxpcmd(s, "ignore", TransProbe::cb, &current, 20000);
    ASSERT_TRUE(ClientProbe::poll_until([&] { return srv.count("CMD") == 1; }));
    // Both wait behind the unanswered one and run out on the same tick.
    rtsp_client_do_vxpcmd(s, "a", CancelOther::cb, &first, 300);
    first.other = rtsp_client_do_vxpcmd(s, "b", TransProbe::cb, &cancelled, 300);
    rtsp_client_do_vxpcmd(s, "c", TransProbe::cb, &last, 300);
    // The last request stands behind the cancelled one. Its time-out shows that the queue was
    // walked to its end after an entry had been taken out of the middle.
    ASSERT_TRUE(ClientProbe::poll_until([&] { return last.calls == 1; }, 9000));
    EXPECT_EQ(1, first.calls.load());
    EXPECT_EQ(0, cancelled.calls.load());
    EXPECT_EQ(1, last.timed_out.load());
    EXPECT_EQ(0, probe.except_calls.load());
    close_and_check(s, probe, 0);
}

// Keeps the thread it runs on busy for 200 ms.
void hold_thread(void *) { usleep(200000); }

TEST_F(FakeServerTest, CancelFromInsideACallbackReachesRequestsHandedInTogether)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) { fake_camera_reply(peer, req); });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    ASSERT_TRUE(probe.wait_state(s, RTSP_CLIENT_STATE_READY));
    CancelOther unwritable;
    unwritable.session = s;
    TransProbe cancelled;
    // The session thread is busy while both are handed in, so one handler takes both.
    ASSERT_EQ(0, vs_run_function(s->scheduler, hold_thread, nullptr, 0));
    // A body longer than the whole request buffer cannot be written out, so this request fails
    // before anything is sent. Its callback then cancels the one handed in next to it.
    rtsp_client_do_vxpcmd(s, std::string(VS_RTSPC_REQUEST_BUFFER + 100, 'x').c_str(), CancelOther::cb,
                          &unwritable, 3000);
    // Has to be stored while the session thread is still held, because the callback reads it as
    // soon as that thread goes on.
    unwritable.other = rtsp_client_do_vxpcmd(s, "b", TransProbe::cb, &cancelled, 3000);
    ASSERT_TRUE(ClientProbe::poll_until([&] { return unwritable.calls == 1; }));
    // Gives a wrongly kept request time to be sent or to call back before the counts are checked.
    usleep(300000);
    EXPECT_EQ(0, cancelled.calls.load());
    // Neither request reached the server: the first did not fit the buffer and the second was
    // cancelled in time.
    EXPECT_EQ(0, srv.count("CMD"));
    close_and_check(s, probe, 0);
}

// A script that handles all requests of the session, and the error code that both the callback and
// the session itself must report.
struct FailureCase {
    const char *name;
    std::function<void(FakeRtspServer &, const RtspRequest &)> script;
    int error;
};

std::ostream &operator<<(std::ostream &os, const FailureCase &c) { return os << c.name; }

class FakeServerFailure : public FakeServerTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FakeServerFailure, IsReportedOnceWithItsCode)
{
    FakeRtspServer srv(GetParam().script);
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    // Some of these failures are noticed only on a tick, and the first tick comes 6 s after the
    // open.
    ASSERT_TRUE(probe.wait_error(9000));
    // A second report of the same failure would arrive in this pause and raise the count above
    // one.
    usleep(300000);
    EXPECT_EQ(GetParam().error, probe.error.load());
    EXPECT_EQ(1, probe.except_calls.load());
    EXPECT_EQ(RTSP_CLIENT_STATE_CLOSED, rtsp_client_get_state(s));
    EXPECT_EQ(GetParam().error, rtsp_client_get_last_error(s));
    close_and_check(s, probe, 0);
}

// The scripts fail at different stages: the first reply, SETUP, no reply at all, the running
// stream, and a head that goes on for 12000 bytes without the empty line that would end it. The
// error code must tell what kind of failure it was.
INSTANTIATE_TEST_SUITE_P(
    Peers, FakeServerFailure,
    ::testing::Values(
        FailureCase{"ReplyWithoutCSeq",
                    [](FakeRtspServer &peer, const RtspRequest &) { peer.send("RTSP/1.0 200 OK\r\n\r\n"); },
                    RTSP_CLIENT_ERR_NO_CSEQ},
        FailureCase{"DescribeRefused", [](FakeRtspServer &peer, const RtspRequest &req) { peer.reply(req, 404); },
                    RTSP_CLIENT_ERR_PROTOCOL},
        FailureCase{"SetupWithoutSession",
                    [](FakeRtspServer &peer, const RtspRequest &req) {
                        // A plain 200 without a Session header. PLAY would have no id to send, so
                        // the client must treat this as a protocol error although the status is
                        // fine.
                        if (req.method == "SETUP")
                            peer.reply(req, 200);
                        else
                            fake_camera_reply(peer, req);
                    },
                    RTSP_CLIENT_ERR_PROTOCOL},
        FailureCase{"DescribeUnanswered", [](FakeRtspServer &, const RtspRequest &) {}, RTSP_CLIENT_ERR_TIMEOUT},
        FailureCase{"PeerCloses",
                    [](FakeRtspServer &peer, const RtspRequest &req) {
                        // The reply and the first units are sent before the connection is dropped,
                        // so the loss hits a session that has been set up completely.
                        streaming_camera(peer, req);
                        if (req.method == "PLAY")
                            peer.drop_client();
                    },
                    RTSP_CLIENT_ERR_RECV},
        FailureCase{"MessageHeadNeverEnds",
                    [](FakeRtspServer &peer, const RtspRequest &) {
                        peer.send("RTSP/1.0 200 OK\r\nX: " + std::string(12000, 'x'));
                    },
                    RTSP_CLIENT_ERR_PROTOCOL}),
    [](const ::testing::TestParamInfo<FailureCase> &i) { return std::string(i.param.name); });

TEST_F(FakeServerTest, ConnectStillPendingAtTheFirstTickIsAConnectError)
{
    StalledListener stalled;
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    std::string url = "rtsp://127.0.0.1:" + std::to_string(stalled.port()) + "/live";
    ASSERT_EQ(0, rtsp_client_open_session(s, url.c_str(), nullptr, nullptr, 1));
    // A connect that stays pending reports nothing by itself; the tick 6 s after the open has to
    // notice it, so the wait is longer than that.
    ASSERT_TRUE(probe.wait_error(9000));
    EXPECT_EQ(RTSP_CLIENT_ERR_CONNECT, probe.error.load());
    close_and_check(s, probe, 0);
}

TEST_F(FakeServerTest, RefusedConnectionIsAConnectError)
{
    // Binding to port 0 and reading the number back finds a port that was free a moment ago.
    // Closing the socket leaves it without a listener, so a connect is refused at once.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(sa);
    bind(fd, (sockaddr *)&sa, sizeof(sa));
    getsockname(fd, (sockaddr *)&sa, &len);
    close(fd);  // nothing listens there now
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    std::string url = "rtsp://127.0.0.1:" + std::to_string(ntohs(sa.sin_port)) + "/live";
    ASSERT_EQ(0, rtsp_client_open_session(s, url.c_str(), nullptr, nullptr, 1));
    ASSERT_TRUE(probe.wait_error());
    EXPECT_EQ(RTSP_CLIENT_ERR_CONNECT, probe.error.load());
    close_and_check(s, probe, 0);
}

// A URL port past 65535 is refused, not cut to 16 bits: cut, this one would reach
// the server.
TEST_F(FakeServerTest, PortPastTheRangeIsAConnectError)
{
    FakeRtspServer srv(streaming_camera);
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    // With the server on port 40000 the URL says 105536, whose low 16 bits are 40000 again.
    std::string url = "rtsp://127.0.0.1:" + std::to_string(srv.port() + 65536) + "/live";
    ASSERT_EQ(0, rtsp_client_open_session(s, url.c_str(), nullptr, nullptr, 1));
    ASSERT_TRUE(probe.wait_error());
    EXPECT_EQ(RTSP_CLIENT_ERR_CONNECT, probe.error.load());
    // Not one request arrived, so the number was refused and not shortened to the server's real
    // port.
    EXPECT_EQ(0u, srv.requests().size());
    close_and_check(s, probe, 0);
}

// A reply whose CSeq is not the current request's is passed over, however it is
// written: one too large for an int is not taken for the number it wraps to (1).
TEST_F(FakeServerTest, RepliesWithAForeignCSeqArePassedOver)
{
    // 4294967297 is 2^32 + 1 and becomes 1 when cut to 32 bits, the CSeq of the first DESCRIBE.
    // The other two values are not a number and a negative one.
    for (const char *cseq : {"4294967297", "x", "-1"}) {
        FakeRtspServer srv([cseq](FakeRtspServer &peer, const RtspRequest &req) {
            // The stray 404 arrives ahead of the real reply. Were it taken for the answer to
            // DESCRIBE, the open would fail and no picture would arrive.
            if (req.method == "DESCRIBE")
                peer.send(std::string("RTSP/1.0 404 Not Found\r\nCSeq: ") + cseq + "\r\n\r\n");
            streaming_camera(peer, req);
        });
        ClientProbe probe;
        VRTSPCliSession *s = open(srv, probe);
        rtsp_client_play_session(s, 0, 0);
        EXPECT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) == 1; })) << cseq;
        EXPECT_EQ(0, probe.except_calls.load()) << cseq;
        close_and_check(s, probe);
    }
}

TEST_F(FakeServerTest, AlarmTextsAreDeliveredTerminatedOrSkippedWhenTooBig)
{
    FakeRtspServer srv([](FakeRtspServer &peer, const RtspRequest &req) {
        streaming_camera(peer, req);
        // Alarm texts travel on interleaved channel 99. The first is 100 bytes long and is
        // delivered; the second, with 300, is too big and is skipped; the short third one shows
        // that the channel still works afterwards.
        if (req.method == "PLAY")
            peer.send(fake_interleaved(99, "TYPE=" + std::string(95, 'a')) +
                     fake_interleaved(99, "TYPE=" + std::string(295, 'b')) + fake_interleaved(99, "TYPE=end"));
    });
    ClientProbe probe;
    VRTSPCliSession *s = open(srv, probe);
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_ALARM_TEXT) == 2; }));
    std::lock_guard<std::mutex> g(probe.lock);
    // The payloads are sent without a zero at the end, and the probe reads them as C strings.
    // Equal texts therefore show that the client ended each one at the right place.
    EXPECT_EQ((std::vector<std::string>{"TYPE=" + std::string(95, 'a'), "TYPE=end"}), probe.alarms);
    rtsp_client_close_session(s);
}

// Closing from inside a callback is carried out once the callback has returned,
// and nothing more is delivered.
TEST_F(FakeServerTest, CloseFromInsideItsOwnCallbacks)
{
    FakeRtspServer srv(streaming_camera);
    for (bool from_error : {false, true}) {
        ClientProbe probe;
        VRTSPCliSession *s = create(probe);
        // -2 stands for "not closed yet", so the wait below can tell when the close has been
        // called.
        std::atomic<int> closed{-2};
        // closed is set in the probe after the close has returned, still inside the callback, so a
        // callback that comes later is counted in after_close.
        auto close_here = [&] {
            closed = rtsp_client_close_session(s);
            probe.closed = true;
        };
        if (from_error)
            probe.on_except = close_here;
        else
            probe.on_frame = [&](int type) {
                // Closes at the SPS, while the PPS and both pictures are still to come; anything
                // delivered after this would be counted.
                if (type == RTSP_FRAME_H264_SPS)
                    close_here();
            };
        ASSERT_EQ(0, rtsp_client_open_session(s, srv.url().c_str(), nullptr, nullptr, 1));
        rtsp_client_play_session(s, 0, 0);
        // The error callback needs an error, so the connection is dropped once the stream has run.
        if (from_error) {
            ASSERT_TRUE(probe.wait([&] { return probe.count(RTSP_FRAME_VIDEO) == 1; }));
            srv.drop_client();
        }
        ASSERT_TRUE(ClientProbe::poll_until([&] { return closed != -2; })) << from_error;
        EXPECT_EQ(0, closed.load());
        // Leaves time for a late callback. The probe must outlive this pause, since such a
        // callback would still write to it.
        usleep(300000);
        EXPECT_EQ(0, probe.after_close.load()) << from_error;
    }
}

// The owner's own end after a close: from inside the session's callback it runs once, on the
// session's thread, after that callback has returned (an owner frees there what the code
// that called back still reads); from another thread before the close returns.
struct AfterClose {
    // Raised last in note_after_close, so the plain thread field can be read once this count is
    // above zero.
    std::atomic<int> runs{0};
    std::atomic<bool> callbackReturned{false};
    std::atomic<bool> sawReturned{false};
    std::thread::id thread;
};

void note_after_close(void *user)
{
    auto *a = static_cast<AfterClose *>(user);
    // Records whether the frame callback had finished at the moment this function ran, which is
    // the order the test is about.
    a->sawReturned = a->callbackReturned.load();
    a->thread = std::this_thread::get_id();
    a->runs++;
}

TEST_F(FakeServerTest, AnOwnersEndAfterACloseFromItsCallbackComesOnceTheCallbackHasReturned)
{
    FakeRtspServer srv(streaming_camera);
    ClientProbe probe;
    VRTSPCliSession *s = create(probe);
    AfterClose after;
    std::atomic<int> result{-2};
    std::thread::id callbackThread;
    probe.on_frame = [&](int type) {
        // Closes just once, at the SPS. A result other than -2 means that the close has already
        // been asked for.
        if (type != RTSP_FRAME_H264_SPS || result != -2)
            return;
        callbackThread = std::this_thread::get_id();
        result = rtsp_client_close_session_then(s, note_after_close, &after);
        probe.closed = true;
        // Checked after the close call but still inside the callback, where the owner's function
        // must not have run yet.
        EXPECT_EQ(0, after.runs.load()) << "ran inside the callback";
        after.callbackReturned = true;
    };
    ASSERT_EQ(0, rtsp_client_open_session(s, srv.url().c_str(), nullptr, nullptr, 1));
    rtsp_client_play_session(s, 0, 0);
    ASSERT_TRUE(ClientProbe::poll_until([&] { return after.runs.load() > 0; }));
    // 1 says that the close was put off until the callback has returned; the call from another
    // thread below gives 0, for a close already carried out.
    EXPECT_EQ(1, result.load()) << "a close from inside a callback is carried out afterwards";
    EXPECT_TRUE(after.sawReturned.load());
    // The function ran on the same thread as the callback, the session's own, and not on the
    // test's thread.
    EXPECT_EQ(callbackThread, after.thread);
    EXPECT_EQ(1, after.runs.load());

    ClientProbe other;
    VRTSPCliSession *t = open(srv, other);
    AfterClose now;
    // No wait follows, because called from outside the session's thread the function must have
    // run, on the calling thread, by the time the close returns.
    EXPECT_EQ(0, rtsp_client_close_session_then(t, note_after_close, &now));
    EXPECT_EQ(1, now.runs.load()) << "from another thread, before the close returns";
    EXPECT_EQ(std::this_thread::get_id(), now.thread);
}

}  // namespace
