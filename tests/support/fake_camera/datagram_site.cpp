/*
 * Lets several fake devices share one UDP socket served by a single background thread. start()
 * opens the socket on that thread and waits for the outcome of setup(); run() then turns each
 * packet into a Datagram, passes it to the handler and stores it for waiting tests. Answers leave
 * through send_from() on the same socket, with the source address chosen per message. The address
 * maps are filled by setup() and only read elsewhere, while the received list, counters and
 * startup result are guarded by one mutex. DeviceSite adds the mapping from device indexes to
 * addresses and interfaces.
 */
#include "datagram_site.h"

#include "netns.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace vs::test {
namespace {

std::string ip_text(const in_addr& a) {
    char buf[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, buf, sizeof buf);
    return buf;
}

// A one-buffer message with its peer address and room for control data.
msghdr one_buffer_msg(sockaddr_in* peer, iovec* iov, char* control, size_t control_len) {
    // The header only points at the caller's objects, so they must outlive its use. recvmsg
    // overwrites both length fields with the sizes it filled in, which is why run() builds a new
    // header for each datagram.
    msghdr msg{};
    msg.msg_name = peer;
    msg.msg_namelen = sizeof *peer;
    msg.msg_iov = iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = control_len;
    return msg;
}

}  // namespace

DatagramSite::DatagramSite(uint16_t port, std::vector<std::string> groups, Handler handler)
    : port_(port), groups_(std::move(groups)), handler_(std::move(handler)) {}

DatagramSite::~DatagramSite() { stop(); }

void DatagramSite::start(const NetNamespace* ns) {
    if (thread_.joinable())
        return;
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe2 failed");
    // Linux keeps the network namespace per thread, and a socket stays in the one it was created
    // in, so the scope is entered on the new thread and lives until this lambda returns.
    thread_ = std::thread([this, ns] {
        std::unique_ptr<NetNamespace::Scope> scope;
        try {
            if (ns)
                scope = std::make_unique<NetNamespace::Scope>(*ns);
            setup();
        } catch (const std::exception& e) {
            // An exception leaving a thread function would terminate the process, so its text is
            // handed over in setup_error_ and start() throws it again on the caller's thread.
            std::lock_guard<std::mutex> lock(mutex_);
            setup_error_ = e.what();
            ready_ = true;
            cond_.notify_all();
            return;
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready_ = true;
            cond_.notify_all();
        }
        run();
    });
    std::unique_lock<std::mutex> lock(mutex_);
    cond_.wait(lock, [this] { return ready_; });
    if (!setup_error_.empty()) {
        lock.unlock();
        // Joins the finished thread and closes what setup() had opened before it threw, such as a
        // socket whose bind failed.
        stop();
        throw std::runtime_error(setup_error_);
    }
}

