/*
 * Joins the scripted RTSP server to the command responder: the body of a CMD request goes to the
 * responder and its text returns as the reply, while other methods get the common camera reply.
 */
#include "rtsp_face.h"

namespace vs::test {

CameraRtspFace::CameraRtspFace(std::shared_ptr<VxpResponder> responder)
    : responder_(std::move(responder)),
      server_([this](vs_test::FakeRtspServer& s, const vs_test::RtspRequest& req) { answer(s, req); })
{
}

void CameraRtspFace::answer(vs_test::FakeRtspServer& server, const vs_test::RtspRequest& req)
{
    if (req.method != "CMD") {
        vs_test::fake_camera_reply(server, req);
        return;
    }
    if (!answer_) {
        return;
    }
    std::string reply = responder_->answer(req.body);
    // An empty text sends no reply at all, the same as with answer_ off.
    if (!reply.empty()) {
        server.reply(req, 200, "Content-Type: TEXT/VXP\r\n", reply);
    }
}

void CameraRtspFace::send_alarm(const std::string& text)
{
    server_.send(vs_test::fake_interleaved(kAlarmChannel, text + std::string(1, '\0')));
}

std::vector<std::string> CameraRtspFace::commands() const
{
    std::vector<std::string> out;
    // Read from the server's own record, so unanswered commands are included.
    for (const vs_test::RtspRequest& r : server_.requests()) {
        if (r.method == "CMD") {
            out.push_back(r.body);
        }
    }
    return out;
}

}  // namespace vs::test
