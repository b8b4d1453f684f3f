/*
 * Accepts TCP connections on one thread and serves each on a thread of its own, answering framed
 * requests with bodies that can be computed again from command and sequence. Bytes read by serve()
 * become requests, handle() turns each into timed Outgoing entries, and serve() sends those as
 * they fall due. Settings, rules and the request log are shared by the connection threads and the
 * test's thread under lock_, while counters and stop signals are atomics. lock_ is not recursive,
 * so a method that takes it must not be called with it held.
 */
#include "protocol_face.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace vs::test {

namespace {

// The fake reads the wire on its own, without the client's framing code, so a fault
// there cannot hide itself.
uint16_t rd16(const uint8_t* p)
{
    // Low byte first, whatever the host's own byte order: bytes 19 01 (hex) read as 0x0119, which
    // is 281.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t rd32(const uint8_t* p)
{
    // Each byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by
    // 24 as an int would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

void wr16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void wr32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// Builds the 20 header bytes: flag 1 at 0, sequence at 8, command at 12, result at 14 and body
// length at 16. The session id at 4 and the reserved field at 10 keep the zeros of the fill.
std::vector<uint8_t> header(uint16_t cmd, uint16_t seq, uint16_t result, uint32_t datalen)
{
    std::vector<uint8_t> h(20, 0);
    wr32(h.data(), 1);
    wr16(h.data() + 8, seq);
    wr16(h.data() + 12, cmd);
    wr16(h.data() + 14, result);
    wr32(h.data() + 16, datalen);
    return h;
}

// A zero-terminated text in a zero-filled field of width bytes; false when the field has
// no terminator or bytes after it.
bool field_text(const uint8_t* p, size_t width, std::string* out)
{
    size_t n = 0;
    while (n < width && p[n] != 0) {
        ++n;
    }
    // The scan reached the end without a zero, so a 16-byte field carries at most 15 characters of
    // text.
    if (n == width) {
        return false;
    }
    for (size_t i = n; i < width; ++i) {
        if (p[i] != 0) {
            return false;
        }
    }
    out->assign(reinterpret_cast<const char*>(p), n);
    return true;
}

// A send may take only part of the bytes, so this goes on from where the last one stopped. False
// means the connection is no longer usable. MSG_NOSIGNAL turns a write to a closed peer into an
// error return, where a SIGPIPE could end the whole test process.
bool send_all(int fd, const uint8_t* p, size_t n)
{
    while (n > 0) {
        ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR) {
            continue;
        }
        if (r <= 0) {
            return false;
        }
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

// Longest wait, in milliseconds, of the oldest reply held for coalescing before serve() sends what
// it has.
const int kHoldMs = 100;

// Joins the held replies into one entry, in the order they were held, so that they leave in a
// single send_all() call. The entry is due at once and held is left empty for the next group.
void flush_held(std::vector<FakeNvrProtocol::Outgoing>& held, std::vector<FakeNvrProtocol::Outgoing>& queue)
{
    FakeNvrProtocol::Outgoing all{std::chrono::steady_clock::now(), {}, false};
    for (auto& x : held) {
        all.bytes.insert(all.bytes.end(), x.bytes.begin(), x.bytes.end());
    }
    held.clear();
    queue.push_back(std::move(all));
}

}  // namespace

// State of one accepted connection, shared by conns_ and its serving thread. The thread owns fd
// and closes it when it ends; other threads ask for that through kill and leave the socket alone.
struct FakeNvrProtocol::Conn {
    int fd = -1;
    int index = 0;
    std::atomic<bool> kill{false};
};

// Each row is command, request body size, reply body size and whether it reads. Only the request
// commands are listed, as handle() answers with the command plus one. The logins 3 and 283 are
// missing because handle() treats them before it looks here.
const std::vector<NvrCommandSize>& FakeNvrProtocol::table()
{
    static const std::vector<NvrCommandSize> t = {
        // reads
        {5, 0, 132, true}, {7, 4, 44, true}, {11, 0, 28, true}, {15, 0, 76, true}, {19, 4, 128, true},
        {27, 4, 196, true}, {31, 4, 36, true}, {35, 0, 12, true}, {39, 4, 8, true}, {43, 0, 256, true},
        {47, 4, 1180, true}, {51, 8, 64, true}, {57, 8, 568, true}, {61, 4, 160, true}, {65, 20, 8, true},
        {69, 20, 8, true}, {71, 0, 4, true}, {73, 0, 12, true}, {77, 4, -1, true}, {79, 4, -1, true},
        {87, 32, 112, true}, {91, 0, 4, true}, {93, 0, 100, true}, {97, 0, 136, true}, {101, 0, 280, true},
        {105, 0, 32, true}, {111, 4, 100, true}, {115, 4, 4, true}, {119, 188, 188, true}, {205, 0, 4, true},
        {221, 8, 604, true}, {225, 24, 8 + 512 * 12, true}, {227, 4, 1348, true}, {239, 0, 8, true}, {249, 0, 64, true},
        {271, 24, 8, true}, {281, 0, 484, true}, {285, 8, 604, true},
        // writes and actions
        {1, 0, 0, false}, {9, 44, 0, false}, {13, 28, 0, false}, {17, 76, 0, false}, {21, 132, 0, false},
        {25, 136, 0, false}, {29, 200, 0, false}, {33, 40, 0, false}, {37, 60, 0, false}, {41, 12, 0, false},
        {45, 256, 0, false}, {49, 1184, 0, false}, {53, 72, 0, false}, {59, 576, 0, false}, {63, 164, 0, false},
        {67, 8, -1, false}, {75, 12, 0, false}, {81, 112, 0, false}, {83, 32, 0, false}, {85, 112, 0, false},
        {89, 4, 0, false}, {95, 100, 0, false}, {99, 4, 0, false}, {103, 280, 0, false}, {107, 32, 0, false},
        {109, -1, 0, false}, {113, 104, 0, false}, {117, 188, 0, false}, {201, 4, 0, false}, {203, 4, 0, false},
        {207, 4, 0, false}, {223, 612, 0, false}, {229, 1352, 0, false}, {273, 64, 0, false},
    };
    return t;
}

FakeNvrProtocol::FakeNvrProtocol() : FakeNvrProtocol(Options{}) {}

// The acceptor starts last, because accept_loop() uses the listening socket and the wake pipe from
// its first step.
FakeNvrProtocol::FakeNvrProtocol(Options options) : opt_(std::move(options))
{
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listen_fd_ < 0 || ::pipe(wake_) != 0) {
        throw std::runtime_error("fake nvr: socket");
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(opt_.listen_port));
    if (::inet_pton(AF_INET, opt_.listen_ip.c_str(), &a.sin_addr) != 1) {
        throw std::runtime_error("fake nvr: listen address");
    }
    // With listen_port 0 the system picks the port at bind, so getsockname() is needed to learn
    // which one tests must connect to.
    socklen_t alen = sizeof(a);
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || ::listen(listen_fd_, 16) != 0 ||
        ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &alen) != 0) {
        throw std::runtime_error("fake nvr: bind");
    }
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
}

