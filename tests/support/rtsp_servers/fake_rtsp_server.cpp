/*
 * Plays an RTSP server for one client at a time and builds the SDP, RTP and H.264 bytes that
 * scripts send. A background thread in serve() accepts a connection, collects its bytes and hands
 * them to take_requests(), which logs each whole request and calls the test's script on that same
 * thread. The script answers through reply() or send(), which may also be called from other
 * threads. The mutex covers the request log and the writing and closing of the client socket,
 * while the flags and the descriptor are atomics. StalledListener stands apart and only holds a
 * full accept queue.
 */
#include "fake_rtsp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace vs_test {

namespace {

int listen_loopback(int backlog, int *port, const char *address = "127.0.0.1")
{
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons((uint16_t)*port);
    if (inet_pton(AF_INET, address, &sa.sin_addr) != 1 || (ntohl(sa.sin_addr.s_addr) >> 24) != 127) {
        close(fd);
        return -1;
    }
    socklen_t len = sizeof(sa);
    if (bind(fd, (sockaddr *)&sa, sizeof(sa)) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, (sockaddr *)&sa, &len) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(sa.sin_port);
    return fd;
}

bool write_all(int fd, const char *p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        p += w;
        n -= (size_t)w;
    }
    return true;
}

std::string header_in(const std::string &head, const std::string &name)
{
    size_t pos = 0;
    while ((pos = head.find("\r\n", pos)) != std::string::npos) {
        pos += 2;
        // The search starts after the first CRLF, which leaves the request line out. The colon
        // must follow the name directly, so "Session" does not match a header "Session-Id:".
        if (strncasecmp(head.c_str() + pos, name.c_str(), name.size()) == 0 && head[pos + name.size()] == ':') {
            size_t start = head.find_first_not_of(' ', pos + name.size() + 1);
            size_t end = head.find("\r\n", start);
            return head.substr(start, end - start);
        }
    }
    return "";
}

}  // namespace

std::string RtspRequest::header(const std::string &name) const { return header_in(head, name); }

FakeRtspServer::FakeRtspServer(Script script) : script_(std::move(script))
{
    listen_fd_ = listen_loopback(8, &port_);
    if (listen_fd_ >= 0)
        thread_ = std::thread([this] { serve(); });
}

FakeRtspServer::FakeRtspServer(Script script, const std::string &address, int port)
    : script_(std::move(script)), port_(port), address_(address)
{
    listen_fd_ = listen_loopback(8, &port_, address.c_str());
    // port_ already holds the requested number here, so a failed bind has to reset it for port()
    // to report 0.
    if (listen_fd_ >= 0)
        thread_ = std::thread([this] { serve(); });
    else
        port_ = 0;
}

FakeRtspServer::~FakeRtspServer()
{
    // The thread is joined before the client is dropped, since a running serve() could accept
    // another one. When idle it sees the flag within about 20 ms; a script still running is waited
    // for.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    drop_client();
    if (listen_fd_ >= 0)
        close(listen_fd_);
}

std::string FakeRtspServer::url(const std::string &path) const
{
    return "rtsp://" + address_ + ":" + std::to_string(port_) + path;
}

void FakeRtspServer::send(const std::string &bytes, size_t chunk, int pause_ms)
{
    // 10 bytes in chunks of 4 go out as 4, 4 and 2 with two pauses. Empty input gives a step of 0,
    // but the loop then never starts.
    size_t step = chunk ? chunk : bytes.size();
    for (size_t at = 0; at < bytes.size(); at += step) {
        {
            // Held for one piece at a time and not during the pause, so drop_client() can come in
            // between; the next piece then finds no client and the rest is given up.
            std::lock_guard<std::mutex> g(lock_);
            int fd = client_fd_;
            if (fd < 0 || !write_all(fd, bytes.data() + at, std::min(step, bytes.size() - at)))
                return;
        }
        if (pause_ms > 0 && at + step < bytes.size())
            usleep((useconds_t)pause_ms * 1000);
    }
}

void FakeRtspServer::reply(const RtspRequest &req, int status, const std::string &headers, const std::string &body)
{
    std::string text = "RTSP/1.0 " + std::to_string(status) + (status == 200 ? " OK" : " Error") + "\r\n";
    text += "CSeq: " + std::to_string(req.cseq) + "\r\n" + headers;
    if (!body.empty())
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    // The blank line is added here, so headers must end in CRLF, or be empty, but must not bring a
    // blank line of their own.
    send(text + "\r\n" + body, reply_chunk_, reply_pause_ms_);
}

