// ONVIF SOAP operations: device, imaging, media and media2 services.
#include "onvif_dev_client.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

#include <memory>
#include <new>

#include <sys/socket.h>
#include <unistd.h>

#include "debug_log.h"
#include "onvif_wsse.h"
#include "soapH.h"

namespace {

#define LOGT(...) VS_LOG_DBG(__VA_ARGS__)
#define LOGE(...) VS_LOG_ERR(__VA_ARGS__)

// onvif_get_services recognises the Media2 entry by an exact match with this namespace.
const char kMedia2Namespace[] = "http://www.onvif.org/ver20/media/wsdl";

// gSOAP time-outs: positive seconds, negative microseconds.
int soap_timeout(int ms)
{
    // gSOAP takes 0 as "wait without limit", so a missing or negative time-out becomes one second.
    if (ms <= 0)
        ms = 1000;
    // 3000 becomes 3 (seconds) and 1500 becomes -1500000 (microseconds), because the positive form
    // holds whole seconds only.
    return ms % 1000 == 0 ? ms / 1000 : -ms * 1000;
}

int pick(const tOnvifDev *dev, int normalMs, int slowMs)
{
    // fill_profile sets slowDevice to 1 when it meets certain encoder names, so a profile load can
    // lengthen the time-outs of later requests.
    return dev->slowDevice == 1 ? slowMs : normalMs;
}

const char *safe(const char *p) { return p ? p : ""; }

const char *fault_code(struct soap *s)
{
    // A transport error such as a time-out carries no fault, so the caller gets an empty string
    // that still fits a log line.
    if (s->error != SOAP_FAULT)
        return "";
    const char **c = soap_faultcode(s);
    return c ? safe(*c) : "";
}

const char *fault_string(struct soap *s)
{
    if (s->error != SOAP_FAULT)
        return "";
    return safe(soap_fault_string(s));
}

void log_soap_error(struct soap *s)
{
    LOGE("soap error: %d, %s, %s\n", s->error, fault_code(s), fault_string(s));
}

// gSOAP returns an HTTP status as the result of the call, so a bare 401 without a fault body
// counts as a refusal too.
bool refused(int rc) { return rc == SOAP_FAULT || rc == 401; }

// A failed request: the next one carries the digest; a refusal is answered with the
// operation's own code for it.
int ask_digest(tOnvifDev *dev, int rc, int refusedCode)
{
    // Set for any failure, a time-out included. Nothing in these operations sets it back to 0, so
    // the digest stays on for the device's later requests.
    dev->useWsse = 1;
    if (refused(rc)) {
        LOGE("this soap send is error : %d !\n", rc);
        return refusedCode;
    }
    return rc;
}

// This runtime reports a received fault as a client or server fault; callers of these
// operations know one code for any SOAP fault.
int normalize(struct soap *s, int rc)
{
    // Both the result and s->error are changed, because fault_code and fault_string read s->error
    // and give empty strings for anything but SOAP_FAULT.
    if (rc == SOAP_CLI_FAULT || rc == SOAP_SVR_FAULT) {
        s->error = SOAP_FAULT;
        rc = SOAP_FAULT;
    }
    return rc;
}

// Adds the digest before each request while the device asks for it; clears any header
// the previous response on this context left behind otherwise.
int add_wsse(struct soap *s, const tOnvifDev *dev)
{
    // Matters for the get-then-set operations, which send a second request on a context that has
    // already received a response.
    s->header = NULL;
    if (dev->useWsse == 1)
        return onvif_wsse_add_username_token_digest(s, "", dev->user, dev->password);
    return SOAP_OK;
}

// One request on a context: the digest when the device wants it, the generated call,
// one code for any fault, and the fault logged unless the caller logs its own line.
template <class Req, class Resp>
int request(struct soap *s, const tOnvifDev *dev, const char *endpoint,
            int (*fn)(struct soap *, const char *, const char *, Req *, Resp *), Req *req, Resp *resp,
            bool logError = true)
{
    // While the device wants the digest, a request whose digest could not be built is not sent at
    // all.
    if (add_wsse(s, dev) != SOAP_OK)
        return -1;
    // The NULL action leaves the operation's standard SOAP action to the generated call.
    int rc = normalize(s, fn(s, endpoint, NULL, req, resp));
    if (rc != SOAP_OK && logError)
        log_soap_error(s);
    return rc;
}

// Receive and connect time-out of a request: the longer one for a device known to be slow.
struct Budget {
    // Both in milliseconds; pick() chooses one by dev->slowDevice.
    int normalMs;
    int slowMs;
};

// One gSOAP context for one request (two for the get-then-set operations), with the
// endpoint it goes to: the given service address, or the device service when null.
class Call {
public:
    // One value serves both time-outs: Budget{1000, 3000} gives a normal device 1000 ms to connect
    // and 1000 ms to answer, a slow one 3000 ms for each.
    Call(const tOnvifDev *dev, const char *address, Budget b)
        : Call(dev, address, pick(dev, b.normalMs, b.slowMs), pick(dev, b.normalMs, b.slowMs))
    {
    }
    // The constructor cannot report a failed context, so callers test the object before they use
    // it. dev must not be null and must outlive the Call, since send() reads its credentials
    // through the kept pointer.
    Call(const tOnvifDev *dev, const char *address, int recvMs, int connectMs, int extraMode = 0)
        : s_(onvif_soap_new(recvMs, connectMs)), dev_(dev)
    {
        if (!s_)
            LOGE("Error: soap_new soap = NULL\n");
        else if (extraMode)
            soap_set_mode(s_, extraMode);
        // Either form is written into endpoint_, so the Call does not depend on the address buffer
        // after construction.
        if (address)
            snprintf(endpoint_, sizeof(endpoint_), "%s", address);
        else
            snprintf(endpoint_, sizeof(endpoint_), "http://%s:%d/onvif/device_service", dev->ip, dev->port);
    }
    // Releases whatever was allocated on the context: request parts from dup() and value() and the
    // received response. Pointers into a response must not be used after the Call is gone.
    ~Call() { onvif_soap_free(s_); }
    // Two objects holding the same context would free it twice.
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    struct soap *get() const { return s_; }
    const char *endpoint() const { return endpoint_; }
    explicit operator bool() const { return s_ != nullptr; }

