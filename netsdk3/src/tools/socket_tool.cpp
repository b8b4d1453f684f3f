// The SDK's socket tools: the calls of socket_base.h with the uniform failure log and
// bounded retry loops.
#include "socket_tool.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "debug_log.h"
#include "socket_base.h"
#include "vs_adapters.h"

namespace {

// A blocking call is retried only when the socket would block or the call was
// interrupted; every other error fails at once.
bool retryable(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

// 1250 ms becomes 1 s and 250000000 ns, as tv_nsec must stay below one second.
void sleep_ms(int ms) {
    struct timespec ts = {ms / 1000, (long)(ms % 1000) * 1000000L};
    // nanosleep writes the unslept time back into ts, so after a signal the loop sleeps only the
    // remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// Parses a dotted IPv4 text; a null or empty text means address 0.
bool make_addr(const char *ip, int port, struct sockaddr_in *addr) {
    // An empty text is turned into null here because socket_base_address accepts only null as "any
    // address" and would refuse "".
    return socket_base_address(ip && ip[0] ? ip : nullptr, port, addr) == 0;
}

// The system's description of err after the failed operation's name, as perror words it.
void log_system_error(const char *operation, int err) {
    char text[128];
    VS_LOG_ERR("%s: %s\n", operation, strerror_r(err, text, sizeof text));
    // Set last, since the logging before it may change errno and callers of the socket functions
    // may read it after a -1.
    errno = err;
}

// Logs a failed call's error with its number and then its description; errno is left at err.
void log_error(int err, const char *log_text, const char *perror_text) {
    // log_text is the format itself and must hold exactly one %d for the error number.
    VS_LOG_ERR(log_text, err);
    log_system_error(perror_text, err);
}

// The same for the negated error a call of socket_base.h returned. Returns -1.
int fail_with(int negated_err, const char *log_text, const char *perror_text) {
    // The sign is turned back here, so callers pass the negative result, or -errno after a direct
    // system call.
    log_error(-negated_err, log_text, perror_text);
    return -1;
}

// The bounded receive loop: a call that would block or was interrupted is tried again
// up to SOCKET_RECV_TRIES times in all (then 0, logged); any other error is -1, reported
// in full when perror_text is given.
template <class Receive>
int receive_retrying(Receive receive, const char *log_text, const char *perror_text) {
    for (int tries = 1;; ++tries) {
        // Any count from 0 up ends the loop. A 0 from here means the peer closed or an empty
        // datagram came, and the caller cannot tell it from the 0 returned when the tries run out.
        long n = receive();
        if (n >= 0)
            return (int)n;
        int err = (int)-n;
        if (!retryable(err)) {
            if (perror_text)
                log_error(err, log_text, perror_text);
            return -1;
        }
        // Checked before the sleep, so the last try is not followed by a useless pause: a limit of
        // 3 would give three calls and two sleeps.
        if (tries >= SOCKET_RECV_TRIES) {
            VS_LOG_ERR(log_text, err);
            return 0;
        }
        if (err != EINTR)
            sleep_ms(SOCKET_RECV_SLEEP_MS);
    }
}

// Shared by the plain integer options: 0, or -1 with the failure logged and errno set.
int set_int_option(int sock, int level, int name, int value, const char *log_text, const char *perror_text) {
    int r = socket_base_set_int(sock, level, name, value);
    return r < 0 ? fail_with(r, log_text, perror_text) : 0;
}

// The value itself is the result, so -1 is kept for failure. Only options of the SOL_SOCKET level
// can be read this way.
int get_int_option(int sock, int name, const char *log_text, const char *perror_text) {
    int value = 0;
    int r = socket_base_get_int(sock, SOL_SOCKET, name, &value);
    return r < 0 ? fail_with(r, log_text, perror_text) : value;
}

// addr is in network byte order, as the adapter list and sockaddr_in hold it. out needs 16 bytes:
// 15 characters for the longest address and the ending zero.
void format_ip(uint32_t addr, char *out) {
    struct in_addr in;
    in.s_addr = addr;
    inet_ntop(AF_INET, &in, out, 16);
}

// Reads six bytes of mac and writes 17 characters, so out needs 18 bytes to hold the text uncut.
void format_mac(const unsigned char *mac, char *out, size_t size) {
    snprintf(out, size, "%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
}

// The adapter listing, asked afresh on every call so adapters that come and go are seen.
struct Adapters {
    // The empty defaults matter when the listing fails without setting them: begin() and end() are
    // then equal, and a loop runs zero times.
    vs_adapter_t *list = nullptr;
    int count = 0;
    bool ok = false;
    Adapters() { ok = vs_adapters_list(&list, &count) == 0; }
    // Runs on every way out of the function that holds the object, also after a failed listing, so
    // addresses taken from the list must be copied before that.
    ~Adapters() { vs_adapters_free(list, count); }
    // Copying is barred because two objects would free the same list.
    Adapters(const Adapters &) = delete;
    Adapters &operator=(const Adapters &) = delete;
    // begin() and end() let the callers walk the adapters with a range-based for.
    const vs_adapter_t *begin() const { return list; }
    const vs_adapter_t *end() const { return list + count; }
};

// Whether the list could be read; a failure is logged so callers only return -1.
bool listed(const Adapters &adapters) {
    if (!adapters.ok)
        VS_LOG_ERR("GetAdaptersInfo ERROR_BUFFER_OVERFLOW!\n");
    return adapters.ok;
}

// Builds the texts for one address of one adapter and hands them over. The info and its buffers
// live only during the call, so a callback must copy what it wants to keep.
void call_back(const vs_adapter_t &a, uint32_t addr, uint32_t mask, socket_adapter_cb callback, void *user) {
    char ip[16], sm[16], mac[24];
    format_ip(addr, ip);
    format_ip(mask, sm);
    format_mac(a.mac, mac, sizeof mac);
    tNetInfo info;
    info.sMask = sm;
    info.sIp = ip;
    info.sMac = mac;
    callback(&info, user);
}

}  // namespace

extern "C" {

// Returns the descriptor, which the caller then owns and closes with socket_close, or -1 with
// errno set.
int socket_create(int family, int type, int protocol) {
    int sock = socket_base_create(family, type, protocol);
    return sock < 0 ? fail_with(sock, "socket error:%d\n", "socket()") : sock;
}

// Folds the negated errno into -1 and logs nothing.
int socket_close(int sock) { return socket_base_close(sock) == 0 ? 0 : -1; }

// Unlike most calls here it logs nothing and leaves the reason in errno. On a non-blocking socket
// a connect under way is also -1, with errno at EINPROGRESS, so such callers must look at errno
// before giving up.
int socket_connect(int sock, const char *ip, int port) {
    struct sockaddr_in addr;
    // A text that does not parse never reaches connect; it gets EINVAL by hand because inet_pton
    // does not set errno for it.
    int r = make_addr(ip, port, &addr) ? socket_base_connect(sock, &addr) : -EINVAL;
    if (r < 0) {
        errno = -r;
        return -1;
    }
    return 0;
}

// Starts a non-blocking connect and waits for the socket to become writable. The socket stays
// non-blocking afterwards, whatever the result, and is not closed on failure. An empty ip is
// refused here, since the text does not go through make_addr.
int socket_connect_within(int sock, const char *ip, int port, int timeout_ms) {
    struct sockaddr_in addr;
    if (socket_base_address(ip, port, &addr) != 0 || socket_base_set_nonblocking(sock) != 0)
        return -1;
    int rc = socket_base_connect(sock, &addr);
    // A connect can succeed at once, for example to the same host, and then there is nothing to
    // wait for.
    if (rc == 0)
        return 0;
    int code = socket_base_code(-rc);
    if (code != SOCKET_CODE_IN_PROGRESS && code != SOCKET_CODE_WOULD_BLOCK)
        return -1;
    // Goes in as "wait for writing" and comes back as the answer.
    int writable = 1;
    // 2500 ms is passed as 2 s and 500000 microseconds. A refused connect also makes the socket
    // ready, but socket_select reads the pending error and returns -1, so writable here means
    // connected. A negative timeout_ms is rejected by socket_select and does not mean "no limit".
    return socket_select(sock, nullptr, &writable, timeout_ms / 1000, (timeout_ms % 1000) * 1000) > 0 && writable
               ? 0
               : -1;
}

int socket_bind(int sock, int port) {
    struct sockaddr_in addr;
    // The result can be ignored, because a null text always gives the any address. With port 0 the
    // system picks a free port, which socket_get_local_port can then read.
    make_addr(nullptr, port, &addr);
    int r = socket_base_bind(sock, &addr);
    return r < 0 ? fail_with(r, "bind error:%d\n", "bind()") : 0;
}

// Binds to one local address, or to all of them when ip is null or empty. The log call is written
// out here because its message carries the address as well as the number, which fail_with cannot
// do.
int socket_bind_ip(int sock, int port, const char *ip) {
    struct sockaddr_in addr;
    int r = make_addr(ip, port, &addr) ? socket_base_bind(sock, &addr) : -EINVAL;
    if (r < 0) {
        int err = -r;
        // Null is replaced because %s must not get a null pointer.
        VS_LOG_ERR("bind %s error:%d\n", ip ? ip : "", err);
        log_system_error("bind()", err);
        return -1;
    }
    return 0;
}

int socket_listen(int sock, int backlog) {
    // listen is called directly, so errno is negated to fit what fail_with expects.
    if (listen(sock, backlog) != 0)
        return fail_with(-errno, "listen error:%d\n", "listen()");
    return 0;
}

// The peer's address is not collected. On a non-blocking listener with no connection waiting this
// is a logged -1 with errno at EAGAIN, not a separate result.
int socket_accept(int sock) {
    int fd;
    do {
        // The new descriptor does not inherit close-on-exec from the listener, so it is asked for
        // here.
        fd = accept4(sock, nullptr, nullptr, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return fail_with(-errno, "accept error:%d\n", "accept()");
    return fd;
}

int socket_set_no_block(int sock) {
    int r = socket_base_set_nonblocking(sock);
    return r < 0 ? fail_with(r, "ioctlsocket error:%d\n", "ioctlsocket()") : 0;
}

// Has to be called before the bind it should affect.
int socket_set_reuse_addr(int sock, int on) {
    return set_int_option(sock, SOL_SOCKET, SO_REUSEADDR, on, "setsockopt SO_REUSEADDR error:%d\n",
                          "setsockopt(SO_REUSEADDR)");
}

// Without this option the system refuses to send to a broadcast address, with EACCES.
int socket_set_broadcast(int sock, int on) {
    return set_int_option(sock, SOL_SOCKET, SO_BROADCAST, on, "setsockopt SO_BROADCAST error:%d\n",
                          "setsockopt(SO_BROADCAST)");
}

int socket_set_recvbuf_size(int sock, int bytes) {
    int r = socket_base_set_int(sock, SOL_SOCKET, SO_RCVBUF, bytes);
    if (r < 0) {
        int err = -r;
        VS_LOG_ERR("setsockopt sockFd:%d SO_RCVBUF error:%d\n", sock, err);
        log_system_error("setsockopt(SO_RCVBUF)", err);
        return -1;
    }
    // The system silently caps the size (net.core.rmem_max), which would leave a search's
    // burst of answers a fraction of the room it asked for; a privileged process may go
    // past the cap, and an unprivileged one keeps what it got.
    int got = 0;
    // Linux reports twice the value it stored. With a cap of 200000, a request for 1000000 reads
    // back as 400000, which is less, so the forced option is tried. Its result is ignored because
    // the size already granted remains usable.
    if (socket_base_get_int(sock, SOL_SOCKET, SO_RCVBUF, &got) == 0 && got < bytes)
        socket_base_set_int(sock, SOL_SOCKET, SO_RCVBUFFORCE, bytes);
    return 0;
}

int socket_set_sendbuf_size(int sock, int bytes) {
    return set_int_option(sock, SOL_SOCKET, SO_SNDBUF, bytes, "setsockopt SO_SNDBUF error:%d\n",
                          "setsockopt(SO_SNDBUF)");
}

// On Linux the figure includes the system's own overhead and is twice what was set, so it should
// not be compared for equality with the size requested.
int socket_get_recvbuf_size(int sock) {
    return get_int_option(sock, SO_RCVBUF, "getsockopt SO_RCVBUF error:%d\n", "getsockopt(SO_RCVBUF)");
}

int socket_get_sendbuf_size(int sock) {
    return get_int_option(sock, SO_SNDBUF, "getsockopt SO_SNDBUF error:%d\n", "getsockopt(SO_SNDBUF)");
}

// With onoff set and seconds at 0, closing a TCP socket drops unsent data and resets the
// connection; with more seconds, close may block that long while data drains.
int socket_set_linger(int sock, int onoff, int seconds) {
    struct linger lg;
    lg.l_onoff = onoff;
    lg.l_linger = seconds;
    if (setsockopt(sock, SOL_SOCKET, SO_LINGER, &lg, sizeof lg) != 0)
        return fail_with(-errno, "setsockopt SO_LINGER error:%d\n", "setsockopt(SO_LINGER)");
    return 0;
}

// Chooses the interface that outgoing multicast leaves by; null hands the choice back to the
// system. An empty text is an error here, not "any".
int socket_set_ip_multicast_if(int sock, const char *ip) {
    struct in_addr addr;
    addr.s_addr = htonl(INADDR_ANY);
    bool parsed = ip == nullptr || inet_pton(AF_INET, ip, &addr) == 1;
    if (!parsed || setsockopt(sock, IPPROTO_IP, IP_MULTICAST_IF, &addr, sizeof addr) != 0) {
        // errno means something only if setsockopt ran; a text that failed to parse leaves it
        // untouched, so EINVAL is used.
        int err = parsed ? errno : EINVAL;
        log_error(err, "setsockopt IP_ADD_multicast error:%d\n", "setsockopt(IP_ADD_multicast)");
        return -1;
    }
    return 0;
}

// Joins a multicast group on the interface with the given address, or on one the system picks when
// interface_ip is null. The membership belongs to the socket and ends when it is closed.
int socket_add_membership(int sock, const char *group, const char *interface_ip) {
    struct ip_mreq mreq;
    memset(&mreq, 0, sizeof mreq);
    mreq.imr_interface.s_addr = htonl(INADDR_ANY);
    // The null test comes first so inet_pton never sees a null group. Both addresses are parsed
    // straight into the request.
    bool parsed = group != nullptr && inet_pton(AF_INET, group, &mreq.imr_multiaddr) == 1 &&
                  (interface_ip == nullptr || inet_pton(AF_INET, interface_ip, &mreq.imr_interface) == 1);
    if (!parsed || setsockopt(sock, IPPROTO_IP, IP_ADD_MEMBERSHIP, &mreq, sizeof mreq) != 0) {
        int err = parsed ? errno : EINVAL;
        log_error(err, "setsockopt IP_ADD_MEMBERSHIP error:%d\n", "setsockopt(IP_ADD_MEMBERSHIP)");
        return -1;
    }
    return 0;
}

int socket_get_local_ip(int sock, char *text) {
    struct sockaddr_in addr;
    socklen_t len = sizeof addr;
    if (text == nullptr || getsockname(sock, reinterpret_cast<struct sockaddr *>(&addr), &len) != 0 ||
        addr.sin_family != AF_INET) {
        int err = text == nullptr ? EINVAL : errno;
        log_error(err, "getsockname error:%d\n", "getsockname()");
        return -1;
    }
    format_ip(addr.sin_addr.s_addr, text);
    return 0;
}

// The port is given in host byte order, and is 0 while the socket has not been bound.
int socket_get_local_port(int sock, int *out) {
    struct sockaddr_in addr;
    socklen_t len = sizeof addr;
    if (out == nullptr || getsockname(sock, reinterpret_cast<struct sockaddr *>(&addr), &len) != 0) {
        int err = out == nullptr ? EINVAL : errno;
        log_error(err, "getsockname error:%d\n", "getsockname()");
        return -1;
    }
    *out = ntohs(addr.sin_port);
    return 0;
}

// Sends all of the data or reports failure: len when everything went out, 0 when the waits ran out
// before the first byte, -1 otherwise. After 0 the caller may try the same data again; after -1
// the stream may hold a part of it. A len of 0 returns 0 without a system call.
int socket_send(int sock, const void *data, int len, int flags) {
    if (data == nullptr || len < 0)
        return -1;
    const char *p = static_cast<const char *>(data);
    int sent = 0;
    // Counts over the whole call and is not reset by progress, which bounds the total time spent
    // sleeping even with a very slow peer.
    int waits = 0;
    while (sent < len) {
        // Describes only the unsent part: with 10 bytes and 4 sent, it starts at p + 4 and is 6
        // long.
        struct iovec rest = {const_cast<char *>(p + sent), (size_t)(len - sent)};
        long n = socket_base_send(sock, &rest, 1, flags);
        if (n > 0) {
            sent += (int)n;
            continue;
        }
        // A write that took nothing is handled like a full buffer, so it uses up a wait and cannot
        // spin for ever.
        int err = n == 0 ? EAGAIN : (int)-n;
        if (!retryable(err)) {
            VS_LOG_ERR("send sockFd:%d, error:%d\n", sock, err);
            return -1;
        }
        // A limit of 3 would allow three sleeps, and the fourth refusal gives up.
        if (++waits > SOCKET_SEND_WAITS) {
            VS_LOG_ERR("send sockFd:%d, error:%d\n", sock, err);
            log_system_error("send()", err);
            // Part of the data went out: the stream is broken, which is a failure.
            return sent > 0 ? -1 : 0;
        }
        if (err != EINTR)
            sleep_ms(SOCKET_SEND_SLEEP_MS);
    }
    return len;
}

// Sends one datagram, trying again while the socket has no room: len on success, 0 when the waits
// ran out, -1 on any other failure. Unlike socket_send, a len of 0 does reach the system and sends
// an empty datagram.
int socket_sendto(int sock, const void *data, int len, const char *ip, int port) {
    struct sockaddr_in addr;
    if (data == nullptr || len < 0 || !make_addr(ip, port, &addr)) {
        VS_LOG_ERR("sendto error:%d\n", EINVAL);
        return -1;
    }
    for (int waits = 0;;) {
        long n = socket_base_sendto(sock, data, (size_t)len, &addr);
        // A datagram is not continued like a stream, so a different count is a failure and the
        // rest is not sent separately.
        if (n >= 0)
            return (int)n == len ? len : -1;
        int err = (int)-n;
        if (!retryable(err)) {
            log_error(err, "sendto error:%d\n", "send()");
            return -1;
        }
        if (++waits > SOCKET_SENDTO_WAITS) {
            log_error(err, "sendto error:%d\n", "sendto()");
            return 0;
        }
        if (err != EINTR)
            sleep_ms(SOCKET_SENDTO_SLEEP_MS);
    }
}

// One attempt without sleeping, for callers that do their own pacing. The result is 1 rather than
// the length, so an empty datagram sent is still told apart from failure, and a full buffer comes
// back as -EAGAIN.
int socket_sendto_once(int sock, const void *data, int len, const char *ip, int port) {
    struct sockaddr_in addr;
    if (data == nullptr || len < 0 || !make_addr(ip, port, &addr)) {
        VS_LOG_ERR("send sockFd:%d, error:%d\n", sock, EINVAL);
        return -EINVAL;
    }
    long n = socket_base_sendto(sock, data, (size_t)len, &addr);
    if (n == (long)len)
        return 1;
    // A short count carries no error number, so EMSGSIZE stands for it.
    int err = n < 0 ? (int)-n : EMSGSIZE;
    VS_LOG_ERR("send sockFd:%d, error:%d\n", sock, err);
    return -err;
}

// Returns whatever one read brings, which may be less than size; callers needing a full message
// must loop.
int socket_recv(int sock, void *buffer, int size, int flags) {
    if (buffer == nullptr || size < 0)
        return -1;
    // With no perror_text, a broken connection gives -1 without a log line; only running out of
    // tries is logged.
    return receive_retrying([&] { return socket_base_recv(sock, buffer, (size_t)size, flags); }, "recv error:%d\n",
                            nullptr);
}

int socket_recvfrom(int sock, void *buffer, int size, char *ip, int port) {
    (void)ip;
    (void)port;
    if (buffer == nullptr || size < 0)
        return -1;
    // The sender is not reported, and a null address is passed on. With no flags a datagram longer
    // than size is cut, and the result is at most size.
    return receive_retrying(
        [&] {
            VS_LOG_DBG("recvfrom fd : %d\n", sock);
            return socket_base_recvfrom(sock, buffer, (size_t)size, 0, nullptr);
        },
        "recvfrom error:%d\n", "recvfrom()");
}

// Waits with poll but keeps the manner of select: readable and writable say on entry which
// directions to wait for and on return which are ready. The result is the number of ready
// directions, 0 on time-out, -1 on failure. Using poll also avoids the limit select has on
// descriptor numbers.
int socket_select(int sock, int *readable, int *writable, int seconds, int microseconds) {
    short want = 0;
    if (readable && *readable)
        want |= POLLIN;
    if (writable && *writable)
        want |= POLLOUT;
    // Cleared only after the wishes were read into want, and before any return, so a time-out or
    // failure leaves both at 0.
    if (readable)
        *readable = 0;
    if (writable)
        *writable = 0;
    // Asking for neither direction is an error, because such a wait could only end by time-out or
    // fault.
    if (sock < 0 || want == 0 || seconds < 0 || microseconds < 0) {
        VS_LOG_ERR("select failed!\n");
        return -1;
    }
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Microseconds are rounded up to whole milliseconds, so 1 becomes 1 ms and 1500 becomes 2 ms;
    // rounding down would turn a short wait into none.
    long long deadline_ms = (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000 + (long long)seconds * 1000 +
                            ((long long)microseconds + 999) / 1000;
    for (int retries = 0;;) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Worked out anew on each pass against the fixed deadline, so retries share one time-out.
        long long left = deadline_ms - ((long long)now.tv_sec * 1000 + now.tv_nsec / 1000000);
        if (left < 0)
            left = 0;
        int ready = socket_base_wait(sock, want, left > 0x7fffffff ? 0x7fffffff : (int)left);
        if (ready == 0) {
            VS_LOG_ERR("select timeout!\n");
            return 0;
        }
        if (ready < 0) {
            int err = -ready;
            // The counter goes up only for errors worth retrying; any other error falls through to
            // the failure below.
            if (retryable(err) && ++retries <= SOCKET_SELECT_RETRIES) {
                log_error(err, "select error:%d\n", "select()");
                continue;  // again, with what is left of the time-out
            }
            VS_LOG_ERR("select failed!\n");
            return -1;
        }
        // POLLNVAL means the descriptor is not open. The second test is true both for an error on
        // the socket and for one that could not be read, and it clears the error, so the caller
        // cannot fetch it later.
        if ((ready & POLLNVAL) || socket_base_pending_error(sock) != 0) {
            VS_LOG_ERR("select failed!\n");
            return -1;
        }
        int count = 0;
        // An error or hang-up makes both directions "ready", as select would report them.
        if ((want & POLLIN) && (ready & (POLLIN | POLLHUP | POLLERR))) {
            *readable = 1;
            ++count;
        }
        if ((want & POLLOUT) && (ready & (POLLOUT | POLLHUP | POLLERR))) {
            *writable = 1;
            ++count;
        }
        // At least 1 here: poll reports only the events asked for plus error, hang-up and invalid,
        // and the last has already returned.
        return count;
    }
}

// Reports the first address of each adapter that has a usable one. An empty listing counts as
// failure here, unlike in socket_enum_local_ips. With a null callback it only tells whether there
// are adapters.
int socket_enum_adapters(socket_adapter_cb callback, void *user) {
    Adapters adapters;
    if (!adapters.ok || adapters.count == 0) {
        VS_LOG_ERR("GetAdaptersInfo ERROR_BUFFER_OVERFLOW!\n");
        return -1;
    }
    for (const vs_adapter_t &a : adapters) {
        if (a.addr_count == 0)
            continue;
        uint32_t addr = a.addrs[0].addr, mask = a.addrs[0].mask;
        if ((addr & mask) == 0)
            continue;
        if (callback)
            call_back(a, addr, mask, callback, user);
    }
    return 0;
}

// Reports every address of every adapter, so an adapter with two addresses calls back twice. An
// empty listing is a success without calls.
int socket_enum_local_ips(socket_adapter_cb callback, void *user) {
    Adapters adapters;
    if (!listed(adapters))
        return -1;
    for (const vs_adapter_t &a : adapters) {
        if (callback == nullptr)
            continue;
        if (a.addr_count == 0) {
            call_back(a, 0, 0, callback, user);
            continue;
        }
        for (int k = 0; k < a.addr_count; ++k)
            call_back(a, a.addrs[k].addr, a.addrs[k].mask, callback, user);
    }
    return 0;
}

// Finds the local address on the same subnet as ip, taking the first match in listing order. out
// needs 16 bytes and is left untouched on failure.
int socket_get_same_gateway_local_ip(const char *ip, char *out) {
    struct in_addr device;
    if (ip == nullptr || out == nullptr || inet_pton(AF_INET, ip, &device) != 1)
        return -1;
    Adapters adapters;
    if (!listed(adapters))
        return -1;
    for (const vs_adapter_t &a : adapters) {
        for (int k = 0; k < a.addr_count; ++k) {
            uint32_t addr = a.addrs[k].addr, mask = a.addrs[k].mask;
            if (addr == 0)
                continue;
            if ((addr & mask) == (device.s_addr & mask)) {
                char text[16];
                // Cleared because all 16 bytes are copied to out, including those after the end of
                // the text.
                memset(text, 0, sizeof text);
                format_ip(addr, text);
                memcpy(out, text, sizeof text);
                return 0;
            }
        }
    }
    return -1;
}

int socket_get_ip_third_field(const char *ip, char *out) {
    if (ip == nullptr || out == nullptr)
        return -1;
    const char *p = ip;
    for (int field = 0; field < 2; ++field) {
        p = strchr(p, '.');
        if (p == nullptr)
            return -1;
        ++p;
    }
    size_t n = strcspn(p, ".");
    // Bounds the copy so that out needs only 4 bytes; a longer field is cut, "1234" to "123".
    if (n > 3)
        n = 3;
    memcpy(out, p, n);
    out[n] = 0;
    return 0;
}

// Gives the MAC of the first adapter listed, without separators. Which one comes first depends on
// the listing, so the result can change when adapters do.
int socket_get_local_mac(char *text) {
    if (text == nullptr)
        return -1;
    Adapters adapters;
    if (!adapters.ok || adapters.count == 0) {
        VS_LOG_ERR("GetAdaptersInfo error!\n");
        return -1;
    }
    const unsigned char *m = adapters.list[0].mac;
    // 13 is twelve hex digits and the ending zero, the room text must have.
    snprintf(text, 13, "%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    return 0;
}

}  // extern "C"
