// Replies from an NVR arrive as a byte stream cut anywhere: the first input byte picks the
// read sizes, the rest is the stream. Every message taken out must lie inside the buffer
// and carry exactly the length its header names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "nvr_dev_proto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) {
        return 0;
    }
    static auto rb = std::make_unique<tNvrRecvBuf>();
    nvr_recv_buf_reset(rb.get());
    size_t piece = 1 + data[0] * 97;
    ++data;
    --size;
    size_t pos = 0;
    while (pos < size) {
        size_t room = 0;
        uint8_t* tail = nvr_recv_buf_tail(rb.get(), &room);
        if (room == 0) {
            return 0;
        }
        size_t n = piece < room ? piece : room;
        if (n > size - pos) {
            n = size - pos;
        }
        memcpy(tail, data + pos, n);
        pos += n;
        nvr_recv_buf_commit(rb.get(), n);
        for (;;) {
            tNvrMsgHeader hdr;
            const uint8_t* body = nullptr;
            long r = nvr_recv_buf_next(rb.get(), &hdr, &body);
            if (r == NVR_FRAME_NEED_MORE) {
                break;
            }
            if (r < 0) {
                return 0;  // the session fails here
            }
            if (static_cast<uint64_t>(r) != NVR_MSG_HEADER_LEN + static_cast<uint64_t>(hdr.datalen) ||
                r > NVR_RECV_BUF_SIZE || body < rb->data + NVR_MSG_HEADER_LEN ||
                body + hdr.datalen > rb->data + NVR_RECV_BUF_SIZE || (body - NVR_MSG_HEADER_LEN)[0] != 1) {
                abort();
            }
            volatile uint8_t sum = 0;
            for (uint32_t i = 0; i < hdr.datalen; ++i) {
                sum = static_cast<uint8_t>(sum + body[i]);
            }
        }
        nvr_recv_buf_compact(rb.get());
        if (rb->off != 0 || rb->len > NVR_RECV_BUF_SIZE) {
            abort();
        }
    }
    return 0;
}
