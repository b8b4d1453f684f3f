// Devices' answers to the PTZ, events and analytics reads: a loopback server answers each
// request with the input (an HTTP response) and the operation the first byte picks reads
// it into its records, which must stay within their bounds.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

#include "onvif_analytics.h"
#include "onvif_events.h"
#include "onvif_ptz.h"

namespace {

// Accepts one connection per input, reads the request and writes the input back.
struct Server {
    int fd = -1;
    int port = 0;
    // Guards answer, which the fuzzing thread replaces for each input while the serving thread
    // copies it.
    std::mutex mu;
    std::string answer;
    // Port 0 in the zeroed address lets the kernel pick a free port, and getsockname reads back
    // which one. Listening starts before the thread does, so an early connection waits in the
    // backlog until accept runs.
    Server()
    {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        struct sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || listen(fd, 8) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            abort();
        port = ntohs(a.sin_port);
        // The detached thread keeps this pointer, so a Server has to outlive the call that creates
        // it.
        std::thread([this] { serve(); }).detach();
    }
    void serve()
    {
        for (;;) {
            int c = accept(fd, nullptr, nullptr);
            if (c < 0)
                continue;
            char buf[65536];
            std::string request;
            // Each wait lasts at most 1000 ms; a client that goes quiet or closes still gets the
            // answer.
            struct pollfd p {c, POLLIN, 0};
            // The request ends with its envelope; what the client sends is not checked.
            while (request.find("Envelope>") == std::string::npos && poll(&p, 1, 1000) == 1) {
                ssize_t n = recv(c, buf, sizeof(buf), 0);
                if (n <= 0)
                    break;
                request.append(buf, (size_t)n);
            }
            std::string out;
            {
                // Copying under the lock keeps the send outside it, so a slow client can't hold up
                // the next input.
                std::lock_guard<std::mutex> lk(mu);
                out = answer;
            }
            // MSG_NOSIGNAL turns a connection the client has already closed into an error return;
            // without it SIGPIPE would end the process.
            if (!out.empty() && send(c, out.data(), out.size(), MSG_NOSIGNAL) < 0) {
            }
            close(c);
        }
    }
};

// A device record with every service at the server and two loaded profiles.
tOnvifDev *device(int port)
{
    // Built once and shared by later inputs, so only the first call's port is used.
    static tOnvifDev dev;
    static bool made = false;
    if (made)
        return &dev;
    made = true;
    memset(&dev, 0, sizeof(dev));
    snprintf(dev.ip, sizeof(dev.ip), "127.0.0.1");
    dev.port = port;
    // The loop below writes through dev.capa, which the memset has just cleared, so this call must
    // stay between the two.
    onvif_dev_record_init(&dev);
    char addr[64];
    snprintf(addr, sizeof(addr), "http://127.0.0.1:%d/onvif/service", port);
    // service is a plain pointer here, so the size has to be named; sizeof would give the
    // pointer's size.
    for (char *service : {dev.capa->ptz, dev.capa->events, dev.capa->analytics})
        snprintf(service, ONVIF_ADDR_LEN, "%s", addr);
    dev.profile_tn = static_cast<tOnvifProfile *>(calloc(2, sizeof(tOnvifProfile)));
    dev.profileNum = 2;
    for (int i = 0; i < 2; ++i) {
        snprintf(dev.profile_tn[i].token, sizeof(dev.profile_tn[i].token), "profile_%d", i);
        snprintf(dev.profile_tn[i].ptzToken, sizeof(dev.profile_tn[i].ptzToken), "ptz_0");
        snprintf(dev.profile_tn[i].vacToken, sizeof(dev.profile_tn[i].vacToken), "vac_0");
    }
    return &dev;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Server server;
    if (size < 1 || size > 60000)
        return 0;
    {
        std::lock_guard<std::mutex> lk(server.mu);
        // The first byte only picks the operation. A one-byte input therefore leaves the answer
        // empty, and the server closes without replying.
        server.answer.assign(reinterpret_cast<const char *>(data) + 1, size - 1);
    }
    tOnvifDev *dev = device(server.port);
    static tOnvifPresetList presets;
    static tOnvifTourList tours;
    tHumanDetectCfg human;
    tMotionCfg motion;
    memset(&human, 0, sizeof(human));
    memset(&motion, 0, sizeof(motion));
    // A first byte of 7 gives 7 % 5 = 2, the event properties read.
    switch (data[0] % 5) {
    case 0:
        if (onvif_ptz_get_presets(dev, &presets, 0) == 0 && (presets.size < 0 || presets.size > MAX_PRESET_NUM))
            abort();
        break;
    case 1:
        if (onvif_ptz_get_preset_tours(dev, &tours, 0) == 0 &&
            (tours.count < 0 || tours.count > ONVIF_MAX_TOURS || tours.preset_tour[0].num > ONVIF_MAX_TOUR_SPOTS))
            abort();
        break;
    case 2: onvif_event_get_properties(dev, &human); break;
    case 3: onvif_analytics_get_modules(dev, &motion); break;
    case 4: onvif_analytics_get_rules(dev, &motion); break;
    }
    // Only case 2 passes human on; after the other cases the cells are still zero from the memset
    // and pass.
    for (const auto &row : human.grid.cell)
        for (int32_t cell : row)
            if (cell != 0 && cell != 1)
                abort();
    return 0;
}
