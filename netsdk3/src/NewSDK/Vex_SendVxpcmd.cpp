#include "Vex_SendVxpcmd.h"

#include "debug_log.h"
#include "log_mask.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

const int kVxpPort = 8002;
const char kBroadcast[] = "255.255.255.255";
const char kGroup[] = "230.230.230.230";
const int kWaitUs = 200000;
// Random local ports of the bind step: 30000 + (r & 0x7FFF).
const int kPortBase = 30000;
const int kPortTries = 16;

// Log texts (GBK): command sent, reply received / command does not exist / command
// changed, reply received / command sent, but no reply value received.
const char kLogSuccess[] = "VXP\xC3\xFC\xC1\xEE%s\xB7\xA2\xC9\xE4\xB3\xC9\xB9\xA6\xA3\xAC\xCA\xD5\xB5\xBD\xBB\xD8\xB8\xB4%s";
const char kLogError[] = "VXP\xC3\xFC\xC1\xEE%s\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xA1";
const char kLogChanged[] = "VXP\xC3\xFC\xC1\xEE%s\xD2\xD1\xB8\xC4\xB1\xE4\xA3\xAC\xCA\xD5\xB5\xBD\xBB\xD8\xB8\xB4%s\xA3\xA1";
const char kLogEmpty[] = "VXP\xC3\xFC\xC1\xEE%s\xB7\xA2\xC9\xE4\xB3\xC9\xB9\xA6,\xC8\xB4\xC3\xBB\xD3\xD0\xBD\xD3\xCA\xD5\xB5\xBD\xB7\xB5\xBB\xD8\xD6\xB5";

bool parse_ip(const char *text, uint32_t *host_order) {
    in_addr a;
    if (!text || inet_pton(AF_INET, text, &a) != 1)
        return false;
    *host_order = ntohl(a.s_addr);
    return true;
}

// Copies n bytes of src into the caller's buffer, cut to its size, always terminated.
void copy_reply(char *out, int out_size, const char *src, int n) {
    if (!out || out_size <= 0)
        return;
    if (n > out_size - 1)
        n = out_size - 1;
    if (n > 0)
        memcpy(out, src, static_cast<size_t>(n));
    out[n > 0 ? n : 0] = '\0';
}

// Waits for the socket to become readable within us microseconds.
bool wait_readable(int sock, int seconds, int us) {
    int readable = 1;
    return socket_select(sock, &readable, nullptr, seconds, us) > 0 && readable;
}

// Binds sock to ip on a random port of the bind step's range. Each call owns its port:
// address reuse stays off, so a port another call holds fails the bind and another one
// is drawn; after kPortTries the system picks a free port.
int bind_random_port(int sock, const char *ip) {
    sockaddr_in addr;
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    if (inet_pton(AF_INET, ip, &addr.sin_addr) != 1)
        return -1;
    for (int i = 0; i <= kPortTries; ++i) {
        int port = i < kPortTries ? kPortBase + (rand() & 0x7FFF) : 0;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            return 0;
        if (errno != EADDRINUSE)
            break;
    }
    VS_LOG_ERR("bind %s error:%d\n", ip, errno);
    return -1;
}

// A '#' ends a field of the datagram: an ID or a command that holds one would carry a
// command of its own to whichever camera it names.
bool breaks_datagram(const char *text) { return strchr(text, '#') != nullptr; }

