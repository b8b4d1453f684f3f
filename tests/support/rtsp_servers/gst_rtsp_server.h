// GStreamer's RTSP server (gst_rtsp_server.py run by /usr/bin/python3) in a child
// process on a free loopback port, for tests and benchmarks against a real peer.
#pragma once

#include <sys/types.h>

#include <string>

namespace vs_test {

class GstRtspServer {
public:
    // mode: "open", "digest", "basic" or "both". session_timeout: seconds the server
    // announces in its Session header (0 keeps GStreamer's 60).
    explicit GstRtspServer(const char *mode, int session_timeout = 0);
    ~GstRtspServer();
    GstRtspServer(const GstRtspServer &) = delete;
    GstRtspServer &operator=(const GstRtspServer &) = delete;

    int port() const { return port_; }  // 0 when the server could not be started
    std::string url(const std::string &path) const;
    // Freezes the server (its connections stay open but nothing is sent) or lets it go on.
    void freeze();
    void thaw();
    // Ends the server at once, as a crash would.
    void kill_now();

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

}  // namespace vs_test

// Skips the test when python3-gi with the RTSP server is missing.
#define REQUIRE_GST_SERVER(server)                                          \
    if ((server).port() == 0)                                               \
    GTEST_SKIP() << "GStreamer RTSP server (python3-gi) not available"
