// What the operation handlers of the fake device share: the model as one request sees it,
// allocation in the request's context, and the common start of every operation.
// Internal to this folder.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fake_onvif.h"
#include "soapH.h"

namespace vs::test {

// The model as one request sees it, with the base of the service addresses it names.
struct FakeOnvifDevice::Served {
    FakeOnvifModel m;
    std::string base;
    std::string addr(const char *service) const { return base + "/onvif/" + service; }
    std::string media2() const
    {
        return m.media2SameAddressAsMedia ? addr("media_service") : addr("media2_service");
    }
};

// Event subscriptions of the device: pushed to a consumer's address, or pulled.
struct FakeOnvifDevice::Events {
    struct Subscription {
        int id = 0;
        std::string address;   // the subscription's own address (its reference)
        std::string consumer;  // push target; empty for a pull point
        std::chrono::steady_clock::time_point expires;
        bool ended = false;
        std::deque<FakeOnvifEvent> queue;  // pull points only
    };

    std::mutex mu;
    std::condition_variable cv;
    std::vector<Subscription> subs;
    int nextId = 1;
    bool stopping = false;

    ~Events();
    // A new subscription for lifetimeMs; its address under base.
    std::string add(const std::string &base, const std::string &consumer, int lifetimeMs);
    // The live subscription the request names (by its WS-Addressing To, else by the HTTP
    // path); null when none. Call with mu held.
    Subscription *find(const std::string &to, const std::string &path);
    bool live(const Subscription &s) const;
};

std::unique_ptr<FakeOnvifDevice::Events> make_events();
// Milliseconds of an xsd:duration ("PT60S", "PT1M30S", "PT0.5S"); -1 when it is none.
long long duration_ms(const std::string &text);

inline char *dup(struct soap *s, const std::string &t) { return soap_strdup(s, t.c_str()); }

template <class T>
T *value(struct soap *s, T v)
{
    T *p = static_cast<T *>(soap_malloc(s, sizeof(T)));
    *p = v;
    return p;
}

inline FakeOnvifDevice *device(struct soap *soap) { return static_cast<FakeOnvifDevice *>(soap->user); }

inline FakeOnvifDevice::Served served(struct soap *soap)
{
    FakeOnvifDevice *dev = device(soap);
    FakeOnvifModel m = dev->model();
    std::string base = m.servicesAt.empty() ? dev->base() : m.servicesAt;
    return {std::move(m), std::move(base)};
}

// A fault with an ONVIF subcode, as devices send for a bad argument.
inline int sender_fault(struct soap *soap, const char *subcode, const char *text)
{
    return soap_sender_fault_subcode(soap, subcode, text, NULL);
}

}  // namespace vs::test

// Records the request, checks the digest and applies the configured behaviour.
#define BEGIN(op)                                                               \
    do {                                                                        \
        int rc_ = vs::test::device(soap)->begin(soap, op, nullptr);             \
        if (rc_ != SOAP_OK)                                                     \
            return rc_;                                                         \
    } while (0)

// Operations the fake answers with an empty response: the request is only recorded.
#define RECORDED_ONLY(fn, Req, Resp, op)                  \
    int fn(struct soap *soap, struct Req *, struct Resp *) \
    {                                                     \
        BEGIN(op);                                        \
        return SOAP_OK;                                   \
    }
