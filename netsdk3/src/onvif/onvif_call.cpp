#include "onvif_call.h"

#include <stdint.h>
#include <string.h>

#include <cmath>
#include <initializer_list>
#include <mutex>

#include <sys/socket.h>

#include "onvif_address.h"
#include "onvif_answer_deadline.h"
#include "onvif_wsse.h"

namespace {

// Largest message taken from a device or a notifying peer.
constexpr ULONG64 kOnvifMaxMessageBytes = 8 * 1024 * 1024;

// The runtime's own header parser, which bounded_parse_header hands every header on to.
int (*runtime_parse_header)(struct soap *, const char *, const char *) = nullptr;

// The runtime allocates a body of the size that Content-Length announces before reading
// it, so a peer that announces exabytes would have it ask for them: such a length, or
// one that is no number, ends the message as a cut one.
int bounded_parse_header(struct soap *s, const char *key, const char *value)
{
    if (!soap_tag_cmp(key, "Content-Length")) {
        ULONG64 length = 0;
        const char *p = value;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            return s->error = SOAP_EOF;
        for (; *p >= '0' && *p <= '9'; ++p) {
            length = length * 10 + ULONG64(*p - '0');
            if (length > kOnvifMaxMessageBytes)
                return s->error = SOAP_EOF;
        }
        while (*p == ' ' || *p == '\t')
            ++p;
        if (*p)
            return s->error = SOAP_EOF;
    }
    return runtime_parse_header(s, key, value);
}

// gSOAP time-outs: positive seconds, negative microseconds.
int soap_timeout(int ms)
{
    if (ms <= 0)
        ms = 1000;
    return ms % 1000 == 0 ? ms / 1000 : -ms * 1000;
}

}  // namespace

struct soap *onvif_soap_new(int recvTimeoutMs, int connectTimeoutMs)
{
    struct soap *s = soap_new1(SOAP_XML_INDENT);
    if (!s)
        return NULL;
    if (onvif_answer_deadline_register(s, recvTimeoutMs > 0 ? recvTimeoutMs : 1000) != SOAP_OK) {
        soap_free(s);
        return NULL;
    }
    soap_set_namespaces(s, namespaces);
    s->recv_timeout = soap_timeout(recvTimeoutMs);
    s->connect_timeout = soap_timeout(connectTimeoutMs > 0 ? connectTimeoutMs : recvTimeoutMs);
    s->socket_flags = MSG_NOSIGNAL;  // a device that hangs up must not raise SIGPIPE
    // Without a socket (an endpoint it finds no host in) the runtime writes the request to
    // sendfd and reads the answer from recvfd, by default the process's standard output
    // and input: such a request fails at once instead.
    s->sendfd = -1;
    s->recvfd = -1;
    // No ONVIF answer or notification comes near this; anything longer is refused.
    s->recv_maxlength = kOnvifMaxMessageBytes;
    static std::once_flag kept;
    std::call_once(kept, [s] { runtime_parse_header = s->fparsehdr; });
    s->fparsehdr = bounded_parse_header;
    s->header = NULL;
    return s;
}

void onvif_soap_free(struct soap *soap)
{
    if (!soap)
        return;
    soap_destroy(soap);
    soap_end(soap);
    soap_free(soap);
}

