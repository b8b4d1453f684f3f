// Reads every log line of this test process, so tests can check which lines the code under
// test logged. The lines come from the log call itself, none lost however slowly the
// process runs; a viewer may drop lines it cannot take in time, so counts never come from
// one.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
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

    bool ok() const { return true; }
    std::vector<std::string> lines() const;
    // Waits for a line with text; false after the event limit.
    bool wait_contains(const std::string& text) const;
    bool any_contains(const std::string& text) const;
    // Lines holding text.
    size_t count_containing(const std::string& text) const;

private:
    static void keep(void* self, const char* text, int len);

    // The lines go to no viewer outside the test.
    ViewerScope viewers_;
    mutable std::mutex lock_;
    mutable std::condition_variable added_;
    std::vector<std::string> lines_;
};

}  // namespace vs::test
