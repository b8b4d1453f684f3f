/*
 * Closes a session, then waits a settle time and checks that no callback came after the close.
 */
#include "client_probe.h"

#include <unistd.h>

namespace vs_test {

void RtspClientTest::close_and_check(VRTSPCliSession *s, ClientProbe &probe, int settle_ms)
{
    EXPECT_EQ(0, rtsp_client_close_session(s));
    probe.closed = true;
    usleep((useconds_t)settle_ms * 1000);
    EXPECT_EQ(0, probe.after_close.load());
}

}  // namespace vs_test
