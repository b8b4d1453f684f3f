// The search face of the fake NVR: one object plays many NVRs, each with its own ID and
// address in one namespace. It listens on UDP 10000 for the limited broadcast, directed
// broadcasts, the group 236.236.236.236 and unicasts; every NVR that hears "SEARCH *NVR/"
// answers with its key lines from its own address to the requester's address, port 10001.
// Text commands ("METHOD ID=<id>#CMD=...#") are recorded per NVR ID.
#pragma once

#include "datagram_site.h"

#include <string>
#include <utility>
#include <vector>

namespace vs::test {

struct FakeNvr {
    std::string id;
    std::string ip;
    std::vector<std::pair<std::string, std::string>> lines;  // after the first line
    std::string raw_answer;  // when not empty, sent verbatim

    static FakeNvr standard(const std::string& id, const std::string& ip, const std::string& mask = "255.255.255.0");
    void set(const std::string& key, const std::string& value);
    void erase(const std::string& key);
    std::string search_answer() const;
};

class NvrSite {
public:
    static constexpr uint16_t kPort = 10000;
    static constexpr uint16_t kAnswerPort = 10001;
    static constexpr const char* kGroup = "236.236.236.236";

    NvrSite();
    ~NvrSite();

    void add(FakeNvr nvr);  // before start
    void start(const NetNamespace* ns);
    void stop();

    DatagramSite& udp() { return site_; }
    std::vector<Datagram> received() const { return site_.received(); }
    bool wait_received(size_t n, std::chrono::milliseconds t) const { return site_.wait_received(n, t); }
    size_t answers_sent() const { return site_.answers_sent(); }
    // Text commands addressed to the NVR with this ID, in order of arrival.
    std::vector<std::string> text_commands(const std::string& id) const;

private:
    void on_datagram(const Datagram& d);

    std::vector<FakeNvr> nvrs_;
    std::vector<int> nvr_ifindex_;
    mutable std::mutex mutex_;
    std::map<std::string, std::vector<std::string>> commands_;
    DatagramSite site_;
};

}  // namespace vs::test
