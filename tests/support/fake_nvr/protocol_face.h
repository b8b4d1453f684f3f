// The fake NVR's TCP command face: the 20-byte little-endian header protocol with both
// login forms, the heartbeat and every command of the NVR command table, on loopback with
// an ephemeral port. Replies can be bent (split, coalesced, late, corrupted, withheld) to
// exercise a client's framing and time-outs, and every request is parsed strictly and kept
// so tests can check what reached the wire. The NVR's firmware port (8006) is the fake
// devices' shared FirmwareFace (fake_camera/firmware_face.h): it takes a push the same way.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "event_limit.h"

namespace vs::test {

// One request as the fake read it off the wire.
struct NvrRequest {
    uint32_t flag = 0;
    uint32_t session_id = 0;
    uint16_t sequence = 0;
    uint16_t reserved = 0;
    uint16_t cmd = 0;
    uint16_t result = 0;
    uint32_t datalen = 0;
    std::vector<uint8_t> body;
    int connection = 0;  // 1 for the first accepted connection, and so on
};

// Request and reply body sizes the fake holds for one command.
struct NvrCommandSize {
    int cmd;
    int request;  // -1: depends on the request (77, 79, 67) or is the text length (109)
    int reply;    // -1: depends on the request
    bool is_get;
};

// The firmware information an NVR answers command 281 with: nine zero-terminated texts in
// fields of 64 (the first six) and 32 bytes, then the upgrade time.
struct NvrOtaInfo {
    std::string devclass = "nvr";
    std::string cpu = "hi3536";
    std::string flash = "nand128m";
    std::string version = "3.4.9";
    std::string compiledate = "2024-03-18";
    std::string customer = "std";
    std::string ddr = "ddr3-1g";
    std::string devtype = "N16";
    std::string wifi = "none";
    int32_t upgrade_time = 7;
};

class FakeNvrProtocol {
public:
    struct Options {
        std::string user = "admin";
        std::string password = "123456";
        int channels = 4;                // byte 2 of the device information
        uint32_t online = 1;             // bytes 4..7 of the reply to 97
        int login_fail_result = 1;       // result of a login with wrong credentials
        int login_reply_body = 8;        // body bytes of the login reply
        bool keep_requests = true;       // off for long runs (benchmarks): requests() stays empty
        bool echo_sequence = true;       // false: every reply carries sequence 0, as some NVRs do
        NvrOtaInfo ota;                  // the reply to 281
        // Where it listens: loopback on an ephemeral port unless told an address (of the
        // namespace it is made in) and a port.
        std::string listen_ip = "127.0.0.1";
        int listen_port = 0;
        // Bytes 8..135 of the reply to 97 (the P2P identifier), zero-padded; 128 bytes leave
        // no terminating zero. Empty: the command's pattern bytes.
        std::string p2p_id;
    };

    // How replies to a command are sent.
    enum class Reply {
        Normal,
        Silent,     // never answered
        Late,       // answered after delay_ms
        Split,      // sent in two writes delay_ms apart (the cut inside the header)
        BadFlag,    // byte 0 of the header is not 1
        HugeLen,    // a header whose datalen no buffer holds, and nothing after it
        WrongCmd,   // answered with the request's command + 3
        Truncated,  // only the first 16 header bytes (result 0 included), then nothing
        Close,      // the connection is closed instead of answering
        Held,       // kept back until release_held(), then sent in the order they were held
    };

    FakeNvrProtocol();
    explicit FakeNvrProtocol(Options options);
    ~FakeNvrProtocol();
    FakeNvrProtocol(const FakeNvrProtocol&) = delete;
    FakeNvrProtocol& operator=(const FakeNvrProtocol&) = delete;

    int port() const { return port_; }
    const char* ip() const { return opt_.listen_ip.c_str(); }

