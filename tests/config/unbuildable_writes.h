// Writes whose command cannot be built: texts that would break the framing, an id without a
// write command, a command longer than its buffer. Every carrier (datagram, RTSP session)
// must refuse them before anything is sent.
#pragma once

#include <string>
#include <vector>

#include "config_test_util.h"

namespace cfgtest {

struct UnbuildableWrite {
    std::string label;
    int id;
    std::vector<unsigned char> record;
};

template <typename T>
std::vector<unsigned char> bytesOf(const T& r) {
    const auto* p = reinterpret_cast<const unsigned char*>(&r);
    return std::vector<unsigned char>(p, p + sizeof r);
}

inline std::vector<UnbuildableWrite> unbuildableWrites() {
    tOsdCfg osd = nothingRead<tOsdCfg>(IPC_CONF_GET_OSD);
    osd.id = 0;
    osd.nameen = 1;
    putText(osd.name, "Gate#2");

    tUserCfg user = nothingRead<tUserCfg>(IPC_CONF_GET_USER);
    putText(user.user, "admin");
    putText(user.passwd, "pa'ss");

    tWifiCfg wifi = nothingRead<tWifiCfg>(IPC_CONF_GET_WIFI);
    wifi.dhcp = 1;
    putText(wifi.ssid, "Shop;floor");

    tOsdStrCfg str = nothingRead<tOsdStrCfg>(IPC_CONF_GET_OSDSTR);
    for (auto& it : str.item) putText(it.content, std::string(127, 'c'));

    tTimeCfg time{static_cast<int32_t>(sizeof(tTimeCfg)), 1765540000, 8};
    return {
        {"'#' in a name", IPC_CONF_SET_OSD, bytesOf(osd)},
        {"quote in a password", IPC_CONF_SET_USER, bytesOf(user)},
        {"';' in a network name", IPC_CONF_SET_WIFI, bytesOf(wifi)},
        {"longer than a command", IPC_CONF_SET_OSDSTR, bytesOf(str)},
        {"id without a write command", 8, bytesOf(time)},
    };
}

}  // namespace cfgtest
