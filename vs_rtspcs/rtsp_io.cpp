// Socket calls, send buffer, stream framing and text helpers of the RTSP client.
#include "rtsp_io.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>

#include <climits>
#include <mutex>
#include <new>

#include "common_tool.h"
#include "debug_log.h"

// ---- Socket calls: the library's front door to socket_base.h ------------------

// The code of a call's negated errno; a failure always has a code.
static int failure_code(long negated_err)
{
    int code = socket_base_code((int)-negated_err);
    // open_bound() and rtsp_sock_connect() return this code negated, and a 0 there would read as a
    // descriptor or as success.
    return code ? code : RTSP_SOCK_OTHER;
}

int rtsp_sock_last_error(void) { return socket_base_code(errno); }

int getBufferSize(int option, int sock)
{
    int value = 0;
    int r = socket_base_get_int(sock, SOL_SOCKET, option, &value);
    if (r < 0) {
        VS_LOG_ERR("getBufferSize() error: %d\n", failure_code(r));
        return 0;
    }
    return value;
}

int rtsp_sock_get_recv_buffer(int sock) { return getBufferSize(SO_RCVBUF, sock); }

// The option comes before the socket here, while socket_base_raise_buffer() takes them the other
// way round. Both are int, so the compiler would not notice a swap.
int rtsp_sock_increase_buffer(int option, int sock, int size) { return socket_base_raise_buffer(sock, option, size); }

int rtsp_sock_increase_recv_buffer(int sock, int size) { return rtsp_sock_increase_buffer(SO_RCVBUF, sock, size); }
int rtsp_sock_increase_send_buffer(int sock, int size) { return rtsp_sock_increase_buffer(SO_SNDBUF, sock, size); }

int rtsp_sock_set_nonblocking(int sock) { return socket_base_set_nonblocking(sock) < 0 ? -1 : 0; }

// A socket of the kind bound to address:port, or the negated error code.
static int open_bound(const char *address, int port, int kind, bool quiet)
{
    bool tcp = kind == RTSP_SOCK_TCP || kind == RTSP_SOCK_TCP_REUSE;
    int sock = socket_base_create(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0);
    if (sock < 0)
        return -failure_code(sock);
    // Has to be set before the bind to have an effect on it.
    if (kind == RTSP_SOCK_TCP_REUSE)
        socket_base_set_int(sock, SOL_SOCKET, SO_REUSEADDR, 1);
    struct sockaddr_in sa;
    // Stands when the address cannot be turned into a sockaddr; a failed bind replaces it with its
    // own code.
    int code = RTSP_SOCK_ADDR_NOT_AVAIL;
    if (socket_base_address(address, port, &sa) == 0) {
        int r = socket_base_bind(sock, &sa);
        if (r == 0)
            return sock;
        code = failure_code(r);
    }
    if (!quiet)
        VS_LOG_ERR("Bind socket failed on port '%d'.\n", port);
    // Both failures end here, so the caller owns a descriptor only on success.
    socket_base_close(sock);
    return -code;
}

int rtsp_sock_create_bind(const char *address, int port, int kind) { return open_bound(address, port, kind, false); }

int rtsp_sock_try_bind(const char *address, int port, int kind) { return open_bound(address, port, kind, true); }

// Failures come back as negative codes, while rtsp_sock_send() gives the same codes as positive
// numbers.
int rtsp_sock_connect(int sock, const char *address, int port)
{
    struct sockaddr_in sa;
    if (sock < 0 || !address)
        return -RTSP_SOCK_OTHER;
    if (socket_base_address(address, port, &sa) < 0)
        return -RTSP_SOCK_ADDR_NOT_AVAIL;
    int r = socket_base_connect(sock, &sa);
    return r < 0 ? -failure_code(r) : 0;
}

int rtsp_sock_send(int sock, const void *bytes, int count, int *written)
{
    rtsp_iovec_t piece = {bytes, count > 0 ? (size_t)count : 0};
    if (!bytes)
        return -1;
    return rtsp_sock_send_vec(sock, &piece, 1, written);
}

