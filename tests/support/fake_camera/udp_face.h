// The UDP face of the fake camera: one object plays a whole site of cameras, each with its
// own ID and address (addresses of one namespace, many on one veth). It listens on UDP
// 8002 for broadcasts, the group 230.230.230.230 and unicasts; it answers the search
// request "SEARCH *HDS/1.0 LOCALIP=..#LOCALPORT=..#LOCALMAC=..#" with each camera's key
// lines, sent from the camera's own address to LOCALIP:LOCALPORT, and answers a VXP
// datagram "VXPMETHOD * HDS/1.0\r\nID=<id>#VxpCmd=<command>#" only from the camera with
// that ID, through the camera's VxpResponder, back to the sender's address and port.
// Every datagram is recorded, so tests check the exact request bytes and destinations.
#pragma once

#include "datagram_site.h"
#include "vxp_responder.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vs::test {

// Answers every command with one fixed reply ("[Success]" unless told otherwise).
class FixedVxpResponder : public VxpResponder {
public:
    explicit FixedVxpResponder(std::string reply = "[Success]") : reply_(std::move(reply)) {}
    std::string answer(const std::string&) override { return reply_; }

private:
    std::string reply_;
};

struct FakeCamera : AnswerLines {
    std::string id;
    std::string ip;  // an address of the site's namespace; the camera lives on its interface
    // Answers VXP commands; null: the site's default (FixedVxpResponder "[Success]").
    std::shared_ptr<VxpResponder> responder;
    // Sends an empty datagram instead of the responder's reply.
    bool empty_vxp_reply = false;
    // Does not answer searches (still answers VXP).
    bool silent_to_search = false;

    // A wired camera with every key of a search answer.
    static FakeCamera wired(const std::string& id, const std::string& ip, const std::string& mask = "255.255.255.0");
    std::string search_answer() const;
};

class CameraSite : public DeviceSite {
public:
    static constexpr uint16_t kPort = 8002;
    static constexpr const char* kGroup = "230.230.230.230";

    CameraSite();
    ~CameraSite() override;

    // Cameras are added before start.
    void add(FakeCamera camera);
    // Sets one key line of a camera's search answer, also while the site runs: a test tells
    // the answers to one search pass from those to another by it.
    void set_answer_line(const std::string& id, const std::string& key, const std::string& value);
    // Starts listening inside ns (the caller's namespace when null).
    void start(const NetNamespace* ns);
    // VXP command texts each camera was asked, in order of arrival.
    std::vector<std::string> vxp_commands(const std::string& id) const { return recorded(id); }

private:
    void on_datagram(const Datagram& d) override;
    void answer_search(const Datagram& d);
    void answer_vxp(const Datagram& d);

    std::vector<FakeCamera> cameras_;
    std::shared_ptr<VxpResponder> default_responder_;
    std::mutex answers_lock_;  // the cameras' answer lines, changed while the site runs
};

}  // namespace vs::test
