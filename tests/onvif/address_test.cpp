// Addresses a device names for itself are used on that device only: how each is pinned,
// the operations of every service reaching the device when it names another host, and
// the requests that are never made (an endpoint off the device, one without a host).
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>

#include "fake_onvif.h"
#include "fake_rtsp_server.h"
#include "held_stdio.h"
#include "log_catcher.h"
#include "onvif_address.h"
#include "onvif_analytics.h"
#include "onvif_dev_client.h"
#include "onvif_events.h"
#include "onvif_ptz.h"
#include "soapH.h"
#include "wire_text.h"

using namespace vs::test;
using onvif::AddressUse;
using onvif::Pinned;

namespace {

const char kDeviceHost[] = "192.168.1.10";
const int kDevicePort = 8080;

struct PinCase {
    AddressUse use;
    const char *address;
    Pinned how;
    const char *pinned;  // for Kept and Moved
};

std::string pinned_text(const PinCase &c, Pinned *how, size_t cap = 256)
{
    char out[256] = "untouched";
    const char *why = nullptr;
    *how = onvif::pin_address(kDeviceHost, kDevicePort, c.use, c.address, out, cap, &why);
    if (*how == Pinned::Refused) {
        EXPECT_NE(why, nullptr);
    }
    return out;
}

// Where the SOAP runtime itself sends a request for endpoint: "host:port".
std::string runtime_destination(const std::string &endpoint)
{
    struct soap *s = soap_new();
    soap_set_endpoint(s, endpoint.c_str());
    std::string where = std::string(s->host) + ":" + std::to_string(s->port);
    soap_free(s);
    return where;
}

}  // namespace

TEST(OnvifAddress, EachAddressIsPinnedToTheDevice)
{
    const AddressUse svc = AddressUse::Service, rtsp = AddressUse::Stream;
    const PinCase cases[] = {
        // On the device's host: kept with its port and path.
        {svc, "http://192.168.1.10/onvif/media_service", Pinned::Kept, "http://192.168.1.10/onvif/media_service"},
        {svc, "http://192.168.1.10:8999/onvif/media?x=1", Pinned::Kept, "http://192.168.1.10:8999/onvif/media?x=1"},
        {svc, "HTTP://192.168.1.10/onvif", Pinned::Kept, "http://192.168.1.10/onvif"},
        {svc, "http://192.168.1.10", Pinned::Kept, "http://192.168.1.10/"},
        {svc, "http://192.168.1.10?a=b", Pinned::Kept, "http://192.168.1.10/?a=b"},
        {svc, "http://admin:secret@192.168.1.10/onvif", Pinned::Kept, "http://192.168.1.10/onvif"},
        // On another host: the device's host and port, the path kept.
        {svc, "http://10.0.0.5/onvif/media_service", Pinned::Moved, "http://192.168.1.10:8080/onvif/media_service"},
        {svc, "http://10.0.0.5:8999/onvif/Subscription?Idx=3", Pinned::Moved,
         "http://192.168.1.10:8080/onvif/Subscription?Idx=3"},
        {svc, "http://192.168.1.10@10.0.0.5/onvif", Pinned::Moved, "http://192.168.1.10:8080/onvif"},
        {svc, "http://[fe80::1]:80/onvif", Pinned::Moved, "http://192.168.1.10:8080/onvif"},
        {svc, "http://192.168.1.100/onvif", Pinned::Moved, "http://192.168.1.10:8080/onvif"},
        // Stream URIs: rtsp only; on another host the URI keeps its own port.
        {rtsp, "rtsp://192.168.1.10:554/Streaming/101", Pinned::Kept, "rtsp://192.168.1.10:554/Streaming/101"},
        {rtsp, "rtsp://192.168.1.10/live", Pinned::Kept, "rtsp://192.168.1.10/live"},
        {rtsp, "rtsp://10.0.0.5:8554/live?channel=1&subtype=0", Pinned::Moved,
         "rtsp://192.168.1.10:8554/live?channel=1&subtype=0"},
        {rtsp, "rtsp://10.0.0.5/live", Pinned::Moved, "rtsp://192.168.1.10/live"},
        {rtsp, "rtsp://admin:secret@10.0.0.5/live", Pinned::Moved, "rtsp://192.168.1.10/live"},
        {rtsp, "http://192.168.1.10/live", Pinned::Refused, nullptr},
        {svc, "rtsp://192.168.1.10/onvif", Pinned::Refused, nullptr},
        // Other schemes, or none: refused.
        {svc, "file:///etc/hostname", Pinned::Refused, nullptr},
        {svc, "file://192.168.1.10/etc/hostname", Pinned::Refused, nullptr},
        {svc, "httpg://192.168.1.10/onvif", Pinned::Refused, nullptr},
        {svc, "https://192.168.1.10/onvif", Pinned::Refused, nullptr},
        {svc, "soap.udp://192.168.1.10:3702", Pinned::Refused, nullptr},
        {svc, "192.168.1.10:80/onvif", Pinned::Refused, nullptr},
        {svc, "/onvif/media_service", Pinned::Refused, nullptr},
        {svc, "http:/192.168.1.10/onvif", Pinned::Refused, nullptr},
        {svc, "", Pinned::Refused, nullptr},
        {svc, nullptr, Pinned::Refused, nullptr},
        // No host, a bad port, '@' in the path, blanks and control characters.
        {svc, "http:///onvif", Pinned::Refused, nullptr},
        {svc, "http://admin@/onvif", Pinned::Refused, nullptr},
        {svc, "http://192.168.1.10:0/onvif", Pinned::Refused, nullptr},
        {svc, "http://192.168.1.10:65536/onvif", Pinned::Refused, nullptr},
        {svc, "http://192.168.1.10:80a/onvif", Pinned::Refused, nullptr},
        {svc, "http://[fe80::1/onvif", Pinned::Refused, nullptr},
        {svc, "http://192.168.1.10/x@10.0.0.5/onvif", Pinned::Refused, nullptr},
        {svc, "http://192.168.1.10/onvif http://10.0.0.5/onvif", Pinned::Refused, nullptr},
        {svc, "http://192.168.1.10/onvif\r\nHost: 10.0.0.5", Pinned::Refused, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address ? c.address : "(null)");
        Pinned how;
        std::string out = pinned_text(c, &how);
        EXPECT_EQ(how, c.how);
        if (c.how == Pinned::Refused) {
            EXPECT_EQ(out, "untouched");
            continue;
        }
        EXPECT_EQ(out, c.pinned);
        if (c.use == AddressUse::Service) {
            EXPECT_EQ(runtime_destination(out).rfind(std::string(kDeviceHost) + ":", 0), 0u)
                << "the SOAP runtime sends it to the device";
        }
    }
}

