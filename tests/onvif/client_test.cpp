// ONVIF operations against the fake device on loopback: what goes on the wire (envelope,
// action, body, digest), what comes back into the device record, and how failures and
// time-outs are reported.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <limits.h>
#include <math.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "fake_onvif.h"
#include "log_catcher.h"
#include "onvif_dev_client.h"
#include "wire_text.h"

using namespace vs::test;
using Clock = std::chrono::steady_clock;

namespace {

using Dev = OnvifDevRecord;

// What a loaded machine may take to run a thread whose wait has ended: an answer's budget
// may be overrun by this much, never more.
const int kSchedulingSlackMs = 1500;

long long ms_between(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Capabilities, services and profiles: what the connect sequence learns first.
void connect(Dev &dev)
{
    ASSERT_EQ(onvif_get_capabilities(dev.get()), 0);
    ASSERT_EQ(onvif_get_services(dev.get(), 0), 0);
    ASSERT_EQ(onvif_get_profiles(dev.get()), 0);
}

// Neither the password nor the nonce or digest of any request the device received shows
// in a log line.
void expect_no_credential_logged(const LogCatcher &log, const FakeOnvifDevice &fake, const std::string &password)
{
    std::vector<std::string> secrets = {password};
    for (const FakeOnvifRequest &r : fake.requests()) {
        for (const char *tag : {"wsse:Nonce", "wsse:Password"}) {
            if (!field(r.raw, tag).empty())
                secrets.push_back(field(r.raw, tag));
        }
    }
    for (const std::string &line : log.lines()) {
        for (const std::string &secret : secrets)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

FakeOnvifModel two_profiles()
{
    FakeOnvifModel m;
    FakeOnvifProfile sub;
    sub.token = "profile_1";
    sub.name = "subStream";
    sub.vecToken = "vec_1";
    sub.vecName = "VideoEncoder_1";
    sub.width = 720;
    sub.height = 576;
    sub.media2EncoderToken = "vec2_1";
    m.profiles.push_back(sub);
    return m;
}

}  // namespace

/* ------------------------------------------------------------------ wire format */

TEST(OnvifWire, EachOperationSendsItsActionAndBody)
{
    FakeOnvifModel m = two_profiles();
    m.osds = {{"osd_0", "Plain", "UpperLeft", false, 0, 0, "Gate", 0}};
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_media2_profile(dev.get()), 0);

    tImageCfg img{};
    tVideoEncStream venc{};
    tOsdCfg osd{};
    tOnvifDateTime utc{2026, 12, 12, 8, 30, 0};
    setenv("TZ", "CET-1", 1);
    tzset();
    struct Case {
        const char *op;  // as the fake names it
        std::function<int()> call;
        const char *action;
        const char *element;  // first element of the body
    } cases[] = {
        {"GetCapabilities", [&] { return onvif_get_capabilities(dev.get()); },
         "http://www.onvif.org/ver10/device/wsdl/GetCapabilities", "tds:GetCapabilities"},
        {"GetServices", [&] { return onvif_get_services(dev.get(), 1); },
         "http://www.onvif.org/ver10/device/wsdl/GetServices", "tds:GetServices"},
        {"GetDeviceInformation", [&] { return onvif_get_device_information(dev.get()); },
         "http://www.onvif.org/ver10/device/wsdl/GetDeviceInformation", "tds:GetDeviceInformation"},
        {"GetHostname", [&] { return onvif_get_hostname(dev.get()); },
         "http://www.onvif.org/ver10/device/wsdl/GetHostname", "tds:GetHostname"},
        {"SetSystemDateAndTime", [&] { return onvif_set_system_date_time(dev.get(), 0, &utc); },
         "http://www.onvif.org/ver10/device/wsdl/SetSystemDateAndTime", "tds:SetSystemDateAndTime"},
        {"imaging.GetOptions", [&] { return onvif_get_Img_options(dev.get(), 0); },
         "http://www.onvif.org/ver20/imaging/wsdl/GetOptions", "timg:GetOptions"},
        {"imaging.GetImagingSettings", [&] { return onvif_get_imaging_settings(dev.get(), &img, 0); },
         "http://www.onvif.org/ver20/imaging/wsdl/GetImagingSettings", "timg:GetImagingSettings"},
        {"imaging.SetImagingSettings", [&] { return onvif_set_imaging_settings(dev.get(), &img, 0); },
         "http://www.onvif.org/ver20/imaging/wsdl/SetImagingSettings", "timg:SetImagingSettings"},
        {"GetProfiles", [&] { return onvif_get_profiles(dev.get()); },
         "http://www.onvif.org/ver10/media/wsdl/GetProfiles", "trt:GetProfiles"},
        {"GetStreamUri", [&] { return onvif_get_stream_url(dev.get(), 1); },
         "http://www.onvif.org/ver10/media/wsdl/GetStreamUri", "trt:GetStreamUri"},
        {"GetSnapshotUri", [&] { return onvif_get_snapshot_uri(dev.get(), 0); },
         "http://www.onvif.org/ver10/media/wsdl/GetSnapshotUri", "trt:GetSnapshotUri"},
        {"GetVideoEncoderConfigurationOptions", [&] { return onvif_get_video_encoder_options(dev.get(), 1); },
         "http://www.onvif.org/ver10/media/wsdl/GetVideoEncoderConfigurationOptions",
         "trt:GetVideoEncoderConfigurationOptions"},
        {"GetVideoEncoderConfiguration", [&] { return onvif_get_video_encoder_config(dev.get(), &venc, 0); },
         "http://www.onvif.org/ver10/media/wsdl/GetVideoEncoderConfiguration",
         "trt:GetVideoEncoderConfiguration"},
        {"SetVideoEncoderConfiguration", [&] { return onvif_set_video_encoder_config(dev.get(), &venc, 0); },
         "http://www.onvif.org/ver10/media/wsdl/SetVideoEncoderConfiguration",
         "trt:SetVideoEncoderConfiguration"},
        {"GetOSDs", [&] { return onvif_get_osds(dev.get(), &osd, 0); },
         "http://www.onvif.org/ver10/media/wsdl/GetOSDs", "trt:GetOSDs"},
        {"SetOSD", [&] { return onvif_set_osd(dev.get(), &osd, 0); },
         "http://www.onvif.org/ver10/media/wsdl/SetOSD", "trt:SetOSD"},
        {"SetSynchronizationPoint", [&] { return onvif_set_sync_point(dev.get(), 0); },
         "http://www.onvif.org/ver10/media/wsdl/SetSynchronizationPoint", "trt:SetSynchronizationPoint"},
        {"media2.GetProfiles", [&] { return onvif_get_media2_profile(dev.get()); },
         "http://www.onvif.org/ver20/media/wsdl/GetProfiles", "tr2:GetProfiles"},
        {"media2.GetVideoEncoderConfigurationOptions",
         [&] { return onvif_media2_get_video_encoder_options(dev.get(), 0); },
         "http://www.onvif.org/ver20/media/wsdl/GetVideoEncoderConfigurationOptions",
         "tr2:GetVideoEncoderConfigurationOptions"},
        {"media2.GetVideoEncoderConfigurations",
         [&] { return onvif_media2_get_video_encoder_configs(dev.get(), &venc, 0); },
         "http://www.onvif.org/ver20/media/wsdl/GetVideoEncoderConfigurations",
         "tr2:GetVideoEncoderConfigurations"},
        {"media2.SetVideoEncoderConfiguration",
         [&] { return onvif_media2_set_video_encoder_config(dev.get(), &venc, 0); },
         "http://www.onvif.org/ver20/media/wsdl/SetVideoEncoderConfiguration",
         "tr2:SetVideoEncoderConfiguration"},
        {"media2.GetOSDs", [&] { return onvif_media2_get_osds(dev.get(), &osd, 0); },
         "http://www.onvif.org/ver20/media/wsdl/GetOSDs", "tr2:GetOSDs"},
        {"media2.SetOSD", [&] { return onvif_media2_set_osd(dev.get(), &osd, 0); },
         "http://www.onvif.org/ver20/media/wsdl/SetOSD", "tr2:SetOSD"},
        {"media2.SetSynchronizationPoint", [&] { return onvif_media2_set_sync_point(dev.get(), 0); },
         "http://www.onvif.org/ver20/media/wsdl/SetSynchronizationPoint", "tr2:SetSynchronizationPoint"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        fake.clear_requests();
        EXPECT_EQ(c.call(), 0);
        FakeOnvifRequest r = fake.last(c.op);
        ASSERT_FALSE(r.raw.empty());
        // SOAP 1.2: the action travels as a parameter of the media type.
        EXPECT_NE(r.raw.find("Content-Type: application/soap+xml; charset=utf-8; action=\"" +
                             std::string(c.action) + "\""),
                  std::string::npos)
            << r.raw.substr(0, 400);
        EXPECT_NE(r.raw.find("xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\""), std::string::npos);
        std::string b = body(r.raw);
        ASSERT_FALSE(b.empty()) << r.raw;
        EXPECT_EQ(first_element(b), c.element);
        EXPECT_EQ(r.raw.find("wsse:Security"), std::string::npos) << "no credentials, no header";
    }
    unsetenv("TZ");
    tzset();
}

TEST(OnvifWire, RequestBodiesCarryTheTokensAndValues)
{
    FakeOnvifDevice fake(two_profiles());
    Dev dev(fake);
    dev->capa->category = 5;  // media
    connect(dev);
    EXPECT_EQ(field(fake.last("GetCapabilities").raw, "tds:Category"), "Media");
    dev->capa->category = 9;  // out of range: no category element at all
    ASSERT_EQ(onvif_get_capabilities(dev.get()), 0);
    EXPECT_EQ(field(fake.last("GetCapabilities").raw, "tds:Category"), "<none>");

    ASSERT_EQ(onvif_get_stream_url(dev.get(), 1), 0);
    std::string raw = fake.last("GetStreamUri").raw;
    EXPECT_EQ(field(raw, "tt:Stream"), "RTP-Unicast");
    EXPECT_EQ(field(raw, "tt:Protocol"), "RTSP");
    EXPECT_EQ(field(raw, "trt:ProfileToken"), "profile_1");
    EXPECT_STREQ(dev->streamUrl[1], "rtsp://127.0.0.1:554/profile_1");

    ASSERT_EQ(onvif_get_services(dev.get(), 1), 0);
    EXPECT_EQ(field(fake.last("GetServices").raw, "tds:IncludeCapability"), "true");
    ASSERT_EQ(onvif_get_services(dev.get(), 0), 0);
    EXPECT_EQ(field(fake.last("GetServices").raw, "tds:IncludeCapability"), "false");
}

/* ------------------------------------------------------------------ digest */

TEST(OnvifDigest, RightPasswordIsAcceptedAndTheDigestRecomputes)
{
    LogCatcher log("onvif-client-digest");
    FakeOnvifModel m;
    m.user = "admin";
    m.password = "pa55word";
    FakeOnvifDevice fake(m);
    Dev dev(fake, "admin", "pa55word");
    ASSERT_EQ(dev->useWsse, 1);
    connect(dev);
    FakeOnvifRequest r = fake.last("GetProfiles");
    EXPECT_TRUE(r.authenticated);
    EXPECT_EQ(field(r.raw, "wsse:Username"), "admin");
    EXPECT_EQ(attr(r.raw, "Type"),
              "http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-username-token-profile-1.0#PasswordDigest");
    EXPECT_NE(r.raw.find("SOAP-ENV:mustUnderstand=\"true\""), std::string::npos);
    EXPECT_EQ(r.raw.find("pa55word"), std::string::npos) << "the password never travels";

    // Recompute Base64(SHA-1(nonce + created + password)) with Python's hashlib.
    std::string nonce = field(r.raw, "wsse:Nonce");
    std::string created = field(r.raw, "wsu:Created");
    std::string digest = field(r.raw, "wsse:Password");
    ASSERT_EQ(nonce.size(), 28u);  // 20 bytes
    ASSERT_EQ(created.size(), 20u);
    EXPECT_EQ(created[10], 'T');
    EXPECT_EQ(created[19], 'Z');
    std::string cmd = "/usr/bin/python3 -c 'import hashlib,base64,sys; n=base64.b64decode(sys.argv[1]); "
                      "print(base64.b64encode(hashlib.sha1(n+sys.argv[2].encode()+b\"pa55word\").digest()).decode())' " +
                      nonce + " " + created;
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[128] = {0};
    ASSERT_NE(fgets(buf, sizeof(buf), p), nullptr);
    pclose(p);
    EXPECT_EQ(std::string(buf), digest + "\n");

    // Every request gets a fresh nonce.
    ASSERT_EQ(onvif_get_stream_url(dev.get(), 0), 0);
    EXPECT_NE(field(fake.last("GetStreamUri").raw, "wsse:Nonce"), nonce);
    EXPECT_TRUE(log.wait_contains("MediaUri->Uri: rtsp://127.0.0.1:554/profile_0"));
    expect_no_credential_logged(log, fake, "pa55word");
}

TEST(OnvifDigest, WrongPasswordIsRefused)
{
    struct Case {
        const char *what;
        FakeOnvifRefusal refusal;
    } cases[] = {
        {"NotAuthorized fault", FakeOnvifRefusal::Soap12Fault},
        {"SOAP 1.2 fault coded NotAuthorized", FakeOnvifRefusal::Soap12FaultCode},
        // gSOAP gives the fault code of a 1.1 message as its subcode too.
        {"SOAP 1.1 NotAuthorized fault", FakeOnvifRefusal::Soap11Fault},
        {"HTTP 401", FakeOnvifRefusal::Http401},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FakeOnvifModel m;
        m.user = "admin";
        m.password = "right";
        m.refusal = c.refusal;
        FakeOnvifDevice fake(m);
        LogCatcher log("onvif-client-refused");
        Dev dev(fake, "admin", "Wr0ng-pw");
        int rc = onvif_get_capabilities(dev.get());
        EXPECT_EQ(rc, 401) << "a NotAuthorized fault refuses the credentials as HTTP 401 does";
        EXPECT_FALSE(fake.last("GetCapabilities").authenticated);
        EXPECT_EQ(onvif_get_device_information(dev.get()), -3);
        EXPECT_EQ(onvif_get_hostname(dev.get()), 253);
        EXPECT_EQ(onvif_get_services(dev.get(), 0), 253);
        strcpy(dev->capa->media, (fake.base() + "/onvif/media_service").c_str());
        EXPECT_EQ(onvif_get_profiles(dev.get()), 401) << "refusals of GetProfiles come back as 401";
        EXPECT_EQ(dev->profile_tn, nullptr);
        EXPECT_TRUE(log.wait_contains("soap error"));
        expect_no_credential_logged(log, fake, "Wr0ng-pw");
    }
}

TEST(OnvifDigest, EmptyUserSendsNoHeaderEvenWithTheFlagOn)
{
    FakeOnvifDevice fake;
    Dev dev(fake, "", "secret");
    dev->useWsse = 1;
    ASSERT_EQ(onvif_get_capabilities(dev.get()), 0);
    EXPECT_EQ(fake.last("GetCapabilities").raw.find("Security"), std::string::npos);
}

// A device that answers capabilities and services to anyone, the rest only with a digest.
FakeOnvifModel digest_after_capabilities()
{
    FakeOnvifModel m;
    m.user = "admin";
    m.password = "pw";
    m.openOperations = {"GetCapabilities", "GetServices"};
    return m;
}

TEST(OnvifDigest, GetProfilesRetriesOnceWithTheDigestAfterARefusal)
{
    FakeOnvifDevice fake(digest_after_capabilities());
    Dev dev(fake, "admin", "pw");
    dev->useWsse = 0;
    ASSERT_EQ(onvif_get_capabilities(dev.get()), 0);
    ASSERT_EQ(dev->useWsse, 0);
    auto t0 = Clock::now();
    ASSERT_EQ(onvif_get_profiles(dev.get()), 0);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
    EXPECT_GE(ms, 100) << "waits 100 ms before the second try";
    EXPECT_EQ(dev->useWsse, 1);
    auto reqs = fake.requests();
    ASSERT_EQ(fake.count("GetProfiles"), 2);
    EXPECT_FALSE(reqs[reqs.size() - 2].authenticated);
    EXPECT_TRUE(reqs.back().authenticated);
    EXPECT_EQ(dev->profileNum, 1);
}

TEST(OnvifDigest, AFailedHostnameTurnsTheDigestOnForLaterCalls)
{
    FakeOnvifDevice fake(digest_after_capabilities());
    Dev dev(fake, "admin", "pw");
    dev->useWsse = 0;
    ASSERT_EQ(onvif_get_capabilities(dev.get()), 0);
    EXPECT_EQ(onvif_get_hostname(dev.get()), 253);
    EXPECT_EQ(dev->useWsse, 1);
    ASSERT_EQ(onvif_get_profiles(dev.get()), 0);
    EXPECT_EQ(fake.count("GetProfiles"), 1) << "first GetProfiles already carries the digest";
}

/* ------------------------------------------------------------------ failures and time-outs */

TEST(OnvifFailure, FaultsDropsAnd401AreReported)
{
    FakeOnvifDevice fake;
    Dev dev(fake);
    connect(dev);
    struct Case {
        FakeOnvifAction action;
        int want;
    } cases[] = {
        {FakeOnvifAction::Fault, 12},
        {FakeOnvifAction::Http401, 401},
        {FakeOnvifAction::Drop, -1},  // gSOAP's end-of-file code
    };
    // Each is told at once, not when the wait for an answer runs out: a slow device's 3.5 s
    // for the stream address, room enough for a loaded machine.
    dev->slowDevice = 1;
    for (const auto &c : cases) {
        fake.set_behaviour("GetStreamUri", {c.action, 0});
        const auto called = Clock::now();
        EXPECT_EQ(onvif_get_stream_url(dev.get(), 0), c.want);
        EXPECT_LT(ms_between(called, Clock::now()), 3500);
    }
}

TEST(OnvifFailure, OperationsThatFailSaySo)
{
    FakeOnvifModel m = two_profiles();
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    tImageCfg img{};
    img.bright = 99;
    fake.set_behaviour("imaging.GetImagingSettings", {FakeOnvifAction::Fault, 0});
    EXPECT_EQ(onvif_get_imaging_settings(dev.get(), &img, 0), 12);
    EXPECT_EQ(img.bright, 99) << "record untouched after a failure";
    EXPECT_EQ(onvif_set_imaging_settings(dev.get(), &img, 0), 12);
    fake.clear_behaviours();
    fake.set_behaviour("imaging.SetImagingSettings", {FakeOnvifAction::Fault, 0});
    EXPECT_EQ(onvif_set_imaging_settings(dev.get(), &img, 0), 12);
    fake.set_behaviour("SetSystemDateAndTime", {FakeOnvifAction::Fault, 0});
    setenv("TZ", "CET-1", 1);
    tzset();
    tOnvifDateTime utc{2026, 1, 1, 0, 0, 0};
    EXPECT_EQ(onvif_set_system_date_time(dev.get(), 0, &utc), 12);
    unsetenv("TZ");
    tzset();

    // A URI that is missing or would not fit its field is a failure, never a cut one.
    fake.with_model([](FakeOnvifModel &mm) {
        mm.profiles[0].hasStreamUri = false;
        mm.profiles[1].streamUri = "rtsp://127.0.0.1:554/" + std::string(150, 'x');
    });
    strcpy(dev->streamUrl[1], "old");
    EXPECT_EQ(onvif_get_stream_url(dev.get(), 0), -1);
    EXPECT_EQ(onvif_get_stream_url(dev.get(), 1), -1);
    EXPECT_STREQ(dev->streamUrl[1], "old");

    // GetServices against a port where nothing listens.
    Dev gone(fake);
    gone->port = 1;
    EXPECT_NE(onvif_get_services(gone.get(), 0), 0);
    EXPECT_NE(onvif_get_hostname(gone.get()), 0);
}

TEST(OnvifFailure, PreconditionsFailWithoutARequest)
{
    FakeOnvifDevice fake(two_profiles());
    Dev dev(fake);
    tVideoEncStream venc{};
    tOsdCfg osd{};
    tImageCfg img{};
    EXPECT_EQ(onvif_get_profiles(dev.get()), -1) << "no media address yet";
    EXPECT_EQ(onvif_get_stream_url(dev.get(), 0), -1) << "no profiles yet";
    EXPECT_EQ(onvif_get_media2_profile(dev.get()), -1);
    connect(dev);
    fake.clear_requests();
    EXPECT_EQ(onvif_get_stream_url(dev.get(), 2), -1) << "index past profileNum";
    EXPECT_EQ(onvif_get_stream_url(dev.get(), -1), -1);
    EXPECT_EQ(onvif_get_video_encoder_config(dev.get(), &venc, 5), -1);
    EXPECT_EQ(onvif_media2_get_osds(dev.get(), &osd, 0), -1) << "no media2 token before media2 GetProfiles";
    EXPECT_EQ(onvif_get_imaging_settings(dev.get(), nullptr, 0), -1);
    EXPECT_EQ(onvif_get_imaging_settings(nullptr, &img, 0), -1);
    EXPECT_TRUE(fake.requests().empty());
}

namespace {

// A loopback port whose listener never accepts and whose accept queue is already full:
// the kernel drops further connection requests, so a connect there hangs like one to a
// device that is switched off.
class StalledListener {
public:
    StalledListener()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0 || listen(listener_, 0) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        filler_ = socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(filler_, reinterpret_cast<sockaddr *>(&a), sizeof(a)) != 0)
            port_ = 0;
    }
    ~StalledListener()
    {
        close(filler_);
        close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_ = -1, filler_ = -1, port_ = 0;
};

}  // namespace

TEST(OnvifFailure, TimeoutsAreHonouredWithinTheBudget)
{
    FakeOnvifModel m = two_profiles();
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    Dev slow(fake);
    connect(slow);
    slow->slowDevice = 1;
    StalledListener stalled;
    ASSERT_NE(stalled.port(), 0);
    Dev unreachable(fake);
    unreachable->port = stalled.port();
    tVideoEncStream venc{};
    venc.codec = 2;
    venc.width = 1920;
    venc.height = 1080;
    struct Case {
        const char *op;  // delayed by the fake; null: nothing to delay
        std::function<int()> call;
        int budgetMs;
    } cases[] = {
        {"GetStreamUri", [&] { return onvif_get_stream_url(dev.get(), 0); }, 1000},
        {"GetDeviceInformation", [&] { return onvif_get_device_information(dev.get()); }, 1000},
        // media SetVideoEncoderConfiguration waits 1.5 s for its answers
        {"SetVideoEncoderConfiguration", [&] { return onvif_set_video_encoder_config(dev.get(), &venc, 0); }, 1500},
        // a slow device gets the long column: 3.5 s for the stream address
        {"GetStreamUri", [&] { return onvif_get_stream_url(slow.get(), 0); }, 3500},
        // a connection that is never taken ends with the connect time-out
        {nullptr, [&] { return onvif_get_device_information(unreachable.get()); }, 1000},
    };
    const int kLateAnswerMs = 10000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op ? c.op : "connect");
        fake.clear_behaviours();
        if (c.op)
            fake.set_behaviour(c.op, {FakeOnvifAction::Delay, kLateAnswerMs});
        const auto called = Clock::now();
        int rc = c.call();
        const auto ended = Clock::now();
        EXPECT_NE(rc, 0);
        // Never before the budget; after it only by what a loaded machine takes to run the
        // waiting thread again, and well before the late answer would have come. Counted
        // from the call: the fake, still in an earlier case's delay, may never see this
        // request.
        EXPECT_GE(ms_between(called, ended), c.budgetMs - 20);
        EXPECT_LE(ms_between(called, ended), c.budgetMs + kSchedulingSlackMs);
    }
    fake.clear_behaviours();
}

