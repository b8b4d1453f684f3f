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

struct FakeNvr : AnswerLines {
    std::string id;
    std::string ip;

    static FakeNvr standard(const std::string& id, const std::string& ip, const std::string& mask = "255.255.255.0");
    std::string search_answer() const;
};

class NvrSite : public DeviceSite {
public:
    static constexpr uint16_t kPort = 10000;
    static constexpr uint16_t kAnswerPort = 10001;
    static constexpr const char* kGroup = "236.236.236.236";

    NvrSite();
    ~NvrSite() override;

    void add(FakeNvr nvr);  // before start
    void start(const NetNamespace* ns);
    // Text commands addressed to the NVR with this ID, in order of arrival.
    std::vector<std::string> text_commands(const std::string& id) const { return recorded(id); }

private:
    void on_datagram(const Datagram& d) override;

    std::vector<FakeNvr> nvrs_;
};

}  // namespace vs::test