TEST(OnvifAddress, AnAddressThatDoesNotFitIsRefused)
{
    PinCase c{AddressUse::Service, "http://10.0.0.5/onvif/media_service", Pinned::Moved, nullptr};
    Pinned how;
    EXPECT_EQ(pinned_text(c, &how, strlen("http://192.168.1.10:8080/onvif/media_service") + 1),
              "http://192.168.1.10:8080/onvif/media_service");
    EXPECT_EQ(how, Pinned::Moved);
    EXPECT_EQ(pinned_text(c, &how, strlen("http://192.168.1.10:8080/onvif/media_service")), "untouched");
    EXPECT_EQ(how, Pinned::Refused);
}

namespace {

FakeOnvifModel every_service()
{
    FakeOnvifModel m;
    m.profiles[0].hasPtz = true;
    m.profiles.push_back(fake_onvif_sub_profile());
    return m;
}

std::string host_port(const FakeOnvifDevice &fake) { return fake.address() + ":" + std::to_string(fake.port()); }

// A device whose capabilities, services, subscriptions and snapshots name another host
// (as servicesAt makes their base from it), and that other host: a fake device of its own
// that would answer anything it is asked.
struct DeviceNamingAnotherHost {
    FakeOnvifDevice other{every_service(), vs_test::private_loopback_address()};
    FakeOnvifDevice device{every_service()};
    OnvifDevRecord dev{device};
    explicit DeviceNamingAnotherHost(
        const std::function<std::string(const FakeOnvifDevice &)> &servicesAt = &FakeOnvifDevice::base)
    {
        std::string at = servicesAt(other);
        device.with_model([&](FakeOnvifModel &m) { m.servicesAt = at; });
    }
};

// What a request may take when nothing answers it: the connect and answer time-outs of
// GetStreamUri (1 s each), with room for a loaded machine. A request that reads the held
// standard input would wait until it is let go.
constexpr auto kRequestBudget = std::chrono::seconds(5);

}  // namespace

