#include "nvr_dev_config.h"

#include <cstring>
#include <vector>

#include "debug_log.h"
#include "nvr_dev_proto.h"
#include "nvr_dev_session.h"

namespace {

struct CmdSize {
    int id;
    int req;    // request body bytes
    int reply;  // reply body bytes
};

// Commands whose length is not fixed are worked out in body_sizes().
const int kFromRequest = -1;

const CmdSize kGetTable[] = {
    {5, 0, 132},    {7, 4, 44},      {11, 0, 28},    {15, 0, 76},   {19, 4, 128},   {27, 4, 196},
    {31, 4, 36},    {35, 0, 12},     {39, 4, 8},     {43, 0, 256},  {47, 4, 1180},  {51, 8, 64},
    {57, 8, 568},   {61, 4, 160},    {65, 20, 8},    {69, 20, 8},   {71, 0, 4},     {73, 0, 12},
    {77, 4, kFromRequest},           {79, 4, kFromRequest},         {87, 32, 112},  {91, 0, 4},
    {93, 0, 100},   {97, 0, 136},    {101, 0, 280},  {105, 0, 32},  {111, 4, 100},  {115, 4, 4},
    {119, 188, 188}, {205, 0, 4},    {221, 8, 604},  {225, 24, NVR_RECORD_SEARCH_REPLY_LEN},  {227, 4, 1348}, {239, 0, 8},
    {249, 0, 64},   {271, 24, 8},    {281, 0, 484},  {285, 8, 604},
};

const CmdSize kSetTable[] = {
    {1, 0, 0},      {9, 44, 0},     {13, 28, 0},    {17, 76, 0},     {21, 132, 0},   {25, 136, 0},
    {29, 200, 0},   {33, 40, 0},    {37, 60, 0},    {41, 12, 0},     {45, 256, 0},   {49, 1184, 0},
    {53, 72, 0},    {59, 576, 0},   {63, 164, 0},   {67, 8, kFromRequest},           {75, 12, 0},
    {81, 112, 0},   {83, 32, 0},    {85, 112, 0},   {89, 4, 0},      {95, 100, 0},   {99, 4, 0},
    {103, 280, 0},  {107, 32, 0},   {109, kFromRequest, 0},          {113, 104, 0},  {117, 188, 0},
    {201, 4, 0},    {203, 4, 0},    {207, 4, 0},    {223, 612, 0},   {229, 1352, 0}, {273, 64, 0},
};

// The longest reply body a session can receive whole.
const int kMaxReplyBody = NVR_RECV_BUF_SIZE - NVR_MSG_HEADER_LEN;

const CmdSize* find(const CmdSize* table, size_t count, int id)
{
    for (size_t i = 0; i < count; ++i) {
        if (table[i].id == id) {
            return &table[i];
        }
    }
    return nullptr;
}

int32_t read_le32(const void* p)
{
    const auto* b = static_cast<const uint8_t*>(p);
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

// Fills the lengths of one command; -1 when its request makes them impossible.
int body_sizes(const CmdSize* e, const void* request, int* req_len, int* reply_len)
{
    *req_len = e->req;
    *reply_len = e->reply;
    switch (e->id) {
    case 77:
    case 79: {
        // The caller names how many entries come back: the reply must still fit what a
        // session can receive, and a negative or huge count must not wrap the size.
        if (!request) {
            return -1;
        }
        int32_t n = read_le32(request);
        int entry = e->id == 77 ? 56 : 112;
        if (n < 0 || n > (kMaxReplyBody - 4) / entry) {
            VS_LOG_ERR("config cmd:%d count:%d err!\n", e->id, n);
            return -1;
        }
        *reply_len = n * entry + 4;
        return 0;
    }
    case 67:
        if (e->reply == kFromRequest) {
            uint8_t kind = request ? static_cast<const uint8_t*>(request)[4] : 0;
            *reply_len = kind == '0' ? 9184 : kind == '1' ? 18628 : 0;
        }
        return 0;
    case 109:
        if (e->req == kFromRequest) {
            // Bounded: a text longer than a request may carry is refused by the session.
            *req_len = static_cast<int>(strnlen(static_cast<const char*>(request), NVR_MSG_MAX_REQ_BODY + 1));
        }
        return 0;
    default:
        return 0;
    }
}

bool channels_ok(const tNVRDev* dev)
{
    int chn = dev->max_chn.load();
    if (chn < -1 || chn > NVR_MAX_CHANNELS) {
        VS_LOG_ERR("config chn:%d err, maybe pDev has been free.\n", chn);
        return false;
    }
    return true;
}

int send(tNVRDev* dev, const CmdSize* e, const void* request, void* out)
{
    int req_len = 0;
    int reply_len = 0;
    if (body_sizes(e, request, &req_len, &reply_len) != 0) {
        return -1;
    }
    if (e->id == NVR_CMD_GET_OTA_UPGRADE_INFO_REQ) {
        VS_LOG_DBG("nvr_dev_session_send_cmd. confId:%d\n", e->id);
    }
    // The reply lands aside and reaches the caller's record only once it can fill it: a
    // short one must not leave the caller's bytes standing in for the device's, which a
    // read-modify-write would then send back as the device's settings.
    const size_t record_len = out && reply_len > 0 ? static_cast<size_t>(reply_len) : 0;
    std::vector<uint8_t> reply(record_len);
    uint32_t body_len = 0;
    tNVRDevSession* session = nvr_dev_session_hold(dev);
    int r = nvr_dev_session_send_cmd(session, e->id, req_len > 0 ? request : nullptr, req_len,
                                     record_len > 0 ? reply.data() : nullptr, static_cast<int>(record_len), 1,
                                     &body_len);
    nvr_dev_session_release(session);
    if (r < 0) {
        VS_LOG_ERR("nvr_dev_session_send_cmd error. cmd:%d\n", e->id);
        return -1;
    }
    if (record_len == 0) {
        return 0;
    }
    long fill = nvr_dev_reply_fill_len(e->id, reply.data(), body_len, record_len);
    if (fill < 0) {
        VS_LOG_ERR("nvr reply of cmd:%d has %u bytes, its record %zu: refused\n", e->id, body_len, record_len);
        return -1;
    }
    memcpy(out, reply.data(), static_cast<size_t>(fill));
    return 0;
}

// What get and set share once their arguments are checked.
int run(tNVRDev* dev, const CmdSize* table, size_t count, int cmd, const void* request, void* out)
{
    if (!channels_ok(dev)) {
        return -1;
    }
    const CmdSize* e = find(table, count, cmd);
    if (!e) {
        VS_LOG_ERR("Config ID:%d error!\n", cmd);
        return -1;
    }
    return send(dev, e, request, out);
}

}  // namespace

int nvr_dev_config_get(tNVRDev* dev, int cmd, const void* request, void* reply)
{
    if (!dev) {
        VS_LOG_ERR("nvr_dev_config_get param error!\n");
        return -1;
    }
    if (!reply) {
        VS_LOG_ERR("nvr_dev_config_get dataOut error!\n");
        return -1;
    }
    return run(dev, kGetTable, sizeof(kGetTable) / sizeof(kGetTable[0]), cmd, request, reply);
}

int nvr_dev_config_set(tNVRDev* dev, int cmd, const void* request, void* out)
{
    if (!dev || !request) {
        VS_LOG_ERR("nvr_dev_config_set param error!\n");
        return -1;
    }
    return run(dev, kSetTable, sizeof(kSetTable) / sizeof(kSetTable[0]), cmd, request, out);
}

int nvr_dev_config_devinfo_channels(const void* devinfo_reply)
{
    if (!devinfo_reply) {
        return 0;
    }
    int n = static_cast<const uint8_t*>(devinfo_reply)[2];
    return n > NVR_MAX_CHANNELS ? NVR_MAX_CHANNELS : n;
}
