// Input and output pieces of the RTSP client library: socket calls with small
// errno-style codes, the send buffer that keeps what a non-blocking socket did
// not take, cutting RTSP messages and interleaved frames out of a byte stream,
// small text helpers, and the pooled packet objects of the receive path.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <sys/time.h>

#include "socket_base.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---- Socket calls (IPv4, plain descriptors): the library's front door to the
// SDK's socket calls (socket_base.h) --------------------------------------------

// Error codes every socket call reports (the last error of the calling thread):
// the codes of the SDK's socket calls.
enum rtsp_sock_error {
    RTSP_SOCK_OK = SOCKET_CODE_OK,
    RTSP_SOCK_NOT_FOUND = SOCKET_CODE_NOT_FOUND,
    RTSP_SOCK_INTERRUPTED = SOCKET_CODE_INTERRUPTED,
    RTSP_SOCK_WOULD_BLOCK = SOCKET_CODE_WOULD_BLOCK,
    RTSP_SOCK_TOO_MANY = SOCKET_CODE_TOO_MANY,
    RTSP_SOCK_RESET = SOCKET_CODE_RESET,
    RTSP_SOCK_ADDR_IN_USE = SOCKET_CODE_ADDR_IN_USE,
    RTSP_SOCK_ADDR_NOT_AVAIL = SOCKET_CODE_ADDR_NOT_AVAIL,
    RTSP_SOCK_IN_PROGRESS = SOCKET_CODE_IN_PROGRESS,
    RTSP_SOCK_OTHER = SOCKET_CODE_OTHER,
};

// Kinds of rtsp_sock_create_bind.
enum { RTSP_SOCK_TCP = 0, RTSP_SOCK_UDP = 1, RTSP_SOCK_TCP_REUSE = 2 };

// One piece of a gather write.
typedef struct rtsp_iovec {
    const void *base;
    size_t len;
} rtsp_iovec_t;

int rtsp_sock_last_error(void);
int getBufferSize(int option, int sock);
int rtsp_sock_get_recv_buffer(int sock);
int rtsp_sock_increase_buffer(int option, int sock, int size);
int rtsp_sock_increase_recv_buffer(int sock, int size);
int rtsp_sock_increase_send_buffer(int sock, int size);
int rtsp_sock_set_nonblocking(int sock);
int rtsp_sock_create_bind(const char *address, int port, int kind);
// The same without a word on a failed bind: for searches that expect most ports
// to be taken.
int rtsp_sock_try_bind(const char *address, int port, int kind);
int rtsp_sock_connect(int sock, const char *address, int port);
int rtsp_sock_send(int sock, const void *bytes, int count, int *written);
int rtsp_sock_send_vec(int sock, const rtsp_iovec_t *pieces, int piece_count, int *written);

// ---- Send buffer ------------------------------------------------------------

typedef struct rtsp_sendbuf rtsp_sendbuf_t;

// Most bytes a send buffer keeps for a peer that does not read. An RTSP control
// channel never needs more; a peer that sends requests without reading the
// answers would otherwise make the client queue without end.
#define RTSP_SENDBUF_MAX_PENDING (256 * 1024)

rtsp_sendbuf_t *rtsp_sendbuf_new(int sock);
void rtsp_sendbuf_free(rtsp_sendbuf_t *handle);
// 0 when the message went out or waits whole in the buffer; -1 on a hard write
// error, or when keeping the message would queue more than RTSP_SENDBUF_MAX_PENDING
// bytes. A refused message is not begun on the wire: nothing of it is written.
int rtsp_sendbuf_send(rtsp_sendbuf_t *handle, const void *bytes, int count);
// keep=1: as rtsp_sendbuf_send. keep=0: the frame goes out whole or is dropped
// whole (11 when the socket took none of it or the queue is full).
int rtsp_sendbuf_send_interleaved(rtsp_sendbuf_t *handle, const void *bytes, int count,
                                  int channel, int keep);