// An answer that keeps coming a byte at a time must end the call at its budget too, also
// where the budget is not whole seconds. The answer would go on for ten budgets.
TEST(OnvifFailure, ATricklingAnswerEndsWithinTheBudget)
{
    tVideoEncStream venc{};
    venc.codec = 2;
    venc.width = 1920;
    venc.height = 1080;
    struct Case {
        const char *op;
        std::function<int(tOnvifDev *)> call;
        int budgetMs;
    } cases[] = {
        {"GetDeviceInformation", [](tOnvifDev *d) { return onvif_get_device_information(d); }, 1000},
        {"SetVideoEncoderConfiguration",
         [&venc](tOnvifDev *d) { return onvif_set_video_encoder_config(d, &venc, 0); }, 1500},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        // A fresh device each time: the fake serves one connection at a time.
        FakeOnvifDevice fake(two_profiles());
        Dev dev(fake);
        connect(dev);
        fake.set_behaviour(c.op, {FakeOnvifAction::Trickle, 10 * c.budgetMs});
        const auto called = Clock::now();
        int rc = c.call(dev.get());
        const auto ended = Clock::now();
        EXPECT_NE(rc, 0);
        ASSERT_EQ(fake.count(c.op), 1);
        EXPECT_GE(ms_between(called, ended), c.budgetMs - 20);
        EXPECT_LE(ms_between(fake.last(c.op).received, ended), c.budgetMs + kSchedulingSlackMs);
    }
}

