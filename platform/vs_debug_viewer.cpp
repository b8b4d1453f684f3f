// Debug viewer hand-over over Unix datagram sockets in a private folder of the user's.
// The folder and the viewer last found are cached; when sending to that viewer fails (it
// went away) the folder is checked again and the names are looked up again in order, as
// a window would be searched by its title.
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

#include "vs_private_dir.h"

namespace {

const char kDefaultScope[] = "vs-debug-viewer/";
const char *const kNames[] = {VS_DEBUG_VIEWER_NAME, VS_DEBUG_VIEWER_NAME_OTHER};

std::mutex g_scope_mutex;  // guards the scope and the prefix
std::string g_scope;
bool g_scope_set = false;
// "<runtime folder>/<scope>" as last checked; "" while there is no private folder.
std::string g_prefix;

std::atomic<int> g_fd{-1};
std::atomic<int> g_cached{-1};  // index into kNames of the viewer last found, or -1
// While no viewer runs, looking for one on every line would cost each log call a folder
// check and two failed sends; the search is repeated at most once a second instead.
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

// A scope names a folder inside the runtime folder: one that starts at the root or goes
// up out of it would put the endpoints where other users may reach them.
bool stays_inside(const std::string &scope) {
    if (!scope.empty() && scope[0] == '/')
        return false;
    for (size_t start = 0;;) {
        const size_t slash = scope.find('/', start);
        if (scope.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") == 0)
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// "<runtime folder>/<scope>", or "" when the user has no private runtime folder (make:
// make the fallback folder when it is missing).
std::string endpoint_prefix(bool make) {
    const std::string scope = current_scope();
    if (!stays_inside(scope))
        return std::string();
    const PrivateDirChoice runtime = UserRuntimeDir(make);
    return runtime.ok() ? runtime.path + "/" + scope : std::string();
}

void refresh_prefix() {
    const std::string prefix = endpoint_prefix(false);
    std::lock_guard<std::mutex> lock(g_scope_mutex);
    g_prefix = prefix;
}

// False when there is no folder or the path does not fit a socket address.
bool make_address(const std::string &prefix, const char *name, struct sockaddr_un *addr, socklen_t *len) {
    const std::string full = prefix + name;
    if (prefix.empty() || full.size() >= sizeof addr->sun_path)
        return false;
    memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    memcpy(addr->sun_path, full.c_str(), full.size() + 1);
    *len = (socklen_t)(offsetof(struct sockaddr_un, sun_path) + full.size() + 1);
    return true;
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
    std::string prefix;
    {
        std::lock_guard<std::mutex> lock(g_scope_mutex);
        prefix = g_prefix;
    }
    struct sockaddr_un addr;
    socklen_t len;
    if (!make_address(prefix, kNames[which], &addr, &len))
        return false;
    ssize_t n;
    do {
        n = sendto(fd, text, size, MSG_NOSIGNAL, reinterpret_cast<struct sockaddr *>(&addr), len);
    } while (n < 0 && errno == EINTR);
    return n == (ssize_t)size;
}

// A socket file no viewer reads any more (its viewer ended) is removed; true when it was.
bool remove_stale(const struct sockaddr_un &addr, socklen_t len) {
    int probe = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool stale =
        connect(probe, reinterpret_cast<const struct sockaddr *>(&addr), len) != 0 && errno == ECONNREFUSED;
    close(probe);
    return stale && unlink(addr.sun_path) == 0;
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
    refresh_prefix();
    for (int which = 0; which < 2; ++which) {
        // A viewer that does not drain has just held this line for its time-out once.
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
    struct sockaddr_un addr;
    socklen_t len;
    if (!make_address(endpoint_prefix(true), name, &addr, &len))
        return -1;
    // The scope's folder is the user's alone, as the runtime folder holding it.
    const std::string path = addr.sun_path;
    if (MakePrivateDir(path.substr(0, path.rfind('/'))) != PrivateDirFault::NONE)
        return -1;
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const struct sockaddr *at = reinterpret_cast<const struct sockaddr *>(&addr);
    if (bind(fd, at, len) != 0 && !(errno == EADDRINUSE && remove_stale(addr, len) && bind(fd, at, len) == 0)) {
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
    g_prefix.clear();
    g_cached.store(-1);
    g_opened.fetch_add(1);
    g_absent_until_ms.store(0);
}