// The order matters: stop_ is set before the wake-up byte, so the acceptor finds it set when it
// wakes. The acceptor is joined before servers_ is taken, because it is the one that adds threads
// there.
FakeNvrProtocol::~FakeNvrProtocol()
{
    stop_.store(true);
    char c = 'x';
    (void)!::write(wake_[1], &c, 1);
    acceptor_.join();
    std::vector<std::thread> servers;
    {
        // The threads are moved out and joined without the lock, because serve() takes lock_ on
        // its way out and a join under it would deadlock.
        std::lock_guard<std::mutex> lk(lock_);
        servers.swap(servers_);
    }
    for (auto& t : servers) {
        t.join();
    }
    ::close(listen_fd_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

// Replaces an earlier rule for the same command, along with what was left of its count. The count
// is shared by all connections, and a value of 0 or below does not run out.
void FakeNvrProtocol::set_reply(int cmd, Reply how, int times, int delay_ms)
{
    std::lock_guard<std::mutex> lk(lock_);
    rules_[cmd] = Rule{how, times, delay_ms};
}

void FakeNvrProtocol::set_result(int cmd, int result)
{
    std::lock_guard<std::mutex> lk(lock_);
    results_[cmd] = result;
}

void FakeNvrProtocol::set_reply_size(int cmd, int size)
{
    std::lock_guard<std::mutex> lk(lock_);
    if (size < 0) {
        sizes_.erase(cmd);
    } else {
        sizes_[cmd] = size;
    }
}

// serve() reads the value again after each request, so a change also reaches connections already
// open, from their next request on.
void FakeNvrProtocol::set_coalesce(int n)
{
    std::lock_guard<std::mutex> lk(lock_);
    coalesce_ = n;
}

void FakeNvrProtocol::release_held()
{
    // A counter rather than a flag, so that each connection thread can compare it with the value
    // it last saw and none uses up the signal for the others.
    releases_.fetch_add(1);
}

void FakeNvrProtocol::close_connections()
{
    std::lock_guard<std::mutex> lk(lock_);
    // Finished connections stay in this list too; setting kill on one of them has no effect. A
    // live one checks it on each pass of its loop, which waits at most 20 ms for input.
    for (auto& c : conns_) {
        c->kill.store(true);
    }
    char ch = 'k';
    (void)!::write(wake_[1], &ch, 1);
}

// Returns a copy made under the lock, so a test can walk through it while connection threads go on
// adding requests.
std::vector<NvrRequest> FakeNvrProtocol::requests() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return requests_;
}

std::vector<NvrRequest> FakeNvrProtocol::requests_of(int cmd) const
{
    std::lock_guard<std::mutex> lk(lock_);
    std::vector<NvrRequest> out;
    for (const auto& r : requests_) {
        if (r.cmd == cmd) {
            out.push_back(r);
        }
    }
    return out;
}

size_t FakeNvrProtocol::request_count() const
{
    std::lock_guard<std::mutex> lk(lock_);
    return requests_.size();
}

// Returns false on a time-out. It looks at the stored requests, so with keep_requests off any n
// above 0 waits the full time.
bool FakeNvrProtocol::wait_requests(size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lk(lock_);
    return changed_.wait_for(lk, timeout, [&] { return requests_.size() >= n; });
}

bool FakeNvrProtocol::wait_requests_of(int cmd, size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lk(lock_);
    return changed_.wait_for(lk, timeout, [&] {
        return static_cast<size_t>(std::count_if(requests_.begin(), requests_.end(),
                                                 [cmd](const NvrRequest& r) { return r.cmd == cmd; })) >= n;
    });
}

// True at once when no connection has been accepted yet, so a test should first know that its
// client got through. Connections closed from this side count as well.
bool FakeNvrProtocol::wait_disconnected(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lk(lock_);
    return changed_.wait_for(lk, timeout, [&] { return open_conns_ == 0; });
}

// The caller must hold lock_, because sizes_ is read here. A size set by a test comes first, then
// the table's fixed size, then one worked out from the request; an unknown command gives 0.
int FakeNvrProtocol::reply_size(int cmd, const std::vector<uint8_t>& request) const
{
    auto over = sizes_.find(cmd);
    if (over != sizes_.end()) {
        return over->second;
    }
    for (const auto& e : table()) {
        if (e.cmd != cmd) {
            continue;
        }
        if (e.reply >= 0) {
            return e.reply;
        }
        if (cmd == 77 || cmd == 79) {
            // The first four body bytes are a count n, and the reply is 4 bytes plus n entries: n
            // = 3 gives 3 * 56 + 4 = 172 for command 77 and 3 * 112 + 4 = 340 for 79. A body too
            // short to hold the count is taken as n = 0.
            uint32_t n = request.size() >= 4 ? rd32(request.data()) : 0;
            return static_cast<int>(n * (cmd == 77 ? 56 : 112) + 4);
        }
        if (cmd == 67) {
            // Byte 4 is compared with the characters '0' and '1', not with the numbers; a shorter
            // body or another value gives an empty reply.
            uint8_t kind = request.size() > 4 ? request[4] : 0;
            return kind == '0' ? 9184 : kind == '1' ? 18628 : 0;
        }
    }
    return 0;
}

// A negative items value brings back the table-sized pattern reply.
void FakeNvrProtocol::set_record_search(int items, int claimed)
{
    std::lock_guard<std::mutex> lk(lock_);
    record_items_ = items;
    record_claimed_ = claimed;
}

std::vector<uint8_t> FakeNvrProtocol::record_item(int index)
{
    std::vector<uint8_t> item(12);
    for (size_t i = 0; i < item.size(); ++i) {
        // The pattern survives in bytes 4 to 11, as the index then replaces the first four. For
        // index 2 the item starts 02 00 00 00, and byte 4 is 2 * 31 + 4 * 7 + 1 = 91.
        item[i] = static_cast<uint8_t>(index * 31 + i * 7 + 1);
    }
    wr32(item.data(), static_cast<uint32_t>(index));
    return item;
}

std::vector<uint8_t> FakeNvrProtocol::reply_body(int cmd, uint16_t sequence, const std::vector<uint8_t>& request) const
{
    int size;
    bool sized;
    int items, claimed;
    {
        // Copies what it needs in one locked step, so size and search settings belong together,
        // and builds the body without the lock. opt_ needs none, since it does not change after
        // construction.
        std::lock_guard<std::mutex> lk(lock_);
        size = reply_size(cmd, request);
        sized = sizes_.count(cmd) > 0;
        items = record_items_;
        claimed = record_claimed_;
    }
    if (cmd == 225 && items >= 0) {
        std::vector<uint8_t> b(8);
        wr32(b.data(), 1);
        // The count may differ from the items sent: items 2 with claimed 5 gives a count of 5
        // followed by 24 bytes of items, 32 bytes in all.
        wr32(b.data() + 4, static_cast<uint32_t>(claimed == -1 ? items : claimed));
        for (int i = 0; i < items; ++i) {
            std::vector<uint8_t> item = record_item(i);
            b.insert(b.end(), item.begin(), item.end());
        }
        if (sized) {
            b.resize(static_cast<size_t>(size));
        }
        return b;
    }
    std::vector<uint8_t> b(static_cast<size_t>(size));
    for (size_t i = 0; i < b.size(); ++i) {
        // The sum wraps to one byte. For command 11 and sequence 2 it is 143 + 14 + i, so byte 2
        // holds 159 and byte 3 holds 160.
        b[i] = static_cast<uint8_t>(cmd * 13 + sequence * 7 + i);
    }
    // The whole sequence, so even requests 256 apart get different replies.
    if (b.size() >= 2) {
        wr16(b.data(), sequence);
    }
    // The size checks here and below are needed because set_reply_size() can make a body too short
    // for the fields written into it.
    if (cmd == 5 && b.size() > 2) {
        b[2] = static_cast<uint8_t>(opt_.channels);
    }
    if (cmd == 97 && b.size() >= 8) {
        wr32(b.data() + 4, opt_.online);
        if (!opt_.p2p_id.empty()) {
            // The rest is cleared first so no pattern bytes follow a short identifier. A longer
            // one is cut to the room left, 128 bytes at the table's size of 136.
            std::fill(b.begin() + 8, b.end(), 0);
            std::copy_n(opt_.p2p_id.begin(), std::min(opt_.p2p_id.size(), b.size() - 8), b.begin() + 8);
        }
    }
    // 484 bytes are six fields of 64, three of 32 and the 4-byte time: 384 + 96 + 4.
    if (cmd == 281 && b.size() >= 484) {
        const NvrOtaInfo& o = opt_.ota;
        const std::pair<const std::string*, size_t> fields[] = {
            {&o.devclass, 64}, {&o.cpu, 64}, {&o.flash, 64}, {&o.version, 64}, {&o.compiledate, 64},
            {&o.customer, 64}, {&o.ddr, 32}, {&o.devtype, 32}, {&o.wifi, 32},
        };
        size_t at = 0;
        for (const auto& [text, width] : fields) {
            std::fill(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + width), 0);
            // Copying at most width - 1 characters leaves at least one zero of the fill as
            // terminator. After the loop, at is 480, where the time goes.
            memcpy(b.data() + at, text->data(), std::min(text->size(), width - 1));
            at += width;
        }
        wr32(b.data() + at, static_cast<uint32_t>(o.upgrade_time));
    }
    return b;
}

