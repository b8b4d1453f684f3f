// The firmware face of a fake device (camera or NVR alike): a TCP listener on the device's
// port 8006 that takes pushed files as plain bytes, one connection each, and keeps what
// it received in a file per connection, so a test compares it with the source (SHA-256
// with sha256sum). It answers the end of a transfer by closing in turn, as a device does.
// Switches make it refuse connections, reset or close mid-transfer, stop reading, or read
// slowly. Port 8006 is fixed, so each face lives at its own address in a test's own
// network namespace (127.0.0.N there).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "event_limit.h"

namespace vs::test {

class FirmwareFace {
public:
    static constexpr int kPort = 8006;
    static constexpr size_t kNever = static_cast<size_t>(-1);

    struct Options {
        std::string ip = "127.0.0.1";
        int port = kPort;
        bool refuse = false;   // bound but not listening: every connect is refused
        std::string save_dir;  // where each connection's bytes are kept; empty: counted only
    };

    // One accepted connection.
    struct Transfer {
        size_t bytes = 0;
        bool whole = false;  // the sender ended the transfer (closed its side) and was answered
        bool reset = false;  // the connection failed (reset by either side)
        std::string path;    // the bytes received, when kept
    };

    // Binds in the calling thread's network namespace.
    explicit FirmwareFace(Options options);
    ~FirmwareFace();
    FirmwareFace(const FirmwareFace&) = delete;
    FirmwareFace& operator=(const FirmwareFace&) = delete;

    const std::string& ip() const { return opt_.ip; }

    // Switches for the bytes of every connection from now on, counted per connection.
    void reset_after(size_t n);         // reset the connection once n bytes were read
    void close_after(size_t n);         // close the connection once n bytes were read
    void stop_reading_after(size_t n);  // read nothing more once n bytes were read
    void resume_reading();              // clears stop_reading_after
    void read_slowly(size_t bytes, int every_ms);  // at most bytes per every_ms

    // Waits until the newest connection received at least n bytes (or ended).
    bool wait_received(size_t n, std::chrono::milliseconds timeout = vs::test::kEventLimit) const;
    // Waits until n connections have ended.
    bool wait_ended(size_t n, std::chrono::milliseconds timeout = vs::test::kEventLimit) const;
    std::vector<Transfer> transfers() const;

private:
    struct Conn;
    // What the switches allow a connection now.
    struct Allowance {
        size_t room = 0;  // bytes it may read
        bool reset_now = false;
        bool close_now = false;
        std::chrono::milliseconds pause{0};  // after each read, when reading slowly
    };

    void run();
    void wake();
    Allowance allowance(const Conn& c) const;
    void accept_one(std::vector<std::unique_ptr<Conn>>& conns);
    // Acts on c as the switches say and reads what they allow.
    void serve(Conn& c, short revents);
    void end(Conn& c, bool whole, bool reset);

    Options opt_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread thread_;

    mutable std::mutex mu_;
    mutable std::condition_variable changed_;
    size_t reset_after_ = kNever;
    size_t close_after_ = kNever;
    size_t stop_after_ = kNever;
    size_t slow_bytes_ = 0;
    int slow_ms_ = 0;
    std::vector<Transfer> transfers_;
    size_t ended_ = 0;
};

}  // namespace vs::test
