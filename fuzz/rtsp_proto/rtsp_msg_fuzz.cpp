// A byte stream as a camera sends it on the RTSP connection: units are cut out
// with the framing rules, parsed, written back, and 401 challenges answered.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "rtsp_auth.h"
#include "rtsp_io.h"
#include "rtsp_msg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string stream((const char *)data, size);  // zero byte after the data, as in the session
    static char unit[RTSP_MESSAGE_BUFFER_SIZE];
    static char out[RTSP_MESSAGE_BUFFER_SIZE];
    size_t pos = 0;
    rtsp_auth_t *auth = rtsp_auth_new("admin", "12345", 0);
    for (int units = 0; pos < stream.size() && units < 64; units++) {
        const uint8_t *p = (const uint8_t *)stream.data() + pos;
        size_t left = stream.size() - pos;
        rtsp_message_complete(p, left);
        int len = rtsp_extract_message(p, left, unit, sizeof(unit));
        if (len <= 0)
            break;
        if ((size_t)len > left)
            abort();  // a unit longer than the bytes that are there
        pos += (size_t)len;
        if ((size_t)len >= sizeof(unit))
            continue;
        rtsp_msg_t msg;
        memset(&msg, 0, sizeof(msg));
        rtsp_msg_parse(&msg, unit, len);
        rtsp_find_cseq(unit);
        rtsp_find_body(unit);
        rtsp_header_value(unit, "Session");
        rtsp_header_value_n(unit, (size_t)len, "timeout");
        if (rtsp_auth_parse_challenge(auth, &msg) == 0) {
            free(rtsp_auth_value(auth, "DESCRIBE", "rtsp://10.0.0.2/av0_0"));
            char resp[40];
            rtsp_auth_digest_response(auth, "PLAY", "rtsp://x", resp, sizeof(resp));
        }
        rtsp_msg_headers_to_string(&msg, out, sizeof(out));
        rtsp_msg_to_string(&msg, out, sizeof(out));
        rtsp_msg_to_string(&msg, out, 64);
        rtsp_msg_clear(&msg);
    }
    rtsp_auth_free(auth);
    return 0;
}
