// A DESCRIBE body as a camera sends it: parsed, interpreted, printed back.
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "rtsp_sdp.h"

// Stands in for a real parameter set parser. The width depends on the bytes read: 0x67 0x42 sum to
// 169, whose low four bits are 9, giving 25; it stays within 16 to 31.
static int sps_size(int, const uint8_t *data, int len, int *w, int *h)
{
    // Touch every byte the interpretation hands over.
    unsigned sum = 0;
    for (int i = 0; i < len; i++)
        sum += data[i];
    *w = 16 + (int)(sum & 15);
    *h = 16;
    // An empty set is reported as a failure, although the size has been written by then.
    return len > 0 ? 0 : -1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    std::string text((const char *)data, size);
    rtsp_sdp_message_t msg;
    memset(&msg, 0, sizeof(msg));
    rtsp_sdp_stream_info_t info;
    memset(&info, 0, sizeof(info));
    rtsp_sdp_interpret(&msg, text.c_str(), text.size(), &info, sps_size);
    if (info.sps_len > RTSP_PARAM_SET_STORE || info.pps_len > RTSP_PARAM_SET_STORE ||
        info.vps_len > RTSP_PARAM_SET_STORE || info.track_nums > 2)
        __builtin_trap();
    static std::vector<char> buf(65536);
    rtsp_sdp_message_as_text(&msg, buf.data(), buf.size());
    // The second print gets only 100 bytes, so longer text runs into the end of the buffer.
    rtsp_sdp_message_as_text(&msg, buf.data(), 100);
    char url[512];
    for (uint32_t i = 0; i < rtsp_sdp_message_medias_len(&msg); i++) {
        const rtsp_sdp_media_t *m = rtsp_sdp_message_get_media(&msg, i);
        rtsp_sdp_control_url(m, "rtsp://10.0.0.2/stream1", url, sizeof(url));
        rtsp_sdp_media_as_text(m, buf.data(), 200);
    }
    // Comes last because the loop above still reads the medias through msg.
    rtsp_sdp_message_uninit(&msg);
    return 0;
}
