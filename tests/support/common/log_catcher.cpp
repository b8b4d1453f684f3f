#include "log_catcher.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "event_limit.h"
#include "vs_debug_viewer.h"

namespace vs::test {

LogCatcher::LogCatcher(const std::string& prefix) : viewers_(prefix + "-" + std::to_string(getpid()) + "/")
{
    fd_ = viewers_.open(VS_DEBUG_VIEWER_NAME);
    if (fd_ >= 0) {
        reader_ = std::thread([this] { drain(); });
    }
}

LogCatcher::~LogCatcher()
{
    stop_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
}

std::vector<std::string> LogCatcher::lines() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return lines_;
}

bool LogCatcher::wait_contains(const std::string& text) const
{
    const auto end = std::chrono::steady_clock::now() + kEventLimit;
    // Each look goes through the lines that came since the last one only.
    for (size_t from = 0;;) {
        {
            std::lock_guard<std::mutex> lk(lock_);
            for (; from < lines_.size(); ++from) {
                if (lines_[from].find(text) != std::string::npos) {
                    return true;
                }
            }
        }
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool LogCatcher::any_contains(const std::string& text) const { return count_containing(text) > 0; }

// Looked through in place: a copy of every line at each look would keep the reader from
// draining the socket while a long test polls, and the logging side drops lines it cannot
// hand over in time.
size_t LogCatcher::count_containing(const std::string& text) const
{
    std::lock_guard<std::mutex> lk(lock_);
    size_t n = 0;
    for (const auto& l : lines_) {
        if (l.find(text) != std::string::npos) {
            ++n;
        }
    }
    return n;
}

void LogCatcher::drain()
{
    std::vector<char> buf(70000);
    while (!stop_) {
        pollfd p = {fd_, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) {
            continue;
        }
        ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
        if (n > 0) {
            std::lock_guard<std::mutex> lk(lock_);
            lines_.emplace_back(buf.data(), strnlen(buf.data(), static_cast<size_t>(n)));
        }
    }
}

}  // namespace vs::test
