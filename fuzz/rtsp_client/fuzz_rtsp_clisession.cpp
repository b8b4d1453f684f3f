// Feeds what a server might send to a session that has just sent its DESCRIBE:
// replies, server requests, interleaved media and alarms, in pieces whose sizes
// the first byte picks. The session writes its requests into a socket pair.
#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "rtsp_io.h"
#include "vs_rtsp_clisession.h"

namespace {

void on_frame(void *, const uint8_t *data, int32_t length, rtsp_frame_type, double)
{
    // Touch every delivered byte so a bad length shows up under ASan.
    volatile uint8_t x = 0;
    for (int32_t i = 0; i < length; ++i)
        x ^= data[i];
    (void)x;
}

void on_trans(void *, const char *body, int)
{
    volatile size_t n = body ? strlen(body) : 0;
    (void)n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const int pool = rtp_packet_pool_init(64);
    (void)pool;
    if (size < 1)
        return 0;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
        return 0;
    rtsp_sock_set_nonblocking(pair[0]);
    rtsp_sock_set_nonblocking(pair[1]);
    VRTSPCliSession *s = vs_rtspc_session_new(nullptr, on_frame, nullptr, nullptr);
    s->url = rtsp_strdup("rtsp://127.0.0.1/live");
    s->alt_url = rtsp_strdup(s->url);
    s->host = rtsp_strdup("127.0.0.1");
    s->auth = rtsp_auth_new("admin", "pw", 0);
    s->sock = pair[0];
    s->sendbuf = rtsp_sendbuf_new(pair[0]);
    s->state = RTSP_CLIENT_STATE_CONNECTED;
    s->play_pending = data[0] & 1;
    vs_rtspc_session_send_describe(s);
    rtsp_trans *cmd = rtsp_trans_new();
    rtsp_trans_init(cmd, "GET", 1000, on_trans, nullptr);
    vs_rtspc_session_send_cmd(s, cmd);
    const size_t chunk = 1 + (data[0] >> 1) * 37u;
    for (size_t at = 1; at < size && !s->fLastError; at += chunk) {
        size_t n = size - at < chunk ? size - at : chunk;
        vs_rtspc_session_input(s, data + at, (int)n);
        char drain[4096];
        while (read(pair[1], drain, sizeof(drain)) > 0) {
        }
    }
    vs_rtspc_session_stop(s);  // drops the last reference: frees the session
    close(pair[1]);
    return 0;
}
