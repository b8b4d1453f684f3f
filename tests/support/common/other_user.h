// A second, unprivileged user of the machine ("nobody"), for tests of what another local
// user can reach: code runs as that user in a child process of the test, which holds none
// of the test's descriptors. No account is made or left behind. Becoming another user
// needs root; tests call VS_REQUIRE_OTHER_USER() to skip otherwise.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace vs::test {

// True when the test may run code as the other user; otherwise *why says why not.
bool other_user_available(std::string* why = nullptr);

#define VS_REQUIRE_OTHER_USER()                                          \
    do {                                                                 \
        std::string vs_other_user_why_;                                  \
        if (!::vs::test::other_user_available(&vs_other_user_why_))      \
            GTEST_SKIP() << "needs a second user: " << vs_other_user_why_; \
    } while (0)

uid_t other_user_uid();
gid_t other_user_gid();

// A process of the other user that talks to the test in lines of text.
class OtherUser {
public:
    // Starts fn in the child: it reads the test's lines from from_test and writes its own to
    // to_test; its result is the child's exit status.
    explicit OtherUser(std::function<int(int from_test, int to_test)> fn);
    // Ends the child when it still runs.
    ~OtherUser();
    OtherUser(const OtherUser&) = delete;
    OtherUser& operator=(const OtherUser&) = delete;

    // Sends one line (a line end is added).
    bool tell(const std::string& line);
    // The child's next line without its line end; "" when it ended or the event limit passed.
    std::string hear();
    // The child's exit status once it ended; -1 when it did not end within the event limit
    // or was killed.
    int wait();

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string heard_;
};

// Runs fn as the other user in a child process and returns its exit status (-1 when the
// child could not be started or did not end normally).
int run_as_other_user(const std::function<int()>& fn);

// Line helpers for the child's side of an OtherUser.
bool send_line(int fd, const std::string& line);
// The next line from fd without its line end; "" at its end.
std::string read_line(int fd);

}  // namespace vs::test
