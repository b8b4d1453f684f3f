#include "nvr_dev_search.h"

#include "debug_log.h"
#include "lock_check.h"
#include "search_answer.h"
#include "socket_tool.h"
#include "turn.h"
#include "vs_scheduler.h"

#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <atomic>
#include <mutex>
#include <new>
#include <string>
#include <vector>

struct tNVRDevSearchMng {
    vs_scheduler_t *scheduler = nullptr;
    // Receive sockets of the last start: the sending thread adds to the list while the
    // receive loop reads it, so it is only touched under listLock.
    std::mutex listLock;
    std::vector<int> socks;
    std::atomic<bool> stop{true};
    tSearchCallback callback{};
    // Wakes the receive loop at once when the list changes or a stop is asked for, and
    // lets it sleep (instead of spinning) while there is no socket.
    int wakeFd = -1;
    // One start or the delete at a time, with no lock held while the start waits for the
    // loop that calls back.
    vex::Turn turn;
    // Serialises what opens, sends on and closes the sockets of a pass: a start's sending
    // step, one asked from the result callback (which never waits for the turn: the start
    // on another thread that has it may be waiting for the loop that calls back), and the
    // closing.
    std::mutex sendLock;
    // Search thread only: a start asked from the result callback ended the loop's pass.
    bool restarted = false;
    std::vector<char> buffer;
};

namespace {

using search_answer::get_field;
using search_answer::get_int;

const char kRequest[] = "SEARCH *NVR/";
const int kRequestLen = 12;
const char kBroadcast[] = "255.255.255.255";
const int kRecvBuffer = 524288;
const int kBufferSize = 32768;
const int kWaitMs = 500;
const int kMaxSockets = 64;
const int kDrainMax = 256;

void wake(tNVRDevSearchMng *search) {
    uint64_t one = 1;
    (void)!write(search->wakeFd, &one, sizeof one);
}

void close_all(tNVRDevSearchMng *search) {
    std::lock_guard<std::mutex> lock(search->listLock);
    for (int sock : search->socks)
        socket_close(sock);
    search->socks.clear();
}

void close_pass(tNVRDevSearchMng *search) {
    std::lock_guard<std::mutex> send(search->sendLock);
    close_all(search);
}

// Stop task: runs on the search thread after a running loop has ended.
void nvr_dev_search_stop_task(void *user) {
    tNVRDevSearchMng *search = static_cast<tNVRDevSearchMng *>(user);
    search->stop = true;
    close_pass(search);
}

// Ends a running receive loop and closes its sockets before returning; the caller has the
// turn.
void stop_loop(tNVRDevSearchMng *search) {
    search->stop = true;
    wake(search);
    vs_run_function(search->scheduler, nvr_dev_search_stop_task, search, 1);
}

void handle_answer(tNVRDevSearchMng *search, int sock, const char *text, int len) {
    VS_LOG_DBG("GetNvrBuf = %s %d %d", text, sock, len);
    tSearchResult result;
    memset(&result, 0, sizeof result);
    result.searchType = SEARCH_TYPE_NVR;
    if (nvr_dev_search_parse_reply(text, &result) == 0 && search->callback.fnResult)
        vex::CallOut("an NVR search's fnResult", search, search->callback.fnResult, &result, search->callback.user);
}

// Receive loop, a long task of the search thread; ends when the stop flag is set.
void nvr_dev_search_recv_loop(void *user) {
    tNVRDevSearchMng *search = static_cast<tNVRDevSearchMng *>(user);
    VS_LOG_DBG("STATR NVR RECV");
    std::vector<pollfd> fds;
    char *buf = search->buffer.data();
    while (!search->stop) {
        fds.assign(1, pollfd{search->wakeFd, POLLIN, 0});
        {
            std::lock_guard<std::mutex> lock(search->listLock);
            for (int sock : search->socks) {
                if (fds.size() > kMaxSockets)
                    break;
                fds.push_back(pollfd{sock, POLLIN, 0});
            }
        }
        int ready = poll(fds.data(), fds.size(), kWaitMs);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            VS_LOG_ERR("_ReceiveNvrMUDPSearchInfo select error %d", errno);
            break;
        }
        if (fds[0].revents) {
            uint64_t count;
            (void)!read(search->wakeFd, &count, sizeof count);
        }
        // A start from the result callback closed the sockets polled: the pass ends, and the
        // next one polls the new pass's sockets.
        search->restarted = false;
        for (size_t i = 1; i < fds.size() && !search->stop && !search->restarted; ++i) {
            if (!(fds[i].revents & POLLIN))
                continue;
            for (int k = 0; k < kDrainMax && !search->restarted; ++k) {
                ssize_t n = recv(fds[i].fd, buf, kBufferSize - 1, MSG_DONTWAIT);
                if (n <= 0)
                    break;
                buf[n] = '\0';
                handle_answer(search, fds[i].fd, buf, static_cast<int>(n));
            }
        }
    }
    search->stop = true;
    close_pass(search);
}