/* ------------------------------------------------------------------ device service */

TEST(OnvifDevice, CapabilitiesServicesAndVendorMarks)
{
    FakeOnvifModel m;
    m.model = "MSF50-X";
    m.firmware = std::string(300, 'f');
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    ASSERT_EQ(onvif_get_capabilities(dev.get()), 0);
    EXPECT_EQ(std::string(dev->capa->device), fake.base() + "/onvif/device_service");
    EXPECT_EQ(std::string(dev->capa->media), fake.base() + "/onvif/media_service");
    EXPECT_EQ(std::string(dev->capa->imaging), fake.base() + "/onvif/imaging_service");
    EXPECT_EQ(std::string(dev->capa->events), fake.base() + "/onvif/event_service");
    EXPECT_EQ(dev->subscribed, 1);
    EXPECT_EQ(dev->capa->media2[0], '\0');
    ASSERT_EQ(onvif_get_services(dev.get(), 0), 0);
    EXPECT_EQ(std::string(dev->capa->media2), fake.base() + "/onvif/media2_service");

    ASSERT_EQ(onvif_get_device_information(dev.get()), 0);
    EXPECT_EQ(dev->vendorType, 2);
    EXPECT_EQ(strlen(dev->devInfo), 255u);
    fake.with_model([](FakeOnvifModel &mm) { mm.manufacturer = "IP CAMERA"; });
    ASSERT_EQ(onvif_get_device_information(dev.get()), 0);
    EXPECT_EQ(dev->vendorType, 3);

    dev->vendorType = 0;
    fake.with_model([](FakeOnvifModel &mm) { mm.hostname = "HT_HD_IPNC"; });
    ASSERT_EQ(onvif_get_hostname(dev.get()), 0);
    EXPECT_EQ(dev->vendorType, 3);
}