// Gives 0 when the socket took bytes, perhaps fewer than asked for, a positive code when the call
// failed, and -1 for unusable arguments. The caller compares *written with the total to see what
// is left.
int rtsp_sock_send_vec(int sock, const rtsp_iovec_t *pieces, int piece_count, int *written)
{
    if (written)
        *written = 0;
    if (sock < 0 || !pieces || piece_count <= 0)
        return -1;
    struct iovec iov[16];
    // Pieces after the sixteenth are not handed over; *written then falls short as after a partial
    // write.
    int n = piece_count > 16 ? 16 : piece_count;
    for (int i = 0; i < n; i++) {
        iov[i].iov_base = const_cast<void *>(pieces[i].base);
        iov[i].iov_len = pieces[i].len;
    }
    long sent = socket_base_send(sock, iov, n, 0);
    if (sent < 0)
        return failure_code(sent);
    if (written)
        *written = (int)sent;
    return 0;
}

// ---- Send buffer ----------------------------------------------------------------

namespace {

// A linear buffer: fStart to fWrite holds data, fWrite to fEnd is free. It begins in the array
// inside the object and moves to a heap block once that is outgrown. An object must not be copied,
// because the copy's pointers would still aim at the first one's memory.
class CSendBuffer {
public:
    static const int kOwnSize = 16384;

    CSendBuffer() : fWrite(fOwn), fStart(fOwn), fEnd(fOwn + kOwnSize) {}
    ~CSendBuffer() { release(); }

    int GetTotalBufferSize() const { return (int)(fEnd - fStart); }
    int Used() const { return (int)(fWrite - fStart); }
    int Room() const { return (int)(fEnd - fWrite); }
    uint8_t *Start() { return fStart; }
    void Empty() { fWrite = fStart; }

    // Drops the first count bytes by moving the rest to the start of the block.
    void Discard(int count)
    {
        // count must not exceed Used(). With 100 bytes used, discarding 70 moves 30 and leaves
        // fWrite at fStart + 30.
        int rest = Used() - count;
        memmove(fStart, fStart + count, (size_t)rest);
        fWrite = fStart + rest;
    }

    // Doubles the block until it holds bytes in all; false when no larger block
    // can be had (the buffer stays as it was).
    bool Reserve(int bytes)
    {
        // Counted in long long so that doubling cannot overflow. A request for 40000 bytes goes
        // from 16384 over 32768 to 65536.
        long long cap = GetTotalBufferSize();
        while (cap < bytes)
            cap = cap == 0 ? 64 : cap * 2;
        if (cap == GetTotalBufferSize())
            return true;
        uint8_t *block = (uint8_t *)malloc((size_t)cap);
        if (!block) {
            VS_LOG_ERR("[%p] new theNewBufferSize %lld failed!", (void *)this, cap);
            return false;
        }
        VS_LOG_DBG("[%p] inc bufsize to %lld!", (void *)this, cap);
        // The order matters: Used() needs the old fStart, the copy needs the old block, and
        // release() frees what fStart points to, so the pointers change last.
        int used = Used();
        memcpy(block, fStart, (size_t)used);
        release();
        fStart = block;
        fWrite = block + used;
        fEnd = block + cap;
        return true;
    }

    // Room has been reserved before: appending never drops a byte.
    void Append(const uint8_t *bytes, int count)
    {
        memcpy(fWrite, bytes, (size_t)count);
        fWrite += count;
    }

private:
    void release()
    {
        if (fStart != fOwn)
            free(fStart);
    }

