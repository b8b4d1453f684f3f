// The ONVIF device layer against the fake device: the login's requests in order, records
// shared by key with their links, the stream states of refused and silent devices, event
// renewals that keep notifications coming, and records that outlive the layer's stop.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "event_limit.h"
#include "fake_onvif.h"
#include "fake_rtsp_server.h"
#include "gst_rtsp_server.h"
#include "held_stdio.h"
#include "ipc_dev_sdk.h"
#include "layer_environment.h"
#include "login_record.h"
#include "netns.h"
#include "onvif_dev_sdk.h"
#include "onvif_events.h"
#include "wire_text.h"

using namespace vs::test;

namespace {

const auto *g_env = ::testing::AddGlobalTestEnvironment(
    new LayerEnvironment({{ipc_dev_sdk_init, ipc_dev_sdk_uninit}, {onvif_dev_sdk_init, onvif_dev_sdk_uninit}}));

tDevLoginParam login_of(const FakeOnvifDevice &fake, const std::string &key, const std::string &user = "",
                        const std::string &password = "")
{
    return login_record(key, fake.address(), fake.port(), user, password);
}

FakeOnvifModel two_profiles(bool media2)
{
    FakeOnvifModel m;
    m.hasMedia2 = media2;
    m.profiles[0].hasPtz = true;
    m.profiles.push_back(fake_onvif_sub_profile());
    return m;
}

// The status line of the device's answer to a GetCapabilities request without credentials.
std::string status_line_without_credentials(const FakeOnvifDevice &fake)
{
    const std::string body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\" "
                             "xmlns:tds=\"http://www.onvif.org/ver10/device/wsdl\"><SOAP-ENV:Body>"
                             "<tds:GetCapabilities><tds:Category>All</tds:Category></tds:GetCapabilities>"
                             "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
    std::string request = "POST /onvif/device_service HTTP/1.1\r\nHost: " + fake.address() +
                          "\r\nContent-Type: application/soap+xml; charset=utf-8\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons((uint16_t)fake.port());
    inet_pton(AF_INET, fake.address().c_str(), &a.sin_addr);
    std::string answer;
    if (connect(s, reinterpret_cast<sockaddr *>(&a), sizeof(a)) == 0 &&
        send(s, request.data(), request.size(), MSG_NOSIGNAL) == (ssize_t)request.size()) {
        char buf[4096];
        ssize_t n;
        while ((n = recv(s, buf, sizeof buf, 0)) > 0)
            answer.append(buf, (size_t)n);
    }
    close(s);
    return answer.substr(0, answer.find("\r\n"));
}

bool eventually(const std::function<bool()> &cond, int timeoutMs = vs::test::kEventLimitMs)
{
    return vs_test::wait_until(cond, timeoutMs);
}

}  // namespace

