// Events service of the fake device: subscriptions that push to a consumer's address or
// are pulled, with lifetimes that lapse unless renewed, and the event properties.
#include <stdlib.h>
#include <time.h>

#include <algorithm>

#include "fake_onvif_serve.h"

namespace vs::test {

namespace {

using Clock = std::chrono::steady_clock;

// Used when the client asks for no lifetime, or for one that lifetime() does not accept.
constexpr int kDefaultLifetimeMs = 60000;
// Longest a PullMessages waits for an event: the device serves one request at a time.
constexpr int kPullWaitMs = 200;

// A steady_clock time has no calendar date, so its distance from now is added to the wall clock: a
// point 90 seconds ahead at 10:00:00 gives 10:01:30. Fractions of a second are dropped.
std::string utc_text(Clock::time_point at)
{
    auto ahead = std::chrono::duration_cast<std::chrono::seconds>(at - Clock::now()).count();
    time_t t = time(NULL) + ahead;
    struct tm u;
    gmtime_r(&t, &u);
    char buf[32];
    strftime(buf, sizeof(buf), "%Y-%m-%dT%H:%M:%SZ", &u);
    return buf;
}

// A positive lifetime in the model overrides the client's wish. Otherwise the asked duration
// counts if it is above zero and below 24 hours: PT10S gives 10000, while PT24H is 86400000, which
// is not below the limit, and falls back to 60000. An absolute date does not start with P, so it
// gets the default too.
int lifetime(const FakeOnvifModel &m, const char *asked)
{
    if (m.subscriptionLifetimeMs > 0)
        return m.subscriptionLifetimeMs;
    long long ms = asked ? duration_ms(asked) : -1;
    return ms > 0 && ms < 24LL * 3600 * 1000 ? (int)ms : kDefaultLifetimeMs;
}

int unknown_subscription(struct soap *soap)
{
    return sender_fault(soap, "wsrf-rw:ResourceUnknownFault", "No such subscription");
}

}  // namespace

// Walks the text as number and unit pairs and adds them up. In PT1M30S the T switches to the time
// part, 1M adds 60000 and 30S adds 30000, so the result is 90000. Fractions work because strtod
// reads them: PT0.5S gives 500.
long long duration_ms(const std::string &text)
{
    if (text.size() < 3 || text[0] != 'P')
        return -1;
    long long ms = 0;
    bool time = false;
    const char *p = text.c_str() + 1;
    while (*p) {
        if (*p == 'T') {
            time = true;
            ++p;
            continue;
        }
        char *end = nullptr;
        double v = strtod(p, &end);
        // Fails when no number was read or when the text ends before its unit, as in PT30.
        if (end == p || !*end)
            return -1;
        switch (*end) {
        case 'D': ms += (long long)(v * 86400000); break;
        case 'H': ms += (long long)(v * 3600000); break;
        case 'M': ms += time ? (long long)(v * 60000) : -1; break;
        case 'S': ms += (long long)(v * 1000); break;
        default: return -1;
        }
        p = end + 1;
    }
    return ms;
}

FakeOnvifDevice::Events::~Events()
{
    std::lock_guard<std::mutex> lk(mu);
    stopping = true;
    cv.notify_all();
}

// Call with mu held, since it changes nextId and subs. The id makes each address unique, which
// find relies on. The push_back may move the stored subscriptions, so a pointer from an earlier
// find must not be used afterwards.
std::string FakeOnvifDevice::Events::add(const std::string &base, const std::string &consumer, int lifetimeMs)
{
    Subscription s;
    s.id = nextId++;
    s.address = base + "/onvif/subscription/" + std::to_string(s.id);
    s.consumer = consumer;
    s.expires = Clock::now() + std::chrono::milliseconds(lifetimeMs);
    subs.push_back(s);
    return s.address;
}

// Expiry is checked on demand and no timer removes anything: a lapsed subscription stays in the
// list but no longer counts. At the exact moment of expiry it is already dead.
bool FakeOnvifDevice::Events::live(const Subscription &s) const { return !s.ended && Clock::now() < s.expires; }

// A non-empty To must equal the whole address, and the path is then ignored. Without it, the
// address has to end in the path: /onvif/subscription/1 matches the first subscription but not
// number 11, whose address ends in /onvif/subscription/11.
FakeOnvifDevice::Events::Subscription *FakeOnvifDevice::Events::find(const std::string &to, const std::string &path)
{
    for (auto &s : subs) {
        bool named = (!to.empty() && to == s.address) ||
                     (to.empty() && !path.empty() && s.address.size() >= path.size() &&
                      s.address.compare(s.address.size() - path.size(), path.size(), path) == 0);
        if (named && live(s))
            return &s;
    }
    return nullptr;
}

std::unique_ptr<FakeOnvifDevice::Events> make_events() { return std::make_unique<FakeOnvifDevice::Events>(); }

// Works in two phases. Under the lock, pull points get the event queued and push targets are only
// collected; the sending follows after the lock is released, so a slow consumer does not block the
// handlers that need mu. The result counts queued copies plus acknowledged pushes.
int FakeOnvifDevice::raise_event(const FakeOnvifEvent &event)
{
    std::vector<std::string> consumers;
    int delivered = 0;
    {
        std::lock_guard<std::mutex> lk(events_->mu);
        for (auto &s : events_->subs) {
            if (!events_->live(s))
                continue;
            if (s.consumer.empty()) {
                s.queue.push_back(event);
                ++delivered;
            } else {
                consumers.push_back(s.consumer);
            }
        }
        // Wakes a PullMessages that is waiting for its queue to fill.
        events_->cv.notify_all();
    }
    for (const auto &to : consumers) {
        // Each consumer gets its own client context, apart from those that serve requests. The
        // timeouts are in seconds and keep an unreachable consumer from holding up the caller for
        // long.
        struct soap *c = soap_new1(SOAP_XML_INDENT);
        soap_set_namespaces(c, namespaces);
        c->connect_timeout = 2;
        c->recv_timeout = 2;
        c->send_timeout = 2;
        struct _wsnt__Notify n;
        soap_default__wsnt__Notify(c, &n);
        n.__sizeNotificationMessage = 1;
        n.NotificationMessage = soap_new_wsnt__NotificationMessageHolderType(c, 1);
        n.NotificationMessage->Topic = soap_new_wsnt__TopicExpressionType(c, -1);
        n.NotificationMessage->Topic->__item = dup(c, event.topic);
        n.NotificationMessage->Topic->Dialect = dup(c, "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet");
        n.NotificationMessage->Message.__any = dup(c, event.message);
        // A push counts only if the consumer also answered; Notify is one-way, so an empty HTTP
        // response is the acknowledgement.
        if (soap_send___tev__Notify(c, to.c_str(), NULL, &n) == SOAP_OK && soap_recv_empty_response(c) == SOAP_OK)
            ++delivered;
        // The order matters: managed objects go first, then the remaining context memory, and the
        // context itself last.
        soap_destroy(c);
        soap_end(c);
        soap_free(c);
    }
    return delivered;
}

int FakeOnvifDevice::live_subscriptions() const
{
    std::lock_guard<std::mutex> lk(events_->mu);
    return (int)std::count_if(events_->subs.begin(), events_->subs.end(),
                              [this](const Events::Subscription &s) { return events_->live(s); });
}

// Searches from the newest backwards and skips pull points. Ended and lapsed subscriptions count
// as well, so the address can still be read after an Unsubscribe.
std::string FakeOnvifDevice::last_consumer() const
{
    std::lock_guard<std::mutex> lk(events_->mu);
    for (auto it = events_->subs.rbegin(); it != events_->subs.rend(); ++it)
        if (!it->consumer.empty())
            return it->consumer;
    return "";
}

// The message is sent as literal XML, so it must stay well-formed and declare its own tt prefix.
// Only the IsMotion value depends on the argument.
FakeOnvifEvent fake_onvif_motion_event(bool moving)
{
    return {"tns1:VideoSource/MotionAlarm",
            std::string("<tt:Message xmlns:tt=\"http://www.onvif.org/ver10/schema\" "
                        "UtcTime=\"2026-12-12T10:00:00Z\" PropertyOperation=\"Changed\">"
                        "<tt:Source><tt:SimpleItem Name=\"Source\" Value=\"vs_0\"/></tt:Source>"
                        "<tt:Data><tt:SimpleItem Name=\"IsMotion\" Value=\"") +
                (moving ? "true" : "false") + "\"/></tt:Data></tt:Message>"};
}

}  // namespace vs::test

