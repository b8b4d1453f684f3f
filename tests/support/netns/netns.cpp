/*
 * Builds network namespaces with the ip tool, runs commands inside them and joins two of them by a
 * veth pair. A NetNamespace owns its named namespace from constructor to destructor, and a Scope
 * moves the calling thread into one for as long as it lives. Set-up steps throw when a command
 * fails, while clean-up ignores failures.
 */
#include "netns.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>

namespace vs::test {
namespace {

// Gives the command's exit code, or -1 when it could not be started or was ended by a signal.
int run_shell(const std::string& command) {
    int status = std::system(command.c_str());
    if (status == -1 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void must_shell(const std::string& command) {
    if (run_shell(command) != 0)
        throw std::runtime_error("command failed: " + command);
}

int open_or_throw(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path);
    return fd;
}

}  // namespace

bool netns_available(std::string* why) {
    // The static is worked out on the first call and kept for the process; an empty reason means
    // available.
    static const std::string reason = [] {
        if (geteuid() != 0)
            return std::string("not running as root");
        if (run_shell("ip netns list >/dev/null 2>&1") != 0)
            return std::string("`ip netns` does not work here");
        return std::string();
    }();
    // Written on success too, as an empty text.
    if (why)
        *why = reason;
    return reason.empty();
}

NetNamespace::NetNamespace(const std::string& tag) {
    // Unique across the parallel test processes of one run and across runs that died
    // without cleaning up (a stale name is removed first).
    static std::atomic<int> counter{0};
    // For tag "a" in process 1234, the first name is "vs-a-1234-0" and the next one ends in "-1".
    name_ = "vs-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    run_shell("ip netns del " + name_ + " 2>/dev/null");
    must_shell("ip netns add " + name_);
    // A new namespace starts with its loopback interface down.
    must("ip link set lo up");
}

NetNamespace::~NetNamespace() { run_shell("ip netns del " + name_ + " 2>/dev/null"); }

int NetNamespace::exec(const std::string& command) const {
    // The command is wrapped in single quotes, so it must not contain one itself; pipes and
    // variables are handled by the inner shell.
    return run_shell("ip netns exec " + name_ + " sh -c '" + command + "'");
}

void NetNamespace::must(const std::string& command) const {
    if (exec(command) != 0)
        throw std::runtime_error("command failed in " + name_ + ": " + command);
}

void NetNamespace::add_address(const std::string& ifname, const std::string& cidr) const {
    must("ip addr add " + cidr + " dev " + ifname);
}

void NetNamespace::add_route(const std::string& destination, const std::string& ifname) const {
    // replace also succeeds when the route already exists, where add would fail.
    must("ip route replace " + destination + " dev " + ifname);
}

// A network namespace is entered per thread, hence thread-self. The Scope must end on the thread
// that made it, and other threads stay where they are.
NetNamespace::Scope::Scope(const NetNamespace& ns) : saved_fd_(open_or_throw("/proc/thread-self/ns/net")) {
    int fd = open_or_throw("/var/run/netns/" + ns.name());
    int rc = setns(fd, CLONE_NEWNET);
    close(fd);
    if (rc != 0) {
        // A constructor that throws gets no destructor call, so the saved descriptor is closed by
        // hand.
        close(saved_fd_);
        throw std::runtime_error("setns into " + ns.name() + " failed");
    }
}

NetNamespace::Scope::~Scope() {
    // Sockets opened inside the scope stay in the namespace they were created in.
    setns(saved_fd_, CLONE_NEWNET);
    close(saved_fd_);
}

void veth_link(const NetNamespace& a, const std::string& ifa, const NetNamespace& b,
               const std::string& ifb) {
    // One command creates both ends, the peer directly in b, so neither has to be moved
    // afterwards.
    must_shell("ip -n " + a.name() + " link add " + ifa + " type veth peer name " + ifb + " netns " +
               b.name());
    a.must("ip link set " + ifa + " up");
    b.must("ip link set " + ifb + " up");
}

}  // namespace vs::test
