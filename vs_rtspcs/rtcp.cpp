// RTCP decoding and the receiver report (RFC 3550). Every count a device
// sends (report blocks, SDES chunks and items, part lengths) is checked
// against the bytes present.
#include "rtcp.h"

#include <string.h>
#include <time.h>

#include <random>

#include "debug_log.h"

namespace {

// Sequence distances are taken modulo 65536 and fall into three ranges: below 3000 is forward
// progress, 3000 to 65436 is a jump, and above 65436 means up to 99 behind the highest number.
constexpr uint32_t kSeqMod = 1u << 16;
constexpr uint32_t kMaxDropout = 3000;
constexpr uint32_t kMaxMisorder = 100;
constexpr int kBlockBytes = 24;
const char kCname[] = "dranel";
constexpr int kCnameLen = sizeof(kCname) - 1;

// Builds the value byte by byte, so p needs no alignment; decode_sr relies on that when it reads
// at offset 10. The casts come before the shifts because a byte promoted to int could overflow
// when shifted by 24.
inline uint32_t be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
inline void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

// Monotonic rather than wall-clock time, so setting the system clock cannot distort the delay that
// rtcp_build_rr computes from two of these readings.
uint64_t monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Makes seq the start of a new count. received stays 0 here, so the caller must count the packet
// itself. The prior totals are cleared together with the counts, since the next report subtracts
// them.
void init_seq(rtcp_stats_t* s, uint16_t seq) {
    s->seq_started = 1;
    s->base_seq = seq;
    s->max_seq = seq;
    // 65537 lies outside the 16-bit range, so no sequence number can match it until a jump stores
    // a real candidate.
    s->bad_seq = kSeqMod + 1;
    s->cycles = 0;
    s->received = 0;
    s->received_prior = 0;
    s->expected_prior = 0;
}

// One report block: fraction, cumulative lost, highest sequence, jitter,
// last SR, delay since last SR.
struct Block {
    uint32_t fraction, lost, highest, jitter, lsr, dlsr;
};

Block read_block(const uint8_t* p) {
    return {p[4], (static_cast<uint32_t>(p[5]) << 16) | (p[6] << 8) | p[7], be32(p + 8), be32(p + 12),
            be32(p + 16), be32(p + 20)};
}

// Each call overwrites the previous block's values, so after a part with several blocks the
// statistics hold the last whole one.
void keep_block(rtcp_stats_t* s, const Block& b, bool from_sr) {
    s->fraction_lost = b.fraction;
    s->cumulative_lost = b.lost;
    s->ext_highest_seq = b.highest;
    s->jitter = b.jitter;
    if (from_sr) {
        s->sr_last_sr = b.lsr;
        s->sr_delay = b.dlsr;
    } else {
        s->rr_last_sr = b.lsr;
        s->rr_delay = b.dlsr;
    }
}

// The report blocks of an SR (first at byte 28) or RR (first at byte 8); a
// count that claims more blocks than the part holds stops at the last whole one.
void decode_blocks(rtcp_stats_t* s, const uint8_t* p, int len, int first, bool from_sr) {
    for (uint32_t i = 0; i < s->report_count; ++i) {
        const int at = first + kBlockBytes * static_cast<int>(i);
        // With an RR of 32 bytes claiming two blocks, the first ends at 8 + 24 = 32 and is read;
        // the second would end at 56 and stops the loop.
        if (at + kBlockBytes > len) break;
        const Block b = read_block(p + at);
        keep_block(s, b, from_sr);
        VS_LOG_DBG("fract lost %d, packet lost %d, highest seqno %d, jitter %d, last %s %d, delay %d ",
                 static_cast<int>(b.fraction), static_cast<int>(b.lost), static_cast<int>(b.highest),
                 static_cast<int>(b.jitter), from_sr ? "SR" : "RR", static_cast<int>(b.lsr), static_cast<int>(b.dlsr));
    }
}

void decode_sr(rtcp_stats_t* s, const uint8_t* p, int len) {
    VS_LOG_DBG("[%p]decoding record: SR!", static_cast<void*>(s));
    if (len < 28) {
        VS_LOG_ERR("[%p]Incomplete RTCP packet!", static_cast<void*>(s));
        return;
    }
    ++s->sr_received;
    s->sender_ssrc = be32(p + 4);
    // The NTP time occupies bytes 8 to 15. Starting at 10 takes the low 16 bits of the seconds and
    // the high 16 bits of the fraction, which is the form rtcp_build_rr echoes back.
    s->lsr = be32(p + 10);  // middle 32 bits of the 64-bit NTP time
    // Taken on arrival, because the report's delay field counts from this moment; lsr_valid then
    // lets the report use both values.
    s->lsr_arrival_ms = monotonic_ms();
    s->lsr_valid = 1;
    s->sr_last_sr = be32(p + 16);
    s->sender_packets = be32(p + 20);
    s->sender_octets = be32(p + 24);
    VS_LOG_DBG("SR received %d,  ssrc:%x lastSR:%x packet count %d, octect count %d, SSRC count %d ",
             static_cast<int>(s->sr_received), s->sender_ssrc, s->sr_last_sr, static_cast<int>(s->sender_packets),
             static_cast<int>(s->sender_octets), static_cast<int>(s->report_count));
    decode_blocks(s, p, len, 28, true);
}

void decode_rr(rtcp_stats_t* s, const uint8_t* p, int len) {
    VS_LOG_DBG("[%p]decoding record: RR!", static_cast<void*>(s));
    if (len < 8) {
        VS_LOG_ERR("[%p]Incomplete RTCP packet!", static_cast<void*>(s));
        return;
    }
    ++s->rr_received;
    VS_LOG_DBG("RR received %d, SSRC count %d ", static_cast<int>(s->rr_received), static_cast<int>(s->report_count));
    decode_blocks(s, p, len, 8, false);
}

// Walks every chunk and item within the part; the CNAME of the first chunk
// names the sender.
void decode_sdes(rtcp_stats_t* s, const uint8_t* p, int len) {
    VS_LOG_DBG("[%p]decoding record: SDES!", static_cast<void*>(s));
    int pos = 4;
    for (uint32_t chunk = 0; chunk < s->report_count; ++chunk) {
        if (pos + 4 > len) return;
        const uint32_t ssrc = be32(p + pos);
        pos += 4;
        for (;;) {
            if (pos >= len) return;
            const int type = p[pos];
            if (type == 0) {  // end of the item list, padded to a 32-bit boundary
                // Positions count from the start of the part, whose header is 4 bytes, so rounding
                // here matches the chunk's own alignment. A zero byte at 15 moves on to 16, one at
                // 16 moves on to 20.
                pos = (pos + 1 + 3) & ~3;
                break;
            }
            // The first test must precede the second, which reads the length byte at pos + 1.
            if (pos + 2 > len || pos + 2 + p[pos + 1] > len) return;  // item runs past the part
            if (type == 1 && chunk == 0) s->sender_ssrc = ssrc;
            pos += 2 + p[pos + 1];
        }
    }
}

int write_sdes(uint8_t* out, uint32_t ssrc) {
    // Chunk: SSRC, CNAME item, then at least one zero byte ending the item
    // list, padded to a 32-bit boundary (4 + 2 + 6 + 1 -> 16 bytes).
    constexpr int chunk = (4 + 2 + kCnameLen + 1 + 3) & ~3;
    // Clearing first supplies the zero byte that ends the item list and the padding after the
    // name.
    memset(out, 0, 4 + chunk);
    out[0] = 0x81;
    out[1] = RTCP_PT_SDES;
    // RTCP lengths count 32-bit words minus one. The 4-byte header cancels that one, leaving the
    // chunk's words: 16 / 4 = 4 for a 20-byte packet.
    put16(out + 2, chunk / 4);
    put32(out + 4, ssrc);
    out[8] = 1;
    out[9] = kCnameLen;
    memcpy(out + 10, kCname, kCnameLen);
    return 4 + chunk;
}

}  // namespace

