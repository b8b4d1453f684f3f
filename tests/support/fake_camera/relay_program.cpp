// The camera's RTSP port in front of a real RTSP server, as a process of its own (see
// command_relay.h): it carries every connection on to the server, and asks its parent, over
// the control socket, for the answer to each request that only a camera answers.
//
// Usage: relay_program <address> <port> <server address> <server port> <parameters 0|1> <control fd>
//
// Control lines, this program to its parent: "PORT <n>" once it listens (0: it cannot);
// "ASK <id> <method> <body length>" and the body, for each command (CMD) and, with
// parameters 1, each playback parameter request that carries a text. The parent answers
// "ANSWER <id> <length>" and the answer (length 0: no answer at all), and may send "CUT"
// (close every connection). The program ends when its parent closes the control socket.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "relay_control.h"

namespace {

// Beyond this many bytes waiting for a slow client, the server is not read.
constexpr size_t kBacklogLimit = 4u << 20;

int listen_on(const char* address, int* port)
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
    if (inet_pton(AF_INET, address, &sa.sin_addr) != 1 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        listen(fd, 64) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(sa.sin_port);
    return fd;
}

int connect_to(const char* address, int port)
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address, &sa.sin_addr) != 1 || connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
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

// One client's connection and the one to the server it is carried on.
struct Pair {
    unsigned id = 0;
    int client = -1, server = -1;
    std::string fromClient, fromServer;  // bytes read, not yet whole messages
    std::string toClient, toServer;      // whole messages waiting to be written
    // The request whose answer the parent is asked for: the client's later requests wait
    // behind it, as behind a camera that answers one request at a time.
    bool asking = false;
    bool command = false;
    std::string cseq;
    ~Pair()
    {
        for (int fd : {client, server})
            if (fd >= 0)
                close(fd);
    }
};

class Relay {
public:
    Relay(const char* upstreamAddress, int upstreamPort, bool parameters, int control)
        : upstreamAddress_(upstreamAddress), upstreamPort_(upstreamPort), parameters_(parameters), control_(control)
    {
    }

    int run(int listenFd)
    {
        listen_ = listenFd;
        std::vector<pollfd> fds;
        for (;;) {
            fds.assign({{control_, POLLIN, 0}, {listen_, POLLIN, 0}});
            for (const auto& p : pairs_) {
                const bool clientBehind = p->toClient.size() > kBacklogLimit;
                fds.push_back({p->client, static_cast<short>(POLLIN | (p->toClient.empty() ? 0 : POLLOUT)), 0});
                fds.push_back({p->server, static_cast<short>((clientBehind ? 0 : POLLIN) | (p->toServer.empty() ? 0 : POLLOUT)), 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0)
                continue;
            if (fds[0].revents) {
                if (!read_control())
                    return 0;  // the parent is gone
                continue;      // a cut or an answer changes the pairs: poll again
            }
            if (fds[1].revents & POLLIN)
                take_client();
            serve(fds);
        }
    }

private:
    void take_client()
    {
        int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        auto pair = std::make_unique<Pair>();
        pair->id = ++lastId_;
        pair->client = client;
        pair->server = connect_to(upstreamAddress_, upstreamPort_);
        if (pair->server < 0)
            return;  // the camera's port answers, its service does not: the client sees a close
        pairs_.push_back(std::move(pair));
    }

    void serve(const std::vector<pollfd>& fds)
    {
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
                        ended = !relay_messages(p, side == 0);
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

    // Hands on the whole messages read so far from the client (or the server) of pair;
    // false when the parent can no longer be asked.
    bool relay_messages(Pair& pair, bool from_client)
    {
        std::string& in = from_client ? pair.fromClient : pair.fromServer;
        size_t n;
        while (!(from_client && pair.asking) && (n = message_length(in)) > 0) {
            const std::string message = in.substr(0, n);
            in.erase(0, n);
            if (!from_client) {
                pair.toClient += message;
                continue;
            }
            const size_t headEnd = message.find("\r\n\r\n");
            const std::string method = message[0] == '$' ? "" : message.substr(0, message.find(' '));
            const std::string body = method.empty() ? "" : message.substr(headEnd + 4);
            const bool command = method == "CMD";
            const bool parameter =
                parameters_ && ((method == "GET_PARAMETER" && !body.empty()) || method == "SET_PARAMETER");
            if (!command && !parameter) {
                pair.toServer += message;
                continue;
            }
            pair.asking = true;
            pair.command = command;
            pair.cseq = header_value(message.substr(0, headEnd + 2), "CSeq");
            if (!vs::test::send_all(control_, "ASK " + std::to_string(pair.id) + " " + method + " " +
                                         std::to_string(body.size()) + "\n" + body))
                return false;
        }
        return true;
    }

    // One control line from the parent and what follows it; false when the parent is gone.
    bool read_control()
    {
        char buf[65536];
        ssize_t n = read(control_, buf, sizeof buf);
        if (n <= 0)
            return n < 0 && errno == EINTR;
        control_in_.append(buf, static_cast<size_t>(n));
        for (;;) {
            const size_t eol = control_in_.find('\n');
            if (eol == std::string::npos)
                return true;
            const std::string line = control_in_.substr(0, eol);
            if (line == "CUT") {
                pairs_.clear();
                control_in_.erase(0, eol + 1);
                continue;
            }
            unsigned id = 0;
            size_t length = 0;
            if (sscanf(line.c_str(), "ANSWER %u %zu", &id, &length) != 2)
                return false;
            if (control_in_.size() < eol + 1 + length)
                return true;  // the rest of the answer is still on its way
            const std::string answer = control_in_.substr(eol + 1, length);
            control_in_.erase(0, eol + 1 + length);
            answered(id, answer);
        }
    }

    void answered(unsigned id, const std::string& answer)
    {
        for (auto& p : pairs_) {
            if (p->id != id || !p->asking)
                continue;
            p->asking = false;
            if (!answer.empty())  // empty: a camera that does not answer
                p->toClient += "RTSP/1.0 200 OK\r\nCSeq: " + p->cseq + "\r\n" +
                               (p->command ? "Content-Type: TEXT/VXP\r\n" : "") +
                               "Content-Length: " + std::to_string(answer.size()) + "\r\n\r\n" + answer;
            relay_messages(*p, true);  // the requests that waited behind it
            return;
        }
    }

    const char* upstreamAddress_;
    int upstreamPort_;
    bool parameters_;
    int control_;
    int listen_ = -1;
    unsigned lastId_ = 0;
    std::string control_in_;
    std::vector<std::unique_ptr<Pair>> pairs_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 7)
        return 2;
    const int control = atoi(argv[6]);
    int port = atoi(argv[2]);
    const int listenFd = listen_on(argv[1], &port);
    if (!vs::test::send_all(control, "PORT " + std::to_string(listenFd < 0 ? 0 : port) + "\n") || listenFd < 0)
        return 1;
    return Relay(argv[3], atoi(argv[4]), argv[5][0] == '1', control).run(listenFd);
}