// Finds the command's own rule, else the one for -1, else a normal reply, and uses up one of its
// times. With times 2 the first call leaves 1 and the second removes the rule.
FakeNvrProtocol::Rule FakeNvrProtocol::take_rule(int cmd)
{
    std::lock_guard<std::mutex> lk(lock_);
    auto it = rules_.find(cmd);
    if (it == rules_.end()) {
        it = rules_.find(-1);
    }
    if (it == rules_.end()) {
        return Rule{};
    }
    // Copied before the erase, which would leave the iterator pointing at nothing.
    Rule r = it->second;
    if (it->second.times > 0 && --it->second.times == 0) {
        rules_.erase(it);
    }
    return r;
}

// The return value says whether the body has the right form, credentials_ok whether it also names
// the configured user and password. A malformed login therefore never passes as good credentials.
bool FakeNvrProtocol::check_login(const NvrRequest& req, bool* credentials_ok) const
{
    std::string user;
    std::string pwd;
    bool ok;
    // Command 3 carries 16 + 16 bytes of text and a zero 32-bit word, the other form 32 + 40 bytes
    // of text. The size is tested first, so the field reads stay inside the body.
    if (req.cmd == 3) {
        ok = req.body.size() == 36 && field_text(req.body.data(), 16, &user) &&
             field_text(req.body.data() + 16, 16, &pwd) && rd32(req.body.data() + 32) == 0;
    } else {
        ok = req.body.size() == 72 && field_text(req.body.data(), 32, &user) &&
             field_text(req.body.data() + 32, 40, &pwd);
    }
    *credentials_ok = ok && user == opt_.user && pwd == opt_.password;
    return ok;
}

