// The integration fixture of the program's tests: the pc and lan namespaces of TestLan
// (the PC at 192.168.1.5/24), the fake camera and NVR sites and fake ONVIF devices (each
// with its WS-Discovery responder) answering in lan on the devices' addresses, and the
// real device SDK behind the program's interface, and on request a firmware face (TCP 8006)
// at a device's address. While the
// fixture lives the constructing thread (the GUI thread) is inside pc, and so is every
// thread it starts: searches, schedulers and the sender's sockets.
//
// Needs root (network namespaces); call VS_GUI_REQUIRE_NETNS() first, which skips the test
// with the reason otherwise.
#pragma once

#include <QString>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "fake_discovery.h"
#include "fake_onvif.h"
#include "firmware_face.h"
#include "netns.h"
#include "search_face.h"
#include "test_lan.h"
#include "udp_face.h"
#include "vexdevicesdk.h"

namespace vs::test {

class GuiLan {
public:
    static constexpr const char *kPcAddress = "192.168.1.5";

    // Devices' addresses lie in the PC's network, 192.168.1.0/24 unless a shorter prefix
    // makes room for a bigger site (22: 192.168.0.0 to 192.168.3.255); each ONVIF device
    // gets the default model.
    GuiLan(std::vector<FakeCamera> cameras, std::vector<FakeNvr> nvrs, std::vector<std::string> onvifIps = {},
           int prefixLength = 24);
    ~GuiLan();
    GuiLan(const GuiLan &) = delete;
    GuiLan &operator=(const GuiLan &) = delete;

    TestLan lan;
    CameraSite cameras;
    NvrSite nvrs;
    std::vector<std::unique_ptr<FakeOnvifDevice>> onvif;
    std::vector<std::unique_ptr<FakeDiscoveryResponder>> discovery;  // one per ONVIF device
    VexDeviceSdk sdk;

    // Starts a firmware face at ip (one of the devices' addresses) in lan, keeping what
    // each push brought in saveDir; it lives as long as the fixture.
    FirmwareFace &AddFirmwareFace(const std::string &ip, const std::string &saveDir, bool refuse = false);
    std::vector<std::unique_ptr<FirmwareFace>> firmware;

private:
    std::unique_ptr<NetNamespace::Scope> inPc_;
};

}  // namespace vs::test

#define VS_GUI_REQUIRE_NETNS()                                          \
    do {                                                                \
        std::string vs_netns_why_;                                      \
        if (!::vs::test::netns_available(&vs_netns_why_))               \
            QSKIP(qPrintable(QString::fromStdString("needs network namespaces (root): " + vs_netns_why_))); \
    } while (0)
