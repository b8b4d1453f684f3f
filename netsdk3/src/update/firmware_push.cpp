#include "firmware_push.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "debug_log.h"
#include "lock_check.h"
#include "scoped_fd.h"
#include "socket_tool.h"
#include "vs_scheduler.h"

namespace {

const tFirmwarePushLimits kDefaultLimits = {5000, 5000, 30000};

std::mutex g_limits_lock;
tFirmwarePushLimits g_limits = kDefaultLimits;

// Bytes read from the file and handed to the socket at a time: large enough that the
// transfer is bound by the network, not by system calls.
const size_t kChunk = 256 * 1024;

// How often a late acknowledgement of the end is looked for: acknowledgements wake
// nobody.
const int kEndPollMs = 20;

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

struct tFirmwarePush {
    const tFirmwarePushKind* kind = nullptr;
    char address[64] = {};
    char path[512] = {};
    void* self = nullptr;
    tUpdateCallback cb = {};
    tFirmwarePushLimits limits = kDefaultLimits;
    vs_scheduler_t* sched = nullptr;
    // Deleting a push sets stop and writes to wake, which every wait of the push watches.
    std::atomic<bool> stop{false};
    int wake[2] = {-1, -1};
};

namespace {

enum class Outcome {
    Done,
    NoStatus,    // the file's status cannot be read
    NoFile,      // the file cannot be opened, read, or it shrank
    Connection,  // no connection, a failed send, the device stopped reading, closed or reset
    Stopped,     // the push was deleted
};

enum class Wake {
    Ready,
    Timeout,
    Stopped,
    Closed,  // the device closed its side
    Failed,  // a socket error, a reset among them
};

void report_progress(tFirmwarePush* p, int percent)
{
    if (p->cb.fnProgress) {
        vex::CallOut("a push's fnProgress", p, p->cb.fnProgress, p->cb.user, p->self, percent);
    }
}

void report_error(tFirmwarePush* p, int code)
{
    if (p->cb.fnError) {
        vex::CallOut("a push's fnError", p, p->cb.fnError, p->cb.user, p->self, code);
    }
}

// The percentage after each block of progress_block bytes: the bytes sent before the
// block x 100 / size, reported when it rises. The file is sent in larger pieces; every
// block such a piece completes is reported in turn, so the sequence a device's installer
// sees does not depend on how the bytes were cut for sending. 100 never comes from here.
class Progress {
public:
    Progress(tFirmwarePush* p, int64_t size) : p_(p), size_(size), block_(p->kind->progress_block) {}

