// The camera layer started once per test program, logins made from short descriptions, and
// waits for the states a session moves through.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "event_limit.h"
#include "fake_rtsp_server.h"
#include "ipc_dev_sdk.h"
#include "layer_environment.h"
#include "login_record.h"
#include "shm_buf.h"

namespace vs::test {

// A camera on this machine unless address says otherwise.
inline tDevLoginParam camera_login(const std::string& key, int port, int channel = -1,
                                   const std::string& address = "127.0.0.1", const std::string& user = "",
                                   const std::string& password = "")
{
    return login_record(key, address, port, user, password, channel);
}

// Polls until pred holds or timeout_ms passed.
inline bool eventually(const std::function<bool()>& pred, int timeout_ms = kEventLimitMs)
{
    return vs_test::wait_until(pred, timeout_ms);
}

inline bool state_becomes(tIPCDev* dev, int stream, int state, int timeout_ms = kEventLimitMs)
{
    return eventually([&] { return ipc_dev_get_state(dev, stream) == state; }, timeout_ms);
}

// Every text frame the ring still holds.
inline std::vector<std::string> ring_texts(shm_buf_t* ring)
{
    std::vector<std::string> texts;
    if (!ring)
        return texts;
    int newest = shm_buf_get_newest_serial(ring);
    for (int serial = 1; serial <= newest; serial++) {
        // The blocking read: a writer holding the lock must not make a frame look missing.
        shm_buf_read_frame_simple(
            ring, serial,
            [](void* user, int32_t, const uint8_t* data, int32_t size, int32_t type, double) {
                if (type == SHM_FRAME_AUDIO) {
                    static_cast<std::vector<std::string>*>(user)->emplace_back(
                        reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
                }
            },
            &texts);
    }
    return texts;
}

// The camera layer, started once for the whole test program.
class IpcDevEnvironment : public LayerEnvironment {
public:
    IpcDevEnvironment() : LayerEnvironment({{ipc_dev_sdk_init, ipc_dev_sdk_uninit}}) {}
};

}  // namespace vs::test
