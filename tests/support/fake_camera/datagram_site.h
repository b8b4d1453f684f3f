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

#include "event_limit.h"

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

// The key lines of a fake device's answer ("Key:" value "\r\n"), in order, so a test
// can change, drop or add single keys.
struct AnswerLines {
    std::vector<std::pair<std::string, std::string>> lines;
    // When not empty, sent verbatim as the answer instead of the lines.
    std::string raw_answer;

    void set(const std::string& key, const std::string& value);  // replaces or appends
    void erase(const std::string& key);
    // first_line and "\r\n", then every key line.
    std::string render(const std::string& first_line) const;
    // The answer a device sends: raw_answer, or else the rendered lines.
    std::string answer(const std::string& first_line) const {
        return raw_answer.empty() ? render(first_line) : raw_answer;
    }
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
    // Waits until at least n datagrams were received and handled; false on time-out.
    bool wait_received(size_t n, std::chrono::milliseconds timeout = vs::test::kEventLimit) const;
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

// What the fake camera and NVR sites share: one DatagramSite, the devices' addresses (a
// device hears groups and broadcasts on its own interface, and unicasts to its address),
// and per-ID records of the commands each device was sent. A derived site calls stop() in
// its destructor, so no datagram reaches a half-destroyed object.
class DeviceSite {
public:
    DeviceSite(uint16_t port, const std::string& group);
    virtual ~DeviceSite();
    DeviceSite(const DeviceSite&) = delete;
    DeviceSite& operator=(const DeviceSite&) = delete;

    void stop() { site_.stop(); }
    DatagramSite& udp() { return site_; }
    std::vector<Datagram> received() const { return site_.received(); }
    bool wait_received(size_t n, std::chrono::milliseconds t = vs::test::kEventLimit) const
    {
        return site_.wait_received(n, t);
    }
    size_t answers_sent() const { return site_.answers_sent(); }

protected:
    virtual void on_datagram(const Datagram& d) = 0;
    // Starts listening inside ns (the caller's namespace when null); ips are the devices'
    // addresses, in the order of their indexes.
    void start_devices(const NetNamespace* ns, const std::vector<std::string>& ips);
    template <class Device>
    void start_devices(const NetNamespace* ns, const std::vector<Device>& devices) {
        std::vector<std::string> ips;
        for (const auto& d : devices)
            ips.push_back(d.ip);
        start_devices(ns, ips);
    }
    bool hears(size_t index, const Datagram& d) const;
    void record(const std::string& id, const std::string& text);
    std::vector<std::string> recorded(const std::string& id) const;

    DatagramSite site_;

private:
    std::vector<std::string> ips_;
    std::vector<int> ifindex_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> commands_;
};

// The usual gateway of a device at ip: "a.b.c.1".
std::string gateway_of(const std::string& ip);

// Adds many addresses at once ("ip -batch"): each entry is "a.b.c.d/len", given a
// broadcast address so directed broadcasts reach the namespace.
void add_addresses(const NetNamespace& ns, const std::string& ifname,
                   const std::vector<std::string>& cidrs);

// Sends each datagram from an ephemeral port inside ns to ip:port (a stranger on the LAN).
void send_datagrams(const NetNamespace& ns, const std::string& ip, uint16_t port,
                    const std::vector<std::string>& datagrams);

}  // namespace vs::test