// Works out result and body first, then lets the command's rule decide how the message is sent. A
// malformed request is counted but still answered. Nothing is written to the socket here: the
// entries in out are for serve() to send.
void FakeNvrProtocol::handle(Conn& conn, const NvrRequest& req, std::vector<Outgoing>& out)
{
    int result = 0;
    std::vector<uint8_t> body;
    if (req.cmd == 3 || req.cmd == 283) {
        bool cred = false;
        if (!check_login(req, &cred)) {
            malformed_.fetch_add(1);
        }
        if (cred) {
            logins_ok_.fetch_add(1);
        } else {
            result = opt_.login_fail_result;
        }
        // The login body is sent with a failed result too, unlike other commands, whose error
        // replies are a bare header.
        body.assign(static_cast<size_t>(opt_.login_reply_body), 0);
    } else {
        const NvrCommandSize* known = nullptr;
        for (const auto& e : table()) {
            if (e.cmd == req.cmd) {
                known = &e;
            }
        }
        if (!known) {
            result = 1;
        } else {
            if (known->request >= 0 && req.datalen != static_cast<uint32_t>(known->request)) {
                malformed_.fetch_add(1);
            }
            // Must come before the lock below, as reply_body() locks lock_ itself. That lock ends
            // with this branch, which leaves take_rule() free to take it.
            body = reply_body(req.cmd, req.sequence, req.body);
        }
        std::lock_guard<std::mutex> lk(lock_);
        auto r = results_.find(req.cmd);
        if (r != results_.end()) {
            result = r->second;
        }
    }
    if (result != 0 && req.cmd != 3 && req.cmd != 283) {
        body.clear();
    }
    Rule rule = take_rule(req.cmd);
    auto now = std::chrono::steady_clock::now();
    // A reply carries the request's command plus one: 5 is answered with 6, and 281 with 282.
    uint16_t reply_cmd = static_cast<uint16_t>(req.cmd + 1);
    uint16_t reply_seq = opt_.echo_sequence ? req.sequence : 0;
    std::vector<uint8_t> msg = header(reply_cmd, reply_seq, static_cast<uint16_t>(result),
                                      static_cast<uint32_t>(body.size()));
    msg.insert(msg.end(), body.begin(), body.end());
    switch (rule.how) {
    case Reply::Normal:
        out.push_back({now, msg, false});
        break;
    case Reply::Silent:
        break;
    case Reply::Late:
        out.push_back({now + std::chrono::milliseconds(rule.delay_ms), msg, false});
        break;
    case Reply::Split: {
        // Ten bytes end just after the sequence field, so the reader gets part of a header and
        // must wait for the rest.
        size_t cut = 10;
        Outgoing head{now, std::vector<uint8_t>(msg.begin(), msg.begin() + cut), false};
        head.split_head = true;
        head.split_gap_ms = rule.delay_ms;
        out.push_back(std::move(head));
        // Queued as due now; serve() moves it behind the gap that the head asks for.
        out.push_back({now, std::vector<uint8_t>(msg.begin() + cut, msg.end()), false});
        break;
    }
    case Reply::BadFlag:
        msg[0] = 2;
        out.push_back({now, msg, false});
        break;
    case Reply::HugeLen:
        wr32(msg.data() + 16, huge_datalen_.load());
        // Only the header goes out, so the announced body never follows it.
        msg.resize(20);
        out.push_back({now, msg, false});
        break;
    case Reply::WrongCmd:
        wr16(msg.data() + 12, static_cast<uint16_t>(req.cmd + 3));
        out.push_back({now, msg, false});
        break;
    case Reply::Truncated:
        // Sixteen bytes stop just before the length field, so a reader cannot yet tell how long
        // the body is.
        msg.resize(16);
        out.push_back({now, msg, false});
        break;
    case Reply::Close:
        out.push_back({now, {}, true});
        break;
    case Reply::Held: {
        // The latest possible time keeps the entry from falling due until serve() sees a release
        // and sets it to now.
        Outgoing o{std::chrono::steady_clock::time_point::max(), msg, false};
        o.held = true;
        out.push_back(std::move(o));
        break;
    }
    }
    (void)conn;
}