TEST(OnvifLayer, LoginSendsTheConnectSequenceInOrder)
{
    struct Case {
        bool media2;
        std::vector<std::string> ops;
    } cases[] = {
        {true,
         {"GetCapabilities", "GetServices", "GetDeviceInformation", "GetHostname", "GetProfiles",
          "media2.GetProfiles", "media2.GetVideoEncoderConfigurationOptions",
          "media2.GetVideoEncoderConfigurationOptions", "media2.GetVideoEncoderConfigurations",
          "ptz.GetConfiguration", "imaging.GetOptions", "events.Subscribe", "GetStreamUri", "GetStreamUri"}},
        // Without media2 the services are asked again with capabilities, and media 1.0 serves.
        {false,
         {"GetCapabilities", "GetServices", "GetServices", "GetDeviceInformation", "GetHostname", "GetProfiles",
          "GetVideoEncoderConfigurationOptions", "GetVideoEncoderConfigurationOptions",
          "GetVideoEncoderConfiguration", "ptz.GetConfiguration", "imaging.GetOptions", "events.Subscribe",
          "GetStreamUri", "GetStreamUri"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.media2 ? "media2" : "media 1.0");
        FakeOnvifDevice fake(two_profiles(c.media2));
        tOnvifDev *dev = nullptr;
        tDevLoginParam p = login_of(fake, c.media2 ? "seq-media2" : "seq-media1");
        ASSERT_EQ(onvif_dev_login(&p, &dev), 0);
        ASSERT_NE(dev, nullptr);
        EXPECT_EQ(fake.operations(), c.ops);
        EXPECT_EQ(field(fake.requests()[1].raw, "tds:IncludeCapability"), "false");
        EXPECT_EQ(field(fake.last("GetStreamUri").raw, "trt:ProfileToken"), "profile_1");
        EXPECT_STREQ(dev->streamUrl[0], "rtsp://127.0.0.1:554/profile_0");
        EXPECT_STREQ(dev->streamUrl[1], "rtsp://127.0.0.1:554/profile_1");
        EXPECT_NE(dev->renewTimer, nullptr) << "subscribed: renewals run";
        EXPECT_EQ(onvif_dev_logout(dev), 0);
        EXPECT_EQ(fake.count("events.Unsubscribe"), 1);
    }
}

TEST(OnvifLayer, LoginsOfOneKeyShareTheRecordByLinks)
{
    FakeOnvifDevice fake(two_profiles(true));
    tDevLoginParam p = login_of(fake, "shared-key");
    tOnvifDev *first = nullptr, *second = nullptr;
    ASSERT_EQ(onvif_dev_login(&p, &first), 0);
    size_t sent = fake.requests().size();
    ASSERT_EQ(onvif_dev_login(&p, &second), 0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->linkCount, 2);
    EXPECT_EQ(fake.requests().size(), sent) << "a second login asks the device nothing";

    EXPECT_EQ(onvif_dev_logout(first), 0);
    EXPECT_EQ(fake.live_subscriptions(), 1) << "one user left: the record lives";
    EXPECT_NE(onvif_dev_get_state(second, 0), IPC_DEV_STATE_OTHER);
    EXPECT_EQ(onvif_dev_logout(second), 0);
    EXPECT_EQ(fake.live_subscriptions(), 0) << "the last user's logout unsubscribes";

    // The key is free again: a new login makes a new record and asks the device afresh.
    fake.clear_requests();
    tOnvifDev *third = nullptr;
    ASSERT_EQ(onvif_dev_login(&p, &third), 0);
    EXPECT_EQ(fake.count("GetCapabilities"), 1);
    EXPECT_EQ(onvif_dev_logout(third), 0);
}

TEST(OnvifLayer, RefusedAndSilentDevicesShowInTheStreamStates)
{
    struct Case {
        const char *what;
        std::function<void(FakeOnvifModel &, FakeOnvifDevice &)> setup;
        int state0;
    } cases[] = {
        {"HTTP 401 to the capabilities",
         [](FakeOnvifModel &, FakeOnvifDevice &f) {
             f.with_model([](FakeOnvifModel &m) { m.refusal = FakeOnvifRefusal::Http401; });
         },
         IPC_DEV_STATE_AUTH_FAILED},
        {"wrong password, refused at the profiles",
         [](FakeOnvifModel &, FakeOnvifDevice &f) {
             f.with_model([](FakeOnvifModel &m) {
                 m.openOperations = {"GetCapabilities", "GetServices", "GetDeviceInformation", "GetHostname"};
             });
         },
         IPC_DEV_STATE_AUTH_FAILED},
        // A SOAP 1.2 device's usual answer to a wrong digest, from its first call on.
        {"wrong password, NotAuthorized fault with HTTP 400", [](FakeOnvifModel &, FakeOnvifDevice &) {},
         IPC_DEV_STATE_AUTH_FAILED},
        {"capabilities dropped",
         [](FakeOnvifModel &, FakeOnvifDevice &f) { f.set_behaviour("GetCapabilities", {FakeOnvifAction::Drop, 0}); },
         IPC_DEV_STATE_CONNECT_FAILED},
        {"capabilities later than the time-out",
         [](FakeOnvifModel &, FakeOnvifDevice &f) {
             f.set_behaviour("GetCapabilities", {FakeOnvifAction::Delay, 1500});
         },
         IPC_DEV_STATE_CONNECT_FAILED},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeOnvifModel m = two_profiles(true);
        m.user = "admin";
        m.password = "right";
        FakeOnvifDevice fake(m);
        c.setup(m, fake);
        if (std::string(c.what).find("HTTP 400") != std::string::npos) {
            ASSERT_EQ(status_line_without_credentials(fake), "HTTP/1.1 400 Bad Request");
            ASSERT_NE(fake.last("GetCapabilities").raw.find("GetCapabilities"), std::string::npos);
            fake.clear_requests();
        }
        tDevLoginParam p = login_of(fake, "state-" + std::to_string(n++), "admin", "wrong");
        tOnvifDev *dev = nullptr;
        ASSERT_EQ(onvif_dev_login(&p, &dev), 0) << "the record exists whatever the device said";
        EXPECT_EQ(onvif_dev_get_state(dev, 0), c.state0);
        EXPECT_EQ(dev->session[1], nullptr);
        EXPECT_EQ(onvif_dev_get_state(dev, 1), c.state0) << "stream 1 shows the failure that ended the set-up";
        EXPECT_EQ(onvif_dev_stream_start(dev, 1), -1);
        EXPECT_EQ(dev->linkCount, 1) << "a failed start gives its link back";
        EXPECT_EQ(dev->renewTimer, nullptr);
        EXPECT_EQ(onvif_dev_logout(dev), 0);
    }
}

// The device answers the calls that need no credentials and refuses every other one: a
// login with a wrong password is refused at the profiles, a reconnect after the password
// changed (the profiles are known) at the stream address. Either is a refusal for both
// streams, with a reconnect's failure as its result.
TEST(OnvifLayer, ARefusalAtAnyCallOfTheSequenceGivesBothStreamsTheRefusedState)
{
    struct Case {
        const char *what;
        bool reconnect;
        const char *refused;  // the operation the device refused
    } cases[] = {{"a login with a wrong password", false, "GetProfiles"},
                 {"a reconnect after the password changed", true, "GetStreamUri"}};
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeOnvifModel m = two_profiles(true);
        m.user = "admin";
        m.password = "right";
        m.openOperations = {"GetCapabilities", "GetServices", "GetDeviceInformation", "GetHostname"};
        FakeOnvifDevice fake(m);
        tDevLoginParam p = login_of(fake, "refused-" + std::to_string(n++), "admin", c.reconnect ? "right" : "wrong");
        tOnvifDev *dev = nullptr;
        ASSERT_EQ(onvif_dev_login(&p, &dev), 0);
        if (c.reconnect) {
            ASSERT_NE(onvif_dev_get_state(dev, 0), IPC_DEV_STATE_AUTH_FAILED) << "the first login was refused";
            fake.with_model([](FakeOnvifModel &model) { model.password = "changed"; });
            fake.clear_requests();
            EXPECT_EQ(onvif_dev_stream_reconnect(dev, &p), -1);
        }
        const FakeOnvifRequest refused = fake.last(c.refused);
        EXPECT_FALSE(refused.raw.empty()) << c.refused << " was not asked";
        EXPECT_FALSE(refused.authenticated);
        EXPECT_EQ(onvif_dev_get_state(dev, 0), IPC_DEV_STATE_AUTH_FAILED);
        EXPECT_EQ(onvif_dev_get_state(dev, 1), IPC_DEV_STATE_AUTH_FAILED);
        EXPECT_EQ(onvif_dev_logout(dev), 0);
    }
}