using namespace vs::test;

int __tev__Subscribe(struct soap *soap, struct _wsnt__Subscribe *req, struct _wsnt__SubscribeResponse *resp)
{
    BEGIN("events.Subscribe");
    FakeOnvifDevice *dev = device(soap);
    int ms = lifetime(dev->model(), req->InitialTerminationTime);
    const std::string base = served(soap).base;
    // Held from here to the return, as add requires. Lifetime and base are worked out beforehand.
    std::lock_guard<std::mutex> lk(dev->events().mu);
    const char *consumer = req->ConsumerReference.Address ? req->ConsumerReference.Address : "";
    resp->SubscriptionReference.Address = dup(soap, dev->events().add(base, consumer, ms));
    resp->CurrentTime = dup(soap, utc_text(Clock::now()));
    resp->TerminationTime = dup(soap, utc_text(Clock::now() + std::chrono::milliseconds(ms)));
    return SOAP_OK;
}

int __tev__CreatePullPointSubscription(struct soap *soap, struct _tev__CreatePullPointSubscription *req,
                                       struct _tev__CreatePullPointSubscriptionResponse *resp)
{
    BEGIN("events.CreatePullPointSubscription");
    FakeOnvifDevice *dev = device(soap);
    int ms = lifetime(dev->model(), req->InitialTerminationTime);
    const std::string base = served(soap).base;
    std::lock_guard<std::mutex> lk(dev->events().mu);
    // The empty consumer is what makes this a pull point: raise_event then queues events instead
    // of sending them.
    resp->SubscriptionReference.Address = dup(soap, dev->events().add(base, "", ms));
    resp->wsnt__CurrentTime = dup(soap, utc_text(Clock::now()));
    resp->wsnt__TerminationTime = dup(soap, utc_text(Clock::now() + std::chrono::milliseconds(ms)));
    return SOAP_OK;
}

