// Framing of the receive stream, the send buffer on real sockets, the pools and
// the small text helpers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fake_rtsp_server.h"
#include "log_catcher.h"
#include "rtsp_io.h"

namespace {

// Gives a view into the string, valid only while it lives; a temporary lasts just to the end of
// the full expression.
const uint8_t *U(const std::string &s) { return (const uint8_t *)s.data(); }

TEST(Framing, MessageCompletenessFollowsContentLength)
{
    struct {
        std::string text;
        bool complete;
        int unit;  // expected extract result
    } cases[] = {
        {"RTSP/1.0 200 OK\r\nCSeq: 1\r\n", false, 0},
        {"RTSP/1.0 200 OK\r\nCSeq: 1\r\n\r\n", true, 28},
        {"RTSP/1.0 200 OK\r\nContent-Length: 0\r\n\r\nRTSP", true, 38},
        {"RTSP/1.0 200 OK\r\nContent-Length: -5\r\n\r\n", true, 39},
        {"RTSP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nabc", false, 0},
        {"RTSP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nabcdRTSP/1.0", true, 42},
        {"RTSP/1.0 200 OK\r\nContent-length:4\r\n\r\nabcd", true, 41},
        {"RTSP/1.0 200 OK\r\nContent-Length = 4\r\n\r\nabcd", true, 43},
        // Header names are case-insensitive: a lower-case length still counts.
        {"RTSP/1.0 200 OK\r\ncontent-length: 4\r\n\r\nab", false, 0},
        // A longer name that ends in Content-Length is another header.
        {"RTSP/1.0 200 OK\r\nX-Content-Length: 4\r\n\r\n", true, 40},
        // Absurd lengths never complete and never wrap around.
        {"RTSP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nab", false, 0},
        {"RTSP/1.0 200 OK\r\nContent-Length: 4294967296\r\n\r\nab", false, 0},
    };
    for (auto &c : cases) {
        EXPECT_EQ(rtsp_message_complete(U(c.text), c.text.size()) != 0, c.complete) << c.text;
        char dest[256];
        EXPECT_EQ(rtsp_extract_message(U(c.text), c.text.size(), dest, sizeof(dest)), c.unit) << c.text;
        // For an incomplete message dest is not filled, so it is compared only when a unit was
        // cut. Building a string from dest also checks the terminator.
        if (c.unit > 0) {
            EXPECT_EQ(std::string(dest), c.text.substr(0, c.unit)) << c.text;
        }
    }
}

TEST(Framing, InterleavedFramesNeedHeaderAndPayload)
{
    // The explicit size keeps the zero byte inside the text. The frame is '$', channel 1, a
    // big-endian length of 5 and five payload bytes, 4 + 5 = 9; the last '$' already belongs to
    // the next frame.
    std::string f("$\x01\x00\x05hello$", 10);
    // Three bytes stop before the second length byte, so the size is still unknown.
    EXPECT_EQ(rtsp_interleaved_size(U(f), 3), 0);
    EXPECT_EQ(rtsp_interleaved_size(U(f), f.size()), 9);
    EXPECT_FALSE(rtsp_interleaved_complete(U(f), 8));
    EXPECT_TRUE(rtsp_interleaved_complete(U(f), 9));
    EXPECT_FALSE(rtsp_message_complete(U(f), 3));
    char dest[16];
    EXPECT_EQ(rtsp_extract_message(U(f), f.size(), dest, sizeof(dest)), 9);
    EXPECT_EQ(0, memcmp(dest, f.data(), 9));
    EXPECT_EQ(rtsp_interleaved_size(U(std::string("RTSP")), 4), 0);
}

// The body alone fills the buffer, so headers and body cannot fit. The full size is still
// returned, which lets the caller step over the unit, and dest stays untouched.
TEST(Framing, UnitsTooLargeForTheDestinationAreSkippedNotCopied)
{
    std::string body(RTSP_MESSAGE_BUFFER_SIZE, 'b');
    std::string text = "ANNOUNCE x RTSP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::vector<char> dest(RTSP_MESSAGE_BUFFER_SIZE, 'u');
    EXPECT_EQ(rtsp_extract_message(U(text), text.size(), dest.data(), dest.size()), (int)text.size());
    EXPECT_EQ(dest[0], 'u');
    // Exactly one byte short of the limit still fits with its terminator.
    std::string small = "X" + std::string(RTSP_MESSAGE_BUFFER_SIZE - 6, 'y') + "\r\n\r\n";
    // 1 + (size - 6) + 4 = size - 1, which leaves exactly one byte for the terminator.
    ASSERT_EQ(small.size(), (size_t)RTSP_MESSAGE_BUFFER_SIZE - 1);
    EXPECT_EQ(rtsp_extract_message(U(small), small.size(), dest.data(), dest.size()), (int)small.size());
    EXPECT_EQ(dest[small.size()], 0);
}

// A value is a pointer into the text and runs on to the end of that text, line end included;
// callers have to stop at the line end themselves.
TEST(HeaderValue, SeparatorsAndLineEnds)
{
    EXPECT_STREQ(rtsp_header_value("Content-Length = 12\r\n", "Content-Length"), "12\r\n");
    EXPECT_STREQ(rtsp_header_value("Content-Length:7\r\n", "Content-Length"), "7\r\n");
    // A name followed by neither ':' nor '=' is no header, even with digits after it.
    EXPECT_EQ(rtsp_header_value("Content-Length 12\r\nCSeq: 1\r\n", "Content-Length"), nullptr);
    // Without a line end the value may still be growing, so it is not given. The variant with a
    // length takes the end of its range as the end of the value, as the "77" below shows.
    EXPECT_EQ(rtsp_header_value("Content-Length: 12", "Content-Length"), nullptr);
    EXPECT_EQ(rtsp_header_value("Session: \r\n", "Session"), nullptr);
    const char head[] = "CSeq: 3\r\nSession: 77";
    EXPECT_STREQ(rtsp_header_value_n(head, strlen(head), "Session"), "77");
    // Twelve bytes end after "Ses", so the name must not be found by reading past the range.
    EXPECT_EQ(rtsp_header_value_n(head, 12, "Session"), nullptr);
    EXPECT_EQ(rtsp_find_cseq("RTSP/1.0 200 OK\r\ncseq: 42\r\n\r\n"), 42);
    // Zero stands for a missing, unreadable or too large CSeq alike.
    EXPECT_EQ(rtsp_find_cseq("RTSP/1.0 200 OK\r\n\r\n"), 0);
    EXPECT_EQ(rtsp_find_cseq("RTSP/1.0 200 OK\r\nCSeq: 4294967297\r\n\r\n"), 0);  // never wrapped to 1
    EXPECT_EQ(rtsp_find_cseq("RTSP/1.0 200 OK\r\nCSeq: x\r\n\r\n"), 0);
    EXPECT_STREQ(rtsp_find_body("R\r\nContent-Length: 2\r\n\r\nok"), "ok");
    // Without a Content-Length the text after the blank line is not taken as a body.
    EXPECT_EQ(rtsp_find_body("R\r\n\r\nok"), nullptr);
    char url[64];
    // Returns the length of the URL without terminator: 7 for the scheme, 7 for the host and 2 for
    // the path.
    EXPECT_EQ(rtsp_find_url("PLAY rtsp://1.2.3.4/a RTSP/1.0", url, sizeof(url)), 16);
    EXPECT_STREQ(url, "rtsp://1.2.3.4/a");
    // The URL has to end at a space; a line end in its place is refused, and so is a buffer too
    // small for the URL, as in the next call.
    EXPECT_EQ(rtsp_find_url("PLAY rtsp://1.2.3.4/a\r\n", url, sizeof(url)), -1);
    EXPECT_EQ(rtsp_find_url("PLAY rtsp://1.2.3.4/a b", url, 8), -1);
}

TEST(Text, TokensUrlsAndDates)
{
    const char *text = "  PLAY rtsp://x";
    const char *cursor = text;
    char tok[4];
    // The token is cut to fit with its terminator, and the negative result tells that it was cut.
    // The cursor still passes all of it: two spaces and four letters, so text + 6.
    EXPECT_EQ(rtsp_next_token(tok, sizeof(tok), &cursor), -8);
    EXPECT_STREQ(tok, "PLA");
    EXPECT_EQ(cursor, text + 6);
    EXPECT_EQ(rtsp_next_token(tok, 0, &cursor), -8);

    struct {
        const char *in, *out;
    } urls[] = {
        {"rtsp://192.168.1.10:554/av0_0", "rtsp://192.168.1.10:554/stream1"},
        {"rtsp://192.168.1.10/av0_1", "rtsp://192.168.1.10/stream2"},
        {"rtsp://h/av0_0/extra", "rtsp://h/av0_0/stream1"},
        {"av0_0", "stream1"},
        {"rtsp://h/live", "rtsp://h/live"},
    };
    // The stream number is found anywhere in the URL, but what gets replaced is the part after the
    // last slash, or the whole text without one. So "av0_0/extra" becomes "av0_0/stream1". Other
    // URLs come back as an unchanged copy, and the caller frees each result.
    for (auto &u : urls) {
        char *alt = rtsp_alternate_url(u.in);
        EXPECT_STREQ(alt, u.out);
        free(alt);
    }
    EXPECT_EQ(rtsp_alternate_url(nullptr), nullptr);

    char ua[64];
    rtsp_user_agent(ua, sizeof(ua));
    // rfind at position 0 tests for a prefix only.
    EXPECT_EQ(std::string(ua).rfind("Dranel NVS NVR C ", 0), 0u);
    char date[64];
    int n = rtsp_date_header(date, sizeof(date));
    // The date has a fixed width, such as "Sun, 06 Nov 1994 08:49:37 GMT". This length also covers
    // the closing GMT, which the count from sscanf below does not.
    ASSERT_EQ(n, 29) << date;
    char day[4], mon[4];
    int d, y, hh, mm, ss;
    EXPECT_EQ(sscanf(date, "%3s, %2d %3s %4d %2d:%2d:%2d GMT", day, &d, mon, &y, &hh, &mm, &ss), 7) << date;
    // Sixteen characters and the terminator.
    char r[17];
    EXPECT_EQ(strlen(rtsp_random_text(r)), 16u);
}

TEST(Packets, HeaderReadersCheckTheLength)
{
    rtp_packet_t p;
    rtp_packet_init(&p);
    // A bare 12-byte RTP header: 0xE0 is the marker bit 0x80 plus payload type 96, then come
    // sequence, timestamp and SSRC, each big-endian.
    uint8_t rtp[12] = {0x80, 0xE0, 0x12, 0x34, 0, 0, 0x10, 0, 0xA, 0xB, 0xC, 0xD};
    rtp_packet_set(&p, rtp, 12, RTP_PACKET_RTP);
    EXPECT_EQ(rtp_packet_get_seq(&p), 0x1234);
    EXPECT_EQ(rtp_packet_get_timestamp(&p), 0x1000u);
    EXPECT_EQ(rtp_packet_get_ssrc(&p), 0x0A0B0C0Du);
    // The marker comes back as the raw bit, 0x80 and not 1, so callers should test it against
    // zero.
    EXPECT_EQ(rtp_packet_get_marker(&p), 0x80);
    // One byte short of the fixed header: the readers give 0 and do not touch the missing byte.
    rtp_packet_set(&p, rtp, 11, RTP_PACKET_RTP);
    EXPECT_EQ(rtp_packet_get_ssrc(&p), 0u);
    // The start of an RTCP sender report (type 200). Its SSRC sits at byte 4 and its RTP timestamp
    // at bytes 16 to 19, so a 9 in byte 16 reads as 0x09000000.
    uint8_t rtcp[20] = {0x80, 200, 0, 6, 1, 2, 3, 4};
    rtcp[16] = 9;
    rtp_packet_set(&p, rtcp, 20, RTP_PACKET_RTCP);
    // RTCP has no sequence number or marker, so both read as 0 even in a long enough packet.
    EXPECT_EQ(rtp_packet_get_seq(&p), 0);
    EXPECT_EQ(rtp_packet_get_marker(&p), 0);
    EXPECT_EQ(rtp_packet_get_timestamp(&p), 0x09000000u);
    EXPECT_EQ(rtp_packet_get_ssrc(&p), 0x01020304u);
    // The last timestamp byte is now outside the packet.
    rtp_packet_set(&p, rtcp, 19, RTP_PACKET_RTCP);
    EXPECT_EQ(rtp_packet_get_timestamp(&p), 0u);
    // Until this call the packet points at the caller's array; it copies the bytes into the
    // packet's own storage and moves data there.
    EXPECT_EQ(rtp_packet_own(&p), 0);
    EXPECT_EQ(p.data, p.storage);
    EXPECT_EQ(p.storage[4], 1);
    // One byte more than the storage holds, so taking ownership is refused.
    std::vector<uint8_t> big(RTP_PACKET_DATA_SIZE + 1);
    rtp_packet_set(&p, big.data(), (int)big.size(), RTP_PACKET_RTP);
    EXPECT_EQ(rtp_packet_own(&p), -1);
    EXPECT_EQ(rtp_packet_get_seq(nullptr), 0);
}

TEST(Pools, GrowInStepsAndShrinkBackTowardsTwiceTheStep)
{
    // Objects of 100 bytes in steps of 4. Five takes need a second step, which gives 8 objects
    // with 3 of them free.
    buf_pool_t *pool = buf_pool_new(4, 100);
    ASSERT_NE(pool, nullptr);
    std::vector<void *> taken;
    for (int i = 0; i < 5; i++)
        taken.push_back(buf_pool_get(pool));
    EXPECT_EQ(buf_pool_alloc_objs(pool), 8);
    EXPECT_EQ(buf_pool_free_objs(pool), 3);
    for (void *p : taken)
        buf_pool_put(pool, p);
    // Eight is twice the step, and up to there the pool keeps its objects for reuse.
    EXPECT_EQ(buf_pool_alloc_objs(pool), 8);
    EXPECT_EQ(buf_pool_free_objs(pool), 8);
    taken.clear();
    for (int i = 0; i < 9; i++) {
        taken.push_back(buf_pool_get(pool));
        memset(taken.back(), i, 100);  // the whole user area is usable
    }
    // The ninth take finds the 8 kept objects used up and adds another step: 8 + 4 = 12.
    EXPECT_EQ(buf_pool_alloc_objs(pool), 12);
    for (void *p : taken)
        buf_pool_put(pool, p);
    // Coming back from 12, the surplus above 8 is released.
    EXPECT_EQ(buf_pool_alloc_objs(pool), 8);
    EXPECT_EQ(buf_pool_free_objs(pool), 8);

    buf_pool_t *other = buf_pool_new(1, 100);
    void *foreign = buf_pool_get(other);
    // An object from another pool must be turned away: counts stay the same and it still belongs
    // to its own pool, which takes it back below.
    buf_pool_put(pool, foreign);
    EXPECT_EQ(buf_pool_free_objs(pool), 8);
    EXPECT_EQ(buf_pool_alloc_objs(pool), 8);
    buf_pool_put(other, foreign);
    buf_pool_destroy(other);
    buf_pool_destroy(pool);
    EXPECT_EQ(buf_pool_new(0, 10), nullptr);
    EXPECT_EQ(buf_pool_new(1, 0), nullptr);
}

// A pool that fills or grows says so through the log call only: the standard output
// belongs to whatever program the library runs in.
TEST(Pools, FillingIsLoggedAndNeverPrinted)
{
    vs::test::LogCatcher log("rtsp-pools-test");
    ASSERT_TRUE(log.ok());
    // Capture has to start before the pool is made, since the first fill happens there.
    // GetCapturedStdout() ends it.
    testing::internal::CaptureStdout();
    buf_pool_t *pool = buf_pool_new(2, 64);
    ASSERT_NE(pool, nullptr);
    std::vector<void *> taken;
    for (int i = 0; i < 3; i++)  // the third take grows the pool
        taken.push_back(buf_pool_get(pool));
    for (void *p : taken)
        buf_pool_put(pool, p);
    buf_pool_destroy(pool);
    ASSERT_EQ(rtp_packet_pool_init(2), 0);
    EXPECT_EQ(rtp_packet_pool_uninit(), 0);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // Two pools made and one grown.
    EXPECT_TRUE(vs_test::wait_until([&] { return log.count_containing("__buf_fill end") >= 3; }));
}

TEST(Pools, LibraryPacketPool)
{
    // Without an initialised pool a take gives null rather than creating one.
    EXPECT_EQ(rtp_packet_pool_take(), nullptr);
    ASSERT_EQ(rtp_packet_pool_init(2), 0);
    // A second init is refused while the pool exists; after the uninit below a second uninit fails
    // in the same way.
    EXPECT_EQ(rtp_packet_pool_init(2), -1);
    rtp_packet_t *a = rtp_packet_pool_take();
    ASSERT_NE(a, nullptr);
    // A taken packet already points at its own storage with length 0, ready to be filled in place.
    EXPECT_EQ(a->data, a->storage);
    EXPECT_EQ(a->length, 0);
    rtp_packet_pool_give(a);
    EXPECT_EQ(rtp_packet_pool_uninit(), 0);
    EXPECT_EQ(rtp_packet_pool_uninit(), -1);
}

// ---- Sockets and the send buffer -------------------------------------------------------

struct Pair {
    // A connected stream pair, w for the sender under test and r for the peer. Small socket
    // buffers make a write fall short after little data, which is the case the send buffer exists
    // for.
    int w = -1, r = -1;
    Pair()
    {
        int fds[2];
        EXPECT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        w = fds[0];
        r = fds[1];
        int small = 4096;
        setsockopt(w, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
        setsockopt(r, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
        // Both ends must not block: the writer has to see partial writes, and drain() ends when a
        // read finds nothing.
        rtsp_sock_set_nonblocking(w);
        rtsp_sock_set_nonblocking(r);
    }
    ~Pair()
    {
        close(w);
        close(r);
    }
    // Reads what is there now.
    std::string drain()
    {
        std::string out;
        char buf[65536];
        for (;;) {
            ssize_t n = read(r, buf, sizeof(buf));
            if (n <= 0)
                break;
            out.append(buf, (size_t)n);
        }
        return out;
    }
};

// Reads everything while flushing what the sender still holds.
std::string drain_all(Pair &p, rtsp_sendbuf_t *sb)
{
    // Flushing and reading take turns because the small socket passes only a little at a time. The
    // loop count stops a hang if nothing moves.
    std::string out;
    for (int i = 0; i < 100000; i++) {
        out += p.drain();
        EXPECT_EQ(0, rtsp_sendbuf_flush(sb));
        if (rtsp_sendbuf_pending(sb) == 0) {
            // The last flush put its bytes into the socket after the read above, so one more read
            // collects them.
            out += p.drain();
            break;
        }
    }
    return out;
}

TEST(SendBuffer, KeepsOrderWhenTheSocketTakesOnlyPart)
{
    Pair p;
    rtsp_sendbuf_t *sb = rtsp_sendbuf_new(p.w);
    ASSERT_NE(sb, nullptr);
    std::string a(50000, 'a'), b(30000, 'b');
    ASSERT_EQ(0, rtsp_sendbuf_send(sb, a.data(), (int)a.size()));
    // Some bytes went out at once and the rest is held, so the b's sent next must queue behind
    // them and not go straight to the socket.
    int pending = rtsp_sendbuf_pending(sb);
    EXPECT_GT(pending, 0);
    EXPECT_LT(pending, (int)a.size());
    ASSERT_EQ(0, rtsp_sendbuf_send(sb, b.data(), (int)b.size()));
    EXPECT_GE(rtsp_sendbuf_capacity(sb), 16384);
    std::string got = drain_all(p, sb);
    EXPECT_EQ(got, a + b);
    rtsp_sendbuf_free(sb);
}

TEST(SendBuffer, InterleavedFramesAreNeverCutWithoutKeep)
{
    // Frames the socket cannot take are dropped, but a frame that went out in
    // part must go out whole, or the peer reads every later unit out of step.
    Pair p;
    rtsp_sendbuf_t *sb = rtsp_sendbuf_new(p.w);
    std::vector<uint8_t> frame(3000);
    std::string stream;
    int dropped = 0;
    for (int i = 0; i < 200; i++) {
        // Each frame repeats one letter and neighbours differ, so a cut or mixed frame shows. The
        // letters run from 'A' to 'r' and never equal '$'.
        memset(frame.data(), 'A' + i % 50, frame.size());
        int r = rtsp_sendbuf_send_interleaved(sb, frame.data(), (int)frame.size(), 2, 0);
        // 0 means taken, 11 means dropped; other results fail the test.
        ASSERT_TRUE(r == 0 || r == 11) << r;
        dropped += r == 11;
        if (i % 7 == 0)
            stream += p.drain();  // the peer reads now and then
    }
    EXPECT_GT(dropped, 0);
    stream += drain_all(p, sb);
    size_t pos = 0;
    int frames = 0;
    while (pos < stream.size()) {
        ASSERT_LE(pos + 4, stream.size());
        ASSERT_EQ(stream[pos], '$') << "at " << pos;
        ASSERT_EQ(stream[pos + 1], 2);
        // The casts matter: 3000 is 0x0BB8, and 0xB8 in a signed char would be negative and spoil
        // the sum.
        size_t len = ((uint8_t)stream[pos + 2] << 8) | (uint8_t)stream[pos + 3];
        ASSERT_EQ(len, frame.size());
        ASSERT_LE(pos + 4 + len, stream.size());
        // The first byte that differs from the frame's letter must come right after the payload,
        // or not at all when this is the last frame.
        EXPECT_EQ(stream.find_first_not_of(stream[pos + 4], pos + 4), pos + 4 + len == stream.size() ? std::string::npos : pos + 4 + len);
        pos += 4 + len;
        frames++;
    }
    // Every frame either arrived whole or was reported as dropped; none vanished silently.
    EXPECT_EQ(frames + dropped, 200);
    rtsp_sendbuf_free(sb);
}

// A peer that never reads: the buffer keeps at most RTSP_SENDBUF_MAX_PENDING
// bytes, refuses what would go past it, and what reaches the peer is exactly the
// accepted messages, each whole; a refused one is not begun.
TEST(SendBuffer, PeerThatNeverReadsGetsABoundedQueueOfWholeMessages)
{
    Pair p;
    rtsp_sendbuf_t *sb = rtsp_sendbuf_new(p.w);
    std::string accepted;
    int refused = 0;
    // Ends at the first refusal; the count only limits the loop if none comes.
    for (int i = 0; i < 100000 && refused == 0; i++) {
        // Sizes that do not divide the cap, so the last one overlaps it.
        std::string msg = "MSG " + std::to_string(i) + " " + std::string(700 + (size_t)(i % 13) * 97, 'a' + i % 26) + "\n";
        if (rtsp_sendbuf_send(sb, msg.data(), (int)msg.size()) == 0)
            accepted += msg;
        else
            refused++;
    }
    ASSERT_EQ(1, refused);
    EXPECT_LE(rtsp_sendbuf_pending(sb), RTSP_SENDBUF_MAX_PENDING);
    // A message is at most 1864 filler bytes plus about a dozen for the rest. A refusal therefore
    // means that less than 2000 bytes of room were left.
    EXPECT_GT(rtsp_sendbuf_pending(sb), RTSP_SENDBUF_MAX_PENDING - 2000);
    EXPECT_LE(rtsp_sendbuf_capacity(sb), RTSP_SENDBUF_MAX_PENDING);
    // Reports that could only be kept are refused too; frames that may be dropped are.
    std::vector<uint8_t> frame(3000, 'f');
    // The last argument asks to keep the frame. A full queue is then an error, -1, while a frame
    // that may be dropped gives 11 and the connection goes on.
    EXPECT_EQ(-1, rtsp_sendbuf_send_interleaved(sb, frame.data(), (int)frame.size(), 1, 1));
    EXPECT_EQ(11, rtsp_sendbuf_send_interleaved(sb, frame.data(), (int)frame.size(), 2, 0));
    std::string got = drain_all(p, sb);
    EXPECT_EQ(accepted.size(), got.size());
    // Compared as a bool because EXPECT_EQ would print both long texts on a mismatch.
    EXPECT_TRUE(got == accepted);
    // Once the peer has read, the buffer takes messages again.
    EXPECT_EQ(0, rtsp_sendbuf_send(sb, "again", 5));
    EXPECT_EQ("again", drain_all(p, sb));
    rtsp_sendbuf_free(sb);
}

TEST(SendBuffer, HardErrorsAndBadArguments)
{
    int fds[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
    close(fds[1]);
    rtsp_sendbuf_t *sb = rtsp_sendbuf_new(fds[0]);
    // The peer's end is closed, so the write fails for good. It must do so without raising
    // SIGPIPE, which would end the test program.
    EXPECT_EQ(-1, rtsp_sendbuf_send(sb, "x", 1));
    // After a hard error nothing is queued for a later flush.
    EXPECT_EQ(0, rtsp_sendbuf_pending(sb));
    // The frame's length field has 16 bits, at most 65535. The size must be refused before the
    // data is read, since only two bytes stand behind the pointer.
    EXPECT_EQ(-1, rtsp_sendbuf_send_interleaved(sb, "x", 70000, 0, 1));
    // Freeing the buffer leaves the socket open, so the test closes it.
    rtsp_sendbuf_free(sb);
    close(fds[0]);
    EXPECT_EQ(-1, rtsp_sendbuf_send(nullptr, "x", 1));
    EXPECT_EQ(-1, rtsp_sendbuf_flush(nullptr));
    int written = 5;
    EXPECT_EQ(-1, rtsp_sock_send(-1, "x", 1, &written));
    EXPECT_EQ(-1, rtsp_sock_send_vec(3, nullptr, 0, &written));
}

TEST(Sockets, BindConnectAndBufferSizes)
{
    // Port 0 lets the system pick a free port, read back with getsockname(), so parallel runs do
    // not collide.
    int l = rtsp_sock_create_bind("127.0.0.1", 0, RTSP_SOCK_TCP_REUSE);
    ASSERT_GE(l, 0);
    ASSERT_EQ(0, listen(l, 1));
    struct sockaddr_in sa;
    socklen_t len = sizeof(sa);
    getsockname(l, (struct sockaddr *)&sa, &len);
    int port = ntohs(sa.sin_port);
    // Failures come back as the negated error code, apart from descriptors, which are zero or
    // above.
    EXPECT_EQ(rtsp_sock_create_bind("127.0.0.1", port, RTSP_SOCK_TCP), -RTSP_SOCK_ADDR_IN_USE);
    int c = rtsp_sock_create_bind(nullptr, 0, RTSP_SOCK_TCP);
    ASSERT_GE(c, 0);
    rtsp_sock_set_nonblocking(c);
    int r = rtsp_sock_connect(c, "127.0.0.1", port);
    // A non-blocking connect may finish at once or still be under way; both are fine. Nobody has
    // to accept, as the listen queue completes the connection.
    EXPECT_TRUE(r == 0 || r == -RTSP_SOCK_IN_PROGRESS || r == -RTSP_SOCK_WOULD_BLOCK) << r;
    int before = rtsp_sock_get_recv_buffer(c);
    EXPECT_GT(before, 0);
    // Asking for less than the current size changes nothing and returns that size.
    EXPECT_EQ(rtsp_sock_increase_recv_buffer(c, 1), before);  // never shrinks
    EXPECT_GE(rtsp_sock_increase_recv_buffer(c, 327680), before);
    EXPECT_EQ(getBufferSize(SO_RCVBUF, -1), 0);
    close(c);
    close(l);
    int u = rtsp_sock_create_bind("127.0.0.1", 0, RTSP_SOCK_UDP);
    EXPECT_GE(u, 0);
    close(u);
    // 300 is no valid address part, so this fails instead of binding to some other address.
    EXPECT_LT(rtsp_sock_create_bind("300.1.1.1", 0, RTSP_SOCK_UDP), 0);
}

}  // namespace
