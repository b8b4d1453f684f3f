/*
 * Spawns the relay program with one end of a socket pair, learns its port from the first line it
 * sends, then answers its requests on a thread. Each request is a line "ASK id method length"
 * followed by the body, and each reply a line "ANSWER id length" followed by the answer. One
 * buffer passes through all reads, since a read may return more than one message. One lock guards
 * the record of requests, another the writes to the socket.
 */
#include "command_relay.h"

#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "relay_control.h"

extern char** environ;

namespace vs::test {

namespace {

// Reads from fd after what is already buffered until have(buffered) holds; false when fd
// ended first.
template <class Have>
bool read_until(int fd, std::string& buffered, Have have)
{
    // The condition is tested before reading, so data already buffered is used without blocking.
    // An interrupted read is retried.
    while (!have(buffered)) {
        char buf[4096];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            return false;
        if (n > 0)
            buffered.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// The next line from fd (without its newline), after what is already buffered.
bool read_line(int fd, std::string& buffered, std::string& line)
{
    if (!read_until(fd, buffered, [](const std::string& b) { return b.find('\n') != std::string::npos; }))
        return false;
    const size_t eol = buffered.find('\n');
    line = buffered.substr(0, eol);
    // What follows the newline stays buffered: after "ASK 7 CMD 5\nhello", the five body bytes are
    // left for read_bytes.
    buffered.erase(0, eol + 1);
    return true;
}

// The next n bytes from fd, after what is already buffered.
bool read_bytes(int fd, std::string& buffered, size_t n, std::string& bytes)
{
    if (!read_until(fd, buffered, [n](const std::string& b) { return b.size() >= n; }))
        return false;
    bytes = buffered.substr(0, n);
    buffered.erase(0, n);
    return true;
}

}  // namespace

CommandRelay::CommandRelay(std::shared_ptr<VxpResponder> responder, Options options)
    : responder_(std::move(responder)), opt_(std::move(options))
{
    int pair[2];
    // Close-on-exec keeps the test's end out of the program, which gets its own end as descriptor
    // 3.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return;
    control_ = pair[0];
    // The program is spawned from this thread, so it listens in this thread's namespace.
    constexpr int kProgramControl = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], kProgramControl);
    std::vector<std::string> args = {VS_RELAY_PROGRAM,
                                     opt_.address,
                                     std::to_string(opt_.port),
                                     opt_.upstreamAddress,
                                     std::to_string(opt_.upstreamPort),
                                     opt_.parameterAnswer.empty() ? "0" : "1",
                                     std::to_string(kProgramControl)};
    // The pointers refer to the strings in args, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    const int spawned = posix_spawn(&program_, VS_RELAY_PROGRAM, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With this copy closed, reads on control_ reach their end once the program exits.
    close(pair[1]);
    if (spawned != 0) {
        program_ = -1;
        return;
    }
    std::string buffered, line;
    int port = 0;
    // Without a valid port line no thread starts and port_ stays 0.
    if (read_line(control_, buffered, line) && sscanf(line.c_str(), "PORT %d", &port) == 1 && port > 0) {
        port_ = port;
        // Bytes read past the port line move into the thread, as they may already hold the start
        // of a request.
        thread_ = std::thread([this, rest = std::move(buffered)]() mutable { answer_requests(rest); });
    }
}

CommandRelay::~CommandRelay()
{
    // The order matters: the shutdown wakes a blocked read so the join can finish, and control_ is
    // closed last so its number cannot be reused while the thread still reads it.
    if (control_ >= 0)
        shutdown(control_, SHUT_RDWR);  // the program ends, and so does the answering thread
    if (thread_.joinable())
        thread_.join();
    if (program_ > 0)
        waitpid(program_, nullptr, 0);
    if (control_ >= 0)
        close(control_);
}

std::vector<CommandRelay::Answered> CommandRelay::answered() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return answered_;
}

void CommandRelay::cut()
{
    // Without this lock, "CUT" could land between the pieces of an answer and break the framing.
    std::lock_guard<std::mutex> hold(write_lock_);
    send_all(control_, "CUT\n");
}

void CommandRelay::answer_requests(std::string& buffered)
{
    std::string line, body;
    unsigned id = 0;
    char method[32];
    size_t length = 0;
    // The loop ends at the end of input or at a line that does not parse. The limit of 31
    // characters leaves room for the terminating zero in method.
    while (read_line(control_, buffered, line) &&
           sscanf(line.c_str(), "ASK %u %31s %zu", &id, method, &length) == 3 &&
           read_bytes(control_, buffered, length, body)) {
        {
            // Recorded before the answer is sent, so a client that has its reply also finds the
            // request in answered(). The lock is released before the responder runs.
            std::lock_guard<std::mutex> hold(lock_);
            answered_.push_back({method, body});
        }
        const std::string answer = std::string(method) == "CMD"             ? responder_->answer(body)
                                   : std::string(method) == "SET_PARAMETER" ? "OK"
                                                                             : opt_.parameterAnswer;
        std::lock_guard<std::mutex> hold(write_lock_);
        // The length lets the answer hold newlines: "OK" for request 7 goes out as "ANSWER 7
        // 2\nOK".
        if (!send_all(control_, "ANSWER " + std::to_string(id) + " " + std::to_string(answer.size()) + "\n" + answer))
            return;
    }
}

}  // namespace vs::test
