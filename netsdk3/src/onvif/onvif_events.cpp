// Events service: the push subscription with its renewal, the pull point, the event
// properties and the notification reader.
#include "onvif_events.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include "onvif_address.h"
#include "onvif_call.h"
#include "onvif_cell_mask.h"
#include "onvif_xml.h"

using namespace onvif;

namespace {

const char kLifetime[] = "PT60S";
const char kPullPointLifetime[] = "PT59S";

bool events_ready(const tOnvifDev *dev) { return dev && dev->capa && dev->capa->events[0]; }

// What renewal and unsubscription name as their destination: the subscription itself, as
// WS-BaseNotification addresses it; the events service when the device named none.
const char *subscription_address(const tOnvifDev *dev)
{
    return dev->subscribeAddr && dev->subscribeAddr[0] ? dev->subscribeAddr : dev->capa->events;
}

// Keeps the subscription the device named, as it named it, once it was found usable on
// the device (logged when it is not).
bool take_subscription(tOnvifDev *dev, const char *reference)
{
    char pinned[ONVIF_ADDR_LEN];
    return take_address(dev, AddressUse::Service, "subscription", reference, pinned, sizeof(pinned)) &&
           copy_whole(dev->subscribeAddr, ONVIF_ADDR_LEN, reference);
}

// Where renewal and unsubscription go: the subscription's address on the device. Its log
// line came when the subscription was taken; one no longer usable (the record moved to
// another device since) leaves out empty, which the call refuses.
const char *subscription_endpoint(const tOnvifDev *dev, char out[ONVIF_ADDR_LEN])
{
    const char *why = nullptr;
    out[0] = '\0';
    pin_address(dev->ip, dev->port, AddressUse::Service, subscription_address(dev), out, ONVIF_ADDR_LEN, &why);
    return out;
}

// The people-detection topic: enable from the message description's IsProperty-style first
// attribute, the grid from the mask in the PeopleArea element. false when the fragment is
// not that topic.
bool read_people_topic(const char *fragment, tHumanDetectCfg *human)
{
    XmlFragment xml(fragment);
    mxml_node_t *detector = xml.find("PeopleDetector");
    mxml_node_t *people = detector ? xml.find("People", nullptr, nullptr, detector) : nullptr;
    mxml_node_t *desc = people ? xml.find("tt:MessageDescription", nullptr, nullptr, people) : nullptr;
    if (!desc)
        return false;
    const char *attrName = NULL;
    const char *first = mxmlElementGetAttrByIndex(desc, 0, &attrName);
    human->enable = first && strcmp(first, "true") == 0 ? 1 : 0;
    mxml_node_t *last = mxmlGetLastChild(mxmlGetLastChild(desc));
    mxml_node_t *start = last ? mxmlGetFirstChild(last) : NULL;
    mxml_node_t *area = start ? mxmlFindElement(start, desc, "PeopleArea", NULL, NULL, MXML_DESCEND) : NULL;
    mxml_node_t *cells = area ? mxmlGetLastChild(area) : NULL;
    const char *mask = cells ? mxmlElementGetAttrByIndex(cells, 0, &attrName) : NULL;
    if (mask)
        onvif_cell_mask_decode(mask, &human->grid);
    return true;
}

// The value of the message's simple item called name, or null.
const char *item_value(const XmlFragment &xml, const char *name)
{
    mxml_node_t *item = xml.find(nullptr, "Name", name);
    return item ? mxmlElementGetAttr(item, "Value") : NULL;
}

void read_message(const char *text, tOnvifEventResult *result)
{
    const char *at = strstr(text, "UtcTime=\"");
    if (at) {
        at += strlen("UtcTime=\"");
        const char *end = strchr(at, '"');
        size_t n = end ? (size_t)(end - at) : 0;
        if (n >= sizeof(result->utcTime))
            n = sizeof(result->utcTime) - 1;
        memcpy(result->utcTime, at, n);
        result->utcTime[n] = '\0';
    }
    XmlFragment xml(text);
    const char *motion = item_value(xml, "IsMotion");
    const char *people = item_value(xml, "IsPeople");
    if (motion && strcasecmp(motion, "true") == 0)
        result->code = ONVIF_EVENT_MOTION;
    else if (people && strcasecmp(people, "true") == 0)
        result->code = ONVIF_EVENT_PEOPLE;
}

}  // namespace

int onvif_route_local_address(const char *ip, char out[16])
{
    struct sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(ONVIF_EVENT_CONSUMER_PORT);
    if (!ip || inet_pton(AF_INET, ip, &to.sin_addr) != 1)
        return -1;
    // Connecting a datagram socket sends nothing; it only asks the routing table.
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    struct sockaddr_in local {};
    socklen_t len = sizeof(local);
    int rc = connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof(to)) == 0 &&
                     getsockname(fd, reinterpret_cast<sockaddr *>(&local), &len) == 0 &&
                     inet_ntop(AF_INET, &local.sin_addr, out, 16)
                 ? 0
                 : -1;
    close(fd);
    return rc;
}

