/*
 * Receives TCP transfers on one background thread while test threads steer it through switches. A
 * switch changes a limit under the mutex and writes to the wake pipe, so the poll loop in run()
 * asks allowance() again what each connection may do, and serve() reads, waits or ends it
 * accordingly. Connections belong to the loop thread alone; tests follow progress through
 * transfers_ and ended_, which the mutex guards and the condition variable announces.
 */
#include "firmware_face.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

namespace vs::test {

// Touched only by the loop thread, so these fields need no lock. The byte count that tests see is
// the copy in transfers_, where index stays valid because entries are never removed.
struct FirmwareFace::Conn {
    int fd = -1;
    int file = -1;
    size_t index = 0;  // in transfers_
    size_t got = 0;
    std::chrono::steady_clock::time_point next_read{};
    bool over = false;
};

FirmwareFace::FirmwareFace(Options options) : opt_(std::move(options))
{
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(opt_.port));
    if (listen_ < 0 || ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::inet_pton(AF_INET, opt_.ip.c_str(), &a.sin_addr) != 1 ||
        ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        (!opt_.refuse && ::listen(listen_, 16) != 0) || ::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("firmware face: cannot listen on " + opt_.ip);
    }
    // Started last, because run() uses listen_ and wake_ without a lock and needs them complete.
    thread_ = std::thread([this] { run(); });
}

