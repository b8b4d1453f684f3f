/*
 * Turns command messages into bytes and back, and cuts a received byte stream into whole messages.
 * On the receiving side the caller asks the buffer for its tail, reads into it, commits the count
 * and then takes messages until a code other than a length comes back. Nothing here locks, so
 * threads sharing a buffer must take turns.
 */
#include "nvr_dev_proto.h"

#include <cstring>

namespace {

// Writes byte by byte, so the layout does not depend on the host's byte order: 0x1234 becomes 34
// 12.
void put_u16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v)
{
    put_u16(p, static_cast<uint16_t>(v));
    put_u16(p + 2, static_cast<uint16_t>(v >> 16));
}

uint16_t get_u16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t get_u32(const uint8_t* p)
{
    // The high half is widened before the shift; as a promoted int, a value from 0x8000 up would
    // run into the sign bit.
    return static_cast<uint32_t>(get_u16(p)) | (static_cast<uint32_t>(get_u16(p + 2)) << 16);
}

// Copies at most width - 1 characters and zero-fills the rest of the field.
void put_text(uint8_t* field, size_t width, const char* text)
{
    memset(field, 0, width);
    size_t n = strnlen(text, width - 1);
    memcpy(field, text, n);
}

}  // namespace

void nvr_msg_header_encode(const tNvrMsgHeader* hdr, uint8_t out[NVR_MSG_HEADER_LEN])
{
    put_u32(out + 0, hdr->flag);
    put_u32(out + 4, hdr->session_id);
    put_u16(out + 8, hdr->sequence);
    put_u16(out + 10, hdr->reserved);
    put_u16(out + 12, hdr->msgcmd);
    put_u16(out + 14, hdr->result);
    put_u32(out + 16, hdr->datalen);
}

void nvr_msg_header_decode(const uint8_t in[NVR_MSG_HEADER_LEN], tNvrMsgHeader* hdr)
{
    hdr->flag = get_u32(in + 0);
    hdr->session_id = get_u32(in + 4);
    hdr->sequence = get_u16(in + 8);
    hdr->reserved = get_u16(in + 10);
    hdr->msgcmd = get_u16(in + 12);
    hdr->result = get_u16(in + 14);
    hdr->datalen = get_u32(in + 16);
}

int nvr_msg_build_request(uint8_t* out, size_t cap, uint16_t cmd, uint16_t seq, const void* body,
                          uint32_t len)
{
    // The body limit is tested before the capacity, which keeps the header length plus len from
    // wrapping.
    if (!out || len > NVR_MSG_MAX_REQ_BODY || (len > 0 && !body) || cap < NVR_MSG_HEADER_LEN + len) {
        return -1;
    }
    tNvrMsgHeader hdr = {};
    hdr.flag = 1;
    hdr.sequence = seq;
    hdr.msgcmd = cmd;
    hdr.datalen = len;
    nvr_msg_header_encode(&hdr, out);
    if (len > 0) {
        memcpy(out + NVR_MSG_HEADER_LEN, body, len);
    }
    return static_cast<int>(NVR_MSG_HEADER_LEN + len);
}

int nvr_msg_build_login(uint8_t* out, uint16_t seq, const char* user, const char* pwd)
{
    if (!out || !user || !pwd) {
        return -1;
    }
    size_t ulen = strlen(user);
    size_t plen = strlen(pwd);
    uint8_t body[NVR_LOGIN_EX_BODY_LEN];
    // The short form's 16-byte fields carry 15 characters and a terminating zero, so a
    // 16-character text already needs the long form to reach the NVR whole.
    if (ulen <= 15 && plen <= 15) {
        put_text(body, 16, user);
        put_text(body + 16, 16, pwd);
        // The body array is not initialised, so the last 4 of the 36 bytes are cleared before they
        // are sent.
        memset(body + 32, 0, 4);
        return nvr_msg_build_request(out, NVR_MSG_HEADER_LEN + NVR_LOGIN_EX_BODY_LEN, NVR_CMD_LOGIN_REQ, seq,
                                     body, NVR_LOGIN_BODY_LEN);
    }
    if (ulen > 31 || plen > 35) {
        return -1;
    }
    put_text(body, 32, user);
    put_text(body + 32, 40, pwd);
    return nvr_msg_build_request(out, NVR_MSG_HEADER_LEN + NVR_LOGIN_EX_BODY_LEN, NVR_CMD_LOGIN_EX_REQ, seq, body,
                                 NVR_LOGIN_EX_BODY_LEN);
}

long nvr_msg_frame(const uint8_t* data, size_t len, size_t max_msg, tNvrMsgHeader* hdr)
{
    if (len < 1) {
        return NVR_FRAME_NEED_MORE;
    }
    // The flag is known from the first byte, so a stream out of step is seen at once.
    if (data[0] != 1) {
        if (len >= NVR_MSG_HEADER_LEN) {
            nvr_msg_header_decode(data, hdr);
        }
        return NVR_FRAME_BAD_FLAG;
    }
    if (len < NVR_MSG_HEADER_LEN) {
        return NVR_FRAME_NEED_MORE;
    }
    nvr_msg_header_decode(data, hdr);
    // Compared in 64 bits: 20 + a datalen near 4 GiB must not wrap into a small length.
    uint64_t total = static_cast<uint64_t>(NVR_MSG_HEADER_LEN) + hdr->datalen;
    if (total > max_msg) {
        return NVR_FRAME_TOO_LONG;
    }
    // With datalen 36 the total is 56: 50 bytes ask for more, 56 or more return 56.
    if (len < total) {
        return NVR_FRAME_NEED_MORE;
    }
    return static_cast<long>(total);
}

void nvr_recv_buf_reset(tNvrRecvBuf* rb)
{
    rb->off = 0;
    rb->len = 0;
}

uint8_t* nvr_recv_buf_tail(tNvrRecvBuf* rb, size_t* room)
{
    // Unparsed bytes are moved only once they touch the end: off 65000 with len 536 leaves no
    // room, and after the move there are 65000 bytes. The move can overwrite a body handed out
    // earlier.
    if (rb->off > 0 && rb->off + rb->len == NVR_RECV_BUF_SIZE) {
        nvr_recv_buf_compact(rb);
    }
    *room = NVR_RECV_BUF_SIZE - rb->off - rb->len;
    return rb->data + rb->off + rb->len;
}

void nvr_recv_buf_commit(tNvrRecvBuf* rb, size_t n)
{
    // A count beyond the free room is cut, so off + len never passes the buffer size.
    size_t room = NVR_RECV_BUF_SIZE - rb->off - rb->len;
    rb->len += n < room ? n : room;
}

long nvr_recv_buf_next(tNvrRecvBuf* rb, tNvrMsgHeader* hdr, const uint8_t** body)
{
    // The buffer size is also the message limit, so an accepted message fits once the buffer is
    // compacted.
    long n = nvr_msg_frame(rb->data + rb->off, rb->len, NVR_RECV_BUF_SIZE, hdr);
    if (n > 0) {
        *body = rb->data + rb->off + NVR_MSG_HEADER_LEN;
        rb->off += static_cast<size_t>(n);
        rb->len -= static_cast<size_t>(n);
        // An emptied buffer starts over at the front without a move; the body bytes stay in place
        // until new ones are written.
        if (rb->len == 0) {
            rb->off = 0;
        }
    }
    return n;
}

void nvr_recv_buf_compact(tNvrRecvBuf* rb)
{
    if (rb->off == 0) {
        return;
    }
    if (rb->len > 0) {
        memmove(rb->data, rb->data + rb->off, rb->len);
    }
    rb->off = 0;
}
