/*
 * Serves a single TCP exchange from its own thread: the constructor opens the listener, and
 * serve() takes one client, stores its request and sends the fixed reply. request_ has no lock;
 * request() joins the thread before reading it, which makes the text complete and visible. It
 * therefore blocks until a client has come and been served.
 */
#include "tcp_vxp_face.h"

#include "netns.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace vs::test {

TcpVxpCamera::TcpVxpCamera(const NetNamespace& ns, const std::string& ip, std::string reply)
    : reply_(std::move(reply)) {
    // A socket keeps the network namespace it was created in, so serve() can accept on it from a
    // thread that never enters ns.
    fd_ = ns.run([&] {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int on = 1;
        setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(554);
        inet_pton(AF_INET, ip.c_str(), &a.sin_addr);
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 4) != 0) {
            close(s);
            return -1;
        }
        return s;
    });
    if (fd_ >= 0)
        thread_ = std::thread([this] { serve(); });
}

TcpVxpCamera::~TcpVxpCamera() {
    // Ends an accept that no client came to.
    if (fd_ >= 0)
        shutdown(fd_, SHUT_RDWR);
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0)
        close(fd_);
}

std::string TcpVxpCamera::request() {
    if (thread_.joinable())
        thread_.join();
    return request_;
}

void TcpVxpCamera::serve() {
    int c = accept(fd_, nullptr, nullptr);
    if (c < 0)
        return;
    std::string text;
    char buf[4096];
    // The request ends with the command and "\r\n" after the blank line.
    while (text.size() < sizeof buf) {
        ssize_t k = recv(c, buf, sizeof buf, 0);
        if (k <= 0)
            break;
        text.append(buf, static_cast<size_t>(k));
        size_t head = text.find("\r\n\r\n");
        // The blank line itself ends in "\r\n", so at least two more bytes must follow it: "CMD *
        // RTSP/1.0\r\n\r\n" has head 14 and size 18, below the 20 needed, and reading goes on.
        if (head != std::string::npos && text.size() >= head + 4 + 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
            break;
    }
    request_ = text;
    send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    close(c);
}

}  // namespace vs::test