TEST(OnvifDevice, Media2AtTheMediaAddressIsIgnoredAndAnEmptyListIs255)
{
    FakeOnvifModel m;
    m.media2SameAddressAsMedia = true;
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    ASSERT_EQ(onvif_get_capabilities(dev.get()), 0);
    ASSERT_EQ(onvif_get_services(dev.get(), 0), 0);
    EXPECT_EQ(dev->capa->media2[0], '\0');
    fake.with_model([](FakeOnvifModel &mm) { mm.listNoServices = true; });
    EXPECT_EQ(onvif_get_services(dev.get(), 0), 255);
}

TEST(OnvifDevice, TimeZoneIsThePosixNameOfTheUtcOffset)
{
    struct Case {
        const char *tz;
        const char *sent;
    } cases[] = {
        {"UTC0", "GMT0"},         {"CET-1", "CET-1"},       {"EST5", "EST5"},
        {"IST-5:30", "IST-5:30"}, {"NPT-5:45", "NPT-5:45"}, {"VET4:30", "VET4:30"},
        {"NZST-12", "NZST-12"},   {"XXX11", "SST11"},       {"JST-9", "JST-9"},
    };
    FakeOnvifDevice fake;
    Dev dev(fake);
    connect(dev);
    tOnvifDateTime utc{2026, 12, 31, 23, 59, 58};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tz);
        setenv("TZ", c.tz, 1);
        tzset();
        ASSERT_EQ(onvif_set_system_date_time(dev.get(), 0, &utc), 0);
        std::string raw = fake.last("SetSystemDateAndTime").raw;
        EXPECT_EQ(field(raw, "tt:TZ"), c.sent);
        EXPECT_EQ(field(raw, "tds:DateTimeType"), "Manual");
        EXPECT_EQ(field(raw, "tt:Year"), "2026");
        EXPECT_EQ(field(raw, "tt:Day"), "31");
        EXPECT_EQ(field(raw, "tt:Second"), "58");
    }
    // An offset the table does not know: nothing is sent.
    fake.clear_requests();
    setenv("TZ", "XXX-13", 1);
    tzset();
    EXPECT_EQ(onvif_set_system_date_time(dev.get(), 0, &utc), -1);
    EXPECT_EQ(fake.count("SetSystemDateAndTime"), 0);
    unsetenv("TZ");
    tzset();

    char buf[32];
    EXPECT_STREQ(onvif_posix_zone_name(-270, buf, sizeof(buf)), "VET4:30");
    EXPECT_STREQ(onvif_posix_zone_name(330, buf, sizeof(buf)), "IST-5:30");
    EXPECT_EQ(onvif_posix_zone_name(30, buf, sizeof(buf)), nullptr);
}

/* ------------------------------------------------------------------ imaging */

