// WS-Discovery responders for tests, each with a thread of its own in the namespace of the
// thread that starts it.
//
// FakeDiscoveryResponder answers Probes sent to 239.255.255.250:3702 for its types (or for
// no type) with one ProbeMatch, after a random delay of up to maxDelayMs as devices do, to
// the address and port the probe came from. Several responders share the port in one
// namespace.
//
// WsddBridge makes Debian's wsdd (a responder for computers, which answers only multicast
// probes for "wsdp:Device") answer every probe: it asks wsdd with a probe of its own and
// sends wsdd's answer back to whoever probed, relating to the prober's probe, so a search
// sees a real non-camera responder.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vs::test {

struct FakeDiscoveryMatch {
    std::string uuid;  // endpoint reference is "urn:uuid:" + uuid
    std::string types = "dn:NetworkVideoTransmitter tds:Device";
    std::string scopes = "onvif://www.onvif.org/type/video_encoder onvif://www.onvif.org/name/FakeCam";
    std::string xaddrs;  // space-separated service addresses
    int maxDelayMs = 500;
    // Local addresses through which the group is joined (one per interface).
    std::vector<std::string> joinOn{"127.0.0.1"};
};

class FakeDiscoveryResponder {
public:
    explicit FakeDiscoveryResponder(FakeDiscoveryMatch match);
    ~FakeDiscoveryResponder();
    FakeDiscoveryResponder(const FakeDiscoveryResponder &) = delete;
    FakeDiscoveryResponder &operator=(const FakeDiscoveryResponder &) = delete;

    int probes_seen() const { return probes_.load(); }
    int answers_sent() const { return answers_.load(); }

private:
    void run();

    FakeDiscoveryMatch match_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<int> probes_{0}, answers_{0};
    std::thread thread_;
};

// Builds the answer text to one probe (its MessageID in relatesTo).
std::string discovery_probe_match(const FakeDiscoveryMatch &match, const std::string &relatesTo);
// The MessageID of a probe text; empty when it has none.
std::string discovery_message_id(const std::string &probe);

class WsddBridge {
public:
    // Starts wsdd on interface ifname (holding address wsddAddress) and the bridge on the
    // group joined through joinOn. Throws when wsdd cannot be started.
    WsddBridge(const std::string &ifname, const std::string &wsddAddress,
               const std::vector<std::string> &joinOn);
    ~WsddBridge();
    WsddBridge(const WsddBridge &) = delete;
    WsddBridge &operator=(const WsddBridge &) = delete;

    // Asks wsdd until it answers (up to timeoutMs); its answer text, or empty.
    std::string ask_wsdd(int timeoutMs) const;
    int answers_relayed() const { return relayed_.load(); }

private:
    void run();

    std::string wsddAddress_;
    int pid_ = -1;
    int fd_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<int> relayed_{0};
    std::thread thread_;
};

}  // namespace vs::test