    uint8_t fOwn[kOwnSize];
    uint8_t *fWrite;
    uint8_t *fStart;
    uint8_t *fEnd;
};

// Outcome of CSocketSender::Send besides a written or kept message.
enum { kSendError = -1, kSendFull = -2 };

// Keeps a byte stream in order over a socket that may take only part of a write. The first
// fBytesSentInBuffer bytes of fBuffer are already on the wire, the rest still waits. A partial
// write just advances that count; Compact() reclaims the space later. There is no locking here:
// the rtsp_sendbuf functions hold their lock around each call.
class CSocketSender {
public:
    explicit CSocketSender(int sock) : fSocket(sock), fBytesSentInBuffer(0) {}

    int Pending() const { return fBuffer.Used() - fBytesSentInBuffer; }
    int Capacity() const { return fBuffer.GetTotalBufferSize(); }

    // Writes what is pending and then the pieces. keep=false drops a frame of
    // which nothing went out; a frame that went out in part is always kept whole,
    // or the peer would read the next unit out of step. Room for the whole
    // message is made before anything is written, so a message is either all on
    // its way or not begun: kSendFull when keeping it would queue more than
    // RTSP_SENDBUF_MAX_PENDING bytes for a peer that does not read.
    int Send(const rtsp_iovec_t *pieces, int count, bool keep, int *write_code)
    {
        size_t total = 0;
        for (int i = 0; i < count; i++)
            total += pieces[i].len;
        *write_code = 0;
        if (!MakeRoom(total))
            return kSendFull;
        // Read only after MakeRoom(), which may flush, compact or move the block to another
        // address.
        int pending = Pending();
        // One slot is for the pending bytes, so count may be 3 at most.
        rtsp_iovec_t iov[4];
        int n = 0;
        if (pending > 0)
            iov[n++] = {fBuffer.Start() + fBytesSentInBuffer, (size_t)pending};
        for (int i = 0; i < count; i++)
            iov[n++] = pieces[i];
        int written = 0;
        // One gather write puts the older bytes ahead of the new ones, so the order holds without
        // copying the message first.
        int code = rtsp_sock_send_vec(fSocket, iov, n, &written);
        *write_code = code;
        // A full socket is no error: written is then 0 and the steps below keep or drop the
        // message. After a hard error the pending bytes stay queued.
        if (code != 0 && code != RTSP_SOCK_WOULD_BLOCK)
            return kSendError;
        size_t msg_sent = 0;
        // Splits written between old and new bytes. With 100 pending and a frame of 54, written 60
        // only moves the offset on by 60; written 120 empties the buffer and leaves msg_sent at
        // 20.
        if (written < pending) {
            fBytesSentInBuffer += written;
        } else {
            fBuffer.Empty();
            fBytesSentInBuffer = 0;
            msg_sent = (size_t)(written - pending);
        }
        if (msg_sent == total) {
            *write_code = 0;
            return 0;
        }
        // No byte of this frame is out, so dropping it keeps the peer in step. Earlier messages
        // stay queued, and only write_code tells of the drop.
        if (!keep && msg_sent == 0) {
            *write_code = RTSP_SOCK_WOULD_BLOCK;
            return 0;
        }
        int cap = fBuffer.GetTotalBufferSize();
        // Memory is moved only once two thirds of the block are spent, 10922 of 16384 bytes.
        // Compacting can only add room, so what MakeRoom() secured for Append() still holds.
        if (fBytesSentInBuffer >= cap * 2 / 3 && Pending() > 0) {
            VS_LOG_DBG("[%p] cmd amtInBuffer:%d fBytesSentInBuffer:%d total size:%d!", (void *)this, Pending(),
                   fBytesSentInBuffer, cap);
            Compact();
        }
        // Passes over what the socket already took. With msg_sent 20, a 4-byte header is skipped
        // whole, skip drops to 16, and the last 34 bytes of a 50-byte payload are stored.
        size_t skip = msg_sent;
        for (int i = 0; i < count; i++) {
            const uint8_t *b = (const uint8_t *)pieces[i].base;
            size_t len = pieces[i].len;
            if (skip >= len) {
                skip -= len;
                continue;
            }
            fBuffer.Append(b + skip, (int)(len - skip));
            skip = 0;
        }
        *write_code = 0;  // the rest is buffered: nothing was lost
        return 0;
    }

