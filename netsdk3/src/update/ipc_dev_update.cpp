/*
 * Turns requests for one camera into calls of the shared layers: a local file goes to
 * firmware_push_start with the camera's settings, and an over-the-air update goes through a query
 * built from what the camera reports about itself. The push runs on its own thread and lives until
 * it is deleted, while the over-the-air calls do their work on the caller's thread. The update
 * runs the download query first and sends the camera a set command only if that succeeds.
 */
#include "ipc_dev_update.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "config_manage.h"
#include "config_records.h"
#include "debug_log.h"
#include "ipc_dev_config.h"
#include "log_mask.h"

namespace {

// Progress steps by 2,048-byte blocks, the steps installers know from camera pushes;
// the socket keeps the system's buffers.
const tFirmwarePushKind kCameraPush = {"ipc", "ipcUpdateScher", 2048, 0, 0};

// The camera starts its download from the address before it answers anything else.
const int kAfterUpdateMs = 1000;

// strnlen returns field when it meets no zero byte, so a 4-byte field passes "abc" (3 < 4) and
// refuses four characters without a terminator (4 < 4 fails).
bool ends_inside(const char* text, size_t field)
{
    return strnlen(text, field) < field;
}

}  // namespace

tIpcUpdateMng* ipc_dev_update_create(const tIpcUpdateRequest* request, const tUpdateCallback* callback)
{
    // The null tests must come first, as the later ones read the request. Unterminated texts are
    // stopped here because firmware_push_start reads both as plain C strings and would run past
    // the field.
    if (!request || !callback || !ends_inside(request->address, sizeof(request->address)) ||
        !ends_inside(request->path, sizeof(request->path))) {
        VS_LOG_ERR("ipc_dev_update_create param error!\n");
        return nullptr;
    }
    return firmware_push_start(&kCameraPush, request->address, request->path, request->self, callback);
}

// After -1 the push still exists and its thread may be running, so whatever the callbacks use must
// stay alive.
int ipc_dev_update_delete(tIpcUpdateMng* push)
{
    return firmware_push_delete(push);
}

int ipc_dev_ota_download_file(tIPCDev* dev, char* url, char* file_name)
{
    if (!dev || !url || !file_name) {
        VS_LOG_ERR("ipc_dev_ota_download_file param error!\n");
        return OTA_RESULT_NO_DEVICE;
    }
    tOtaInfoCfg info = {};
    info.cfgSize = sizeof(info);
    if (ipc_dev_config_get(dev, IPC_CONF_GET_OTA_PARAM, &info) != 0) {
        VS_LOG_ERR("ipc_dev_config_get. IPC_CONF_GET_OTA_PARAM error!\n");
        return OTA_RESULT_FAILED;
    }
    // A key the camera left out reads as this text; it is no device class either.
    if (info.devclass[0] == '\0' || strcmp(info.devclass, VXP_PARAM_UNSUPPORTED) == 0) {
        VS_LOG_ERR("strlen = 0!\n");
        return OTA_RESULT_NO_DEVICE_CLASS;
    }
    std::string query = ota_query_text({
        {"devclass", info.devclass},
        {"cpu", info.cpu},
        {"flash", info.flash},
        {"version", info.version},
        {"compiledate", info.compiledate},
        {"customer", info.customer},
        {"sensor", info.sensor},
        {"devtype", info.devtype},
        {"upgrade_time", std::to_string(info.upgrade_time)},
    });
    return ota_query_download_url("ipc", query, url, file_name);
}

int ipc_dev_ota_update(tIPCDev* dev)
{
    tOtaUrl target = {};
    target.cfgSize = sizeof(target);
    char file_name[OTA_TEXT_LEN];
    // The query writes the address straight into the record sent to the camera below; the file
    // name is required by the call but not used afterwards.
    int result = ipc_dev_ota_download_file(dev, target.url, file_name);
    if (result != OTA_RESULT_OK) {
        return result;
    }
    if (ipc_dev_config_set(dev, IPC_CONF_SET_OTA_UPDATE, &target) != 0) {
        // The address carries a token, so it passes through log_mask_text before it reaches the
        // log.
        VS_LOG_ERR("ota ipc_dev_config_set IPC_CONF_SET_OTA_UPDATE error! urlBuf:%s\n",
                   log_mask_text(target.url).c_str());
        return OTA_RESULT_FAILED;
    }
    // Blocks the caller for a second, on success only.
    std::this_thread::sleep_for(std::chrono::milliseconds(kAfterUpdateMs));
    return OTA_RESULT_OK;
}
