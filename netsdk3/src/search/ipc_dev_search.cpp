#include "ipc_dev_search.h"

#include "debug_log.h"
#include "lock_check.h"
#include "search_answer.h"
#include "socket_tool.h"
#include "vs_scheduler.h"

#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>

#include <new>
#include <vector>

struct tIPCDevSearchMng {
    int sockRecv = -1;
    int sockMulticast = -1;  // exists only during a send pass
    vs_scheduler_t *scheduler = nullptr;
    vs_reader_t *reader = nullptr;
    tSearchCallback callback{};
    int localPort = 0;
    std::vector<char> buffer;
};

namespace {

using search_answer::get_field;
using search_answer::get_int;

const char kBroadcast[] = "255.255.255.255";
// The answers of a whole site arrive in one burst; 4 MiB holds well over a thousand.
const int kRecvBuffer = 4 << 20;
const int kBufferSize = 65536;
// Datagrams read per reader callback before other work of the thread gets its turn.
const int kDrainMax = 256;
// Ports tried in the search's range before the system is asked for any free port.
const int kPortTries = 32;

// The keys of one address set of an answer: the wired one, or the Wi-Fi one of a camera
// that has no wired address.
struct AddressKeys {
    const char *ip;
    const char *mask;
    const char *gateway;
    const char *mac;
};
const AddressKeys kWiredKeys = {"Device-IP:", "Device-SubMask:", "Device-GateWay:", "Device-Mac:"};
const AddressKeys kWifiKeys = {"Device-WIFI-IP:", "Device-WIFI-SubMask:", "Device-WIFI-GateWay:", "Device-WIFI-Mac:"};

// Binds sock to any address on a port of 2021 to 3021. Address reuse stays off on the
// receive socket: with it on, a second search (or a second program) could bind the same
// port and silently take the answers meant for this one.
int bind_local_port(int sock, int *port) {
    for (int i = 0; i <= kPortTries; ++i) {
        int p = i < kPortTries ? rand() % 1001 + 2021 : 0;
        VS_LOG_UI_TRACE("bind ip [%d]", p);
        sockaddr_in addr;
        memset(&addr, 0, sizeof addr);
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(p));
        addr.sin_addr.s_addr = htonl(INADDR_ANY);
        if (bind(sock, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0)
            return socket_get_local_port(sock, port);
        if (errno != EADDRINUSE)
            break;
    }
    VS_LOG_ERR("bind error:%d\n", errno);
    return -1;
}

int _ipc_search_sock_recv_init(int *port) {
    int sock = socket_create(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        VS_LOG_ERR("socket_create error!\n");
        return -1;
    }
    if (bind_local_port(sock, port) != 0) {
        socket_close(sock);
        return -1;
    }
    socket_set_recvbuf_size(sock, kRecvBuffer);
    return sock;
}

int _ipc_search_sock_multicast_init() {
    int sock = socket_create(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0) {
        VS_LOG_ERR("socket_create error!\n");
        return -1;
    }
    if (socket_set_reuse_addr(sock, 1) != 0) {
        VS_LOG_ERR("socket_set_reuse_addr error!\n");
        socket_close(sock);
        return -1;
    }
    return sock;
}

int _ipc_search_sock_broadcast_init() {
    int sock = _ipc_search_sock_multicast_init();
    if (sock >= 0 && socket_set_broadcast(sock, 1) != 0) {
        VS_LOG_ERR("socket_set_broadcast error!\n");
        socket_close(sock);
        return -1;
    }
    return sock;
}

void ipc_dev_search_send_adapter(const tNetInfo *info, void *user) {
    tIPCDevSearchMng *search = static_cast<tIPCDevSearchMng *>(user);
    if (!info || !info->sIp || !info->sMask || !info->sMac)
        return;
    if (socket_set_ip_multicast_if(search->sockMulticast, info->sIp) != 0) {
        VS_LOG_ERR("socket_set_ip_multicast_if error!\n");
        return;
    }
    char request[128];
    int len = snprintf(request, sizeof request, "SEARCH *HDS/1.0 LOCALIP=%s#LOCALPORT=%d#LOCALMAC=%s#", info->sIp,
                       search->localPort, info->sMac);
    if (len < 0 || len >= static_cast<int>(sizeof request)) {
        VS_LOG_ERR("search request too long for %s\n", info->sIp);
        return;
    }
    if (socket_sendto(search->sockMulticast, request, len, IPC_SEARCH_GROUP, IPC_SEARCH_PORT) != len) {
        VS_LOG_ERR("socket_sendto MULTICAST error!\n");
        return;
    }
    VS_LOG_UI_TRACE("netinfo->sIp = %s, sMask = %s ", info->sIp, info->sMask);

    // The limited broadcast leaves through the interface that owns the bound source
    // address, so every adapter's copy goes out on its own network. One socket per adapter,
    // because a socket binds only once.
    int sock = _ipc_search_sock_broadcast_init();
    if (sock < 0) {
        VS_LOG_ERR("_ipc_search_sock_broadcast_init error!\n");
        return;
    }
    if (socket_bind_ip(sock, IPC_SEARCH_PORT, info->sIp) == 0) {
        if (socket_sendto(sock, request, len, kBroadcast, IPC_SEARCH_PORT) != len)
            VS_LOG_ERR("socket_sendto BROADCAST error!\n");
    }
    socket_close(sock);
}

void ipc_dev_search_send_pass(void *user) {
    tIPCDevSearchMng *search = static_cast<tIPCDevSearchMng *>(user);
    search->sockMulticast = _ipc_search_sock_multicast_init();
    if (search->sockMulticast < 0) {
        VS_LOG_ERR("_ipc_search_sock_multicast_init error!\n");
        return;
    }
    // The broadcasts go out through sockets of their own, one per adapter (see above).
    socket_enum_adapters(ipc_dev_search_send_adapter, search);
    socket_close(search->sockMulticast);
    search->sockMulticast = -1;
}

void ipc_dev_search_handle_answer(tIPCDevSearchMng *search, const char *text, int len) {
    if (len <= 10 || !strstr(text, "SEARCH"))
        return;
    tSearchResult result;
    memset(&result, 0, sizeof result);
    result.searchType = SEARCH_TYPE_IPC;
    result.ipc.nDevKind = ipc_dev_search_device_kind(text);
    if (ipc_dev_search_parse_reply(text, &result) == 0 && search->callback.fnResult)
        vex::CallOut("a camera search's fnResult", search, search->callback.fnResult, &result, search->callback.user);
    VS_LOG_UI_TRACE("ackBuf [%s]", text);
}

// Reader callback: takes every answer waiting on the socket (up to kDrainMax), so a
// burst from a whole site is read without a wake-up per datagram.
void ipc_dev_search_on_reply(int sock, int events, void *user) {
    tIPCDevSearchMng *search = static_cast<tIPCDevSearchMng *>(user);
    char *buf = search->buffer.data();
    for (int i = 0; i < kDrainMax; ++i) {
        ssize_t n = recv(sock, buf, kBufferSize - 1, MSG_DONTWAIT);
        if (n < 0)
            return;
        buf[n] = '\0';
        ipc_dev_search_handle_answer(search, buf, static_cast<int>(n));
    }
}

void ipc_dev_search_stop(void *user) {
    tIPCDevSearchMng *search = static_cast<tIPCDevSearchMng *>(user);
    if (search->reader) {
        vs_delete_reader(search->reader);
        search->reader = nullptr;
    }
    if (search->sockRecv >= 0) {
        socket_close(search->sockRecv);
        search->sockRecv = -1;
    }
}

// false (the search kept) when its thread did not end.
bool destroy(tIPCDevSearchMng *search) {
    if (search->scheduler) {
        vs_run_function(search->scheduler, ipc_dev_search_stop, search, 1);
        if (vs_delete_scheduler(search->scheduler) == -1) {
            VS_LOG_ERR("ipc search %p kept: its thread did not end\n", static_cast<void *>(search));
            return false;
        }
    } else if (search->sockRecv >= 0) {
        socket_close(search->sockRecv);
    }
    delete search;
    return true;
}

}  // namespace

