#include "command_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vs::test {

namespace {

// Beyond this many bytes waiting for a slow client, the server is not read.
constexpr size_t kBacklogLimit = 4u << 20;

int listen_on(const std::string& address, int* port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(*port));
    socklen_t len = sizeof sa;
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
        bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 64) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(sa.sin_port);
    return fd;
}

int connect_to(const std::string& address, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1 ||
        connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Length of the whole message at the start of bytes (an interleaved frame, or a request or
// reply with its body); 0 while incomplete.
size_t message_length(const std::string& bytes)
{
    if (bytes.empty())
        return 0;
    if (bytes[0] == '$') {
        if (bytes.size() < 4)
            return 0;
        size_t n = 4 + (static_cast<size_t>(static_cast<uint8_t>(bytes[2])) << 8) + static_cast<uint8_t>(bytes[3]);
        return bytes.size() >= n ? n : 0;
    }
    size_t end = bytes.find("\r\n\r\n");
    if (end == std::string::npos)
        return 0;
    size_t body = 0;
    for (size_t at = bytes.find("\r\n"); at != std::string::npos && at < end; at = bytes.find("\r\n", at + 2))
        if (strncasecmp(bytes.c_str() + at + 2, "Content-Length:", 15) == 0)
            body = strtoul(bytes.c_str() + at + 17, nullptr, 10);
    size_t n = end + 4 + body;
    return bytes.size() >= n ? n : 0;
}

std::string header_value(const std::string& head, const char* name)
{
    const size_t len = strlen(name);
    for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
        if (strncasecmp(head.c_str() + at + 2, name, len) == 0 && head[at + 2 + len] == ':') {
            size_t from = head.find_first_not_of(' ', at + 3 + len);
            return head.substr(from, head.find("\r\n", from) - from);
        }
    }
    return "";
}

}  // namespace

// One client's connection and the one to the server it is carried on.
struct CommandRelay::Pair {
    int client = -1, server = -1;
    std::string fromClient, fromServer;  // bytes read, not yet whole messages
    std::string toClient, toServer;      // whole messages waiting to be written
    ~Pair()
    {
        for (int fd : {client, server})
            if (fd >= 0)
                close(fd);
    }
};

CommandRelay::CommandRelay(std::shared_ptr<VxpResponder> responder, Options options)
    : responder_(std::move(responder)), opt_(std::move(options))
{
    port_ = opt_.port;
    listen_fd_ = listen_on(opt_.address, &port_);
    if (listen_fd_ < 0 || pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        port_ = 0;
        return;
    }
    thread_ = std::thread([this] { run(); });
}

CommandRelay::~CommandRelay()
{
    stop_ = true;
    if (wake_[1] >= 0 && write(wake_[1], "x", 1) < 0) {
        // The thread still sees stop_ at its next wake-up.
    }
    if (thread_.joinable())
        thread_.join();
    pairs_.clear();
    for (int fd : {listen_fd_, wake_[0], wake_[1]})
        if (fd >= 0)
            close(fd);
}

std::vector<CommandRelay::Answered> CommandRelay::answered() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return answered_;
}

void CommandRelay::cut()
{
    cut_ = true;
    if (write(wake_[1], "x", 1) < 0) {
        // A wake-up already pending does as well.
    }
}

void CommandRelay::take_client()
{
    int client = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0)
        return;
    auto pair = std::make_unique<Pair>();
    pair->client = client;
    pair->server = connect_to(opt_.upstreamAddress, opt_.upstreamPort);
    if (pair->server < 0)
        return;  // the camera's port answers, its service does not: the client sees a close
    connections_++;
    pairs_.push_back(std::move(pair));
}

void CommandRelay::relay_messages(Pair& pair, bool from_client)
{
    std::string& in = from_client ? pair.fromClient : pair.fromServer;
    for (size_t n; (n = message_length(in)) > 0; in.erase(0, n)) {
        const std::string message = in.substr(0, n);
        if (!from_client) {
            pair.toClient += message;
            continue;
        }
        const size_t headEnd = message.find("\r\n\r\n");
        const std::string method = message[0] == '$' ? "" : message.substr(0, message.find(' '));
        const std::string body = method.empty() ? "" : message.substr(headEnd + 4);
        const bool command = method == "CMD";
        const bool parameter = !opt_.parameterAnswer.empty() &&
                               ((method == "GET_PARAMETER" && !body.empty()) || method == "SET_PARAMETER");
        if (!command && !parameter) {
            pair.toServer += message;
            continue;
        }
        {
            std::lock_guard<std::mutex> hold(lock_);
            answered_.push_back({method, body});
        }
        std::string answer = command ? responder_->answer(body) : method == "SET_PARAMETER" ? "OK" : opt_.parameterAnswer;
        if (answer.empty())
            continue;  // a camera that does not answer
        pair.toClient += "RTSP/1.0 200 OK\r\nCSeq: " + header_value(message.substr(0, headEnd + 2), "CSeq") +
                         "\r\n" + (command ? "Content-Type: TEXT/VXP\r\n" : "") +
                         "Content-Length: " + std::to_string(answer.size()) + "\r\n\r\n" + answer;
    }
}

void CommandRelay::run()
{
    std::vector<pollfd> fds;
    while (!stop_) {
        if (cut_.exchange(false))
            pairs_.clear();
        fds.assign({{wake_[0], POLLIN, 0}, {listen_fd_, POLLIN, 0}});
        for (const auto& p : pairs_) {
            const bool clientBehind = p->toClient.size() > kBacklogLimit;
            fds.push_back({p->client, static_cast<short>(POLLIN | (p->toClient.empty() ? 0 : POLLOUT)), 0});
            fds.push_back({p->server, static_cast<short>((clientBehind ? 0 : POLLIN) | (p->toServer.empty() ? 0 : POLLOUT)), 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0)
            continue;
        if (fds[0].revents) {
            char drained[64];
            while (read(wake_[0], drained, sizeof drained) > 0) {
            }
            continue;  // a cut or the end: looked at first
        }
        if (fds[1].revents & POLLIN)
            take_client();
        for (size_t i = 0; i < pairs_.size() && 2 + 2 * i + 1 < fds.size(); i++) {
            Pair& p = *pairs_[i];
            bool ended = false;
            for (int side = 0; side < 2 && !ended; side++) {
                const pollfd& f = fds[2 + 2 * i + side];
                const int fd = side == 0 ? p.client : p.server;
                std::string& out = side == 0 ? p.toClient : p.toServer;
                if (f.revents & POLLOUT) {
                    ssize_t w = ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
                    if (w > 0)
                        out.erase(0, static_cast<size_t>(w));
                    else if (w < 0 && errno != EAGAIN)
                        ended = true;
                }
                if (f.revents & (POLLIN | POLLHUP | POLLERR)) {
                    char buf[65536];
                    ssize_t n = recv(fd, buf, sizeof buf, 0);
                    if (n <= 0 && !(n < 0 && errno == EAGAIN)) {
                        ended = true;
                        continue;
                    }
                    if (n > 0) {
                        (side == 0 ? p.fromClient : p.fromServer).append(buf, static_cast<size_t>(n));
                        relay_messages(p, side == 0);
                    }
                }
            }
            if (ended) {
                // Either side's end ends both, as one connection to a camera.
                pairs_.erase(pairs_.begin() + static_cast<long>(i));
                break;  // the poll set no longer matches: poll again
            }
        }
    }
}

}  // namespace vs::test