int onvif_event_subscribe(tOnvifDev *dev)
{
    if (!events_ready(dev)) {
        VS_LOG_ERR("Error : the event url has error \n");
        return -1;
    }
    char local[16];
    if (onvif_route_local_address(dev->ip, local) != 0) {
        VS_LOG_ERR("socket_get_same_gateway_local_ip error!\n");
        return -1;
    }
    Call call(dev, dev->capa->events, Budget{1000, 1000});
    if (!call)
        return -1;
    struct soap *s = call.get();
    char consumer[64];
    snprintf(consumer, sizeof(consumer), "http://%s:%d/", local, ONVIF_EVENT_CONSUMER_PORT);
    struct _wsnt__Subscribe req;
    struct _wsnt__SubscribeResponse resp;
    req.ConsumerReference.Address = dup(s, consumer);
    req.InitialTerminationTime = dup(s, kLifetime);
    if (!req.ConsumerReference.Address || !req.InitialTerminationTime)
        return no_memory();
    int rc = call.send(soap_call___tev__Subscribe, &req, &resp, false);
    if (rc != SOAP_OK) {
        VS_LOG_ERR("soap error : %d!\n", rc);
        return rc;
    }
    // Without its address the subscription can be neither renewed nor ended.
    if (!take_subscription(dev, resp.SubscriptionReference.Address)) {
        VS_LOG_ERR("subscription reference unusable\n");
        return -1;
    }
    dev->subscribed = 1;
    return 0;
}

int onvif_event_renew(tOnvifDev *dev)
{
    if (!events_ready(dev))
        return invalid(dev);
    char endpoint[ONVIF_ADDR_LEN];
    Call call(dev, subscription_endpoint(dev, endpoint), Budget{1000, 2000});
    if (!call)
        return -1;
    call.set_to(subscription_address(dev));
    struct _wsnt__Renew req;
    struct _wsnt__RenewResponse resp;
    if (!(req.TerminationTime = dup(call.get(), kLifetime)))
        return no_memory();
    return call.send(soap_call___tev__Renew, &req, &resp);
}

int onvif_event_unsubscribe(tOnvifDev *dev)
{
    if (!events_ready(dev))
        return invalid(dev);
    char endpoint[ONVIF_ADDR_LEN];
    Call call(dev, subscription_endpoint(dev, endpoint), Budget{1000, 2000});
    if (!call)
        return -1;
    call.set_to(subscription_address(dev));
    struct _wsnt__Unsubscribe req;
    struct _wsnt__UnsubscribeResponse resp;
    return call.send(soap_call___tev__Unsubscribe, &req, &resp);
}

int onvif_event_create_pullpoint(tOnvifDev *dev)
{
    if (!events_ready(dev) || !profile_count(dev))
        return invalid(dev);
    Call call(dev, dev->capa->events, Budget{1000, 5000});
    if (!call)
        return -1;
    struct _tev__CreatePullPointSubscription req;
    struct _tev__CreatePullPointSubscriptionResponse resp;
    if (!(req.InitialTerminationTime = dup(call.get(), kPullPointLifetime)))
        return no_memory();
    int rc = call.send(soap_call___tev__CreatePullPointSubscription, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    if (!take_subscription(dev, resp.SubscriptionReference.Address))
        return -1;
    return 0;
}

int onvif_event_get_properties(tOnvifDev *dev, tHumanDetectCfg *human)
{
    if (!human || !events_ready(dev) || !profile_count(dev))
        return invalid(dev);
    Call call(dev, dev->capa->events, Budget{1000, 2000});
    if (!call)
        return -1;
    struct _tev__GetEventProperties req;
    struct _tev__GetEventPropertiesResponse resp;
    int rc = call.send(soap_call___tev__GetEventProperties, &req, &resp);
    if (rc != SOAP_OK)
        return rc;
    const struct wstop__TopicSetType *set = resp.wstop__TopicSet;
    if (!set) {
        VS_LOG_ERR("tev__GetEventPropertiesResponse.wstop__TopicSet is null\n");
        return 0;
    }
    for (int i = 0; set->__any && i < set->__size; ++i)
        if (read_people_topic(set->__any[i], human))
            break;
    return 0;
}

int onvif_event_recv_notify(int socket, tOnvifEventResult *result, int *count)
{
    if (socket < 0 || !result || !count)
        return -1;
    struct soap *s = onvif_soap_new(1000, 1000);
    if (!s) {
        VS_LOG_ERR("Error: soap_new soap = NULL\n");
        return -1;
    }
    // The socket stays the caller's: the runtime neither shuts it down nor closes it.
    s->fshutdownsocket = [](struct soap *, SOAP_SOCKET, int) { return SOAP_OK; };
    s->fclosesocket = [](struct soap *, SOAP_SOCKET) { return SOAP_OK; };
    s->socket = socket;
    struct __tev__Notify notify;
    int rc = soap_recv___tev__Notify(s, &notify);
    if (rc != SOAP_OK) {
        VS_LOG_ERR("notify recv error soap error: %d, %s, %s\n", rc, fault_code(s), fault_string(s));
    } else {
        memset(result, 0, sizeof(*result));
        const struct _wsnt__Notify *n = notify.wsnt__Notify;
        *count = n ? n->__sizeNotificationMessage : 0;
        if (n && n->NotificationMessage && n->__sizeNotificationMessage > 0 && n->NotificationMessage[0].Message.__any)
            read_message(n->NotificationMessage[0].Message.__any, result);
        static const char kAccepted[] = "HTTP/1.1 202 Accepted\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        if (send(socket, kAccepted, sizeof(kAccepted) - 1, MSG_NOSIGNAL) < 0)
            VS_LOG_ERR("notify answer not sent\n");
    }
    s->socket = SOAP_INVALID_SOCKET;
    onvif_soap_free(s);
    return rc;
}
