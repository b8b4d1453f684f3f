// The maker's update server played by a script: a TCP listener (port 9520 in a test's
// own network namespace, or any port on loopback) that reads each HTTP request up to its
// empty line, keeps it, and answers with the next scripted answer, cut into the pieces
// the script gives, so a client must read an answer until it is complete. When the
// script has no answer left, the connection is closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vs::test {

class ScriptedHttpServer {
public:
    struct Answer {
        std::string bytes;         // sent as they stand
        std::vector<size_t> cuts;  // offsets where the bytes are cut into separate writes
        int pause_ms = 20;         // between two pieces, so each arrives on its own
        bool close_after = false;
    };

    // Binds in the calling thread's network namespace; port 0 picks a free one.
    ScriptedHttpServer(const std::string& ip, int port);
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    int port() const { return port_; }
    // Answers for the requests from now on, in order.
    void script(std::vector<Answer> answers);
    std::vector<std::string> requests() const;

    // "HTTP/1.1 200 OK" with body, its length given by Content-Length.
    static std::string with_length(const std::string& body);
    // The same body sent chunked, in chunks of at most chunk bytes.
    static std::string chunked(const std::string& body, size_t chunk);
    // The same body without a length: it ends where the server closes.
    static std::string until_close(const std::string& body);

private:
    void run();
    void serve(int fd);

    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    mutable std::mutex mu_;
    std::vector<Answer> answers_;
    std::vector<std::string> requests_;
    bool stop_ = false;
};

}  // namespace vs::test
