// A reply body as an NVR may send it, for the record search or a fixed record: the first
// input byte picks which, the rest is the body. A body taken for the caller's record must
// fit the record, and every item the reader of a list believes must lie inside what came.
// The check sees only what the session keeps of a long body (the record's length), on the
// heap, so a read past it shows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "nvr_dev_reply.h"

namespace {

const size_t kFixedRecordLen = 136;  // the online query's

int32_t read_le32(const uint8_t* p)
{
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size - 1 > UINT32_MAX) {
        return 0;
    }
    bool search = data[0] & 1;
    uint32_t body_len = static_cast<uint32_t>(size - 1);
    int cmd = search ? NVR_CMD_RECORD_SEARCH_REQ : 97;
    size_t record_len = search ? NVR_RECORD_SEARCH_REPLY_LEN : kFixedRecordLen;
    size_t kept = body_len < record_len ? body_len : record_len;
    std::unique_ptr<uint8_t[]> held(new uint8_t[kept]);
    memcpy(held.get(), data + 1, kept);
    const uint8_t* body = held.get();
    long fill = nvr_dev_reply_fill_len(cmd, body, body_len, record_len);
    if (fill < 0) {
        return 0;
    }
    if (static_cast<size_t>(fill) > record_len || static_cast<uint32_t>(fill) > body_len) {
        abort();
    }
    if (!search) {
        if (static_cast<size_t>(fill) != record_len) {
            abort();
        }
        return 0;
    }
    // As the record search's reader takes the list.
    int32_t count = read_le32(body + 4);
    long items = count < 0 ? 0 : count > NVR_RECORD_SEARCH_MAX_ITEMS ? NVR_RECORD_SEARCH_MAX_ITEMS : count;
    if (NVR_RECORD_SEARCH_HEAD_LEN + items * NVR_RECORD_SEARCH_ITEM_LEN > fill) {
        abort();
    }
    volatile uint8_t sum = 0;
    for (long i = 0; i < items * NVR_RECORD_SEARCH_ITEM_LEN; ++i) {
        sum = static_cast<uint8_t>(sum + body[NVR_RECORD_SEARCH_HEAD_LEN + i]);
    }
    return 0;
}
