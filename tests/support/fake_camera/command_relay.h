// The fake camera's RTSP port in front of a real RTSP server (GStreamer's): every connection
// is carried on to the server, while what only a camera answers is answered here, inside
// the same connection as a camera does: its commands ("CMD * RTSP/1.0", by the camera's
// VxpResponder) and, when given, the playback parameter requests that carry a text
// (GET_PARAMETER with a body, SET_PARAMETER). Keep-alives (a GET_PARAMETER without body)
// and everything else go to the server. Every connection can be cut on demand, as a
// device that fails.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "vxp_responder.h"

namespace vs::test {

class CommandRelay {
public:
    struct Options {
        std::string address = "127.0.0.1";  // a loopback address of the calling thread's namespace
        int port = 0;                        // 0: a free one
        std::string upstreamAddress = "127.0.0.1";
        int upstreamPort = 0;
        // The body of every answer to a GET_PARAMETER with a body (a playback's position),
        // empty: such requests go to the server too. SET_PARAMETERs (seek, speed) are then
        // answered "OK".
        std::string parameterAnswer;
    };
    // One request answered here: its method and body.
    struct Answered {
        std::string method, body;
    };

    CommandRelay(std::shared_ptr<VxpResponder> responder, Options options);
    ~CommandRelay();
    CommandRelay(const CommandRelay&) = delete;
    CommandRelay& operator=(const CommandRelay&) = delete;

    int port() const { return port_; }  // 0 when it could not listen
    // The requests answered here so far, oldest first.
    std::vector<Answered> answered() const;
    // Closes every connection at once on both sides (new ones are still taken).
    void cut();
    // Connections taken so far.
    int connections() const { return connections_.load(); }

private:
    struct Pair;
    void run();
    void take_client();
    // Hands on the whole messages read so far from the client (or the server) of pair.
    void relay_messages(Pair& pair, bool from_client);

    std::shared_ptr<VxpResponder> responder_;
    Options opt_;
    int listen_fd_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> cut_{false};
    std::atomic<int> connections_{0};
    std::vector<std::unique_ptr<Pair>> pairs_;  // the relay thread's own
    mutable std::mutex lock_;
    std::vector<Answered> answered_;
    std::thread thread_;
};

}  // namespace vs::test
