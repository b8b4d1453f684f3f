// GStreamer's RTSP server in its own process, serving the mounts of gst_rtsp_server.py on a
// free loopback port (port() is 0 when it did not start). It ends with the object.
#pragma once

#include <sys/types.h>

namespace vs::test {

class GstRtspServer {
public:
    // mode: "open", "digest", "basic" or "both" (credentials admin / "pass word").
    explicit GstRtspServer(const char* mode = "open");
    ~GstRtspServer();
    GstRtspServer(const GstRtspServer&) = delete;
    GstRtspServer& operator=(const GstRtspServer&) = delete;

    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

}  // namespace vs::test