    // Makes one write attempt. A result of 0 means no hard error, not that the buffer is empty;
    // Pending() tells that.
    int Flush()
    {
        int pending = Pending();
        if (pending <= 0)
            return 0;
        int written = 0;
        int code = rtsp_sock_send(fSocket, fBuffer.Start() + fBytesSentInBuffer, pending, &written);
        if (code == 0 && written == pending) {
            fBuffer.Empty();
            fBytesSentInBuffer = 0;
            return 0;
        }
        fBytesSentInBuffer += written;
        return (code != 0 && code != RTSP_SOCK_WOULD_BLOCK) ? -1 : 0;
    }

private:
    void Compact()
    {
        fBuffer.Discard(fBytesSentInBuffer);
        fBytesSentInBuffer = 0;
    }

    // Ensures the buffer could keep all of a message of total bytes should the
    // socket take none of it. A peer that has left that much unread gets one
    // more chance to take what waits before the message is refused.
    bool MakeRoom(size_t total)
    {
        // The limit counts waiting bytes, not the spent ones in front. With 200000 waiting and
        // 70000 to add, 270000 is over 262144, so the flush must move at least 7856 bytes for the
        // message to be accepted.
        if ((size_t)Pending() + total > RTSP_SENDBUF_MAX_PENDING) {
            Flush();
            if ((size_t)Pending() + total > RTSP_SENDBUF_MAX_PENDING) {
                VS_LOG_ERR("[%p] send queue full: %d bytes wait for the peer, %zu more refused", (void *)this,
                         Pending(), total);
                return false;
            }
        }
        // Tries the cheapest way first: the free tail, then the space of spent bytes, then a
        // larger block. A failed allocation also reaches the caller as kSendFull.
        if ((size_t)fBuffer.Room() >= total)
            return true;
        if (fBytesSentInBuffer > 0)
            Compact();
        return (size_t)fBuffer.Room() >= total || fBuffer.Reserve(fBuffer.Used() + (int)total);
    }

    int fSocket;
    int fBytesSentInBuffer;
    CSendBuffer fBuffer;
};

}  // namespace

// The lock covers each whole Send() or Flush(), so messages from several threads cannot mix on the
// wire.
struct rtsp_sendbuf {
    CSocketSender sender;
    std::mutex lock;
    explicit rtsp_sendbuf(int sock) : sender(sock) {}
};

rtsp_sendbuf_t *rtsp_sendbuf_new(int sock) { return new (std::nothrow) rtsp_sendbuf(sock); }

// Pending bytes are dropped without a last flush, and the socket stays open. No other thread may
// still be using the handle.
void rtsp_sendbuf_free(rtsp_sendbuf_t *handle) { delete handle; }

int rtsp_sendbuf_send(rtsp_sendbuf_t *handle, const void *bytes, int count)
{
    if (!handle || !bytes || count < 0)
        return -1;
    std::lock_guard<std::mutex> g(handle->lock);
    rtsp_iovec_t piece = {bytes, (size_t)count};
    int code = 0;
    return handle->sender.Send(&piece, 1, true, &code) < 0 ? -1 : 0;
}

int rtsp_sendbuf_send_interleaved(rtsp_sendbuf_t *handle, const void *bytes, int count, int channel, int keep)
{
    // The frame's length field has 16 bits, hence the upper bound. Null bytes with count 0 are
    // allowed and send a bare header.
    if (!handle || (!bytes && count > 0) || count < 0 || count > 0xFFFF)
        return -1;
    // The length goes out high byte first: 1400 is 0x0578 and becomes 0x05, 0x78. Only the low 8
    // bits of channel are used.
    uint8_t header[4] = {'$', (uint8_t)channel, (uint8_t)(count >> 8), (uint8_t)count};
    rtsp_iovec_t pieces[2] = {{header, 4}, {bytes, (size_t)count}};
    std::lock_guard<std::mutex> g(handle->lock);
    int code = 0;
    int r = handle->sender.Send(pieces, 2, keep != 0, &code);
    if (r == kSendFull && !keep)
        return RTSP_SOCK_WOULD_BLOCK;  // dropped whole, as when the socket takes none of it
    if (r < 0)
        return -1;
    return keep ? 0 : code;
}

