// RTP tracks over UDP on loopback: frames from the server's address, nothing
// from anyone else, receiver reports answered to the sender, port pairs.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "event_limit.h"
#include "rtp_clisession.h"
#include "rtp_test_util.h"

using vs_test::Bytes;

namespace {

// Collects frames from the track's callback for the test body. The two may run on different
// threads, so frames is touched under m, and tests that read it directly take the lock themselves.
struct Sink {
    std::mutex m;
    std::condition_variable cv;
    std::vector<Bytes> frames;

    // Static so that it fits the link's plain function pointer; the sink comes back through self,
    // which is the link's owner. The bytes are copied, so a stored frame does not depend on the
    // caller's buffer.
    static void on_frame(void* self, const uint8_t* data, int length, int type, double) {
        auto* s = static_cast<Sink*>(self);
        (void)type;
        std::lock_guard<std::mutex> lock(s->m);
        s->frames.emplace_back(data, data + length);
        s->cv.notify_all();
    }
    // Returns true as soon as at least n frames are there and false when the limit runs out. More
    // than n may have come, which is why tests check the exact size afterwards.
    bool wait_for(size_t n) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, vs::test::kEventLimit, [&] { return frames.size() >= n; });
    }
};

int udp_socket(const char* addr) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(addr);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    // A missing answer makes recv return -1 after five seconds instead of blocking the test for
    // good.
    timeval tv{5, 0};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return s;
}

// A UDP socket on a loopback port; -1 when it is taken.
int udp_socket_on(int port) {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // Binding to all addresses conflicts with an ordinary bind of the same port on any one of
    // them, so the port is really occupied.
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

// Returns void because ASSERT_EQ needs that. A failed send ends this helper, not the test that
// called it.
void send_to(int s, int port, const Bytes& b) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    a.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(static_cast<ssize_t>(b.size()), sendto(s, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a));
}

uint32_t get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// Gives a test one scheduler and a sink. Tracks are created, inspected and freed on the
// scheduler's thread through on_thread, so their fields are not read while that thread changes
// them.
class RtpTrack : public testing::Test {
protected:
    void SetUp() override {
        rtp_packet_pool_init(64);
        sched_ = vs_create_scheduler("rtp_track_test");
        ASSERT_NE(nullptr, sched_);
    }
    void TearDown() override {
        // Tracks have to go before the scheduler they run on, and on its thread.
        for (auto* t : tracks_) on_thread([t] { vs_rtp_clisession_free(t); });
        EXPECT_EQ(0, vs_delete_scheduler(sched_));
    }
    template <typename F>
    void on_thread(F f) {
        // A lambda without captures converts to a C function pointer, so the real callable travels
        // as the user pointer. It lives on this stack, and callers read their captured results
        // right afterwards, so the call must have finished before on_thread returns.
        auto call = [](void* u) { (*static_cast<F*>(u))(); };
        vs_run_function(sched_, call, &f, 1);
    }
    // Makes a track and hands it to TearDown for freeing. With interleaved 0 it gets a UDP port
    // pair; a clock_rate of 0 stands for a description that gave none.
    vs_rtp_clisession_t* make(int interleaved, int index = 0, int media = MEDIA_TYPE_H264, int clock_rate = 0) {
        vs_rtp_session_link_t link{};
        link.clock_rate = clock_rate;
        link.scheduler = sched_;
        link.interleaved = interleaved;
        link.width = 640;
        link.on_frame = &Sink::on_frame;
        link.owner = &sink_;
        link.server_addr = inet_addr("127.0.0.1");
        vs_rtp_clisession_t* t = nullptr;
        on_thread([&] { t = vs_rtp_clisession_new(&link, index, media); });
        if (t) tracks_.push_back(t);
        return t;
    }

    vs_scheduler_t* sched_ = nullptr;
    Sink sink_;
    std::vector<vs_rtp_clisession_t*> tracks_;
};

// The marker is set and the timestamp differs from packet to packet, so one packet is one whole
// frame. A step of 3600 is 1/25 second on the 90 kHz video clock.
vs_test::RtpHeader hdr(uint16_t seq) {
    vs_test::RtpHeader h;
    h.seq = seq;
    h.timestamp = 3600u * seq;
    h.marker = true;
    h.ssrc = 0xCAFE0001;
    return h;
}