void FakeRtspServer::drop_client()
{
    std::lock_guard<std::mutex> g(lock_);
    // Swapping in -1 lets only one caller close the descriptor, and the lock keeps it open while
    // send() is writing to it.
    int fd = client_fd_.exchange(-1);
    if (fd >= 0)
        close(fd);
}

std::vector<RtspRequest> FakeRtspServer::requests() const
{
    std::lock_guard<std::mutex> g(lock_);
    return requests_;
}

std::vector<RtspRequest> FakeRtspServer::requests(const std::string &method) const
{
    std::vector<RtspRequest> out;
    // The copy made by requests() is walked without the lock, so requests arriving meanwhile are
    // not seen.
    for (const RtspRequest &r : requests())
        if (r.method == method)
            out.push_back(r);
    return out;
}

int FakeRtspServer::count(const std::string &method) const
{
    int n = 0;
    for (const RtspRequest &r : requests())
        n += r.method == method;
    return n;
}

std::string private_loopback_address()
{
    // Process ids stay below 2^22: 7 + 8 + 7 bits; the last byte is never 0 or 255.
    unsigned pid = (unsigned)getpid();
    return "127." + std::to_string(1 + ((pid >> 15) & 0x7F)) + "." + std::to_string((pid >> 7) & 0xFF) + "." +
           std::to_string(1 + (pid & 0x7F));
}

// Cuts complete requests (and skips the client's interleaved reports) off pending.
void FakeRtspServer::take_requests(std::string &pending)
{
    for (;;) {
        if (!pending.empty() && pending[0] == '$') {
            if (pending.size() < 4)
                return;
            // An interleaved frame is '$', a channel byte, a two-byte big-endian length and the
            // data. Length bytes 0x01 0x2C mean 300, so 304 bytes are cut off once all of them are
            // there.
            size_t size = 4 + (((uint8_t)pending[2] << 8) | (uint8_t)pending[3]);
            if (pending.size() < size)
                return;
            pending.erase(0, size);
            continue;
        }
        size_t end = pending.find("\r\n\r\n");
        if (end == std::string::npos)
            return;
        RtspRequest req;
        req.received = std::chrono::steady_clock::now();
        // Keeps the CRLF of the last header line, which header_in() needs to find the end of that
        // value.
        req.head = pending.substr(0, end + 2);
        size_t body_len = (size_t)atoi(header_in(req.head, "Content-Length").c_str());
        // Nothing has been removed yet, so a request whose body is still on its way is parsed
        // afresh when more bytes arrive. Without Content-Length the body counts as empty.
        if (pending.size() < end + 4 + body_len)
            return;
        req.body = pending.substr(end + 4, body_len);
        pending.erase(0, end + 4 + body_len);
        size_t sp = req.head.find(' ');
        // A client's response passes through here too: "RTSP/1.0 200 OK" gives the method
        // "RTSP/1.0" and the uri "200", which is how fake_camera_reply() tells it from a request.
        req.method = req.head.substr(0, sp);
        req.uri = req.head.substr(sp + 1, req.head.find(' ', sp + 1) - sp - 1);
        std::string cseq = req.header("CSeq");
        req.cseq = cseq.empty() ? -1 : atoi(cseq.c_str());
        {
            std::lock_guard<std::mutex> g(lock_);
            requests_.push_back(req);
        }
        // Called after the lock is released, because the script's reply() and requests() take the
        // same non-recursive mutex and would otherwise deadlock.
        script_(*this, req);
    }
}

void FakeRtspServer::serve()
{
    std::string pending;
    while (!stop_) {
        int fd = client_fd_;
        // With no descriptors, poll is just a 20 ms sleep. The client's bytes stay in the socket,
        // so its sends can block once the buffers are full.
        if (fd >= 0 && !reading_) {
            poll(nullptr, 0, 20);
            continue;
        }
        // The listening socket is watched only while there is no client; further connections wait
        // in the backlog. The short timeout lets the loop notice stop_ and a client dropped by
        // another thread.
        pollfd pfd = {fd >= 0 ? fd : listen_fd_, POLLIN, 0};
        if (poll(&pfd, 1, 20) <= 0)
            continue;
        if (fd < 0) {
            int c = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
            // Half a request left by the previous client must not run into the new one's first
            // bytes.
            pending.clear();
            client_fd_ = c;
            continue;
        }
        char buf[65536];
        ssize_t n = recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) {
            drop_client();
            continue;
        }
        pending.append(buf, (size_t)n);
        take_requests(pending);
    }
}

