// GStreamer's RTSP server (gst_rtsp_server.py run by /usr/bin/python3) in a child
// process on a free loopback port, for tests and benchmarks against a real peer.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace vs_test {

class GstRtspServer {
public:
    struct Options {
        std::string mode = "open";   // "open", "digest", "basic" or "both"
        int session_timeout = 0;     // seconds announced in the Session header (0: GStreamer's 60)
        std::string address = "127.0.0.1";  // a loopback address
        int port = 0;                // 0: a free one
        // Recorded clips: {mount such as "/rec/a.mp4", MP4 file of H.264 video} served from
        // their start for each client, seekable, as a camera's memory card or an NVR serves.
        std::vector<std::pair<std::string, std::string>> clips;
        // Key frames of the camera mounts (/stream1, /stream2) every this many frames, as a
        // camera's come; 0 keeps x264's default of 250.
        int key_interval = 0;
        // Picture size of the camera's main stream (/stream1).
        int main_width = 1280;
        int main_height = 720;
        // The same for QuickTime clips of H.264 video and G.711 A-law audio, served with
        // both tracks (the audio as GStreamer describes it: no b= line).
        std::vector<std::pair<std::string, std::string>> audio_clips;
        // Media only over RTP on UDP, as some servers are set up: a SETUP that asks for RTP
        // inside the RTSP connection is refused (461 Unsupported Transport).
        bool udp_only = false;
    };
    // mode: "open", "digest", "basic" or "both". session_timeout: seconds the server
    // announces in its Session header (0 keeps GStreamer's 60).
    explicit GstRtspServer(const char *mode, int session_timeout = 0);
    explicit GstRtspServer(const Options &options);
    ~GstRtspServer();
    GstRtspServer(const GstRtspServer &) = delete;
    GstRtspServer &operator=(const GstRtspServer &) = delete;

    int port() const { return port_; }  // 0 when the server could not be started
    std::string url(const std::string &path) const;
    // "<METHOD> <path>" of every request so far for mount (such as "/stream1": the mount
    // and its tracks), in the order they came, each noted before it was answered.
    std::vector<std::string> requests(const std::string &mount) const;
    // Freezes the server (its connections stay open but nothing is sent; returns once it
    // stands still) or lets it go on.
    void freeze();
    void thaw();
    // Ends the server at once, as a crash would.
    void kill_now();

private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
    std::string address_;
    std::string request_log_;  // a file of our own, the server's notes of its requests
};

}  // namespace vs_test

// Skips the test when python3-gi with the RTSP server is missing.
#define REQUIRE_GST_SERVER(server)                                          \
    if ((server).port() == 0)                                               \
    GTEST_SKIP() << "GStreamer RTSP server (python3-gi) not available"
