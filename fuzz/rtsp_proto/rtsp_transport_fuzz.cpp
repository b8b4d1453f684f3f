// A SETUP reply's Transport value as a server sends it: the server's ports and the
// stream's SSRC read from it.
#include <stdint.h>
#include <stdlib.h>

#include <string>

#include "rtsp_transport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string value((const char *)data, size);
    rtsp_transport_source_t source;
    rtsp_transport_read_source(value.c_str(), &source);
    bool ports = source.server_rtp_port > 0 && source.server_rtp_port <= 65535 && source.server_rtcp_port > 0 &&
                 source.server_rtcp_port <= 65535;
    if (!ports && (source.server_rtp_port != 0 || source.server_rtcp_port != 0))
        abort();  // a port named half or out of range
    if (!source.has_ssrc && source.ssrc != 0)
        abort();
    return 0;
}
