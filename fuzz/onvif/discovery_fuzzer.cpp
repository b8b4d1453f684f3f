// WS-Discovery answers as they arrive on a probe socket: any datagram is read without
// fault, and a match handed on has zero-terminated fields and a port in range.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "onvif_discovery.h"

namespace {

struct Probe {
    struct soap *context;
    int sender;
    struct sockaddr_in to;
};

// One probe context on loopback (its probe goes nowhere: no device listens there) and a
// socket that plays the devices.
Probe &probe()
{
    static Probe p = [] {
        Probe q{};
        q.context = onvif_discovery_start("127.0.0.1", 9, 1);
        q.sender = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        socklen_t len = sizeof(q.to);
        getsockname(onvif_soap_get_socket(q.context), reinterpret_cast<sockaddr *>(&q.to), &len);
        q.to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return q;
    }();
    return p;
}

void check(const tOnvifProbeMatch *m, void *)
{
    if (strnlen(m->addr, sizeof(m->addr)) == sizeof(m->addr) || strnlen(m->uuid, sizeof(m->uuid)) == sizeof(m->uuid) ||
        strnlen(m->name, sizeof(m->name)) == sizeof(m->name) || m->port < 1 || m->port > 65535)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 65000)
        return 0;
    Probe &p = probe();
    if (sendto(p.sender, data, size, 0, reinterpret_cast<sockaddr *>(&p.to), sizeof(p.to)) != (ssize_t)size)
        return 0;
    onvif_discovery_read_matches(p.context, check, nullptr);
    return 0;
}