TEST(OnvifImaging, ValuesScaleOverTheOptionRange)
{
    FakeOnvifModel m;
    m.brightness = {0, 100};
    m.contrast = {-100, 100};
    m.saturation = {50, 50};  // equal: passes values through
    m.sharpness = {10, 20};
    m.curBrightness = 50;
    m.curContrast = 0;
    m.curSaturation = 200;
    m.curSharpness = 20;
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_Img_options(dev.get(), 0), 0);
    const int32_t want[10] = {100, 0, 100, -100, 255, 0, 255, 0, 20, 10};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(dev->imgOptions[i], want[i]) << i;

    tImageCfg img{};
    img.hue = 77;
    ASSERT_EQ(onvif_get_imaging_settings(dev.get(), &img, 0), 0);
    EXPECT_EQ(img.bright, 127);
    EXPECT_EQ(img.contrast, 127);
    EXPECT_EQ(img.saturation, 200);
    EXPECT_EQ(img.sharpness, 255);
    EXPECT_EQ(img.hue, 0);

    img.bright = 255;
    img.contrast = 0;
    img.saturation = 100;
    img.sharpness = 51;
    ASSERT_EQ(onvif_set_imaging_settings(dev.get(), &img, 0), 0);
    std::string raw = fake.last("imaging.SetImagingSettings").raw;
    EXPECT_EQ(std::stof(field(raw, "tt:Brightness")), 100.0f);
    EXPECT_EQ(std::stof(field(raw, "tt:Contrast")), -100.0f);
    EXPECT_EQ(std::stof(field(raw, "tt:ColorSaturation")), 100.0f);
    EXPECT_NEAR(std::stof(field(raw, "tt:Sharpness")), 12.0f, 0.01);
    EXPECT_EQ(field(raw, "tt:Mode"), "MANUAL") << "current exposure is kept";
    EXPECT_EQ(field(raw, "tt:IrCutFilter"), "AUTO");
    EXPECT_EQ(field(raw, "timg:ForcePersistence"), "true");
    EXPECT_EQ(fake.count("imaging.GetImagingSettings"), 2) << "the set reads the current settings first";
}

// A range as wide as 32 bits allows is still one range: its width must not wrap.
TEST(OnvifImaging, TheWidestRangeStillScales)
{
    FakeOnvifModel m;
    m.brightness = {-2e9f, 2e9f};
    m.curBrightness = 0;
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_Img_options(dev.get(), 0), 0);
    tImageCfg img{};
    ASSERT_EQ(onvif_get_imaging_settings(dev.get(), &img, 0), 0);
    EXPECT_EQ(img.bright, 127);

    img.bright = 255;
    ASSERT_EQ(onvif_set_imaging_settings(dev.get(), &img, 0), 0);
    EXPECT_EQ(std::stof(field(fake.last("imaging.SetImagingSettings").raw, "tt:Brightness")), 2e9f);
}

TEST(OnvifImaging, NoOptionsMeansValuesPassThrough)
{
    FakeOnvifModel m;
    m.hasImagingOptions = false;
    m.curBrightness = 80;
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_Img_options(dev.get(), 0), 0);
    tImageCfg img{};
    ASSERT_EQ(onvif_get_imaging_settings(dev.get(), &img, 0), 0);
    EXPECT_EQ(img.bright, 80);
}

/* ------------------------------------------------------------------ numbers */

// Numbers a device sends that no int can hold (not finite, or past 32 bits) are not taken:
// the record keeps what it held, and nothing is converted out of range.
TEST(OnvifNumbers, ValuesNoIntCanHoldAreNotTaken)
{
    FakeOnvifModel m;
    m.brightness = {0, NAN};
    m.contrast = {-1e30f, 100};
    m.curContrast = NAN;
    m.curSharpness = 1e30f;
    m.osds = {{"osd_0", "Plain", "Custom", true, 1e30f, 0, "Gate", 0}};
    m.profiles[0].fps = INT_MAX;  // a float rate of 2^31 in media2
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_media2_profile(dev.get()), 0);

    ASSERT_EQ(onvif_get_Img_options(dev.get(), 0), 0);
    EXPECT_EQ(dev->imgOptions[0], 255) << "a range without a number stays the fixed one";
    EXPECT_EQ(dev->imgOptions[2], 255);
    tImageCfg img{};
    img.contrast = -7;
    ASSERT_EQ(onvif_get_imaging_settings(dev.get(), &img, 0), 0);
    EXPECT_EQ(img.contrast, -7);
    EXPECT_EQ(img.sharpness, 255) << "a huge number is past the top of the range";

    tOsdCfg osd{};
    osd.nameleft = osd.nametop = -7;
    ASSERT_EQ(onvif_media2_get_osds(dev.get(), &osd, 0), 0);
    EXPECT_EQ(osd.nameleft, -7);
    EXPECT_EQ(osd.nametop, -7);
    EXPECT_STREQ(osd.name, "Gate");

    tVideoEncStream venc{};
    venc.fps = -7;
    ASSERT_EQ(onvif_media2_get_video_encoder_configs(dev.get(), &venc, 0), 0);
    EXPECT_EQ(venc.fps, -7);
    EXPECT_EQ(venc.width, 1920);
}

/* ------------------------------------------------------------------ media profiles */

// Some devices give their addresses with the account or a password in them: the account
// is dropped (the address is used on the device alone), a password in the query stays in
// the record whole, and the log lines show it masked.
TEST(OnvifMedia, AddressesWithTheAccountInThemLogNoPassword)
{
    LogCatcher log("onvif-client-test");
    ASSERT_TRUE(log.ok());
    FakeOnvifModel m = two_profiles();
    m.profiles[0].streamUri = "rtsp://admin:Str3am-pw@127.0.0.1:554/live?user=admin&password=Str3am-q";
    m.profiles[0].snapshotUri = "http://127.0.0.1/snap.jpg?usr=admin&pwd=Sn4p-pw";
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_stream_url(dev.get(), 0), 0);
    EXPECT_STREQ(dev->streamUrl[0], "rtsp://127.0.0.1:554/live?user=admin&password=Str3am-q");
    ASSERT_EQ(onvif_get_snapshot_uri(dev.get(), 0), 0);
    EXPECT_TRUE(log.wait_contains("MediaUri->Uri: rtsp://127.0.0.1:554/live?user=admin&password=******"));
    EXPECT_TRUE(log.wait_contains("GetSnapshotUri: http://127.0.0.1/snap.jpg?usr=admin&pwd=******"));
    for (const std::string &line : log.lines()) {
        for (const char *secret : {"Str3am-pw", "Str3am-q", "Sn4p-pw"})
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
}

