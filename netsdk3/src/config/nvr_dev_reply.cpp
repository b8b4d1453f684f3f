#include "nvr_dev_reply.h"

#include <algorithm>

namespace {

int32_t read_le32(const uint8_t* p)
{
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// The reader of the list believes the count up to 512 items: every one of those must have
// come, or it would hand out items the NVR never sent.
long record_search_fill_len(const uint8_t* body, uint32_t body_len, size_t record_len)
{
    if (body_len < NVR_RECORD_SEARCH_HEAD_LEN || record_len < NVR_RECORD_SEARCH_HEAD_LEN ||
        (body_len - NVR_RECORD_SEARCH_HEAD_LEN) % NVR_RECORD_SEARCH_ITEM_LEN != 0) {
        return -1;
    }
    int32_t count = read_le32(body + 4);
    int32_t named = std::min(std::max(count, 0), NVR_RECORD_SEARCH_MAX_ITEMS);
    uint32_t items = (body_len - NVR_RECORD_SEARCH_HEAD_LEN) / NVR_RECORD_SEARCH_ITEM_LEN;
    if (static_cast<uint32_t>(named) > items) {
        return -1;
    }
    return static_cast<long>(std::min<size_t>(body_len, record_len));
}

}  // namespace

long nvr_dev_reply_fill_len(int cmd, const uint8_t* body, uint32_t body_len, size_t record_len)
{
    if (!body) {
        return -1;
    }
    if (cmd == NVR_CMD_RECORD_SEARCH_REQ) {
        return record_search_fill_len(body, body_len, record_len);
    }
    // A short record would leave the caller's bytes in place of the device's, a long one
    // is not the record the caller asked for.
    return body_len == record_len ? static_cast<long>(record_len) : -1;
}