// ---- Camera answers -----------------------------------------------------------------

std::string fake_h264_sdp(bool with_audio)
{
    std::string sdp =
        "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=fake\r\nt=0 0\r\n"
        "m=video 0 RTP/AVP 96\r\na=rtpmap:96 H264/90000\r\n"
        "a=fmtp:96 packetization-mode=1;sprop-parameter-sets=Z0LAHtoFB+Q=,aM48gA==\r\na=control:track0\r\n";
    if (with_audio)
        sdp += "m=audio 0 RTP/AVP 8\r\na=rtpmap:8 PCMA/8000\r\na=control:track1\r\n";
    return sdp;
}

void fake_camera_reply(FakeRtspServer &server, const RtspRequest &req, const std::string &sdp,
                       const std::string &session_value)
{
    if (req.method.rfind("RTSP/", 0) == 0)
        return;  // the client's answer to a request of the server
    if (req.method == "DESCRIBE")
        server.reply(req, 200, "Content-Type: application/sdp\r\n", sdp);
    else if (req.method == "SETUP")
        server.reply(req, 200, "Session: " + session_value + "\r\nTransport: " + req.header("Transport") + "\r\n");
    else if (req.method == "CMD" || req.method == "GET_PARAMETER" || req.method == "SET_PARAMETER")
        server.reply(req, 200, "", "OK");
    else
        server.reply(req, 200);
}

// ---- Media --------------------------------------------------------------------------

std::string fake_interleaved(int channel, const std::string &data)
{
    // The length field has 16 bits, so it is right only for data up to 65535 bytes; 300 bytes give
    // 0x01 0x2C.
    std::string out = {'$', (char)channel, (char)(data.size() >> 8), (char)(data.size() & 0xFF)};
    return out + data;
}

std::string fake_rtp(uint16_t seq, uint32_t timestamp, bool marker, int payload_type, const std::string &payload,
                     uint32_t ssrc)
{
    std::string h(12, '\0');
    // RTP version 2 without padding, extension or contributing sources, so the header is exactly
    // 12 bytes. The fields that follow are big-endian.
    h[0] = (char)0x80;
    // The marker is the top bit above the 7-bit payload type: type 96 with the marker set gives
    // 0xE0.
    h[1] = (char)((marker ? 0x80 : 0) | (payload_type & 0x7F));
    h[2] = (char)(seq >> 8);
    h[3] = (char)seq;
    for (int i = 0; i < 4; i++)
        h[4 + i] = (char)(timestamp >> (24 - 8 * i));
    for (int i = 0; i < 4; i++)
        h[8 + i] = (char)(ssrc >> (24 - 8 * i));
    return h + payload;
}

std::string fake_h264_sps() { return std::string("\x67\x42\xc0\x1e\xda\x05\x07\xe4", 8); }
std::string fake_h264_pps() { return std::string("\x68\xce\x3c\x80", 4); }

static std::string slice(char header, size_t size)
{
    // size must be at least 1, as the header byte replaces the first filler byte. The filler has
    // no zero bytes, so no start code can appear inside the unit.
    std::string nal(size, '\x55');
    nal[0] = header;
    return nal;
}

// The low five bits of the header byte are the NAL type: 0x65 is type 5, an IDR slice, and 0x41
// below is type 1, a non-IDR slice.
std::string fake_h264_idr(size_t size) { return slice('\x65', size); }
std::string fake_h264_slice(size_t size) { return slice('\x41', size); }

StalledListener::StalledListener()
{
    listen_fd_ = listen_loopback(0, &port_);
    // Fill the accept queue; a connect beyond it is left waiting for its answer.
    for (int i = 0; i < 4 && listen_fd_ >= 0; i++) {
        // Non-blocking, since a connect that finds the queue full would otherwise hang the
        // constructor.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons((uint16_t)port_);
        connect(fd, (sockaddr *)&sa, sizeof(sa));
        // Kept open until the destructor, so that these connections go on holding their places in
        // the queue.
        fillers_.push_back(fd);
    }
    // Gives the connects 100 ms to settle, so the queue is filled before the test makes its own.
    usleep(100000);
}

StalledListener::~StalledListener()
{
    for (int fd : fillers_)
        close(fd);
    if (listen_fd_ >= 0)
        close(listen_fd_);
}

}  // namespace vs_test
