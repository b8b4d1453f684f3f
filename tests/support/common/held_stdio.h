// The process's standard input held open with nothing to read and its standard output
// caught, while the object lives: for code that must touch neither, whatever its peers
// say. A read of the input waits until release_input(); the output is kept in a pipe
// that never blocks its writer. Restore it before asserting: the test's own messages go
// to the standard output.
#pragma once

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <string>

namespace vs::test {

class HeldStdio {
public:
    HeldStdio()
    {
        if (pipe2(input_, O_CLOEXEC) != 0 || pipe2(output_, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        fflush(stdout);
        savedIn_ = dup(STDIN_FILENO);
        savedOut_ = dup(STDOUT_FILENO);
        held_ = savedIn_ >= 0 && savedOut_ >= 0 && dup2(input_[0], STDIN_FILENO) >= 0 &&
                dup2(output_[1], STDOUT_FILENO) >= 0;
    }
    ~HeldStdio()
    {
        restore();
        close_fd(output_[0]);
    }
    HeldStdio(const HeldStdio &) = delete;
    HeldStdio &operator=(const HeldStdio &) = delete;

    // false when the streams could not be swapped.
    bool held() const { return held_; }
    // A read of the input sees its end from now on.
    void release_input() { close_fd(input_[1]); }
    // Puts the process's own streams back; what was written meanwhile stays readable.
    void restore()
    {
        release_input();
        if (savedIn_ >= 0)
            dup2(savedIn_, STDIN_FILENO);
        if (savedOut_ >= 0)
            dup2(savedOut_, STDOUT_FILENO);
        close_fd(savedIn_);
        close_fd(savedOut_);
        close_fd(input_[0]);
        close_fd(output_[1]);
    }
    // What was written to the standard output so far.
    std::string output()
    {
        char buf[4096];
        ssize_t n;
        while (output_[0] >= 0 && (n = read(output_[0], buf, sizeof(buf))) > 0)
            written_.append(buf, (size_t)n);
        return written_;
    }

private:
    static void close_fd(int &fd)
    {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }

    int input_[2] = {-1, -1};
    int output_[2] = {-1, -1};
    int savedIn_ = -1;
    int savedOut_ = -1;
    bool held_ = false;
    std::string written_;
};

}  // namespace vs::test