FirmwareFace::~FirmwareFace()
{
    // Set before the wake-up so the woken loop sees it. The descriptors are closed only after the
    // join, when the loop no longer polls them.
    stop_ = true;
    wake();
    thread_.join();
    ::close(listen_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void FirmwareFace::wake()
{
    // The pipe is non-blocking, so this cannot stall a caller holding the mutex. If the pipe is
    // full, a wake-up is already pending.
    char c = 1;
    (void)!::write(wake_[1], &c, 1);
}

// The limit also applies to connections already open: one that has read 100 bytes is reset on the
// next pass when n is 50.
void FirmwareFace::reset_after(size_t n)
{
    std::lock_guard<std::mutex> lk(mu_);
    reset_after_ = n;
    wake();
}

void FirmwareFace::close_after(size_t n)
{
    std::lock_guard<std::mutex> lk(mu_);
    close_after_ = n;
    wake();
}

void FirmwareFace::stop_reading_after(size_t n)
{
    std::lock_guard<std::mutex> lk(mu_);
    stop_after_ = n;
    wake();
}

void FirmwareFace::resume_reading()
{
    stop_reading_after(kNever);
}

void FirmwareFace::read_slowly(size_t bytes, int every_ms)
{
    std::lock_guard<std::mutex> lk(mu_);
    slow_bytes_ = bytes;
    slow_ms_ = every_ms;
    wake();
}

bool FirmwareFace::wait_received(size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lk(mu_);
    // The second condition ends the wait early once every accepted connection has ended, so true
    // can come with fewer than n bytes.
    return changed_.wait_for(lk, timeout, [&] {
        return !transfers_.empty() && (transfers_.back().bytes >= n || ended_ == transfers_.size());
    });
}

bool FirmwareFace::wait_ended(size_t n, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lk(mu_);
    return changed_.wait_for(lk, timeout, [&] { return ended_ >= n; });
}

std::vector<FirmwareFace::Transfer> FirmwareFace::transfers() const
{
    std::lock_guard<std::mutex> lk(mu_);
    return transfers_;
}

void FirmwareFace::end(Conn& c, bool whole, bool reset)
{
    if (reset) {
        linger lg = {1, 0};  // close with a reset, as a device that went away
        ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    }
    ::close(c.fd);
    if (c.file >= 0) {
        ::close(c.file);
    }
    // Only marks the connection; run() removes it after its serving loop, so the vector does not
    // change while it is being walked.
    c.over = true;
    std::lock_guard<std::mutex> lk(mu_);
    transfers_[c.index].whole = whole;
    transfers_[c.index].reset = reset;
    ++ended_;
    changed_.notify_all();
}

// With reset_after_ at 1000, 900 bytes read and the other switches off, room is 100, so reading
// can stop exactly at 1000 and the next pass resets. The inner std::min keeps the unsigned
// subtraction from wrapping once a count is past its limit.
FirmwareFace::Allowance FirmwareFace::allowance(const Conn& c) const
{
    std::lock_guard<std::mutex> lk(mu_);
    Allowance a;
    a.reset_now = c.got >= reset_after_;
    a.close_now = c.got >= close_after_;
    // Never past a byte count at which a switch acts.
    a.room = std::min({reset_after_ - std::min(c.got, reset_after_), close_after_ - std::min(c.got, close_after_),
                       stop_after_ - std::min(c.got, stop_after_)});
    if (slow_bytes_ > 0) {
        a.room = std::min(a.room, slow_bytes_);
        a.pause = std::chrono::milliseconds(slow_ms_);
    }
    return a;
}

void FirmwareFace::serve(Conn& c, short revents)
{
    Allowance a = allowance(c);
    if (a.reset_now || a.close_now) {
        end(c, false, a.reset_now);
        return;
    }
    // With the reset and close limits handled above, no room means that stop_after_ has been
    // reached.
    if (a.room == 0) {
        // Not reading: only a connection the sender gave up on ends here.
        if (revents & (POLLERR | POLLHUP)) {
            end(c, false, true);
        }
        return;
    }
    // Hang-ups and errors also lead to recv, which tells an orderly end (0) from a failure
    // (negative).
    if (std::chrono::steady_clock::now() < c.next_read || !(revents & (POLLIN | POLLHUP | POLLERR))) {
        return;
    }
    uint8_t buf[65536];
    ssize_t n = ::recv(c.fd, buf, std::min(a.room, sizeof buf), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    if (n <= 0) {
        // The sender's end of the transfer is answered by closing in turn.
        end(c, n == 0, n < 0);
        return;
    }
    if (c.file >= 0 && ::write(c.file, buf, static_cast<size_t>(n)) != n) {
        throw std::runtime_error("firmware face: cannot keep the bytes received");
    }
    c.got += static_cast<size_t>(n);
    c.next_read = std::chrono::steady_clock::now() + a.pause;
    // The lock covers only the published count, so test threads are not held up by the socket or
    // file work above.
    std::lock_guard<std::mutex> lk(mu_);
    transfers_[c.index].bytes = c.got;
    changed_.notify_all();
}

void FirmwareFace::accept_one(std::vector<std::unique_ptr<Conn>>& conns)
{
    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        return;
    }
    auto c = std::make_unique<Conn>();
    c->fd = fd;
    std::lock_guard<std::mutex> lk(mu_);
    // Taken before the push, so it is the position of the new entry, and it gives each connection
    // of this face its own file name.
    c->index = transfers_.size();
    Transfer t;
    if (!opt_.save_dir.empty()) {
        t.path = opt_.save_dir + "/firmware-" + opt_.ip + "-" + std::to_string(c->index) + ".bin";
        c->file = ::open(t.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    transfers_.push_back(t);
    changed_.notify_all();
    conns.push_back(std::move(c));
}

void FirmwareFace::run()
{
    std::vector<std::unique_ptr<Conn>> conns;
    while (!stop_) {
        // A refusing face's socket is not listening, and poll reports such a socket hung up
        // at once, every time: it is left out (a negative descriptor is skipped).
        std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {opt_.refuse ? -1 : listen_, POLLIN, 0}};
        int timeout = -1;
        auto now = std::chrono::steady_clock::now();
        // A connection with no room is polled without requested events; poll still reports errors
        // and hang-ups for it.
        for (const auto& c : conns) {
            Allowance a = allowance(*c);
            bool act = a.reset_now || a.close_now;
            bool paced = a.room > 0 && now < c->next_read;
            // No socket event announces that a limit was reached, so poll must return at once for
            // serve() to act on it.
            if (act) {
                timeout = 0;
            } else if (paced) {
                // The cast drops fractions: 2.7 ms becomes 2, and adding 1 gives 3, so poll does
                // not return just before the time is due.
                int ms = static_cast<int>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(c->next_read - now).count()) + 1;
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
            // A paced connection waits for its time alone: polled, a reset would wake the
            // loop at once, again and again, until that time comes.
            fds.push_back({paced ? -1 : c->fd, static_cast<short>(a.room > 0 ? POLLIN : 0), 0});
        }
        // After EINTR the revents fields are still zero, so the pass goes on as if no descriptor
        // had an event.
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents) {
            char drain[64];
            // Emptied completely, since any byte left would make the next poll return immediately.
            while (::read(wake_[0], drain, sizeof drain) > 0) {
            }
        }
        // Entries 0 and 1 are the pipe and the listener, so connection i is at i + 2. This holds
        // only while conns is unchanged since fds was built, which is why removing and accepting
        // come afterwards.
        for (size_t i = 0; i < conns.size(); ++i) {
            serve(*conns[i], fds[i + 2].revents);
        }
        conns.erase(std::remove_if(conns.begin(), conns.end(), [](const auto& c) { return c->over; }), conns.end());
        if (fds[1].revents & POLLIN) {
            accept_one(conns);
        }
    }
    // Connections still open at shutdown are closed without end(), so they are not counted in
    // ended_.
    for (auto& c : conns) {
        ::close(c->fd);
        if (c->file >= 0) {
            ::close(c->file);
        }
    }
}

}  // namespace vs::test
