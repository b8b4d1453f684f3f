// Takes away the process's room for new file descriptors for as long as it lives, so a
// test can show what code does when it cannot get a socket, a pipe or a thread's event
// loop: the soft limit goes down to the lowest free descriptor number plus `spare`, and
// back up when the object goes.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

namespace vs::test {

class DescriptorLimit {
public:
    explicit DescriptorLimit(int spare = 0) {
        ok_ = getrlimit(RLIMIT_NOFILE, &saved_) == 0;
        const int lowest = dup(STDIN_FILENO);
        if (lowest >= 0)
            close(lowest);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(lowest + spare);
        ok_ = ok_ && lowest >= 0 && setrlimit(RLIMIT_NOFILE, &tight) == 0;
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &saved_); }
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;

    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    bool ok_ = false;
};

}  // namespace vs::test
