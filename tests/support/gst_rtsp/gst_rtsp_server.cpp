/*
 * Starts a Python RTSP server as a child process and learns its port from one line of the child's
 * standard output. The write end of the child's standard input stays open until the destructor
 * closes it.
 */
#include "gst_rtsp_server.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace vs::test {

GstRtspServer::GstRtspServer(const char* mode)
{
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        // The child drops its copy of the write end, or its standard input would never reach end
        // of file.
        close(in[1]);
        close(out[0]);
        execl("/usr/bin/python3", "python3", VS_GST_RTSP_SERVER_SCRIPT, mode, (char*)nullptr);
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    // The script prints "PORT <n>" once it listens.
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
        close(stdin_);  // the script ends when its standard input closes
    if (pid_ > 0) {
        // Gives the child 50 polls of 20 ms, about one second, before it is killed.
        for (int i = 0; i < 50; i++) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_)
                return;
            usleep(20000);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

}  // namespace vs::test