struct AdapterAddress {
    std::string ip;
    std::string mask;
};

void collect_adapter(const tNetInfo *info, void *user) {
    if (info && info->sIp && info->sMask)
        static_cast<std::vector<AdapterAddress> *>(user)->push_back({info->sIp, info->sMask});
}

// The answer socket of one adapter, bound to its address and port 10001, or -1.
int open_adapter_socket(const AdapterAddress &a) {
    int sock = socket_create(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0)
        return -1;
    if (socket_set_reuse_addr(sock, 1) != 0 || socket_set_recvbuf_size(sock, kRecvBuffer) != 0) {
        socket_close(sock);
        return -1;
    }
    socket_add_membership(sock, NVR_SEARCH_GROUP, a.ip.c_str());
    socket_set_ip_multicast_if(sock, a.ip.c_str());
    socket_bind_ip(sock, NVR_ANSWER_PORT, a.ip.c_str());
    return sock;
}

std::string directed_broadcast(const AdapterAddress &a) {
    in_addr ip, mask;
    if (inet_pton(AF_INET, a.ip.c_str(), &ip) != 1 || inet_pton(AF_INET, a.mask.c_str(), &mask) != 1)
        return std::string();
    in_addr b;
    b.s_addr = ip.s_addr | ~mask.s_addr;
    char text[INET_ADDRSTRLEN];
    inet_ntop(AF_INET, &b, text, sizeof text);
    return text;
}

// The sending step of a start; the caller holds sendLock.
void send_requests(tNVRDevSearchMng *search) {
    std::vector<AdapterAddress> adapters;
    if (socket_enum_adapters(collect_adapter, &adapters) != 0 || adapters.empty())
        VS_LOG_ERR("NO AdaptersInfo");

    int bsock = socket_create(AF_INET, SOCK_DGRAM, 0);
    if (bsock >= 0)
        socket_set_broadcast(bsock, 1);

    // Every answer socket is bound before the first request leaves, so a quick answer to
    // the limited broadcast finds its socket.
    std::vector<int> adapter_socks;
    for (const auto &a : adapters) {
        int sock = open_adapter_socket(a);
        adapter_socks.push_back(sock);
        if (sock < 0)
            continue;
        {
            std::lock_guard<std::mutex> lock(search->listLock);
            search->socks.push_back(sock);
        }
        wake(search);
    }
    if (bsock >= 0)
        socket_sendto_once(bsock, kRequest, kRequestLen, kBroadcast, NVR_SEARCH_PORT);
    for (size_t i = 0; i < adapters.size(); ++i) {
        if (adapter_socks[i] >= 0)
            socket_sendto_once(adapter_socks[i], kRequest, kRequestLen, NVR_SEARCH_GROUP, NVR_SEARCH_PORT);
        std::string directed = directed_broadcast(adapters[i]);
        if (bsock >= 0 && !directed.empty() &&
            socket_sendto_once(bsock, kRequest, kRequestLen, directed.c_str(), NVR_SEARCH_PORT) < 1)
            VS_LOG_ERR("sendto error:%d\n", errno);
    }
    if (bsock >= 0)
        socket_close(bsock);
}

// Copies the characters [from, to) into a field, cut to the field's size and to 32
// characters, the width of an address-line field.
template <size_t N>
void copy_ip_field(const char *from, const char *to, char (&field)[N]) {
    size_t n = static_cast<size_t>(to - from);
    size_t room = N - 1 < 32 ? N - 1 : 32;
    if (n > room)
        n = room;
    memcpy(field, from, n);
    field[n] = '\0';
}

// Takes the field at *p, up to the next comma (the line end for the last field), and
// moves *p past that comma; false when no comma follows.
template <size_t N>
bool next_ip_field(const char **p, char (&field)[N], bool last = false) {
    const char *comma = last ? nullptr : strchr(*p, ',');
    copy_ip_field(*p, comma ? comma : *p + strlen(*p), field);
    if (!comma)
        return false;
    *p = comma + 1;
    return true;
}

}  // namespace