TEST(OnvifMedia, ProfilesAreConvertedFieldByField)
{
    FakeOnvifModel m = two_profiles();
    FakeOnvifProfile &p0 = m.profiles[0];
    p0.hasPtz = true;
    p0.panMax = 0.5f;
    p0.tiltMax = INFINITY;
    p0.zoomMax = 2.0f;
    p0.audioEncoding = 2;  // AAC
    p0.encoding = 3;       // the vendor H265 value
    FakeOnvifProfile &p1 = m.profiles[1];
    p1.extension = {"<ExtVEncoding>H265</ExtVEncoding>"};
    p1.encoding = 2;
    p1.audioEncoding = -1;
    p1.vecName = "VideoEncoderConfig_1";
    FakeOnvifProfile p2;
    p2.token = "profile_2";
    p2.hasResolution = false;
    p2.boundsWidth = 1280;
    p2.boundsHeight = 720;
    p2.hasAudio = false;
    p2.encoding = 0;  // JPEG
    m.profiles.push_back(p2);
    m.hasMedia2 = false;
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(dev->profileNum, 3);
    const tOnvifProfile &a = dev.profile(0);
    EXPECT_STREQ(a.token, "profile_0");
    EXPECT_STREQ(a.vscToken, "vsc_0");
    EXPECT_STREQ(a.vscSourceToken, "vs_0");
    EXPECT_STREQ(a.vecToken, "vec_0");
    EXPECT_STREQ(a.ascSourceToken, "as_0");
    EXPECT_STREQ(a.aecToken, "aec_0");
    EXPECT_EQ(a.width, 1920);
    EXPECT_EQ(a.height, 1080);
    EXPECT_EQ(a.fps, 25);
    EXPECT_EQ(a.videoCodec, 1) << "H265";
    EXPECT_EQ(a.extEncoding, 0);
    EXPECT_EQ(a.audioCodec, 10);
    EXPECT_STREQ(a.ptzNodeToken, "node_0");
    EXPECT_FLOAT_EQ(a.panMax, 0.5f);
    EXPECT_FLOAT_EQ(a.tiltMax, 1.0f) << "infinite limit";
    EXPECT_FLOAT_EQ(a.zoomMax, 2.0f);

    const tOnvifProfile &b = dev.profile(1);
    EXPECT_EQ(b.extEncoding, 1);
    EXPECT_EQ(b.videoCodec, 0) << "left alone with an extension encoding";
    EXPECT_EQ(b.audioCodec, 1) << "no encoding value";
    EXPECT_EQ(b.ptzToken[0], '\0');
    EXPECT_FLOAT_EQ(b.panMax, 1.0f);
    EXPECT_EQ(dev->slowDevice, 1);

    const tOnvifProfile &c = dev.profile(2);
    EXPECT_EQ(c.width, 1280) << "video source bounds without an encoder resolution";
    EXPECT_EQ(c.height, 720);
    EXPECT_EQ(c.videoCodec, -1) << "JPEG";
    EXPECT_EQ(c.ascToken[0], '\0');

    // With a media2 address known, a profile without resolution reads 0 x 0.
    fake.with_model([](FakeOnvifModel &mm) { mm.hasMedia2 = true; });
    ASSERT_EQ(onvif_get_services(dev.get(), 0), 0);
    ASSERT_EQ(onvif_get_profiles(dev.get()), 0);
    EXPECT_EQ(dev.profile(2).width, 0);
}

TEST(OnvifMedia, Media2ProfilesAddTheirTokens)
{
    FakeOnvifModel m = two_profiles();
    m.profiles[0].media2Token = "m2_a";
    m.profiles[1].media2Token = "m2_b";
    m.model = "MSF50";
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_device_information(dev.get()), 0);
    ASSERT_EQ(onvif_get_media2_profile(dev.get()), 0);
    EXPECT_STREQ(dev.profile(0).media2Token, "m2_a");
    EXPECT_STREQ(dev.profile(1).media2Token, "m2_b");
    EXPECT_STREQ(dev.profile(1).media2EncoderToken, "vec2_1");
    fake.set_behaviour("media2.GetProfiles", {FakeOnvifAction::Fault, 0});
    EXPECT_EQ(onvif_get_media2_profile(dev.get()), -3);
    fake.set_behaviour("media2.GetProfiles", {FakeOnvifAction::Drop, 0});
    EXPECT_NE(onvif_get_media2_profile(dev.get()), 0) << "a broken connection is not success";
}

/* ------------------------------------------------------------------ encoders */

TEST(OnvifEncoder, OptionsFillTheResolutionFields)
{
    FakeOnvifModel m = two_profiles();
    m.h264Resolutions[0] = {{2304, 1296}, {2592, 1944}, {1920, 1080}};
    m.h264Resolutions[1] = {{704, 576}, {640, 480}};
    m.media2Resolutions[0] = {{2048, 1536}, {2560, 1440}, {2592, 1944}};
    m.media2Resolutions[1] = {{640, 480}, {704, 576}};
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_video_encoder_options(dev.get(), 1), 0);
    ASSERT_EQ(onvif_get_video_encoder_options(dev.get(), 0), 0);
    EXPECT_EQ(dev->sub576Width, 704);
    EXPECT_EQ(dev->sub640x480, 1);
    EXPECT_EQ(dev->main2kWidth, 2304);
    EXPECT_EQ(dev->main2kHeight, 1296);
    EXPECT_EQ(dev->main5mWidth, 2592);
    EXPECT_EQ(dev->main5mHeight, 1944);
    std::string raw = fake.last("GetVideoEncoderConfigurationOptions").raw;
    EXPECT_EQ(field(raw, "trt:ConfigurationToken"), "vec_0");
    EXPECT_EQ(field(raw, "trt:ProfileToken"), "profile_0");

    Dev dev2(fake);
    connect(dev2);
    ASSERT_EQ(onvif_get_media2_profile(dev2.get()), 0);
    ASSERT_EQ(onvif_media2_get_video_encoder_options(dev2.get(), 0), 0);
    ASSERT_EQ(onvif_media2_get_video_encoder_options(dev2.get(), 1), 0);
    EXPECT_EQ(dev2->main2kWidth, 2048);
    EXPECT_EQ(dev2->main4mWidth, 2560);
    EXPECT_EQ(dev2->main4mHeight, 1440);
    EXPECT_EQ(dev2->main5mHeight, 1944);
    EXPECT_EQ(dev2->sub576Width, 704);

    // A single profile asks for no options: sub576Width keeps 720.
    FakeOnvifDevice single;
    Dev one(single);
    connect(one);
    EXPECT_EQ(onvif_get_video_encoder_options(one.get(), 0), -1);
    EXPECT_EQ(single.count("GetVideoEncoderConfigurationOptions"), 0);
    EXPECT_EQ(one->sub576Width, 720);
}

TEST(OnvifEncoder, Media1ReadConvertsEncodingAndLimits)
{
    struct Case {
        int encoding;
        std::vector<std::string> ext;
        const char *name;
        int codec, extFlag;
    } cases[] = {
        {2, {}, "main", 2, 0},
        {1, {}, "main", 4, 0},
        {3, {}, "main", 7, 0},
        {2, {}, "H265 main", 7, 0},
        {2, {"<ExtVEncoding>H265</ExtVEncoding>"}, "main", 7, 1},
        {2, {"<ExtVEncoding>H264</ExtVEncoding>"}, "main", 2, 1},
        {3, {"<a/>", "<b/>"}, "main", 7, 0},
    };
    for (const auto &c : cases) {
        FakeOnvifModel m = two_profiles();
        m.profiles[0].encoding = c.encoding;
        m.profiles[0].extension = c.ext;
        m.profiles[0].vecName = c.name;
        m.profiles[0].fps = 15;
        m.profiles[0].bitrate = 2048;
        m.profiles[0].gov = 30;
        FakeOnvifDevice fake(m);
        Dev dev(fake);
        connect(dev);
        tVideoEncStream v{};
        ASSERT_EQ(onvif_get_video_encoder_config(dev.get(), &v, 0), 0);
        EXPECT_EQ(v.codec, c.codec) << c.name << " " << c.encoding;
        EXPECT_EQ(dev.profile(0).extEncoding, c.extFlag);
        EXPECT_EQ(v.fps, 15);
        EXPECT_EQ(v.bps, 2048);
        EXPECT_EQ(v.gop, 30);
        EXPECT_EQ(v.fixbps, 1);
        EXPECT_EQ(v.width, 1920);
    }
}

