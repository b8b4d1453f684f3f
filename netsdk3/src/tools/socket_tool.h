// Thin layer over BSD sockets: one function per operation with a uniform failure log,
// blocking send and receive loops with bounded retries, readiness waiting with an error
// check, and the local adapter list used to pick the interface in a device's subnet.
// Sockets are descriptors, addresses dotted IPv4 texts, ports host-order integers.
// Unless stated, functions return -1 after logging on failure.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// One adapter address, handed to adapter callbacks; the texts are valid only during the
// callback. sMac is "%02X-%02X-%02X-%02X-%02X-%02X".
typedef struct tNetInfo {
    const char *sMask;
    const char *sIp;
    const char *sMac;
} tNetInfo;

typedef void (*socket_adapter_cb)(const tNetInfo *info, void *user);

// Retry rules of the blocking loops (a retry only on would-block or interruption).
#define SOCKET_RECV_TRIES       100
#define SOCKET_RECV_SLEEP_MS    30
#define SOCKET_SEND_WAITS       150
#define SOCKET_SEND_SLEEP_MS    100
#define SOCKET_SENDTO_WAITS     100
#define SOCKET_SENDTO_SLEEP_MS  50
#define SOCKET_SELECT_RETRIES   100

int socket_create(int family, int type, int protocol);
int socket_close(int sock);
int socket_connect(int sock, const char *ip, int port);
// Connects sock (made non-blocking) to ip:port and waits at most timeout_ms for the
// connection: a blocking connect to an address that drops the SYN would hold the caller
// for minutes. 0 when connected; -1 when the address is unusable, the connection is
// refused or not made in time (the caller logs which step failed).
int socket_connect_within(int sock, const char *ip, int port, int timeout_ms);
int socket_bind(int sock, int port);
int socket_bind_ip(int sock, int port, const char *ip);
int socket_listen(int sock, int backlog);
int socket_accept(int sock);
int socket_set_no_block(int sock);
int socket_set_reuse_addr(int sock, int on);
int socket_set_broadcast(int sock, int on);
// Past the system's cap when the process is privileged.
int socket_set_recvbuf_size(int sock, int bytes);
int socket_set_sendbuf_size(int sock, int bytes);
int socket_get_recvbuf_size(int sock);
int socket_get_sendbuf_size(int sock);
int socket_set_linger(int sock, int onoff, int seconds);
int socket_set_ip_multicast_if(int sock, const char *ip);
int socket_add_membership(int sock, const char *group, const char *interface_ip);
// text: 16 bytes.
int socket_get_local_ip(int sock, char *text);
int socket_get_local_port(int sock, int *out);

// Sends all len bytes. len when all went out; 0 when the peer did not take any byte within
// the wait budget; -1 on error, and -1 too when only part of the data went out (the
// stream is then broken). Never raises SIGPIPE.
int socket_send(int sock, const void *data, int len, int flags);
// len, 0 after giving up, -1 on error. A null ip means address 0.
int socket_sendto(int sock, const void *data, int len, const char *ip, int port);
// 1 when the datagram was sent, else the negated system error number (always < 0).
int socket_sendto_once(int sock, const void *data, int len, const char *ip, int port);
// Bytes received (0 when the peer closed), 0 after giving up, -1 on error.
int socket_recv(int sock, void *buffer, int size, int flags);
// One datagram of up to size bytes; the sender is not reported (ip and port are not
// used). Bytes, 0 after giving up, -1 on error.
int socket_recvfrom(int sock, void *buffer, int size, char *ip, int port);
// Waits for readiness of sock. *readable / *writable (either may be null): in, non-zero to
// wait for that direction; out, 1 when that direction is ready. A positive count when
// ready, 0 on time-out, -1 on error, including a pending socket error (so a non-blocking
// connect that failed is an error). Works with any descriptor number.
int socket_select(int sock, int *readable, int *writable, int seconds, int microseconds);

// Calls back with each adapter's first address (adapters without an address skipped).
// 0, or -1 when there are no adapters or the listing fails.
int socket_enum_adapters(socket_adapter_cb callback, void *user);
// Calls back with every address of every adapter (0.0.0.0 for an adapter without one).
int socket_enum_local_ips(socket_adapter_cb callback, void *user);
// Copies to out (16 bytes) the local address whose subnet (address & mask) holds ip.
// 0 when found; -1 when no local subnet holds it (out unchanged) or ip is not an address.
int socket_get_same_gateway_local_ip(const char *ip, char *out);
// Third dotted field of ip (at most 3 characters) into out (4 bytes). 0, or -1 when ip has
// no third field.
int socket_get_ip_third_field(const char *ip, char *out);
// First adapter's hardware address as 12 upper-case hex digits into text (13 bytes).
int socket_get_local_mac(char *text);

#ifdef __cplusplus
}
#endif