int rtsp_sendbuf_flush(rtsp_sendbuf_t *handle)
{
    if (!handle)
        return -1;
    std::lock_guard<std::mutex> g(handle->lock);
    return handle->sender.Flush();
}

int rtsp_sendbuf_pending(rtsp_sendbuf_t *handle)
{
    if (!handle)
        return -1;
    std::lock_guard<std::mutex> g(handle->lock);
    return handle->sender.Pending();
}

int rtsp_sendbuf_capacity(rtsp_sendbuf_t *handle)
{
    if (!handle)
        return -1;
    std::lock_guard<std::mutex> g(handle->lock);
    return handle->sender.Capacity();
}

// ---- Framing ----------------------------------------------------------------------

int rtsp_interleaved_size(const uint8_t *bytes, size_t count)
{
    if (!bytes || count < 4 || bytes[0] != '$')
        return 0;
    // Reads back the header that rtsp_sendbuf_send_interleaved() builds: 0x05, 0x78 gives 4 + 1400
    // = 1404. A frame without payload has size 4, so 0 is free to mean no frame.
    return 4 + ((bytes[2] << 8) | bytes[3]);
}

int rtsp_interleaved_complete(const uint8_t *bytes, size_t count)
{
    int size = rtsp_interleaved_size(bytes, count);
    return size > 0 && count >= (size_t)size;
}

static const uint8_t *find_head_end(const uint8_t *bytes, size_t count)
{
    return (const uint8_t *)memmem(bytes, count, "\r\n\r\n", 4);
}

// Header line "name" at a line start within the head, name matched without regard
// to case; returns the position after the name.
static const char *find_header_line(const char *head, size_t head_len, const char *name)
{
    size_t nlen = strlen(name);
    const char *end = head + head_len;
    for (const char *line = head; line < end;) {
        // Only the beginning of the line is compared, so "CSeq" also matches a longer name
        // starting with it; callers that read a value check the separator themselves.
        if ((size_t)(end - line) >= nlen && strncasecmp(line, name, nlen) == 0)
            return line + nlen;
        const char *nl = (const char *)memchr(line, '\n', (size_t)(end - line));
        if (!nl)
            break;
        line = nl + 1;
    }
    return nullptr;
}

int rtsp_content_length(const char *head, size_t head_len)
{
    const char *p = find_header_line(head, head_len, "Content-Length");
    if (!p)
        return 0;
    const char *end = head + head_len;
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    if (p >= end || (*p != ':' && *p != '='))
        return 0;
    p++;
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    if (p < end && *p == '+')
        p++;
    long long value = 0;
    bool digits = false;
    while (p < end && *p >= '0' && *p <= '9') {
        digits = true;
        // The cap is applied at each digit, so value stays below INT_MAX * 10 + 10 and a long run
        // of digits cannot overflow.
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            value = INT_MAX;  // far more than any buffer holds; the unit never completes
        p++;
    }
    // "12abc" gives 12, while "-5" has no leading digit and gives 0, the same as a missing header.
    return digits ? (int)value : 0;
}

// Size of the first unit, 0 while it is not complete.
static size_t unit_size(const uint8_t *bytes, size_t count)
{
    if (!bytes || count == 0)
        return 0;
    // The first byte decides how the unit is cut, so bytes must start exactly at a unit boundary;
    // anything but '$' is taken as an RTSP message.
    if (bytes[0] == '$')
        return rtsp_interleaved_complete(bytes, count) ? (size_t)rtsp_interleaved_size(bytes, count) : 0;
    const uint8_t *he = find_head_end(bytes, count);
    if (!he)
        return 0;
    size_t head_len = (size_t)(he - bytes);
    // A 60-byte head announcing 200 body bytes needs 60 + 4 + 200 = 264. The sum is made in size_t
    // because a length capped at INT_MAX would overflow an int.
    size_t need = head_len + 4 + (size_t)rtsp_content_length((const char *)bytes, head_len);
    return count >= need ? need : 0;
}

