/*
 * Answers HTTP clients from a queue of canned byte strings, on one background thread. The
 * constructor has the socket listening before it starts the thread, run() takes one connection at
 * a time, and serve() pairs each request head it reads with the next queued answer. The mutex
 * guards the answers, the request log and the stop flag, which the test's thread and the server's
 * thread share. A pipe wakes the waiting thread when the destructor wants it to end.
 */
#include "scripted_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace vs::test {

namespace {

bool send_all(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r <= 0) {
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Waits for fd or the wake pipe; false when woken to stop.
bool wait_readable(int fd, int wake)
{
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    // A failed poll, such as one interrupted by a signal, is simply tried again.
    while (::poll(p, 2, -1) < 0) {
    }
    // The wake pipe wins even when fd is readable too.
    return !p[1].revents;
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer(const std::string& ip, int port)
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t len = sizeof a;
    if (listen_ < 0 || ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::inet_pton(AF_INET, ip.c_str(), &a.sin_addr) != 1 ||
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listen_, 4) != 0 ||
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
        throw std::runtime_error("scripted http server: cannot listen on " + ip);
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    {
        std::lock_guard<std::mutex> lk(mu_);
        stop_ = true;
    }
    // Nobody reads this byte, so the pipe stays readable and ends the wait in serve() as well as
    // the one in run().
    char c = 1;
    (void)!::write(wake_[1], &c, 1);
    thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void ScriptedHttpServer::script(std::vector<Answer> answers)
{
    std::lock_guard<std::mutex> lk(mu_);
    // Replaces any answers not yet used; the request log is kept.
    answers_ = std::move(answers);
}

std::vector<std::string> ScriptedHttpServer::requests() const
{
    std::lock_guard<std::mutex> lk(mu_);
    return requests_;
}

std::string ScriptedHttpServer::with_length(const std::string& body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json;charset=UTF-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::string ScriptedHttpServer::chunked(const std::string& body, size_t chunk)
{
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
    // chunk must be above zero, since it is the step of the loop. "hello" in chunks of 2 becomes
    // pieces of 2, 2 and 1 bytes, and the zero chunk then ends the body.
    for (size_t at = 0; at < body.size(); at += chunk) {
        std::string piece = body.substr(at, chunk);
        char size[32];
        snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

std::string ScriptedHttpServer::until_close(const std::string& body)
{
    // An Answer carrying this needs close_after; otherwise serve() waits for another request and
    // the client sees no end of the body.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + body;
}

void ScriptedHttpServer::run()
{
    while (wait_readable(listen_, wake_[0])) {
        int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            serve(fd);
            ::close(fd);
        }
    }
}

void ScriptedHttpServer::serve(int fd)
{
    std::string in;
    char buf[4096];
    for (;;) {
        size_t head_end;
        while ((head_end = in.find("\r\n\r\n")) == std::string::npos) {
            if (!wait_readable(fd, wake_[0])) {
                return;
            }
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) {
                return;
            }
            in.append(buf, static_cast<size_t>(n));
        }
        Answer answer;
        {
            std::lock_guard<std::mutex> lk(mu_);
            // Logged before the queue is looked at, so a request that gets no answer still shows
            // in requests().
            requests_.push_back(in.substr(0, head_end + 4));
            if (answers_.empty() || stop_) {
                return;
            }
            answer = answers_.front();
            answers_.erase(answers_.begin());
        }
        in.erase(0, head_end + 4);
        size_t from = 0;
        std::vector<size_t> cuts = answer.cuts;
        // The end of the bytes serves as the last cut. With 10 bytes and cuts 4, 2 and 12, the
        // pieces are 0-4 and 4-10: 2 lies behind what was sent and 12 past the end, so both are
        // skipped.
        cuts.push_back(answer.bytes.size());
        for (size_t cut : cuts) {
            if (cut < from || cut > answer.bytes.size()) {
                continue;
            }
            if (from > 0) {
                // The fake's own pacing: each piece leaves in a write of its own.
                std::this_thread::sleep_for(std::chrono::milliseconds(answer.pause_ms));
            }
            if (!send_all(fd, answer.bytes.data() + from, cut - from)) {
                return;
            }
            from = cut;
        }
        if (answer.close_after) {
            return;
        }
    }
}

}  // namespace vs::test
