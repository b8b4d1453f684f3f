// Addresses a device names for itself (service addresses, the subscription reference,
// stream and snapshot URIs) are used on that device only: every request there carries the
// user's credentials, so an address naming another host would hand them to that host, and
// one the SOAP runtime does not read as http would go to a plain socket, a UDP peer or the
// process's own standard input and output. Internal to the service files of this folder.
#pragma once

#include <stddef.h>

#include "onvif_types.h"

namespace onvif {

// Service addresses and snapshot URIs are followed over http only, stream URIs over rtsp
// only.
enum class AddressUse { Service, Stream };

enum class Pinned {
    Kept,     // on the device's host: scheme, host, port and path as named
    Moved,    // on another host: the device's host takes its place
    Refused,  // another scheme or none, no host, a bad port, or it does not fit
};

// The address to use for `address` on the device at host:port, written into out (cap
// bytes) as "<scheme>://<host>[:<port>]<path>" unless refused. One on the device's host
// keeps its port (none when it named none) and its path. One on another host takes the
// device's host with its path kept; a service address also takes the device's port, a
// stream URI keeps its own (the device serves RTSP apart from HTTP). User information is
// dropped. Refused as well: a path holding '@' (the SOAP runtime would read what comes
// before it as a user and what follows as the host), and any blank or control character.
// *why names the refusal.
Pinned pin_address(const char *host, int port, AddressUse use, const char *address, char *out, size_t cap,
                   const char **why);

// pin_address for the device dev with its log lines: where it moves the address, and why
// it refuses one (what names the address, e.g. "media"). out is left alone when refused.
// true when out took an address.
bool take_address(const tOnvifDev *dev, AddressUse use, const char *what, const char *address, char *out,
                  size_t cap);

// An endpoint a request may go to: an http address on dev's host that pin_address keeps
// as it is.
bool on_device(const tOnvifDev *dev, const char *endpoint);

}  // namespace onvif
