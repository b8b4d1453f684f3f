#include "gst_rtsp_server.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vs_test {

GstRtspServer::GstRtspServer(const char *mode, int session_timeout)
{
    int in[2], out[2];
    if (pipe(in) != 0)
        return;
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        return;
    }
    std::string timeout = std::to_string(session_timeout);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        close(in[1]);
        close(out[0]);
        execl("/usr/bin/python3", "python3", VS_GST_RTSP_SERVER_SCRIPT, mode, timeout.c_str(), (char *)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    std::string line;
    struct pollfd pfd = {out[0], POLLIN, 0};
    while (poll(&pfd, 1, 20000) > 0) {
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

std::string GstRtspServer::url(const std::string &path) const
{
    return "rtsp://127.0.0.1:" + std::to_string(port_) + path;
}

void GstRtspServer::freeze()
{
    if (pid_ > 0)
        kill(pid_, SIGSTOP);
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
