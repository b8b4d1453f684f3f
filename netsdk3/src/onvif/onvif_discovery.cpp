// WS-Discovery probe contexts: the probe, and the answers read from the probe's socket.
#include "onvif_discovery.h"

#include <arpa/inet.h>
#include <ctype.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>

#include <random>

#include "debug_log.h"
#include "soapH.h"

namespace {

// Discovery contexts declare only the namespaces of probes and their answers.
struct Namespace kDiscoveryNamespaces[] = {
    {"SOAP-ENV", "http://www.w3.org/2003/05/soap-envelope", "http://schemas.xmlsoap.org/soap/envelope/", NULL},
    {"xsi", "http://www.w3.org/2001/XMLSchema-instance", "http://www.w3.org/*/XMLSchema-instance", NULL},
    {"xsd", "http://www.w3.org/2001/XMLSchema", "http://www.w3.org/*/XMLSchema", NULL},
    {"wsa", "http://schemas.xmlsoap.org/ws/2004/08/addressing", NULL, NULL},
    {"d", "http://schemas.xmlsoap.org/ws/2005/04/discovery", NULL, NULL},
    {"tds", "http://www.onvif.org/ver10/device/wsdl", NULL, NULL},
    {"dn", "http://www.onvif.org/ver10/network/wsdl", NULL, NULL},
    {NULL, NULL, NULL, NULL},
};

const char kAnonymous[] = "http://schemas.xmlsoap.org/ws/2004/08/addressing/role/anonymous";
const char kProbeAction[] = "http://schemas.xmlsoap.org/ws/2005/04/discovery/Probe";
const char kDiscoveryTo[] = "urn:schemas-xmlsoap-org:ws:2005:04:discovery";
const char kNameScope[] = "onvif://www.onvif.org/name/";
// Must stay an array: its length is taken with sizeof, which would give the pointer size
// otherwise. The same holds for kNameScope.
const char kVideoTransmitter[] = "NetworkVideoTransmitter";

// Whether a Types list names a network video transmitter (whatever prefix it carries).
bool is_video_transmitter(const char *types)
{
    // Checks every occurrence and accepts only a whole word, so "dn:NetworkVideoTransmitter
    // tds:Device" passes and "NetworkVideoTransmitterX" does not. A null list gives false.
    for (const char *p = types; p && (p = strstr(p, kVideoTransmitter)) != NULL; p += sizeof(kVideoTransmitter) - 1) {
        // The start of the list is tested first, because p[-1] would lie before the string there.
        bool starts = p == types || p[-1] == ':' || isspace((unsigned char)p[-1]);
        char after = p[sizeof(kVideoTransmitter) - 1];
        if (starts && (after == '\0' || isspace((unsigned char)after)))
            return true;
    }
    return false;
}

// Returns 0 to 15, or -1 for a character that is no hex digit.
int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = (char)tolower((unsigned char)c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// One URL of an XAddrs list; false when its host is not an IPv4 address.
bool parse_one_xaddr(const char *url, size_t len, char host[64], int *port)
{
    // The URL is a slice of a longer list and has no terminator at len, so the scans below stop at
    // end.
    const char *p = url, *end = url + len;
    int defaultPort;
    if (len > 7 && strncasecmp(p, "http://", 7) == 0) {
        p += 7;
        defaultPort = 80;
    } else if (len > 8 && strncasecmp(p, "https://", 8) == 0) {
        p += 8;
        defaultPort = 443;
    } else {
        return false;
    }
    const char *hostEnd = p;
    while (hostEnd < end && *hostEnd != '/' && *hostEnd != ':')
        ++hostEnd;
    size_t hostLen = (size_t)(hostEnd - p);
    char text[64];
    struct in_addr a;
    if (hostLen == 0 || hostLen >= sizeof(text))
        return false;
    memcpy(text, p, hostLen);
    text[hostLen] = '\0';
    if (inet_pton(AF_INET, text, &a) != 1)
        return false;  // a name or an IPv6 literal
    int value = defaultPort;
    if (hostEnd < end && *hostEnd == ':') {
        value = 0;
        const char *d = hostEnd + 1;
        for (; d < end && isdigit((unsigned char)*d); ++d) {
            // Checking after each digit keeps a long digit string from overflowing: the value
            // never passes 655359 before it is refused.
            value = value * 10 + (*d - '0');
            if (value > 65535)
                return false;
        }
        // Refuses a colon without digits, digits followed by anything but a slash, and port 0.
        if (d == hostEnd + 1 || (d < end && *d != '/') || value == 0)
            return false;
    }
    // The outputs are written only here, so a refused URL leaves them as they were. text has the
    // same 64 bytes as host, so the copy fits.
    memcpy(host, text, hostLen + 1);
    *port = value;
    return true;
}

// Copies one match into a plain record, because the strings of m are freed once the answer has
// been handled.
void read_match(struct soap *s, const struct d__ProbeMatchType &m, tOnvifProbeMatch *out)
{
    memset(out, 0, sizeof(*out));
    if (onvif_parse_xaddr(m.XAddrs, out->addr, &out->port) != 0) {
        // No usable address listed (a host name, IPv6 only): the device is where it
        // answered from.
        inet_ntop(AF_INET, &s->peer.in.sin_addr, out->addr, sizeof(out->addr));
        out->port = 80;
    }
    const char *ref = m.wsa__EndpointReference.Address ? m.wsa__EndpointReference.Address : "";
    // "urn:uuid:1234" is stored as "1234"; a reference without that prefix is kept whole. With no
    // reference the uuid is empty, and the search then tells devices apart by address and port.
    const char *uuid = strstr(ref, "urn:uuid:");
    snprintf(out->uuid, sizeof(out->uuid), "%s", uuid ? uuid + strlen("urn:uuid:") : ref);
    out->uuid[strcspn(out->uuid, "\r\n")] = '\0';
    onvif_scope_name(m.Scopes ? m.Scopes->__item : NULL, out->name);
}

}  // namespace

void onvif_discovery_message_id(char out[48])
{
    // One generator per thread, seeded on first use, so concurrent callers need no lock.
    thread_local std::mt19937_64 gen{std::random_device{}()};
    uint64_t hi = gen(), lo = gen();
    // Forms a random version 4 UUID: the third group starts with 4, and the mask and 0x8000 keep
    // the fourth between 8000 and bfff. The text takes 41 characters and its terminator, within
    // the 48 bytes.
    snprintf(out, 48, "uuid:%08x-%04x-4%03x-%04x-%012llx", (unsigned)(hi >> 32), (unsigned)(hi >> 16) & 0xffff,
             (unsigned)hi & 0xfff, (unsigned)((lo >> 48) & 0x3fff) | 0x8000,
             (unsigned long long)(lo & 0xffffffffffffULL));
}

// The first URL with an IPv4 host wins: if a host name comes first and an IPv4 URL with port 8080
// second, the second is returned with 8080. Returns -1 for a null or empty list, leaving host and
// port untouched.
int onvif_parse_xaddr(const char *xaddrs, char host[64], int *port)
{
    const char *p = xaddrs;
    while (p && *p) {
        p += strspn(p, " \t\r\n");
        size_t len = strcspn(p, " \t\r\n");
        if (len && parse_one_xaddr(p, len, host, port))
            return 0;
        p += len;
    }
    return -1;
}

// Takes the name from the first scope with the name prefix and decodes its percent escapes; name
// is empty when no scope has one.
void onvif_scope_name(const char *scopes, char name[64])
{
    name[0] = '\0';
    const char *p = scopes;
    const size_t prefix = sizeof(kNameScope) - 1;
    while (p && *p) {
        p += strspn(p, " \t\r\n");
        size_t len = strcspn(p, " \t\r\n");
        if (len > prefix && strncasecmp(p, kNameScope, prefix) == 0) {
            size_t n = 0;
            for (size_t i = prefix; i < len && n < 63; ++i) {
                int h1, h2;
                // Both digits must lie inside this scope, otherwise the percent sign is copied as
                // it stands. "%20" gives 2 * 16 + 0 = 32, a space; i then skips the two digits and
                // the loop steps past the last.
                if (p[i] == '%' && i + 2 < len && (h1 = hex_digit(p[i + 1])) >= 0 && (h2 = hex_digit(p[i + 2])) >= 0) {
                    name[n++] = (char)(h1 * 16 + h2);
                    i += 2;
                } else {
                    name[n++] = p[i];
                }
            }
            name[n] = '\0';
            name[strcspn(name, "\r\n")] = '\0';  // a decoded line end would end the name anyway
            return;
        }
        p += len;
    }
}

// Null only when no context can be made. After a later failure the context is still returned,
// perhaps without a socket, and the caller must free it with onvif_discovery_free.
struct soap *onvif_discovery_start(const char *adapterIp, int port, int timeoutMs)
{
    struct soap *s = soap_new1(SOAP_IO_UDP | SOAP_XML_INDENT);
    if (!s) {
        VS_LOG_ERR("Error: soap_new soap = NULL\n");
        return NULL;
    }
    soap_set_namespaces(s, kDiscoveryNamespaces);
    int ms = timeoutMs > 0 ? timeoutMs : 1000;
    // gSOAP reads negative timeouts as microseconds: 1 ms becomes -1000.
    s->recv_timeout = -ms * 1000;
    s->connect_timeout = -ms * 1000;
    struct in_addr *ifAddr = static_cast<struct in_addr *>(soap_malloc(s, sizeof(struct in_addr)));
    char *bindTo = soap_strdup(s, adapterIp);
    if (!ifAddr || !bindTo || inet_pton(AF_INET, adapterIp, ifAddr) != 1) {
        VS_LOG_ERR("nvcDiscoveryStart failed!\n");
        return s;
    }
    // gSOAP declares this field as a char pointer but expects a struct in_addr behind it. It
    // selects the interface the multicast leaves through.
    s->ipv4_multicast_if = reinterpret_cast<char *>(ifAddr);
    s->client_addr = bindTo;  // answers come back to this adapter

