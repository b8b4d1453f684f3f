// Plays the debug viewer for this test process and keeps every log line it is sent, so
// tests can check which lines the code under test logged.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "viewer_scope.h"

namespace vs::test {

class LogCatcher {
public:
    // prefix: names the test program; the process id is added to keep the scope private.
    explicit LogCatcher(const std::string& prefix);
    ~LogCatcher();
    LogCatcher(const LogCatcher&) = delete;
    LogCatcher& operator=(const LogCatcher&) = delete;

    bool ok() const { return fd_ >= 0; }
    std::vector<std::string> lines() const;
    // Waits for a line with text (lines arrive on the reader thread); false after the
    // event limit.
    bool wait_contains(const std::string& text) const;
    bool any_contains(const std::string& text) const;
    // Lines holding text.
    size_t count_containing(const std::string& text) const;

private:
    void drain();

    ViewerScope viewers_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
    mutable std::mutex lock_;
    std::vector<std::string> lines_;
};

}  // namespace vs::test
