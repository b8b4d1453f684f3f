// WS-Discovery probes and their answers: one probe context (a gSOAP context over UDP) per
// local adapter address sends a Probe for network video transmitters to
// 239.255.255.250:3702 and receives the ProbeMatches answers on its own socket.
#pragma once

#include <stdint.h>

struct soap;

#define ONVIF_DISCOVERY_PORT 3702
#define ONVIF_DISCOVERY_GROUP "239.255.255.250"
// Receive buffer of a probe socket: room for the answers of many devices at once.
#define ONVIF_DISCOVERY_RECVBUF 184320

// One answer's device: where its device service is and what it is called.
typedef struct tOnvifProbeMatch {
    int32_t port;
    char addr[64];   // IPv4 address of the device service
    char uuid[64];   // endpoint reference after "urn:uuid:" (else the whole reference)
    char name[64];   // from the "onvif://www.onvif.org/name/" scope, URL-decoded
} tOnvifProbeMatch;

typedef void (*onvif_match_cb)(const tOnvifProbeMatch *match, void *user);

// Makes a probe context bound to the adapter address and sends the probe through that
// adapter to the group on `port`, with receive time-out timeoutMs (1 s when 0). The
// context, also when sending failed (it then receives nothing); null when none could be
// made. Free with onvif_discovery_free.
struct soap *onvif_discovery_start(const char *adapterIp, int port, int timeoutMs);
// Receives the answers waiting on the context, without waiting for more: each match of a
// network video transmitter goes to fn; answers of other kinds of device and answers that
// do not parse are skipped. The number of matches handed to fn.
int onvif_discovery_read_matches(struct soap *probe, onvif_match_cb fn, void *user);
// The socket answers arrive on; -1 for null.
int onvif_soap_get_socket(struct soap *probe);
void onvif_discovery_free(struct soap *probe);

// The probe's MessageID: "uuid:" and a random (version 4) UUID, 41 bytes with the zero.
void onvif_discovery_message_id(char out[48]);
// The device service address to use from an XAddrs list (space-separated URLs): the first
// with an IPv4 host, its port (80 without one). 0, or -1 when none has an IPv4 host.
int onvif_parse_xaddr(const char *xaddrs, char host[64], int *port);
// The device name of a Scopes list: the first "onvif://www.onvif.org/name/" scope,
// percent-decoded, cut to 63 bytes; empty when there is none.
void onvif_scope_name(const char *scopes, char name[64]);
