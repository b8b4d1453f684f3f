// The RTSP face of the fake camera: the scripted RTSP server answering a camera's stream
// session (description with one H.264 track, set-up, play), answering every
// "CMD * RTSP/1.0" with what the camera's VxpResponder says (the same settings store as its
// UDP face, so a setting written through one face is read through the other), and sending
// alarm texts on the interleaved alarm channel on demand. The scripted server takes one
// connection at a time: the camera layer's main stream session, which carries the commands.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "fake_rtsp_server.h"
#include "vxp_responder.h"

namespace vs::test {

class CameraRtspFace {
public:
    static constexpr int kAlarmChannel = 99;

    explicit CameraRtspFace(std::shared_ptr<VxpResponder> responder);

    int port() const { return server_.port(); }
    // false: commands get no answer at all (a camera that never replies).
    void answer_commands(bool on) { answer_ = on; }
    // Sends text (with its terminating zero) on the alarm channel of the connected session.
    void send_alarm(const std::string& text);
    // Command texts received, oldest first.
    std::vector<std::string> commands() const;
    vs_test::FakeRtspServer& server() { return server_; }

private:
    void answer(vs_test::FakeRtspServer& server, const vs_test::RtspRequest& req);

    std::shared_ptr<VxpResponder> responder_;
    std::atomic<bool> answer_{true};
    vs_test::FakeRtspServer server_;  // last: its thread runs answer() on the members above
};

}  // namespace vs::test