TEST(OnvifLayer, RenewalsOnlyForASubscriptionThatExists)
{
    FakeOnvifModel m = two_profiles(true);
    m.eventsSubscriptionPolicy = true;  // the device says it could
    FakeOnvifDevice fake(m);
    fake.set_behaviour("events.Subscribe", {FakeOnvifAction::Fault, 0});
    tDevLoginParam p = login_of(fake, "no-subscription");
    tOnvifDev *dev = nullptr;
    ASSERT_EQ(onvif_dev_login(&p, &dev), 0);
    EXPECT_EQ(dev->renewTimer, nullptr);
    EXPECT_EQ(onvif_dev_logout(dev), 0);
    EXPECT_EQ(fake.count("events.Unsubscribe"), 0) << "nothing to end";
}

// With a lifetime shorter than the time the test runs, the device keeps delivering only
// because the renewals reach the subscription.
TEST(OnvifLayer, RenewalsKeepEventsComing)
{
    VS_REQUIRE_NETNS();
    NetNamespace ns("onvifrenew");
    // The layer's scheduler renews from the namespace of the thread that started it.
    // It is started again outside once the test left the namespace.
    struct Restart {
        ~Restart()
        {
            onvif_dev_sdk_uninit();
            onvif_dev_sdk_init();
        }
    } restart;
    ASSERT_EQ(onvif_dev_sdk_uninit(), 0);
    NetNamespace::Scope inside(ns);
    ASSERT_EQ(onvif_dev_sdk_init(), 0);
    FakeOnvifModel m = two_profiles(true);
    m.subscriptionLifetimeMs = 600;
    FakeOnvifDevice fake(m);
    int consumer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_port = htons(ONVIF_EVENT_CONSUMER_PORT);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(consumer, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
    ASSERT_EQ(listen(consumer, 4), 0);

    onvif_dev_set_renew_period(100);
    tDevLoginParam p = login_of(fake, "renewing");
    tOnvifDev *dev = nullptr;
    ASSERT_EQ(onvif_dev_login(&p, &dev), 0);
    onvif_dev_set_renew_period(ONVIF_RENEW_PERIOD_MS);
    ASSERT_TRUE(eventually([&] { return fake.count("events.Renew") >= 12; })) << "over twice the lifetime";
    FakeOnvifRequest renew = fake.last("events.Renew");
    EXPECT_EQ(field(renew.raw, "wsa5:To"), dev->subscribeAddr);

    auto raised = std::async(std::launch::async, [&] { return fake.raise_event(fake_onvif_motion_event(true)); });
    struct pollfd pf {consumer, POLLIN, 0};
    ASSERT_EQ(poll(&pf, 1, vs::test::kEventLimitMs), 1);
    int conn = accept(consumer, nullptr, nullptr);
    tOnvifEventResult result{};
    int count = 0;
    EXPECT_EQ(onvif_event_recv_notify(conn, &result, &count), 0);
    close(conn);
    EXPECT_EQ(raised.get(), 1);
    EXPECT_EQ(result.code, ONVIF_EVENT_MOTION);

    EXPECT_EQ(onvif_dev_logout(dev), 0);
    EXPECT_EQ(fake.raise_event(fake_onvif_motion_event(true)), 0) << "after the logout nothing is delivered";
    close(consumer);
}

// Logins and logouts of one key from several threads: the last logout and a new login
// never share a record being torn down, and every record's subscription ends.
TEST(OnvifLayer, LoginAndLastLogoutDoNotRace)
{
    FakeOnvifDevice fake(two_profiles(true));
    tDevLoginParam p = login_of(fake, "racing");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 8; ++i) {
                tOnvifDev *dev = nullptr;
                ASSERT_EQ(onvif_dev_login(&p, &dev), 0);
                EXPECT_NE(onvif_dev_get_state(dev, 0), IPC_DEV_STATE_OTHER);
                ASSERT_EQ(onvif_dev_logout(dev), 0);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(fake.live_subscriptions(), 0);
    EXPECT_EQ(fake.count("events.Subscribe"), fake.count("events.Unsubscribe"));
}

TEST(OnvifLayer, RecordsStillHeldOutliveTheLayersStop)
{
    FakeOnvifDevice fake(two_profiles(true));
    tDevLoginParam p = login_of(fake, "held");
    tOnvifDev *dev = nullptr;
    ASSERT_EQ(onvif_dev_login(&p, &dev), 0);
    ASSERT_EQ(onvif_dev_sdk_uninit(), 0);
    EXPECT_EQ(fake.live_subscriptions(), 0) << "the stop ends the subscription";
    EXPECT_EQ(dev->renewTimer, nullptr);
    EXPECT_EQ(onvif_dev_get_state(dev, 0), IPC_DEV_STATE_OTHER) << "the record is still there, ended";
    tOnvifDev *again = nullptr;
    EXPECT_EQ(onvif_dev_login(&p, &again), -1) << "no logins while stopped";
    EXPECT_EQ(onvif_dev_logout(dev), 0) << "the holder's last logout frees it";
    ASSERT_EQ(onvif_dev_sdk_init(), 0);
}

// Once the layer starts again, a record its stop ended is not connected anew: its sessions
// would belong to no registry, and the next stop would leave them running.
TEST(OnvifLayer, ARecordFromBeforeTheStopIsNotReconnected)
{
    FakeOnvifDevice fake(two_profiles(true));
    tDevLoginParam p = login_of(fake, "before");
    tOnvifDev *dev = nullptr;
    ASSERT_EQ(onvif_dev_login(&p, &dev), 0);
    ASSERT_EQ(onvif_dev_sdk_uninit(), 0);
    ASSERT_EQ(onvif_dev_sdk_init(), 0);
    fake.clear_requests();
    EXPECT_EQ(onvif_dev_stream_reconnect(dev, &p), -1);
    EXPECT_TRUE(fake.operations().empty()) << "nothing is asked of the device";
    EXPECT_EQ(dev->session[0], nullptr);
    EXPECT_EQ(onvif_dev_logout(dev), 0);
}

// A reconnect asks the new address for its services and stream addresses (the profiles
// are known) and keeps the record's key; the streams' states tell that nothing plays there.
TEST(OnvifLayer, ReconnectMovesTheRecordToTheNewAddress)
{
    FakeOnvifDevice before(two_profiles(true)), after(two_profiles(true));
    tDevLoginParam p = login_of(before, "moving");
    tOnvifDev *dev = nullptr;
    ASSERT_EQ(onvif_dev_login(&p, &dev), 0);
    tDevLoginParam moved = login_of(after, "another-key");
    EXPECT_EQ(onvif_dev_stream_reconnect(dev, &moved), 0);
    EXPECT_TRUE(eventually([&] { return onvif_dev_get_state(dev, 0) == IPC_DEV_STATE_CONNECT_FAILED; }));
    EXPECT_EQ(after.operations(),
              (std::vector<std::string>{"GetCapabilities", "GetServices", "GetDeviceInformation", "GetHostname",
                                        "GetStreamUri", "GetStreamUri"}));
    EXPECT_STREQ(dev->devId, "moving");
    EXPECT_EQ(dev->port, after.port());
    EXPECT_EQ(dev->linkCount, 1) << "the reconnect's own link went back";
    tOnvifDev *again = nullptr;
    ASSERT_EQ(onvif_dev_login(&p, &again), 0);
    EXPECT_EQ(again, dev) << "still registered under its key";
    EXPECT_EQ(onvif_dev_logout(again), 0);
    EXPECT_EQ(onvif_dev_logout(dev), 0);
}

TEST(OnvifLayer, BadLoginsAreRefused)
{
    FakeOnvifDevice fake;
    tOnvifDev *dev = reinterpret_cast<tOnvifDev *>(0x1);
    EXPECT_EQ(onvif_dev_login(nullptr, &dev), -1);
    tDevLoginParam p = login_of(fake, "bad");
    p.channel = 65;
    EXPECT_EQ(onvif_dev_login(&p, &dev), -1);
    EXPECT_EQ(dev, nullptr);
    p.channel = -1;
    memset(p.key, 'k', sizeof(p.key));  // no end inside the field
    EXPECT_EQ(onvif_dev_login(&p, &dev), -1);
    EXPECT_EQ(fake.requests().size(), 0u);
    EXPECT_EQ(onvif_dev_get_state(nullptr, 0), IPC_DEV_STATE_OTHER);
    EXPECT_EQ(onvif_dev_get_shmbuf(nullptr, 0, 0), nullptr);
    EXPECT_EQ(onvif_dev_logout(nullptr), -1);
}

// A device whose capabilities, services and subscription name another host, and whose
// stream URIs name that host's RTSP port, which asks for Basic credentials as the device's
// own does: the login, its streams, the renewal and the logout all happen on the device,
// and the other host is never reached.
TEST(OnvifLayer, AnotherHostTheDeviceNamesIsNeverReached)
{
    vs_test::GstRtspServer::Options o;
    o.mode = "basic";
    vs_test::GstRtspServer streams(o);
    REQUIRE_GST_SERVER(streams);
    const std::string otherHost = vs_test::private_loopback_address();
    FakeOnvifDevice other(two_profiles(true), otherHost);
    vs_test::FakeRtspServer otherStreams(
        [](vs_test::FakeRtspServer &server, const vs_test::RtspRequest &req) {
            server.reply(req, 401, "WWW-Authenticate: Basic realm=\"camera\"\r\n");
        },
        otherHost, streams.port());
    ASSERT_NE(otherStreams.port(), 0);

    FakeOnvifModel m = two_profiles(true);
    m.user = "admin";
    m.password = "pass word";
    m.servicesAt = other.base();
    const std::string rtspPort = std::to_string(streams.port());
    m.profiles[0].streamUri = "rtsp://" + otherHost + ":" + rtspPort + "/stream1";
    m.profiles[1].streamUri = "rtsp://" + otherHost + ":" + rtspPort + "/stream2";
    FakeOnvifDevice fake(m);
    tDevLoginParam p = login_of(fake, "names-another-host", "admin", "pass word");
    tOnvifDev *dev = nullptr;
    ASSERT_EQ(onvif_dev_login(&p, &dev), 0);
    // The device's host with the URI's own port: the device serves RTSP apart from HTTP.
    EXPECT_EQ(std::string(dev->streamUrl[0]), streams.url("/stream1"));
    EXPECT_EQ(std::string(dev->streamUrl[1]), streams.url("/stream2"));
    for (int stream : {0, 1}) {
        SCOPED_TRACE(stream);
        EXPECT_TRUE(eventually([&] { return onvif_dev_get_state(dev, stream) != IPC_DEV_STATE_NOT_YET; }));
        EXPECT_EQ(onvif_dev_get_state(dev, stream), IPC_DEV_STATE_CONNECTED);
    }
    EXPECT_EQ(onvif_dev_stream_start(dev, 0), 0);
    EXPECT_EQ(onvif_event_renew(dev), 0);
    EXPECT_EQ(onvif_dev_close_stream(dev, 0), 0);
    EXPECT_EQ(onvif_dev_logout(dev), 0);

    for (const char *op : {"GetProfiles", "media2.GetProfiles", "media2.GetVideoEncoderConfigurationOptions",
                           "media2.GetVideoEncoderConfigurations", "ptz.GetConfiguration", "imaging.GetOptions",
                           "events.Subscribe", "GetStreamUri", "events.Renew", "events.Unsubscribe"})
        EXPECT_GE(fake.count(op), 1) << op;
    EXPECT_FALSE(streams.requests("/stream1").empty());
    EXPECT_EQ(other.connections(), 0);
    EXPECT_TRUE(otherStreams.requests().empty());
}

namespace {

// The login's budget up to its media profiles, from the operations' time-outs:
// capabilities, services (twice), device information and host name 1 s each, then the
// profiles 3 s, twice, 100 ms apart. Its device answers at once; only a request that reads
// the held standard input would wait here until it is let go.
constexpr auto kLoginBudget = std::chrono::milliseconds(5 * 1000 + 2 * 3000 + 100);

}  // namespace

// Service addresses of a scheme other than http, or of none, are refused: nothing goes to
// the host they name, nothing to the standard output, and the login neither reads the
// standard input nor takes longer than its budget. The device's streams stay unknown.
TEST(OnvifLayer, ALoginGoesNowhereElseWhateverSchemeTheDeviceNames)
{
    FakeOnvifDevice other(two_profiles(true), vs_test::private_loopback_address());
    const std::string hostPort = other.address() + ":" + std::to_string(other.port());
    const struct {
        const char *what;
        std::string servicesAt;
    } cases[] = {
        {"file", "file://"},
        {"httpg", "httpg://" + hostPort},
        {"no scheme", hostPort},
        {"https", "https://" + hostPort},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeOnvifModel m = two_profiles(true);
        m.servicesAt = c.servicesAt;
        FakeOnvifDevice fake(m);
        tDevLoginParam p = login_of(fake, std::string("scheme-") + c.what);
        tOnvifDev *dev = nullptr;
        HeldStdio stdio;
        ASSERT_TRUE(stdio.held());
        auto login = std::async(std::launch::async, [&] { return onvif_dev_login(&p, &dev); });
        bool inTime = login.wait_for(kLoginBudget) == std::future_status::ready;
        stdio.release_input();
        int rc = login.get();
        std::string written = stdio.output();
        stdio.restore();
        EXPECT_TRUE(inTime) << "the login waited for the standard input";
        EXPECT_EQ(written, "") << "a request went to the standard output";
        ASSERT_EQ(rc, 0);
        EXPECT_EQ(fake.operations(), (std::vector<std::string>{"GetCapabilities", "GetServices", "GetServices",
                                                               "GetDeviceInformation", "GetHostname"}));
        EXPECT_EQ(onvif_dev_get_state(dev, 0), IPC_DEV_STATE_CONNECT_FAILED);
        EXPECT_EQ(onvif_dev_logout(dev), 0);
        EXPECT_EQ(other.connections(), 0);
    }
}