TEST_F(RtpTrack, UdpFramesComeOnlyFromTheServer) {
    vs_rtp_clisession_t* t = make(0);
    ASSERT_NE(nullptr, t);
    // RTP takes an even port and RTCP the odd one right after it, the usual RTP pairing.
    EXPECT_EQ(0, t->rtp_port % 2);
    EXPECT_EQ(t->rtp_port + 1, t->rtcp_port);
    EXPECT_GE(t->rtp_port, VS_RTP_PORT_FIRST);
    const int server = udp_socket("127.0.0.1");
    const int stranger = udp_socket("127.0.0.2");
    ASSERT_GE(server, 0);
    ASSERT_GE(stranger, 0);
    // The stranger's packet carries the same SSRC as the server's, so the address alone sets it
    // apart. It goes first: once the two later frames are out, it has been handled and the drop
    // count is settled.
    send_to(stranger, t->rtp_port, vs_test::make_rtp(hdr(1), {0x65, 0x66, 0x66}));
    send_to(server, t->rtp_port, vs_test::make_rtp(hdr(2), {0x41, 0x01}));
    send_to(server, t->rtp_port, vs_test::make_rtp(hdr(3), {0x41, 0x02}));
    ASSERT_TRUE(sink_.wait_for(2));
    uint32_t foreign = 0;
    int frames = 0;
    on_thread([&] {
        foreign = t->source.dropped;
        frames = vs_rtp_clisession_frames(t);
    });
    EXPECT_EQ(1u, foreign);
    EXPECT_EQ(2, frames);
    std::lock_guard<std::mutex> lock(sink_.m);
    ASSERT_EQ(2u, sink_.frames.size());
    // The start code 00 00 00 01 is put in front of the bare NAL unit from the packet.
    EXPECT_EQ(Bytes({0, 0, 0, 1, 0x41, 0x01}), sink_.frames[0]);

    // RTCP: the stranger gets nothing, the server its receiver report.
    Bytes sr = {0x80, 200, 0, 6, 0xCA, 0xFE, 0x00, 0x01, 0xE1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
    // Again the stranger goes first, so when the server's answer arrives the other report has been
    // dealt with and the non-blocking recv at the end is conclusive.
    send_to(stranger, t->rtcp_port, sr);
    send_to(server, t->rtcp_port, sr);
    uint8_t rr[200];
    const ssize_t n = recv(server, rr, sizeof rr, 0);
    ASSERT_EQ(52, n);
    EXPECT_EQ(201, rr[1]);
    // The track's own SSRC is not known beforehand, so it is taken from the report and compared
    // with the SDES part, which starts at offset 32.
    const uint32_t own = get32(rr + 4);
    EXPECT_NE(0u, own);
    EXPECT_NE(0xCAFE0001u, own);
    EXPECT_EQ(0xCAFE0001u, get32(rr + 8));
    EXPECT_EQ(3u, get32(rr + 16));        // highest sequence number received
    EXPECT_EQ(0x456789ABu, get32(rr + 24));
    EXPECT_EQ(own, get32(rr + 36));       // SDES names the same sender
    EXPECT_EQ(-1, recv(stranger, rr, sizeof rr, MSG_DONTWAIT));
    close(server);
    close(stranger);
}

// Reads back the port the kernel chose in udp_socket, in host order.
int local_port(int s) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Once the SETUP reply has named the server's ports and the stream's SSRC, another
// sender on the server's own host and another stream from the server's port are
// dropped, and only the server's report port gets an answer.
TEST_F(RtpTrack, UdpFramesComeOnlyFromTheNamedPortsAndStream) {
    vs_rtp_clisession_t* t = make(0);
    ASSERT_NE(nullptr, t);
    const int server_rtp = udp_socket("127.0.0.1"), server_rtcp = udp_socket("127.0.0.1");
    const int neighbour = udp_socket("127.0.0.1");
    ASSERT_GE(server_rtp, 0);
    ASSERT_GE(server_rtcp, 0);
    ASSERT_GE(neighbour, 0);
    // RTP port, RTCP port, a flag that an SSRC is given, and that SSRC.
    const rtsp_transport_source_t named = {local_port(server_rtp), local_port(server_rtcp), 1, 0xCAFE0001};
    on_thread([&] { vs_rtp_clisession_set_source(t, &named); });
    vs_test::RtpHeader stale = hdr(2);
    stale.ssrc = 0x0BADF00D;
    // The first three packets break one rule at a time: a port of the same host that was not
    // named, a foreign SSRC from the right port, and the right SSRC from the report port. Numbers
    // 4 and 5 are then the first frames to come out.
    send_to(neighbour, t->rtp_port, vs_test::make_rtp(hdr(1), {0x41, 0x01}));
    send_to(server_rtp, t->rtp_port, vs_test::make_rtp(stale, {0x41, 0x02}));
    send_to(server_rtcp, t->rtp_port, vs_test::make_rtp(hdr(3), {0x41, 0x03}));
    send_to(server_rtp, t->rtp_port, vs_test::make_rtp(hdr(4), {0x41, 0x04}));
    send_to(server_rtp, t->rtp_port, vs_test::make_rtp(hdr(5), {0x41, 0x05}));
    ASSERT_TRUE(sink_.wait_for(2));
    {
        std::lock_guard<std::mutex> lock(sink_.m);
        ASSERT_EQ(2u, sink_.frames.size());
        EXPECT_EQ(Bytes({0, 0, 0, 1, 0x41, 0x04}), sink_.frames[0]);
        EXPECT_EQ(Bytes({0, 0, 0, 1, 0x41, 0x05}), sink_.frames[1]);
    }

    Bytes sr = {0x80, 200, 0, 6, 0xCA, 0xFE, 0x00, 0x01, 0xE1, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
    Bytes stale_sr = sr;
    // Changes the top byte of the SSRC, so 0xCAFE0001 becomes 0x0BFE0001 and the report belongs to
    // another stream.
    stale_sr[4] = 0x0B;
    // The three wrong reports are sent before the good one, so the answer to the good one shows
    // that they have been handled.
    send_to(neighbour, t->rtcp_port, sr);
    send_to(server_rtp, t->rtcp_port, sr);
    send_to(server_rtcp, t->rtcp_port, stale_sr);
    send_to(server_rtcp, t->rtcp_port, sr);
    uint8_t rr[200];
    ASSERT_EQ(52, recv(server_rtcp, rr, sizeof rr, 0));
    EXPECT_EQ(0xCAFE0001u, get32(rr + 8));
    // The one expected answer has been read above; a second one here would mean that the report of
    // the other stream was answered too.
    EXPECT_EQ(-1, recv(server_rtcp, rr, sizeof rr, MSG_DONTWAIT));
    EXPECT_EQ(-1, recv(server_rtp, rr, sizeof rr, MSG_DONTWAIT));
    EXPECT_EQ(-1, recv(neighbour, rr, sizeof rr, MSG_DONTWAIT));
    uint32_t dropped = 0;
    on_thread([&] { dropped = t->source.dropped; });
    // Three RTP packets and three reports: both kinds go into the same counter.
    EXPECT_EQ(6u, dropped);
    for (int s : {server_rtp, server_rtcp, neighbour}) close(s);
}

// A datagram larger than a packet holds is dropped whole, never taken cut
// short as if it were the whole packet.
TEST_F(RtpTrack, OversizedDatagramsAreDroppedNotCut) {
    vs_rtp_clisession_t* t = make(0);
    ASSERT_NE(nullptr, t);
    const int server = udp_socket("127.0.0.1");
    ASSERT_GE(server, 0);
    // The payload alone fills a packet's data size, so the RTP header in front of it pushes the
    // datagram over the limit.
    send_to(server, t->rtp_port, vs_test::make_rtp(hdr(1), Bytes(RTP_PACKET_DATA_SIZE, 0x41)));
    send_to(server, t->rtp_port, vs_test::make_rtp(hdr(2), {0x41, 0x02}));
    // The small packet was sent second, so its frame shows that the oversized one has already been
    // through.
    ASSERT_TRUE(sink_.wait_for(1));
    uint32_t oversized = 0;
    on_thread([&] { oversized = t->oversized_datagrams; });
    EXPECT_EQ(1u, oversized);
    std::lock_guard<std::mutex> lock(sink_.m);
    ASSERT_EQ(1u, sink_.frames.size());
    EXPECT_EQ(Bytes({0, 0, 0, 1, 0x41, 0x02}), sink_.frames[0]);
    close(server);
}

TEST_F(RtpTrack, PortPairsAreNotShared) {
    vs_rtp_clisession_t* a = make(0);
    ASSERT_NE(nullptr, a);
    vs_rtp_clisession_t* b = make(0);
    ASSERT_NE(nullptr, b);
    EXPECT_GT(b->rtp_port, a->rtp_port);
    EXPECT_EQ(0, b->rtp_port % 2);
    // The pair a holds cannot be bound again.
    vs_rtp_clisession_t probe{};
    // Zero is a valid descriptor, so a zeroed session must be marked with -1 to hold no sockets.
    probe.rtp_sock = probe.rtcp_sock = -1;
    EXPECT_EQ(-1, vs_rtp_clisession_bind_pair(&probe, a->rtp_port));
}

// The search for a free pair goes on after the last pair found, so a new
// session does not walk every pair the open ones hold, and passes pairs in use
// without a word.
TEST_F(RtpTrack, PairSearchGoesOnAfterTheLastPairFoundSilently) {
    vs_rtp_clisession_t* a = make(0);
    ASSERT_NE(nullptr, a);
    // Copied out now, because the track is gone after the free below.
    const int freed = a->rtp_port;
    on_thread([a] { vs_rtp_clisession_free(a); });
    // Without this TearDown would free the same track a second time.
    tracks_.clear();
    // The pair after it is in use by someone else.
    const int taken = udp_socket_on(freed + 2);
    // Capturing starts just before the search and ends before the first assertion, so an early
    // return cannot leave the streams redirected.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    vs_rtp_clisession_t* b = make(0);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(nullptr, b);
    EXPECT_GT(b->rtp_port, freed);
    if (taken >= 0) {
        // If the freed pair began at 6000, port 6002 is now occupied and the new pair can begin at
        // 6004 at the earliest.
        EXPECT_GT(b->rtp_port, freed + 2);
    }
    EXPECT_EQ(0, b->rtp_port % 2);
    EXPECT_EQ("", out);
    EXPECT_EQ(std::string::npos, err.find("failed")) << err;
    if (taken >= 0) close(taken);
}

TEST_F(RtpTrack, InterleavedChannelsAndReports) {
    // An interleaved track has channels in place of ports, twice the index and the one after it,
    // so index 1 gives 2 and 3, and it opens no RTP socket.
    vs_rtp_clisession_t* t = make(1, 1);
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(2, t->rtp_port);
    EXPECT_EQ(3, t->rtcp_port);
    EXPECT_EQ(-1, t->rtp_sock);
    on_thread([&] {
        // The sequence passes 65535 once, so the extended highest number has to be 1 cycle and 1,
        // that is 65537.
        for (uint16_t seq : {65534, 65535, 0, 1}) {
            // The packet is not given back here: vs_rtp_clisession_input_rtp takes it over. Its
            // data and length must be set before the call.
            rtp_packet_t* p = rtp_packet_pool_take();
            const Bytes b = vs_test::make_rtp(hdr(seq), {0x41, 0x05});
            memcpy(p->storage, b.data(), b.size());
            p->data = p->storage;
            p->length = static_cast<int>(b.size());
            vs_rtp_clisession_input_rtp(t, p);
        }
        uint8_t rr[RTCP_REPORT_MAX_BYTES];
        const uint8_t bye[] = {0x81, 203, 0, 1, 0xCA, 0xFE, 0x00, 0x01};
        // For an interleaved track the answer is not sent to a socket but written into rr, and its
        // length is returned. A BYE from the stream's sender is answered as well.
        ASSERT_EQ(52, vs_rtp_clisession_input_rtcp(t, bye, sizeof bye, rr));
        EXPECT_EQ(1u, (rr[16] << 8) | rr[17]);  // one real wrap
        EXPECT_EQ(1u, (rr[18] << 8) | rr[19]);
        EXPECT_EQ(4, vs_rtp_clisession_frames(t));
    });
}

// AAC runs at its sample rate: the track takes the clock of the description's
// rtpmap, and keeps the media default only when the description gave none.
TEST_F(RtpTrack, ClockComesFromTheDescription) {
    vs_rtp_clisession_t* aac = make(1, 1, MEDIA_TYPE_AAC, 48000);
    ASSERT_NE(nullptr, aac);
    EXPECT_EQ(48000, frame_build_clock_rate(aac->frame_build));
    vs_rtp_clisession_t* plain = make(1, 1, MEDIA_TYPE_AAC);
    ASSERT_NE(nullptr, plain);
    // No clock rate was passed, so the frame builder falls back to 8000 for this media type.
    EXPECT_EQ(8000, frame_build_clock_rate(plain->frame_build));
}

}  // namespace
