// The fake camera's RTSP port in front of a real RTSP server (GStreamer's): every connection
// is carried on to the server, while what only a camera answers is answered here, inside
// the same connection as a camera does: its commands ("CMD * RTSP/1.0", by the camera's
// VxpResponder) and, when given, the playback parameter requests that carry a text
// (GET_PARAMETER with a body, SET_PARAMETER). Keep-alives (a GET_PARAMETER without body)
// and everything else go to the server. Every connection can be cut on demand, as a
// device that fails.
//
// The connections are carried by a process of its own (relay_program), as a camera has a
// processor of its own: inside the program under test, a sanitizer's pauses of every
// thread would stop the pictures while the SDK's clock runs on. Only the requests a camera
// answers come back here, to the responder.
#pragma once

#include <sys/types.h>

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
    // The requests answered so far, oldest first.
    std::vector<Answered> answered() const;
    // Closes every connection at once on both sides (new ones are still taken).
    void cut();

private:
    // Answers the program's requests until it ends; buffered: what was read after its
    // first line.
    void answer_requests(std::string& buffered);

    std::shared_ptr<VxpResponder> responder_;
    Options opt_;
    int port_ = 0;
    int control_ = -1;  // this side of the program's control socket
    pid_t program_ = -1;
    mutable std::mutex lock_;
    std::vector<Answered> answered_;
    std::mutex write_lock_;  // one control message at a time
    std::thread thread_;
};

}  // namespace vs::test
