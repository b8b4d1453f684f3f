/*
 * Plays many NVRs through one site object. Each NVR is stored with its key lines and address, and
 * on_datagram sorts what arrives: a search is answered by the NVRs that hear it, and a text
 * command is recorded under the ID it names. hears() takes an index into nvrs_, so the list must
 * be complete before start.
 */
#include "search_face.h"

#include <cstdio>

namespace vs::test {

FakeNvr FakeNvr::standard(const std::string& id, const std::string& ip, const std::string& mask) {
    FakeNvr nvr;
    nvr.id = id;
    nvr.ip = ip;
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
        {"NVR-IP0:", ip + "," + mask + "," + gateway_of(ip) + ",00-1A-2B-3C-4D-5E"},
    };
    return nvr;
}

std::string FakeNvr::search_answer() const {
    return answer("NVR/1.0 200 OK");
}

NvrSite::NvrSite() : DeviceSite(kPort, kGroup) {}

NvrSite::~NvrSite() { stop(); }

void NvrSite::add(FakeNvr nvr) { nvrs_.push_back(std::move(nvr)); }

void NvrSite::start(const NetNamespace* ns) {
    start_devices(ns, nvrs_);
}

void NvrSite::on_datagram(const Datagram& d) {
    if (d.bytes == "SEARCH *NVR/") {
        for (size_t i = 0; i < nvrs_.size(); ++i) {
            if (hears(i, d))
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
    // In "METHOD ID=ab#CMD=x#" the head is 10 characters and the first # is at 12, so the ID is
    // the 2 characters from 10. The whole datagram is recorded.
    std::string id = d.bytes.substr(head.size(), end - head.size());
    for (size_t i = 0; i < nvrs_.size(); ++i) {
        if (nvrs_[i].id == id && hears(i, d))
            record(id, d.bytes);
    }
}

}  // namespace vs::test
