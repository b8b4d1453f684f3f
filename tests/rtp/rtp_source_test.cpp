// Which UDP datagrams a track takes: every kind of sender and every order in which
// the stream's SSRC can be learned or named, and the drop count with its log lines.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>

#include "log_catcher.h"
#include "rtp_source.h"
#include "rtp_test_util.h"

using vs_test::Bytes;

namespace {

constexpr const char* kServer = "10.0.0.2";
// Two streams that differ in SSRC. The bytes of kStream, 5D B1 C4 F2, come back cut short in the
// last case of the table.
constexpr uint32_t kStream = 0x5DB1C4F2, kOther = 0x11223344;

sockaddr_in address(const char* ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr(ip);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

// Packets differ in nothing but their SSRC, so header fields such as the sequence number play no
// part in the outcome.
Bytes rtp(uint32_t ssrc) {
    vs_test::RtpHeader h;
    h.ssrc = ssrc;
    return vs_test::make_rtp(h, {0x41, 0x9a});
}

// The smallest whole sender report: 4 bytes of header, the SSRC and 20 zero bytes, 28 in all,
// which is 7 words and hence a length of 6.
Bytes sender_report(uint32_t ssrc) {
    Bytes sr = {0x80, 200, 0, 6};
    for (int i = 3; i >= 0; --i) sr.push_back(static_cast<uint8_t>(ssrc >> (8 * i)));
    sr.resize(28, 0);
    return sr;
}

// One step: a datagram and whether the track takes it, or the SETUP reply's naming.
struct Step {
    // Selects the accept function the datagram goes to. A kSetupReply step uses none of the other
    // fields and takes its content from the case's named.
    enum Kind { kRtp, kRtcp, kSetupReply } kind;
    const char* ip;
    int port;
    Bytes bytes;
    bool taken;
};

Step packet(const char* ip, int port, uint32_t ssrc, bool taken) { return {Step::kRtp, ip, port, rtp(ssrc), taken}; }
Step report(const char* ip, int port, uint32_t ssrc, bool taken) {
    return {Step::kRtcp, ip, port, sender_report(ssrc), taken};
}
// For datagrams whose bytes are spelled out by hand, sent from the server's address.
Step raw(Step::Kind kind, int port, Bytes bytes, bool taken) { return {kind, kServer, port, std::move(bytes), taken}; }
const Step kSetupReply = {Step::kSetupReply, nullptr, 0, {}, false};

// The steps of a case run in order on one source, so a stream learned in one step decides about
// the later ones.
struct Case {
    const char* name;
    rtsp_transport_source_t named;  // what the SETUP reply names
    std::vector<Step> steps;
};

// The fields are RTP port, RTCP port, whether an SSRC is given, and the SSRC. A port of 0 leaves
// the port open, as the case with nothing named shows.
const rtsp_transport_source_t kNamedAll = {5000, 5001, 1, kStream};
const rtsp_transport_source_t kNamedPorts = {5000, 5001, 0, 0};
const rtsp_transport_source_t kNamedNothing = {0, 0, 0, 0};

// Without a named SSRC the first RTP packet taken fixes the stream. A report does not: in the case
// with ports named, a report of kOther is taken first and kStream still becomes the stream. A
// packet dropped for its port fixes nothing either.
TEST(RtpSource, TakesTheStreamFromTheServerOnly) {
    // The last case turns on length. An RTP packet needs its 12 fixed bytes, so 11 are dropped. A
    // report of 4 bytes passes while no stream is known, but one that ends inside the SSRC is
    // dropped once there is a stream to compare with.
    const Case cases[] = {
        {"named: the stream's packets and reports",
         kNamedAll,
         {kSetupReply, packet(kServer, 5000, kStream, true), report(kServer, 5001, kStream, true),
          packet(kServer, 5000, kStream, true)}},
        {"named: another host",
         kNamedAll,
         {kSetupReply, packet("10.0.0.3", 5000, kStream, false), report("10.0.0.3", 5001, kStream, false),
          packet(kServer, 5000, kStream, true)}},
        {"named: the server's address from other ports",
         kNamedAll,
         {kSetupReply, packet(kServer, 5002, kStream, false), packet(kServer, 5001, kStream, false),
          report(kServer, 5000, kStream, false), packet(kServer, 5000, kStream, true)}},
        {"named: the server's ports with another stream",
         kNamedAll,
         {kSetupReply, packet(kServer, 5000, kOther, false), report(kServer, 5001, kOther, false),
          packet(kServer, 5000, kStream, true), packet(kServer, 5000, kOther, false)}},
        {"ports named: the first stream seen is the stream",
         kNamedPorts,
         {kSetupReply, report(kServer, 5001, kOther, true), packet(kServer, 5002, kOther, false),
          packet(kServer, 5000, kStream, true), packet(kServer, 5000, kOther, false),
          report(kServer, 5001, kOther, false), report(kServer, 5001, kStream, true)}},
        {"nothing named: any port of the server, the first stream seen",
         kNamedNothing,
         {kSetupReply, packet(kServer, 6000, kStream, true), packet(kServer, 6002, kStream, true),
          packet(kServer, 6000, kOther, false), packet("10.0.0.3", 6000, kStream, false)}},
        {"a stray stream before the reply is forgotten once it names the stream",
         kNamedAll,
         {packet(kServer, 5000, kOther, true), kSetupReply, packet(kServer, 5000, kOther, false),
          packet(kServer, 5000, kStream, true)}},
        {"a stray stream before a reply that names no stream is forgotten too",
         kNamedPorts,
         {packet(kServer, 5000, kOther, true), kSetupReply, packet(kServer, 5000, kStream, true),
          packet(kServer, 5000, kOther, false)}},
        {"datagrams too short to carry an SSRC",
         kNamedPorts,
         {kSetupReply, raw(Step::kRtcp, 5001, {0x80, 200, 0, 1}, true), raw(Step::kRtp, 5000, Bytes(11, 0x80), false),
          packet(kServer, 5000, kStream, true), raw(Step::kRtcp, 5001, {0x80, 200, 0, 1, 0x5D, 0xB1, 0xC4}, false)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        rtp_source_t source;
        rtp_source_init(&source, inet_addr(kServer));
        uint32_t dropped = 0;
        for (size_t i = 0; i < k.steps.size(); ++i) {
            const Step& s = k.steps[i];
            if (s.kind == Step::kSetupReply) {
                // The reply also forgets a stream learned earlier, even if it names none itself,
                // so kOther may be taken before this step and dropped after it.
                rtp_source_set_named(&source, &k.named);
                continue;
            }
            const sockaddr_in from = address(s.ip, s.port);
            const int n = static_cast<int>(s.bytes.size());
            const int taken = s.kind == Step::kRtp ? rtp_source_accept_rtp(&source, &from, s.bytes.data(), n)
                                                   : rtp_source_accept_rtcp(&source, &from, s.bytes.data(), n);
            // The step number is printed because the case name alone does not tell which datagram
            // went wrong.
            EXPECT_EQ(s.taken, taken == 1) << "step " << i;
            dropped += s.taken ? 0 : 1;
        }
        // The expected count comes from the steps themselves, so each refused datagram must be
        // counted once and a taken one not at all.
        EXPECT_EQ(dropped, source.dropped);
    }
}

// Without an address to compare with (no track was told its server) nothing is taken.
TEST(RtpSource, NoServerAddressTakesNothing) {
    rtp_source_t source;
    rtp_source_init(&source, 0);
    // The sender's address is 0 as well, so a plain comparison would match. The unset server
    // address has to be refused before anything is compared.
    const sockaddr_in from = address("0.0.0.0", 5000);
    const Bytes b = rtp(kStream);
    EXPECT_EQ(0, rtp_source_accept_rtp(&source, &from, b.data(), static_cast<int>(b.size())));
    EXPECT_EQ(1u, source.dropped);
}

// A flood from another sender is counted whole and logged at most once a second:
// every line tells how many were dropped since the one before.
TEST(RtpSource, DropsAreLoggedAtMostOnceASecond) {
    // Must exist before the first drop, because the line for that drop is checked at the end.
    vs::test::LogCatcher log("rtp-source-test");
    rtp_source_t source;
    rtp_source_init(&source, inet_addr(kServer));
    rtp_source_set_named(&source, &kNamedAll);
    const sockaddr_in stranger = address("10.0.0.3", 5000);
    const Bytes b = rtp(kOther);
    constexpr uint32_t kFlood = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kFlood; ++i)
        rtp_source_accept_rtp(&source, &stranger, b.data(), static_cast<int>(b.size()));
    // The cast cuts to whole seconds, and one line is allowed on top for the first drop: a run of
    // 0.3 seconds may log 1 line, a run of 2.4 seconds 3.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(kFlood, source.dropped);
    const size_t lines = log.count_containing("datagrams that are not the stream's dropped");
    EXPECT_GE(lines, 1u);
    EXPECT_LE(lines, static_cast<size_t>(seconds) + 1);
    // The very first drop is logged at once, with both counts at 1, and the line names the
    // sender's address and port.
    EXPECT_TRUE(log.any_contains("1 datagrams that are not the stream's dropped (1 in all), the last from 10.0.0.3:5000"));
}

}  // namespace
