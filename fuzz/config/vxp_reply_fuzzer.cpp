// Any reply a camera (or anyone on the LAN) sends, handed to every configuration parser; what
// the parser read is then built into a command again, which must stay inside its buffer and
// keep its framing.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "config_manage.h"

namespace {

const int kGetIds[] = {1,  3,  5,  7,  9,  11, 13, 15, 17, 23, 25, 29, 31, 33, 35, 37, 39, 41, 43, 49,
                       51, 53, 55, 57, 59, 61, 65, 67, 69, 71, 73, 75, 79, 81, 83, 85, 87, 89, 91, 93};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    int getId = kGetIds[data[0] % (sizeof kGetIds / sizeof kGetIds[0])];
    int8_t subId = (int8_t)data[1];
    data += 2;
    size -= 2;

    // The reply as it arrives in its buffer: at most VXP_REPLY_SIZE - 1 bytes and a zero.
    char reply[VXP_REPLY_SIZE];
    size_t n = size < sizeof reply - 1 ? size : sizeof reply - 1;
    memcpy(reply, data, n);
    reply[n] = '\0';

    alignas(8) unsigned char rec[8192];
    memset(rec, 0, sizeof rec);
    if (getId == IPC_CONF_GET_RECORD)
        reinterpret_cast<tRecordCfg*>(rec)->id = subId % 4 - 1;
    else if (getId == 1 || getId == 3 || getId == 61)
        reinterpret_cast<int32_t*>(rec)[1] = subId % 4 - 1;

    char cmd[VXP_CMD_SIZE];
    config_reply_parser parse = nullptr;
    if (config_manage_get_cmd(getId, cmd, &parse, rec) != 0 || !parse) abort();
    int r = parse(reply, rec);
    if (r != VXP_CFG_OK && r != VXP_CFG_PARTIAL && r != VXP_CFG_ERR_REFUSED) abort();

    // Write back what was read.
    memset(cmd, 'z', sizeof cmd);
    int err = config_manage_set_cmd(getId + 1, cmd, rec);
    size_t len = strnlen(cmd, sizeof cmd);
    if (len == sizeof cmd) abort();
    if (err != 0 && len != 0) abort();  // a refused build leaves nothing to send
    if (err == 0) {
        int quotes = 0;
        for (size_t i = 0; i < len; ++i) {
            unsigned char c = (unsigned char)cmd[i];
            if (c == '\'') ++quotes;
            if (c == ';' && quotes % 2) abort();                 // inside a quoted text
            if (c < 0x20 && !(len >= 3 && i >= len - 2)) abort();  // only the " \r\n" ending
        }
        if (quotes % 2) abort();
    }
    return 0;
}
