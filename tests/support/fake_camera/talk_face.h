// The talk-back face of the fake camera: a TCP listener on a free loopback port (or on the
// camera's own 8004 at an address of the test's network namespace) that accepts one
// connection and keeps every byte it reads, so tests compare what arrived with what was sent. It can hold off reading (a stalled camera, whose buffers
// fill) and can drop the connection (a camera that went away).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "event_limit.h"

namespace vs::test {

class TalkFace {
public:
    static constexpr int kPort = 8004;

    // reading: false keeps the accepted connection unread until resume_reading(). ip and
    // port: where to listen (port 0: a free one).
    explicit TalkFace(bool reading = true, const std::string& ip = "127.0.0.1", int port = 0);
    ~TalkFace();
    TalkFace(const TalkFace&) = delete;
    TalkFace& operator=(const TalkFace&) = delete;

    int port() const { return port_; }
    const char* ip() const { return ip_.c_str(); }

    void resume_reading();
    // Closes the accepted connection with a reset, as a camera that went away.
    void drop_connection();
    // Waits up to timeout_ms until at least n bytes arrived; returns what arrived.
    std::vector<uint8_t> wait_bytes(size_t n, int timeout_ms = kEventLimitMs);
    // Waits up to timeout_ms until the client closed; returns everything read.
    std::vector<uint8_t> wait_closed(int timeout_ms = kEventLimitMs);
    bool accepted() const { return conn_ >= 0; }

private:
    void run();

    std::string ip_;
    int listen_ = -1;
    std::atomic<int> conn_{-1};
    int port_ = 0;
    std::atomic<bool> reading_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> drop_{false};
    bool closed_ = false;
    std::mutex mu_;
    std::condition_variable cv_;
    std::vector<uint8_t> bytes_;
    std::thread thread_;
};

}  // namespace vs::test
