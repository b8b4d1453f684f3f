/*
 * Assembles the simulated site: it gives lan the addresses of all the devices, starts the fakes
 * there, and finally moves the constructing thread into pc. The order matters, as servers can only
 * answer on addresses that exist. The destructor first leaves pc and then takes the fakes down.
 */
#include "lan_fixture.h"

namespace vs::test {

GuiLan::GuiLan(std::vector<FakeCamera> cameraList, std::vector<FakeNvr> nvrList, std::vector<std::string> onvifIps,
               int prefixLength) {
    const std::string prefix = "/" + std::to_string(prefixLength);
    std::vector<std::string> peers;
    // The addresses are collected before the loops below move the cameras and recorders out of
    // these lists.
    for (const FakeCamera &c : cameraList)
        peers.push_back(c.ip + prefix);
    for (const FakeNvr &n : nvrList)
        peers.push_back(n.ip + prefix);
    for (const std::string &ip : onvifIps)
        peers.push_back(ip + prefix);
    lan.add_adapter("eth0", std::string(kPcAddress) + prefix, "02:00:00:00:01:05", "lan0", peers);
    for (FakeCamera &c : cameraList)
        cameras.add(std::move(c));
    for (FakeNvr &n : nvrList)
        nvrs.add(std::move(n));
    cameras.start(&lan.lan);
    nvrs.start(&lan.lan);
    // Made on a thread inside lan, so their server and discovery sockets live there.
    lan.lan.run([&] {
        for (size_t i = 0; i < onvifIps.size(); ++i) {
            onvif.push_back(std::make_unique<FakeOnvifDevice>(FakeOnvifModel{}, onvifIps[i]));
            FakeDiscoveryMatch match;
            // The index makes each uuid unique and keeps its last group at 12 digits: device 0
            // ends in 100000000000, device 1 in 100000000001.
            match.uuid = "6f1c3e0a-0000-4000-8000-" + std::to_string(100000000000 + i);
            match.xaddrs = onvif.back()->base() + "/onvif/device_service";
            match.joinOn = {onvifIps[i]};
            discovery.push_back(std::make_unique<FakeDiscoveryResponder>(match));
        }
    });
    inPc_ = std::make_unique<NetNamespace::Scope>(lan.pc);
}

FirmwareFace &GuiLan::AddFirmwareFace(const std::string &ip, const std::string &saveDir, bool refuse) {
    FirmwareFace::Options options;
    options.ip = ip;
    options.refuse = refuse;
    options.save_dir = saveDir;
    // Made on a thread inside lan, so its listener and its thread live there.
    lan.lan.run([&] { firmware.push_back(std::make_unique<FirmwareFace>(options)); });
    return *firmware.back();
}

GuiLan::~GuiLan() {
    inPc_.reset();
    firmware.clear();
    // The responders go before the ONVIF devices whose service address they announce.
    discovery.clear();
    onvif.clear();
    cameras.stop();
    nvrs.stop();
}

}  // namespace vs::test
