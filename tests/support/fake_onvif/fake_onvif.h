// A fake ONVIF device on loopback (or on an address of a test namespace): a gSOAP server
// built from the client's own interface header, answering the device, media, media2,
// imaging, PTZ, events and analytics operations from a configurable model (profiles,
// encoder options, OSDs, imaging ranges, presets and tours, analytics modules and rules,
// event topics). Presets, tours, modules and rules change as a device's would. It keeps
// event subscriptions (pushed to the consumer's address, or pulled), checks the
// WS-Security UsernameToken digest, records every request as it arrived on the wire, and
// can delay, fault, answer HTTP 401 or drop the connection per operation.
#pragma once

#include "onvif_types.h"

#include <stdio.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct soap;

namespace vs::test {

struct FakeOnvifProfile {
    std::string token = "profile_0";
    std::string name = "mainStream";
    std::string vscToken = "vsc_0", vscName = "VideoSource", vscSourceToken = "vs_0";
    int boundsWidth = 1920, boundsHeight = 1080;
    bool hasEncoder = true;
    std::string vecToken = "vec_0", vecName = "VideoEncoder_0";
    int encoding = 2;  // media 1.0 value: 0 JPEG, 1 MPEG4, 2 H264, 3 H265 (vendor value)
    std::vector<std::string> extension;  // literal extension elements of the encoder
    bool hasResolution = true;
    int width = 1920, height = 1080;
    int fps = 25, encodingInterval = 1, bitrate = 4096, gov = 50;
    int h264Profile = 1;  // -1: no H264 part; 0 Baseline, 1 Main, 2 Extended, 3 High
    bool hasMpeg4 = false;
    bool hasAudio = true;
    int audioEncoding = 0;  // 0 G711, 1 G726, 2 AAC; -1: no encoding element
    bool hasAnalytics = true;
    std::string vacToken = "vac_0";
    bool hasPtz = false;
    float panMax = 1, tiltMax = 1, zoomMax = 1;
    bool hasPtzLimits = true;
    bool hasStreamUri = true;
    std::string streamUri;  // empty: rtsp://<device address>:554/<token>
    std::string snapshotUri;  // empty: <the device's address>/snapshot/<token>
    // media2 view of the same profile
    std::string media2Token;  // empty: same as token
    std::string media2EncoderToken = "vec2_0";
    std::string media2Encoding = "H264";
    bool media2Cbr = true;
};

struct FakeOnvifOsd {
    std::string token;
    std::string textType;  // "DateAndTime", "Plain", ...
    std::string posType = "Custom";
    bool hasPos = true;
    float x = 0, y = 0;
    std::string plainText;
    int type = 0;  // 0 Text, 1 Image
};

// A PTZ preset; its position is what GetPresets reports.
struct FakeOnvifPreset {
    std::string token, name;
    bool hasPosition = true;
    float x = 0, y = 0, zoom = 0;
};

struct FakeOnvifTourSpot {
    std::string presetToken;
    std::string stayTime = "PT10S";  // xsd:duration text; empty: no StayTime element
};

struct FakeOnvifTour {
    std::string token, name;
    int state = 0;  // 0 Idle, 1 Touring, 2 Paused
    std::vector<FakeOnvifTourSpot> spots;
};

// An analytics module or rule: simple items (name, value) and element items (name,
// literal XML).
struct FakeOnvifConfig {
    std::string name, type;
    std::vector<std::pair<std::string, std::string>> simpleItems;
    std::vector<std::pair<std::string, std::string>> elementItems;
};

struct FakeOnvifRange {
    float min = 0, max = 100;
};

// What a device does with one operation. Fault: a receiver fault (HTTP 500). CutReply: a
// 200 whose body stops before its Content-Length, then the connection closes. NotXml: a
// 200 whose body is plain text. Empty: a 200 without body. Http404: the service is not
// there (an HTML body, as web servers send it).
enum class FakeOnvifAction { Answer, Fault, Http401, Drop, Delay, Trickle, CutReply, NotXml, Empty, Http404 };

struct FakeOnvifBehaviour {
    FakeOnvifAction action = FakeOnvifAction::Answer;
    // For Delay: wait, then answer. For Trickle: send the start of an answer one byte
    // every 100 ms for this long, never finishing it, then hang up.
    int delayMs = 0;
};

// How the device refuses a missing or wrong digest: a SOAP 1.2 sender fault with the
// subcode ter:NotAuthorized (HTTP 400); a SOAP 1.2 fault whose code itself is
// ter:NotAuthorized, without a subcode (HTTP 500); the SOAP 1.1 form (an envelope of the 1.1
// namespace whose fault code is ter:NotAuthorized, HTTP 500); or HTTP 401.
enum class FakeOnvifRefusal { Soap12Fault, Soap12FaultCode, Soap11Fault, Http401 };

struct FakeOnvifModel {
    // Credentials: with a user set, every operation but GetSystemDateAndTime asks for a
    // digest, refused as `refusal` says.
    std::string user, password;
    FakeOnvifRefusal refusal = FakeOnvifRefusal::Soap12Fault;
    // Operations that answer without credentials even when a user is set.
    std::vector<std::string> openOperations;
    // Every answer waits this long first, as a slow device's would.
    int responseDelayMs = 0;