int ipc_dev_search_device_kind(const char *text) {
    char product[32] = {0};
    if (text && get_field(text, "Device-Product:", product) == 0 && strncmp(product, "zfr", 3) == 0)
        return DEV_TYPE_IPC_ZFR;
    return DEV_TYPE_IPC;
}

int ipc_dev_search_parse_reply(const char *text, tSearchResult *result) {
    if (!text || !result)
        return -1;
    if (!strstr(text, "SEARCH")) {
        VS_LOG_ERR("ackBuf check error! ackBuf:%s\n", text);
        return -1;
    }
    tIpcSearchFields &r = result->ipc;
    get_field(text, "Device-Name:", r.sName);
    get_field(text, "Device-DevType:", r.sDevType);
    get_field(text, "Device-ID:", r.sDevId);
    get_field(text, "Device-VerServer:", r.sVerServer);
    get_int(text, "Device-RtspPort:", &r.nRtspPort);
    get_int(text, "Device-NetType:", &r.nNetType);

    char wired[64] = {0};
    char wifi[64] = {0};
    bool has_wired = get_field(text, kWiredKeys.ip, wired) == 0;
    bool has_wifi = get_field(text, kWifiKeys.ip, wifi) == 0;
    if (!has_wired && !has_wifi) {
        VS_LOG_ERR("Device-IP check error! maybe is wifi ipc.\n");
        return -1;
    }
    const AddressKeys &keys = has_wired ? kWiredKeys : kWifiKeys;
    memcpy(r.sIp, has_wired ? wired : wifi, sizeof r.sIp);
    get_field(text, keys.mask, r.sMask);
    get_field(text, keys.gateway, r.sGateWay);
    get_field(text, keys.mac, r.sMac);
    if (has_wifi)
        memcpy(r.sWifiIp, wifi, sizeof r.sWifiIp);

    if (!search_answer::check_addresses({{keys.ip, r.sIp, false},
                                         {keys.mask, r.sMask, true},
                                         {keys.gateway, r.sGateWay, true},
                                         {kWifiKeys.ip, r.sWifiIp, true}}))
        return -1;
    return 0;
}