int rtsp_sendbuf_flush(rtsp_sendbuf_t *handle);
int rtsp_sendbuf_pending(rtsp_sendbuf_t *handle);
// Capacity of the buffer (16384 at creation, doubled as it grows).
int rtsp_sendbuf_capacity(rtsp_sendbuf_t *handle);

// ---- Framing of the receive stream -----------------------------------------

// Size of the session's message buffer; units of this size or more are skipped.
#define RTSP_MESSAGE_BUFFER_SIZE 10240

// Total size (4 + payload) of the interleaved frame at bytes, 0 when it is not one
// or fewer than 4 bytes are there.
int rtsp_interleaved_size(const uint8_t *bytes, size_t count);
int rtsp_interleaved_complete(const uint8_t *bytes, size_t count);
int rtsp_message_complete(const uint8_t *bytes, size_t count);
// Length of the first complete unit (0 when none is complete yet). The unit is
// copied zero-terminated into destination when unit + 1 <= dest_size; a larger
// unit is not copied and its length is still returned so the caller skips it.
int rtsp_extract_message(const uint8_t *bytes, size_t count, char *destination, size_t dest_size);
// Body length a message head announces: 0 when absent or not a number above 0;
// values past INT_MAX read as INT_MAX.
int rtsp_content_length(const char *head, size_t head_len);
const char *rtsp_header_value(const char *text, const char *name);
const char *rtsp_header_value_n(const char *text, size_t count, const char *name);
int rtsp_find_cseq(const char *text);
const char *rtsp_find_body(const char *text);
int rtsp_find_url(const char *text, char *destination, size_t dest_size);

// ---- Text helpers ------------------------------------------------------------

char *rtsp_strdup(const char *text);
char *rtsp_strndup(const char *text, size_t count);
char *rtsp_alternate_url(const char *url);
char *rtsp_user_agent(char *buffer, size_t size);
int rtsp_date_header(char *buffer, size_t size);
int rtsp_next_token(char *destination, size_t size, const char **cursor);
char *rtsp_random_text(char *buffer /* 17 bytes */);
int rtsp_gettimeofday(struct timeval *tv);

// ---- Packet objects ----------------------------------------------------------

#define RTP_PACKET_DATA_SIZE 1600

enum { RTP_PACKET_RTP = 0, RTP_PACKET_RTCP = 1 };

typedef struct rtp_packet {
    int kind;
    int32_t length;
    uint8_t *data;  // own storage or borrowed bytes
    uint8_t storage[RTP_PACKET_DATA_SIZE];
} rtp_packet_t;

int rtp_packet_init(rtp_packet_t *packet);
int rtp_packet_set(rtp_packet_t *packet, uint8_t *bytes, int length, int kind);
// Copies borrowed bytes into the own storage; -1 when they do not fit.
int rtp_packet_own(rtp_packet_t *packet);
int rtp_packet_get_kind(const rtp_packet_t *packet);
uint16_t rtp_packet_get_seq(const rtp_packet_t *packet);
uint32_t rtp_packet_get_timestamp(const rtp_packet_t *packet);
uint32_t rtp_packet_get_ssrc(const rtp_packet_t *packet);
int rtp_packet_get_marker(const rtp_packet_t *packet);

// ---- Buffer pool and the library packet pool -----------------------------------

typedef struct buf_pool buf_pool_t;

buf_pool_t *buf_pool_new(int count, int size);
void *buf_pool_get(buf_pool_t *pool);
void buf_pool_put(buf_pool_t *pool, void *area);
void buf_pool_destroy(buf_pool_t *pool);
int buf_pool_alloc_objs(buf_pool_t *pool);
int buf_pool_free_objs(buf_pool_t *pool);

int rtp_packet_pool_init(int count);
rtp_packet_t *rtp_packet_pool_take(void);
void rtp_packet_pool_give(rtp_packet_t *packet);
int rtp_packet_pool_uninit(void);

#ifdef __cplusplus
}
#endif
