/*
 * Stores each line handed over by the debug log's reader hook in a vector under one mutex, so test
 * threads can copy, search or wait for lines while others log. The constructor registers the
 * static keep with the object as its context, and the destructor clears the hook.
 */
#include "log_catcher.h"

#include <unistd.h>

#include "debug_log.h"
#include "event_limit.h"

namespace vs::test {

LogCatcher::LogCatcher(const std::string& prefix) : viewers_(prefix + "-" + std::to_string(getpid()) + "/")
{
    debug_log_set_reader(&LogCatcher::keep, this);
}

LogCatcher::~LogCatcher() { debug_log_set_reader(nullptr, nullptr); }

void LogCatcher::keep(void* self, const char* text, int len)
{
    auto* catcher = static_cast<LogCatcher*>(self);
    {
        std::lock_guard<std::mutex> hold(catcher->lock_);
        catcher->lines_.emplace_back(text, static_cast<size_t>(len));
    }
    // Notifies after the lock is released, so a woken waiter can take it at once.
    catcher->added_.notify_all();
}

std::vector<std::string> LogCatcher::lines() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
}

bool LogCatcher::wait_contains(const std::string& text) const
{
    std::unique_lock<std::mutex> hold(lock_);
    // Kept across wakeups so no line is searched twice: after five misses, the next wakeup starts
    // at index 5. This holds because lines are only appended.
    size_t seen = 0;
    return added_.wait_for(hold, kEventLimit, [&] {
        for (; seen < lines_.size(); ++seen) {
            if (lines_[seen].find(text) != std::string::npos)
                return true;
        }
        return false;
    });
}

bool LogCatcher::any_contains(const std::string& text) const { return count_containing(text) > 0; }

size_t LogCatcher::count_containing(const std::string& text) const
{
    std::lock_guard<std::mutex> hold(lock_);
    size_t n = 0;
    for (const auto& l : lines_) {
        if (l.find(text) != std::string::npos)
            ++n;
    }
    return n;
}

}  // namespace vs::test
