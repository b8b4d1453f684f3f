// POSIX socket calls with negated-errno results, shared by every socket user of the SDK.
#include "socket_base.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

namespace {

// A failure stays negative even when errno is 0, so callers can rely on a test for a negative
// result.
int failed() { return errno ? -errno : -EIO; }

// The monotonic clock keeps a deadline steady when the system's date is set.
long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

extern "C" {

int socket_base_code(int err)
{
    switch (err) {
    case 0: return SOCKET_CODE_OK;
    case ENOENT: return SOCKET_CODE_NOT_FOUND;
    case EINTR: return SOCKET_CODE_INTERRUPTED;
    case EMFILE:
    case ENFILE: return SOCKET_CODE_TOO_MANY;
#if EAGAIN != EWOULDBLOCK
    // Compiled only where the two numbers differ, since a switch cannot hold the same case twice.
    case EWOULDBLOCK:
#endif
    case EAGAIN: return SOCKET_CODE_WOULD_BLOCK;
    case EINPROGRESS:
    case EALREADY: return SOCKET_CODE_IN_PROGRESS;
    case EADDRINUSE: return SOCKET_CODE_ADDR_IN_USE;
    case EADDRNOTAVAIL: return SOCKET_CODE_ADDR_NOT_AVAIL;
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case EPIPE: return SOCKET_CODE_RESET;
    default: return SOCKET_CODE_OTHER;
    }
}

// An empty text is refused, only null means any address. The port is cut to 16 bits, so 65537
// would become 1.
int socket_base_address(const char *ip, int port, struct sockaddr_in *out)
{
    memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_port = htons((uint16_t)port);
    out->sin_addr.s_addr = htonl(INADDR_ANY);
    if (ip && inet_pton(AF_INET, ip, &out->sin_addr) != 1)
        return -EINVAL;
    return 0;
}

int socket_base_create(int family, int type, int protocol)
{
    // Close-on-exec is set in the same call, so no other thread can fork and exec in between and
    // leak the socket.
    int sock = socket(family, type | SOCK_CLOEXEC, protocol);
    return sock < 0 ? failed() : sock;
}

int socket_base_bind(int sock, const struct sockaddr_in *addr)
{
    return bind(sock, (const struct sockaddr *)addr, sizeof *addr) == 0 ? 0 : failed();
}

// Not repeated after a signal: the attempt goes on in the system, and the caller gets -EINTR.
int socket_base_connect(int sock, const struct sockaddr_in *addr)
{
    return connect(sock, (const struct sockaddr *)addr, sizeof *addr) == 0 ? 0 : failed();
}

// Not repeated after EINTR: Linux has already freed the number, and a second close could hit a
// descriptor another thread just opened.
int socket_base_close(int sock) { return close(sock) == 0 ? 0 : failed(); }

int socket_base_set_nonblocking(int sock)
{
    // The flags are read first so that adding O_NONBLOCK keeps the others.
    int flags = fcntl(sock, F_GETFL, 0);
    if (flags < 0 || fcntl(sock, F_SETFL, flags | O_NONBLOCK) < 0)
        return failed();
    return 0;
}

int socket_base_get_int(int sock, int level, int name, int *value)
{
    socklen_t len = sizeof *value;
    return getsockopt(sock, level, name, value, &len) == 0 ? 0 : failed();
}

int socket_base_set_int(int sock, int level, int name, int value)
{
    return setsockopt(sock, level, name, &value, sizeof value) == 0 ? 0 : failed();
}

int socket_base_raise_buffer(int sock, int option, int size)
{
    int current = 0;
    socket_base_get_int(sock, SOL_SOCKET, option, &current);
    int request = size;
    while (request > current) {
        if (socket_base_set_int(sock, SOL_SOCKET, option, request) == 0)
            return request;
        // With 200 now and 1000 refused, the next requests are 600, 400, 300 and so on; rounding
        // down ends the loop at 200. The sum is taken in long long because two large ints could
        // overflow.
        request = (int)(((long long)request + current) / 2);
    }
    // Reached when nothing was accepted or nothing had to grow; 0 is returned if the size cannot
    // be read.
    current = 0;
    socket_base_get_int(sock, SOL_SOCKET, option, &current);
    return current;
}

// Reading SO_ERROR also clears it, so a second call no longer sees the same error.
int socket_base_pending_error(int sock)
{
    int err = 0;
    int r = socket_base_get_int(sock, SOL_SOCKET, SO_ERROR, &err);
    return r < 0 ? r : err;
}

long socket_base_send(int sock, const struct iovec *pieces, int count, int flags)
{
    struct msghdr mh;
    memset(&mh, 0, sizeof mh);
    mh.msg_iov = const_cast<struct iovec *>(pieces);
    mh.msg_iovlen = (size_t)count;
    for (;;) {
        // MSG_NOSIGNAL turns a write to a closed connection into -EPIPE. The count may be short,
        // and the caller sends the rest.
        ssize_t n = sendmsg(sock, &mh, flags | MSG_NOSIGNAL);
        if (n >= 0)
            return (long)n;
        if (errno != EINTR)
            return failed();
    }
}

long socket_base_recv(int sock, void *buffer, size_t size, int flags)
{
    for (;;) {
        ssize_t n = recv(sock, buffer, size, flags);
        if (n >= 0)
            return (long)n;
        if (errno != EINTR)
            return failed();
    }
}

long socket_base_recvfrom(int sock, void *buffer, size_t size, int flags, struct sockaddr_in *from)
{
    for (;;) {
        // Set again for each try, because recvfrom overwrites it with the length of the sender's
        // address.
        socklen_t len = sizeof *from;
        ssize_t n = recvfrom(sock, buffer, size, flags, (struct sockaddr *)from, from ? &len : nullptr);
        if (n >= 0)
            return (long)n;
        if (errno != EINTR)
            return failed();
    }
}

long socket_base_sendto(int sock, const void *data, size_t len, const struct sockaddr_in *to)
{
    for (;;) {
        ssize_t n = sendto(sock, data, len, MSG_NOSIGNAL, (const struct sockaddr *)to, sizeof *to);
        if (n >= 0)
            return (long)n;
        if (errno != EINTR)
            return failed();
    }
}

int socket_base_wait(int sock, short events, int timeout_ms)
{
    // The end is fixed once, so signals cannot stretch the wait: 1000 ms interrupted after 400
    // goes on with 600.
    long long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
    for (;;) {
        int left = -1;
        if (deadline >= 0) {
            long long rest = deadline - now_ms();
            left = rest < 0 ? 0 : rest > 0x7fffffff ? 0x7fffffff : (int)rest;
        }
        struct pollfd pfd = {sock, events, 0};
        int r = poll(&pfd, 1, left);
        // POLLERR, POLLHUP and POLLNVAL can come back without being asked for, so callers must
        // test the bits.
        if (r >= 0)
            return r == 0 ? 0 : pfd.revents;
        if (errno != EINTR)
            return failed();
    }
}

}  // extern "C"
