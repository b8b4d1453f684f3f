/*
 * Sorts each datagram by its opening bytes into a search or a command and lets the matching
 * cameras answer from their own addresses. A search is answered from the cameras' answer lines, to
 * the address named in its text; a command goes through a responder and back to the datagram's
 * sender. Cameras must be in place before start(), since the answering code walks the list without
 * a lock; answers_lock_ covers the answer lines alone.
 */
#include "udp_face.h"

#include <cstdlib>
#include <cstring>

namespace vs::test {
namespace {

const char kSearchHead[] = "SEARCH *HDS/1.0 ";
const char kVxpHead[] = "VXPMETHOD * HDS/1.0\r\nID=";

// The value after key up to the next '#', or false when either is missing.
bool field(const std::string& text, const std::string& key, std::string* out) {
    size_t at = text.find(key);
    if (at == std::string::npos)
        return false;
    at += key.size();
    size_t end = text.find('#', at);
    if (end == std::string::npos)
        return false;
    *out = text.substr(at, end - at);
    return true;
}

}  // namespace

FakeCamera FakeCamera::wired(const std::string& id, const std::string& ip, const std::string& mask) {
    FakeCamera cam;
    cam.id = id;
    cam.ip = ip;
    unsigned a = 0, b = 0, c = 0, d = 0;
    sscanf(ip.c_str(), "%u.%u.%u.%u", &a, &b, &c, &d);
    char mac[32];
    snprintf(mac, sizeof mac, "00-1A-2B-%02X-%02X-%02X", b & 0xFF, c & 0xFF, d & 0xFF);
    cam.lines = {
        {"Device-ID:", id},
        {"Device-Name:", "IPC-" + id},
        {"Device-DevType:", "IPC"},
        {"Device-VerServer:", "V5.2.1 build 20240301"},
        {"Device-RtspPort:", "554"},
        {"Device-NetType:", "0"},
        {"Device-IP:", ip},
        {"Device-SubMask:", mask},
        {"Device-GateWay:", gateway_of(ip)},
        {"Device-Mac:", mac},
    };
    return cam;
}

std::string FakeCamera::search_answer() const {
    return answer("SEARCH * HDS/1.0 200 OK");
}

CameraSite::CameraSite() : DeviceSite(kPort, kGroup), default_responder_(std::make_shared<FixedVxpResponder>()) {}

// Calls stop() here rather than leave it to the base class: cameras_ and the on_datagram override
// no longer exist once the base destructor runs.
CameraSite::~CameraSite() { stop(); }

void CameraSite::add(FakeCamera camera) { cameras_.push_back(std::move(camera)); }

void CameraSite::set_answer_line(const std::string& id, const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(answers_lock_);
    for (auto& cam : cameras_)
        if (cam.id == id)
            cam.set(key, value);
}

void CameraSite::start(const NetNamespace* ns) {
    start_devices(ns, cameras_);
}

void CameraSite::on_datagram(const Datagram& d) {
    if (d.bytes.compare(0, strlen(kSearchHead), kSearchHead) == 0)
        answer_search(d);
    else if (d.bytes.compare(0, strlen(kVxpHead), kVxpHead) == 0)
        answer_vxp(d);
}

void CameraSite::answer_search(const Datagram& d) {
    std::string ip, port;
    if (!field(d.bytes, "LOCALIP=", &ip) || !field(d.bytes, "LOCALPORT=", &port))
        return;
    long p = strtol(port.c_str(), nullptr, 10);
    // Checked before the cast to 16 bits, which would turn 70000 into port 4464.
    if (p <= 0 || p > 65535)
        return;
    for (size_t i = 0; i < cameras_.size(); ++i) {
        if (cameras_[i].silent_to_search || !hears(i, d))
            continue;
        std::string answer;
        {
            // Held while the text is built and released before sending, so a change by
            // set_answer_line() falls wholly before or wholly after this answer.
            std::lock_guard<std::mutex> lock(answers_lock_);
            answer = cameras_[i].search_answer();
        }
        site_.send_from(cameras_[i].ip, ip, static_cast<uint16_t>(p), answer);
    }
}

void CameraSite::answer_vxp(const Datagram& d) {
    std::string id, cmd;
    if (!field(d.bytes, "ID=", &id) || !field(d.bytes, "VxpCmd=", &cmd))
        return;
    for (size_t i = 0; i < cameras_.size(); ++i) {
        const FakeCamera& cam = cameras_[i];
        if (cam.id != id || !hears(i, d))
            continue;
        record(id, cmd);
        auto responder = cam.responder ? cam.responder : default_responder_;
        // An empty string from the responder means no datagram at all, while empty_vxp_reply sends
        // an empty one without asking the responder.
        std::string reply = cam.empty_vxp_reply ? std::string() : responder->answer(cmd);
        if (!reply.empty() || cam.empty_vxp_reply)
            site_.send_from(cam.ip, d.src_ip, d.src_port, reply);
    }
}

}  // namespace vs::test
