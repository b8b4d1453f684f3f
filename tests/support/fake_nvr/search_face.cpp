#include "search_face.h"

#include <cstdio>

namespace vs::test {

FakeNvr FakeNvr::standard(const std::string& id, const std::string& ip, const std::string& mask) {
    FakeNvr nvr;
    nvr.id = id;
    nvr.ip = ip;
    unsigned a = 0, b = 0, c = 0, d = 0;
    sscanf(ip.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    char gw[32];
    snprintf(gw, sizeof gw, "%u.%u.%u.1", a, b, c);
    nvr.lines = {
        {"NVR-ID:", id},
        {"NVR-Name:", "NVR-" + id},
        {"NVR-SoftVersion:", "V3.4.0 build 20240115"},
        {"NVR-HardwareVersion:", "HW-1.2"},
        {"NVR-cpu:", "HI3536"},
        {"NVR-Serial:", "SN" + id},
        {"NVR-P2P-ID:", "P2P" + id},
        {"NVR-Channels:", "16"},
        {"NVR-RTSPPort:", "554"},
        {"NVR-CMDPort:", "8000"},
        {"NVR-SystemTime:", "93784"},
        {"NVR-IP0:", ip + "," + mask + "," + gw + ",00-1A-2B-3C-4D-5E"},
    };
    return nvr;
}

void FakeNvr::set(const std::string& key, const std::string& value) {
    for (auto& line : lines) {
        if (line.first == key) {
            line.second = value;
            return;
        }
    }
    lines.emplace_back(key, value);
}

void FakeNvr::erase(const std::string& key) {
    for (auto it = lines.begin(); it != lines.end(); ++it) {
        if (it->first == key) {
            lines.erase(it);
            return;
        }
    }
}

std::string FakeNvr::search_answer() const {
    if (!raw_answer.empty())
        return raw_answer;
    std::string text = "NVR/1.0 200 OK\r\n";
    for (const auto& [key, value] : lines)
        text += key + value + "\r\n";
    return text;
}

NvrSite::NvrSite() : site_(kPort, {kGroup}, [this](const Datagram& d) { on_datagram(d); }) {}

NvrSite::~NvrSite() { stop(); }

void NvrSite::add(FakeNvr nvr) { nvrs_.push_back(std::move(nvr)); }

void NvrSite::start(const NetNamespace* ns) {
    site_.start(ns);
    nvr_ifindex_.clear();
    for (const auto& nvr : nvrs_)
        nvr_ifindex_.push_back(site_.ifindex_of(nvr.ip));
}

void NvrSite::stop() { site_.stop(); }

std::vector<std::string> NvrSite::text_commands(const std::string& id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = commands_.find(id);
    return it == commands_.end() ? std::vector<std::string>{} : it->second;
}

void NvrSite::on_datagram(const Datagram& d) {
    // A group or broadcast destination reaches every NVR on the arrival interface; a
    // unicast only its addressee.
    bool to_all = site_.ifindex_of(d.dst_ip) == 0;
    auto hears = [&](size_t i) { return d.dst_ip == nvrs_[i].ip || (to_all && nvr_ifindex_[i] == d.ifindex); };
    if (d.bytes == "SEARCH *NVR/") {
        for (size_t i = 0; i < nvrs_.size(); ++i) {
            if (hears(i))
                site_.send_from(nvrs_[i].ip, d.src_ip, kAnswerPort, nvrs_[i].search_answer());
        }
        return;
    }
    static const std::string head = "METHOD ID=";
    if (d.bytes.compare(0, head.size(), head) != 0)
        return;
    size_t end = d.bytes.find('#', head.size());
    if (end == std::string::npos)
        return;
    std::string id = d.bytes.substr(head.size(), end - head.size());
    for (size_t i = 0; i < nvrs_.size(); ++i) {
        if (nvrs_[i].id == id && hears(i)) {
            std::lock_guard<std::mutex> lock(mutex_);
            commands_[id].push_back(d.bytes);
        }
    }
}

}  // namespace vs::test