    // One request of the device's on this context (see request()).
    template <class Req, class Resp>
    int send(int (*fn)(struct soap *, const char *, const char *, Req *, Resp *), Req *req, Resp *resp,
             bool logError = true) const
    {
        return request(s_, dev_, endpoint_, fn, req, resp, logError);
    }

private:
    // Owned; null when the context could not be created.
    struct soap *s_;
    // Borrowed from the caller.
    const tOnvifDev *dev_;
    char endpoint_[256];
};

// Copies a response text into a fixed field: at most cap - 1 characters.
void copy_text(char *dst, size_t cap, const char *src)
{
    // A missing text leaves the field as it was: empty in a freshly zeroed profile, the previous
    // name in an OSD record.
    if (!src)
        return;
    // With a cap of 64, a text of 70 characters is stored as its first 63 plus the terminator.
    // strnlen stops at that limit, so a long text is not scanned to its end. cap must be at least
    // 1.
    size_t n = strnlen(src, cap - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Texts that must not be cut (addresses, URIs): refused when they do not fit.
bool copy_whole(char *dst, size_t cap, const char *src)
{
    // The terminator needs a byte too, so a cap of 256 takes 255 characters at most. A refusal
    // leaves dst untouched; a caller that wants it empty has to clear it.
    if (!src || strlen(src) >= cap)
        return false;
    memcpy(dst, src, strlen(src) + 1);
    return true;
}

// The copy belongs to the context and goes with it; it is never freed on its own.
char *dup(struct soap *s, const char *text) { return soap_strdup(s, text); }

// gSOAP represents an optional element as a pointer, and a set pointer is what puts the element
// into the request. The value is assigned into raw memory without a constructor, so T must be a
// plain type such as an int, a float or an enum. Null when memory runs out.
template <class T>
T *value(struct soap *s, T v)
{
    T *p = static_cast<T *>(soap_malloc(s, sizeof(T)));
    if (p)
        *p = v;
    return p;
}

// A request or response part the context could not allocate.
int no_memory()
{
    LOGE("soap_malloc failed!\n");
    return -1;
}

int invalid(const tOnvifDev *dev)
{
    // dev may be null here, since the callers use this for that failed precondition as well.
    LOGE("Error: Invalid parameter!dev->profile_tn: %p\n", dev ? (void *)dev->profile_tn : NULL);
    return -1;
}

// Copy of a profile for the duration of a call (GetProfiles may swap the array).
bool load_profile(tOnvifDev *dev, int index, tOnvifProfile *p)
{
    // A null device gives false like a missing profile does, so callers can put this into one
    // chain of preconditions. p may be read only after it returned true.
    return dev && onvif_dev_profile_copy(dev, index, p) == 0;
}

// f runs with the write lock held and gets a reference into the live array, so it must be short,
// must not take the lock again and must not keep the reference.
template <class F>
void update_profile(tOnvifDev *dev, int index, F f)
{
    pthread_rwlock_wrlock(&dev->profileLock);
    // Checked under the lock, because a profile load may have shortened or removed the array since
    // the caller took its copy. A profile that is gone is skipped silently.
    if (dev->profile_tn && index >= 0 && index < dev->profileNum)
        f(dev->profile_tn[index]);
    pthread_rwlock_unlock(&dev->profileLock);
}

int profile_count(tOnvifDev *dev)
{
    // The array and its count are replaced together under the write lock, so one read lock covers
    // both. The number may be out of date once the lock is released and must not guard a later
    // access to the array.
    pthread_rwlock_rdlock(&dev->profileLock);
    int n = dev->profile_tn ? dev->profileNum : 0;
    pthread_rwlock_unlock(&dev->profileLock);
    return n;
}

// Resolution to send for a stream: the sizes the encoder options listed replace the
// fixed ones, but only when an option was listed; a size of 0 is never sent.
bool resolution_to_send(const tOnvifDev *dev, bool mainSizes, const tVideoEncStream *venc, int *w,
                        int *h)
{
    int width = venc->width, height = venc->height;
    // Decided by the height alone, for either stream: with sub576Width at 720, a request for 704 x
    // 576 goes out as 720 x 576.
    if (height == 576 && dev->sub576Width > 0)
        width = dev->sub576Width;
    if (mainSizes) {
        // Each branch stands for one fixed size of the record. On a device that listed 2560 x
        // 1440, a request for 2592 x 1520 is sent as 2560 x 1440. The branches exclude each other,
        // so a replaced size is not mapped a second time.
        if (width == 2048 && height == 1536 && dev->main2kWidth > 0 && dev->main2kHeight > 0) {
            width = dev->main2kWidth;
            height = dev->main2kHeight;
        } else if (width == 2592 && height == 1520 && dev->main4mWidth > 0 && dev->main4mHeight > 0) {
            width = dev->main4mWidth;
            height = dev->main4mHeight;
        } else if (width == 2560 && height == 1920 && dev->main5mWidth > 0 && dev->main5mHeight > 0) {
            width = dev->main5mWidth;
            height = dev->main5mHeight;
        }
    }
    // On false, w and h are not written; the callers then keep the device's current size, or fail
    // when there is none.
    if (width <= 0 || height <= 0)
        return false;
    *w = width;
    *h = height;
    return true;
}

// The whole answer to a request must arrive within the receive time-out, counted from its
// first read: a device that trickles its answer must not stretch the budget. gSOAP's own
// whole-message limit counts in whole seconds and takes a time-out given in microseconds
// as a million times as many seconds, so the context keeps this deadline itself.
struct AnswerDeadline {
    // The context's own callbacks, which the wrappers below hand each read and send on to.
    size_t (*plainRecv)(struct soap *, char *, size_t);
    int (*plainSend)(struct soap *, const char *, size_t);
    int budgetMs;
    // On the monotonic clock, in milliseconds.
    int64_t deadlineMs;  // 0 until the first read after a send
};

const char kAnswerDeadlineId[] = "vs-answer-deadline";

int64_t monotonic_ms()
{
    struct timespec ts;
    // This clock does not jump when the system time is set, which would stretch or cut a running
    // budget.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 2 s and 345678901 ns give 2345.
    return (int64_t)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

AnswerDeadline *answer_deadline(struct soap *s)
{
    // The wrappers use the result without a test: deadline_plugin installs them on the same
    // context that it gives the struct to.
    return static_cast<AnswerDeadline *>(soap_lookup_plugin(s, kAnswerDeadlineId));
}

// A new request goes out: its answer gets a fresh budget.
int deadline_send(struct soap *s, const char *buf, size_t len)
{
    AnswerDeadline *d = answer_deadline(s);
    // A request may leave in several pieces. Each one clears the deadline, so the clock starts at
    // the first read after the last piece.
    d->deadlineMs = 0;
    return d->plainSend(s, buf, len);
}

// Each read waits only for what is left of the budget; 0 (end of input) once it is spent.
size_t deadline_recv(struct soap *s, char *buf, size_t len)
{
    AnswerDeadline *d = answer_deadline(s);
    int64_t now = monotonic_ms();
    // With a budget of 1000, a first read at 5000 sets the deadline to 6000, and a read at 5400
    // may then wait 600 ms.
    if (d->deadlineMs == 0)
        d->deadlineMs = now + d->budgetMs;
    int64_t left = d->deadlineMs - now;
    // To gSOAP a read of 0 bytes is the end of the input, so an answer that is still incomplete
    // ends as a failed call instead of being waited for.
    if (left <= 0)
        return 0;
    // Put back after the read, so the shrunken remainder does not replace the context's configured
    // time-out.
    int saved = s->recv_timeout;
    // The negative form is in microseconds: 600 ms left becomes -600000.
    s->recv_timeout = -(int)(left * 1000);
    size_t n = d->plainRecv(s, buf, len);
    s->recv_timeout = saved;
    return n;
}

void deadline_delete(struct soap *, struct soap_plugin *p)
{
    // Runs when the context gives up its plugins. The struct came from new in deadline_plugin or
    // deadline_copy, so delete is its counterpart.
    delete static_cast<AnswerDeadline *>(p->data);
}

int deadline_copy(struct soap *, struct soap_plugin *dst, struct soap_plugin *src)
{
    // A copied context needs a struct of its own: with a shared one, the two contexts would reset
    // each other's deadline and delete the same memory twice.
    dst->data = new (std::nothrow) AnswerDeadline(*static_cast<AnswerDeadline *>(src->data));
    return dst->data ? SOAP_OK : SOAP_EOM;
}

int deadline_plugin(struct soap *s, struct soap_plugin *p, void *arg)
{
    // frecv and fsend are read here, before the lines below replace them; saved later, the
    // wrappers would call themselves without end. arg is read during registration only, so the
    // caller's int may be a local variable.
    auto *d = new (std::nothrow) AnswerDeadline{s->frecv, s->fsend, *static_cast<int *>(arg), 0};
    if (!d)
        return SOAP_EOM;
    p->id = kAnswerDeadlineId;
    p->data = d;
    p->fcopy = deadline_copy;
    p->fdelete = deadline_delete;
    s->frecv = deadline_recv;
    s->fsend = deadline_send;
    return SOAP_OK;
}

}  // namespace

/* ------------------------------------------------------------------ call context */

struct soap *onvif_soap_new(int recvTimeoutMs, int connectTimeoutMs)
{
    // Builds a context with the answer deadline, the namespace table and the time-outs already
    // set. The caller owns it and releases it with onvif_soap_free; null when memory runs out.
    struct soap *s = soap_new1(SOAP_XML_INDENT);
    if (!s)
        return NULL;
    // The same one-second fallback as in soap_timeout, so the budget for the whole answer and the
    // time-out of a single read agree.
    int budgetMs = recvTimeoutMs > 0 ? recvTimeoutMs : 1000;
    if (soap_register_plugin_arg(s, deadline_plugin, &budgetMs) != SOAP_OK) {
        soap_free(s);
        return NULL;
    }
    soap_set_namespaces(s, namespaces);
    s->recv_timeout = soap_timeout(recvTimeoutMs);
    // Without a value of its own, connecting gets the receive time-out.
    s->connect_timeout = soap_timeout(connectTimeoutMs > 0 ? connectTimeoutMs : recvTimeoutMs);
    s->socket_flags = MSG_NOSIGNAL;  // a device that hangs up must not raise SIGPIPE
    s->header = NULL;
    return s;
}

void onvif_soap_free(struct soap *soap)
{
    // ~Call passes on whatever onvif_soap_new returned, null included.
    if (!soap)
        return;
    // The order is fixed: the first two calls release what was allocated on the context and still
    // need it, and soap_free then releases the context itself.
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

/* ------------------------------------------------------------------ conversions */

int onvif_parse_ext_encoding(int form, const char *text)
{
    // The results are codec numbers as in onvif_set_encoding_fourcc: 7 for H265, 2 for H264. A
    // missing or unknown text counts as H264.
    if (!text)
        return 2;
    // Whitespace around the element or value is layout, not content.
    while (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\n')
        ++text;
    size_t n = strlen(text);
    while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t' || text[n - 1] == '\r' || text[n - 1] == '\n'))
        --n;
    // The extension form compares the complete element, tags included, so a bare H265 gives 7 in
    // the plain form but 2 in this one.
    const char *want = form == ONVIF_ENC_FORM_EXTENSION ? "<ExtVEncoding>H265</ExtVEncoding>" : "H265";
    // Comparing the length as well makes the match exact: H265 followed by more text gives 2, and
    // so does lower-case h265.
    return n == strlen(want) && strncmp(text, want, n) == 0 ? 7 : 2;
}

void onvif_set_encoding_fourcc(int codec, char *buf)
{
    if (!buf)
        return;
    // The five bytes include the terminator. For any other codec buf stays as it was, so callers
    // start with an empty string; onvif_media2_set_video_encoder_config takes one that is still
    // empty as an unsupported codec.
    if (codec == 2)
        memcpy(buf, "H264", 5);
    else if (codec == 7)
        memcpy(buf, "H265", 5);
}

int onvif_map_encoding(int direction, int value)
{
    // The two directions undo each other: 1, 2, 3 become 2, 0, 1 here, and 2, 0, 1 become 1, 2, 3
    // below, where 0 goes through the default. An unknown value gives -1 in this direction but 2
    // in the other.
    if (direction == 0) {
        switch (value) {
        case 1: return 2;
        case 2: return 0;
        case 3: return 1;
        default:
            LOGE("Not support such encoding type now! enc_type: %d\n", value);
            return -1;
        }
    }
    switch (value) {
    case 1: return 3;
    case 2: return 1;
    default: return 2;
    }
}

int onvif_map_encoding_type(int direction, int value)
{
    // The two directions are not exact opposites. Here the values 4 to 7 and 13 to 16 all become
    // 1, while below 1 becomes 4, so a 5 sent through both comes back as 4. 10 and 2 map to each
    // other, and unknown values give 0 either way.
    if (direction == 1) {
        if ((value >= 4 && value <= 7) || (value >= 13 && value <= 16))
            return 1;
        return value == 10 ? 2 : 0;
    }
    switch (value) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 10;
    default: return 0;
    }
}

/* ------------------------------------------------------------------ device service */

int onvif_get_capabilities(tOnvifDev *dev)
{
    // capa serves both ways: its category selects what is asked for, and its address fields
    // receive the answer. No profile has to be loaded for this.
    if (!dev || !dev->capa)
        return invalid(dev);
    Call call(dev, nullptr, Budget{1000, 3000});
    if (!call)
        return -1;
    struct soap *s = call.get();

    struct _tds__GetCapabilities req;
    struct _tds__GetCapabilitiesResponse resp;
    int category = dev->capa->category;
    // Outside 0 to 6 the request names no category.
    if (category >= 0 && category <= 6) {
        req.__sizeCategory = 1;
        req.Category = value(s, (enum tt__CapabilityCategory)category);
        if (!req.Category)
            return no_memory();
    }
    // Logging is left to the line below, which also names the device's address.
    int rc = call.send(soap_call___tds__GetCapabilities, &req, &resp, false);
    if (rc != SOAP_OK) {
        LOGE("ip:%s, soap error:%d, %s, %s\n", dev->ip, rc, fault_code(s), fault_string(s));
        // The digest is switched on as in ask_digest, but the caller gets the plain result instead
        // of a separate code for a refusal.
        dev->useWsse = 1;
        return rc;
    }
    const struct tt__Capabilities *c = resp.Capabilities;
    if (!c)
        return -1;
    tOnvifCapabilities *capa = dev->capa;
    // An address that does not fit leaves the field empty, neither cut nor holding the previous
    // one; the operations read an empty address as a service that is not there. A service missing
    // from the answer keeps its earlier address, because take is then not called.
    auto take = [](char *dst, const char *xaddr) {
        dst[0] = '\0';
        if (!copy_whole(dst, ONVIF_ADDR_LEN, xaddr))
            dst[0] = '\0';
    };
    if (c->Analytics && c->Analytics->XAddr)
        take(capa->analytics, c->Analytics->XAddr);
    if (c->Device && c->Device->XAddr)
        take(capa->device, c->Device->XAddr);
    if (c->Events && c->Events->XAddr) {
        take(capa->events, c->Events->XAddr);
        // Changes only together with an events address; without one in the answer the earlier
        // value stays.
        dev->subscribed = c->Events->WSSubscriptionPolicySupport == xsd__boolean__true_ ? 1 : 0;
    }
    if (c->Imaging && c->Imaging->XAddr)
        take(capa->imaging, c->Imaging->XAddr);
    if (c->Media && c->Media->XAddr)
        take(capa->media, c->Media->XAddr);
    if (c->PTZ && c->PTZ->XAddr)
        take(capa->ptz, c->PTZ->XAddr);
    LOGT("ana_capa_url: %s\n", capa->analytics);
    LOGT("dev_capa_url: %s\n", capa->device);
    LOGT("img_capa_url: %s\n", capa->imaging);
    LOGT("media_capa_url: %s\n", capa->media);
    LOGT("PTZ_capa_url: %s\n", capa->ptz);
    LOGT("env_capa_url: %s\n", capa->events);
    return 0;
}

int onvif_get_services(tOnvifDev *dev, int includeCapability)
{
    if (!dev || !dev->capa)
        return invalid(dev);
    Call call(dev, nullptr, Budget{1000, 3000});
    if (!call)
        return -1;

    struct _tds__GetServices req;
    struct _tds__GetServicesResponse resp;
    req.IncludeCapability = includeCapability ? xsd__boolean__true_ : xsd__boolean__false_;
    int rc = call.send(soap_call___tds__GetServices, &req, &resp);
    // A refusal comes back as 253, which keeps it apart from the 255 below for an answer that
    // lists no service.
    if (rc != SOAP_OK)
        return ask_digest(dev, rc, 253);
    for (int i = 0; i < resp.__sizeService; ++i) {
        const struct tds__Service &svc = resp.Service[i];
        if (!svc.Namespace || !svc.XAddr || strcmp(svc.Namespace, kMedia2Namespace) != 0)
            continue;
        // Needs onvif_get_capabilities to have filled capa->media before. While that field is
        // empty nothing can equal it, and an address shared by both services would be taken as a
        // Media2 one.
        if (strcmp(svc.XAddr, dev->capa->media) == 0)
            continue;  // same address as media 1.0: the media operations serve
        // Cleared first, because copy_whole leaves the field alone when the address does not fit.
        dev->capa->media2[0] = '\0';
        copy_whole(dev->capa->media2, ONVIF_ADDR_LEN, svc.XAddr);
        break;
    }
    // 0 means only that the device listed services. Whether one of them is a usable Media2 service
    // shows in capa->media2, which keeps its earlier content when no entry matched.
    return resp.__sizeService > 0 ? 0 : 255;
}

int onvif_get_device_information(tOnvifDev *dev)
{
    if (!dev)
        return invalid(dev);
    Call call(dev, nullptr, Budget{1000, 3000});
    if (!call)
        return -1;

    struct _tds__GetDeviceInformation req;
    struct _tds__GetDeviceInformationResponse resp;
    int rc = call.send(soap_call___tds__GetDeviceInformation, &req, &resp);
    if (rc != SOAP_OK) {
        // The same steps as ask_digest, with -3 as the code for a refusal.
        dev->useWsse = 1;
        LOGE("Verify error! Send again!\n");
        return refused(rc) ? -3 : rc;
    }
    // The type steers later requests; for instance 2 makes the Media2 encoder operations use a
    // different token. The manufacturer is tested second, so it wins when both texts match. With
    // no match the earlier type stays.
    if (resp.Model && strstr(resp.Model, "MSF50"))
        dev->vendorType = 2;
    if (resp.Manufacturer && strstr(resp.Manufacturer, "IP CAMERA"))
        dev->vendorType = 3;
    copy_text(dev->devInfo, sizeof(dev->devInfo), resp.FirmwareVersion);
    return 0;
}

int onvif_get_hostname(tOnvifDev *dev)
{
    if (!dev)
        return invalid(dev);
    Call call(dev, nullptr, Budget{1000, 3000});
    if (!call)
        return -1;

    struct _tds__GetHostname req;
    struct _tds__GetHostnameResponse resp;
    int rc = call.send(soap_call___tds__GetHostname, &req, &resp);
    if (rc != SOAP_OK) {
        LOGE("Verify error! Send again!\n");
        return ask_digest(dev, rc, 253);
    }
    // An exact match of the whole name, unlike the substring tests in
    // onvif_get_device_information. A match replaces a type that was set there before.
    if (resp.HostnameInformation && resp.HostnameInformation->Name &&
        strcmp(resp.HostnameInformation->Name, "HT_HD_IPNC") == 0)
        dev->vendorType = 3;
    return 0;
}

namespace {

// Zone names with their POSIX offsets (hours west of UTC), searched from the top.
const char *const kZones[][2] = {
    {"GMT", "12"},    {"SST", "11"},    {"HAST", "10"},   {"AKST", "9"},    {"PST", "8"},
    {"MST", "7"},     {"CST", "6"},     {"EST", "5"},     {"VET", "4:30"},  {"AST", "4"},
    {"NST", "3:30"},  {"BRT", "3"},     {"GST", "2"},     {"CVT", "1"},     {"GMT", "0"},
    {"CET", "-1"},    {"EET", "-2"},    {"AST", "-3"},    {"IRT", "-3:30"}, {"GMT", "-4"},
    {"AFT", "-4:30"}, {"PKT", "-5"},    {"IST", "-5:30"}, {"NPT", "-5:45"}, {"BDT", "-6"},
    {"MMT", "-6:30"}, {"ICT", "-7"},    {"CST", "-8"},    {"JST", "-9"},    {"CST", "-9:30"},
    {"EST", "-10"},   {"SBT", "-11"},   {"NZST", "-12"},
};

}  // namespace

// Gives the zone text for an offset east of UTC: 330 minutes becomes west -330, then hours -5 and
// minutes 30, then the offset "-5:30" and the result "IST-5:30". NULL when the table has no such
// offset or buf is too small.
const char *onvif_posix_zone_name(int eastOffsetMinutes, char *buf, int bufLen)
{
    // POSIX counts hours west of UTC: the sign flips.
    int west = -eastOffsetMinutes;
    // Division cuts toward zero, so -330 gives -5 hours and a remainder of -30; abs drops the
    // second sign.
    int hours = west / 60;
    int minutes = abs(west % 60);
    char offset[16];
    // Less than an hour east has hours 0, which prints without a sign; the middle case writes the
    // minus itself, so 30 minutes east reads "-0:30".
    if (minutes == 0)
        snprintf(offset, sizeof(offset), "%d", hours);
    else if (hours == 0 && west < 0)
        snprintf(offset, sizeof(offset), "-0:%d", minutes);
    else
        snprintf(offset, sizeof(offset), "%d:%d", hours, minutes);
    for (const auto &zone : kZones) {
        // The offsets in the table are unique while names such as CST repeat, so the offset alone
        // decides. The whole text is compared: "-3" does not match "-3:30".
        if (strcasecmp(zone[1], offset) == 0) {
            // snprintf returns the length it needed, so a result that would be cut gives NULL
            // instead.
            if (snprintf(buf, (size_t)bufLen, "%s%s", zone[0], zone[1]) >= bufLen)
                return NULL;
            return buf;
        }
    }
    return NULL;
}

int onvif_set_system_date_time(tOnvifDev *dev, int index, const tOnvifDateTime *utc)
{
    tOnvifProfile p;
    // The profile and the device address are only tested here: no token of p goes into the
    // request, and the Call below builds its endpoint from ip and port.
    if (!dev || !dev->capa || !utc || !load_profile(dev, index, &p) || !p.vscSourceToken[0] ||
        !dev->capa->device[0])
        return invalid(dev);

    // Offset of local time east of UTC, taken whole so a date change between the local
    // and the UTC reading cannot skew it.
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds and includes daylight saving in force at this moment: 19800 gives
    // 330 minutes.
    int east = (int)(local.tm_gmtoff / 60);
    LOGT("offhour:%d, offmin:%d\n", east / 60, abs(east % 60));
    char tz[256];
    // Resolved before any context exists, so a host offset that the table lacks fails without a
    // request.
    if (!onvif_posix_zone_name(east, tz, sizeof(tz))) {
        LOGE("Can't find World TimeZone!\n");
        return -1;
    }

    Call call(dev, nullptr, Budget{1000, 2000});
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _tds__SetSystemDateAndTime req;
    struct _tds__SetSystemDateAndTimeResponse resp;
    // Manual makes the device take the UTC fields below instead of a time from NTP.
    req.DateTimeType = tt__SetDateTimeType__Manual;
    // The offset in tz already contains daylight saving, so the device must not add it again.
    req.DaylightSavings = xsd__boolean__false_;
    req.TimeZone = soap_new_tt__TimeZone(s, -1);
    req.UTCDateTime = soap_new_tt__DateTime(s, -1);
    // The operands run from left to right, so TimeZone and UTCDateTime are known to exist before
    // anything is stored through them.
    if (!req.TimeZone || !req.UTCDateTime || !(req.TimeZone->TZ = dup(s, tz)) ||
        !(req.UTCDateTime->Date = soap_new_tt__Date(s, -1)) ||
        !(req.UTCDateTime->Time = soap_new_tt__Time(s, -1)))
        return no_memory();
    // The fields go out as they are, without a range check, so utc has to hold a valid UTC date
    // with the month counted from 1.
    req.UTCDateTime->Date->Year = utc->year;
    req.UTCDateTime->Date->Month = utc->month;
    req.UTCDateTime->Date->Day = utc->day;
    req.UTCDateTime->Time->Hour = utc->hour;
    req.UTCDateTime->Time->Minute = utc->minute;
    req.UTCDateTime->Time->Second = utc->second;
    LOGT("time: %d-%d-%d %d:%d:%d\n", utc->year, utc->month, utc->day, utc->hour, utc->minute,
         utc->second);
    int rc = call.send(soap_call___tds__SetSystemDateAndTime, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    LOGT("Set system time OK!\n");
    return 0;
}

/* ------------------------------------------------------------------ imaging service */

namespace {

// Device value -> 0..255 by its option range; a range that is empty passes values through.
int to_255(float v, int32_t *range)
{
    // range[0] is the maximum and range[1] the minimum. An empty or reversed pair is rewritten in
    // place, so the correction also stays in dev->imgOptions for later calls, and the division
    // below cannot meet a width of 0.
    if (range[0] <= range[1]) {
        range[0] = 255;
        range[1] = 0;
    }
    // The width in double: a device's range may span all of 32 bits.
    double r = (v - range[1]) / ((double)range[0] - range[1]) * 255.0;
    // A device value outside its own range is held at the ends. The fraction is cut: with a range
    // of 0 to 100, 50 gives 127.5 and so 127.
    if (r < 0)
        r = 0;
    if (r > 255)
        r = 255;
    return (int)r;
}

float from_255(int v, int32_t *range)
{
    // The same in-place correction as in to_255, so a set works even when no ranges were read
    // before.
    if (range[0] <= range[1]) {
        range[0] = 255;
        range[1] = 0;
    }
    // With a range of 0 to 100, 255 gives 100 and 51 gives 20. v is not limited here, so it has to
    // be within 0 to 255 for the result to stay in the device's range.
    return (float)(range[1] + v / 255.0 * ((double)range[0] - range[1]));
}

bool imaging_ready(tOnvifDev *dev, int index, tOnvifProfile *p)
{
    // The order matters: capa is tested before it is read, and p holds a profile only once
    // load_profile has succeeded.
    return dev && dev->capa && load_profile(dev, index, p) && p->vscSourceToken[0] &&
           dev->capa->imaging[0];
}

int get_imaging(const Call &call, const tOnvifProfile &p, struct _timg__GetImagingSettingsResponse *resp)
{
    // Used by both the get and the set operation. What resp points to lives in the context of
    // call, so it can be used only while that Call exists.
    struct soap *s = call.get();
    struct _timg__GetImagingSettings req;
    req.VideoSourceToken = dup(s, p.vscSourceToken);
    if (!req.VideoSourceToken)
        return no_memory();
    return call.send(soap_call___timg__GetImagingSettings, &req, resp);
}

}  // namespace

int onvif_get_Img_options(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!imaging_ready(dev, index, &p))
        return invalid(dev);
    Call call(dev, dev->capa->imaging, Budget{1000, 2000});
    if (!call)
        return -1;
    struct soap *s = call.get();

    struct _timg__GetOptions req;
    struct _timg__GetOptionsResponse resp;
    req.VideoSourceToken = dup(s, p.vscSourceToken);
    if (!req.VideoSourceToken)
        return no_memory();
    int rc = call.send(soap_call___timg__GetOptions, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // Pairs of maximum and minimum: brightness at 0, contrast at 2, saturation at 4, sharpness at
    // 8. The pair at 6 is not taken from the device and is fixed to 255 and 0 below. to_255 and
    // from_255 get these same positions.
    int32_t *o = dev->imgOptions;
    const struct tt__ImagingOptions20 *io = resp.ImagingOptions;
    // A range the device does not report leaves its pair as it was. Fractions are cut, so 0 to 0.5
    // becomes the equal pair 0 and 0, which the loop below replaces.
    auto range = [](const struct tt__FloatRange *r, int32_t *pair) {
        if (r) {
            pair[0] = (int32_t)r->Max;
            pair[1] = (int32_t)r->Min;
        }
    };
    if (io) {
        range(io->Brightness, o + 0);
        range(io->Contrast, o + 2);
        range(io->ColorSaturation, o + 4);
        range(io->Sharpness, o + 8);
    }
    o[6] = 255;
    o[7] = 0;
    for (int i = 0; i < 10; i += 2) {
        // An equal pair has no width to scale by; it may come from the device, from cut fractions
        // or from a range that was never filled.
        if (o[i] == o[i + 1]) {
            o[i] = 255;
            o[i + 1] = 0;
        }
    }
    return 0;
}

int onvif_get_imaging_settings(tOnvifDev *dev, tImageCfg *img, int index)
{
    tOnvifProfile p;
    if (!img || !imaging_ready(dev, index, &p))
        return invalid(dev);
    Call call(dev, dev->capa->imaging, Budget{1000, 3000});
    if (!call)
        return -1;
    struct _timg__GetImagingSettingsResponse resp;
    int rc = get_imaging(call, p, &resp);
    if (rc != SOAP_OK)
        return rc;
    const struct tt__ImagingSettings20 *is = resp.ImagingSettings;
    // The ranges come from onvif_get_Img_options. A pair that is still empty is taken as 0 to 255
    // by to_255.
    int32_t *o = dev->imgOptions;
    // Only the settings that the device sent are written; the others keep the caller's values.
    if (is) {
        if (is->Brightness)
            img->bright = to_255(*is->Brightness, o + 0);
        if (is->Contrast)
            img->contrast = to_255(*is->Contrast, o + 2);
        if (is->ColorSaturation)
            img->saturation = to_255(*is->ColorSaturation, o + 4);
        if (is->Sharpness)
            img->sharpness = to_255(*is->Sharpness, o + 8);
    }
    // The imaging settings have no hue, so the record gets a fixed value.
    img->hue = 0;
    return 0;
}

int onvif_set_imaging_settings(tOnvifDev *dev, tImageCfg *img, int index)
{
    tOnvifProfile p;
    if (!img || !imaging_ready(dev, index, &p))
        return invalid(dev);
    Call call(dev, dev->capa->imaging, Budget{1000, 3000});
    if (!call)
        return -1;
    struct soap *s = call.get();
    // The current settings are read first on the same context, so that those the record does not
    // cover can be sent back unchanged.
    struct _timg__GetImagingSettingsResponse cur;
    int rc = get_imaging(call, p, &cur);
    if (rc != SOAP_OK)
        return rc;

    struct _timg__SetImagingSettings req;
    struct _timg__SetImagingSettingsResponse resp;
    struct tt__ImagingSettings20 *ns = soap_new_tt__ImagingSettings20(s, -1);
    req.VideoSourceToken = dup(s, p.vscSourceToken);
    // Asks the device to keep the settings across a restart.
    req.ForcePersistence = value(s, xsd__boolean__true_);
    int32_t *o = dev->imgOptions;
    if (!ns || !req.VideoSourceToken || !req.ForcePersistence ||
        !(ns->Brightness = value(s, from_255(img->bright, o + 0))) ||
        !(ns->Contrast = value(s, from_255(img->contrast, o + 2))) ||
        !(ns->ColorSaturation = value(s, from_255(img->saturation, o + 4))) ||
        !(ns->Sharpness = value(s, from_255(img->sharpness, o + 8))))
        return no_memory();
    // These are pointers into cur, not copies. They stay valid for the set because both requests
    // share the context of this Call.
    if (const struct tt__ImagingSettings20 *c = cur.ImagingSettings) {
        ns->BacklightCompensation = c->BacklightCompensation;
        ns->Exposure = c->Exposure;
        ns->Focus = c->Focus;
        ns->IrCutFilter = c->IrCutFilter;
        ns->WideDynamicRange = c->WideDynamicRange;
        ns->WhiteBalance = c->WhiteBalance;
        ns->Extension = c->Extension;
    }
    req.ImagingSettings = ns;
    return call.send(soap_call___timg__SetImagingSettings, &req, &resp);
}

/* ------------------------------------------------------------------ media: profiles */

namespace {

void fill_profile(tOnvifDev *dev, const struct tt__Profile &src, tOnvifProfile &dst,
                  bool media2Known)
{
    // dst is a zeroed entry of the new array, so whatever is missing in src stays an empty token
    // or 0, and the operations that need that token refuse the profile.
    copy_text(dst.token, sizeof(dst.token), src.token);
    if (const struct tt__VideoSourceConfiguration *v = src.VideoSourceConfiguration) {
        copy_text(dst.vscToken, sizeof(dst.vscToken), v->token);
        copy_text(dst.vscName, sizeof(dst.vscName), v->Name);
        copy_text(dst.vscSourceToken, sizeof(dst.vscSourceToken), v->SourceToken);
    }
    if (const struct tt__AudioSourceConfiguration *a = src.AudioSourceConfiguration) {
        copy_text(dst.ascToken, sizeof(dst.ascToken), a->token);
        copy_text(dst.ascName, sizeof(dst.ascName), a->Name);
        copy_text(dst.ascSourceToken, sizeof(dst.ascSourceToken), a->SourceToken);
    }
    const struct tt__VideoEncoderConfiguration *e = src.VideoEncoderConfiguration;
    if (e) {
        copy_text(dst.vecToken, sizeof(dst.vecToken), e->token);
        copy_text(dst.vecName, sizeof(dst.vecName), e->Name);
        // These two encoder names mark a slow device. The flag belongs to the device, not to the
        // profile, and is not cleared here when other names follow.
        if (e->Name && (strcmp(e->Name, "VideoEncoderConfig_0") == 0 ||
                        strcmp(e->Name, "VideoEncoderConfig_1") == 0))
            dev->slowDevice = 1;
        // A __size of 1 means that one extra element came with the configuration and names the
        // codec. Encoding is then ignored and videoCodec stays 0; read_media1_venc reads the
        // element itself.
        dst.extEncoding = e->__size == 1 ? 1 : 0;
        if (!dst.extEncoding)
            dst.videoCodec = onvif_map_encoding(0, (int)e->Encoding);
        if (e->RateControl)
            dst.fps = e->RateControl->FrameRateLimit;
    }
    // One positive side is enough for the encoder's own size to count. The bounds of the video
    // source replace a missing one only on a device without a Media2 address; otherwise the size
    // stays 0 x 0.
    if (e && e->Resolution && (e->Resolution->Width > 0 || e->Resolution->Height > 0)) {
        dst.width = e->Resolution->Width;
        dst.height = e->Resolution->Height;
    } else if (!media2Known && src.VideoSourceConfiguration &&
               src.VideoSourceConfiguration->Bounds) {
        dst.width = src.VideoSourceConfiguration->Bounds->width;
        dst.height = src.VideoSourceConfiguration->Bounds->height;
    }
    // Stands when the profile has no audio encoder or the encoder names no encoding, so such a
    // profile reads like one with G711.
    dst.audioCodec = 1;
    if (const struct tt__AudioEncoderConfiguration *ae = src.AudioEncoderConfiguration) {
        copy_text(dst.aecToken, sizeof(dst.aecToken), ae->token);
        copy_text(dst.aecName, sizeof(dst.aecName), ae->Name);
        if (ae->Encoding) {
            switch (*ae->Encoding) {
            case tt__AudioEncoding__G711: dst.audioCodec = 1; break;
            case tt__AudioEncoding__G726: dst.audioCodec = 4; break;
            case tt__AudioEncoding__AAC: dst.audioCodec = 10; break;
            default: dst.audioCodec = 0; break;
            }
        }
    }
    if (const struct tt__VideoAnalyticsConfiguration *va = src.VideoAnalyticsConfiguration) {
        copy_text(dst.vacToken, sizeof(dst.vacToken), va->token);
        copy_text(dst.vacName, sizeof(dst.vacName), va->Name);
    }
    // 1.0 stays in place until the device reports a limit. A limit that is infinite or not a
    // number counts as 1.0 too, and only the maxima are taken from the ranges.
    dst.panMax = dst.tiltMax = dst.zoomMax = 1.0f;
    if (const struct tt__PTZConfiguration *ptz = src.PTZConfiguration) {
        copy_text(dst.ptzToken, sizeof(dst.ptzToken), ptz->token);
        copy_text(dst.ptzNodeToken, sizeof(dst.ptzNodeToken), ptz->NodeToken);
        auto finite_or_one = [](float v) { return isfinite(v) ? v : 1.0f; };
        if (ptz->PanTiltLimits && ptz->PanTiltLimits->Range) {
            const struct tt__Space2DDescription *r = ptz->PanTiltLimits->Range;
            if (r->XRange)
                dst.panMax = finite_or_one(r->XRange->Max);
            if (r->YRange)
                dst.tiltMax = finite_or_one(r->YRange->Max);
        }
        if (ptz->ZoomLimits && ptz->ZoomLimits->Range && ptz->ZoomLimits->Range->XRange)
            dst.zoomMax = finite_or_one(ptz->ZoomLimits->Range->XRange->Max);
    }
    if (const struct tt__MetadataConfiguration *m = src.MetadataConfiguration) {
        copy_text(dst.metaToken, sizeof(dst.metaToken), m->token);
        copy_text(dst.metaName, sizeof(dst.metaName), m->Name);
    }
    if (const struct tt__ProfileExtension *x = src.Extension) {
        if (const struct tt__AudioOutputConfiguration *ao = x->AudioOutputConfiguration) {
            copy_text(dst.aoutToken, sizeof(dst.aoutToken), ao->token);
            copy_text(dst.aoutName, sizeof(dst.aoutName), ao->Name);
            copy_text(dst.aoutOutputToken, sizeof(dst.aoutOutputToken), ao->OutputToken);
        }
        if (const struct tt__AudioDecoderConfiguration *ad = x->AudioDecoderConfiguration) {
            copy_text(dst.adecToken, sizeof(dst.adecToken), ad->token);
            copy_text(dst.adecName, sizeof(dst.adecName), ad->Name);
        }
    }
}

}  // namespace

int onvif_get_profiles(tOnvifDev *dev)
{
    if (!dev || !dev->capa || !dev->capa->media[0]) {
        LOGE("Error: Invaild parameter! dev->capa: %p, soap_endpoint: %p\n",
             dev ? (void *)dev->capa : NULL, dev && dev->capa ? (void *)dev->capa->media : NULL);
        return -1;
    }
    // Runs twice at most: the second pass has useWsse at 1 and so returns on failure.
    for (;;) {
        // Each pass has a context of its own, so nothing of a failed answer remains. The time-out
        // is 3000 ms for every device, because slowDevice is learnt only from the answer.
        Call call(dev, dev->capa->media, 3000, 3000);
        if (!call)
            return -1;
        struct _trt__GetProfiles req;
        struct _trt__GetProfilesResponse resp;
        int rc = call.send(soap_call___trt__GetProfiles, &req, &resp);
        if (rc != SOAP_OK) {
            // Callers of this operation see any SOAP fault as refused credentials.
            if (rc == SOAP_FAULT)
                rc = 401;
            LOGE("Verify error! Send again!\n");
            // The digest was already in the request, so sending the same again would not help.
            if (dev->useWsse == 1)
                return rc;
            dev->useWsse = 1;
            usleep(100 * 1000);
            continue;  // one retry, now with the digest
        }

        // Build the new array aside, then swap it in under the lock.
        int n = resp.__sizeProfiles > 0 ? resp.__sizeProfiles : 0;
        tOnvifProfile *fresh = NULL;
        if (n > 0) {
            fresh = (tOnvifProfile *)calloc((size_t)n, sizeof(tOnvifProfile));
            // The previous array is still in place at this point, so a failure here loses no
            // profiles.
            if (!fresh)
                return no_memory();
            // Known only when onvif_get_services ran before; it decides in fill_profile whether
            // the source bounds may replace a missing size.
            bool media2Known = dev->capa->media2[0] != '\0';
            for (int i = 0; i < n; ++i) {
                // A count without an array leaves the entries zeroed but still counted; their
                // empty tokens make the operations refuse them.
                if (!resp.Profiles) {
                    LOGE("can not get profile, profile_resp.Profile = NULL\n");
                    continue;
                }
                fill_profile(dev, resp.Profiles[i], fresh[i], media2Known);
            }
        }
        pthread_rwlock_wrlock(&dev->profileLock);
        tOnvifProfile *old = dev->profile_tn;
        // The new entries carry no Media2 tokens, so onvif_get_media2_profile has to run again
        // after each successful load. With no profiles the pointer becomes null and the count 0.
        dev->profile_tn = fresh;
        dev->profileNum = n;
        pthread_rwlock_unlock(&dev->profileLock);
        // Freed after the unlock: the array is no longer reachable through dev, and users that
        // hold the lock while they read it have finished.
        free(old);
        return 0;
    }
}

int onvif_get_stream_url(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    // index also selects the entry of dev->streamUrl, so only 0 and 1 are accepted, however many
    // profiles are loaded.
    if (!dev || !dev->capa || index < 0 || index > 1 || !load_profile(dev, index, &p) ||
        !p.token[0] || !dev->capa->media[0])
        return invalid(dev);
    Call call(dev, dev->capa->media, Budget{1000, 3500});
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _trt__GetStreamUri req;
    struct _trt__GetStreamUriResponse resp;
    req.StreamSetup = soap_new_tt__StreamSetup(s, -1);
    req.ProfileToken = dup(s, p.token);
    if (!req.StreamSetup || !req.ProfileToken ||
        !(req.StreamSetup->Transport = soap_new_tt__Transport(s, -1)))
        return no_memory();
    // Asks for a unicast stream that is opened through RTSP.
    req.StreamSetup->Stream = tt__StreamType__RTP_Unicast;
    req.StreamSetup->Transport->Protocol = tt__TransportProtocol__RTSP;
    int rc = call.send(soap_call___trt__GetStreamUri, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // An empty URI counts as a failure like a missing one; streamUrl keeps its earlier text in
    // both cases.
    if (!resp.MediaUri || !resp.MediaUri->Uri || !resp.MediaUri->Uri[0]) {
        LOGE("MediaUri->Uri is NULL..............\r\n");
        return -1;
    }
    // A cut URI would open the wrong stream: refuse one that does not fit.
    if (!copy_whole(dev->streamUrl[index], ONVIF_STREAM_URL_LEN, resp.MediaUri->Uri)) {
        LOGE("MediaUri->Uri too long: %zu\r\n", strlen(resp.MediaUri->Uri));
        return -1;
    }
    LOGT("MediaUri->Uri: %s\r\n", dev->streamUrl[index]);
    return 0;
}

int onvif_get_snapshot_uri(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !load_profile(dev, index, &p) || !p.vscSourceToken[0] ||
        !dev->capa->imaging[0])
        return invalid(dev);
    Call call(dev, dev->capa->media, 1000, 1000);
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _trt__GetSnapshotUri req;
    struct _trt__GetSnapshotUriResponse resp;
    req.ProfileToken = dup(s, p.token);
    if (!req.ProfileToken)
        return no_memory();
    int rc = call.send(soap_call___trt__GetSnapshotUri, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    LOGT("soap_call___trt__GetSnapshotUri ok\n");
    // The URI is logged but not stored, so 0 tells the caller only that the device answered.
    LOGT("GetSnapshotUri: %s\n", resp.MediaUri ? safe(resp.MediaUri->Uri) : "");
    return 0;
}

/* ------------------------------------------------------------------ media: encoder */

namespace {

void note_media1_option(tOnvifDev *dev, int index, int w, int h)
{
    // Called once for each listed resolution, so the last one that matches stays. The notes are
    // kept in the device and used by resolution_to_send.
    if (index == 1) {
        if (w == 640)
            dev->sub640x480 = 1;
        if (h == 576)
            dev->sub576Width = w;
    } else if (index == 0) {
        if (w == 2304 || w == 2048) {
            dev->main2kWidth = w;
            dev->main2kHeight = h;
        }
        // The main sizes overlap here: 2560 x 1920 and any height with a width of 2592 are noted
        // as main4m and, just below, as main5m as well.
        if (w == 2560 || w == 2592) {
            dev->main4mWidth = w;
            dev->main4mHeight = h;
        }
        if ((w == 2560 && h == 1920) || w == 2592) {
            dev->main5mWidth = w;
            dev->main5mHeight = h;
        }
    }
}

void note_media2_option(tOnvifDev *dev, int index, int w, int h)
{
    if (index == 1) {
        if (w == 640 && h == 480)
            dev->sub640x480 = 1;
        if (h == 576)
            dev->sub576Width = w;
    } else if (index == 0) {
        if (w == 2048 || w == 2304) {
            dev->main2kWidth = w;
            dev->main2kHeight = h;
        }
        // Stricter than note_media1_option for these two sizes: width and height both count, so
        // 2560 x 1440 is noted as main4m only and 2560 x 1920 as main5m only.
        if ((w == 2560 && h == 1440) || (w == 2592 && h == 1520)) {
            dev->main4mWidth = w;
            dev->main4mHeight = h;
        }
        if ((w == 2560 && h == 1920) || (w == 2592 && h == 1944)) {
            dev->main5mWidth = w;
            dev->main5mHeight = h;
        }
    }
}

bool options_ready(tOnvifDev *dev, int index, tOnvifProfile *p, const char *address)
{
    // A null device gives a count of 0 and so fails the next test before anything else reads it.
    int n = dev ? profile_count(dev) : 0;
    // A device with a single profile is refused as well as one with none. load_profile checks the
    // index again, since the array may change between the count and the copy.
    return n > 0 && n != 1 && load_profile(dev, index, p) && p->token[0] && address[0] &&
           p->vecToken[0];
}

// Media 1.0 GetVideoEncoderConfiguration on an existing context.
int media1_get_venc(const Call &call, const tOnvifProfile &p,
                    struct _trt__GetVideoEncoderConfigurationResponse *resp)
{
    struct soap *s = call.get();
    struct _trt__GetVideoEncoderConfiguration req;
    req.ConfigurationToken = dup(s, p.vecToken);
    if (!req.ConfigurationToken)
        return no_memory();
    int rc = call.send(soap_call___trt__GetVideoEncoderConfiguration, &req, resp);
    if (rc != SOAP_OK)
        return rc;
    // Tested here so that both callers can use resp->Configuration without a test after a result
    // of 0.
    if (!resp->Configuration) {
        LOGE("soap_call___trt__GetVideoEncoderConfiguration: Configuration = NULL\n");
        return -1;
    }
    return 0;
}

void read_media1_venc(tOnvifDev *dev, int index, const struct tt__VideoEncoderConfiguration *c,
                      tVideoEncStream *venc)
{
    int ext = 0;
    // One extra element names the codec, and Encoding is then not looked at.
    if (c->__size == 1 && c->__any) {
        venc->codec = onvif_parse_ext_encoding(ONVIF_ENC_FORM_EXTENSION, c->__any[0]);
        ext = 1;
    } else {
        // An encoding that is not listed here is only logged; venc->codec keeps the caller's
        // value.
        switch (c->Encoding) {
        case tt__VideoEncoding__MPEG4: venc->codec = 4; break;
        case tt__VideoEncoding__H264: venc->codec = 2; break;
        case tt__VideoEncoding__H265: venc->codec = 7; break;
        default: LOGE("Not support such encoding type now! enc_type: %d\n", (int)c->Encoding); break;
        }
    }
    // Written back to the live profile, because onvif_set_video_encoder_config decides by
    // extEncoding in which form it sends the codec.
    update_profile(dev, index, [ext](tOnvifProfile &p) { p.extEncoding = ext; });
    // The name has the last word: an encoder whose name contains 265 is read as H265 whatever the
    // fields above said.
    if (c->Name && strstr(c->Name, "265"))
        venc->codec = 7;
    if (c->Resolution) {
        venc->width = c->Resolution->Width;
        venc->height = c->Resolution->Height;
        // A current size of this kind is noted as the device's main2k size. After reading 2304 x
        // 1296, a request for 2048 x 1536 is sent as 2304 x 1296.
        if ((venc->width == 2304 && venc->height == 1296) ||
            (venc->width == 2048 && venc->height == 1280)) {
            dev->main2kWidth = venc->width;
            dev->main2kHeight = venc->height;
        }
    } else {
        LOGE("soap_call___trt__GetVideoEncoderConfiguration: Resolution = NULL\n");
    }
    // The Media 1.0 rate control has no field for a constant bit rate, so the record gets a fixed
    // 1.
    venc->fixbps = 1;
    if (c->RateControl) {
        venc->fps = c->RateControl->FrameRateLimit;
        venc->bps = c->RateControl->BitrateLimit;
    } else {
        LOGE("soap_call___trt__GetVideoEncoderConfiguration: RateControl = NULL\n");
    }
    // The key-frame distance comes from the H264 part for every codec; without that part venc->gop
    // keeps its earlier value.
    if (c->H264)
        venc->gop = c->H264->GovLength;
    else
        LOGE("soap_call___trt__GetVideoEncoderConfiguration: H264 = NULL\n");
}

}  // namespace

int onvif_get_video_encoder_options(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !options_ready(dev, index, &p, dev->capa->media))
        return invalid(dev);
    Call call(dev, dev->capa->media, 1000, 1000);
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _trt__GetVideoEncoderConfigurationOptions req;
    struct _trt__GetVideoEncoderConfigurationOptionsResponse resp;
    req.ProfileToken = dup(s, p.token);
    req.ConfigurationToken = dup(s, p.vecToken);
    if (!req.ProfileToken || !req.ConfigurationToken)
        return no_memory();
    int rc = call.send(soap_call___trt__GetVideoEncoderConfigurationOptions, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // Only the H264 sizes are read. An answer without them is still a success and leaves the
    // earlier notes in place.
    if (resp.Options && resp.Options->H264) {
        const struct tt__H264Options *h = resp.Options->H264;
        for (int i = 0; i < h->__sizeResolutionsAvailable; ++i)
            note_media1_option(dev, index, h->ResolutionsAvailable[i].Width,
                               h->ResolutionsAvailable[i].Height);
    }
    return 0;
}

int onvif_get_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !venc || !load_profile(dev, index, &p) || !p.vecToken[0] ||
        !dev->capa->media[0])
        return -1;
    // A slow device gets 5000 ms here, for connecting and for the answer alike.
    Call call(dev, dev->capa->media, Budget{1000, 5000});
    if (!call)
        return -1;
    struct _trt__GetVideoEncoderConfigurationResponse resp;
    int rc = media1_get_venc(call, p, &resp);
    if (rc != 0)
        return rc;
    // resp lives in the context of call, so it is read before the function returns and the Call is
    // destroyed.
    read_media1_venc(dev, index, resp.Configuration, venc);
    return 0;
}

int onvif_set_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index)
{
    tOnvifProfile p, p0;
    if (!dev || !dev->capa || !venc || !load_profile(dev, index, &p) || !p.vecToken[0] ||
        !dev->capa->media[0])
        return invalid(dev);
    // Profile 0 must have an encoder token even when index names another profile; nothing else of
    // p0 is used.
    if (!load_profile(dev, 0, &p0) || !p0.vecToken[0]) {
        LOGE("Error: Invalid parameter!input profile_token = NULL\n");
        return -1;
    }
    // Refuse codecs this service has no name for before anything is sent.
    if (p.extEncoding == 1 ? (venc->codec != 2 && venc->codec != 7)
                           : (venc->codec != 2 && venc->codec != 4 && venc->codec != 7)) {
        LOGE("Not support such encoding type now! enc_type: %d\n", venc->codec);
        return -1;
    }
    // The answer budget starts anew with each request, so the get and the set may each take up to
    // 9000 ms on a slow device. The connect time-out stays at 1000 ms for both kinds.
    Call call(dev, dev->capa->media, pick(dev, 1500, 9000), 1000);
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct _trt__GetVideoEncoderConfigurationResponse cur;
    int rc = media1_get_venc(call, p, &cur);
    if (rc != 0)
        return rc;
    const struct tt__VideoEncoderConfiguration *c = cur.Configuration;

    // The request gets a new structure: values from venc and the profile go into it, and the rest
    // is taken over from the current configuration, partly as pointers into cur, which shares the
    // context.
    struct tt__VideoEncoderConfiguration *n = soap_new_tt__VideoEncoderConfiguration(s, -1);
    if (!n)
        return no_memory();
    n->Name = dup(s, p.vecName);
    n->token = dup(s, p.vecToken);
    n->UseCount = c->UseCount;
    n->Quality = c->Quality;
    n->Multicast = c->Multicast;
    n->SessionTimeout = c->SessionTimeout;
    // Stays in effect for the extension form, where the codec goes into the extra element and
    // Encoding goes back as the device had it.
    n->Encoding = c->Encoding;
    if (p.extEncoding == 1) {
        char fourcc[8] = "";
        onvif_set_encoding_fourcc(venc->codec, fourcc);
        n->__size = 1;
        // An array of one string, matching the __size of 1 set above. The element has the same
        // form that onvif_parse_ext_encoding expects when the configuration is read back.
        n->__any = static_cast<char **>(soap_malloc(s, sizeof(char *)));
        char element[64];
        snprintf(element, sizeof(element), "<ExtVEncoding>%s</ExtVEncoding>", fourcc);
        if (!n->__any || !(n->__any[0] = dup(s, element)))
            return no_memory();
    } else {
        // The check at the top let only 2, 4 and 7 through, so the last case is codec 2.
        n->Encoding = venc->codec == 7   ? tt__VideoEncoding__H265
                      : venc->codec == 4 ? tt__VideoEncoding__MPEG4
                                         : tt__VideoEncoding__H264;
    }
    int w = 0, h = 0;
    n->Resolution = soap_new_tt__VideoResolution(s, -1);
    n->RateControl = soap_new_tt__VideoRateControl(s, -1);
    if (!n->Resolution || !n->RateControl || !n->Name || !n->token)
        return no_memory();
    // The resolution comes from the record, with the sizes the device listed in place of the fixed
    // ones; the device's current size is the fallback.
    if (resolution_to_send(dev, true, venc, &w, &h)) {
        n->Resolution->Width = w;
        n->Resolution->Height = h;
    } else if (c->Resolution) {
        *n->Resolution = *c->Resolution;  // no usable size asked for: keep the current one
    } else {
        LOGE("Error: no resolution to send\n");
        return -1;
    }
    n->RateControl->FrameRateLimit = venc->fps;
    // The encoding interval is "encode every n-th frame", not the key-frame distance.
    n->RateControl->EncodingInterval = c->RateControl ? c->RateControl->EncodingInterval : 1;
    n->RateControl->BitrateLimit = venc->bps;
    // An H264 part is sent only to a device that reported one. It carries the new key-frame
    // distance and the old profile; otherwise venc->gop is not sent.
    if (c->H264) {
        n->H264 = soap_new_tt__H264Configuration(s, -1);
        if (!n->H264)
            return no_memory();
        n->H264->GovLength = venc->gop;
        n->H264->H264Profile = c->H264->H264Profile;
    }
    if (c->MPEG4) {
        LOGT("have MPEG4!\n");
        n->MPEG4 = c->MPEG4;
    } else {
        LOGT("MPEG4 not exist!\n");
    }

    struct _trt__SetVideoEncoderConfiguration req;
    struct _trt__SetVideoEncoderConfigurationResponse resp;
    req.Configuration = n;
    req.ForcePersistence = xsd__boolean__true_;
    return call.send(soap_call___trt__SetVideoEncoderConfiguration, &req, &resp);
}

/* ------------------------------------------------------------------ OSDs */

namespace {

void read_osds(const struct tt__OSDConfiguration *osds, int count, tOsdCfg *osd)
{
    // The enable flags are only ever set to 1 here, so a caller that wants 0 for an OSD the device
    // lacks has to clear the record first. Of several OSDs of the same kind, the last one stays.
    for (int i = 0; i < count; ++i) {
        const struct tt__OSDConfiguration &o = osds[i];
        // An entry without a position or a text type is skipped before any field of the record
        // changes.
        if (o.Type != tt__OSDType__Text || !o.Position || !o.TextString || !o.TextString->Type)
            continue;
        int32_t *left, *top;
        // left and top are aimed at the fields of this kind of OSD, so the position code below
        // serves both kinds.
        if (strcasecmp(o.TextString->Type, "DateAndTime") == 0) {
            osd->timeen = 1;
            left = &osd->timeleft;
            top = &osd->timetop;
        } else if (strcasecmp(o.TextString->Type, "Plain") == 0) {
            osd->nameen = 1;
            left = &osd->nameleft;
            top = &osd->nametop;
            copy_text(osd->name, sizeof(osd->name), o.TextString->PlainText);
        } else {
            continue;
        }
        // Positions map onto a 1920 x 1080 frame.
        const struct tt__OSDPosConfiguration *pos = o.Position;
        // Device coordinates run from -1 to 1 with y pointing up: x 0.5 gives 960 + 480 = 1440,
        // and y 0.5 gives 540 - 270 = 270.
        if (pos->Pos && pos->Pos->x && pos->Pos->y) {
            *left = (int32_t)(*pos->Pos->x * 960 + 960);
            *top = (int32_t)(540 - *pos->Pos->y * 540);
        } else if (pos->Type) {
            // A named corner comes without coordinates. Right is taken as 1900 and bottom as 1000,
            // both inside the frame. Any other name leaves the position as it was, although the
            // OSD is already marked as enabled.
            if (strcmp(pos->Type, "UpperLeft") == 0) {
                *left = 0;
                *top = 0;
            } else if (strcmp(pos->Type, "UpperRight") == 0) {
                *left = 1900;
                *top = 0;
            } else if (strcmp(pos->Type, "LowerRight") == 0) {
                *left = 1900;
                *top = 1000;
            } else if (strcmp(pos->Type, "LowerLeft") == 0) {
                *left = 0;
                *top = 1000;
            }
        }
    }
}

// The OSD configuration to send for one current OSD; null to skip it.
struct tt__OSDConfiguration *make_osd(struct soap *s, const struct tt__OSDConfiguration &o,
                                      const tOnvifProfile &p, const tOsdCfg *osd, bool *oom)
{
    *oom = false;
    // A NULL result has two meanings: with oom false the OSD is not one to change and the loop
    // goes on, with oom true the whole operation has to fail.
    if (!o.token || !o.TextString || !o.TextString->Type)
        return NULL;
    bool date = strcasecmp(o.TextString->Type, "DateAndTime") == 0;
    bool plain = strcasecmp(o.TextString->Type, "Plain") == 0;
    if (!date && !plain)
        return NULL;
    struct tt__OSDConfiguration *n = soap_new_tt__OSDConfiguration(s, -1);
    struct tt__OSDReference *ref = soap_new_tt__OSDReference(s, -1);
    struct tt__OSDPosConfiguration *pos = soap_new_tt__OSDPosConfiguration(s, -1);
    struct tt__Vector *vec = soap_new_tt__Vector(s, -1);
    struct tt__OSDTextConfiguration *text = soap_new_tt__OSDTextConfiguration(s, -1);
    // The record holds one position for each kind, so every OSD of the same kind gets the same
    // place.
    int left = date ? osd->timeleft : osd->nameleft;
    int top = date ? osd->timetop : osd->nametop;
    // The five structures are tested before the later operands store through them. The position
    // reverses read_osds: left 1440 gives x 0.5 and top 270 gives y 0.5. The type Custom tells the
    // device to use these coordinates instead of a named corner.
    if (!n || !ref || !pos || !vec || !text || !(n->token = dup(s, o.token)) ||
        !(ref->__item = dup(s, p.vscToken)) || !(pos->Type = dup(s, "Custom")) ||
        !(vec->x = value(s, (float)((left - 960) / 960.0))) ||
        !(vec->y = value(s, (float)((top - 540) / -540.0))) ||
        !(text->Type = dup(s, o.TextString->Type)) || !(text->FontSize = value(s, 32))) {
        *oom = true;
        return NULL;
    }
    // Only the fields of the OSD's own kind are filled: the two formats for date and time, the
    // text for a plain one.
    if (date) {
        text->DateFormat = dup(s, "yyyy-MM-dd");
        text->TimeFormat = dup(s, "HH:mm:ss");
        if (!text->DateFormat || !text->TimeFormat) {
            *oom = true;
            return NULL;
        }
    } else if (!(text->PlainText = dup(s, osd->name))) {
        *oom = true;
        return NULL;
    }
    // Ties the OSD to the profile's video source configuration, the same token that the list was
    // asked for with.
    n->VideoSourceConfigurationToken = ref;
    n->Type = tt__OSDType__Text;
    pos->Pos = vec;
    n->Position = pos;
    n->TextString = text;
    return n;
}

// The Media 1.0 side of the OSD templates below. It offers the same static members as Media2Osd,
// so fetch_osds, get_osds and set_osd are written once for both services. The list that get
// returns lives in the context of call.
struct Media1Osd {
    static int get(const Call &call, const tOnvifProfile &p, struct tt__OSDConfiguration **osds, int *count)
    {
        struct soap *s = call.get();
        struct _trt__GetOSDs req;
        struct _trt__GetOSDsResponse resp;
        if (!(req.ConfigurationToken = dup(s, p.vscToken)))
            return -1;
        // Callers look at the result before they touch the list or the count.
        int rc = call.send(soap_call___trt__GetOSDs, &req, &resp);
        *osds = resp.OSDs;
        *count = resp.__sizeOSDs;
        return rc;
    }
    static int set(const Call &call, struct tt__OSDConfiguration *osd)
    {
        struct _trt__SetOSD req;
        struct _trt__SetOSDResponse resp;
        req.OSD = osd;
        return call.send(soap_call___trt__SetOSD, &req, &resp);
    }
    static const char *address(const tOnvifDev *dev) { return dev->capa->media; }
    static const char *token(const tOnvifProfile &p) { return p.vscToken; }
};

// The Media2 side of the OSD templates. Its own address and its own profile token must be present,
// but the OSDs are still asked for by the video source configuration token from Media 1.0.
struct Media2Osd {
    static int get(const Call &call, const tOnvifProfile &p, struct tt__OSDConfiguration **osds, int *count)
    {
        struct soap *s = call.get();
        struct _tr2__GetOSDs req;
        struct _tr2__GetOSDsResponse resp;
        char token[64];
        copy_text(token, sizeof(token), p.vscToken);
        if (!(req.ConfigurationToken = dup(s, token)))
            return -1;
        int rc = call.send(soap_call___tr2__GetOSDs, &req, &resp);
        *osds = resp.OSDs;
        *count = resp.__sizeOSDs;
        return rc;
    }
    static int set(const Call &call, struct tt__OSDConfiguration *osd)
    {
        struct _tr2__SetOSD req;
        _tr2__SetOSDResponse resp;
        req.OSD = osd;
        return call.send(soap_call___tr2__SetOSD, &req, &resp);
    }
    static const char *address(const tOnvifDev *dev) { return dev->capa->media2; }
    // fetch_osds only tests this token for presence; no OSD request sends it.
    static const char *token(const tOnvifProfile &p) { return p.media2Token; }
};

// Reads the current OSDs of the profile on a new context (kept in *call for a later set).
template <class Svc>
int fetch_osds(tOnvifDev *dev, tOsdCfg *osd, int index, int recvMs, int connectMs,
               std::unique_ptr<Call> *call, tOnvifProfile *p,
               struct tt__OSDConfiguration **osds, int *count)
{
    // dev and capa are tested first, because the address lookup reads capa without a test of its
    // own.
    if (!dev || !dev->capa || !osd || !load_profile(dev, index, p) || !Svc::token(*p)[0] ||
        !Svc::address(dev)[0])
        return invalid(dev);
    // Created here because the address is known only after the checks. The caller owns the
    // pointer: the OSD list lives in this context, and set_osd sends its changes on it.
    call->reset(new Call(dev, Svc::address(dev), recvMs, connectMs, SOAP_DOM_NODE));
    // One star reaches the Call, the other its context test: this asks whether the context exists,
    // not whether the pointer is set.
    if (!**call)
        return -1;
    return Svc::get(**call, *p, osds, count);
}

template <class Svc>
int get_osds(tOnvifDev *dev, tOsdCfg *osd, int index, int normalMs, int slowMs)
{
    std::unique_ptr<Call> call;
    tOnvifProfile p;
    struct tt__OSDConfiguration *osds = NULL;
    int count = 0;
    // fetch_osds refuses a null device only later, so it must not reach pick() here.
    int t = dev ? pick(dev, normalMs, slowMs) : normalMs;
    int rc = fetch_osds<Svc>(dev, osd, index, t, t, &call, &p, &osds, &count);
    if (rc != SOAP_OK)
        return rc;
    // call is still alive at this point, which the list needs.
    read_osds(osds, count, osd);
    return 0;
}

template <class Svc>
int set_osd(tOnvifDev *dev, tOsdCfg *osd, int index)
{
    std::unique_ptr<Call> call;
    tOnvifProfile p;
    struct tt__OSDConfiguration *osds = NULL;
    int count = 0;
    // The receive time-out grows to 10000 ms on a slow device, the connect time-out does not. The
    // null test is needed because the arguments are evaluated before fetch_osds can refuse the
    // device.
    int rc = fetch_osds<Svc>(dev, osd, index, dev ? pick(dev, 1000, 10000) : 1000, 1000, &call, &p,
                             &osds, &count);
    if (rc != SOAP_OK)
        return rc;
    struct soap *s = call->get();
    // Only OSDs that the device already has are rewritten; none is created or removed. A device
    // without a text OSD therefore gets no set request, and the result is 0.
    for (int i = 0; i < count; ++i) {
        bool oom = false;
        struct tt__OSDConfiguration *n = make_osd(s, osds[i], p, osd, &oom);
        if (oom)
            return no_memory();
        if (!n)
            continue;
        // One request for each OSD, and nothing is undone: when the second one fails, the first
        // one stays changed on the device.
        rc = Svc::set(*call, n);
        if (rc != SOAP_OK)
            return rc;  // the first error ends the loop
    }
    return 0;
}

}  // namespace

int onvif_get_osds(tOnvifDev *dev, tOsdCfg *osd, int index)
{
    // A slow device gets 10000 ms here, but 3000 ms through the Media2 variant below.
    return get_osds<Media1Osd>(dev, osd, index, 1000, 10000);
}

int onvif_media2_get_osds(tOnvifDev *dev, tOsdCfg *osd, int index)
{
    return get_osds<Media2Osd>(dev, osd, index, 1000, 3000);
}

int onvif_set_osd(tOnvifDev *dev, tOsdCfg *osd, int index) { return set_osd<Media1Osd>(dev, osd, index); }

int onvif_media2_set_osd(tOnvifDev *dev, tOsdCfg *osd, int index)
{
    return set_osd<Media2Osd>(dev, osd, index);
}

namespace {

// SetSynchronizationPoint of either media service: asks for a key frame on the profile.
template <class Req, class Resp>
int set_sync_point(tOnvifDev *dev, const char *address, const char *profileToken,
                   int (*fn)(struct soap *, const char *, const char *, Req *, Resp *))
{
    // Req and Resp are deduced from the generated function passed in; both services have a
    // ProfileToken in their request, which is all this needs. The time-outs are the same for slow
    // devices.
    Call call(dev, address, 1000, 1000);
    if (!call)
        return -1;
    Req req;
    Resp resp;
    if (!(req.ProfileToken = dup(call.get(), profileToken)))
        return -1;
    return call.send(fn, &req, &resp);
}

}  // namespace

int onvif_set_sync_point(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    // Media 1.0 takes p.token; the Media2 variant needs the separate media2Token.
    if (!dev || !dev->capa || !load_profile(dev, index, &p) || !p.token[0] || !dev->capa->media[0])
        return invalid(dev);
    return set_sync_point(dev, dev->capa->media, p.token, soap_call___trt__SetSynchronizationPoint);
}

/* ------------------------------------------------------------------ media2 */

int onvif_get_media2_profile(tOnvifDev *dev)
{
    // Only the address is required here. Without loaded profiles the request still succeeds, but
    // there is no entry to store a token in.
    if (!dev || !dev->capa || !dev->capa->media2[0]) {
        LOGE("media profile url isn't ok ! \n");
        return -1;
    }
    Call call(dev, dev->capa->media2, Budget{1000, 3000});
    if (!call)
        return -1;
    struct _tr2__GetProfiles req;
    struct _tr2__GetProfilesResponse resp;
    int rc = call.send(soap_call___tr2__GetProfiles, &req, &resp);
    if (rc != SOAP_OK)
        return ask_digest(dev, rc, -3);
    // Taken only after the answer has arrived, so a slow device does not keep other users of the
    // profiles waiting.
    pthread_rwlock_wrlock(&dev->profileLock);
    int n = dev->profile_tn ? dev->profileNum : 0;
    // Matched by position, not by token: Media2 profile i fills entry i of the array that
    // onvif_get_profiles loaded. Surplus profiles on either side are ignored.
    for (int i = 0; i < resp.__sizeProfiles && i < n; ++i) {
        const struct tr2__MediaProfile &mp = resp.Profiles[i];
        tOnvifProfile &dst = dev->profile_tn[i];
        copy_text(dst.media2Token, sizeof(dst.media2Token), mp.token);
        // Needed for vendorType 2 only, so onvif_get_device_information has to run before this for
        // the encoder token to be stored.
        if (dev->vendorType == 2 && mp.Configurations && mp.Configurations->VideoEncoder)
            copy_text(dst.media2EncoderToken, sizeof(dst.media2EncoderToken),
                      mp.Configurations->VideoEncoder->token);
    }
    pthread_rwlock_unlock(&dev->profileLock);
    return 0;
}

int onvif_media2_get_video_encoder_options(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!dev || !dev->capa || !options_ready(dev, index, &p, dev->capa->media2))
        return invalid(dev);
    Call call(dev, dev->capa->media2, 1000, 1000);
    if (!call)
        return -1;
    struct soap *s = call.get();
    _tr2__GetVideoEncoderConfigurationOptions req;
    struct _tr2__GetVideoEncoderConfigurationOptionsResponse resp;
    // Both tokens are those of the Media 1.0 profile, so this works without
    // onvif_get_media2_profile.
    req.ConfigurationToken = dup(s, p.vecToken);
    req.ProfileToken = dup(s, p.token);
    if (!req.ConfigurationToken || !req.ProfileToken)
        return no_memory();
    int rc = call.send(soap_call___tr2__GetVideoEncoderConfigurationOptions, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    // The sizes are taken from the first entry; further entries are passed over. An answer without
    // entries is a success that changes nothing.
    if (resp.__sizeOptions > 0 && resp.Options) {
        const struct tt__VideoEncoder2ConfigurationOptions &o = resp.Options[0];
        for (int i = 0; i < o.__sizeResolutionsAvailable; ++i)
            note_media2_option(dev, index, o.ResolutionsAvailable[i].Width,
                               o.ResolutionsAvailable[i].Height);
    }
    return 0;
}

namespace {

// Media2 GetVideoEncoderConfigurations on an existing context; picks the configuration
// of this profile index (the only one when one comes back).
int media2_get_venc(const Call &call, tOnvifDev *dev, const tOnvifProfile &p, int index,
                    struct tt__VideoEncoder2Configuration **chosen)
{
    struct soap *s = call.get();
    _tr2__GetVideoEncoderConfigurations req;
    struct _tr2__GetVideoEncoderConfigurationsResponse resp;
    // A device of vendorType 2 gets its encoder token in the profile field, provided
    // onvif_get_media2_profile has stored one; other devices get the Media2 profile token.
    const char *token = (dev->vendorType == 2 && p.media2EncoderToken[0]) ? p.media2EncoderToken
                                                                          : p.media2Token;
    if (!(req.ProfileToken = dup(s, token)))
        return no_memory();
    int rc = call.send(soap_call___tr2__GetVideoEncoderConfigurations, &req, &resp);
    if (rc != SOAP_OK)
        return ask_digest(dev, rc, -3);
    // chosen points into the response and so is valid only while call exists. With three
    // configurations, index 1 takes the second one and index 3 fails.
    if (resp.__sizeConfigurations == 1)
        *chosen = &resp.Configurations[0];
    else if (index >= 0 && index < resp.__sizeConfigurations)
        *chosen = &resp.Configurations[index];
    else {
        LOGE("media2 encoder configurations: %d, profile index %d\n", resp.__sizeConfigurations, index);
        return -1;
    }
    return 0;
}

bool media2_ready(tOnvifDev *dev, int index, tOnvifProfile *p)
{
    // The token is there only after onvif_get_media2_profile, and a new profile load empties it
    // again.
    return dev && dev->capa && load_profile(dev, index, p) && p->media2Token[0] &&
           dev->capa->media2[0];
}

}  // namespace

int onvif_media2_get_video_encoder_configs(tOnvifDev *dev, tVideoEncStream *venc, int index)
{
    tOnvifProfile p;
    if (!venc || !media2_ready(dev, index, &p))
        return invalid(dev);
    Call call(dev, dev->capa->media2, Budget{1000, 3000});
    if (!call)
        return -1;
    struct tt__VideoEncoder2Configuration *c = NULL;
    int rc = media2_get_venc(call, dev, p, index, &c);
    if (rc != 0)
        return rc;
    // Media2 gives the codec as plain text without an element around it. Anything but H265 is read
    // as H264.
    venc->codec = onvif_parse_ext_encoding(ONVIF_ENC_FORM_PLAIN, c->Encoding);
    if (c->RateControl) {
        // The frame rate is a fractional number in Media2 and is cut to an int: 12.5 becomes 12.
        venc->fps = (int)c->RateControl->FrameRateLimit;
        venc->bps = c->RateControl->BitrateLimit;
        // A missing flag gives 0, the same as one that is false.
        venc->fixbps = (c->RateControl->ConstantBitRate &&
                        *c->RateControl->ConstantBitRate == xsd__boolean__true_) ? 1 : 0;
    }
    // Parts missing from the answer leave the caller's values in venc.
    if (c->Resolution) {
        venc->width = c->Resolution->Width;
        venc->height = c->Resolution->Height;
    }
    if (c->GovLength)
        venc->gop = *c->GovLength;
    return 0;
}

int onvif_media2_set_video_encoder_config(tOnvifDev *dev, tVideoEncStream *venc, int index)
{
    tOnvifProfile p;
    if (!venc || !media2_ready(dev, index, &p))
        return invalid(dev);
    char fourcc[8] = "";
    onvif_set_encoding_fourcc(venc->codec, fourcc);
    // Still empty means a codec other than 2 and 7; it is refused before a context is made or
    // anything is sent.
    if (!fourcc[0]) {
        LOGE("Not support such encoding type now! enc_type: %d\n", venc->codec);
        return -1;
    }
    Call call(dev, dev->capa->media2, Budget{1000, 3000});
    if (!call)
        return -1;
    struct soap *s = call.get();
    struct tt__VideoEncoder2Configuration *c = NULL;
    // Unlike the Media 1.0 set, this edits the configuration just read and sends it back, so
    // whatever is not set below returns to the device as it came.
    int rc = media2_get_venc(call, dev, p, index, &c);
    if (rc != 0)
        return rc;

    int w = 0, h = 0;
    // Parts that the device left out are created, so the lines below can write to them without a
    // test.
    if (!c->GovLength)
        c->GovLength = value(s, 0);
    if (!c->Resolution)
        c->Resolution = soap_new_tt__VideoResolution2(s, -1);
    if (!c->RateControl)
        c->RateControl = soap_new_tt__VideoRateControl2(s, -1);
    // The bit-rate flag always gets a new value, even when the device sent one, so it exists for
    // the write below. Its content is only a placeholder until then.
    if (!c->GovLength || !c->Resolution || !c->RateControl ||
        !(c->RateControl->ConstantBitRate = value(s, xsd__boolean__false_)) ||
        !(c->Encoding = dup(s, fourcc)))
        return no_memory();
    *c->GovLength = venc->gop;
    // The main sizes are replaced for profile 0 only. Without a usable size in venc the device's
    // current one stays; a Resolution created just above has none, which ends in the error below.
    if (resolution_to_send(dev, index == 0, venc, &w, &h)) {
        c->Resolution->Width = w;
        c->Resolution->Height = h;
    } else if (c->Resolution->Width <= 0 || c->Resolution->Height <= 0) {
        LOGE("Error: no resolution to send\n");
        return -1;
    }
    c->RateControl->FrameRateLimit = (float)venc->fps;
    c->RateControl->BitrateLimit = venc->bps;
    *c->RateControl->ConstantBitRate = venc->fixbps != 0 ? xsd__boolean__true_ : xsd__boolean__false_;

    struct _tr2__SetVideoEncoderConfiguration req;
    _tr2__SetVideoEncoderConfigurationResponse resp;
    req.Configuration = c;
    return call.send(soap_call___tr2__SetVideoEncoderConfiguration, &req, &resp);
}

int onvif_media2_set_sync_point(tOnvifDev *dev, int index)
{
    tOnvifProfile p;
    if (!media2_ready(dev, index, &p))
        return invalid(dev);
    // The Media2 service knows the profile by the token from its own profile list, not by the
    // Media 1.0 one.
    return set_sync_point(dev, dev->capa->media2, p.media2Token, soap_call___tr2__SetSynchronizationPoint);
}
