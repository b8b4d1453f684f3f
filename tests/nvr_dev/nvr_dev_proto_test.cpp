// Framing of the NVR protocol: exact bytes of requests and logins, and reading a byte
// stream that arrives in arbitrary pieces.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nvr_dev_proto.h"

namespace {

std::vector<uint8_t> bytes(const uint8_t* p, int n)
{
    return std::vector<uint8_t>(p, p + n);
}

// Zero-padded field as the login bodies carry it. The copy is not bounded by width, so s must not
// be longer than the field; a text shorter than width keeps its terminating zero.
std::vector<uint8_t> text_field(const std::string& s, size_t width)
{
    std::vector<uint8_t> f(width, 0);
    memcpy(f.data(), s.data(), s.size());
    return f;
}

// Builds a message as the NVR would send it, header first and body behind. The header's datalen is
// taken from the body, so a test that needs a false length or flag patches the finished bytes.
std::vector<uint8_t> reply(uint16_t cmd, uint16_t seq, uint16_t result, const std::vector<uint8_t>& body)
{
    uint8_t h[NVR_MSG_HEADER_LEN];
    tNvrMsgHeader hdr = {1, 0, seq, 0, cmd, result, static_cast<uint32_t>(body.size())};
    nvr_msg_header_encode(&hdr, h);
    std::vector<uint8_t> m(h, h + NVR_MSG_HEADER_LEN);
    m.insert(m.end(), body.begin(), body.end());
    return m;
}

TEST(NvrProto, ShortLoginIsExactly56Bytes)
{
    // Sized for the long form, because the texts' lengths decide which form the builder writes.
    uint8_t out[NVR_MSG_HEADER_LEN + NVR_LOGIN_EX_BODY_LEN];
    ASSERT_EQ(56, nvr_msg_build_login(out, 0x0102, "admin", "123456789012345"));
    // Sequence 0x0102 goes out low byte first as 02 01. The length 36 is two 16-byte fields and
    // four trailing zero bytes, which with the 20-byte header makes 56.
    std::vector<uint8_t> want = {1, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x01, 0, 0, 3, 0, 0, 0, 36, 0, 0, 0};
    auto u = text_field("admin", 16);
    // 15 characters are the most that leave room for the zero in a 16-byte field.
    auto p = text_field("123456789012345", 16);
    want.insert(want.end(), u.begin(), u.end());
    want.insert(want.end(), p.begin(), p.end());
    want.insert(want.end(), 4, 0);
    EXPECT_EQ(want, bytes(out, 56));
}

TEST(NvrProto, LongLoginIsExactly92Bytes)
{
    uint8_t out[NVR_MSG_HEADER_LEN + NVR_LOGIN_EX_BODY_LEN];
    const std::string pwd = "abcdefghijklmnopq";  // 17 characters
    ASSERT_EQ(92, nvr_msg_build_login(out, 7, "admin", pwd.c_str()));
    // The command bytes 1B 01 read as 0x011B, and 72 is the 32-byte user field plus the 40-byte
    // password field.
    std::vector<uint8_t> want = {1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0x1B, 0x01, 0, 0, 72, 0, 0, 0};
    auto u = text_field("admin", 32);
    auto p = text_field(pwd, 40);
    want.insert(want.end(), u.begin(), u.end());
    want.insert(want.end(), p.begin(), p.end());
    EXPECT_EQ(want, bytes(out, 92));
}

TEST(NvrProto, LoginFormFollowsTheLongerText)
{
    struct Case {
        std::string user, pwd;
        int len;
    } cases[] = {
        {"", "", 56},
        {std::string(15, 'u'), std::string(15, 'p'), 56},
        // 16 characters do not fit a 16-byte field with its zero: sent whole in the long form.
        {std::string(16, 'u'), "p", 92},
        {"u", std::string(16, 'p'), 92},
        {std::string(31, 'u'), std::string(35, 'p'), 92},
        // Longer than the long form carries: refused rather than sent cut.
        {std::string(32, 'u'), "p", -1},
        {"u", std::string(36, 'p'), -1},
    };
    for (const auto& c : cases) {
        uint8_t out[NVR_MSG_HEADER_LEN + NVR_LOGIN_EX_BODY_LEN];
        int n = nvr_msg_build_login(out, 0, c.user.c_str(), c.pwd.c_str());
        EXPECT_EQ(c.len, n) << c.user.size() << "/" << c.pwd.size();
        // Only the long form is looked into here: the user starts right behind the 20-byte header
        // and the password at 20 + 32 = 52. Comparing the full text lengths shows that neither was
        // cut.
        if (n == 92) {
            tNvrMsgHeader h;
            nvr_msg_header_decode(out, &h);
            EXPECT_EQ(NVR_CMD_LOGIN_EX_REQ, h.msgcmd);
            EXPECT_EQ(0, memcmp(out + 20, c.user.data(), c.user.size()));
            EXPECT_EQ(0, memcmp(out + 52, c.pwd.data(), c.pwd.size()));
        }
    }
}

TEST(NvrProto, RequestCarriesItsLengthLittleEndian)
{
    uint8_t out[64];
    const uint8_t body[4] = {1, 0, 0, 0};
    ASSERT_EQ(24, nvr_msg_build_request(out, sizeof(out), 203, 0xBEEF, body, 4));
    std::vector<uint8_t> want = {1, 0, 0, 0, 0, 0, 0, 0, 0xEF, 0xBE, 0, 0, 203, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(want, bytes(out, 24));
    // One byte less than the 20 + 4 the message needs.
    EXPECT_EQ(-1, nvr_msg_build_request(out, 23, 203, 0, body, 4)) << "no room";
    EXPECT_EQ(-1, nvr_msg_build_request(out, sizeof(out), 203, 0, nullptr, 4)) << "length without body";
    // The buffer has room for header and body, so only the limit on the body's length can refuse
    // this request.
    std::vector<uint8_t> big(NVR_MSG_MAX_REQ_BODY + 1 + NVR_MSG_HEADER_LEN);
    EXPECT_EQ(-1, nvr_msg_build_request(big.data(), big.size(), 9, 0, big.data(), NVR_MSG_MAX_REQ_BODY + 1));
}

TEST(NvrProto, FrameRefusesWhatCanNeverBeRead)
{
    tNvrMsgHeader h;
    auto m = reply(98, 1, 0, std::vector<uint8_t>(136, 5));
    // 20 + 136 = 156 bytes make the message whole. One byte less, or a header cut at 19, asks for
    // more instead of failing.
    EXPECT_EQ(156, nvr_msg_frame(m.data(), m.size(), NVR_RECV_BUF_SIZE, &h));
    EXPECT_EQ(NVR_FRAME_NEED_MORE, nvr_msg_frame(m.data(), 155, NVR_RECV_BUF_SIZE, &h));
    EXPECT_EQ(NVR_FRAME_NEED_MORE, nvr_msg_frame(m.data(), 19, NVR_RECV_BUF_SIZE, &h));

    // A datalen near 4 GiB must not wrap 20 + datalen into a small length.
    for (uint32_t len : {0xFFFFFFFFu, 0xFFFFFFECu, 0x7FFFFFFFu, 65517u}) {
        // The length is patched in at bytes 16 to 19, low byte first. In 32 bits, 0xFFFFFFEC + 20
        // would wrap to 0 and 0xFFFFFFFF + 20 to 19, both of which would look like short messages.
        auto bad = reply(98, 1, 0, {});
        bad[16] = len & 0xFF;
        bad[17] = (len >> 8) & 0xFF;
        bad[18] = (len >> 16) & 0xFF;
        bad[19] = len >> 24;
        EXPECT_EQ(NVR_FRAME_TOO_LONG, nvr_msg_frame(bad.data(), bad.size(), NVR_RECV_BUF_SIZE, &h)) << len;
    }
    auto flag = reply(98, 1, 0, {});
    flag[0] = 0;
    // One byte is enough to refuse a wrong flag, without waiting for the rest of the header.
    EXPECT_EQ(NVR_FRAME_BAD_FLAG, nvr_msg_frame(flag.data(), 1, NVR_RECV_BUF_SIZE, &h));
}

// Feeds a stream in pieces of the given sizes and collects the messages taken out.
std::vector<std::vector<uint8_t>> feed(tNvrRecvBuf* rb, const std::vector<uint8_t>& stream,
                                       const std::vector<size_t>& pieces, long* last)
{
    std::vector<std::vector<uint8_t>> got;
    size_t pos = 0;
    size_t i = 0;
    *last = 0;
    while (pos < stream.size()) {
        size_t room = 0;
        uint8_t* tail = nvr_recv_buf_tail(rb, &room);
        // A piece is also cut to the room left in the buffer, so a large piece size means "as much
        // as fits".
        size_t n = std::min({pieces[i++ % pieces.size()], room, stream.size() - pos});
        // No room left although all whole messages were taken out: without this exit the loop
        // would never end. The value -100 makes the callers' check of last fail.
        if (n == 0) {
            *last = -100;
            break;
        }
        memcpy(tail, stream.data() + pos, n);
        pos += n;
        nvr_recv_buf_commit(rb, n);
        // One piece can complete several messages, so they are drained until none is whole. The
        // code that ended the draining stays in last.
        for (;;) {
            tNvrMsgHeader h;
            const uint8_t* body = nullptr;
            long r = nvr_recv_buf_next(rb, &h, &body);
            if (r <= 0) {
                *last = r;
                break;
            }
            // The body pointer lies inside the receive buffer with its header directly before it.
            // The message is copied out here, before compacting moves the bytes.
            got.emplace_back(body - NVR_MSG_HEADER_LEN, body + h.datalen);
        }
        nvr_recv_buf_compact(rb);
    }
    return got;
}

TEST(NvrProto, SplitAndCoalescedRepliesComeOutWhole)
{
    std::vector<std::vector<uint8_t>> msgs = {reply(98, 1, 0, std::vector<uint8_t>(136, 1)),
                                              reply(2, 2, 0, {}), reply(6, 3, 0, std::vector<uint8_t>(132, 3)),
                                              reply(48, 4, 0, std::vector<uint8_t>(1180, 4))};
    std::vector<uint8_t> stream;
    for (const auto& m : msgs) {
        stream.insert(stream.end(), m.begin(), m.end());
    }
    // The sizes cut at awkward places: 19 ends one byte before the header does, 21 one byte into a
    // body, and 155 one byte before the first message's end. 100000 delivers the whole stream at
    // once.
    for (std::vector<size_t> pieces : {std::vector<size_t>{1}, {7}, {19, 1}, {21}, {155, 1}, {100000}}) {
        auto rb = std::make_unique<tNvrRecvBuf>();
        nvr_recv_buf_reset(rb.get());
        long last = 0;
        auto got = feed(rb.get(), stream, pieces, &last);
        EXPECT_EQ(msgs, got) << "pieces of " << pieces[0];
        EXPECT_EQ(NVR_FRAME_NEED_MORE, last);
        // Nothing may be left over once the last message is taken out.
        EXPECT_EQ(0u, rb->len);
    }
}

TEST(NvrProto, PendingBytesMoveToTheFrontSoLargeRepliesStillFit)
{
    // A small reply and then one of 60,000 bytes that arrives behind it in pieces: the
    // unparsed tail must not be stranded where the big one no longer fits.
    auto small = reply(2, 1, 0, std::vector<uint8_t>(30000, 1));
    auto big = reply(226, 2, 0, std::vector<uint8_t>(60000, 2));
    std::vector<uint8_t> stream = small;
    stream.insert(stream.end(), big.begin(), big.end());
    stream.insert(stream.end(), small.begin(), small.end());
    auto rb = std::make_unique<tNvrRecvBuf>();
    nvr_recv_buf_reset(rb.get());
    long last = 0;
    // The first piece holds the whole 30,020-byte message and 100 bytes of the big one. Left where
    // they arrived, those would make the big message end at 30,020 + 60,020 = 90,040.
    auto got = feed(rb.get(), stream, {30020 + 100, 4000}, &last);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(big, got[1]);
    EXPECT_EQ(NVR_FRAME_NEED_MORE, last);

    // The largest message a buffer can hold still goes through.
    auto full = reply(226, 3, 0, std::vector<uint8_t>(NVR_RECV_BUF_SIZE - NVR_MSG_HEADER_LEN, 9));
    // The same buffer is used again, so it has to start empty for a message that needs all of it.
    nvr_recv_buf_reset(rb.get());
    got = feed(rb.get(), full, {1000}, &last);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(full, got[0]);
}

TEST(NvrProto, BadBytesAreNotConsumed)
{
    auto good = reply(98, 1, 0, std::vector<uint8_t>(8, 1));
    auto bad = reply(98, 2, 0, {});
    bad[0] = 7;
    std::vector<uint8_t> stream = good;
    stream.insert(stream.end(), bad.begin(), bad.end());
    auto rb = std::make_unique<tNvrRecvBuf>();
    nvr_recv_buf_reset(rb.get());
    long last = 0;
    // Both messages, 28 + 20 bytes, arrive in a single piece, so the good one has to come out
    // before the bad flag is reported.
    auto got = feed(rb.get(), stream, {1000}, &last);
    EXPECT_EQ(1u, got.size());
    EXPECT_EQ(NVR_FRAME_BAD_FLAG, last);
    // The 28 bytes of the good message are gone, while the refused header's 20 stay in the buffer.
    EXPECT_EQ(20u, rb->len);
}

}  // namespace