    char messageId[48];
    onvif_discovery_message_id(messageId);
    struct SOAP_ENV__Header *h = soap_new_SOAP_ENV__Header(s, -1);
    struct wsa__EndpointReferenceType *replyTo = soap_new_wsa__EndpointReferenceType(s, -1);
    struct d__ProbeType probe;
    soap_default_d__ProbeType(s, &probe);
    char endpoint[64];
    snprintf(endpoint, sizeof(endpoint), "soap.udp://%s:%d", ONVIF_DISCOVERY_GROUP, port);
    if (!h || !replyTo || !(h->wsa__MessageID = soap_strdup(s, messageId)) ||
        !(replyTo->Address = soap_strdup(s, kAnonymous)) || !(h->wsa__Action = soap_strdup(s, kProbeAction)) ||
        !(h->wsa__To = soap_strdup(s, kDiscoveryTo)) || !(probe.Types = soap_strdup(s, "dn:NetworkVideoTransmitter"))) {
        VS_LOG_ERR("nvcDiscoveryStart failed!\n");
        return s;
    }
    h->wsa__ReplyTo = replyTo;
    s->header = h;
    if (soap_send___dndl__Probe(s, endpoint, NULL, &probe) != SOAP_OK)
        VS_LOG_ERR("nvcDiscoveryStart failed!\n");
    s->header = NULL;
    int buf = ONVIF_DISCOVERY_RECVBUF;
    // Done after the send, which is what opens the socket. Many devices can answer at once, and
    // datagrams that do not fit the buffer are lost.
    if (soap_valid_socket(s->socket))
        setsockopt(s->socket, SOL_SOCKET, SO_RCVBUF, &buf, sizeof(buf));
    return s;
}

int onvif_discovery_read_matches(struct soap *s, onvif_match_cb fn, void *user)
{
    if (!s || !soap_valid_socket(s->socket))
        return 0;
    int found = 0;
    struct pollfd waiting {s->socket, POLLIN, 0};
    // A poll timeout of 0 takes only the datagrams already waiting, so the function returns
    // instead of waiting for more.
    while (poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN)) {
        struct __dndl__ProbeMatches answer;
        int rc = soap_recv___dndl__ProbeMatches(s, &answer);
        const struct d__ProbeMatchesType *m = answer.d__ProbeMatches;
        // An answer that fails to parse is skipped as a whole, and the loop goes on with the next
        // datagram.
        for (int i = 0; rc == SOAP_OK && m && m->ProbeMatch && i < m->__sizeProbeMatch; ++i) {
            if (!is_video_transmitter(m->ProbeMatch[i].Types)) {
                VS_LOG_DBG("not a video transmitter: %s\n", m->ProbeMatch[i].Types ? m->ProbeMatch[i].Types : "");
                continue;
            }
            tOnvifProbeMatch match;
            read_match(s, m->ProbeMatch[i], &match);
            VS_LOG_DBG("onvif devName [%s],devIp[%s] cmdPort[%d]\n", match.name, match.addr, match.port);
            // fn must copy what it keeps, as match ends with this pass, and must not free s, which
            // the loop goes on using.
            fn(&match, user);
            ++found;
        }
        // Whatever the answer was, its memory goes before the next one is read.
        soap_destroy(s);
        soap_end(s);
    }
    return found;
}

// The -1 lets callers test for a usable socket with >= 0, a null context included.
int onvif_soap_get_socket(struct soap *s) { return s && soap_valid_socket(s->socket) ? s->socket : -1; }

void onvif_discovery_free(struct soap *s)
{
    if (!s)
        return;
    // The order matters: soap_destroy and soap_end release what the context manages and still need
    // it, so soap_free comes last.
    soap_closesock(s);
    soap_destroy(s);
    soap_end(s);
    soap_free(s);
}