// An address goes out unquoted, so a blank would start a parameter of its own.
bool is_plain_address(const char *field) {
    for (size_t i = 0; i < 32 && field[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(field[i]);
        if (c <= ' ' || c == 0x7f || c == '#' || c == '\'' || c == ';')
            return false;
    }
    return true;
}

// The local addresses the bind step walks. Listing the adapters asks the kernel over
// netlink, which costs more than the whole exchange with a camera, and the heartbeat sends
// a command per camera every few seconds: one list serves every command for a second. A
// command whose camera lies in no listed subnet, or whose bind fails, lists afresh at once,
// so an adapter added or removed is seen by the next command that needs it.
class AdapterList {
public:
    struct Address {
        std::string ip, mask, mac;
    };
    // The list, taken afresh when it is older than kMaxAge or when *fresh is set on entry;
    // *fresh tells on return whether this call listed.
    std::vector<Address> get(bool *fresh) {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        if (*fresh || !valid_ || now - taken_ >= kMaxAge) {
            std::vector<Address> listed;
            valid_ = socket_enum_local_ips(&AdapterList::collect, &listed) == 0;
            addresses_.swap(listed);
            taken_ = now;
            *fresh = true;
        }
        return addresses_;
    }

private:
    static void collect(const tNetInfo *info, void *user) {
        auto *out = static_cast<std::vector<Address> *>(user);
        out->push_back({info->sIp ? info->sIp : "", info->sMask ? info->sMask : "", info->sMac ? info->sMac : ""});
    }
    static constexpr std::chrono::seconds kMaxAge{1};
    std::mutex mutex_;
    std::vector<Address> addresses_;
    std::chrono::steady_clock::time_point taken_{};
    bool valid_ = false;
};

AdapterList &adapters() {
    static AdapterList list;
    return list;
}

// A UDP socket ready for one exchange: broadcast allowed, receive timeout 3 s; -1 on failure.
int open_vxp_socket() {
    int sock = socket_create(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0)
        return -1;
    if (socket_set_broadcast(sock, 1) != 0) {
        socket_close(sock);
        return -1;
    }
    timeval tv = {3, 0};
    if (setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) {
        VS_LOG_UI_TRACE("erro %d", errno);
        socket_close(sock);
        return -1;
    }
    return sock;
}

// A socket bound to the local address in the camera's subnet, or unbound when no adapter
// has one; -1 when it cannot be prepared or the bind fails against a fresh list.
int open_bound_socket(const char *device_ip) {
    bool fresh = false;
    for (;;) {
        const std::vector<AdapterList::Address> list = adapters().get(&fresh);
        tVxpBindRecord rec;
        memset(&rec, 0, sizeof rec);
        rec.sock = open_vxp_socket();
        if (rec.sock < 0)
            return -1;
        snprintf(rec.ip, sizeof rec.ip, "%s", device_ip);
        for (const AdapterList::Address &a : list) {
            tNetInfo info = {a.mask.c_str(), a.ip.c_str(), a.mac.c_str()};
            Vex_BindSameSubnetAdapter(&info, &rec);
        }
        if (rec.result != 0 && fresh)
            return -1;  // the failed bind closed the socket
        if (rec.result == 0 && (rec.bound || fresh))
            return rec.sock;
        // The kept list may be out of date: list again and start over with a new socket.
        if (rec.result == 0)
            socket_close(rec.sock);
        fresh = true;
    }
}

}  // namespace

void Vex_BindSameSubnetAdapter(const tNetInfo *info, void *bind_record) {
    tVxpBindRecord *rec = static_cast<tVxpBindRecord *>(bind_record);
    if (!info || !rec || rec->bound || rec->result != 0)
        return;
    uint32_t local = 0, mask = 0, device = 0;
    if (!parse_ip(info->sIp, &local) || !parse_ip(info->sMask, &mask) || !parse_ip(rec->ip, &device))
        return;
    if ((local & mask) == 0 || (local & mask) != (device & mask))
        return;
    if (bind_random_port(rec->sock, info->sIp) != 0) {
        socket_close(rec->sock);
        rec->sock = -1;
        rec->result = -1;
        return;
    }
    rec->bound = 1;
}

int Vex_CheckVxpReply(const char *label, const char *reply_text) {
    // The request and the reply may carry passwords, which stay out of the log.
    const std::string shown = log_mask_text(label);
    if (!reply_text || reply_text[0] == '\0') {
        VS_LOG_ERR(kLogEmpty, shown.c_str());
        return VXP_REPLY_EMPTY;
    }
    if (strstr(reply_text, "[Error]")) {
        VS_LOG_ERR(kLogError, shown.c_str());
        return VXP_REPLY_ERROR;
    }
    if (!strstr(reply_text, "[Success]")) {
        VS_LOG_ERR(kLogChanged, shown.c_str(), log_mask_text(reply_text).c_str());
        return VXP_REPLY_NONE;
    }
    VS_LOG_UI_TRACE(kLogSuccess, shown.c_str(), log_mask_text(reply_text).c_str());
    return VXP_REPLY_SUCCESS;
}

