/*
 * Asks an HTTP server for a firmware download address over one TCP connection that carries two GET
 * requests in turn. The first answer yields the upgrade address, or the news that the firmware is
 * the latest; the second yields a token, which is appended to that address. Each answer is
 * gathered piece by piece until ota_answer_frame finds it whole, and its values are then picked
 * out of the body as text. The host name is shared state under a lock, copied once per query, so a
 * change of server affects later queries and not one already running.
 */
#include "ota_query.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "debug_log.h"
#include "log_mask.h"
#include "scoped_fd.h"
#include "socket_tool.h"

namespace {

const int kConnectTimeoutSec = 5;
// The whole of one answer must arrive within this.
const int kAnswerTimeoutMs = 5000;
const int kRecvBuffer = 2048;

const char kQueryPath[] = "/otaUpgradeService/queryOtaInfo?";
const char kDownloadPath[] = "/otaUpgradeService/querySupportDownload";

std::mutex g_server_lock;
std::string g_server = OTA_DEFAULT_SERVER;

// Returns a copy made under the lock, so the caller can go on using the name while ota_set_server
// replaces it.
std::string server()
{
    std::lock_guard<std::mutex> lk(g_server_lock);
    return g_server;
}

// The server's IPv4 address as dotted text (out: 16 bytes).
bool resolve(const std::string& host, char* out)
{
    addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    // The cast holds because the hints admit only AF_INET results. The first address found is
    // used; the others are not tried.
    bool ok = inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr, out, INET_ADDRSTRLEN);
    freeaddrinfo(found);
    return ok;
}

// Returns a connected descriptor that the caller must close, or -1. Until release() hands it over,
// the socket belongs to conn, so the early returns need no close of their own.
int connect_server(const std::string& host)
{
    ScopedFd conn(socket_create(AF_INET, SOCK_STREAM, 0));
    int fd = conn.get();
    if (fd < 0) {
        return -1;
    }
    if (socket_set_reuse_addr(fd, 0) != 0 || socket_set_recvbuf_size(fd, kRecvBuffer) != 0) {
        return -1;
    }
    char ip[INET_ADDRSTRLEN];
    if (!resolve(host, ip)) {
        VS_LOG_ERR("gethostbyname: %s error!\n", host.c_str());
        return -1;
    }
    if (socket_connect_within(fd, ip, OTA_SERVER_PORT, kConnectTimeoutSec * 1000) != 0) {
        VS_LOG_ERR("socket_select timeout or error!\n");
        return -1;
    }
    return conn.release();
}

// A partial send counts as a failure, as the rest is not sent again. MSG_NOSIGNAL asks for an
// error instead of SIGPIPE when the server has already closed the connection.
bool send_text(int fd, const std::string& text)
{
    int sent = socket_send(fd, text.data(), static_cast<int>(text.size()), MSG_NOSIGNAL);
    if (sent != static_cast<int>(text.size())) {
        VS_LOG_ERR("socket_send error! strlen:%d, sendSize:%d\n", static_cast<int>(text.size()), sent);
        return false;
    }
    return true;
}

// Reads one whole answer into buf; body and len locate its body. An answer comes in as
// many pieces as the network makes of it; it ends where its length says, or at the close.
bool read_answer(int fd, std::string* buf, const char** body, size_t* len)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerTimeoutMs);
    buf->clear();
    char piece[4096];
    for (;;) {
        // Worked out afresh each round from one deadline, so a server that sends a byte at a time
        // cannot stretch the wait. Once nothing is left, poll is skipped and n becomes -1, which
        // ends the read as a failure.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p = {fd, POLLIN, 0};
        int ready = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        ssize_t n = ready > 0 ? recv(fd, piece, sizeof(piece), 0) : -1;
        if (n < 0 && ready > 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        // A close still goes to the framing below, because an answer with neither a length nor
        // chunks is complete only at that point.
        bool closed = n == 0;
        // Checked before the append, so buf never grows past the limit: with 65,000 bytes held, a
        // piece of 600 is refused.
        if (n < 0 || buf->size() + static_cast<size_t>(n) > OTA_ANSWER_MAX) {
            VS_LOG_ERR("socket_recv error! recvSize:%d\n", static_cast<int>(n < 0 ? n : buf->size() + n));
            return false;
        }
        buf->append(piece, static_cast<size_t>(n));
        // The framing starts again from the first byte each round. The body it reports lies inside
        // buf and is valid only until buf changes.
        int framed = ota_answer_frame(&(*buf)[0], buf->size(), closed, body, len);
        if (framed == OTA_ANSWER_COMPLETE) {
            return true;
        }
        if (framed == OTA_ANSWER_BAD || closed) {
            VS_LOG_ERR("socket_recv error! recvSize:%d\n", static_cast<int>(buf->size()));
            return false;
        }
    }
}