int __tev__Renew(struct soap *soap, struct _wsnt__Renew *req, struct _wsnt__RenewResponse *resp)
{
    BEGIN("events.Renew");
    FakeOnvifDevice *dev = device(soap);
    int ms = lifetime(dev->model(), req->TerminationTime);
    std::lock_guard<std::mutex> lk(dev->events().mu);
    // Finds live subscriptions only, so one that has lapsed or ended cannot be revived and gets
    // the fault.
    auto *s = dev->events().find(dev->rxTo_, soap->path);
    if (!s)
        return unknown_subscription(soap);
    // The new lifetime counts from now and is not added to the rest: with 10 seconds left, a
    // renewal for PT60S leaves 60, not 70.
    s->expires = Clock::now() + std::chrono::milliseconds(ms);
    resp->TerminationTime = dup(soap, utc_text(s->expires));
    resp->CurrentTime = dup(soap, utc_text(Clock::now()));
    return SOAP_OK;
}

int __tev__Unsubscribe(struct soap *soap, struct _wsnt__Unsubscribe *, struct _wsnt__UnsubscribeResponse *)
{
    BEGIN("events.Unsubscribe");
    FakeOnvifDevice *dev = device(soap);
    std::lock_guard<std::mutex> lk(dev->events().mu);
    auto *s = dev->events().find(dev->rxTo_, soap->path);
    if (!s)
        return unknown_subscription(soap);
    // Only marked, not erased, so last_consumer can still report it.
    s->ended = true;
    return SOAP_OK;
}