void FakeNvrProtocol::accept_loop()
{
    while (!stop_.load()) {
        pollfd p[2] = {{listen_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) {
            continue;
        }
        // The pipe is looked at before the listening socket, so a stop wins over a waiting
        // connection. One read may take several wake-up bytes; none is lost by that, as the reason
        // is kept in stop_ and kill.
        if (p[1].revents) {
            char buf[16];
            (void)!::read(wake_[0], buf, sizeof(buf));
            if (stop_.load()) {
                break;
            }
            // A kill request for the connections: pass the wake-up on to them.
            continue;
        }
        if (!(p[0].revents & POLLIN)) {
            continue;
        }
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        auto conn = std::make_shared<Conn>();
        conn->fd = fd;
        conn->index = connections_.fetch_add(1) + 1;
        // The connection is listed and counted before its thread can take the lock, so the
        // decrease of open_conns_ at the end of serve() cannot come before this increase.
        std::lock_guard<std::mutex> lk(lock_);
        conns_.push_back(conn);
        ++open_conns_;
        servers_.emplace_back([this, conn] { serve(conn); });
    }
}

void FakeNvrProtocol::serve(std::shared_ptr<Conn> conn)
{
    std::vector<uint8_t> in;
    std::vector<Outgoing> queue;  // ordered by due time within what handle() adds
    std::vector<Outgoing> held;   // replies held back for coalescing
    // Earliest time at which the next reply may go out; a split reply moves it forward.
    auto not_before = std::chrono::steady_clock::now();
    int releases_seen = releases_.load();
    bool closed = false;
    uint8_t buf[65536];
    while (!closed && !stop_.load() && !conn->kill.load()) {
        auto now = std::chrono::steady_clock::now();
        int timeout = 20;  // also how soon a stop or kill is seen
        for (const auto& o : queue) {
            auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(o.due - now).count();
            // Kept between 0 and 20 ms: an overdue reply makes the poll return at once, and one
            // held without a due time leaves the 20 ms in place.
            timeout = static_cast<int>(std::max<long long>(0, std::min<long long>(timeout, ms)));
        }
        pollfd p = {conn->fd, POLLIN, 0};
        int pr = ::poll(&p, 1, timeout);
        if (pr > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            ssize_t n = ::recv(conn->fd, buf, sizeof(buf), 0);
            if (n <= 0) {
                break;
            }
            // TCP keeps no message borders, so bytes gather here until a whole request is present;
            // one read may also bring several requests.
            in.insert(in.end(), buf, buf + n);
            size_t off = 0;
            while (in.size() - off >= 20) {
                const uint8_t* h = in.data() + off;
                NvrRequest req;
                req.flag = rd32(h);
                req.session_id = rd32(h + 4);
                req.sequence = rd16(h + 8);
                req.reserved = rd16(h + 10);
                req.cmd = rd16(h + 12);
                req.result = rd16(h + 14);
                req.datalen = rd32(h + 16);
                req.connection = conn->index;
                // The length is checked before waiting for the body, so a corrupt header ends the
                // connection at once and does not leave it waiting for bytes that may not come.
                if (req.flag != 1 || req.session_id != 0 || req.reserved != 0 || req.result != 0 ||
                    req.datalen > 0x7FFF) {
                    // Out of step: nothing after this can be read as messages.
                    malformed_.fetch_add(1);
                    closed = true;
                    break;
                }
                // off still points at this header, so it is parsed again once more bytes have
                // arrived.
                if (in.size() - off < 20 + req.datalen) {
                    break;
                }
                req.body.assign(h + 20, h + 20 + req.datalen);
                off += 20 + req.datalen;
                std::vector<Outgoing> replies;
                handle(*conn, req, replies);
                if (opt_.keep_requests) {
                    std::lock_guard<std::mutex> lk(lock_);
                    // The request is stored before its reply is sent further down, so a test that
                    // has received the reply will find the request in the log.
                    requests_.push_back(req);
                }
                changed_.notify_all();
                int coalesce;
                {
                    std::lock_guard<std::mutex> lk(lock_);
                    coalesce = coalesce_;
                }
                for (auto& r : replies) {
                    // Nothing may come between the two halves of a split reply.
                    if (r.due < not_before) {
                        r.due = not_before;
                    }
                    if (r.split_head) {
                        // With a gap of 20 ms and a head due at t, the second half and all later
                        // replies are moved to t + 20 or after.
                        not_before = r.due + std::chrono::milliseconds(r.split_gap_ms);
                    }
                    // Late and Held replies are not yet due and so go straight to the queue, as
                    // does a close; only replies ready now are gathered. With coalesce 3, two wait
                    // here and the third sends them all.
                    if (coalesce > 1 && !r.close_after && r.due <= std::chrono::steady_clock::now()) {
                        held.push_back(std::move(r));
                        if (static_cast<int>(held.size()) >= coalesce) {
                            flush_held(held, queue);
                        }
                    } else {
                        queue.push_back(std::move(r));
                    }
                }
            }
            // Drops the requests handled and keeps the start of an unfinished one for the next
            // read.
            in.erase(in.begin(), in.begin() + static_cast<long>(off));
        }
        now = std::chrono::steady_clock::now();
        if (releases_.load() != releases_seen) {
            releases_seen = releases_.load();
            // Due in the order they were held: the sort below is stable.
            for (auto& o : queue) {
                if (o.held) {
                    o.held = false;
                    o.due = now;
                }
            }
        }
        // Replies held for company too long go out alone, so no caller waits for ever.
        if (!held.empty() && now - held.front().due > std::chrono::milliseconds(kHoldMs)) {
            // If coalesce is 3 and only two requests come, their replies leave together after
            // about 100 ms. The joined entry is stamped later than this pass's now, so it normally
            // goes out on the next pass, whose poll does not wait.
            flush_held(held, queue);
        }
        // Send what is due, in due order; a message split in two keeps its order because
        // its second half is due later.
        std::stable_sort(queue.begin(), queue.end(), [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
        // Entries not yet due stay for a later pass. A close entry ends the connection before
        // anything sorted behind it is sent.
        while (!queue.empty() && queue.front().due <= now) {
            Outgoing o = std::move(queue.front());
            queue.erase(queue.begin());
            if (o.close_after) {
                closed = true;
                break;
            }
            if (!send_all(conn->fd, o.bytes.data(), o.bytes.size())) {
                closed = true;
                break;
            }
        }
    }
    ::close(conn->fd);
    {
        std::lock_guard<std::mutex> lk(lock_);
        // Lowered after the socket is closed, so when wait_disconnected() returns true the
        // descriptors of the counted connections are already released.
        --open_conns_;
    }
    changed_.notify_all();
}

}  // namespace vs::test