int rtsp_message_complete(const uint8_t *bytes, size_t count) { return unit_size(bytes, count) > 0; }

int rtsp_extract_message(const uint8_t *bytes, size_t count, char *destination, size_t dest_size)
{
    size_t unit = unit_size(bytes, count);
    if (unit == 0 || unit > INT_MAX)
        return 0;
    if (destination && unit + 1 <= dest_size) {
        memcpy(destination, bytes, unit);
        // An interleaved payload may hold zero bytes itself, so callers must go by the returned
        // length for frames.
        destination[unit] = 0;
    }
    return (int)unit;
}

// limit null: text is zero-terminated and a line must end with CRLF. With a limit
// (a message head cut before its empty line) the end of the range also ends a line.
static const char *header_value_impl(const char *text, const char *limit, const char *name)
{
    if (!text || !name || !*name)
        return nullptr;
    size_t nlen = strlen(name);
    // Matches by exact case and anywhere in the text, which also reaches parameters inside a line:
    // in "Transport: RTP/AVP;client_port=5000" the name client_port leads to "5000". Only the
    // first hit is tried.
    const char *hit = limit ? (const char *)memmem(text, (size_t)(limit - text), name, nlen) : strstr(text, name);
    if (!hit)
        return nullptr;
    const char *p = hit + nlen;
    const char *line_end;
    if (limit) {
        line_end = (const char *)memmem(p, (size_t)(limit - p), "\r\n", 2);
        if (!line_end)
            line_end = limit;
    } else {
        line_end = strstr(p, "\r\n");
        if (!line_end)
            return nullptr;
    }
    const char *sep = p;
    // The search for the separator stops at the line end, so a name without a value cannot pick up
    // the value of the next line.
    while (sep < line_end && *sep != ':' && *sep != '=')
        sep++;
    if (sep >= line_end)
        return nullptr;
    sep++;
    while (sep < line_end && (*sep == ' ' || *sep == '\t'))
        sep++;
    if (sep >= line_end)
        return nullptr;
    // Points into text and is not terminated at the line end, so the caller has to stop there.
    return sep;
}

const char *rtsp_header_value(const char *text, const char *name) { return header_value_impl(text, nullptr, name); }

const char *rtsp_header_value_n(const char *text, size_t count, const char *name)
{
    if (!text)
        return nullptr;
    // The limit is not null even with count 0, so the search takes the bounded branch and stays
    // within the range.
    return header_value_impl(text, text + count, name);
}

int rtsp_find_cseq(const char *text)
{
    if (!text)
        return 0;
    const char *v = find_header_line(text, strlen(text), "CSeq");
    if (!v)
        return 0;
    while (*v == ' ' || *v == '\t')
        v++;
    int cseq = 0;
    // Only a colon is accepted here. A missing header, an unreadable number and a real CSeq of 0
    // all give 0.
    if (*v != ':' || common_tool_read_int(v + 1, &cseq) < 0)
        return 0;
    return cseq;
}

const char *rtsp_find_body(const char *text)
{
    if (!text)
        return nullptr;
    const char *he = strstr(text, "\r\n\r\n");
    // Bytes after the empty line count as a body only if the head has this header; the announced
    // number is not compared with what is there.
    if (!he || !find_header_line(text, (size_t)(he - text), "Content-Length"))
        return nullptr;
    return he[4] ? he + 4 : nullptr;
}

