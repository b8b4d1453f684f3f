/*
 * Forks a child that gives up root for another account and runs a callback there, joined to the
 * test by one pipe in each direction. The parent side sends lines with tell, reads them with hear
 * under a deadline, and collects the exit status with wait. The process id and both pipe ends are
 * -1 while not held, and every method checks this before using them.
 */
#include "other_user.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "event_limit.h"

namespace vs::test {

namespace {

const char kOtherUserName[] = "nobody";
// Where the child finds its two descriptors.
const int kFromTest = 3;
const int kToTest = 4;

// getpwnam_r returns 0 with a null result for an unknown name, so both are checked. On failure the
// outputs stay untouched, which lets callers preset a fallback.
bool look_up(uid_t* uid, gid_t* gid)
{
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (getpwnam_r(kOtherUserName, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return false;
    *uid = found->pw_uid;
    *gid = found->pw_gid;
    return true;
}

// In the child: keeps only the standard streams and the two descriptors, becomes the
// other user (looked up before the fork: the user database may lock) with no
// supplementary groups, and runs fn.
[[noreturn]] void run_child(const std::function<int(int, int)>& fn, int from_test, int to_test, uid_t uid, gid_t gid)
{
    // Copies both descriptors to 5 or above first. If to_test were already 3, putting from_test on
    // 3 directly would overwrite it.
    const int in = fcntl(from_test, F_DUPFD, kToTest + 1);
    const int out = fcntl(to_test, F_DUPFD, kToTest + 1);
    if (in < 0 || out < 0 || dup2(in, kFromTest) < 0 || dup2(out, kToTest) < 0 ||
        close_range(kToTest + 1, ~0U, 0) != 0)
        _exit(120);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Groups and group ids change before the user id, because a process that is no longer root may
    // not change them. Setting the real, effective and saved ids together leaves no root id to
    // return to.
    if (chdir("/") != 0 || setgroups(0, nullptr) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0 || geteuid() != uid)
        _exit(121);
    // _exit skips the exit handlers and stdio buffers inherited from the test, so buffered output
    // is not written twice.
    _exit(fn(kFromTest, kToTest));
}

}  // namespace

bool other_user_available(std::string* why)
{
    uid_t uid;
    gid_t gid;
    std::string reason;
    if (geteuid() != 0)
        reason = "not root";
    else if (!look_up(&uid, &gid))
        reason = std::string("no user \"") + kOtherUserName + "\"";
    else if (uid == 0)
        reason = std::string("\"") + kOtherUserName + "\" is root";
    if (why != nullptr)
        *why = reason;
    return reason.empty();
}

uid_t other_user_uid()
{
    uid_t uid = 65534;
    gid_t gid;
    look_up(&uid, &gid);
    return uid;
}

gid_t other_user_gid()
{
    uid_t uid;
    gid_t gid = 65534;
    look_up(&uid, &gid);
    return gid;
}

OtherUser::OtherUser(std::function<int(int from_test, int to_test)> fn)
{
    const uid_t uid = other_user_uid();
    const gid_t gid = other_user_gid();
    int down[2], up[2];
    // When a pipe fails, pid_ and both ends stay -1: tell then returns false, hear returns an
    // empty string and wait returns -1.
    if (pipe2(down, O_CLOEXEC) != 0)
        return;
    if (pipe2(up, O_CLOEXEC) != 0) {
        close(down[0]);
        close(down[1]);
        return;
    }
    pid_ = fork();
    if (pid_ == 0)
        run_child(fn, down[0], up[1], uid, gid);
    // The parent drops the child's ends. If it kept the write end of up, hear would not see the
    // end of input when the child exits.
    close(down[0]);
    close(up[1]);
    to_child_ = down[1];
    from_child_ = up[0];
    if (pid_ < 0) {
        close(to_child_);
        close(from_child_);
        to_child_ = from_child_ = -1;
    }
}

OtherUser::~OtherUser()
{
    // The kill comes first so that waitpid cannot block on a running child. After a successful
    // wait, pid_ is -1 and neither call is made.
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (to_child_ >= 0)
        close(to_child_);
    if (from_child_ >= 0)
        close(from_child_);
}

bool OtherUser::tell(const std::string& line) { return to_child_ >= 0 && send_line(to_child_, line); }

std::string OtherUser::hear()
{
    if (from_child_ < 0)
        return std::string();
    // One deadline covers the whole line, so a child that sends single bytes slowly cannot extend
    // it.
    const auto end = std::chrono::steady_clock::now() + kEventLimit;
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        struct pollfd p = {from_child_, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
            return std::string();
        // Reads one byte at a time so nothing past the line end is taken: of "a\nb\n", the first
        // call returns "a" and leaves "b\n" in the pipe.
        char c;
        if (read(from_child_, &c, 1) != 1)
            return std::string();
        if (c == '\n')
            return line;
        line += c;
    }
}

int OtherUser::wait()
{
    if (pid_ <= 0)
        return -1;
    int status = 0;
    const bool ended = wait_until([&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended)
        return -1;
    pid_ = -1;
    // A failed setup in run_child shows up here as 120 or 121, next to the callback's own results.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run_as_other_user(const std::function<int()>& fn)
{
    OtherUser child([&fn](int, int) { return fn(); });
    return child.wait();
}

bool send_line(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    // A short write counts as failure; the rest is not sent.
    return write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

std::string read_line(int fd)
{
    std::string line;
    char c;
    // Text that ends without a newline is still returned, unlike in hear. An empty line and the
    // end of input look the same to the caller.
    while (read(fd, &c, 1) == 1 && c != '\n')
        line += c;
    return line;
}

}  // namespace vs::test