int nvr_dev_search_parse_reply(const char *text, tSearchResult *result) {
    if (!text || !result)
        return -1;
    tNvrSearchFields &r = result->nvr;
    char line[256] = {0};
    if (get_field(text, "NVR-IP0:", line) != 0) {
        VS_LOG_ERR("NVR-IP0 check error!\n");
        return -1;
    }
    get_field(text, "NVR-ID:", r.sDevId);
    get_field(text, "NVR-Name:", r.sName);
    get_field(text, "NVR-SoftVersion:", r.sSoftVersion);
    get_field(text, "NVR-HardwareVersion:", r.sHardwareVersion);
    get_field(text, "NVR-cpu:", r.sCpu);
    get_field(text, "NVR-Serial:", r.sSerial);
    get_field(text, "NVR-P2P-ID:", r.sP2pId);
    get_int(text, "NVR-Channels:", &r.nChannels);
    get_int(text, "NVR-RTSPPort:", &r.nRtspPort);
    get_int(text, "NVR-CMDPort:", &r.nCmdPort);
    get_int(text, "NVR-SystemTime:", &r.nSystemTime);

    // Four fields: the first three end at a comma, the fourth at the line end; the fields
    // after the first missing comma stay empty.
    const char *p = line;
    if (next_ip_field(&p, r.sIp) && next_ip_field(&p, r.sMask) && next_ip_field(&p, r.sIpField3))
        next_ip_field(&p, r.sIpField4, true);

    // The third and fourth fields are carried as they come: nothing reads them as addresses.
    if (!search_answer::check_addresses({{"NVR-IP0:", r.sIp, false}, {"NVR-IP0:", r.sMask, true}}))
        return -1;
    return 0;
}

tNVRDevSearchMng *nvr_dev_search_create(const tSearchCallback *callback) {
    if (!callback) {
        VS_LOG_ERR("nvr_dev_search_create param error!\n");
        return nullptr;
    }
    tNVRDevSearchMng *search = new (std::nothrow) tNVRDevSearchMng;
    if (!search) {
        VS_LOG_ERR("malloc [tNVRDevSearchMng] error!\n");
        return nullptr;
    }
    search->callback = *callback;
    search->buffer.resize(kBufferSize);
    search->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (search->wakeFd < 0) {
        VS_LOG_ERR("eventfd error:%d\n", errno);
        delete search;
        return nullptr;
    }
    search->scheduler = vs_create_scheduler("NVRSearchScher");
    if (!search->scheduler) {
        VS_LOG_ERR("vs_create_scheduler [NVRSearchScher] error!\n");
        close(search->wakeFd);
        delete search;
        return nullptr;
    }
    return search;
}

int nvr_dev_search(tNVRDevSearchMng *search) {
    if (!search) {
        VS_LOG_ERR("nvr_dev_search param error!\n");
        return -1;
    }
    VS_LOG_DBG("nvr_dev_search [%p]\n", static_cast<void *>(search));
    if (vs_scheduler_is_self(search->scheduler)) {
        // From the result callback, inside the receive loop: that loop goes on with the new
        // pass's sockets, the last pass's close now (the loop reads none of them again).
        std::lock_guard<std::mutex> send(search->sendLock);
        search->restarted = true;
        close_all(search);
        send_requests(search);
        return 0;
    }
    vex::TurnHeld turn(search->turn);
    stop_loop(search);
    search->stop = false;
    vs_run_function(search->scheduler, nvr_dev_search_recv_loop, search, 0);
    std::lock_guard<std::mutex> send(search->sendLock);
    send_requests(search);
    return 0;
}

int nvr_dev_search_delete(tNVRDevSearchMng *search) {
    if (!search) {
        VS_LOG_ERR("nvr_dev_search_delete param error!\n");
        return -1;
    }
    if (vs_scheduler_is_self(search->scheduler)) {
        VS_LOG_ERR("nvr_dev_search_delete from its own thread refused!\n");
        return -1;
    }
    {
        vex::TurnHeld turn(search->turn);
        stop_loop(search);
    }
    if (vs_delete_scheduler(search->scheduler) == -1) {
        VS_LOG_ERR("nvr_dev_search_delete: the search thread did not end\n");
        return -1;
    }
    close(search->wakeFd);
    delete search;
    return 0;
}

int nvr_dev_send_text_cmd(const char *text) {
    if (!text) {
        VS_LOG_ERR("nvr_dev_send_text_cmd param error!\n");
        return -1;
    }
    size_t len = strlen(text);
    if (len > NVR_TEXT_CMD_MAX) {
        VS_LOG_ERR("nvr_dev_send_text_cmd text too long (%zu)\n", len);
        return -1;
    }
    int sock = socket_create(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        VS_LOG_ERR("socket_create error!\n");
        VS_LOG_ERR("_ipc_search_sock_broadcast_init error!\n");
        return -1;
    }
    if (socket_set_reuse_addr(sock, 1) != 0 || socket_set_broadcast(sock, 1) != 0) {
        VS_LOG_ERR("_ipc_search_sock_broadcast_init error!\n");
        socket_close(sock);
        return -1;
    }
    if (socket_bind(sock, NVR_TEXT_CMD_PORT) != 0) {
        VS_LOG_ERR("socket_bind_ip error!\n");
        socket_close(sock);
        return -1;
    }
    int sent = socket_sendto(sock, text, static_cast<int>(len), NVR_SEARCH_GROUP, NVR_SEARCH_PORT);
    if (sent < 0)
        VS_LOG_ERR("socket_sendto MULTICAST error!\n");
    socket_close(sock);
    return sent;
}
