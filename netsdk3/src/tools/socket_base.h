// The one set of POSIX socket calls under the SDK: each returns its result or the
// negated errno, repeats a transfer or wait a signal interrupted, never raises SIGPIPE
// and logs nothing. The SDK's socket tools (socket_tool.h: failures logged, blocking loops with
// bounded retries) and the RTSP library's socket calls (small error codes, the send
// buffer) are front doors over these; IPv4 only.
#pragma once

#include <netinet/in.h>
#include <stddef.h>
#include <sys/uio.h>

#ifdef __cplusplus
extern "C" {
#endif

// Small errno-style codes for socket errors, the same on every platform, which the RTSP
// library and the LAN talk-back report to their callers.
enum socket_code {
    SOCKET_CODE_OK = 0,
    SOCKET_CODE_NOT_FOUND = 2,
    SOCKET_CODE_INTERRUPTED = 4,
    SOCKET_CODE_WOULD_BLOCK = 11,
    SOCKET_CODE_TOO_MANY = 24,
    SOCKET_CODE_RESET = 32,
    SOCKET_CODE_ADDR_IN_USE = 100,
    SOCKET_CODE_ADDR_NOT_AVAIL = 101,
    SOCKET_CODE_IN_PROGRESS = 112,
    SOCKET_CODE_OTHER = 126,
};

// The code of a system error number (errno).
int socket_base_code(int err);

// The address of a dotted IPv4 text (null: any address) and a host-order port. 0, or
// -EINVAL when the text is no IPv4 address.
int socket_base_address(const char *ip, int port, struct sockaddr_in *out);

// A close-on-exec socket, or -errno.
int socket_base_create(int family, int type, int protocol);
int socket_base_bind(int sock, const struct sockaddr_in *addr);
// 0, or -errno (-EINPROGRESS for a non-blocking connect under way).
int socket_base_connect(int sock, const struct sockaddr_in *addr);
int socket_base_close(int sock);
int socket_base_set_nonblocking(int sock);

// Integer socket options: 0, or -errno.
int socket_base_get_int(int sock, int level, int name, int *value);
int socket_base_set_int(int sock, int level, int name, int value);
// Raises a size option (SO_RCVBUF, SO_SNDBUF) towards size: while the system refuses a
// request, the next one lies halfway between it and the current size. Returns the size
// reached; a size at or below the current one changes nothing.
int socket_base_raise_buffer(int sock, int option, int size);
// The pending error of the socket (SO_ERROR, 0 for none), or -errno when it cannot be read.
int socket_base_pending_error(int sock);

// One gather write of count pieces: the bytes written, or -errno (-EAGAIN when a
// non-blocking socket takes nothing now).
long socket_base_send(int sock, const struct iovec *pieces, int count, int flags);
// One read: the bytes read (0 when the peer closed), or -errno.
long socket_base_recv(int sock, void *buffer, size_t size, int flags);
// One datagram: its own length (with MSG_TRUNC in flags, even when it was longer than
// size), or -errno; from (may be null) gets the sender.
long socket_base_recvfrom(int sock, void *buffer, size_t size, int flags, struct sockaddr_in *from);
long socket_base_sendto(int sock, const void *data, size_t len, const struct sockaddr_in *to);
// Waits up to timeout_ms (negative: no limit) for the poll events of the socket: the
// events that came (0 when none came in time), or -errno.
int socket_base_wait(int sock, short events, int timeout_ms);

#ifdef __cplusplus
}
#endif
