/*
 * Plays a TCP peer on a background thread: the constructor binds and listens, and run() accepts
 * one connection and moves its bytes into a buffer that the wait calls copy out. The test's thread
 * steers run() through atomic flags, which the loop looks at between polls of 10 ms. The buffer
 * and the closed mark change under one mutex, with a notify after each change.
 */
#include "talk_face.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace vs::test {

TalkFace::TalkFace(bool reading, const std::string& ip, int port) : ip_(ip), reading_(reading)
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof sa;
    int on = 1;
    if (listen_ >= 0)
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // With port 0 the kernel picks a free port, so getsockname must read the real one back into
    // sa. A failure leaves port() at 0 and no thread running.
    if (listen_ < 0 || ::inet_pton(AF_INET, ip.c_str(), &sa.sin_addr) != 1 || ::bind(listen_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        ::listen(listen_, 4) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        return;
    }
    port_ = ntohs(sa.sin_port);
    thread_ = std::thread([this] { run(); });
}

TalkFace::~TalkFace()
{
    stop_ = true;
    if (thread_.joinable()) {
        // run() uses both descriptors, so they are closed after it has ended.
        thread_.join();
    }
    if (conn_ >= 0) {
        ::close(conn_);
    }
    if (listen_ >= 0) {
        ::close(listen_);
    }
}

void TalkFace::resume_reading() { reading_ = true; }

void TalkFace::drop_connection() { drop_ = true; }

void TalkFace::run()
{
    std::vector<uint8_t> buf(65536);
    while (!stop_) {
        if (conn_ < 0) {
            pollfd p = {listen_, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) {
                conn_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            }
            continue;
        }
        if (drop_) {
            linger lg = {1, 0};  // close with a reset
            ::setsockopt(conn_, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
            ::close(conn_.exchange(-2));
            // conn_ is now -2, so the destructor does not close it again. Setting closed_ ends
            // waits that would otherwise run to their timeout.
            std::lock_guard<std::mutex> lk(mu_);
            closed_ = true;
            cv_.notify_all();
            return;
        }
        // After the peer's close the socket stays readable, so without closed_ the loop would spin
        // on recv returning 0.
        if (!reading_ || closed_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        pollfd p = {conn_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) {
            continue;
        }
        ssize_t n = ::recv(conn_, buf.data(), buf.size(), 0);
        std::lock_guard<std::mutex> lk(mu_);
        if (n > 0) {
            bytes_.insert(bytes_.end(), buf.begin(), buf.begin() + n);
        } else {
            closed_ = true;
        }
        cv_.notify_all();
    }
}

// The result may be longer than n, or shorter when the time runs out or the connection closes
// first.
std::vector<uint8_t> TalkFace::wait_bytes(size_t n, int timeout_ms)
{
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] { return bytes_.size() >= n || closed_; });
    return bytes_;
}

std::vector<uint8_t> TalkFace::wait_closed(int timeout_ms)
{
    std::unique_lock<std::mutex> lk(mu_);
    cv_.wait_for(lk, std::chrono::milliseconds(timeout_ms), [&] { return closed_; });
    return bytes_;
}

}  // namespace vs::test