namespace onvif {

int pick(const tOnvifDev *dev, int normalMs, int slowMs)
{
    return dev->slowDevice == 1 ? slowMs : normalMs;
}

const char *safe(const char *p) { return p ? p : ""; }

const char *fault_code(struct soap *s)
{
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
    VS_LOG_ERR("soap error: %d, %s, %s\n", s->error, fault_code(s), fault_string(s));
}

bool refused(int rc) { return rc == ONVIF_RC_SOAP_FAULT || rc == ONVIF_RC_HTTP_401; }

int ask_digest(tOnvifDev *dev, int rc, int refusedCode)
{
    dev->useWsse = 1;
    if (refused(rc)) {
        VS_LOG_ERR("this soap send is error : %d !\n", rc);
        return refusedCode;
    }
    return rc;
}

bool not_authorized(struct soap *s)
{
    if (s->error != SOAP_FAULT)
        return false;
    // SOAP 1.2 names it in the subcode (gSOAP hands a SOAP 1.1 fault code in there too),
    // some devices in the SOAP 1.2 code itself.
    const char **faultcode = soap_faultcode(s);
    for (const char *code : {soap_fault_subcode(s), faultcode ? *faultcode : nullptr}) {
        if (!code)
            continue;
        const char *colon = strrchr(code, ':');
        if (strcmp(colon ? colon + 1 : code, "NotAuthorized") == 0)
            return true;
    }
    return false;
}

int normalize(struct soap *s, int rc)
{
    if (rc == SOAP_CLI_FAULT || rc == SOAP_SVR_FAULT) {
        s->error = SOAP_FAULT;
        rc = SOAP_FAULT;
    }
    // Refused credentials, whatever the HTTP status the fault came with (SOAP 1.2 devices
    // send their sender faults with 400): the same as an HTTP 401.
    if (rc == SOAP_FAULT && not_authorized(s))
        rc = ONVIF_RC_HTTP_401;
    return rc;
}

int add_header(struct soap *s, const tOnvifDev *dev, const char *to)
{
    s->header = NULL;
    if (dev->useWsse == 1 && onvif_wsse_add_username_token_digest(s, "", dev->user, dev->password) != SOAP_OK)
        return -1;
    if (!to)
        return SOAP_OK;
    if (!s->header && !(s->header = soap_new_SOAP_ENV__Header(s, -1)))
        return -1;
    return (s->header->wsa5__To = soap_strdup(s, to)) ? SOAP_OK : -1;
}

Call::Call(const tOnvifDev *dev, const char *address, int recvMs, int connectMs, int extraMode)
    : s_(onvif_soap_new(recvMs, connectMs)), dev_(dev)
{
    if (!s_)
        VS_LOG_ERR("Error: soap_new soap = NULL\n");
    else if (extraMode)
        soap_set_mode(s_, extraMode);
    if (address)
        snprintf(endpoint_, sizeof(endpoint_), "%s", address);
    else
        snprintf(endpoint_, sizeof(endpoint_), "http://%s:%d/onvif/device_service", dev->ip, dev->port);
    // The addresses a device names were pinned to it when they were taken; one that was not
    // would carry the credentials elsewhere, so the request is not made.
    if (s_ && !on_device(dev, endpoint_)) {
        VS_LOG_ERR("request refused: its address is not an http address of the device %s\n", dev->ip);
        onvif_soap_free(s_);
        s_ = nullptr;
    }
}

void copy_text(char *dst, size_t cap, const char *src)
{
    if (!src)
        return;
    size_t n = strnlen(src, cap - 1);
    memcpy(dst, src, n);
    dst[n] = '\0';
}

bool copy_whole(char *dst, size_t cap, const char *src)
{
    if (!src || strlen(src) >= cap)
        return false;
    memcpy(dst, src, strlen(src) + 1);
    return true;
}

int no_memory()
{
    VS_LOG_ERR("soap_malloc failed!\n");
    return -1;
}

int invalid(const tOnvifDev *dev)
{
    VS_LOG_ERR("Error: Invalid parameter!dev->profile_tn: %p\n", dev ? (void *)dev->profile_tn : NULL);
    return -1;
}

bool to_int(double v, int32_t *out)
{
    if (!std::isfinite(v) || v < (double)INT32_MIN || v >= (double)INT32_MAX + 1.0)
        return false;
    *out = (int32_t)v;
    return true;
}

bool load_profile(tOnvifDev *dev, int index, tOnvifProfile *p)
{
    return dev && onvif_dev_profile_copy(dev, index, p) == 0;
}

int profile_count(tOnvifDev *dev)
{
    pthread_rwlock_rdlock(&dev->profileLock);
    int n = dev->profile_tn ? dev->profileNum : 0;
    pthread_rwlock_unlock(&dev->profileLock);
    return n;
}

}  // namespace onvif
