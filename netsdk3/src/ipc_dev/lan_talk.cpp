#include "lan_talk.h"

#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug_log.h"
#include "socket_base.h"
#include "socket_tool.h"

namespace {

// Writes what the socket takes of bytes; *written tells how much. 0 or a socket error code.
int write_some(int sock, const uint8_t *bytes, int count, int *written)
{
    struct iovec piece = {const_cast<uint8_t *>(bytes), (size_t)count};
    long n = socket_base_send(sock, &piece, 1, 0);
    *written = n > 0 ? (int)n : 0;
    if (n < 0) {
        int code = socket_base_code((int)-n);
        return code ? code : SOCKET_CODE_OTHER;
    }
    return n < count ? SOCKET_CODE_WOULD_BLOCK : 0;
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
    talk->socket = socket_base_create(AF_INET, SOCK_STREAM, 0);
    if (talk->socket < 0) {
        VS_LOG_ERR("lan talk socket error:%d\n", socket_base_code(-talk->socket));
        free(talk);
        return nullptr;
    }
    // Bounded: the caller is the GUI thread.
    if (socket_connect_within(talk->socket, address, port, LAN_TALK_CONNECT_TIMEOUT_MS) != 0) {
        VS_LOG_ERR("lan talk connect %s:%d failed!\n", address, port);
        socket_base_close(talk->socket);
        free(talk);
        return nullptr;
    }
    socket_base_raise_buffer(talk->socket, SO_SNDBUF, LAN_TALK_SEND_BUFFER);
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
        socket_base_close(talk->socket);
    free(talk);
    return 0;
}
