// Debug viewer hand-over over Unix datagram sockets in the abstract namespace. The name
// last found is cached; when sending to it fails (the viewer went away) the names are
// looked up again in order, as a window would be searched by its title.
#include "vs_debug_viewer.h"

#include <errno.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

namespace {

const char kDefaultScope[] = "vs-debug-viewer/";
const char *const kNames[] = {VS_DEBUG_VIEWER_NAME, VS_DEBUG_VIEWER_NAME_OTHER};

std::mutex g_scope_mutex;
std::string g_scope;
bool g_scope_set = false;

std::atomic<int> g_fd{-1};
std::atomic<int> g_cached{-1};  // index into kNames of the viewer last found, or -1
// While no viewer runs, looking for one on every line would cost each log call a name
// lookup and two failed sends; the search is repeated at most once a second instead.
std::atomic<long long> g_absent_until_ms{0};
const long long kAbsentRecheckMs = 1000;
// Counts the viewers this process opened. A send that failed while one was being opened
// must not mark the viewers absent afterwards, or the new viewer would miss the next
// second of lines.
std::atomic<unsigned> g_opened{0};

long long monotonic_ms() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Marks the viewers absent after a send that found none, unless a viewer was opened since
// opened_before was read (before the send began).
void mark_absent(unsigned opened_before) {
    g_absent_until_ms.store(monotonic_ms() + kAbsentRecheckMs);
    if (g_opened.load() != opened_before)
        g_absent_until_ms.store(0);
}

std::string current_scope() {
    std::lock_guard<std::mutex> lock(g_scope_mutex);
    if (!g_scope_set) {
        const char *env = getenv("VS_DEBUG_VIEWER_SCOPE");
        g_scope = env ? env : kDefaultScope;
        g_scope_set = true;
    }
    return g_scope;
}

socklen_t make_address(const char *name, struct sockaddr_un *addr) {
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    std::string full = current_scope() + name;
    size_t room = sizeof addr->sun_path - 1;  // the leading zero marks the abstract namespace
    size_t n = full.size() < room ? full.size() : room;
    memcpy(addr->sun_path + 1, full.data(), n);
    return (socklen_t)(offsetof(struct sockaddr_un, sun_path) + 1 + n);
}

int sender_fd() {
    int fd = g_fd.load();
    if (fd >= 0)
        return fd;
    fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Logging threads include the stream and device threads: a viewer that does not drain
    // may hold one for 200 ms at most, after which the line is dropped.
    struct timeval tv = {0, 200 * 1000};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    int sndbuf = 256 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &sndbuf, sizeof sndbuf);
    int expected = -1;
    if (!g_fd.compare_exchange_strong(expected, fd)) {
        close(fd);
        return expected;
    }
    return fd;
}

bool send_to(int fd, int which, const char *text, size_t size) {
    struct sockaddr_un addr;
    socklen_t len = make_address(kNames[which], &addr);
    ssize_t n;
    do {
        n = sendto(fd, text, size, MSG_NOSIGNAL, reinterpret_cast<struct sockaddr *>(&addr), len);
    } while (n < 0 && errno == EINTR);
    return n == (ssize_t)size;
}

}  // namespace

extern "C" int vs_debug_viewer_listening(void) {
    return monotonic_ms() >= g_absent_until_ms.load(std::memory_order_relaxed);
}

extern "C" int vs_debug_viewer_send(const char *text, size_t size) {
    if (text == nullptr || size == 0)
        return -1;
    const unsigned opened_before = g_opened.load();
    int fd = sender_fd();
    if (fd < 0)
        return -1;
    int cached = g_cached.load(std::memory_order_relaxed);
    if (cached >= 0 && send_to(fd, cached, text, size))
        return 0;
    for (int which = 0; which < 2; ++which) {
        if (which == cached)
            continue;
        if (send_to(fd, which, text, size)) {
            g_cached.store(which, std::memory_order_relaxed);
            return 0;
        }
    }
    g_cached.store(-1, std::memory_order_relaxed);
    mark_absent(opened_before);
    return -1;
}

extern "C" int vs_debug_viewer_open(const char *name) {
    if (name == nullptr)
        return -1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct sockaddr_un addr;
    socklen_t len = make_address(name, &addr);
    if (bind(fd, reinterpret_cast<struct sockaddr *>(&addr), len) != 0) {
        close(fd);
        return -1;
    }
    int rcvbuf = 1024 * 1024;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    // A viewer of this process is seen by the very next line.
    g_opened.fetch_add(1);
    g_absent_until_ms.store(0);
    return fd;
}

extern "C" void vs_debug_viewer_set_scope(const char *scope) {
    std::lock_guard<std::mutex> lock(g_scope_mutex);
    g_scope = scope ? scope : kDefaultScope;
    g_scope_set = true;
    g_cached.store(-1);
    g_opened.fetch_add(1);
    g_absent_until_ms.store(0);
}
