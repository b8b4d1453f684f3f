#include "lan_fixture.h"

namespace vs::test {

GuiLan::GuiLan(std::vector<FakeCamera> cameraList, std::vector<FakeNvr> nvrList) {
    std::vector<std::string> peers;
    for (const FakeCamera &c : cameraList)
        peers.push_back(c.ip + "/24");
    for (const FakeNvr &n : nvrList)
        peers.push_back(n.ip + "/24");
    lan.add_adapter("eth0", std::string(kPcAddress) + "/24", "02:00:00:00:01:05", "lan0", peers);
    for (FakeCamera &c : cameraList)
        cameras.add(std::move(c));
    for (FakeNvr &n : nvrList)
        nvrs.add(std::move(n));
    cameras.start(&lan.lan);
    nvrs.start(&lan.lan);
    inPc_ = std::make_unique<NetNamespace::Scope>(lan.pc);
}

GuiLan::~GuiLan() {
    inPc_.reset();
    cameras.stop();
    nvrs.stop();
}

}  // namespace vs::test
