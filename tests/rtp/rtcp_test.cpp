// RTCP decoding of what cameras send, and our receiver report as tshark reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rtcp.h"
#include "tools.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Bytes go out from the highest to the lowest, shifts 24, 16, 8 and 0, so the result is in network
// order whatever the host's own order: 500 is appended as 00 00 01 F4.
void put32(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Each of the upper bytes is widened to uint32_t before its shift, since a byte of 0x80 or more
// promoted to int would reach the sign bit at 24. Four readable bytes at p are the caller's duty.
uint32_t get32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

constexpr uint32_t kCamera = 0xCAFE0001;

// A camera's sender report with `blocks` report blocks (the count field may lie).
Bytes sender_report(int count_field, int blocks, uint32_t ntp_sec = 0xE1234567, uint32_t ntp_frac = 0x89ABCDEF,
                    uint32_t rtp = 0x00112233) {
    // The first byte is version 2 with the count in the low five bits, so count_field must stay
    // within 0 to 31. The length field is in 32-bit words less one: the 28 fixed bytes are 7
    // words, giving 6, and a block adds 6 more. One block gives 12, for 52 bytes.
    Bytes b = {static_cast<uint8_t>(0x80 | count_field), 200, 0, static_cast<uint8_t>(6 + 6 * blocks)};
    put32(b, kCamera);
    put32(b, ntp_sec);
    put32(b, ntp_frac);
    put32(b, rtp);
    put32(b, 500);     // packets
    put32(b, 640000);  // octets
    for (int i = 0; i < blocks; ++i) {
        put32(b, 0x1000 + static_cast<uint32_t>(i));
        // Fraction lost in the top byte (5) and cumulative loss in the lower 24 bits (7); the next
        // word is one sequence cycle in the upper half and number 16 in the lower.
        put32(b, 0x05000007);
        put32(b, 0x00010010);
        put32(b, 33);
        put32(b, 0x11112222);
        put32(b, 0x00008000);
    }
    return b;
}

// Builds an SDES part with one chunk holding a single CNAME item. The item length is one byte, so
// a name may have at most 255 characters.
Bytes sdes_cname(uint32_t ssrc, const std::string& name) {
    Bytes chunk;
    put32(chunk, ssrc);
    chunk.push_back(1);
    chunk.push_back(static_cast<uint8_t>(name.size()));
    chunk.insert(chunk.end(), name.begin(), name.end());
    // The terminating zero goes in before the padding, so a chunk that already ends on a word
    // boundary still gets one. "ab" makes 8 bytes, then 9 with the zero, then 12.
    chunk.push_back(0);
    while (chunk.size() % 4) chunk.push_back(0);
    // The header is itself one word, so the words of the chunk are just the "words less one" that
    // the length field wants: "abc" makes a 12-byte chunk and a length of 3.
    Bytes b = {0x81, 202, 0, static_cast<uint8_t>(chunk.size() / 4)};
    b.insert(b.end(), chunk.begin(), chunk.end());
    return b;
}

// Joins two RTCP parts back to back into one compound packet, which the decoder splits again by
// the parts' length fields.
Bytes cat(const Bytes& a, const Bytes& b) {
    Bytes r(a);
    r.insert(r.end(), b.begin(), b.end());
    return r;
}

TEST(Rtcp, SenderReportAndSdesFeedTheReceiverReport) {
    rtcp_stats_t s;
    ASSERT_EQ(0, rtcp_stats_init(&s, 0x0BADBEEF));
    // Ten numbers in a row with no gap, so the report below has to show no loss and 109 as the
    // highest.
    for (uint16_t seq = 100; seq < 110; ++seq) rtcp_stats_update_seq(&s, seq, kCamera);
    const Bytes pkt = cat(sender_report(0, 0), sdes_cname(kCamera, "camera@192.168.1.10"));
    ASSERT_EQ(0, rtcp_decode(&s, pkt.data(), static_cast<int>(pkt.size())));
    EXPECT_EQ(kCamera, s.sender_ssrc);
    EXPECT_EQ(0x00112233u, s.sr_last_sr);
    EXPECT_EQ(500u, s.sender_packets);
    EXPECT_EQ(640000u, s.sender_octets);
    EXPECT_EQ(1u, s.sr_received);

    uint8_t rr[RTCP_REPORT_MAX_BYTES];
    // 52 bytes are 8 of header and own SSRC, 24 of one report block and 20 of SDES. The report
    // part is 32 bytes, 8 words, hence the length field of 7.
    ASSERT_EQ(52, rtcp_build_rr(&s, rr));
    EXPECT_EQ(0x81, rr[0]);
    EXPECT_EQ(201, rr[1]);
    EXPECT_EQ(7, get16(rr + 2));
    EXPECT_EQ(0x0BADBEEFu, get32(rr + 4));  // our own SSRC, not the camera's
    EXPECT_EQ(kCamera, get32(rr + 8));
    EXPECT_EQ(0, rr[12]);                    // nothing lost
    // This word shares its top byte with the fraction lost, so the mask leaves the 24-bit
    // cumulative loss.
    EXPECT_EQ(0u, get32(rr + 12) & 0xFFFFFF);
    EXPECT_EQ(109u, get32(rr + 16));
    // The sender report carried seconds 0xE1234567 and fraction 0x89ABCDEF; the low half of the
    // first and the high half of the second join to 0x456789AB.
    EXPECT_EQ(0x456789ABu, get32(rr + 24));  // LSR: middle 32 bits of the NTP time
    // DLSR counts in units of 1/65536 second, so 65536 would be one full second since the sender
    // report was decoded.
    EXPECT_LT(get32(rr + 28), 65536u);       // DLSR: well below a second here
    // SDES: one chunk with our SSRC, CNAME, a terminating zero, padded to 32 bits.
    EXPECT_EQ(Bytes({0x81, 202, 0, 4}), Bytes(rr + 32, rr + 36));
    EXPECT_EQ(0x0BADBEEFu, get32(rr + 36));
    // SSRC, item header and six characters already fill 12 bytes, so the terminating zero opens a
    // new word and three more zeros complete it.
    EXPECT_EQ(Bytes({1, 6, 'd', 'r', 'a', 'n', 'e', 'l', 0, 0, 0, 0}), Bytes(rr + 40, rr + 52));
}

TEST(Rtcp, LossAndWrapsFollowTheSequenceNumbers) {
    rtcp_stats_t s;
    rtcp_stats_init(&s, 1);
    // A stream that starts at 1, or passes 1 again without wrapping, has not wrapped.
    for (uint16_t q : {1, 2, 3, 1, 2, 4}) rtcp_stats_update_seq(&s, q, kCamera);
    EXPECT_EQ(0, s.cycles);
    EXPECT_EQ(4, s.max_seq);
    rtcp_stats_t w;
    rtcp_stats_init(&w, 1);
    // The counter is 32 bits wide so that the loop can run across 65535; the cast folds 65536 to 0
    // and 65545 to 9. Of these 16 numbers one, 65534, is left out.
    for (uint32_t q = 65530; q < 65536 + 10; ++q)
        if (q != 65534) rtcp_stats_update_seq(&w, static_cast<uint16_t>(q), kCamera);
    // Arriving after 9, it may neither lower max_seq nor add a cycle, but it does count as
    // received and so makes up for the missing 65534 in the loss figures.
    rtcp_stats_update_seq(&w, 3, kCamera);  // late duplicate
    EXPECT_EQ(1, w.cycles);
    EXPECT_EQ(9, w.max_seq);
    uint8_t rr[RTCP_REPORT_MAX_BYTES];
    ASSERT_EQ(52, rtcp_build_rr(&w, rr));
    EXPECT_EQ(1u, get16(rr + 16));  // cycles
    EXPECT_EQ(9u, get16(rr + 18));
    // 16 expected, 15 received (plus one duplicate): cumulative loss 0, fraction 0
    EXPECT_EQ(0u, get32(rr + 12) & 0xFFFFFF);
    // Skips 10, 15, 20 and 25. The fraction covers the time since the previous rtcp_build_rr call,
    // while the cumulative loss runs from the start of the stream, so the order of the two builds
    // matters here.
    for (uint32_t q = 10; q < 30; ++q)
        if (q % 5) rtcp_stats_update_seq(&w, static_cast<uint16_t>(q), kCamera);
    ASSERT_EQ(52, rtcp_build_rr(&w, rr));
    // 20 expected since the last report, 16 received: 4/20 of 256 = 51
    EXPECT_EQ(51, rr[12]);
    EXPECT_EQ(4u, get32(rr + 12) & 0xFFFFFF);  // 36 expected, 32 received
}

TEST(Rtcp, DeviceCountsAreCheckedAgainstTheBytes) {
    struct Case {
        const char* name;
        Bytes packet;
        int result;
        // The sender_ssrc expected after decoding, where 0 means that no sender was learned.
        uint32_t sender;
    };
    Bytes sdes_long_item = sdes_cname(kCamera, "abc");
    // Index 9 is the item's length byte, after 4 bytes of header, 4 of SSRC and the item type.
    sdes_long_item[9] = 200;  // item length past the part
    Bytes sdes_many_chunks = sdes_cname(kCamera, "abc");
    sdes_many_chunks[0] = 0x9F;  // 31 chunks announced, one present
    // The second part announces 9 words after its header, 40 bytes in all, but 8 are there. The
    // sender report before it must still count.
    Bytes truncated_second = cat(sender_report(0, 0), Bytes{0x81, 202, 0, 9, 1, 2, 3, 4});
    // The type 205 part is a bare header and comes first, so the SDES behind it must not be
    // reached and the sender stays 0.
    Bytes unknown_type = cat(Bytes{0x80, 205, 0, 0}, sdes_cname(kCamera, "x"));
    // Counts and lengths that overrun the data give 0, and what was read before them is kept; an
    // unhandled type or a wrong version gives -1.
    const Case cases[] = {
        {"report count beyond the blocks", sender_report(31, 1), 0, kCamera},
        {"SR shorter than its fixed part", Bytes{0x80, 200, 0, 1, 0xCA, 0xFE, 0x00, 0x01}, 0, 0},
        {"SDES item longer than the part", sdes_long_item, 0, 0},
        {"SDES chunk count beyond the part", sdes_many_chunks, 0, kCamera},
        {"second part runs past the data", truncated_second, 0, kCamera},
        {"type 205 stops decoding", unknown_type, -1, 0},
        {"RR count beyond the blocks", Bytes{0x9F, 201, 0, 1, 1, 2, 3, 4}, 0, 0},
        {"version 1", Bytes{0x40, 200, 0, 0}, -1, 0},
        {"three stray bytes", Bytes{0x80, 200, 0}, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        rtcp_stats_t s;
        rtcp_stats_init(&s, 7);
        // Exactly sized heap copy: any read past the end trips ASan.
        std::vector<uint8_t> copy(k.packet);
        EXPECT_EQ(k.result, rtcp_decode(&s, copy.data(), static_cast<int>(copy.size())));
        EXPECT_EQ(k.sender, s.sender_ssrc);
        uint8_t rr[RTCP_REPORT_MAX_BYTES];
        // A packet that was refused or cut must leave the statistics in a state from which a
        // report can still be built.
        EXPECT_GT(rtcp_build_rr(&s, rr), 0);  // still answered
    }
    rtcp_stats_t s;
    rtcp_stats_init(&s, 7);
    EXPECT_EQ(-1, rtcp_decode(&s, nullptr, 10));
    EXPECT_EQ(-1, rtcp_decode(nullptr, nullptr, 0));
}

TEST(Rtcp, ReportWithoutASourceHasNoBlock) {
    rtcp_stats_t s;
    rtcp_stats_init(&s, 0x1234);
    uint8_t rr[RTCP_REPORT_MAX_BYTES];
    // Without a source the report is header and own SSRC, 8 bytes with count 0 and length 1, and
    // then the 20 bytes of SDES, whose type byte is therefore at offset 9.
    ASSERT_EQ(28, rtcp_build_rr(&s, rr));
    EXPECT_EQ(0x80, rr[0]);
    EXPECT_EQ(1, get16(rr + 2));
    EXPECT_EQ(0x1234u, get32(rr + 4));
    EXPECT_EQ(202, rr[9]);
    // Null statistics are accepted too and give the same size as a report without a source.
    ASSERT_EQ(28, rtcp_build_rr(nullptr, rr));
    EXPECT_NE(0u, rtcp_random_ssrc());
}

TEST(Rtcp, SenderReport) {
    rtcp_stats_t s;
    rtcp_stats_init(&s, 0x55);
    rtcp_stats_add_sent(&s, 3, 300);
    rtcp_stats_set_rtptime(&s, 0x9000);
    uint8_t sr[RTCP_REPORT_MAX_BYTES];
    // The time is in milliseconds: 12345678 splits into 12345 seconds and 678 ms, and a
    // millisecond is 2^32 / 1000, cut to 4294967, in the NTP fraction. The size is 28 bytes of
    // sender report plus 20 of SDES.
    ASSERT_EQ(48, rtcp_build_sr(&s, sr, 12345678));
    EXPECT_EQ(Bytes({0x80, 200, 0, 6}), Bytes(sr, sr + 4));
    EXPECT_EQ(12345u, get32(sr + 8));
    EXPECT_EQ(678u * 4294967u, get32(sr + 12));
    EXPECT_EQ(0x9000u, get32(sr + 16));
    EXPECT_EQ(3u, get32(sr + 20));
    EXPECT_EQ(300u, get32(sr + 24));
    EXPECT_EQ(202, sr[29]);
}

// ---- tshark ---------------------------------------------------------------------

void le32(Bytes& b, uint32_t v) {
    // Lowest byte first, the order this capture file uses; a reader learns it from how the magic
    // number is laid out.
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A pcap of raw IPv4/UDP datagrams from 127.0.0.1:5007 to 127.0.0.1:5005.
Bytes pcap_of(const std::vector<Bytes>& payloads) {
    Bytes f;
    le32(f, 0xa1b2c3d4);
    f.insert(f.end(), {2, 0, 4, 0});
    le32(f, 0);
    le32(f, 0);
    le32(f, 65535);
    le32(f, 101);  // raw IP
    uint32_t t = 1700000000;
    for (const auto& p : payloads) {
        const size_t udp_len = 8 + p.size(), ip_len = 20 + udp_len;
        // The checksum bytes, 10 and 11, must be zero while the header is summed. A 52-byte report
        // gives a UDP length of 60 and an IP length of 80.
        Bytes ip = {0x45, 0, static_cast<uint8_t>(ip_len >> 8), static_cast<uint8_t>(ip_len), 0, 1, 0x40, 0, 64, 17, 0, 0,
                    127, 0, 0, 1, 127, 0, 0, 1};
        uint32_t sum = 0;
        // Internet checksum: the ten 16-bit words are added, carries above 16 bits are folded back
        // in, and the complement is stored.
        for (size_t i = 0; i < 20; i += 2) sum += (ip[i] << 8) | ip[i + 1];
        while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
        ip[10] = static_cast<uint8_t>(~sum >> 8);
        ip[11] = static_cast<uint8_t>(~sum);
        // Ports 5007 and 5005 in network order. A zero UDP checksum means "not computed" in IPv4,
        // so no pseudo header has to be summed.
        Bytes udp = {0x13, 0x8F, 0x13, 0x8D, static_cast<uint8_t>(udp_len >> 8), static_cast<uint8_t>(udp_len), 0, 0};
        // Record header: seconds, microseconds, bytes captured and bytes on the wire. The last two
        // are equal because nothing is cut, and the packets lie one second apart.
        le32(f, t++);
        le32(f, 0);
        le32(f, static_cast<uint32_t>(ip_len));
        le32(f, static_cast<uint32_t>(ip_len));
        f.insert(f.end(), ip.begin(), ip.end());
        f.insert(f.end(), udp.begin(), udp.end());
        f.insert(f.end(), p.begin(), p.end());
    }
    return f;
}

TEST(Rtcp, TsharkReadsOurReportsWithoutWarnings) {
    if (!vs_test::have_tool("tshark")) GTEST_SKIP() << "tshark missing";
    rtcp_stats_t s;
    rtcp_stats_init(&s, 0x0BADBEEF);
    // Crosses the 16-bit limit once and leaves out the ten multiples of 97, so tshark gets a
    // report with both a wrap and losses in it.
    for (uint32_t q = 65000; q < 65536 + 500; ++q)
        if (q % 97) rtcp_stats_update_seq(&s, static_cast<uint16_t>(q), kCamera);
    const Bytes in = cat(sender_report(0, 0), sdes_cname(kCamera, "cam"));
    rtcp_decode(&s, in.data(), static_cast<int>(in.size()));
    uint8_t rr[RTCP_REPORT_MAX_BYTES], empty[RTCP_REPORT_MAX_BYTES], sr[RTCP_REPORT_MAX_BYTES];
    const int n = rtcp_build_rr(&s, rr);
    rtcp_stats_t none;
    rtcp_stats_init(&none, 0x77);
    const int m = rtcp_build_rr(&none, empty);
    const int k = rtcp_build_sr(&s, sr, 1000);
    vs_test::ScratchDir dir;
    const std::string file = dir.file("rr.pcap");
    vs_test::write_file(file, pcap_of({Bytes(rr, rr + n), Bytes(empty, empty + m), Bytes(sr, sr + k)}));
    // Port 5005 is mapped to RTCP explicitly so that decoding does not depend on tshark's guess,
    // -V prints the fields searched for below, and stderr is merged so that complaints made there
    // are seen too.
    auto r = vs_test::run_command("tshark -n -r " + file + " -d udp.port==5005,rtcp -V 2>&1");
    ASSERT_EQ(0, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("Receiver Report"));
    EXPECT_NE(std::string::npos, r.out.find("Source description"));
    EXPECT_NE(std::string::npos, r.out.find("dranel"));
    EXPECT_NE(std::string::npos, r.out.find("0x0badbeef"));
    EXPECT_EQ(std::string::npos, r.out.find("Expert Info")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Malformed")) << r.out;
    EXPECT_EQ(std::string::npos, r.out.find("Warning")) << r.out;
}

}  // namespace
