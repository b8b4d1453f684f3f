// The server's ports and the stream's SSRC read from SETUP replies' Transport
// headers as servers write them, and from malformed ones.
#include <gtest/gtest.h>

#include "rtsp_transport.h"

namespace {

// One header and what must be read from it. The ssrc is compared even when has_ssrc is false, so
// those rows need 0 there.
struct Case {
    const char *value;
    int rtp_port, rtcp_port;  // 0: not named
    bool has_ssrc;
    uint32_t ssrc;
};

TEST(RtspTransport, ServerPortsAndSsrc)
{
    // A single port 6970 implies 6971 for RTCP, so a lone 65535 is refused: its partner would be
    // 65536. Port 0 is refused in either half. The SSRC is hexadecimal with up to eight digits, so
    // 0000abcd is 0xABCD and nine digits name nothing. Names match in either case, and blanks
    // around them are skipped. The comma inside the quoted mode does not end the first transport;
    // an unquoted one does.
    const Case cases[] = {
        // GStreamer, live555 and cameras.
        {"RTP/AVP;unicast;client_port=20000-20001;server_port=44510-44511;ssrc=5DB1C4F2;mode=\"PLAY\"", 44510, 44511,
         true, 0x5DB1C4F2},
        {"RTP/AVP;unicast;destination=10.0.0.9;source=10.0.0.2;client_port=20000-20001;server_port=6970-6971;"
         "ssrc=0000abcd",
         6970, 6971, true, 0xABCD},
        {"RTP/AVP/UDP;unicast;client_port=20002-20003;server_port=8000-8001", 8000, 8001, false, 0},
        {"RTP/AVP;unicast;client_port=20000-20001;ssrc=1", 0, 0, true, 1},
        {"Server_Port=5000-5001;SSRC=FFFFFFFF", 5000, 5001, true, 0xFFFFFFFF},
        {" server_port = 5000 - 5001 ; ssrc = 0A0B0C0D ", 5000, 5001, true, 0x0A0B0C0D},
        {"RTP/AVP;unicast;server_port=6970", 6970, 6971, false, 0},
        {"RTP/AVP;mode=\"PLAY,RECORD\";server_port=5000-5001", 5000, 5001, false, 0},
        // Only the first transport is the server's choice.
        {"RTP/AVP;unicast;client_port=1-2,RTP/AVP;server_port=5-6;ssrc=12", 0, 0, false, 0},
        {"RTP/AVP/TCP;unicast;interleaved=0-1", 0, 0, false, 0},
        // Malformed values name nothing.
        {"server_port=0-1", 0, 0, false, 0},
        {"server_port=5000-0", 0, 0, false, 0},
        {"server_port=70000-70001", 0, 0, false, 0},
        {"server_port=65535", 0, 0, false, 0},
        {"server_port=5000x-5001", 0, 0, false, 0},
        {"server_port=-5001", 0, 0, false, 0},
        {"server_port=5000-", 0, 0, false, 0},
        {"server_port=", 0, 0, false, 0},
        {"server_port", 0, 0, false, 0},
        {"ssrc=123456789", 0, 0, false, 0},
        {"ssrc=12G4", 0, 0, false, 0},
        {"ssrc=-1", 0, 0, false, 0},
        {"ssrc=", 0, 0, false, 0},
        {"", 0, 0, false, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.value);
        // Left uninitialised on purpose: the call has to fill the fields itself, also when the
        // header names nothing.
        rtsp_transport_source_t got;
        rtsp_transport_read_source(k.value, &got);
        EXPECT_EQ(k.rtp_port, got.server_rtp_port);
        EXPECT_EQ(k.rtcp_port, got.server_rtcp_port);
        EXPECT_EQ(k.has_ssrc, got.has_ssrc != 0);
        EXPECT_EQ(k.ssrc, got.ssrc);
    }
    // A null header must give the same zeros as an empty one.
    rtsp_transport_source_t none;
    rtsp_transport_read_source(nullptr, &none);
    EXPECT_EQ(0, none.server_rtp_port);
    EXPECT_EQ(0, none.has_ssrc);
}

}  // namespace
