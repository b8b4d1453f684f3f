#include "lan_talk.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "rtsp_io.h"
#include "socket_tool.h"

namespace {

// Non-blocking connect bounded by the time-out: a blocking connect to an address that
// drops the SYN would hold the caller's (GUI) thread for minutes.
bool connect_within(int sock, const char *address, int port, int timeout_ms)
{
    if (rtsp_sock_set_nonblocking(sock) != 0)
        return false;
    int rc = rtsp_sock_connect(sock, address, port);
    if (rc == 0)
        return true;
    if (rc != -RTSP_SOCK_IN_PROGRESS && rc != -RTSP_SOCK_WOULD_BLOCK)
        return false;
    int writable = 1;
    return socket_select(sock, nullptr, &writable, timeout_ms / 1000, (timeout_ms % 1000) * 1000) > 0 &&
           writable;
}

// Writes what the socket takes of bytes; *written tells how much. 0 or a socket error code.
int write_some(int sock, const uint8_t *bytes, int count, int *written)
{
    int code = rtsp_sock_send(sock, bytes, count, written);
    return code == 0 && *written < count ? RTSP_SOCK_WOULD_BLOCK : code;
}

// Finishes a sample the socket took only in part. 0 when nothing is left over.
int flush_tail(tLanTalk *talk)
{
    if (talk->tail_len == 0)
        return 0;
    int written = 0;
    int code = write_some(talk->socket, talk->tail, talk->tail_len, &written);
    talk->tail_len -= written;
    memmove(talk->tail, talk->tail + written, (size_t)talk->tail_len);
    return code;
}

}  // namespace

tLanTalk *lan_talk_open(const char *address, int port)
{
    if (!address || strlen(address) >= sizeof(((tLanTalk *)nullptr)->address) || port <= 0 || port > 65535) {
        VS_LOG_ERR("lan_talk_open param error!\n");
        return nullptr;
    }
    tLanTalk *talk = static_cast<tLanTalk *>(calloc(1, sizeof(tLanTalk)));
    if (!talk)
        return nullptr;
    snprintf(talk->address, sizeof(talk->address), "%s", address);
    talk->port = port;
    talk->socket = rtsp_sock_create_bind(nullptr, 0, RTSP_SOCK_TCP);
    if (talk->socket < 0) {
        VS_LOG_ERR("lan talk socket error:%d\n", -talk->socket);
        free(talk);
        return nullptr;
    }
    if (!connect_within(talk->socket, address, port, LAN_TALK_CONNECT_TIMEOUT_MS)) {
        VS_LOG_ERR("lan talk connect %s:%d failed!\n", address, port);
        close(talk->socket);
        free(talk);
        return nullptr;
    }
    rtsp_sock_increase_send_buffer(talk->socket, LAN_TALK_SEND_BUFFER);
    return talk;
}

int lan_talk_send(tLanTalk *talk, const void *data, int length)
{
    if (!talk || talk->socket < 0 || !data || length < 0)
        return -1;
    int code = flush_tail(talk);
    if (code != 0)
        return code;  // still behind: this block is dropped whole
    if (length == 0)
        return 0;
    int written = 0;
    code = write_some(talk->socket, static_cast<const uint8_t *>(data), length, &written);
    int split = written % LAN_TALK_SAMPLE_BYTES;
    if (split != 0) {
        // Keep the rest of the cut sample so the camera's reader stays on sample bounds.
        talk->tail_len = LAN_TALK_SAMPLE_BYTES - split;
        int missing = length - written < talk->tail_len ? length - written : talk->tail_len;
        memcpy(talk->tail, static_cast<const uint8_t *>(data) + written, (size_t)missing);
        talk->tail_len = missing;
    }
    return code;
}

int lan_talk_close(tLanTalk *talk)
{
    if (!talk)
        return 0;
    if (talk->socket >= 0)
        close(talk->socket);
    free(talk);
    return 0;
}
