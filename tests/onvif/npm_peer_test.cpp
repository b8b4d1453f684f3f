// Proof that the fake device speaks ONVIF as an independent client reads it: the npm
// package "onvif" (installed globally, pinned, by scripts/install-deps.sh) finds the fake by WS-Discovery inside a private namespace, logs in with its own digest,
// moves it, keeps a preset through set, go-to and removal, and receives a motion event by
// pull point after the device raised it.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "fake_onvif.h"
#include "fake_rtsp_server.h"
#include "netns.h"

using namespace vs::test;

#ifndef VS_NPM_PEER_DIR
#error "VS_NPM_PEER_DIR names the peer's source folder"
#endif

namespace {

// Output lines of a running command, read one at a time.
class Lines {
public:
    explicit Lines(const std::string &cmd) : pipe_(popen(cmd.c_str(), "r")) {}
    ~Lines()
    {
        if (pipe_)
            pclose(pipe_);
    }
    bool next(std::string *line)
    {
        char buf[8192];
        if (!pipe_ || !fgets(buf, sizeof(buf), pipe_))
            return false;
        *line = buf;
        all_ += buf;
        return true;
    }
    const std::string &all() const { return all_; }

private:
    FILE *pipe_;
    std::string all_;
};

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The folder of npm's global packages that holds "onvif", or empty when it is not there.
std::string global_onvif_root()
{
    Lines root("npm root -g 2>/dev/null");
    std::string dir;
    if (!root.next(&dir))
        return {};
    while (!dir.empty() && (dir.back() == '\n' || dir.back() == '\r'))
        dir.pop_back();
    FILE *f = fopen((dir + "/onvif/package.json").c_str(), "r");
    if (!f)
        return {};
    fclose(f);
    return dir;
}

}  // namespace

TEST(OnvifNpmPeer, DiscoversMovesKeepsPresetsAndReceivesEvents)
{
    VS_REQUIRE_NETNS();
    if (system("command -v node > /dev/null 2>&1 && command -v npm > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "node and npm are not installed: run scripts/install-deps.sh";
    const std::string dir = global_onvif_root();
    if (dir.empty())
        GTEST_SKIP() << "the npm package onvif is not installed globally: run scripts/install-deps.sh";

    NetNamespace ns("onvifnpm");
    ns.must("ip link set lo multicast on");
    ns.add_route("224.0.0.0/4", "lo");
    NetNamespace::Scope inside(ns);
    FakeOnvifModel m;
    m.user = "admin";
    m.password = "Secret-9";
    m.openOperations = {"GetSystemDateAndTime"};
    m.hasMedia2 = false;
    m.profiles[0].hasPtz = true;
    FakeOnvifDevice fake(m);
    fake.start_discovery();

    Lines peer("timeout 60 node " VS_NPM_PEER_DIR "/peer.js " + dir + " admin Secret-9 2>&1");
    std::string line;
    bool waiting = false, evented = false;
    while (peer.next(&line)) {
        if (has(line, "\"step\":\"waiting\"")) {
            waiting = true;
            ASSERT_TRUE(vs_test::wait_until([&] { return fake.live_subscriptions() >= 1; }));
            EXPECT_EQ(fake.raise_event(fake_onvif_motion_event(true)), 1);
        }
        if (has(line, "\"step\":\"event\""))
            evented = true;
    }
    const std::string &out = peer.all();
    SCOPED_TRACE(out);
    EXPECT_TRUE(has(out, "urn:uuid:6f1c3e0a-0000-4000-8000-00000000fa4e")) << "found by discovery";
    EXPECT_TRUE(has(out, fake.base() + "/onvif/device_service"));
    EXPECT_TRUE(has(out, "{\"step\":\"connected\",\"value\":\"profile_0\"}"));
    // The peer reads numbers and booleans as such.
    EXPECT_TRUE(has(out, "{\"name\":\"Dock\",\"token\":1}")) << "the preset the peer set, numbered by the device";
    EXPECT_TRUE(has(out, "{\"step\":\"presets-after-remove\",\"value\":0}"));
    EXPECT_TRUE(waiting);
    ASSERT_TRUE(evented);
    EXPECT_TRUE(has(out, "MotionAlarm"));
    EXPECT_TRUE(has(out, "{\"Name\":\"IsMotion\",\"Value\":true}"));

    // Every request of the peer's carried a digest the device accepted.
    ASSERT_GT(fake.count("ptz.SetPreset"), 0);
    for (const auto &r : fake.requests()) {
        if (r.operation != "GetSystemDateAndTime") {
            EXPECT_TRUE(r.authenticated) << r.operation;
        }
    }
    EXPECT_GT(fake.count("ptz.ContinuousMove"), 0);
    EXPECT_GT(fake.count("ptz.Stop"), 0);
    EXPECT_GT(fake.count("ptz.GotoPreset"), 0);
    EXPECT_GT(fake.count("events.CreatePullPointSubscription"), 0);
    EXPECT_GT(fake.count("events.PullMessages"), 0);
}