tIPCDevSearchMng *ipc_dev_search_create(const tSearchCallback *callback) {
    if (!callback) {
        VS_LOG_ERR("ipc_dev_search_create param error!\n");
        return nullptr;
    }
    tIPCDevSearchMng *search = new (std::nothrow) tIPCDevSearchMng;
    if (!search) {
        VS_LOG_ERR("malloc [tIPCDevSearchMng] error!\n");
        return nullptr;
    }
    search->callback = *callback;
    search->buffer.resize(kBufferSize);
    search->sockRecv = _ipc_search_sock_recv_init(&search->localPort);
    if (search->sockRecv < 0) {
        VS_LOG_ERR("_ipc_search_sock_recv_init error!\n");
        destroy(search);
        return nullptr;
    }
    search->scheduler = vs_create_scheduler("IPCSearchScher");
    if (!search->scheduler) {
        VS_LOG_ERR("vs_create_scheduler [IPCSearchScher] error!\n");
        destroy(search);
        return nullptr;
    }
    search->reader = vs_create_reader(search->scheduler, search->sockRecv, 1, ipc_dev_search_on_reply, search);
    VS_LOG_DBG("sockRecv %d,\n", search->sockRecv);
    if (!search->reader) {
        VS_LOG_ERR("vs_create_reader error!\n");
        destroy(search);
        return nullptr;
    }
    return search;
}

int ipc_dev_search_start(tIPCDevSearchMng *search) {
    if (!search) {
        VS_LOG_ERR("ipc_dev_search_start param error!\n");
        return -1;
    }
    vs_run_function(search->scheduler, ipc_dev_search_send_pass, search, 1);
    return 0;
}

int ipc_dev_search_delete(tIPCDevSearchMng *search) {
    if (!search) {
        VS_LOG_ERR("ipc_dev_search_delete param error!\n");
        return -1;
    }
    // From the result callback the search thread would have to end itself: refused, the
    // search keeps running.
    if (vs_scheduler_is_self(search->scheduler)) {
        VS_LOG_ERR("ipc_dev_search_delete from its own thread refused!\n");
        return -1;
    }
    return destroy(search) ? 0 : -1;
}

int ipc_dev_search_local_port(const tIPCDevSearchMng *search) { return search ? search->localPort : -1; }
