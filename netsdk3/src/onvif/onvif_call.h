// How every ONVIF request of this folder is made: one gSOAP context per request (two for
// the get-then-set operations) with the operation's time-outs, the UsernameToken digest
// while the device asks for it, one code for any SOAP fault, the fault logged, and the
// context destroyed on every return path. Internal to the service files of this folder.
#pragma once

#include <pthread.h>
#include <stddef.h>
#include <stdio.h>

#include <memory>

#include "debug_log.h"
#include "onvif_dev_client.h"
#include "soapH.h"

namespace onvif {

// Receive and connect time-out of a request: the longer one for a device known to be slow.
struct Budget {
    int normalMs;
    int slowMs;
};

int pick(const tOnvifDev *dev, int normalMs, int slowMs);
// A request or response part the context could not allocate: logged, -1.
int no_memory();

const char *safe(const char *p);
const char *fault_code(struct soap *s);
const char *fault_string(struct soap *s);
// "soap error: code, fault code, fault string".
void log_soap_error(struct soap *s);
// A SOAP fault or an HTTP 401: the device refused the request.
bool refused(int rc);
// A failed request: the device's later requests carry the digest; a refusal comes back as
// the operation's own code for it, any other failure as itself.
int ask_digest(tOnvifDev *dev, int rc, int refusedCode);
// This runtime reports a received fault as a client or server fault; callers of these
// operations know one code for any SOAP fault, except a fault whose subcode is
// NotAuthorized, which comes back as ONVIF_RC_HTTP_401 (refused credentials).
int normalize(struct soap *s, int rc);
// Adds the digest before each request while the device asks for it, and the WS-Addressing
// destination when `to` is set; clears any header the previous response on this context
// left behind otherwise. SOAP_OK, or -1 when memory runs out.
int add_header(struct soap *s, const tOnvifDev *dev, const char *to);

// One request on a context: the digest when the device wants it, the generated call,
// one code for any fault, and the fault logged unless the caller logs its own line.
template <class Req, class Resp>
int request(struct soap *s, const tOnvifDev *dev, const char *endpoint,
            int (*fn)(struct soap *, const char *, const char *, Req *, Resp *), Req *req, Resp *resp,
            bool logError = true, const char *action = nullptr, const char *to = nullptr)
{
    if (add_header(s, dev, to) != SOAP_OK)
        return no_memory();
    int rc = normalize(s, fn(s, endpoint, action, req, resp));
    if (rc != SOAP_OK && logError)
        log_soap_error(s);
    return rc;
}

// One gSOAP context for one request (two for the get-then-set operations), with the
// endpoint it goes to: the given service address, or the device service when null. An
// endpoint that is not an http address on the device's host, as the taken addresses are
// (onvif_address.h), leaves the call without context: logged, nothing sent.
class Call {
public:
    Call(const tOnvifDev *dev, const char *address, Budget b)
        : Call(dev, address, pick(dev, b.normalMs, b.slowMs), pick(dev, b.normalMs, b.slowMs))
    {
    }
    Call(const tOnvifDev *dev, const char *address, int recvMs, int connectMs, int extraMode = 0);
    ~Call() { onvif_soap_free(s_); }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;
    struct soap *get() const { return s_; }
    const char *endpoint() const { return endpoint_; }
    explicit operator bool() const { return s_ != nullptr; }

    // One request of the device's on this context (see request()); a null action leaves
    // the operation's standard one to the generated call.
    template <class Req, class Resp>
    int send(int (*fn)(struct soap *, const char *, const char *, Req *, Resp *), Req *req, Resp *resp,
             bool logError = true, const char *action = nullptr) const
    {
        return request(s_, dev_, endpoint_, fn, req, resp, logError, action, to_);
    }
    // Requests on this context name `to` as their WS-Addressing destination (kept, not
    // copied).
    void set_to(const char *to) { to_ = to; }

private:
    struct soap *s_;
    const tOnvifDev *dev_;
    const char *to_ = nullptr;
    char endpoint_[ONVIF_ADDR_LEN];
};

// Copies a response text into a fixed field: at most cap - 1 characters.
void copy_text(char *dst, size_t cap, const char *src);
// Texts that must not be cut (addresses, URIs): refused when they do not fit.
bool copy_whole(char *dst, size_t cap, const char *src);

inline char *dup(struct soap *s, const char *text) { return soap_strdup(s, text); }

// A value allocated in the context (null when memory runs out).
template <class T>
T *value(struct soap *s, T v)
{
    T *p = static_cast<T *>(soap_malloc(s, sizeof(T)));
    if (p)
        *p = v;
    return p;
}

// A failed precondition: logged, -1.
int invalid(const tOnvifDev *dev);

// A number from a device as an int: false (and *out untouched) for one that is not finite
// or outside the int32 range, which no conversion may take.
bool to_int(double v, int32_t *out);

// Copy of a profile for the duration of a call (GetProfiles may swap the array).
bool load_profile(tOnvifDev *dev, int index, tOnvifProfile *p);
int profile_count(tOnvifDev *dev);

// Changes profile `index` in place under the profile lock; nothing when there is none.
template <class F>
void update_profile(tOnvifDev *dev, int index, F f)
{
    pthread_rwlock_wrlock(&dev->profileLock);
    if (dev->profile_tn && index >= 0 && index < dev->profileNum)
        f(dev->profile_tn[index]);
    pthread_rwlock_unlock(&dev->profileLock);
}

}  // namespace onvif