void DatagramSite::setup() {
    // Interfaces and addresses of the namespace, for the group joins and for telling on
    // which interface each fake device lives.
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        throw std::runtime_error("getifaddrs failed");
    for (ifaddrs* it = list; it; it = it->ifa_next) {
        // An interface can appear with no address at all, and appears once per address otherwise,
        // so several addresses may map to the same index.
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET)
            continue;
        int index = static_cast<int>(if_nametoindex(it->ifa_name));
        address_ifindex_[ip_text(reinterpret_cast<sockaddr_in*>(it->ifa_addr)->sin_addr)] = index;
        // Loopback addresses are known by index but get no name, so no group is joined there and
        // datagrams arriving on loopback keep an empty ifname.
        if (!(it->ifa_flags & IFF_LOOPBACK))
            ifnames_[index] = it->ifa_name;
    }
    freeifaddrs(list);

    sock_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (sock_ < 0)
        throw std::runtime_error("socket failed");
    int on = 1;
    setsockopt(sock_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(sock_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // Makes the kernel attach the destination address and arrival interface to each datagram.
    // Without it dst_ip and ifindex would stay unset and hears() could not tell the devices apart.
    setsockopt(sock_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // A whole site's requests can arrive in one burst.
    int bytes = 8 << 20;
    // The FORCE options may exceed the system's buffer limit but need CAP_NET_ADMIN; without it
    // the plain option is used, which the limit caps. The request is 8 << 20 = 8388608 bytes.
    if (setsockopt(sock_, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(sock_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    if (setsockopt(sock_, SOL_SOCKET, SO_SNDBUFFORCE, &bytes, sizeof bytes) != 0)
        setsockopt(sock_, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port_);
    // A socket bound to one unicast address would not receive broadcasts or group traffic, hence
    // the wildcard.
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    if (bind(sock_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        throw std::runtime_error("bind to port " + std::to_string(port_) + " failed: " + strerror(errno));
    for (const auto& group : groups_) {
        // Membership is held per interface, so two groups on three interfaces take six joins.
        for (const auto& [index, name] : ifnames_) {
            ip_mreqn req{};
            inet_pton(AF_INET, group.c_str(), &req.imr_multiaddr);
            req.imr_ifindex = index;
            if (setsockopt(sock_, IPPROTO_IP, IP_ADD_MEMBERSHIP, &req, sizeof req) != 0)
                throw std::runtime_error("joining " + group + " on " + name + " failed");
        }
    }
}

// A second call finds no joinable thread and descriptors of -1, and does nothing. The handler must
// not call this, because the site's thread cannot join itself.
void DatagramSite::stop() {
    if (thread_.joinable()) {
        char c = 0;
        (void)!write(wake_[1], &c, 1);
        // The join comes before the closes because run() uses these descriptors until it returns.
        thread_.join();
    }
    for (int* fd : {&sock_, &wake_[0], &wake_[1]}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

void DatagramSite::run() {
    // Larger than the biggest UDP payload over IPv4 (65507 bytes), so no datagram is cut short.
    std::vector<char> buf(65536);
    for (;;) {
        pollfd fds[2] = {{sock_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The wake byte is never read, since it ends the loop. It is checked before the socket, so
        // stopping does not wait for queued datagrams.
        if (fds[1].revents)
            return;
        // Drains the socket until recvmsg has nothing more to give, then goes back to poll. A
        // length of 0 is a valid empty datagram and is handled like the others.
        for (;;) {
            sockaddr_in from{};
            iovec iov{buf.data(), buf.size()};
            alignas(cmsghdr) char control[256];
            msghdr msg = one_buffer_msg(&from, &iov, control, sizeof control);
            ssize_t n = recvmsg(sock_, &msg, MSG_DONTWAIT);
            if (n < 0)
                break;
            Datagram d;
            d.bytes.assign(buf.data(), static_cast<size_t>(n));
            d.src_ip = ip_text(from.sin_addr);
            d.src_port = ntohs(from.sin_port);
            d.dst_port = port_;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info;
                    memcpy(&info, CMSG_DATA(c), sizeof info);
                    // ipi_addr is the destination from the packet header, so a group or broadcast
                    // address is kept as sent.
                    d.dst_ip = ip_text(info.ipi_addr);
                    d.ifindex = info.ipi_ifindex;
                    auto name = ifnames_.find(d.ifindex);
                    if (name != ifnames_.end())
                        d.ifname = name->second;
                }
            }
            // Recorded once handled, so a test that waited for a datagram also sees what
            // the site did with it.
            if (handler_)
                handler_(d);
            // Taken only after the handler has returned: the handler may call send_from(), which
            // locks the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(std::move(d));
            cond_.notify_all();
        }
    }
}

bool DatagramSite::send_from(const std::string& src_ip, const std::string& dst_ip, uint16_t dst_port,
                             const std::string& bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(dst_port);
    if (inet_pton(AF_INET, dst_ip.c_str(), &to.sin_addr) != 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++send_failures_;
        return false;
    }
    // On sending, ipi_spec_dst selects the source address. The interface index stays 0, which
    // leaves the choice of interface to routing.
    in_pktinfo info{};
    inet_pton(AF_INET, src_ip.c_str(), &info.ipi_spec_dst);
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec iov{const_cast<char*>(bytes.data()), bytes.size()};
    msghdr msg = one_buffer_msg(&to, &iov, control, sizeof control);
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = IPPROTO_IP;
    c->cmsg_type = IP_PKTINFO;
    // CMSG_LEN leaves out the trailing padding that CMSG_SPACE reserves: on a 64-bit system the
    // 12-byte in_pktinfo gives 28 and 32.
    c->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    memcpy(CMSG_DATA(c), &info, sizeof info);
    bool ok = sendmsg(sock_, &msg, 0) == static_cast<ssize_t>(bytes.size());
    std::lock_guard<std::mutex> lock(mutex_);
    ++(ok ? answers_ : send_failures_);
    return ok;
}

// Zero can mean "not found" because real interface indexes start at 1.
int DatagramSite::ifindex_of(const std::string& ip) const {
    auto it = address_ifindex_.find(ip);
    return it == address_ifindex_.end() ? 0 : it->second;
}

std::vector<Datagram> DatagramSite::received() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// wait_received() compares with the current list size, so after this call its count starts from
// zero again.
void DatagramSite::clear_received() {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.clear();
}

bool DatagramSite::wait_received(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return cond_.wait_for(lock, timeout, [&] { return received_.size() >= n; });
}

size_t DatagramSite::answers_sent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return answers_;
}

size_t DatagramSite::send_failures() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return send_failures_;
}

DeviceSite::DeviceSite(uint16_t port, const std::string& group)
    : site_(port, {group}, [this](const Datagram& d) { on_datagram(d); }) {}

// Members are destroyed in reverse order, so commands_ and its mutex would go before site_.
// Stopping here ends the thread while they still exist.
DeviceSite::~DeviceSite() { stop(); }

void DeviceSite::start_devices(const NetNamespace* ns, const std::vector<std::string>& ips) {
    // Must come first: ifindex_of() answers from the map that setup() fills.
    site_.start(ns);
    ips_ = ips;
    ifindex_.clear();
    for (const auto& ip : ips_)
        ifindex_.push_back(site_.ifindex_of(ip));
}

bool DeviceSite::hears(size_t index, const Datagram& d) const {
    if (index >= ips_.size())
        return false;
    if (d.dst_ip == ips_[index])
        return true;
    // A group or broadcast destination (no unicast address of the site) reaches every
    // device on the arrival interface.
    return ifindex_[index] == d.ifindex && site_.ifindex_of(d.dst_ip) == 0;
}

void DeviceSite::record(const std::string& id, const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    commands_[id].push_back(text);
}

std::vector<std::string> DeviceSite::recorded(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = commands_.find(id);
    return it == commands_.end() ? std::vector<std::string>{} : it->second;
}

// A replaced line keeps its position. Keys are compared whole, including the colon, because
// render() puts no separator between key and value.
void AnswerLines::set(const std::string& key, const std::string& value) {
    for (auto& line : lines) {
        if (line.first == key) {
            line.second = value;
            return;
        }
    }
    lines.emplace_back(key, value);
}

void AnswerLines::erase(const std::string& key) {
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (it->first == key) {
            lines.erase(it);
            return;
        }
    }
}

std::string AnswerLines::render(const std::string& first_line) const {
    std::string text = first_line + "\r\n";
    for (const auto& [key, value] : lines)
        text += key + value + "\r\n";
    return text;
}

std::string gateway_of(const std::string& ip) {
    unsigned a = 0, b = 0, c = 0;
    sscanf(ip.c_str(), "%u.%u.%u", &a, &b, &c);
    char gw[32];
    snprintf(gw, sizeof gw, "%u.%u.%u.1", a, b, c);
    return gw;
}

void send_datagrams(const NetNamespace& ns, const std::string& ip, uint16_t port,
                    const std::vector<std::string>& datagrams) {
    ns.run([&] {
        // The socket is never bound, so the kernel picks its port at the first send and all the
        // datagrams share it.
        int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            throw std::runtime_error("socket failed");
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        inet_pton(AF_INET, ip.c_str(), &to.sin_addr);
        for (const auto& d : datagrams)
            sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        close(s);
    });
}

void add_addresses(const NetNamespace& ns, const std::string& ifname, const std::vector<std::string>& cidrs) {
    char path[] = "/tmp/vs-addr-batch-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    std::string text;
    for (const auto& cidr : cidrs)
        text += "addr add " + cidr + " brd + dev " + ifname + "\n";
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    int rc = written ? std::system(("ip -n " + ns.name() + " -batch " + path).c_str()) : -1;
    // Removed before the result is checked, so the temporary file is also gone when the function
    // throws.
    unlink(path);
    if (rc != 0)
        throw std::runtime_error("adding addresses to " + ifname + " failed");
}

}  // namespace vs::test