extern "C" {

int rtcp_stats_init(rtcp_stats_t* s, uint32_t ssrc) {
    if (!s) return -1;
    memset(s, 0, sizeof *s);
    s->own_ssrc = ssrc;
    return 0;
}

uint32_t rtcp_random_ssrc(void) {
    // One generator per thread, seeded once, so concurrent callers need no lock.
    static thread_local std::mt19937 gen{std::random_device{}()};
    uint32_t v;
    do {
        v = gen();
    } while (v == 0);
    return v;
}

void rtcp_stats_update_seq(rtcp_stats_t* s, uint16_t seq, uint32_t ssrc) {
    if (!s) return;
    // A changed SSRC is a different source with its own numbering, so counting starts over instead
    // of treating the difference as loss.
    if (s->media_ssrc != ssrc || !s->seq_started) {
        s->media_ssrc = ssrc;
        init_seq(s, seq);
        s->received = 1;
        return;
    }
    // The 16-bit cast makes the distance survive a wrap: from 65534 to 2 gives 4, and since 2 is
    // below 65534 a cycle is counted. A late packet, 100 after 103, gives 65533 and leaves max_seq
    // alone.
    const uint16_t udelta = static_cast<uint16_t>(seq - s->max_seq);
    if (udelta < kMaxDropout) {
        if (seq < s->max_seq) ++s->cycles;  // the 16-bit number wrapped
        s->max_seq = seq;
    } else if (udelta <= kSeqMod - kMaxMisorder) {
        // A large jump: believe it only when the next packet follows it.
        if (seq == s->bad_seq) {
            // The restart leaves received at 0 and falls through to the increment below, which
            // counts this packet.
            init_seq(s, seq);
        } else {
            // After 100, a packet numbered 10000 is not counted but stores 10001; if 10001 comes
            // next, counting restarts there. The mask turns 65536 into 0.
            s->bad_seq = (seq + 1u) & (kSeqMod - 1);
            return;
        }
    }
    // otherwise a duplicate or reordered packet
    ++s->received;
}

// Walks the parts by their own length fields, advancing at least 4 bytes each time. Header fields
// are stored before the checks, so they describe the last part looked at even when it is rejected,
// and earlier parts keep their effect.
int rtcp_decode(rtcp_stats_t* s, const uint8_t* bytes, int length) {
    if (!s || !bytes) return -1;
    int off = 0;
    while (off + 4 <= length) {
        const uint8_t* p = bytes + off;
        // The low five bits: report blocks in an SR or RR, chunks in an SDES. The decoders read
        // the count from the statistics, so it must be set before the switch.
        s->report_count = p[0] & 0x1F;
        s->version_padding = p[0] & 0xC0;
        s->packet_type = p[1];
        s->length_words = (static_cast<uint32_t>(p[2]) << 8) | p[3];
        const int part = 4 + 4 * static_cast<int>(s->length_words);
        if (off + part > length) {
            VS_LOG_ERR("[%p]Incomplete RTCP packet!", static_cast<void*>(s));
            return 0;
        }
        if ((p[0] >> 6) != 2) return -1;
        switch (s->packet_type) {
            case RTCP_PT_SR: decode_sr(s, p, part); break;
            case RTCP_PT_RR: decode_rr(s, p, part); break;
            case RTCP_PT_SDES: decode_sdes(s, p, part); break;
            case RTCP_PT_BYE: VS_LOG_DBG("[%p]decoding record: BYE!", static_cast<void*>(s)); break;
            case RTCP_PT_APP: VS_LOG_DBG("[%p]decoding record: APP!", static_cast<void*>(s)); break;
            default: return -1;
        }
        off += part;
    }
    return 0;
}

// Building a report also closes the loss interval: the totals are saved as the prior ones, so a
// second call with no packets between reports a fraction of 0. A null s still yields a valid
// report without a block.
int rtcp_build_rr(rtcp_stats_t* s, uint8_t* out) {
    if (!out) return -1;
    // Before any RTP packet arrives, the sender named by RTCP stands in, so its last SR can still
    // be acknowledged while the loss fields stay 0.
    const uint32_t source = s ? (s->media_ssrc ? s->media_ssrc : s->sender_ssrc) : 0;
    const bool block = s && source != 0 && (s->seq_started || s->lsr_valid);
    memset(out, 0, 8);
    out[0] = block ? 0x81 : 0x80;
    out[1] = RTCP_PT_RR;
    put16(out + 2, block ? 7 : 1);
    put32(out + 4, s ? s->own_ssrc : 0);
    int n = 8;
    if (block) {
        uint8_t* b = out + 8;
        memset(b, 0, kBlockBytes);
        put32(b, source);
        if (s->seq_started) {
            // RFC 3550 A.3: loss over the whole session and since the last report.
            const uint32_t ext_max = (static_cast<uint32_t>(s->cycles) << 16) | s->max_seq;
            // With base 65530, one wrap and a highest number of 5, ext_max is 65541 and expected
            // is 12. If 10 arrived, lost is 2, and in a first report the fraction is (2 << 8) / 12
            // = 42.
            const uint32_t expected = ext_max - s->base_seq + 1;
            // Duplicates count as received, so this can go negative; it is clamped to the signed
            // 24-bit range of its field.
            int64_t lost = static_cast<int64_t>(expected) - s->received;
            if (lost > 0x7FFFFF) lost = 0x7FFFFF;
            if (lost < -0x800000) lost = -0x800000;
            const uint32_t expected_interval = expected - s->expected_prior;
            const uint32_t received_interval = s->received - s->received_prior;
            s->expected_prior = expected;
            s->received_prior = s->received;
            const int64_t lost_interval = static_cast<int64_t>(expected_interval) - received_interval;
            const uint32_t fraction =
                (expected_interval == 0 || lost_interval <= 0)
                    ? 0
                    : static_cast<uint32_t>((lost_interval << 8) / expected_interval);
            // When nothing arrived in the interval the quotient is 256, which would become 0 in a
            // byte, hence the cap at 255.
            b[4] = static_cast<uint8_t>(fraction > 255 ? 255 : fraction);
            const uint32_t lost24 = static_cast<uint32_t>(lost) & 0xFFFFFF;
            b[5] = static_cast<uint8_t>(lost24 >> 16);
            b[6] = static_cast<uint8_t>(lost24 >> 8);
            b[7] = static_cast<uint8_t>(lost24);
            put16(b + 8, s->cycles);
            put16(b + 10, s->max_seq);
        }
        if (s->lsr_valid) {
            put32(b + 16, s->lsr);
            // Delay since that SR arrived, in units of 1/65536 second.
            const uint64_t delay_ms = monotonic_ms() - s->lsr_arrival_ms;
            // 1500 ms becomes 98304, one and a half times 65536. The product is formed in 64 bits
            // before it is narrowed.
            put32(b + 20, static_cast<uint32_t>(delay_ms * 65536u / 1000u));
        }
        n += kBlockBytes;
    }
    return n + write_sdes(out + n, s ? s->own_ssrc : 0);
}

int rtcp_build_sr(rtcp_stats_t* s, uint8_t* out, uint64_t ms) {
    if (!s || !out) return -1;
    out[0] = 0x80;
    out[1] = RTCP_PT_SR;
    put16(out + 2, 6);
    put32(out + 4, s->own_ssrc);
    put32(out + 8, static_cast<uint32_t>(ms / 1000));
    // Scales milliseconds to a 32-bit binary fraction of a second, 2^32 / 1000 rounded down: 500
    // gives 2147483500, just under half. Even 999 stays below 2^32.
    put32(out + 12, static_cast<uint32_t>((ms % 1000) * 4294967u));
    put32(out + 16, s->rtp_timestamp);
    put32(out + 20, s->packets_sent);
    put32(out + 24, s->octets_sent);
    return 28 + write_sdes(out + 28, s->own_ssrc);
}

// These totals, like the timestamp set below, are what rtcp_build_sr reports, so they must be
// updated before it is called. They wrap at 2^32.
int rtcp_stats_add_sent(rtcp_stats_t* s, uint32_t packets, uint32_t octets) {
    if (!s) return -1;
    s->packets_sent += packets;
    s->octets_sent += octets;
    return 0;
}

int rtcp_stats_set_rtptime(rtcp_stats_t* s, uint32_t timestamp) {
    if (!s) return -1;
    s->rtp_timestamp = timestamp;
    return 0;
}

}  // extern "C"