    std::string manufacturer = "FakeVendor", model = "FakeCam 100", firmware = "V1.2.3",
                serial = "SN0001", hardwareId = "HW1";
    std::string hostname = "fakecam";
    bool eventsSubscriptionPolicy = true;
    bool hasMedia2 = true;
    bool media2SameAddressAsMedia = false;
    bool hasImaging = true;
    bool listNoServices = false;
    // Where the device says its services are (capabilities, services, subscription
    // references, snapshot URIs): empty, its own "http://<address>:<port>"; otherwise this
    // text, e.g. another host's base or one of another scheme, with the service's path
    // ("/onvif/media_service") after it.
    std::string servicesAt;

    std::vector<FakeOnvifProfile> profiles{FakeOnvifProfile{}};
    // media 1.0 H.264 resolutions per profile index, and media2 resolutions per index.
    std::map<int, std::vector<std::pair<int, int>>> h264Resolutions;
    std::map<int, std::vector<std::pair<int, int>>> media2Resolutions;
    std::vector<FakeOnvifOsd> osds;

    FakeOnvifRange brightness, contrast, saturation, sharpness;
    bool hasImagingOptions = true;
    float curBrightness = 50, curContrast = 50, curSaturation = 50, curSharpness = 50;
    bool hasExposure = true;  // current settings carry an exposure part to be kept

    // PTZ: default continuous velocity spaces of the PTZ configuration, presets, tours.
    std::string panTiltVelocitySpace = "http://www.onvif.org/ver10/tptz/PanTiltSpaces/VelocityGenericSpace";
    std::string zoomVelocitySpace = "http://www.onvif.org/ver10/tptz/ZoomSpaces/VelocityGenericSpace";
    std::vector<FakeOnvifPreset> presets;
    std::vector<FakeOnvifTour> tours;

    // Events: the topic set of GetEventProperties (literal XML, one fragment per topic),
    // and a lifetime that replaces the one a subscriber asks for (0: as asked).
    std::vector<std::string> topics;
    int subscriptionLifetimeMs = 0;