TEST(OnvifAddress, EveryServiceNamedOnAnotherHostIsAskedOnTheDevice)
{
    LogCatcher log("onvif-address");
    DeviceNamingAnotherHost d;
    tOnvifDev *dev = d.dev.get();
    ASSERT_EQ(onvif_get_capabilities(dev), 0);
    ASSERT_EQ(onvif_get_services(dev, 0), 0);
    const std::string onDevice = "http://" + d.device.address() + ":" + std::to_string(d.device.port());
    EXPECT_EQ(std::string(dev->capa->media), onDevice + "/onvif/media_service");
    EXPECT_EQ(std::string(dev->capa->media2), onDevice + "/onvif/media2_service");
    EXPECT_TRUE(log.any_contains("media address names another host: used on the device, " + onDevice));

    tMotionCfg motion{};
    tHumanDetectCfg human{};
    tOnvifPresetList presets{};
    tImageCfg img{};
    tVideoEncStream venc{};
    struct Case {
        const char *op;  // as the fake names it
        std::function<int()> call;
    } cases[] = {
        {"GetProfiles", [&] { return onvif_get_profiles(dev); }},
        {"media2.GetProfiles", [&] { return onvif_get_media2_profile(dev); }},
        {"GetStreamUri", [&] { return onvif_get_stream_url(dev, 0); }},
        {"GetSnapshotUri", [&] { return onvif_get_snapshot_uri(dev, 0); }},
        {"GetVideoEncoderConfiguration", [&] { return onvif_get_video_encoder_config(dev, &venc, 0); }},
        {"imaging.GetImagingSettings", [&] { return onvif_get_imaging_settings(dev, &img, 0); }},
        {"ptz.GetPresets", [&] { return onvif_ptz_get_presets(dev, &presets, 0); }},
        {"analytics.GetAnalyticsModules", [&] { return onvif_analytics_get_modules(dev, &motion); }},
        {"events.GetEventProperties", [&] { return onvif_event_get_properties(dev, &human); }},
        {"events.Subscribe", [&] { return onvif_event_subscribe(dev); }},
        {"events.Renew", [&] { return onvif_event_renew(dev); }},
        {"events.Unsubscribe", [&] { return onvif_event_unsubscribe(dev); }},
        {"events.CreatePullPointSubscription", [&] { return onvif_event_create_pullpoint(dev); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(d.device.count(c.op), 1);
    }
    EXPECT_EQ(d.other.connections(), 0) << "nothing reached the other host";
    EXPECT_EQ(request_path(d.device.last("events.Renew").raw), "/onvif/subscription/1");
    EXPECT_EQ(field(d.device.last("events.Renew").raw, "wsa5:To"), d.other.base() + "/onvif/subscription/1")
        << "the subscription is named as the device named it";
    EXPECT_TRUE(log.any_contains("snapshot address names another host"));
}

TEST(OnvifAddress, AddressesOfOtherSchemesLeaveTheirServiceOut)
{
    const struct {
        const char *what;
        std::function<std::string(const FakeOnvifDevice &)> at;
    } cases[] = {
        {"file", [](const FakeOnvifDevice &) { return std::string("file://"); }},
        {"httpg", [](const FakeOnvifDevice &o) { return "httpg://" + host_port(o); }},
        {"no scheme", [](const FakeOnvifDevice &o) { return host_port(o); }},
        {"https", [](const FakeOnvifDevice &o) { return "https://" + host_port(o); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DeviceNamingAnotherHost d(c.at);
        LogCatcher log("onvif-address-scheme");
        ASSERT_EQ(onvif_get_capabilities(d.dev.get()), 0);
        EXPECT_STREQ(d.dev->capa->media, "");
        EXPECT_STREQ(d.dev->capa->events, "");
        EXPECT_TRUE(log.any_contains("media address refused"));
        EXPECT_EQ(onvif_get_services(d.dev.get(), 0), 0);
        EXPECT_STREQ(d.dev->capa->media2, "");
        EXPECT_EQ(onvif_get_profiles(d.dev.get()), -1) << "as for a device without media";
        EXPECT_EQ(onvif_event_subscribe(d.dev.get()), -1);
        EXPECT_EQ(d.device.operations(), (std::vector<std::string>{"GetCapabilities", "GetServices"}));
        EXPECT_EQ(d.other.connections(), 0);
    }
}

// Service addresses that name an account and a secret in their query, on the device's
// host and on another one: the query goes to the device whole with each request, the
// account goes nowhere, and no log line shows either.
TEST(OnvifAddress, SecretsInServiceAddressesStayOutOfTheLog)
{
    for (bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "on another host" : "on the device");
        DeviceNamingAnotherHost d;
        const std::string named = host_port(elsewhere ? d.other : d.device);
        d.device.with_model(
            [&](FakeOnvifModel &m) { m.servicesAt = "http://admin:Svc-pw@" + named + "/x?token=Svc-tk&at="; });
        LogCatcher log("onvif-address-secrets");
        ASSERT_EQ(onvif_get_capabilities(d.dev.get()), 0);
        ASSERT_EQ(onvif_get_profiles(d.dev.get()), 0);
        const std::string path = "/x?token=Svc-tk&at=/onvif/media_service";
        EXPECT_EQ(request_path(d.device.last("GetProfiles").raw), path);
        EXPECT_STREQ(d.dev->capa->media, ("http://" + host_port(d.device) + path).c_str());
        EXPECT_TRUE(log.wait_contains("media_capa_url: http://" + host_port(d.device) +
                                      "/x?token=******&at=/onvif/media_service"));
        if (elsewhere) {
            EXPECT_TRUE(log.any_contains("media address names another host: used on the device, http://" +
                                         host_port(d.device)));
        }
        for (const std::string &line : log.lines()) {
            EXPECT_EQ(line.find("Svc-pw"), std::string::npos) << line;
            EXPECT_EQ(line.find("Svc-tk"), std::string::npos) << line;
        }
        EXPECT_EQ(d.other.connections(), 0);
    }
}

// An endpoint that did not come through the pinning (set by hand here) is not called: not
// on another host, and never through the standard streams.
TEST(OnvifAddress, AnEndpointOffTheDeviceIsNotCalled)
{
    DeviceNamingAnotherHost d;
    ASSERT_EQ(onvif_get_capabilities(d.dev.get()), 0);
    ASSERT_EQ(onvif_get_profiles(d.dev.get()), 0);
    const std::string other = host_port(d.other);
    for (const std::string &media :
         {d.other.base() + "/onvif/media_service", std::string("file:///etc/hostname"), "httpg://" + other + "/onvif/media_service",
          other + "/onvif/media_service", d.device.base() + "/x@" + other + "/onvif/media_service"}) {
        SCOPED_TRACE(media);
        snprintf(d.dev->capa->media, ONVIF_ADDR_LEN, "%s", media.c_str());
        d.device.clear_requests();
        HeldStdio stdio;
        ASSERT_TRUE(stdio.held());
        auto asked = std::async(std::launch::async, [&] { return onvif_get_stream_url(d.dev.get(), 0); });
        bool answered = asked.wait_for(kRequestBudget) == std::future_status::ready;
        stdio.release_input();
        int rc = asked.get();
        std::string written = stdio.output();
        stdio.restore();
        EXPECT_TRUE(answered);
        EXPECT_EQ(rc, -1);
        EXPECT_EQ(written, "");
        EXPECT_TRUE(d.device.requests().empty());
    }
    EXPECT_EQ(d.other.connections(), 0);
}

// The last guard: a request whose endpoint holds no host fails at once, and neither reads
// the standard input nor writes the standard output.
TEST(OnvifAddress, AContextNeverUsesTheStandardStreams)
{
    for (const char *endpoint : {"file:///etc/hostname", "/onvif/device_service", ""}) {
        SCOPED_TRACE(endpoint);
        struct soap *s = onvif_soap_new(1000, 1000);
        ASSERT_NE(s, nullptr);
        HeldStdio stdio;
        ASSERT_TRUE(stdio.held());
        auto asked = std::async(std::launch::async, [&] {
            struct _tds__GetHostname req;
            struct _tds__GetHostnameResponse resp;
            return soap_call___tds__GetHostname(s, endpoint, nullptr, &req, &resp);
        });
        bool answered = asked.wait_for(kRequestBudget) == std::future_status::ready;
        stdio.release_input();
        int rc = asked.get();
        std::string written = stdio.output();
        stdio.restore();
        onvif_soap_free(s);
        EXPECT_TRUE(answered) << "it waited for the standard input";
        EXPECT_NE(rc, SOAP_OK);
        EXPECT_EQ(written, "") << "the request went to the standard output";
    }
}