int Vex_SendVxpcmd(const char *device_id, const char *device_ip, const char *command, char *reply,
                   int reply_size) {
    if (!device_id || !device_ip || !command || !reply || reply_size <= 0) {
        VS_LOG_ERR("Vex_SendVxpcmd param error!\n");
        return VXP_SEND_BAD_PARAM;
    }
    if (breaks_datagram(device_id) || breaks_datagram(command)) {
        VS_LOG_ERR("Vex_SendVxpcmd refused: '#' in the ID or the command\n");
        return VXP_SEND_BAD_PARAM;
    }
    // A request that does not fit its datagram is refused: a cut command could change a
    // setting other than the one asked for.
    char request[VXP_REQUEST_MAX + 1];
    int len = snprintf(request, sizeof request, "VXPMETHOD * HDS/1.0\r\nID=%s#VxpCmd=%s#", device_id, command);
    if (len < 0 || len > VXP_REQUEST_MAX) {
        VS_LOG_ERR("Vex_SendVxpcmd request too long (%d > %d)\n", len, VXP_REQUEST_MAX);
        return VXP_SEND_BAD_PARAM;
    }

    int sock = open_bound_socket(device_ip);
    if (sock < 0)
        return VXP_SEND_NO_SOCKET;

    if (socket_sendto(sock, request, len, kBroadcast, kVxpPort) != len) {
        socket_close(sock);
        return VXP_REPLY_NONE;
    }
    if (!wait_readable(sock, 0, kWaitUs)) {
        if (socket_sendto(sock, request, len, kGroup, kVxpPort) != len || !wait_readable(sock, 0, kWaitUs)) {
            socket_close(sock);
            return VXP_REPLY_NONE;
        }
    }

    char buf[VXP_REPLY_MAX + 1];
    ssize_t n = recv(sock, buf, VXP_REPLY_MAX, MSG_DONTWAIT);
    if (n >= 0) {
        buf[n] = '\0';
        copy_reply(reply, reply_size, buf, static_cast<int>(n));
    } else {
        buf[0] = '\0';
    }
    // Judged on the whole datagram, so cutting it to the caller's buffer cannot change
    // the result.
    int result = Vex_CheckVxpReply(request, buf);
    socket_close(sock);
    return result;
}

int Vex_SendVxpcmdByTcp(const char *device_ip, const char *command, char *reply, int reply_size) {
    if (!device_ip || !command || !reply || reply_size <= 0) {
        VS_LOG_ERR("Vex_SendVxpcmdByTcp param error!\n");
        return VXP_SEND_BAD_PARAM;
    }
    char request[VXP_REQUEST_MAX + 1];
    int len = snprintf(request, sizeof request,
                       "CMD * RTSP/1.0\r\nCSeq: %d\r\nAccept:TEXT/VXP\r\nContent-Length:%d\r\n\r\n%s\r\n", 1,
                       static_cast<int>(strlen(command)) + 2, command);
    if (len < 0 || len > VXP_REQUEST_MAX) {
        VS_LOG_ERR("Vex_SendVxpcmdByTcp request too long (%d > %d)\n", len, VXP_REQUEST_MAX);
        return VXP_SEND_BAD_PARAM;
    }
    int sock = socket_create(AF_INET, SOCK_STREAM, 0);
    if (sock < 0)
        return VXP_SEND_NO_SOCKET;
    if (socket_set_reuse_addr(sock, 1) != 0 || socket_set_linger(sock, 0, 0) != 0 || socket_set_no_block(sock) != 0) {
        socket_close(sock);
        return VXP_SEND_NO_SOCKET;
    }
    socket_connect(sock, device_ip, 554);
    int writable = 1;
    if (socket_select(sock, nullptr, &writable, 3, 0) <= 0 || !writable) {
        socket_close(sock);
        return VXP_SEND_NO_SOCKET;
    }
    if (socket_send(sock, request, len, 0) < 1) {
        socket_close(sock);
        return VXP_SEND_TCP_FAILED;
    }
    char buf[VXP_REQUEST_MAX + 2] = {0};
    if (wait_readable(sock, 3, 0)) {
        int n = socket_recv(sock, buf, VXP_REQUEST_MAX + 1, 0);
        if (n > 0)
            copy_reply(reply, reply_size, buf, n);
        else
            buf[0] = '\0';
    }
    socket_close(sock);
    return Vex_CheckVxpReply(command, buf);
}

int Vex_SetIpByBroadcast(const char *device_id, const char *device_ip, int code, const char addresses[3][32]) {
    char command[VXP_REQUEST_MAX + 1] = "";
    if (code == 90) {
        if (!addresses) {
            VS_LOG_ERR("Vex_SetIpByBroadcast param error!\n");
            return VXP_SEND_BAD_PARAM;
        }
        if (!is_plain_address(addresses[0]) || !is_plain_address(addresses[1]) || !is_plain_address(addresses[2])) {
            VS_LOG_ERR("Vex_SetIpByBroadcast refused: an address would break the command\n");
            return VXP_SEND_BAD_PARAM;
        }
        // Each field is read to its 32 bytes at most, terminated or not.
        snprintf(command, sizeof command, "ethcfg -act set -ethip %.32s -ethmask %.32s -ethgw %.32s",
                 addresses[0], addresses[1], addresses[2]);
    }
    char reply[1024] = {0};
    return Vex_SendVxpcmd(device_id, device_ip, command, reply, sizeof reply);
}
