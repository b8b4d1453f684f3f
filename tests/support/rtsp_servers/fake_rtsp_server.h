// A scripted RTSP server on the loopback interface, for what real servers cannot
// be made to do: odd replies, replies cut into pieces, stale CSeq, requests sent by
// the server, oversized interleaved frames, keep-alives left unanswered. Every
// request the client sends goes to the test's script, which answers as it likes
// (or not at all).
#pragma once

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "event_limit.h"

namespace vs_test {

struct RtspRequest {
    std::string method;
    std::string uri;
    std::string head;  // request line and headers
    std::string body;
    int cseq = -1;
    std::chrono::steady_clock::time_point received;  // when it was read whole
    // Value of the first header of that name (any case), "" when absent.
    std::string header(const std::string &name) const;
};

class FakeRtspServer {
public:
    using Script = std::function<void(FakeRtspServer &, const RtspRequest &)>;

    explicit FakeRtspServer(Script script);
    // Listening on address:port of the loopback network (127.x.y.z), for peers that call a
    // fixed port such as 554; port() is 0 when that cannot be bound.
    FakeRtspServer(Script script, const std::string &address, int port);
    ~FakeRtspServer();
    FakeRtspServer(const FakeRtspServer &) = delete;
    FakeRtspServer &operator=(const FakeRtspServer &) = delete;

    int port() const { return port_; }
    std::string url(const std::string &path = "/live") const;

    // Writes bytes to the client in pieces of chunk bytes (0: at once), pausing
    // pause_ms between pieces.
    void send(const std::string &bytes, size_t chunk = 0, int pause_ms = 0);
    // Status line, the request's CSeq, the extra header lines (each ending in CRLF),
    // Content-Length and the body.
    void reply(const RtspRequest &req, int status, const std::string &headers = "", const std::string &body = "");
    void drop_client();
    // From now on nothing the client sends is read (nor given to the script): a
    // peer that talks and never listens.
    void stop_reading() { reading_ = false; }
    // Every later reply() goes out in pieces of chunk bytes with pause_ms between them.
    void set_reply_chunks(size_t chunk, int pause_ms)
    {
        reply_chunk_ = chunk;
        reply_pause_ms_ = pause_ms;
    }

    std::vector<RtspRequest> requests() const;
    // Requests of one method, oldest first.
    std::vector<RtspRequest> requests(const std::string &method) const;
    int count(const std::string &method) const;

private:
    void serve();
    void take_requests(std::string &pending);

    Script script_;
    int listen_fd_ = -1;
    int port_ = 0;
    std::string address_ = "127.0.0.1";
    std::atomic<int> client_fd_{-1};
    std::atomic<bool> stop_{false};
    std::atomic<bool> reading_{true};
    mutable std::mutex lock_;  // the request log and writes to the client
    std::vector<RtspRequest> requests_;
    std::atomic<size_t> reply_chunk_{0};
    std::atomic<int> reply_pause_ms_{0};
    std::thread thread_;
};

// A loopback address of this process's own (127.a.b.c made from its process id), so that
// servers on fixed ports of parallel test programs never meet.
std::string private_loopback_address();

// Polls cond every 5 ms; false when it did not hold within timeout_ms.
using vs::test::wait_until;

// ---- A camera's usual answers, for scripts to fall back on ---------------------------

// One H.264 video track (control "track0") with its parameter sets; with audio a
// G.711 A-law track ("track1") follows.
std::string fake_h264_sdp(bool with_audio = false);
// DESCRIBE: the description; SETUP: Session (session_value) and the Transport echoed;
// everything else 200, caller requests with the body "OK".
void fake_camera_reply(FakeRtspServer &server, const RtspRequest &req, const std::string &sdp = fake_h264_sdp(),
                       const std::string &session_value = "1234ABCD;timeout=60");

// ---- Media --------------------------------------------------------------------------

std::string fake_interleaved(int channel, const std::string &data);
constexpr uint32_t kFakeRtpSsrc = 0x12345678;
std::string fake_rtp(uint16_t seq, uint32_t timestamp, bool marker, int payload_type, const std::string &payload,
                     uint32_t ssrc = kFakeRtpSsrc);
// H.264 NAL units of the description's parameter sets, and an IDR slice of size bytes.
std::string fake_h264_sps();
std::string fake_h264_pps();
std::string fake_h264_idr(size_t size);
std::string fake_h264_slice(size_t size);  // a non-IDR slice

// A port whose connects never complete: it listens with its queue filled and never
// accepts, so a further connect stays in progress.
class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    int port() const { return port_; }

private:
    int listen_fd_ = -1;
    int port_ = 0;
    std::string address_ = "127.0.0.1";
    std::vector<int> fillers_;
};

}  // namespace vs_test