int __tev__PullMessages(struct soap *soap, struct _tev__PullMessages *req, struct _tev__PullMessagesResponse *resp)
{
    BEGIN("events.PullMessages");
    FakeOnvifDevice *dev = device(soap);
    auto &ev = dev->events();
    std::unique_lock<std::mutex> lk(ev.mu);
    auto *s = ev.find(dev->rxTo_, soap->path);
    if (!s)
        return unknown_subscription(soap);
    int id = s->id;
    // A missing, unreadable or negative timeout means no waiting, and longer ones are capped: PT5S
    // is 5000 and becomes 200, PT0.1S stays 100.
    long long asked = req->Timeout ? duration_ms(req->Timeout) : 0;
    int wait = (int)std::min<long long>(asked > 0 ? asked : 0, kPullWaitMs);
    // The wait releases mu, so raise_event can queue and other code can change the list meanwhile.
    // The condition therefore looks the subscription up again each time instead of using s, which
    // may dangle once subs has grown. It returns at once if events are already queued.
    ev.cv.wait_for(lk, std::chrono::milliseconds(wait), [&] {
        auto *again = ev.find(dev->rxTo_, soap->path);
        return ev.stopping || !again || again->id != id || !again->queue.empty();
    });
    // Looked up again for the same reason. If the subscription lapsed during the wait, the reply
    // is an empty success whose termination time is now, not a fault.
    s = ev.find(dev->rxTo_, soap->path);
    resp->CurrentTime = dup(soap, utc_text(Clock::now()));
    resp->TerminationTime = dup(soap, utc_text(s ? s->expires : Clock::now()));
    if (!s)
        return SOAP_OK;
    // A limit of zero or less counts as 1. With five events queued and a limit of 2, two go out
    // and three stay for the next pull.
    int n = (int)std::min<size_t>(s->queue.size(), req->MessageLimit > 0 ? (size_t)req->MessageLimit : 1);
    if (n == 0)
        return SOAP_OK;
    resp->__sizeNotificationMessage = n;
    resp->wsnt__NotificationMessage = soap_new_wsnt__NotificationMessageHolderType(soap, n);
    for (int i = 0; i < n; ++i) {
        auto &m = resp->wsnt__NotificationMessage[i];
        m.Topic = soap_new_wsnt__TopicExpressionType(soap, -1);
        // Oldest first. The strings must be copied before pop_front destroys the event that holds
        // them.
        m.Topic->__item = dup(soap, s->queue.front().topic);
        m.Topic->Dialect = dup(soap, "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet");
        m.Message.__any = dup(soap, s->queue.front().message);
        s->queue.pop_front();
    }
    return SOAP_OK;
}

int __tev__GetEventProperties(struct soap *soap, struct _tev__GetEventProperties *,
                              struct _tev__GetEventPropertiesResponse *resp)
{
    BEGIN("events.GetEventProperties");
    auto sv = served(soap);
    resp->__sizeTopicNamespaceLocation = 1;
    resp->TopicNamespaceLocation = static_cast<char **>(soap_malloc(soap, sizeof(char *)));
    resp->TopicNamespaceLocation[0] = dup(soap, "http://www.onvif.org/onvif/ver10/topics/topicns.xml");
    resp->wsnt__FixedTopicSet = xsd__boolean__true_;
    resp->wstop__TopicSet = soap_new_wstop__TopicSetType(soap, -1);
    int n = (int)sv.m.topics.size();
    resp->wstop__TopicSet->__size = n;
    // soap_malloc does not clear its memory, so the loop has to fill every slot that __size
    // announces.
    resp->wstop__TopicSet->__any = static_cast<char **>(soap_malloc(soap, sizeof(char *) * (n ? n : 1)));
    for (int i = 0; i < n; ++i)
        resp->wstop__TopicSet->__any[i] = dup(soap, sv.m.topics[(size_t)i]);
    resp->__sizeTopicExpressionDialect = 1;
    resp->wsnt__TopicExpressionDialect = static_cast<char **>(soap_malloc(soap, sizeof(char *)));
    resp->wsnt__TopicExpressionDialect[0] = dup(soap, "http://www.onvif.org/ver10/tev/topicExpression/ConcreteSet");
    resp->__sizeMessageContentFilterDialect = 1;
    resp->MessageContentFilterDialect = static_cast<char **>(soap_malloc(soap, sizeof(char *)));
    resp->MessageContentFilterDialect[0] = dup(soap, "http://www.onvif.org/ver10/tev/messageContentFilter/ItemFilter");
    resp->__sizeMessageContentSchemaLocation = 1;
    resp->MessageContentSchemaLocation = static_cast<char **>(soap_malloc(soap, sizeof(char *)));
    resp->MessageContentSchemaLocation[0] = dup(soap, "http://www.onvif.org/onvif/ver10/schema/onvif.xsd");
    return SOAP_OK;
}

// The device consumes no notifications; a Notify sent to it is only recorded.
int __tev__Notify(struct soap *soap, struct _wsnt__Notify *)
{
    BEGIN("events.Notify");
    // A one-way operation has no response message, so the handler sends the empty HTTP reply
    // itself.
    return soap_send_empty_response(soap, SOAP_OK);
}