    // Analytics modules and rules of the (one) analytics configuration.
    std::vector<FakeOnvifConfig> modules, rules;
};

// The second (sub stream) profile of a two-stream camera: profile_1 with its own encoder
// configuration, vec_1 (vec2_1 in media2); the rest as the main profile's defaults.
FakeOnvifProfile fake_onvif_sub_profile();

// A notification the device raised: its topic and the tt:Message element.
struct FakeOnvifEvent {
    std::string topic, message;
};

// A motion event as cameras raise it (topic tns1:VideoSource/MotionAlarm, IsMotion).
FakeOnvifEvent fake_onvif_motion_event(bool moving);

// One request as the device saw it.
struct FakeOnvifRequest {
    std::string operation;  // e.g. "GetProfiles", "media2.GetProfiles"
    std::string raw;        // HTTP headers and body as received
    bool authenticated = false;
    // When the whole request was in: a client times its answer from about here.
    std::chrono::steady_clock::time_point received;
};

class FakeDiscoveryResponder;

class FakeOnvifDevice {
public:
    // Listens on address (a local address of the calling thread's namespace), any port.
    explicit FakeOnvifDevice(FakeOnvifModel model = {}, const std::string &address = "127.0.0.1");
    ~FakeOnvifDevice();
    FakeOnvifDevice(const FakeOnvifDevice &) = delete;
    FakeOnvifDevice &operator=(const FakeOnvifDevice &) = delete;

    int port() const { return port_; }
    const std::string &address() const { return address_; }
    std::string base() const;  // "http://<address>:<port>"

    void set_behaviour(const std::string &operation, FakeOnvifBehaviour b);
    void clear_behaviours();

    // Model access under the device's lock (the server thread reads it per request).
    template <class F>
    void with_model(F f)
    {
        std::lock_guard<std::mutex> lk(mu_);
        f(model_);
    }
    FakeOnvifModel model() const;

    std::vector<FakeOnvifRequest> requests() const;
    // The operations of the requests so far, in the order they came.
    std::vector<std::string> operations() const;
    // TCP connections accepted so far.
    int connections() const { return connections_.load(); }
    // Last request of an operation; empty raw text when there was none.
    FakeOnvifRequest last(const std::string &operation) const;
    int count(const std::string &operation) const;
    void clear_requests();

    // Answers WS-Discovery probes on 239.255.255.250:3702 as this device (only inside a
    // test namespace), on the group joined through the device's address, after a random
    // delay of up to maxDelayMs.
    void start_discovery(int maxDelayMs = 500);

    // Raises an event: each live subscription gets it, pushed to its consumer's address
    // (Notify) or queued for PullMessages. Returns how many subscriptions got it; a
    // subscription whose lifetime ran out without a renewal gets nothing.
    int raise_event(const FakeOnvifEvent &event);
    int live_subscriptions() const;
    // Consumer address of the newest push subscription; empty when there is none.
    std::string last_consumer() const;

    // Used by the server's operation handlers.
    struct Served;
    struct Events;
    int begin(struct soap *soap, const char *operation, FakeOnvifBehaviour *b);

private:
    void serve_loop();

    mutable std::mutex mu_;
    std::condition_variable stopCv_;
    FakeOnvifModel model_;
    std::map<std::string, FakeOnvifBehaviour> behaviours_;
    std::vector<FakeOnvifRequest> requests_;
    struct soap *soap_ = nullptr;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::thread thread_;
    std::string address_;
    std::unique_ptr<FakeDiscoveryResponder> discovery_;
    std::unique_ptr<Events> events_;

public:
    std::string rx_;  // bytes of the request being served
    std::string rxTo_;  // the WS-Addressing To header of the request being served
    Events &events() { return *events_; }
};

// A client's device record pointed at the fake, released on scope exit.
struct OnvifDevRecord {
    tOnvifDev d;
    OnvifDevRecord(const FakeOnvifDevice &fake, const char *user = "", const char *password = "")
    {
        memset(&d, 0, sizeof(d));
        snprintf(d.ip, sizeof(d.ip), "%s", fake.address().c_str());
        d.port = fake.port();
        strcpy(d.user, user);
        strcpy(d.password, password);
        onvif_dev_record_init(&d);
    }
    ~OnvifDevRecord() { onvif_dev_record_free(&d); }
    OnvifDevRecord(const OnvifDevRecord &) = delete;
    OnvifDevRecord &operator=(const OnvifDevRecord &) = delete;
    tOnvifDev *operator->() { return &d; }
    tOnvifDev *get() { return &d; }
    const tOnvifProfile &profile(int i) const { return d.profile_tn[i]; }
};

}  // namespace vs::test