    void sent(int64_t total)
    {
        while (start_ < size_ && std::min(start_ + block_, size_) <= total) {
            int percent = static_cast<int>(start_ * 100 / size_);
            if (percent > last_) {
                last_ = percent;
                report_progress(p_, percent);
            }
            start_ += block_;
        }
    }

private:
    tFirmwarePush* p_;
    int64_t size_;
    int64_t block_;
    int64_t start_ = 0;  // first byte of the next block to complete
    int last_ = 0;
};

// Waits until sock is ready for events, the push is stopped, or timeout_ms passed. Data
// the device sends meanwhile is read and dropped (it is not asked for anything); its
// closing or resetting the connection ends the wait.
Wake wait_socket(tFirmwarePush* p, int sock, short events, int timeout_ms)
{
    int64_t deadline = now_ms() + timeout_ms;
    for (;;) {
        if (p->stop.load()) {
            return Wake::Stopped;
        }
        int64_t left = deadline - now_ms();
        if (left <= 0) {
            return Wake::Timeout;
        }
        pollfd fds[2] = {{sock, static_cast<short>(events | POLLIN), 0}, {p->wake[0], POLLIN, 0}};
        int n = poll(fds, 2, static_cast<int>(left));
        if (n < 0 && errno != EINTR) {
            return Wake::Failed;
        }
        if (n <= 0) {
            continue;
        }
        if (fds[1].revents) {
            return Wake::Stopped;
        }
        if (fds[0].revents & (POLLERR | POLLNVAL)) {
            return Wake::Failed;
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char drop[512];
            ssize_t r = recv(sock, drop, sizeof(drop), MSG_DONTWAIT);
            if (r == 0) {
                return Wake::Closed;
            }
            if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return Wake::Failed;
            }
        }
        if (fds[0].revents & events) {
            return Wake::Ready;
        }
    }
}

// A connected, non-blocking socket to the device's port, or -1 (logged). *stopped tells
// a deleted push from a failed connection.
int connect_device(tFirmwarePush* p, bool* stopped)
{
    *stopped = false;
    ScopedFd sock(socket_create(AF_INET, SOCK_STREAM, 0));
    if (sock.get() < 0) {
        VS_LOG_ERR("socket_create error!\n");
        return -1;
    }
    const tFirmwarePushKind* k = p->kind;
    if (socket_set_no_block(sock.get()) != 0 ||
        (k->send_buffer > 0 && socket_set_sendbuf_size(sock.get(), k->send_buffer) != 0) ||
        (k->recv_buffer > 0 && socket_set_recvbuf_size(sock.get(), k->recv_buffer) != 0)) {
        return -1;
    }
    if (socket_connect(sock.get(), p->address, FIRMWARE_PUSH_PORT) != 0 && errno != EINPROGRESS) {
        VS_LOG_ERR("socket_connect error! ip:%s, errno:%d\n", p->address, errno);
        return -1;
    }
    Wake w = wait_socket(p, sock.get(), POLLOUT, p->limits.connect_timeout_ms);
    int err = 0;
    socklen_t len = sizeof(err);
    if (w == Wake::Ready && (getsockopt(sock.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0)) {
        w = Wake::Failed;
    }
    if (w != Wake::Ready) {
        *stopped = w == Wake::Stopped;
        if (!*stopped) {
            VS_LOG_ERR("socket_connect error! ip:%s, errno:%d\n", p->address, err);
        }
        return -1;
    }
    return sock.release();
}

// Sends len bytes whole; waits while the device's buffers are full, up to the stall
// limit without a byte moving.
Outcome send_all(tFirmwarePush* p, int sock, const uint8_t* data, size_t len)
{
    while (len > 0) {
        ssize_t n = send(sock, data, len, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            len -= static_cast<size_t>(n);
            continue;
        }
        int err = errno;
        if (n < 0 && err == EINTR) {
            continue;
        }
        if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK)) {
            Wake w = wait_socket(p, sock, POLLOUT, p->limits.stall_timeout_ms);
            if (w == Wake::Ready) {
                continue;
            }
            if (w == Wake::Stopped) {
                return Outcome::Stopped;
            }
            VS_LOG_ERR("UpdateThread::SendSocketData Err = %d\n", w == Wake::Timeout ? ETIMEDOUT : ECONNRESET);
            return Outcome::Connection;
        }
        VS_LOG_ERR("UpdateThread::SendSocketData Err = %d\n", err);
        return Outcome::Connection;
    }
    return Outcome::Done;
}

// Reads the file as it goes and sends every byte of its size.
Outcome stream_file(tFirmwarePush* p, int file, int sock, int64_t size)
{
    std::unique_ptr<uint8_t[]> buf(new (std::nothrow) uint8_t[kChunk]);
    if (!buf) {
        VS_LOG_ERR("malloc [sendBuf] error!\n");
        return Outcome::NoFile;
    }
    Progress progress(p, size);
    int64_t sent = 0;
    while (sent < size) {
        size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kChunk), size - sent));
        ssize_t n = read(file, buf.get(), want);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // A file that shrank or cannot be read further was not sent whole.
            VS_LOG_ERR("read %s over or error. sent:%lld of %lld\n", p->path, (long long)sent, (long long)size);
            return Outcome::NoFile;
        }
        Outcome o = send_all(p, sock, buf.get(), static_cast<size_t>(n));
        if (o != Outcome::Done) {
            return o;
        }
        sent += n;
        progress.sent(sent);
    }
    return Outcome::Done;
}

