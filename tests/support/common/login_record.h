// The login record the camera, NVR and ONVIF layers take, made from its values: every layer
// test logs in to its fake device with one.
#pragma once

#include <cstdio>
#include <string>

#include "ipc_dev_types.h"

namespace vs::test {

// channel -1 is the device itself; 0 or more a channel of an NVR.
inline tDevLoginParam login_record(const std::string& key, const std::string& address, int port,
                                   const std::string& user = "", const std::string& password = "", int channel = -1)
{
    tDevLoginParam p{};
    p.channel = channel;
    snprintf(p.address, sizeof(p.address), "%s", address.c_str());
    snprintf(p.key, sizeof(p.key), "%s", key.c_str());
    p.port = port;
    snprintf(p.user, sizeof(p.user), "%s", user.c_str());
    snprintf(p.password, sizeof(p.password), "%s", password.c_str());
    return p;
}

}  // namespace vs::test
