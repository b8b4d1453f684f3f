#include "gst_rtsp_server.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "event_limit.h"

namespace vs_test {

GstRtspServer::GstRtspServer(const char *mode, int session_timeout)
    : GstRtspServer(Options{mode, session_timeout, "127.0.0.1", 0, {}, 0, 1280, 720, {}})
{
}

GstRtspServer::GstRtspServer(const Options &options) : address_(options.address)
{
    std::vector<std::string> args = {"python3", VS_GST_RTSP_SERVER_SCRIPT, options.mode,
                                     std::to_string(options.session_timeout), "--address", options.address,
                                     "--port", std::to_string(options.port), "--key-interval",
                                     std::to_string(options.key_interval), "--main-size",
                                     std::to_string(options.main_width) + "x" + std::to_string(options.main_height)};
    char request_log[] = "/tmp/vs-gst-rtsp-requests-XXXXXX";
    const int log_fd = mkstemp(request_log);
    if (log_fd >= 0) {
        close(log_fd);
        request_log_ = request_log;
        args.push_back("--request-log");
        args.push_back(request_log_);
    }
    if (options.udp_only)
        args.push_back("--udp-only");
    for (const auto &clip : options.audio_clips) {
        args.push_back("--audio-clip");
        args.push_back(clip.first);
        args.push_back(clip.second);
    }
    for (const auto &clip : options.clips) {
        args.push_back("--clip");
        args.push_back(clip.first);
        args.push_back(clip.second);
    }
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int in[2], out[2];
    if (pipe(in) != 0)
        return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        // The server stands in for a device with a processor of its own. On a machine loaded
        // with the programs under test it shares theirs, and a stream whose pictures stop for
        // 6 s is ended by the SDK. Where the priority may not be raised (not root) it stays.
        setpriority(PRIO_PROCESS, 0, -20);
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execv("/usr/bin/python3", argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    std::string line;
    struct pollfd pfd = {out[0], POLLIN, 0};
    // Python and GStreamer take long to start on a loaded machine; a server that cannot
    // start at all ends its output at once.
    while (poll(&pfd, 1, vs::test::kEventLimitMs) > 0) {
        char c;
        if (read(out[0], &c, 1) != 1 || c == '\n')
            break;
        line += c;
    }
    close(out[0]);
    if (line.rfind("PORT ", 0) == 0)
        port_ = atoi(line.c_str() + 5);
}

GstRtspServer::~GstRtspServer()
{
    if (!request_log_.empty())
        unlink(request_log_.c_str());
    if (stdin_ >= 0)
        close(stdin_);
    if (pid_ <= 0)
        return;
    kill(pid_, SIGCONT);
    // Give it a moment to stop on its own, then make sure.
    for (int i = 0; i < 50; i++) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_)
            return;
        usleep(20000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::vector<std::string> GstRtspServer::requests(const std::string &mount) const
{
    const std::string base = url("");
    std::vector<std::string> found;
    std::ifstream log(request_log_);
    std::string line;
    // A line still being written has no end yet and is left for the next call.
    while (std::getline(log, line) && !log.eof()) {
        const size_t space = line.find(' ');
        if (space == std::string::npos || line.compare(space + 1, base.size(), base) != 0)
            continue;
        const std::string path = line.substr(space + 1 + base.size());
        if (path == mount || path.rfind(mount + "/", 0) == 0)
            found.push_back(line.substr(0, space + 1) + path);
    }
    return found;
}

std::string GstRtspServer::url(const std::string &path) const
{
    return "rtsp://" + address_ + ":" + std::to_string(port_) + path;
}

void GstRtspServer::freeze()
{
    if (pid_ <= 0 || kill(pid_, SIGSTOP) != 0)
        return;
    // The signal only asks: wait until the server really stands still.
    int status = 0;
    pid_t r;
    while ((r = waitpid(pid_, &status, WUNTRACED)) < 0 && errno == EINTR) {
    }
    if (r == pid_ && !WIFSTOPPED(status))
        pid_ = -1;  // it had ended: reaped now
}

void GstRtspServer::thaw()
{
    if (pid_ > 0)
        kill(pid_, SIGCONT);
}

void GstRtspServer::kill_now()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

}  // namespace vs_test
