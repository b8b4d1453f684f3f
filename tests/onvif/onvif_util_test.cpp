// Proof that the fake device speaks ONVIF as others read it: Debian's onvif-util finds it
// by WS-Discovery inside a private namespace, logs in with its own UsernameToken digest
// and reads device information and profiles.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "fake_onvif.h"
#include "run_command.h"
#include "netns.h"

using namespace vs::test;

TEST(OnvifUtil, ReadsTheFakeDevice)
{
    VS_REQUIRE_NETNS();
    if (system("command -v onvif-util > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "onvif-util (package onvif-tools) is not installed";
    NetNamespace ns("onvifutil");
    ns.must("ip link set lo multicast on");
    ns.add_route("224.0.0.0/4", "lo");

    NetNamespace::Scope inside(ns);
    FakeOnvifModel m;
    m.user = "admin";
    m.password = "Secret-9";
    m.manufacturer = "FakeVendor";
    m.model = "FakeCam 100";
    m.firmware = "V1.2.3";
    m.openOperations = {"GetSystemDateAndTime"};
    m.profiles[0].name = "mainStream";
    FakeOnvifDevice fake(m);
    // onvif-util takes discovery answers for 500 ms after its one probe: the fake answers
    // at once, and a run whose answer a starved machine still delivered too late, finding
    // no host, is made again.
    fake.start_discovery(0);

    std::string out;
    for (int run = 0; run < 5 && out.find("found host: 127.0.0.1") == std::string::npos; ++run)
        out = run_command("printf 'get profiles\\nget rtsp\\nquit\\n' | timeout 20 onvif-util -u admin -p Secret-9 127.0.0.1 2>&1");
    SCOPED_TRACE(out);
    EXPECT_NE(out.find("found host: 127.0.0.1"), std::string::npos);
    EXPECT_NE(out.find("successfully connected to host"), std::string::npos);
    EXPECT_NE(out.find("rtsp://127.0.0.1:554/profile_0"), std::string::npos);
    ASSERT_GT(fake.count("GetDeviceInformation"), 0);
    EXPECT_TRUE(fake.last("GetDeviceInformation").authenticated) << "onvif-util's digest checks out";
    EXPECT_TRUE(fake.last("GetProfiles").authenticated);
    EXPECT_NE(out.find("serial: SN0001"), std::string::npos) << "device information read";
    EXPECT_NE(out.find("Token 0: profile_0"), std::string::npos) << "profiles read";
    EXPECT_TRUE(fake.last("GetStreamUri").authenticated);
}
