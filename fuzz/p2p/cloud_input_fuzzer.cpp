// Everything the cloud platform hands the cloud layer, from anyone who controls it: property
// replies, thing-service replies carrying VXP text, live frames, and device list records.
// The first byte picks which; the rest is the input.
#include <cstdint>
#include <cstring>
#include <string>

#include "config_manage.h"
#include "linkv_stream_control.h"
#include "p2p_dev_config.h"
#include "p2p_dev_sdk.h"
#include "p2p_dev_session.h"
#include "p2p_dev_stream.h"
#include "shmbuf_mng.h"

namespace {

std::string g_input;  // what the scripted platform answers with in this run
tP2pDev* g_dev = nullptr;

void start() {
    shmbuf_mng_init();
    tP2pSessionRequest request{};
    p2p_dev_session_open(&request);
    linkv_control::add_device(linkv_control::make_entry("fuzz-cam", "Fuzz"));
    linkv_control::set_service("fuzz-cam", [](const std::string&, const std::string&, std::string& reply) {
        reply = g_input;
        return true;
    });
    // Sub-device lists of fuzzed gateways are fuzzed too; device lists only when asked.
    linkv_control::set_list_hook([](const std::string&, LinkV_DevList& list) {
        memcpy(&list, g_input.data(), g_input.size() < sizeof list ? g_input.size() : sizeof list);
    });
    g_dev = p2p_dev_create("fuzz-cam");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!g_dev) start();
    if (size < 1) return 0;
    int mode = data[0] % 4;
    g_input.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (mode) {
    case 0:
        p2p_dev_parse_property(g_input.c_str(), "ActiveStatus");
        break;
    case 1: {
        char reply[P2P_VXP_REPLY_SIZE];
        p2p_dev_config_send_vxp(g_dev, "timecfg -act list", reply);
        tTimeCfg t{};
        p2p_dev_config_get(g_dev, IPC_CONF_GET_TIME, &t);
        break;
    }
    case 2: {
        if (size < 8) return 0;
        LinkV_Frame f{};
        f.kind = data[1] & 1;
        f.codec = data[2] % 3;
        f.keyFrame = data[3] & 1;
        f.bits = data[4] % 33;
        f.sampleRate = data[5] * 100;
        f.timestamp = data[6];
        f.data = data + 7;
        f.length = (int32_t)(size - 7);
        p2p_stream_live_frame(g_dev, &f);
        break;
    }
    case 3:
        p2p_dev_refresh();
        break;
    }
    // The stand-in library logs every call for tests to read: kept, the log would grow with
    // each input and libFuzzer would turn its leak check off.
    linkv_control::clear_calls();
    return 0;
}
