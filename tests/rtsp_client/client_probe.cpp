#include "client_probe.h"

#include <unistd.h>

#include <chrono>

namespace vs_test {

bool ClientProbe::poll_until(const std::function<bool()> &cond, int timeout_ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        usleep(5000);
    }
    return true;
}

void RtspClientTest::close_and_check(VRTSPCliSession *s, ClientProbe &probe, int settle_ms)
{
    EXPECT_EQ(0, rtsp_client_close_session(s));
    probe.closed = true;
    usleep((useconds_t)settle_ms * 1000);
    EXPECT_EQ(0, probe.after_close.load());
}

}  // namespace vs_test
