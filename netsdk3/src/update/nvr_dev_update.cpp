#include "nvr_dev_update.h"

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "debug_log.h"
#include "nvr_dev_config.h"

namespace {

// Progress steps by 23,360-byte blocks (16 TCP segments of 1,460 bytes), the steps
// installers know from NVR pushes, over a socket with large buffers (2 MiB to send,
// 512 KiB to receive).
const tFirmwarePushKind kNvrPush = {"nvr", "NvrUpdateScher", 23360, 2097152, 524288};

// The firmware information of command 281: nine zero-terminated texts, then the
// upgrade time.
struct NvrOtaInfo {
    const char* name;
    size_t width;
};
const NvrOtaInfo kOtaFields[] = {
    {"devclass", 64}, {"cpu", 64}, {"flash", 64}, {"version", 64}, {"compiledate", 64},
    {"customer", 64}, {"ddr", 32}, {"devtype", 32}, {"wifi", 32},
};
const size_t kUpgradeTimeAt = 6 * 64 + 3 * 32;

// A text of its field, up to its terminator or the field's end.
std::string field_text(const uint8_t* at, size_t width)
{
    const char* text = reinterpret_cast<const char*>(at);
    return std::string(text, strnlen(text, width));
}

}  // namespace

tNvrUpdateMng* nvr_dev_update_create(const tNvrUpdateRequest* request, const tUpdateCallback* callback)
{
    if (!request || !callback || !request->nvrHandle ||
        strnlen(request->path, sizeof(request->path)) == sizeof(request->path)) {
        VS_LOG_ERR("nvr_dev_update_create param error!\n");
        return nullptr;
    }
    auto* dev = static_cast<tNVRDev*>(request->nvrHandle);
    char address[NVR_DEV_TEXT_LEN];
    {
        std::lock_guard<std::mutex> lk(dev->lock);
        memcpy(address, dev->ip, sizeof(address));
    }
    address[sizeof(address) - 1] = '\0';
    return firmware_push_start(&kNvrPush, address, request->path, request->self, callback);
}

int nvr_dev_update_delete(tNvrUpdateMng* push)
{
    return firmware_push_delete(push);
}

int nvr_dev_ota_download_file(tNVRDev* dev, char* url, char* file_name)
{
    if (!dev || !url || !file_name) {
        VS_LOG_ERR("nvr_dev_ota_download_file param error!\n");
        return OTA_RESULT_NO_DEVICE;
    }
    uint8_t info[NVR_OTA_INFO_REPLY_LEN] = {};
    if (nvr_dev_config_get(dev, NVR_CMD_GET_OTA_UPGRADE_INFO_REQ, nullptr, info) != 0) {
        VS_LOG_ERR("nvr_dev_config_get. NVR_CMD_GET_OTA_UPGRADE_INFO_REQ error!\n");
        return OTA_RESULT_NO_DEVICE_CLASS;
    }
    std::vector<std::pair<const char*, std::string>> fields;
    size_t at = 0;
    for (const auto& f : kOtaFields) {
        fields.emplace_back(f.name, field_text(info + at, f.width));
        at += f.width;
    }
    if (fields[0].second.empty()) {
        VS_LOG_ERR("strlen = 0!\n");
        return OTA_RESULT_NO_DEVICE_CLASS;
    }
    int32_t upgrade_time;
    memcpy(&upgrade_time, info + kUpgradeTimeAt, sizeof(upgrade_time));
    fields.emplace_back("upgrade_time", std::to_string(upgrade_time));
    return ota_query_download_url("nvr", ota_query_text(fields), url, file_name);
}
