// The fake camera's memory-card playback: the scripted RTSP server serving one recorded
// H.264 clip the way the cameras do, with the recording's frame rate in its description
// and position, seek and speed as parameter texts ("videoframeno", "speed"). A seek goes
// to the last key frame at or before the frame asked for. Frames are sent at the clip's
// pace (times the speed) as RTP over the RTSP connection.
#pragma once

#include <stdint.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_rtsp_server.h"

namespace vs::test {

class CameraPlaybackFace {
public:
    struct Frame {
        std::vector<uint8_t> annexb;  // one access unit with 4-byte start codes
        bool key = false;
    };
    // Listens on address:port (a loopback address; 554 as the cameras do).
    CameraPlaybackFace(std::vector<Frame> frames, int fps, const std::string& address, int port);
    ~CameraPlaybackFace();
    CameraPlaybackFace(const CameraPlaybackFace&) = delete;
    CameraPlaybackFace& operator=(const CameraPlaybackFace&) = delete;

    int port() const { return server_.port(); }
    vs_test::FakeRtspServer& server() { return server_; }
    int seeks() const { return seeks_.load(); }

private:
    void answer(vs_test::FakeRtspServer& s, const vs_test::RtspRequest& r);
    void send_loop();
    std::string sdp() const;

    std::vector<Frame> frames_;
    int fps_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool playing_ = false;
    bool stop_ = false;
    size_t next_ = 0;    // the next frame to send
    int speed_ = 1;
    uint16_t seq_ = 0;
    std::atomic<int> seeks_{0};
    std::thread sender_;
    vs_test::FakeRtspServer server_;  // last: its thread calls answer()
};

}  // namespace vs::test
