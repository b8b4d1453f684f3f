// The fake camera's TCP face for VXP: a one-connection server on the camera's RTSP port
// (554) that reads one "CMD * RTSP/1.0" request up to the command's closing "\r\n",
// records it, answers with a fixed text and closes the connection.
#pragma once

#include <string>
#include <thread>

namespace vs::test {

class NetNamespace;

class TcpVxpCamera {
public:
    // Listens on ip:554 inside ns; ok() tells whether the socket could be set up.
    TcpVxpCamera(const NetNamespace& ns, const std::string& ip, std::string reply);
    ~TcpVxpCamera();
    TcpVxpCamera(const TcpVxpCamera&) = delete;
    TcpVxpCamera& operator=(const TcpVxpCamera&) = delete;

    bool ok() const { return fd_ >= 0; }
    // The request as received; waits until the one exchange is over.
    std::string request();

private:
    void serve();

    int fd_ = -1;
    std::string reply_;
    std::string request_;
    std::thread thread_;
};

}  // namespace vs::test