TEST(OnvifEncoder, Media1SetSendsTheRecordAndNeverAZeroSize)
{
    FakeOnvifModel m = two_profiles();
    m.h264Resolutions[1] = {{704, 576}};
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_video_encoder_options(dev.get(), 1), 0);

    struct Case {
        int index, width, height;
        int sentW, sentH;
    } cases[] = {
        {1, 720, 576, 704, 576},     // the width the options list for 576 lines
        {0, 2048, 1536, 2048, 1536}, // no 2k option listed: sent as asked, not 0 x 0
        {0, 0, 0, 1920, 1080},       // no size at all: the current one is kept
    };
    for (const auto &c : cases) {
        tVideoEncStream v{};
        v.codec = 2;
        v.fps = 12;
        v.bps = 1024;
        v.gop = 24;
        v.width = c.width;
        v.height = c.height;
        ASSERT_EQ(onvif_set_video_encoder_config(dev.get(), &v, c.index), 0);
        std::string raw = body(fake.last("SetVideoEncoderConfiguration").raw);
        EXPECT_EQ(field(raw, "tt:Width"), std::to_string(c.sentW));
        EXPECT_EQ(field(raw, "tt:Height"), std::to_string(c.sentH));
        EXPECT_EQ(field(raw, "tt:FrameRateLimit"), "12");
        EXPECT_EQ(field(raw, "tt:BitrateLimit"), "1024");
        EXPECT_EQ(field(raw, "tt:GovLength"), "24");
        EXPECT_EQ(field(raw, "tt:EncodingInterval"), "1") << "the key-frame distance is not an interval";
        EXPECT_EQ(field(raw, "tt:Encoding"), "H264");
        EXPECT_EQ(field(raw, "tt:SessionTimeout"), "PT60S");
        EXPECT_EQ(field(raw, "trt:ForcePersistence"), "true");
    }
    // With a 2k option listed the fixed 2048 x 1536 becomes that option.
    dev->main2kWidth = 2304;
    dev->main2kHeight = 1296;
    tVideoEncStream v{};
    v.codec = 7;
    v.width = 2048;
    v.height = 1536;
    ASSERT_EQ(onvif_set_video_encoder_config(dev.get(), &v, 0), 0);
    std::string raw = body(fake.last("SetVideoEncoderConfiguration").raw);
    EXPECT_EQ(field(raw, "tt:Width"), "2304");
    EXPECT_EQ(field(raw, "tt:Encoding"), "H265");
}

TEST(OnvifEncoder, Media1SetIsSentForBaselineAndH265OnlyAndRefusesUnknownCodecs)
{
    struct Case {
        int h264Profile;
        std::vector<std::string> ext;
        int codec;
        bool sent;
        const char *encoding;
    } cases[] = {
        {0, {}, 2, true, "H264"},        // Baseline
        {-1, {}, 7, true, "H265"},       // no H.264 part at all
        {1, {}, 4, true, "MPEG4"},
        {1, {}, 5, false, ""},           // no encoding name: refused
        {1, {"<ExtVEncoding>H264</ExtVEncoding>"}, 7, true, "<ExtVEncoding>H265</ExtVEncoding>"},
        {1, {"<ExtVEncoding>H264</ExtVEncoding>"}, 4, false, ""},
    };
    for (const auto &c : cases) {
        FakeOnvifModel m = two_profiles();
        m.profiles[0].h264Profile = c.h264Profile;
        m.profiles[0].extension = c.ext;
        FakeOnvifDevice fake(m);
        Dev dev(fake);
        connect(dev);
        tVideoEncStream v{};
        v.codec = c.codec;
        v.width = 1280;
        v.height = 720;
        v.gop = 10;
        EXPECT_EQ(onvif_set_video_encoder_config(dev.get(), &v, 0), c.sent ? 0 : -1);
        EXPECT_EQ(fake.count("SetVideoEncoderConfiguration"), c.sent ? 1 : 0);
        if (!c.sent) {
            EXPECT_EQ(fake.count("GetVideoEncoderConfiguration"), 0) << "refused before sending";
            continue;
        }
        std::string raw = body(fake.last("SetVideoEncoderConfiguration").raw);
        if (!c.ext.empty()) {
            EXPECT_NE(raw.find(c.encoding), std::string::npos) << raw;
        } else {
            EXPECT_EQ(field(raw, "tt:Encoding"), c.encoding);
        }
        EXPECT_EQ(raw.find("<tt:H264>") != std::string::npos, c.h264Profile >= 0);
        if (c.h264Profile == 0) {
            EXPECT_EQ(field(raw, "tt:H264Profile"), "Baseline");
        }
    }
}

TEST(OnvifEncoder, Media2ReadPicksTheConfigurationOfTheIndex)
{
    FakeOnvifModel m = two_profiles();
    m.profiles[1].media2Encoding = "H265";
    m.profiles[1].media2Cbr = false;
    m.profiles[1].fps = 10;
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_media2_profile(dev.get()), 0);
    // The fake answers a profile token with that profile's configuration only.
    tVideoEncStream v{};
    ASSERT_EQ(onvif_media2_get_video_encoder_configs(dev.get(), &v, 1), 0);
    EXPECT_EQ(v.codec, 7);
    EXPECT_EQ(v.fixbps, 0);
    EXPECT_EQ(v.fps, 10);
    EXPECT_EQ(v.width, 720);
    EXPECT_EQ(v.gop, 50);
    EXPECT_EQ(field(fake.last("media2.GetVideoEncoderConfigurations").raw, "tr2:ProfileToken"), "profile_1");

    // One configuration comes back: it serves whichever index asked.
    strcpy(dev->profile_tn[0].media2Token, "profile_1");
    tVideoEncStream w{};
    ASSERT_EQ(onvif_media2_get_video_encoder_configs(dev.get(), &w, 0), 0);
    EXPECT_EQ(w.codec, 7);
    EXPECT_EQ(w.fps, 10);
}

TEST(OnvifEncoder, Media2IndexPastTheListFails)
{
    FakeOnvifModel m = two_profiles();
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_media2_profile(dev.get()), 0);
    // Two configurations listed for a token that matches none: index 1 is fine, but a
    // third profile would have nothing to read.
    strcpy(dev->profile_tn[1].media2Token, "unknown");
    tVideoEncStream v{};
    ASSERT_EQ(onvif_media2_get_video_encoder_configs(dev.get(), &v, 1), 0);
    fake.with_model([](FakeOnvifModel &mm) { mm.profiles.push_back(mm.profiles[1]); });
    ASSERT_EQ(onvif_get_profiles(dev.get()), 0);
    ASSERT_EQ(onvif_get_media2_profile(dev.get()), 0);
    fake.with_model([](FakeOnvifModel &mm) { mm.profiles.resize(2); });
    strcpy(dev->profile_tn[2].media2Token, "unknown");
    EXPECT_EQ(onvif_media2_get_video_encoder_configs(dev.get(), &v, 2), -1);
}