bool exchange(int fd, const std::string& request, std::string* answer, const char** body, size_t* len)
{
    return send_text(fd, request) && read_answer(fd, answer, body, len);
}

// No Connection header is sent: HTTP/1.1 keeps a connection open by default, and the second
// request relies on that.
std::string request(const std::string& path, const std::string& host)
{
    return "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" + std::to_string(OTA_SERVER_PORT) + "\r\n\r\n";
}

// strchr also matches the terminating zero of its list, so the caller must rule out a zero byte
// first, as ota_query_text does.
bool is_plain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || strchr("-._~:/", c);
}

}  // namespace

void ota_set_server(const char* host)
{
    std::lock_guard<std::mutex> lk(g_server_lock);
    g_server = host && *host ? host : OTA_DEFAULT_SERVER;
}

std::string ota_query_text(const std::vector<std::pair<const char*, std::string>>& fields)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string q;
    for (const auto& f : fields) {
        if (!q.empty()) {
            q += '&';
        }
        q += f.first;
        q += '=';
        // Read as unsigned so that c >> 4 stays within 0 to 15 and indexes kHex correctly: a space
        // (0x20) becomes %20, the byte 0xE9 becomes %E9.
        for (unsigned char c : f.second) {
            if (c != 0 && is_plain(static_cast<char>(c))) {
                q += static_cast<char>(c);
            } else {
                q += '%';
                q += kHex[c >> 4];
                q += kHex[c & 15];
            }
        }
    }
    return q;
}

int ota_query_download_url(const char* who, const std::string& query, char* url, char* file_name)
{
    std::string host = server();
    ScopedFd conn(connect_server(host));
    if (conn.get() < 0) {
        VS_LOG_ERR("_%s_update_init_sock_ota error!\n", who);
        return OTA_RESULT_FAILED;
    }
    std::string answer;
    const char* body = nullptr;
    size_t len = 0;
    if (!exchange(conn.get(), request(kQueryPath + query, host), &answer, &body, &len)) {
        return OTA_RESULT_FAILED;
    }
    if (ota_answer_is_latest(body, len)) {
        VS_LOG_DBG("ota current version is latest version.\n");
        return OTA_RESULT_LATEST;
    }
    char upgrade[OTA_TEXT_LEN];
    int n = ota_answer_value(body, len, "upgradeURL", upgrade);
    if (n == -1) {
        VS_LOG_ERR("ota can't find upgradeURL!\n");
        return OTA_RESULT_BAD_ANSWER;
    }
    // A result of -2 lands here too. upgrade is then unfilled, which is why the log prints a fixed
    // text for a negative n.
    if (n <= 2) {
        VS_LOG_ERR("ota upgradeURL error! urlBuf:%s\n", n < 0 ? "(too long)" : upgrade);
        return OTA_RESULT_BAD_ANSWER;
    }
    const char* name = strstr(upgrade, "fileName=");
    if (!name) {
        VS_LOG_ERR("urlBuf parse error!urlBuf:%s\n", log_mask_text(upgrade).c_str());
        return OTA_RESULT_BAD_ANSWER;
    }
    // This refills answer, so the first body is gone afterwards. upgrade is a separate copy and
    // name points into it, so both stay usable.
    if (!exchange(conn.get(), request(kDownloadPath, host), &answer, &body, &len)) {
        return OTA_RESULT_FAILED;
    }
    char token[OTA_TEXT_LEN];
    n = ota_answer_value(body, len, "token", token);
    if (n == -1) {
        VS_LOG_ERR("ota can't find token!\n");
        return OTA_RESULT_BAD_ANSWER;
    }
    if (n <= 2) {
        VS_LOG_ERR("ota token error! tokenBuf:%s\n", n < 0 ? "(too long)" : LOG_MASK);
        return OTA_RESULT_BAD_ANSWER;
    }
    // The address and the token together must fit the caller's text whole: a cut
    // address would name another download.
    int full = snprintf(url, OTA_TEXT_LEN, "%s&token=%s", upgrade, token);
    // snprintf returns the length the whole text needs, so 255 is the longest that fits with its
    // terminator and 256 already means a cut.
    if (full >= OTA_TEXT_LEN) {
        VS_LOG_ERR("ota url too long:%d\n", full);
        url[0] = '\0';
        return OTA_RESULT_BAD_ANSWER;
    }
    snprintf(file_name, OTA_TEXT_LEN, "%s", name + strlen("fileName="));
    VS_LOG_DBG("%s_dev_ota_get_url_and_filename. url:%s, fileName:%s\n", who, log_mask_text(url).c_str(), file_name);
    return OTA_RESULT_OK;
}
