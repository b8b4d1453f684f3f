// VXP text and configuration records carried by the thing service "DataServicesByVXP", and
// the properties of a cloud device, as JSON through the cloud library.
#include "p2p_dev_config.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "config_manage.h"
#include "debug_log.h"
#include "linkv_stream.h"
#include "log_mask.h"

namespace {

const int kPropertyReplySize = 256;
const int kQueryReplySize = 4096;

struct JsonDeleter {
    void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using Json = std::unique_ptr<cJSON, JsonDeleter>;

// The text is copied and cJSON's own buffer freed here, so callers hold a plain string. A failed
// print gives an empty string instead of a null pointer.
std::string printed(cJSON *j, bool formatted) {
    char *text = formatted ? cJSON_Print(j) : cJSON_PrintUnformatted(j);
    std::string out = text ? text : "";
    cJSON_free(text);
    return out;
}

// "code" as a number, or a text holding one; false when absent.
bool codeOf(const cJSON *root, int *code) {
    // A missing "code" gives null, which both type checks below answer with false, so no separate
    // null test is needed.
    const cJSON *c = cJSON_GetObjectItemCaseSensitive(root, "code");
    if (cJSON_IsNumber(c)) {
        *code = c->valueint;
        return true;
    }
    // A text counts when it begins with a number: "200" gives 200. Text without a leading number
    // leaves *code untouched and returns false.
    if (cJSON_IsString(c) && c->valuestring && sscanf(c->valuestring, "%d", code) == 1) return true;
    return false;
}

// Sends one property as {"name":value} and returns the library's flag; the reply text is not
// looked at. value belongs to this function from the call on: it is attached to root and freed
// with it, so callers must not delete it.
int setProperty(tP2pDev *dev, const char *name, cJSON *value, bool logBody) {
    Json root(cJSON_CreateObject());
    cJSON_AddItemToObject(root.get(), name, value);
    std::string body = printed(root.get(), false);
    if (logBody) VS_LOG_UI_TRACE("httpbody %s", body.c_str());
    char reply[kPropertyReplySize] = {0};
    return LinkV_Stream_ThingSetProperty(dev->iotId, body.c_str(), reply, sizeof reply);
}

bool validDevice(const tP2pDev *dev, const char *who) {
    if (!dev) {
        VS_LOG_ERR("%s param error!\n", who);
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

int p2p_dev_config_send_vxp(tP2pDev *dev, const char *command, char *reply) {
    if (!dev || !command || !reply) {
        VS_LOG_ERR("p2p_dev_config_send_vxp param error!\n");
        return -1;
    }
    if (dev->devType != P2P_DEV_TYPE_DEVICE && dev->devType != P2P_DEV_TYPE_CHANNEL) {
        VS_LOG_ERR("p2p_dev_config_send_vxp. devType:%d error!\n", dev->devType);
        return -1;
    }
    Json request(cJSON_CreateObject());
    cJSON_AddStringToObject(request.get(), "vxpParams", command);
    std::string body = printed(request.get(), true);
    // Zeroed, and offered to the library one byte short, so the text stays terminated however much
    // of the area is filled.
    std::unique_ptr<char[]> resp(new char[P2P_VXP_REPLY_SIZE]());
    if (!LinkV_Stream_ThingService(dev->iotId, "DataServicesByVXP", body.c_str(), resp.get(),
                                   P2P_VXP_REPLY_SIZE - 1)) {
        VS_LOG_ERR("LinkV_Stream_ThingService error! vxpBuf:%s\n", log_mask_text(command).c_str());
        return -1;
    }
    resp[P2P_VXP_REPLY_SIZE - 1] = '\0';
    Json root(cJSON_Parse(resp.get()));
    if (!root) {
        VS_LOG_ERR("cJSON_Parse error! cmd:%s\n", log_mask_text(command).c_str());
        return -1;
    }
    // Command and reply go through log_mask_text before they are logged, here and in the error
    // branches; new log lines should keep to that.
    VS_LOG_UI_TRACE("vxpBuf[%s]recvBuf[%s]", log_mask_text(command).c_str(), log_mask_text(resp.get()).c_str());
    int code = 0;
    if (!codeOf(root.get(), &code)) {
        // Without a code nothing says the device took the command: a failure, never a
        // success with an empty answer.
        VS_LOG_ERR("cJSON_GetObjectItem code error! resp:%s\n", log_mask_text(resp.get()).c_str());
        return -1;
    }
    if (code != LINKV_CODE_OK) {
        VS_LOG_ERR("code error! resp:%s\n", log_mask_text(resp.get()).c_str());
        return -1;
    }
    const cJSON *data = cJSON_GetObjectItemCaseSensitive(root.get(), "data");
    // A reply without "data" needs no check of its own: the lookup in a null object gives null,
    // and the string test below then fails. The accepted form is
    // {"code":200,"data":{"result":"text"}}.
    const cJSON *result = cJSON_GetObjectItemCaseSensitive(data, "result");
    if (!cJSON_IsString(result) || !result->valuestring) {
        VS_LOG_ERR("cJSON_GetObjectItem data error! resp:%s\n", log_mask_text(resp.get()).c_str());
        return -1;
    }
    // The one place that writes reply, so all failures above leave it as it was. The caller's area
    // must hold P2P_VXP_REPLY_SIZE bytes, because that constant is the limit used here; a longer
    // result is cut.
    snprintf(reply, P2P_VXP_REPLY_SIZE, "%s", result->valuestring);
    return 1;
}

int p2p_dev_config_get(tP2pDev *dev, int confId, void *record) {
    if (!dev || !record) {
        VS_LOG_ERR("p2p_dev_config_get param error!\n");
        return -1;
    }
    char cmd[VXP_CMD_SIZE] = {0};
    config_reply_parser parser = nullptr;
    // Gives both the command text and the parser that fits its reply, so the two stay matched for
    // this confId.
    if (config_manage_get_cmd(confId, cmd, &parser, record) != 0) return -1;
    char reply[P2P_VXP_REPLY_SIZE] = {0};
    // Stricter than p2p_dev_config_send_vxp, which returns 1 for an empty result text too: with
    // nothing to parse, the read counts as failed.
    if (p2p_dev_config_send_vxp(dev, cmd, reply) < 0 || !reply[0]) return -1;
    // An id without a parser still returns 0, and the reply text is then dropped.
    if (parser) parser(reply, record);
    return 0;
}

int p2p_dev_config_set(tP2pDev *dev, int confId, const void *record) {
    if (!dev || !record) {
        VS_LOG_ERR("p2p_dev_config_set param error!\n");
        return -1;
    }
    char cmd[VXP_CMD_SIZE] = {0};
    // A write that could not be built never goes out as an empty command.
    if (config_manage_set_cmd(confId, cmd, record) != 0) {
        VS_LOG_ERR("p2p_dev_config_set: no command built for id %d, nothing sent\n", confId);
        return -1;
    }
    char reply[P2P_VXP_REPLY_SIZE] = {0};
    // The conditional applies to the whole && expression: 0 needs both a successful send and a
    // reply that is not empty. What the reply says is not examined.
    return p2p_dev_config_send_vxp(dev, cmd, reply) > 0 && reply[0] ? 0 : -1;
}

int p2p_dev_set_quality_property(tP2pDev *dev, int vQuality) {
    if (!validDevice(dev, "p2p_dev_set_quality_property")) return -1;
    // This property goes out as a JSON number, for example {"StreamVideoQuality":2}, while
    // p2p_dev_set_wake_state sends its value as a text.
    int ok = setProperty(dev, "StreamVideoQuality", cJSON_CreateNumber(vQuality), false);
    if (!ok) VS_LOG_ERR("LinkV_Stream_ThingSetProperty StreamVideoQuality error!");
    return ok;
}

int p2p_dev_get_wake_state(tP2pDev *dev) {
    if (!validDevice(dev, "p2p_dev_get_wake_state")) return -1;
    std::unique_ptr<char[]> reply(new char[kQueryReplySize]());
    int ok = LinkV_Stream_ThingGetProperty(dev->iotId, reply.get(), kQueryReplySize);
    reply[kQueryReplySize - 1] = '\0';
    VS_LOG_UI_TRACE("p2p_dev_get_wake_state %s", log_mask_text(reply.get()).c_str());
    // The reply is parsed when the library reports success; otherwise the result is -1, which
    // keeps "unknown" apart from 0 for asleep.
    return ok ? p2p_dev_parse_property(reply.get(), "ActiveStatus") : -1;
}

int p2p_dev_set_wake_state(tP2pDev *dev, int state) {
    if (!validDevice(dev, "p2p_dev_set_wake_state")) return -1;
    // The longest int, -2147483648, takes 12 bytes with its terminator, so any state fits. State 1
    // is sent as {"DeviceWakeAndSleep":"1"}.
    char text[16];
    snprintf(text, sizeof text, "%d", state);
    return setProperty(dev, "DeviceWakeAndSleep", cJSON_CreateString(text), true);
}

int p2p_dev_parse_property(const char *reply, const char *name) {
    // A null reply is replaced so that the parser and the log calls below get a valid pointer; it
    // ends in -1 like other text that is not JSON.
    const char *resp = reply ? reply : "";
    Json root(cJSON_Parse(resp));
    if (!root) {
        VS_LOG_UI_TRACE("cJSON_Parse error! resp:%s\n", log_mask_text(resp).c_str());
        return -1;
    }
    int code = 0;
    if (!codeOf(root.get(), &code)) {
        VS_LOG_UI_TRACE("cJSON_GetObjectItem code error! resp:%s\n", log_mask_text(resp).c_str());
        return -1;
    }
    if (code != LINKV_CODE_OK) {
        VS_LOG_UI_TRACE("code error! resp:%s\n", log_mask_text(resp).c_str());
        return -1;
    }
    const cJSON *data = cJSON_GetObjectItemCaseSensitive(root.get(), "data");
    if (!data) {
        VS_LOG_UI_TRACE("cJSON_GetObjectItem data error! resp:%s\n", log_mask_text(resp).c_str());
        return -1;
    }
    // A null name is handled like a property the reply does not hold: -1.
    const cJSON *property = name ? cJSON_GetObjectItemCaseSensitive(data, name) : nullptr;
    if (!property) {
        VS_LOG_UI_TRACE("cJSON_GetObjectItem motion error! resp:%s\n", log_mask_text(resp).c_str());
        return -1;
    }
    const cJSON *value = cJSON_GetObjectItemCaseSensitive(property, "value");
    // The platform sends the value as a text or as a number.
    char number[32];
    // Stays null when "value" is missing or is neither text nor number, which the check below
    // turns into -1. It may point into number, so that buffer has to be declared outside the
    // branch.
    const char *text = nullptr;
    if (cJSON_IsString(value)) {
        text = value->valuestring;
    } else if (cJSON_IsNumber(value)) {
        snprintf(number, sizeof number, "%d", value->valueint);
        text = number;
    }
    if (!text) {
        VS_LOG_UI_TRACE("cJSON_GetObjectItem motionValue error! resp:%s\n", log_mask_text(resp).c_str());
        return -1;
    }
    // Just the first character decides: 1 and "1" give 1, 0 and "2" give 0, and "10" gives 1 as
    // well.
    return text[0] == '1' ? 1 : 0;
}

}  // extern "C"