    // Replies to cmd (-1: every command, the heartbeat and the login included) are sent
    // as how says, for the next `times` replies (-1: from now on). A rule for a command
    // comes before the rule for every command.
    void set_reply(int cmd, Reply how, int times = -1, int delay_ms = 20);
    // Result field of the replies to cmd (0 unless set).
    void set_result(int cmd, int result);
    // Body size of the replies to cmd in place of the table's (-1: the table's again); a
    // record search's list (set_record_search) is cut to it or padded with zeros.
    void set_reply_size(int cmd, int size);
    // From now on the record search (225) finds `items` recordings: its reply holds
    // is_over 1, the item count `claimed` (-1: items) and the items, 12 bytes each, as
    // record_item makes them; only the items found are sent, as NVRs do.
    void set_record_search(int items, int claimed = -1);
    static std::vector<uint8_t> record_item(int index);
    // Holds replies until n are waiting and sends them in one write (0 or 1: off).
    void set_coalesce(int n);
    // datalen of a HugeLen reply.
    void set_huge_datalen(uint32_t datalen) { huge_datalen_ = datalen; }
    // Closes every open connection from the NVR's side.
    void close_connections();
    // Sends every reply held so far.
    void release_held();

    std::vector<NvrRequest> requests() const;
    std::vector<NvrRequest> requests_of(int cmd) const;
    size_t request_count() const;
    // Waits until at least n requests (heartbeats and logins included) have been parsed.
    bool wait_requests(size_t n, std::chrono::milliseconds timeout = vs::test::kEventLimit) const;
    bool wait_requests_of(int cmd, size_t n, std::chrono::milliseconds timeout = vs::test::kEventLimit) const;
    // Requests that broke the format: a flag other than 1, a session id, reserved or
    // result field other than 0, a body longer than a request may be, a login body of the
    // wrong size or not zero-filled, or a table command with a body of the wrong size.
    int malformed() const { return malformed_.load(); }
    int connections() const { return connections_.load(); }
    int logins_ok() const { return logins_ok_.load(); }
    // Waits until every accepted connection was closed by the client.
    bool wait_disconnected(std::chrono::milliseconds timeout = vs::test::kEventLimit) const;

    // The command table the fake answers with.
    static const std::vector<NvrCommandSize>& table();
    // The body the fake answers cmd with for a request of this sequence and body (empty
    // when the reply has no body). Every byte depends on command and sequence, so a reply
    // handed to the wrong request shows.
    std::vector<uint8_t> reply_body(int cmd, uint16_t sequence, const std::vector<uint8_t>& request) const;

    struct Outgoing {
        std::chrono::steady_clock::time_point due;
        std::vector<uint8_t> bytes;
        bool close_after = false;
        bool split_head = false;  // the first half of a split reply: the rest follows split_gap_ms later
        int split_gap_ms = 0;
        bool held = false;        // waits for release_held()
    };

private:
    struct Rule {
        Reply how = Reply::Normal;
        int times = -1;
        int delay_ms = 0;
    };
    struct Conn;

    void accept_loop();
    void serve(std::shared_ptr<Conn> conn);
    // Parses one request and queues what answers it.
    void handle(Conn& conn, const NvrRequest& req, std::vector<Outgoing>& out);
    Rule take_rule(int cmd);
    int reply_size(int cmd, const std::vector<uint8_t>& request) const;
    bool check_login(const NvrRequest& req, bool* credentials_ok) const;

    Options opt_;
    int listen_fd_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread acceptor_;

    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::map<int, Rule> rules_;
    std::map<int, int> results_;
    std::map<int, int> sizes_;
    int coalesce_ = 0;
    int record_items_ = -1;  // -1: the table's reply
    int record_claimed_ = -1;
    std::vector<NvrRequest> requests_;
    std::vector<std::shared_ptr<Conn>> conns_;
    std::vector<std::thread> servers_;
    int open_conns_ = 0;

    std::atomic<uint32_t> huge_datalen_{0xFFFFFFF0u};
    std::atomic<int> releases_{0};  // raised by release_held()
    std::atomic<int> malformed_{0};
    std::atomic<int> connections_{0};
    std::atomic<int> logins_ok_{0};
};

}  // namespace vs::test
