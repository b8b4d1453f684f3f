/*
 * Acts as an ONVIF device on a gSOAP server with one thread. The constructor binds a free port and
 * starts serve_loop, which takes one connection at a time and lets gSOAP call the operation
 * functions in the second half. begin() records the request, checks its credentials and applies
 * the behaviour set for the operation; after that the function fills the response from the model.
 * mu_ guards the model, behaviours and request list, which test threads use while the server runs.
 * Response objects belong to the soap context and are freed after each connection.
 */
#include "fake_onvif.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "fake_discovery.h"
#include "fake_onvif_serve.h"
#include "onvif_wsse.h"

namespace vs::test {

namespace {

// gSOAP's own receive function, which recording_frecv calls to do the reading. It is set by the
// first device, before that device's context gets the recorder.
size_t (*g_plain_frecv)(struct soap *, char *, size_t) = nullptr;

// Keeps every byte the server reads, so tests see the request exactly as it arrived.
size_t recording_frecv(struct soap *soap, char *buf, size_t len)
{
    // Runs on the server thread, inside soap_serve. serve_loop and begin() use rx_ on that same
    // thread, so appending needs no lock.
    size_t n = g_plain_frecv(soap, buf, len);
    auto *dev = static_cast<FakeOnvifDevice *>(soap->user);
    if (dev && n > 0)
        dev->rx_.append(buf, n);
    return n;
}

// Sends an answer exactly as given and hangs up: answers gSOAP would never write itself.
int send_raw(struct soap *soap, const std::string &head, const std::string &body)
{
    // Each header line in head already ends with a line break, so this extra one makes the blank
    // line that separates headers from body.
    std::string bytes = head + "\r\n" + body;
    const char *p = bytes.data();
    size_t left = bytes.size();
    // send may take fewer bytes than offered, so the loop goes on from where it stopped.
    // MSG_NOSIGNAL turns a client that has hung up into an error here instead of a SIGPIPE that
    // would end the test process.
    while (left > 0) {
        ssize_t n = send(soap->socket, p, left, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        p += n;
        left -= (size_t)n;
    }
    // The socket is closed first, and SOAP_STOP then tells gSOAP that the operation is finished
    // and no response is to be written.
    soap_closesock(soap);
    return SOAP_STOP;
}

// What a device sends for the raw failures of FakeOnvifAction.
int send_raw_failure(struct soap *soap, FakeOnvifAction action)
{
    const std::string envelope = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://www.w3.org/2003/05/soap-envelope\">"
                                 "<SOAP-ENV:Body>";
    const std::string page = "<html><head><title>404 Not Found</title></head><body>Not Found</body></html>\n";
    switch (action) {
    case FakeOnvifAction::CutReply:
        // Announces a whole envelope, sends its first part only.
        return send_raw(soap,
                        "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
                        "Content-Length: " + std::to_string(envelope.size() + 400) + "\r\nConnection: close\r\n",
                        envelope);
    case FakeOnvifAction::NotXml:
        // The body and its announced length agree: "device busy" and the line break are 12 bytes.
        // The HTTP part is therefore sound and the client fails on the content alone.
        return send_raw(soap,
                        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 12\r\n"
                        "Connection: close\r\n",
                        "device busy\n");
    case FakeOnvifAction::Empty:
        return send_raw(soap,
                        "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml; charset=utf-8\r\n"
                        "Content-Length: 0\r\nConnection: close\r\n",
                        "");
    // begin() passes four actions to this function and three have cases above, so this branch
    // serves Http404.
    default:
        return send_raw(soap,
                        "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: " +
                            std::to_string(page.size()) + "\r\nConnection: close\r\n",
                        page);
    }
}

}  // namespace

// A second profile with tokens of its own. All other fields keep their defaults, so beside a
// default profile it names the same video source, and GetVideoSources lists the two as one.
FakeOnvifProfile fake_onvif_sub_profile()
{
    FakeOnvifProfile sub;
    sub.token = "profile_1";
    sub.vecToken = "vec_1";
    sub.media2EncoderToken = "vec2_1";
    return sub;
}

FakeOnvifDevice::FakeOnvifDevice(FakeOnvifModel model, const std::string &address)
    : model_(std::move(model)), address_(address), events_(make_events())
{
    soap_ = soap_new1(SOAP_XML_INDENT);
    if (!soap_)
        throw std::runtime_error("fake onvif: soap_new");
    soap_set_namespaces(soap_, namespaces);
    // The way back from the C callbacks to the device: recording_frecv gets just the soap context
    // and reads this pointer.
    soap_->user = this;
    soap_->bind_flags = SO_REUSEADDR;
    // gSOAP counts negative time-outs in microseconds and positive ones in seconds, so -50000 is
    // 50 ms and the 5 below is 5 s.
    soap_->accept_timeout = -50000;  // poll the stop flag every 50 ms
    soap_->recv_timeout = 5;
    soap_->send_timeout = 5;
    soap_->socket_flags = MSG_NOSIGNAL;
    // A new context still has the standard function here. Saving it after the replacement below
    // would make recording_frecv call itself without end.
    if (!g_plain_frecv)
        g_plain_frecv = soap_->frecv;
    soap_->frecv = recording_frecv;
    // Port 0 asks the system for a free port, so several devices can run side by side on one
    // address.
    if (!soap_valid_socket(soap_bind(soap_, address_.c_str(), 0, 16))) {
        soap_free(soap_);
        // The context is freed by hand above, since the destructor does not run when the
        // constructor throws.
        throw std::runtime_error("fake onvif: bind");
    }
    struct sockaddr_in sa {};
    socklen_t len = sizeof(sa);
    // Reads back the port the system chose; base() and the addresses built from it need the real
    // number.
    getsockname(soap_->master, reinterpret_cast<sockaddr *>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    // Started last, because the thread uses the context, the port and the receive hook at once.
    thread_ = std::thread([this] { serve_loop(); });
}

FakeOnvifDevice::~FakeOnvifDevice()
{
    {
        // stop_ is atomic, yet it is set under the lock. Otherwise a waiting operation could test
        // it, miss the notification and then sleep out its full delay.
        std::lock_guard<std::mutex> lk(mu_);
        stop_ = true;
    }
    stopCv_.notify_all();
    if (thread_.joinable())
        thread_.join();
    // After the join no operation is running, so nothing can still use these two or the context
    // freed below.
    discovery_.reset();
    events_.reset();
    // The order matters to gSOAP: first the objects it manages, then its other data, and the
    // context itself last.
    soap_destroy(soap_);
    soap_end(soap_);
    soap_free(soap_);
}

std::string FakeOnvifDevice::base() const { return "http://" + address_ + ":" + std::to_string(port_); }

// Takes effect for requests that look up their behaviour after this call and stays until replaced
// or cleared. The name must be spelled as the operation passes it, so "GetProfiles" and
// "media2.GetProfiles" are set separately.
void FakeOnvifDevice::set_behaviour(const std::string &operation, FakeOnvifBehaviour b)
{
    std::lock_guard<std::mutex> lk(mu_);
    behaviours_[operation] = b;
}

void FakeOnvifDevice::clear_behaviours()
{
    std::lock_guard<std::mutex> lk(mu_);
    behaviours_.clear();
}

// Returns a copy made under the lock, which the caller can read without holding anything.
// requests() works the same way.
FakeOnvifModel FakeOnvifDevice::model() const
{
    std::lock_guard<std::mutex> lk(mu_);
    return model_;
}

std::vector<FakeOnvifRequest> FakeOnvifDevice::requests() const
{
    std::lock_guard<std::mutex> lk(mu_);
    return requests_;
}

std::vector<std::string> FakeOnvifDevice::operations() const
{
    std::lock_guard<std::mutex> lk(mu_);
    std::vector<std::string> ops;
    for (const auto &r : requests_)
        ops.push_back(r.operation);
    return ops;
}

FakeOnvifRequest FakeOnvifDevice::last(const std::string &operation) const
{
    std::lock_guard<std::mutex> lk(mu_);
    // Searches from the newest entry back. When the operation was never recorded the result is a
    // default request, so use count() to tell the two apart.
    for (auto it = requests_.rbegin(); it != requests_.rend(); ++it)
        if (it->operation == operation)
            return *it;
    return {};
}

int FakeOnvifDevice::count(const std::string &operation) const
{
    std::lock_guard<std::mutex> lk(mu_);
    return (int)std::count_if(requests_.begin(), requests_.end(),
                              [&](const FakeOnvifRequest &r) { return r.operation == operation; });
}

void FakeOnvifDevice::clear_requests()
{
    std::lock_guard<std::mutex> lk(mu_);
    requests_.clear();
}

void FakeOnvifDevice::serve_loop()
{
    while (!stop_) {
        // Cleared before each accept, so rx_ holds the bytes of the coming connection and begin()
        // can store them as that request's text.
        rx_.clear();
        SOAP_SOCKET s = soap_accept(soap_);
        if (!soap_valid_socket(s))
            continue;  // time-out: look at the stop flag again
        ++connections_;
        // Reads and parses the request, then calls the operation function by name. The receive
        // hook has filled rx_ by the time that function runs.
        soap_serve(soap_);
        // Frees what the request and the answer allocated. Pointers from soap_new calls or from
        // the parsed request must not be kept beyond this point.
        soap_destroy(soap_);
        soap_end(soap_);
    }
}

// Common start of every operation: record, authenticate, then act as configured.
int FakeOnvifDevice::begin(struct soap *soap, const char *operation, FakeOnvifBehaviour *out)
{
    // Taken before any configured delay, so the record tells when the request reached the
    // operation and not when it was answered.
    const auto received = std::chrono::steady_clock::now();
    FakeOnvifBehaviour b;
    std::string user, password;
    FakeOnvifRefusal refusal = FakeOnvifRefusal::Soap12Fault;
    bool open = false;
    {
        // Waiting releases mu_, so a test can go on calling the device meanwhile. The behaviour is
        // looked up after the delay, which means one set during the delay already applies.
        // Stopping the device cuts the wait short.
        std::unique_lock<std::mutex> lk(mu_);
        if (model_.responseDelayMs > 0)
            stopCv_.wait_for(lk, std::chrono::milliseconds(model_.responseDelayMs), [this] { return stop_.load(); });
        auto it = behaviours_.find(operation);
        if (it != behaviours_.end())
            b = it->second;
        // The settings are copied so that the credential check and the sending below run without
        // the lock.
        user = model_.user;
        password = model_.password;
        refusal = model_.refusal;
        open = std::find(model_.openOperations.begin(), model_.openOperations.end(),
                         operation) != model_.openOperations.end();
    }
    // A result of 0 means the digest fits. A model without a user skips the check and records the
    // request as not authenticated, though it is not refused for that.
    bool authed = !user.empty() && onvif_wsse_verify_digest(soap, user.c_str(), password.c_str()) == 0;
    // The request's header is read here; answers go without one.
    rxTo_.clear();
    // Copied into a string of the device, because the parsed header is freed with the rest of the
    // request.
    if (soap->header && soap->header->wsa5__To)
        rxTo_ = soap->header->wsa5__To;
    soap->header = NULL;
    {
        // Recorded before the action is carried out, so dropped, failed and refused requests
        // appear in requests() as well.
        std::lock_guard<std::mutex> lk(mu_);
        requests_.push_back({operation, rx_, authed, received});
    }
    if (out)
        *out = b;
    // Configured failures come before the credential check, so they hit authenticated and other
    // callers alike. Delay and Answer leave the switch and go on to that check.
    switch (b.action) {
    case FakeOnvifAction::Fault:
        return soap_receiver_fault(soap, "Action failed", "configured fault");
    case FakeOnvifAction::Http401:
        // gSOAP sends a returned HTTP status code as the status of the response.
        return 401;
    case FakeOnvifAction::Drop:
        // Nothing has been sent yet, so the client sees the connection end without a single byte
        // of answer.
        soap_closesock(soap);
        return SOAP_STOP;
    case FakeOnvifAction::Delay: {
        std::unique_lock<std::mutex> lk(mu_);
        // Releases the lock while waiting and ends early when the device stops. After it the
        // request is answered or refused as usual.
        stopCv_.wait_for(lk, std::chrono::milliseconds(b.delayMs), [this] { return stop_.load(); });
        break;
    }
    case FakeOnvifAction::Trickle: {
        // Every byte arrives well within a receive time-out, the answer never does.
        static const char kHead[] = "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nX-Slow: ";
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(b.delayMs);
        std::unique_lock<std::mutex> lk(mu_);
        for (size_t i = 0; std::chrono::steady_clock::now() < until && !stop_; ++i) {
            // Once the head is used up, every further byte is an x that lengthens the X-Slow
            // value, so the header part never ends. The -1 leaves out the string's closing zero.
            char c = i < sizeof(kHead) - 1 ? kHead[i] : 'x';
            if (send(soap->socket, &c, 1, MSG_NOSIGNAL) != 1)
                break;
            // One byte each 100 ms: a delayMs of 3000 sends about 30 bytes. Waiting on the
            // condition instead of sleeping frees mu_ between bytes and lets the destructor stop
            // the loop.
            stopCv_.wait_for(lk, std::chrono::milliseconds(100), [this] { return stop_.load(); });
        }
        lk.unlock();
        soap_closesock(soap);
        return SOAP_STOP;
    }
    case FakeOnvifAction::CutReply:
    case FakeOnvifAction::NotXml:
    case FakeOnvifAction::Empty:
    case FakeOnvifAction::Http404:
        return send_raw_failure(soap, b.action);
    case FakeOnvifAction::Answer:
        break;
    }
    // Refuses when the model has a user, the operation is not among the open ones and the digest
    // did not fit. If any of the three fails to hold, the operation goes on.
    if (!user.empty() && !open && !authed) {
        if (refusal == FakeOnvifRefusal::Http401)
            return 401;
        // The fault is built first and its code replaced afterwards; the other way round the call
        // would overwrite the code.
        if (refusal == FakeOnvifRefusal::Soap12FaultCode) {
            // The ONVIF code where SOAP 1.1 has it: the fault's own code.
            soap_sender_fault(soap, "Sender not Authorized", NULL);
            *soap_faultcode(soap) = "ter:NotAuthorized";
            return SOAP_FAULT;
        }
        // In SOAP 1.1 the subcode is the fault code itself. The next request's envelope
        // sets the version again.
        if (refusal == FakeOnvifRefusal::Soap11Fault)
            soap_set_version(soap, 1);
        return soap_sender_fault_subcode(soap, "ter:NotAuthorized", "Sender not Authorized", NULL);
    }
    // The operation may now fill in its response.
    return SOAP_OK;
}

// The announced address contains the port, which is known once the constructor has returned. The
// group is joined through the device's own address, so probes must arrive on that interface. The
// UUID is fixed: two devices started this way announce the same endpoint.
void FakeOnvifDevice::start_discovery(int maxDelayMs)
{
    FakeDiscoveryMatch m;
    m.maxDelayMs = maxDelayMs;
    m.uuid = "6f1c3e0a-0000-4000-8000-00000000fa4e";
    m.xaddrs = base() + "/onvif/device_service";
    m.joinOn = {address_};
    discovery_ = std::make_unique<FakeDiscoveryResponder>(m);
}

}  // namespace vs::test

using namespace vs::test;

namespace {

// Here and below, soap_new_ with -1 makes one object and with a count makes an array. Both belong
// to the context and are freed by the cleanup in serve_loop.
struct tt__MulticastConfiguration *multicast(struct soap *s)
{
    auto *m = soap_new_tt__MulticastConfiguration(s, -1);
    m->Address = soap_new_tt__IPAddress(s, -1);
    m->Address->Type = tt__IPType__IPv4;
    m->Address->IPv4Address = dup(s, "0.0.0.0");
    m->TTL = 1;
    return m;
}

// Builds the encoder as the first media service describes it, shared by GetProfiles, GetProfile
// and GetVideoEncoderConfiguration, so the three agree. Parts the profile switches off stay null
// and are left out of the XML.
struct tt__VideoEncoderConfiguration *media1_encoder(struct soap *s, const FakeOnvifProfile &p)
{
    auto *e = soap_new_tt__VideoEncoderConfiguration(s, -1);
    e->Name = dup(s, p.vecName);
    e->token = dup(s, p.vecToken);
    e->UseCount = 1;
    e->Encoding = (enum tt__VideoEncoding)p.encoding;
    if (p.hasResolution) {
        e->Resolution = soap_new_tt__VideoResolution(s, -1);
        e->Resolution->Width = p.width;
        e->Resolution->Height = p.height;
    }
    e->Quality = 4;
    e->RateControl = soap_new_tt__VideoRateControl(s, -1);
    e->RateControl->FrameRateLimit = p.fps;
    e->RateControl->EncodingInterval = p.encodingInterval;
    e->RateControl->BitrateLimit = p.bitrate;
    // Independent of the encoding chosen above: a profile can carry an MPEG4 block, an H264 block,
    // both or neither, and both take their GOP length from the same field.
    if (p.hasMpeg4) {
        e->MPEG4 = soap_new_tt__Mpeg4Configuration(s, -1);
        e->MPEG4->GovLength = p.gov;
    }
    // A negative value means no H264 block at all; 0 is a real enum value and has to count as
    // present.
    if (p.h264Profile >= 0) {
        e->H264 = soap_new_tt__H264Configuration(s, -1);
        e->H264->GovLength = p.gov;
        e->H264->H264Profile = (enum tt__H264Profile)p.h264Profile;
    }
    e->Multicast = multicast(s);
    e->SessionTimeout = dup(s, "PT60S");
    // __size tells gSOAP how many entries __any holds, so the two must be set together. Without
    // extensions both stay untouched and nothing is added.
    if (!p.extension.empty()) {
        e->__size = (int)p.extension.size();
        e->__any = static_cast<char **>(soap_malloc(s, sizeof(char *) * p.extension.size()));
        for (size_t i = 0; i < p.extension.size(); ++i)
            e->__any[i] = dup(s, p.extension[i]);
    }
    return e;
}

// The pointer leads into the given model, so that model must outlive it; callers keep it in their
// local sv. The first match wins, and a null or unknown token gives null.
const FakeOnvifProfile *by_token(const FakeOnvifModel &m, const char *token)
{
    for (const auto &p : m.profiles)
        if (token && p.token == token)
            return &p;
    return nullptr;
}

// Position of the profile with this token (the last of several); 0 when none has it.
int index_of(const FakeOnvifModel &m, const char *token)
{
    int index = 0;
    for (size_t i = 0; i < m.profiles.size(); ++i)
        if (token && m.profiles[i].token == token)
            index = (int)i;
    return index;
}

// The same profile as the second media service describes it. It has its own encoder token, the
// encoding is a text instead of an enum, and the GOP length belongs to the encoder itself and not
// to a codec block.
struct tt__VideoEncoder2Configuration *media2_encoder(struct soap *s, const FakeOnvifProfile &p)
{
    auto *e = soap_new_tt__VideoEncoder2Configuration(s, -1);
    e->Name = dup(s, p.vecName);
    e->token = dup(s, p.media2EncoderToken);
    e->UseCount = 1;
    e->Encoding = dup(s, p.media2Encoding);
    e->Resolution = soap_new_tt__VideoResolution2(s, -1);
    e->Resolution->Width = p.width;
    e->Resolution->Height = p.height;
    e->RateControl = soap_new_tt__VideoRateControl2(s, -1);
    e->RateControl->FrameRateLimit = (float)p.fps;
    e->RateControl->BitrateLimit = p.bitrate;
    e->RateControl->ConstantBitRate = value(s, p.media2Cbr ? xsd__boolean__true_ : xsd__boolean__false_);
    e->Quality = 4;
    e->GovLength = value(s, p.gov);
    e->Profile = dup(s, "Main");
    return e;
}

void fill_osds(struct soap *s, const FakeOnvifModel &m, int *size, struct tt__OSDConfiguration **out)
{
    *size = (int)m.osds.size();
    *out = soap_new_tt__OSDConfiguration(s, *size ? *size : 1);
    // With no OSDs one element is still allocated so that the array pointer is valid, while the
    // size of 0 keeps it out of the answer.
    for (int i = 0; i < *size; ++i) {
        const FakeOnvifOsd &o = m.osds[(size_t)i];
        struct tt__OSDConfiguration &d = (*out)[i];
        d.token = dup(s, o.token);
        d.VideoSourceConfigurationToken = soap_new_tt__OSDReference(s, -1);
        // Each OSD is attached to the first profile's video source configuration. A model without
        // profiles has none to name, so a fixed token stands in.
        d.VideoSourceConfigurationToken->__item =
            dup(s, m.profiles.empty() ? std::string("vsc_0") : m.profiles[0].vscToken);
        d.Type = (enum tt__OSDType)o.type;
        d.Position = soap_new_tt__OSDPosConfiguration(s, -1);
        d.Position->Type = dup(s, o.posType);
        // Coordinates are sent just for OSDs that have them; the position type above is sent
        // either way.
        if (o.hasPos) {
            d.Position->Pos = soap_new_tt__Vector(s, -1);
            d.Position->Pos->x = value(s, o.x);
            d.Position->Pos->y = value(s, o.y);
        }
        // An empty text type marks an OSD without a text block. With a type but no plain text the
        // block is sent without the PlainText element.
        if (!o.textType.empty()) {
            d.TextString = soap_new_tt__OSDTextConfiguration(s, -1);
            d.TextString->Type = dup(s, o.textType);
            if (!o.plainText.empty())
                d.TextString->PlainText = dup(s, o.plainText);
        }
    }
}

struct tt__FloatRange *range(struct soap *s, const vs::test::FakeOnvifRange &r)
{
    auto *f = soap_new_tt__FloatRange(s, -1);
    f->Min = r.min;
    f->Max = r.max;
    return f;
}

}  // namespace


// GetOSDs of either media service: the model's OSDs.
#define ANSWERS_OSDS(fn, Req, Resp, op)                                     \
    int fn(struct soap *soap, struct Req *, struct Resp *resp)              \
    {                                                                       \
        BEGIN(op);                                                          \
        fill_osds(soap, served(soap).m, &resp->__sizeOSDs, &resp->OSDs);    \
        return SOAP_OK;                                                     \
    }

// Gives the service addresses in the older form. The second media service has no place here, so of
// these two operations GetServices is the one that names it.
int __tds__GetCapabilities(struct soap *soap, struct _tds__GetCapabilities *,
                           struct _tds__GetCapabilitiesResponse *resp)
{
    BEGIN("GetCapabilities");
    auto sv = served(soap);
    auto *c = soap_new_tt__Capabilities(soap, -1);
    c->Analytics = soap_new_tt__AnalyticsCapabilities(soap, -1);
    c->Analytics->XAddr = dup(soap, sv.addr("analytics_service"));
    c->Device = soap_new_tt__DeviceCapabilities(soap, -1);
    c->Device->XAddr = dup(soap, sv.addr("device_service"));
    c->Events = soap_new_tt__EventCapabilities(soap, -1);
    c->Events->XAddr = dup(soap, sv.addr("event_service"));
    c->Events->WSSubscriptionPolicySupport =
        sv.m.eventsSubscriptionPolicy ? xsd__boolean__true_ : xsd__boolean__false_;
    // The same switch governs the imaging entry in GetServices, so the two answers agree on
    // whether the service exists.
    if (sv.m.hasImaging) {
        c->Imaging = soap_new_tt__ImagingCapabilities(soap, -1);
        c->Imaging->XAddr = dup(soap, sv.addr("imaging_service"));
    }
    c->Media = soap_new_tt__MediaCapabilities(soap, -1);
    c->Media->XAddr = dup(soap, sv.addr("media_service"));
    c->Media->StreamingCapabilities = soap_new_tt__RealTimeStreamingCapabilities(soap, -1);
    c->Media->StreamingCapabilities->RTP_USCORERTSP_USCORETCP = value(soap, xsd__boolean__true_);
    c->PTZ = soap_new_tt__PTZCapabilities(soap, -1);
    c->PTZ->XAddr = dup(soap, sv.addr("ptz_service"));
    resp->Capabilities = c;
    return SOAP_OK;
}

int __tds__GetServices(struct soap *soap, struct _tds__GetServices *,
                       struct _tds__GetServicesResponse *resp)
{
    BEGIN("GetServices");
    auto sv = served(soap);
    // A successful answer with an empty list, not a fault. A client then has to get its addresses
    // from GetCapabilities.
    if (sv.m.listNoServices)
        return SOAP_OK;
    std::vector<std::pair<std::string, std::string>> list = {
        {"http://www.onvif.org/ver10/device/wsdl", sv.addr("device_service")},
        {"http://www.onvif.org/ver10/media/wsdl", sv.addr("media_service")},
    };
    // Five services are always in the list; this one and imaging bring it to seven at most. The
    // strings live in a local vector, so they are copied to the context below.
    if (sv.m.hasMedia2)
        list.push_back({"http://www.onvif.org/ver20/media/wsdl", sv.media2()});
    if (sv.m.hasImaging)
        list.push_back({"http://www.onvif.org/ver20/imaging/wsdl", sv.addr("imaging_service")});
    list.push_back({"http://www.onvif.org/ver10/events/wsdl", sv.addr("event_service")});
    list.push_back({"http://www.onvif.org/ver20/ptz/wsdl", sv.addr("ptz_service")});
    list.push_back({"http://www.onvif.org/ver20/analytics/wsdl", sv.addr("analytics_service")});
    // The count and the array length must match, since gSOAP walks the array by this count.
    resp->__sizeService = (int)list.size();
    resp->Service = soap_new_tds__Service(soap, (int)list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        resp->Service[i].Namespace = dup(soap, list[i].first);
        resp->Service[i].XAddr = dup(soap, list[i].second);
        resp->Service[i].Version = soap_new_tt__OnvifVersion(soap, -1);
        resp->Service[i].Version->Major = 2;
    }
    return SOAP_OK;
}

int __tds__GetDeviceInformation(struct soap *soap, struct _tds__GetDeviceInformation *,
                                struct _tds__GetDeviceInformationResponse *resp)
{
    BEGIN("GetDeviceInformation");
    auto sv = served(soap);
    resp->Manufacturer = dup(soap, sv.m.manufacturer);
    resp->Model = dup(soap, sv.m.model);
    resp->FirmwareVersion = dup(soap, sv.m.firmware);
    resp->SerialNumber = dup(soap, sv.m.serial);
    resp->HardwareId = dup(soap, sv.m.hardwareId);
    return SOAP_OK;
}

int __tds__GetHostname(struct soap *soap, struct _tds__GetHostname *,
                       struct _tds__GetHostnameResponse *resp)
{
    BEGIN("GetHostname");
    auto sv = served(soap);
    resp->HostnameInformation = soap_new_tt__HostnameInformation(soap, -1);
    resp->HostnameInformation->Name = dup(soap, sv.m.hostname);
    return SOAP_OK;
}

RECORDED_ONLY(__tds__SetSystemDateAndTime, _tds__SetSystemDateAndTime,
              _tds__SetSystemDateAndTimeResponse, "SetSystemDateAndTime")

int __tds__GetSystemDateAndTime(struct soap *soap, struct _tds__GetSystemDateAndTime *,
                                struct _tds__GetSystemDateAndTimeResponse *resp)
{
    BEGIN("GetSystemDateAndTime");
    // The answer follows the host's clock in UTC, so a test can compare it with its own time.
    time_t now = time(NULL);
    struct tm u;
    gmtime_r(&now, &u);
    auto *st = soap_new_tt__SystemDateTime(soap, -1);
    st->DateTimeType = tt__SetDateTimeType__Manual;
    st->TimeZone = soap_new_tt__TimeZone(soap, -1);
    st->TimeZone->TZ = dup(soap, "GMT0");
    st->UTCDateTime = soap_new_tt__DateTime(soap, -1);
    st->UTCDateTime->Date = soap_new_tt__Date(soap, -1);
    st->UTCDateTime->Time = soap_new_tt__Time(soap, -1);
    // tm counts years from 1900 and months from 0: for March 2024 it holds 124 and 2, which become
    // 2024 and 3.
    st->UTCDateTime->Date->Year = u.tm_year + 1900;
    st->UTCDateTime->Date->Month = u.tm_mon + 1;
    st->UTCDateTime->Date->Day = u.tm_mday;
    st->UTCDateTime->Time->Hour = u.tm_hour;
    st->UTCDateTime->Time->Minute = u.tm_min;
    st->UTCDateTime->Time->Second = u.tm_sec;
    // Both fields point to one object, which fits the zone GMT0. A local time that differs would
    // need an object of its own.
    st->LocalDateTime = st->UTCDateTime;
    resp->SystemDateAndTime = st;
    return SOAP_OK;
}

namespace {
// Declared ahead because GetProfiles and GetProfile call it before its definition further down.
void fill_profile(struct soap *soap, const FakeOnvifProfile &p, struct tt__Profile &d);
}

int __trt__GetProfiles(struct soap *soap, struct _trt__GetProfiles *, struct _trt__GetProfilesResponse *resp)
{
    BEGIN("GetProfiles");
    auto sv = served(soap);
    int n = (int)sv.m.profiles.size();
    resp->__sizeProfiles = n;
    // A size of 0 is sent as an empty list; the one element allocated then merely gives the
    // pointer something to point to.
    resp->Profiles = soap_new_tt__Profile(soap, n ? n : 1);
    for (int i = 0; i < n; ++i)
        fill_profile(soap, sv.m.profiles[(size_t)i], resp->Profiles[i]);
    return SOAP_OK;
}

int __trt__GetProfile(struct soap *soap, struct _trt__GetProfile *req, struct _trt__GetProfileResponse *resp)
{
    BEGIN("GetProfile");
    auto sv = served(soap);
    const FakeOnvifProfile *p = by_token(sv.m, req->ProfileToken);
    // An unknown or missing token is refused here with ter:NoProfile. GetStreamUri refuses it with
    // ter:InvalidArgVal, and GetSnapshotUri answers it all the same.
    if (!p)
        return soap_sender_fault_subcode(soap, "ter:NoProfile", "No such profile", NULL);
    resp->Profile = soap_new_tt__Profile(soap, -1);
    fill_profile(soap, *p, *resp->Profile);
    return SOAP_OK;
}

namespace {

// Fills an object the caller has allocated, so it serves both an array element in GetProfiles and
// the single object in GetProfile. Optional blocks that are not set stay null and do not appear in
// the answer.
void fill_profile(struct soap *soap, const FakeOnvifProfile &p, struct tt__Profile &d)
{
    {
        d.token = dup(soap, p.token);
        d.Name = dup(soap, p.name);
        d.fixed = value(soap, xsd__boolean__true_);
        d.VideoSourceConfiguration = soap_new_tt__VideoSourceConfiguration(soap, -1);
        d.VideoSourceConfiguration->token = dup(soap, p.vscToken);
        d.VideoSourceConfiguration->Name = dup(soap, p.vscName);
        d.VideoSourceConfiguration->UseCount = 2;
        d.VideoSourceConfiguration->SourceToken = dup(soap, p.vscSourceToken);
        d.VideoSourceConfiguration->Bounds = soap_new_tt__IntRectangle(soap, -1);
        d.VideoSourceConfiguration->Bounds->width = p.boundsWidth;
        d.VideoSourceConfiguration->Bounds->height = p.boundsHeight;
        // The tokens are fixed, so all profiles with audio share one audio source and one encoder.
        if (p.hasAudio) {
            d.AudioSourceConfiguration = soap_new_tt__AudioSourceConfiguration(soap, -1);
            d.AudioSourceConfiguration->token = dup(soap, "asc_0");
            d.AudioSourceConfiguration->Name = dup(soap, "AudioSource");
            d.AudioSourceConfiguration->SourceToken = dup(soap, "as_0");
            d.AudioEncoderConfiguration = soap_new_tt__AudioEncoderConfiguration(soap, -1);
            d.AudioEncoderConfiguration->token = dup(soap, "aec_0");
            d.AudioEncoderConfiguration->Name = dup(soap, "AudioEncoder");
            // A negative value leaves the encoding out while the rest of the encoder block is
            // still sent.
            if (p.audioEncoding >= 0)
                d.AudioEncoderConfiguration->Encoding = value(soap, (enum tt__AudioEncoding)p.audioEncoding);
            d.AudioEncoderConfiguration->Bitrate = 64;
            d.AudioEncoderConfiguration->SampleRate = 8;
            d.AudioEncoderConfiguration->Multicast = multicast(soap);
            d.AudioEncoderConfiguration->SessionTimeout = dup(soap, "PT60S");
        }
        if (p.hasEncoder)
            d.VideoEncoderConfiguration = media1_encoder(soap, p);
        if (p.hasAnalytics) {
            d.VideoAnalyticsConfiguration = soap_new_tt__VideoAnalyticsConfiguration(soap, -1);
            d.VideoAnalyticsConfiguration->Name = dup(soap, "VideoAnalytics");
            d.VideoAnalyticsConfiguration->UseCount = 1;
            d.VideoAnalyticsConfiguration->token = dup(soap, p.vacToken);
        }
        // As with audio, the tokens are fixed and profiles with PTZ refer to the same
        // configuration and node.
        if (p.hasPtz) {
            auto *z = soap_new_tt__PTZConfiguration(soap, -1);
            z->token = dup(soap, "ptz_0");
            z->Name = dup(soap, "PTZ");
            z->NodeToken = dup(soap, "node_0");
            if (p.hasPtzLimits) {
                z->PanTiltLimits = soap_new_tt__PanTiltLimits(soap, -1);
                z->PanTiltLimits->Range = soap_new_tt__Space2DDescription(soap, -1);
                z->PanTiltLimits->Range->URI = dup(soap, "http://www.onvif.org/ver10/tptz/PanTiltSpaces/PositionGenericSpace");
                z->PanTiltLimits->Range->XRange = soap_new_tt__FloatRange(soap, -1);
                // Pan and tilt limits lie evenly around zero: a panMax of 1 gives -1 to 1. Zoom
                // below gets a maximum and keeps the minimum gSOAP created it with.
                z->PanTiltLimits->Range->XRange->Min = -p.panMax;
                z->PanTiltLimits->Range->XRange->Max = p.panMax;
                z->PanTiltLimits->Range->YRange = soap_new_tt__FloatRange(soap, -1);
                z->PanTiltLimits->Range->YRange->Min = -p.tiltMax;
                z->PanTiltLimits->Range->YRange->Max = p.tiltMax;
                z->ZoomLimits = soap_new_tt__ZoomLimits(soap, -1);
                z->ZoomLimits->Range = soap_new_tt__Space1DDescription(soap, -1);
                z->ZoomLimits->Range->URI = dup(soap, "http://www.onvif.org/ver10/tptz/ZoomSpaces/PositionGenericSpace");
                z->ZoomLimits->Range->XRange = soap_new_tt__FloatRange(soap, -1);
                z->ZoomLimits->Range->XRange->Max = p.zoomMax;
            }
            d.PTZConfiguration = z;
        }
    }
}

}  // namespace

int __trt__GetStreamUri(struct soap *soap, struct _trt__GetStreamUri *req, struct _trt__GetStreamUriResponse *resp)
{
    BEGIN("GetStreamUri");
    auto sv = served(soap);
    const FakeOnvifProfile *p = by_token(sv.m, req->ProfileToken);
    if (!p)
        return soap_sender_fault_subcode(soap, "ter:InvalidArgVal", "No such profile", NULL);
    resp->MediaUri = soap_new_tt__MediaUri(soap, -1);
    if (p->hasStreamUri)
        resp->MediaUri->Uri =
            dup(soap, p->streamUri.empty() ? "rtsp://" + device(soap)->address() + ":554/" + p->token : p->streamUri);
    resp->MediaUri->Timeout = dup(soap, "PT0S");
    return SOAP_OK;
}

int __trt__GetSnapshotUri(struct soap *soap, struct _trt__GetSnapshotUri *req,
                          struct _trt__GetSnapshotUriResponse *resp)
{
    BEGIN("GetSnapshotUri");
    auto sv = served(soap);
    const FakeOnvifProfile *p = by_token(sv.m, req->ProfileToken);
    resp->MediaUri = soap_new_tt__MediaUri(soap, -1);
    // A string must not be built from a null pointer, so a missing token becomes an empty one.
    const std::string token = req->ProfileToken ? req->ProfileToken : "";
    // The profile's own address wins when it has one. Otherwise, and for an unknown token too, the
    // address is made from the token: profile_1 ends in /snapshot/profile_1.
    resp->MediaUri->Uri =
        dup(soap, p && !p->snapshotUri.empty() ? p->snapshotUri : sv.base + "/snapshot/" + token);
    resp->MediaUri->Timeout = dup(soap, "PT0S");
    return SOAP_OK;
}

int __trt__GetVideoEncoderConfigurationOptions(struct soap *soap, struct _trt__GetVideoEncoderConfigurationOptions *req,
                                               struct _trt__GetVideoEncoderConfigurationOptionsResponse *resp)
{
    BEGIN("GetVideoEncoderConfigurationOptions");
    auto sv = served(soap);
    // A missing or unknown token gives 0, so the request is answered with the first profile's
    // resolutions and not refused.
    int index = index_of(sv.m, req->ProfileToken);
    // A reference into sv, which must stay alive until the loop below has copied the sizes.
    auto &res = sv.m.h264Resolutions[index];
    auto *o = soap_new_tt__VideoEncoderConfigurationOptions(soap, -1);
    o->QualityRange = soap_new_tt__IntRange(soap, -1);
    o->QualityRange->Min = 1;
    o->QualityRange->Max = 6;
    o->H264 = soap_new_tt__H264Options(soap, -1);
    o->H264->__sizeResolutionsAvailable = (int)res.size();
    o->H264->ResolutionsAvailable = soap_new_tt__VideoResolution(soap, res.empty() ? 1 : (int)res.size());
    for (size_t i = 0; i < res.size(); ++i) {
        o->H264->ResolutionsAvailable[i].Width = res[i].first;
        o->H264->ResolutionsAvailable[i].Height = res[i].second;
    }
    o->H264->GovLengthRange = soap_new_tt__IntRange(soap, -1);
    o->H264->GovLengthRange->Max = 200;
    o->H264->FrameRateRange = soap_new_tt__IntRange(soap, -1);
    o->H264->FrameRateRange->Max = 30;
    o->H264->EncodingIntervalRange = soap_new_tt__IntRange(soap, -1);
    // Equal ends leave a client just one interval to choose.
    o->H264->EncodingIntervalRange->Min = 1;
    o->H264->EncodingIntervalRange->Max = 1;
    o->H264->__sizeH264ProfilesSupported = 1;
    o->H264->H264ProfilesSupported = value(soap, tt__H264Profile__Main);
    resp->Options = o;
    return SOAP_OK;
}

int __trt__GetVideoEncoderConfiguration(struct soap *soap, struct _trt__GetVideoEncoderConfiguration *req,
                                        struct _trt__GetVideoEncoderConfigurationResponse *resp)
{
    BEGIN("GetVideoEncoderConfiguration");
    auto sv = served(soap);
    // Looks for the encoder's token, not the profile's. If several profiles share it, the last one
    // with an encoder is sent; with no match the answer succeeds without a configuration.
    for (const auto &p : sv.m.profiles)
        if (req->ConfigurationToken && p.vecToken == req->ConfigurationToken && p.hasEncoder)
            resp->Configuration = media1_encoder(soap, p);
    return SOAP_OK;
}

RECORDED_ONLY(__trt__SetVideoEncoderConfiguration, _trt__SetVideoEncoderConfiguration,
              _trt__SetVideoEncoderConfigurationResponse, "SetVideoEncoderConfiguration")

ANSWERS_OSDS(__trt__GetOSDs, _trt__GetOSDs, _trt__GetOSDsResponse, "GetOSDs")

RECORDED_ONLY(__trt__SetOSD, _trt__SetOSD, _trt__SetOSDResponse, "SetOSD")

RECORDED_ONLY(__trt__SetSynchronizationPoint, _trt__SetSynchronizationPoint,
              _trt__SetSynchronizationPointResponse, "SetSynchronizationPoint")

int __tr2__GetProfiles(struct soap *soap, struct _tr2__GetProfiles *, struct _tr2__GetProfilesResponse *resp)
{
    // The prefix keeps this apart from the first service's GetProfiles in the behaviours and the
    // recorded requests.
    BEGIN("media2.GetProfiles");
    auto sv = served(soap);
    int n = (int)sv.m.profiles.size();
    resp->__sizeProfiles = n;
    resp->Profiles = soap_new_tr2__MediaProfile(soap, n ? n : 1);
    for (int i = 0; i < n; ++i) {
        const FakeOnvifProfile &p = sv.m.profiles[(size_t)i];
        // A profile can have a different token in each media service; when none is given for this
        // one, both use the same.
        resp->Profiles[i].token = dup(soap, p.media2Token.empty() ? p.token : p.media2Token);
        resp->Profiles[i].Name = dup(soap, p.name);
        resp->Profiles[i].Configurations = soap_new_tr2__ConfigurationSet(soap, -1);
        // Set for each profile whatever hasEncoder says; that switch governs the first media
        // service.
        resp->Profiles[i].Configurations->VideoEncoder = media2_encoder(soap, p);
    }
    return SOAP_OK;
}

int __tr2__GetVideoEncoderConfigurationOptions(struct soap *soap, struct tr2__GetConfiguration *req,
                                               struct _tr2__GetVideoEncoderConfigurationOptionsResponse *resp)
{
    BEGIN("media2.GetVideoEncoderConfigurationOptions");
    auto sv = served(soap);
    int index = index_of(sv.m, req->ProfileToken);
    auto &res = sv.m.media2Resolutions[index];
    // One set of options, for H264, however many encodings the profiles use.
    resp->__sizeOptions = 1;
    resp->Options = soap_new_tt__VideoEncoder2ConfigurationOptions(soap, 1);
    auto &o = resp->Options[0];
    o.Encoding = dup(soap, "H264");
    o.QualityRange = soap_new_tt__FloatRange(soap, -1);
    o.QualityRange->Max = 6;
    o.__sizeResolutionsAvailable = (int)res.size();
    o.ResolutionsAvailable = soap_new_tt__VideoResolution2(soap, res.empty() ? 1 : (int)res.size());
    for (size_t i = 0; i < res.size(); ++i) {
        o.ResolutionsAvailable[i].Width = res[i].first;
        o.ResolutionsAvailable[i].Height = res[i].second;
    }
    o.BitrateRange = soap_new_tt__IntRange(soap, -1);
    o.BitrateRange->Max = 16384;
    return SOAP_OK;
}

int __tr2__GetVideoEncoderConfigurations(struct soap *soap, struct tr2__GetConfiguration *req,
                                         struct _tr2__GetVideoEncoderConfigurationsResponse *resp)
{
    BEGIN("media2.GetVideoEncoderConfigurations");
    auto sv = served(soap);
    // A profile token narrows the answer to that profile's encoder; without one, all.
    std::vector<const FakeOnvifProfile *> list;
    for (const auto &p : sv.m.profiles) {
        std::string t = p.media2Token.empty() ? p.token : p.media2Token;
        // Accepts the encoder's own token as well as the profile's. For the sub profile, vec2_1
        // selects its encoder just as its profile token does.
        if (!req->ProfileToken || t == req->ProfileToken || p.media2EncoderToken == req->ProfileToken)
            list.push_back(&p);
    }
    // A token that fits nothing gets every encoder instead of a fault. The list stays empty only
    // for a model without profiles.
    if (list.empty())
        for (const auto &p : sv.m.profiles)
            list.push_back(&p);
    resp->__sizeConfigurations = (int)list.size();
    resp->Configurations = soap_new_tt__VideoEncoder2Configuration(soap, list.empty() ? 1 : (int)list.size());
    // Copies the struct, not what its pointers lead to. That holds because both the copy and the
    // original belong to the context and are freed together.
    for (size_t i = 0; i < list.size(); ++i)
        resp->Configurations[i] = *media2_encoder(soap, *list[i]);
    return SOAP_OK;
}

RECORDED_ONLY(__tr2__SetVideoEncoderConfiguration, _tr2__SetVideoEncoderConfiguration,
              tr2__SetConfigurationResponse, "media2.SetVideoEncoderConfiguration")

ANSWERS_OSDS(__tr2__GetOSDs, _tr2__GetOSDs, _tr2__GetOSDsResponse, "media2.GetOSDs")

RECORDED_ONLY(__tr2__SetOSD, _tr2__SetOSD, tr2__SetConfigurationResponse, "media2.SetOSD")

RECORDED_ONLY(__tr2__SetSynchronizationPoint, _tr2__SetSynchronizationPoint,
              tr2__SetConfigurationResponse, "media2.SetSynchronizationPoint")

int __timg__GetOptions(struct soap *soap, struct _timg__GetOptions *, struct _timg__GetOptionsResponse *resp)
{
    BEGIN("imaging.GetOptions");
    auto sv = served(soap);
    // Answers successfully without any options, as opposed to a device that has no imaging
    // service.
    if (!sv.m.hasImagingOptions)
        return SOAP_OK;
    auto *o = soap_new_tt__ImagingOptions20(soap, -1);
    o->Brightness = range(soap, sv.m.brightness);
    o->Contrast = range(soap, sv.m.contrast);
    o->ColorSaturation = range(soap, sv.m.saturation);
    o->Sharpness = range(soap, sv.m.sharpness);
    resp->ImagingOptions = o;
    return SOAP_OK;
}

int __timg__GetImagingSettings(struct soap *soap, struct _timg__GetImagingSettings *,
                               struct _timg__GetImagingSettingsResponse *resp)
{
    BEGIN("imaging.GetImagingSettings");
    auto sv = served(soap);
    auto *st = soap_new_tt__ImagingSettings20(soap, -1);
    // Current values come from fields separate from the ranges in GetOptions, and nothing here
    // compares them, so a test that changes one should keep the other in step.
    st->Brightness = value(soap, sv.m.curBrightness);
    st->Contrast = value(soap, sv.m.curContrast);
    st->ColorSaturation = value(soap, sv.m.curSaturation);
    st->Sharpness = value(soap, sv.m.curSharpness);
    if (sv.m.hasExposure) {
        st->Exposure = soap_new_tt__Exposure20(soap, -1);
        st->Exposure->Mode = tt__ExposureMode__MANUAL;
        st->Exposure->ExposureTime = value(soap, 20000.0f);
    }
    st->IrCutFilter = value(soap, tt__IrCutFilterMode__AUTO);
    resp->ImagingSettings = st;
    return SOAP_OK;
}

RECORDED_ONLY(__timg__SetImagingSettings, _timg__SetImagingSettings,
              _timg__SetImagingSettingsResponse, "imaging.SetImagingSettings")

int __trt__GetVideoSources(struct soap *soap, struct _trt__GetVideoSources *,
                           struct _trt__GetVideoSourcesResponse *resp)
{
    BEGIN("GetVideoSources");
    auto sv = served(soap);
    // Profiles often share a source, so each source token is listed once. The first profile that
    // names it also supplies the size: two profiles on one source give a single entry with the
    // first one's bounds.
    std::vector<const FakeOnvifProfile *> sources;
    for (const auto &p : sv.m.profiles)
        if (std::none_of(sources.begin(), sources.end(),
                         [&](const FakeOnvifProfile *q) { return q->vscSourceToken == p.vscSourceToken; }))
            sources.push_back(&p);
    int n = (int)sources.size();
    resp->__sizeVideoSources = n;
    resp->VideoSources = soap_new_tt__VideoSource(soap, n ? n : 1);
    for (int i = 0; i < n; ++i) {
        resp->VideoSources[i].token = dup(soap, sources[(size_t)i]->vscSourceToken);
        resp->VideoSources[i].Framerate = 25;
        resp->VideoSources[i].Resolution = soap_new_tt__VideoResolution(soap, -1);
        resp->VideoSources[i].Resolution->Width = sources[(size_t)i]->boundsWidth;
        resp->VideoSources[i].Resolution->Height = sources[(size_t)i]->boundsHeight;
    }
    return SOAP_OK;
}

// WS-Discovery travels over UDP outside this server (see fake_discovery.h); the dispatcher
// still names its operations.
int __dndl__Probe(struct soap *, struct d__ProbeType *) { return SOAP_STOP; }
// SOAP_STOP ends the call without a response, so a discovery message posted to this HTTP server
// gets no SOAP answer.
int __dndl__ProbeMatches(struct soap *, struct d__ProbeMatchesType *) { return SOAP_STOP; }