TEST(OnvifEncoder, Media2SetChangesTheConfigurationInPlace)
{
    FakeOnvifModel m = two_profiles();
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    ASSERT_EQ(onvif_get_media2_profile(dev.get()), 0);
    dev->sub576Width = 704;
    tVideoEncStream v{};
    v.codec = 7;
    v.width = 720;
    v.height = 576;
    v.fps = 8;
    v.bps = 512;
    v.gop = 16;
    v.fixbps = 0;
    ASSERT_EQ(onvif_media2_set_video_encoder_config(dev.get(), &v, 1), 0);
    std::string raw = body(fake.last("media2.SetVideoEncoderConfiguration").raw);
    EXPECT_EQ(field(raw, "tt:Encoding"), "H265");
    EXPECT_EQ(field(raw, "tt:Width"), "704");
    EXPECT_EQ(field(raw, "tt:Height"), "576");
    EXPECT_EQ(field(raw, "tt:FrameRateLimit"), "8");
    EXPECT_EQ(field(raw, "tt:BitrateLimit"), "512");
    EXPECT_EQ(attr(raw, "GovLength"), "16");
    EXPECT_EQ(attr(raw, "ConstantBitRate"), "false");
    EXPECT_EQ(attr(raw, "token"), "vec2_1");

    v.codec = 4;  // MPEG-4 has no media2 encoding name here
    fake.clear_requests();
    EXPECT_EQ(onvif_media2_set_video_encoder_config(dev.get(), &v, 1), -1);
    EXPECT_TRUE(fake.requests().empty());
}

/* ------------------------------------------------------------------ OSDs */

TEST(OnvifOsd, PositionsAndTextsAreRead)
{
    FakeOnvifModel m;
    m.osds = {
        {"osd_t", "DateAndTime", "UpperRight", false, 0, 0, "", 0},
        {"osd_n", "Plain", "Custom", true, -0.5f, 0.5f, "Front door", 0},
        {"osd_x", "Other", "UpperLeft", false, 0, 0, "", 0},
        {"osd_i", "Plain", "LowerLeft", false, 0, 0, "image", 1},
    };
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    for (int media2 = 0; media2 < 2; ++media2) {
        SCOPED_TRACE(media2 ? "media2" : "media");
        tOsdCfg osd{};
        osd.timeleft = osd.timetop = -1;
        if (media2) {
            ASSERT_EQ(onvif_get_media2_profile(dev.get()), 0);
            ASSERT_EQ(onvif_media2_get_osds(dev.get(), &osd, 0), 0);
        } else {
            ASSERT_EQ(onvif_get_osds(dev.get(), &osd, 0), 0);
        }
        EXPECT_EQ(osd.timeen, 1);
        EXPECT_EQ(osd.timeleft, 1900);
        EXPECT_EQ(osd.timetop, 0);
        EXPECT_EQ(osd.nameen, 1);
        EXPECT_EQ(osd.nameleft, 480);
        EXPECT_EQ(osd.nametop, 270);
        EXPECT_STREQ(osd.name, "Front door");
    }
    EXPECT_EQ(field(fake.last("GetOSDs").raw, "trt:ConfigurationToken"), "vsc_0");
    EXPECT_EQ(field(fake.last("media2.GetOSDs").raw, "tr2:ConfigurationToken"), "vsc_0");
}

TEST(OnvifOsd, SetSendsOneCustomPositionPerTextOsdAndStopsAtTheFirstError)
{
    FakeOnvifModel m;
    m.osds = {
        {"osd_t", "DateAndTime", "UpperRight", false, 0, 0, "", 0},
        {"osd_n", "Plain", "UpperLeft", false, 0, 0, "x", 0},
        {"osd_x", "Other", "UpperLeft", false, 0, 0, "", 0},
    };
    FakeOnvifDevice fake(m);
    Dev dev(fake);
    connect(dev);
    tOsdCfg osd{};
    osd.timeleft = 1440;
    osd.timetop = 270;
    osd.nameleft = 0;
    osd.nametop = 1080;
    strcpy(osd.name, "Gate <3");
    ASSERT_EQ(onvif_set_osd(dev.get(), &osd, 0), 0);
    auto reqs = fake.requests();
    std::vector<std::string> sets;
    for (const auto &r : reqs)
        if (r.operation == "SetOSD")
            sets.push_back(body(r.raw));
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(attr(sets[0], "token"), "osd_t");
    EXPECT_EQ(field(sets[0], "tt:Type"), "Text");
    EXPECT_NE(sets[0].find("<tt:Type>Custom</tt:Type>"), std::string::npos);
    EXPECT_EQ(attr(sets[0], "x"), "0.5");
    EXPECT_EQ(attr(sets[0], "y"), "0.5");
    EXPECT_EQ(field(sets[0], "tt:DateFormat"), "yyyy-MM-dd");
    EXPECT_EQ(field(sets[0], "tt:TimeFormat"), "HH:mm:ss");
    EXPECT_EQ(field(sets[0], "tt:FontSize"), "32");
    EXPECT_EQ(field(sets[0], "tt:VideoSourceConfigurationToken"), "vsc_0");
    EXPECT_EQ(attr(sets[1], "x"), "-1");
    EXPECT_EQ(attr(sets[1], "y"), "-1");
    EXPECT_EQ(field(sets[1], "tt:PlainText"), "Gate &lt;3");

    fake.clear_requests();
    fake.set_behaviour("SetOSD", {FakeOnvifAction::Fault, 0});
    EXPECT_EQ(onvif_set_osd(dev.get(), &osd, 0), 12);
    EXPECT_EQ(fake.count("SetOSD"), 1);
}

/* ------------------------------------------------------------------ conversions */

TEST(OnvifConversions, EncodingMaps)
{
    EXPECT_EQ(onvif_parse_ext_encoding(ONVIF_ENC_FORM_EXTENSION, "<ExtVEncoding>H265</ExtVEncoding>"), 7);
    EXPECT_EQ(onvif_parse_ext_encoding(ONVIF_ENC_FORM_EXTENSION, "H265"), 2);
    EXPECT_EQ(onvif_parse_ext_encoding(ONVIF_ENC_FORM_PLAIN, "H265"), 7);
    EXPECT_EQ(onvif_parse_ext_encoding(ONVIF_ENC_FORM_PLAIN, "H264"), 2);
    EXPECT_EQ(onvif_parse_ext_encoding(ONVIF_ENC_FORM_PLAIN, nullptr), 2);
    char buf[8] = "keep";
    onvif_set_encoding_fourcc(4, buf);
    EXPECT_STREQ(buf, "keep");
    onvif_set_encoding_fourcc(7, buf);
    EXPECT_STREQ(buf, "H265");
    onvif_set_encoding_fourcc(2, buf);
    EXPECT_STREQ(buf, "H264");
    const int map0[][2] = {{1, 2}, {2, 0}, {3, 1}, {0, -1}, {9, -1}};
    for (auto &c : map0)
        EXPECT_EQ(onvif_map_encoding(0, c[0]), c[1]);
    const int map1[][2] = {{1, 3}, {2, 1}, {0, 2}, {7, 2}};
    for (auto &c : map1)
        EXPECT_EQ(onvif_map_encoding(1, c[0]), c[1]);
    for (int v = 0; v < 20; ++v) {
        int want = ((v >= 4 && v <= 7) || (v >= 13 && v <= 16)) ? 1 : v == 10 ? 2 : 0;
        EXPECT_EQ(onvif_map_encoding_type(1, v), want) << v;
    }
    const int type0[][2] = {{0, 1}, {1, 4}, {2, 10}, {3, 0}};
    for (auto &c : type0)
        EXPECT_EQ(onvif_map_encoding_type(0, c[0]), c[1]);
}

/* ------------------------------------------------------------------ concurrency */

TEST(OnvifConcurrency, ProfilesAreSwappedSafelyWhileOthersReadThem)
{
    FakeOnvifDevice fake(two_profiles());
    Dev dev(fake);
    connect(dev);
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            int rc = onvif_get_stream_url(dev.get(), 1);
            if (rc != 0)
                bad++;
        }
    });
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(onvif_get_profiles(dev.get()), 0);
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_STREQ(dev->streamUrl[1], "rtsp://127.0.0.1:554/profile_1");
}
