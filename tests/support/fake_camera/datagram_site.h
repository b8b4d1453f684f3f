// The UDP side of a fake site: one wildcard socket on a well-known port that hears
// broadcasts, multicast groups and unicasts on every interface of its namespace, tells
// them apart by their destination address and arrival interface, records every datagram,
// and sends answers from any address of the namespace. The fake camera and the fake NVR
// put their own protocol on top of it, so one object can play a whole site of devices.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vs::test {

class NetNamespace;

// One received datagram, as the site saw it.
struct Datagram {
    std::string bytes;
    std::string src_ip;
    uint16_t src_port = 0;
    std::string dst_ip;  // header destination: a group, a broadcast or a unicast address
    uint16_t dst_port = 0;
    std::string ifname;  // arrival interface
    int ifindex = 0;
};

class DatagramSite {
public:
    using Handler = std::function<void(const Datagram&)>;

    // port: the well-known port to listen on; groups: multicast groups joined on every
    // interface; handler: runs on the site's thread for every datagram, after recording.
    DatagramSite(uint16_t port, std::vector<std::string> groups, Handler handler);
    ~DatagramSite();
    DatagramSite(const DatagramSite&) = delete;
    DatagramSite& operator=(const DatagramSite&) = delete;

    // Opens the socket inside ns (or the caller's namespace when null) and starts
    // listening; throws std::runtime_error when the socket cannot be set up.
    void start(const NetNamespace* ns);
    void stop();

    // Sends bytes from src_ip (an address of the namespace) and the site's port; returns
    // false when the system refused. Callable from the handler.
    bool send_from(const std::string& src_ip, const std::string& dst_ip, uint16_t dst_port,
                   const std::string& bytes);

    // Interface index holding an address of the namespace, 0 when none does.
    int ifindex_of(const std::string& ip) const;

    std::vector<Datagram> received() const;
    void clear_received();
    // Waits until at least n datagrams were received; false on time-out.
    bool wait_received(size_t n, std::chrono::milliseconds timeout) const;
    size_t answers_sent() const;
    size_t send_failures() const;

private:
    void run();
    void setup();

    uint16_t port_;
    std::vector<std::string> groups_;
    Handler handler_;
    int sock_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::map<std::string, int> address_ifindex_;
    std::map<int, std::string> ifnames_;

    mutable std::mutex mutex_;
    mutable std::condition_variable cond_;
    std::vector<Datagram> received_;
    size_t answers_ = 0;
    size_t send_failures_ = 0;
    bool ready_ = false;
    std::string setup_error_;
};

// Adds many addresses at once ("ip -batch"): each entry is "a.b.c.d/len", given a
// broadcast address so directed broadcasts reach the namespace.
void add_addresses(const NetNamespace& ns, const std::string& ifname,
                   const std::vector<std::string>& cidrs);

}  // namespace vs::test