// Bytes (and the end) the device's TCP has not acknowledged yet; -1 when unknown.
int unacknowledged(int sock)
{
    int n = 0;
    return ioctl(sock, SIOCOUTQ, &n) == 0 ? n : -1;
}

// Ends the transfer and waits until the device has taken it: a device knows the file
// ended only when it reads the end, and closes in turn; its TCP has then acknowledged
// every byte. A close alone is not enough (a device that closed early and refused what
// came after also closes, but never acknowledges the rest), nor is the acknowledgement
// alone (the bytes may sit unread in a device that stopped reading).
Outcome finish_transfer(tFirmwarePush* p, int sock)
{
    if (shutdown(sock, SHUT_WR) != 0) {
        VS_LOG_ERR("UpdateThread::SendSocketData Err = %d\n", errno);
        return Outcome::Connection;
    }
    int64_t deadline = now_ms() + p->limits.end_timeout_ms;
    Wake w = wait_socket(p, sock, 0, p->limits.end_timeout_ms);
    if (w == Wake::Stopped) {
        return Outcome::Stopped;
    }
    if (w != Wake::Closed) {
        VS_LOG_ERR("firmware push: the device did not take the end. ip:%s, %s\n", p->address,
                   w == Wake::Failed ? "reset" : "no close");
        return Outcome::Connection;
    }
    // The acknowledgement of the end usually comes with the device's close; a late one
    // is waited for (a closed socket stays readable, so only the stop is watched).
    for (;;) {
        int unacked = unacknowledged(sock);
        if (unacked == 0) {
            return Outcome::Done;
        }
        int64_t left = deadline - now_ms();
        if (left <= 0) {
            VS_LOG_ERR("firmware push: the device closed before taking everything. ip:%s, unacknowledged:%d\n",
                       p->address, unacked);
            return Outcome::Connection;
        }
        if (wait_socket(p, -1, 0, static_cast<int>(std::min<int64_t>(left, kEndPollMs))) == Wake::Stopped) {
            return Outcome::Stopped;
        }
    }
}

Outcome push_file(tFirmwarePush* p)
{
    struct stat st;
    if (stat(p->path, &st) != 0) {
        VS_LOG_ERR("stat %s error!\n", p->path);
        return Outcome::NoStatus;
    }
    ScopedFd file(open(p->path, O_RDONLY | O_CLOEXEC));
    // Only a regular file has the length the device is sent.
    if (file.get() < 0 || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        VS_LOG_ERR("fopen %s error!\n", p->path);
        return Outcome::NoFile;
    }
    int64_t size = st.st_size;
    VS_LOG_DBG("_%s_update_send_file_data. open file:%s, fileSize:%lld\n", p->kind->name, p->path, (long long)size);
    bool stopped = false;
    ScopedFd sock(connect_device(p, &stopped));
    if (sock.get() < 0) {
        if (stopped) {
            return Outcome::Stopped;
        }
        VS_LOG_ERR("_%s_update_init_sock error!\n", p->kind->name);
        return Outcome::Connection;
    }
    Outcome o = stream_file(p, file.get(), sock.get(), size);
    if (o == Outcome::Done) {
        o = finish_transfer(p, sock.get());
    }
    if (o != Outcome::Done) {
        // A transfer given up on is aborted: the device learns at once that its file is
        // incomplete, and no orphaned socket keeps offering it the rest.
        socket_set_linger(sock.get(), 1, 0);
    }
    return o;
}