int rtsp_find_url(const char *text, char *destination, size_t dest_size)
{
    if (!text || !destination || dest_size == 0)
        return -1;
    const char *p = strstr(text, "rtsp://");
    if (!p)
        return -1;
    size_t n = 0;
    while (p[n] && p[n] != ' ' && p[n] != '\t') {
        if (p[n] == '\r' || p[n] == '\n')
            return -1;
        n++;
    }
    if (n + 1 > dest_size)
        return -1;
    memcpy(destination, p, n);
    destination[n] = 0;
    return (int)n;
}

// ---- Text helpers -------------------------------------------------------------------

char *rtsp_strdup(const char *text) { return text ? strdup(text) : nullptr; }

// Copies exactly count bytes without stopping at a zero, unlike strndup(), so all of them must be
// readable. The caller frees the result.
char *rtsp_strndup(const char *text, size_t count)
{
    if (!text)
        return nullptr;
    char *copy = (char *)malloc(count + 1);
    if (!copy)
        return nullptr;
    memcpy(copy, text, count);
    copy[count] = 0;
    return copy;
}

char *rtsp_alternate_url(const char *url)
{
    if (!url)
        return nullptr;
    const char *tail = nullptr;
    if (strstr(url, "av0_0"))
        tail = "stream1";
    else if (strstr(url, "av0_1"))
        tail = "stream2";
    if (!tail)
        return strdup(url);
    size_t keep = strlen(url) - 5;  // the marker is 5 long, so the URL is too
    size_t tlen = strlen(tail);
    char *out = (char *)malloc(keep + tlen + 1);
    if (!out)
        return nullptr;
    memcpy(out, url, keep);
    memcpy(out + keep, tail, tlen + 1);
    return out;
}

char *rtsp_user_agent(char *buffer, size_t size)
{
    if (!buffer)
        return nullptr;
    if (size == 0)
        return buffer;
    memset(buffer, 0, size);
    snprintf(buffer, size, "Dranel NVS NVR C %s", __DATE__);
    return buffer;
}

int rtsp_date_header(char *buffer, size_t size)
{
    // Fixed English names, because strftime() would follow the locale.
    static const char *days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (!buffer || size == 0)
        return 0;
    time_t now = time(nullptr);
    struct tm tm;
    gmtime_r(&now, &tm);
    int n = snprintf(buffer, size, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[tm.tm_wday], tm.tm_mday,
                     months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (n < 0)
        return 0;
    // snprintf() returns the length of the uncut text. The date has 29 characters, so a buffer of
    // 20 holds 19 of them and 19 is returned.
    return (size_t)n < size ? n : (int)size - 1;
}

static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int rtsp_next_token(char *destination, size_t size, const char **cursor)
{
    if (!cursor || !*cursor) {
        if (destination && size > 0)
            destination[0] = 0;
        return 0;
    }
    const char *p = *cursor;
    while (*p && is_space(*p))
        p++;
    size_t n = 0;
    int result = 0;
    while (*p && !is_space(*p)) {
        // size is tested first because size - 1 would wrap around at 0. An overlong token is cut
        // but still consumed whole: with size 4, "abcdef gh" stores "abc", returns -8 and leaves
        // the cursor at " gh".
        if (size > 0 && n < size - 1) {
            if (destination)
                destination[n] = *p;
            n++;
        } else {
            result = -8;
        }
        p++;
    }
    if (destination && size > 0)
        destination[n] = 0;
    *cursor = p;
    return result;
}

char *rtsp_random_text(char *buffer)
{
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (!buffer)
        return nullptr;
    // The modulus 36 leaves out the closing zero of alphabet, which would cut the text short.
    for (int i = 0; i < 16; i++)
        buffer[i] = alphabet[rand() % 36];
    buffer[16] = 0;
    return buffer;
}

int rtsp_gettimeofday(struct timeval *tv)
{
    if (!tv)
        return 0;
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    tv->tv_sec = ts.tv_sec;
    // Cut to whole milliseconds: 123456789 ns become 123000 us.
    tv->tv_usec = (ts.tv_nsec / 1000000) * 1000;
    return 0;
}