void run_push(void* user)
{
    auto* p = static_cast<tFirmwarePush*>(user);
    if (p->stop.load()) {
        return;
    }
    report_progress(p, 0);
    Outcome o = push_file(p);
    switch (o) {
    case Outcome::Done:
        VS_LOG_DBG("_%s_update_send_file_data success.\n", p->kind->name);
        report_progress(p, 100);
        break;
    case Outcome::NoStatus:
        report_error(p, UPDATE_ERROR_STAT);
        break;
    case Outcome::NoFile:
        report_error(p, UPDATE_ERROR_OPEN);
        break;
    case Outcome::Connection:
        report_error(p, UPDATE_ERROR_SEND);
        break;
    case Outcome::Stopped:
        VS_LOG_DBG("%s %pupdate stopped.\n", p->kind->name, (void*)p);
        break;
    }
    VS_LOG_DBG("%s %pupdate send over.\n", p->kind->name, (void*)p);
}

void free_push(tFirmwarePush* p)
{
    for (int fd : p->wake) {
        if (fd >= 0) {
            close(fd);
        }
    }
    delete p;
}

}  // namespace

tFirmwarePushLimits firmware_push_default_limits(void)
{
    return kDefaultLimits;
}

void firmware_push_set_limits(const tFirmwarePushLimits* limits)
{
    tFirmwarePushLimits v = kDefaultLimits;
    if (limits) {
        v.connect_timeout_ms = limits->connect_timeout_ms > 0 ? limits->connect_timeout_ms : v.connect_timeout_ms;
        v.stall_timeout_ms = limits->stall_timeout_ms > 0 ? limits->stall_timeout_ms : v.stall_timeout_ms;
        v.end_timeout_ms = limits->end_timeout_ms > 0 ? limits->end_timeout_ms : v.end_timeout_ms;
    }
    std::lock_guard<std::mutex> lk(g_limits_lock);
    g_limits = v;
}

tFirmwarePush* firmware_push_start(const tFirmwarePushKind* kind, const char* address, const char* path, void* self,
                                   const tUpdateCallback* callback)
{
    if (!kind || !address || !path || !callback) {
        VS_LOG_ERR("firmware push param error!\n");
        return nullptr;
    }
    auto* p = new (std::nothrow) tFirmwarePush;
    if (!p) {
        VS_LOG_ERR("malloc [tFirmwarePush] error!\n");
        return nullptr;
    }
    p->kind = kind;
    p->self = self;
    p->cb = *callback;
    {
        std::lock_guard<std::mutex> lk(g_limits_lock);
        p->limits = g_limits;
    }
    // A text that does not fit is refused, never cut: a cut path names another file.
    bool fits = snprintf(p->address, sizeof(p->address), "%s", address) < static_cast<int>(sizeof(p->address)) &&
                snprintf(p->path, sizeof(p->path), "%s", path) < static_cast<int>(sizeof(p->path));
    if (!fits || pipe2(p->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        VS_LOG_ERR("firmware push refused. ip:%.63s, path:%.511s\n", address, path);
        free_push(p);
        return nullptr;
    }
    p->sched = vs_create_scheduler(kind->scheduler);
    if (!p->sched) {
        VS_LOG_ERR("vs_create_scheduler [%s] error!\n", kind->scheduler);
        free_push(p);
        return nullptr;
    }
    if (vs_run_function(p->sched, run_push, p, 0) != 0) {
        VS_LOG_ERR("firmware push not queued. ip:%s\n", p->address);
        // The thread never saw the push: it may go, ended or not.
        if (vs_delete_scheduler(p->sched) == -1) {
            VS_LOG_ERR("firmware push thread [%s] left running\n", kind->scheduler);
        }
        free_push(p);
        return nullptr;
    }
    return p;
}

int firmware_push_delete(tFirmwarePush* p)
{
    if (!p) {
        return 0;
    }
    p->stop.store(true);
    char c = 1;
    (void)!write(p->wake[1], &c, 1);
    // Never refused for its own thread: a push's callback cannot free its own push (the SDK
    // refuses that), and the push's record is never let go there.
    if (vs_delete_scheduler(p->sched) == -1) {
        VS_LOG_ERR("%s %p kept: its thread did not end\n", p->kind->name, (void*)p);
        return -1;
    }
    free_push(p);
    return 0;
}
