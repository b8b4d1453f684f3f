/*
 * Rewrites an address reported by a device so that it points at that device, or refuses it with a
 * short reason. The text is first split into scheme, host, port and path, then put together again
 * around the host the caller passed in, so user information is lost on the way. The result is
 * built in a string and reaches the caller's buffer only once its length is known to fit. The
 * device-level functions run on top of this: one logs and stores the result, the other accepts an
 * endpoint only if the rewriting changes nothing.
 */
#include "onvif_address.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <string>

#include "debug_log.h"

namespace onvif {

namespace {

constexpr int kMaxPort = 65535;

struct Parts {
    std::string scheme;
    std::string host;  // without the brackets of an IPv6 literal
    std::string port;  // digits; empty when the address names none
    std::string path;  // from the end of the authority on; may be empty
};

bool scheme_char(char c, bool first)
{
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return alpha || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// "host[:port]" or "[v6]:port" after any user information; null, or why it is refused.
const char *split_host_port(const std::string &hostPort, Parts *p)
{
    size_t portAt = std::string::npos;
    if (!hostPort.empty() && hostPort[0] == '[') {
        // For "[::1]:554" the bracket closes at index 4, the host is "::1" and the port starts at
        // index 6. Anything but a colon after the bracket is refused.
        size_t close = hostPort.find(']');
        if (close == std::string::npos || (close + 1 < hostPort.size() && hostPort[close + 1] != ':'))
            return "bad host";
        p->host = hostPort.substr(1, close - 1);
        portAt = close + 1 < hostPort.size() ? close + 2 : std::string::npos;
    } else {
        // The first colon ends the host, so an IPv6 literal without brackets fails the digit check
        // below.
        size_t colon = hostPort.find(':');
        p->host = hostPort.substr(0, colon);
        portAt = colon == std::string::npos ? colon : colon + 1;
    }
    if (p->host.empty())
        return "no host";
    // A colon with nothing after it counts as no port.
    if (portAt == std::string::npos || portAt == hostPort.size())
        return nullptr;
    std::string digits = hostPort.substr(portAt);
    // At most five digits keeps atoi within int range, up to 99999; the range check then does the
    // rest.
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
        return "bad port";
    int port = atoi(digits.c_str());
    if (port < 1 || port > kMaxPort)
        return "bad port";
    // Writing the number back drops leading zeros: "0080" becomes "80".
    p->port = std::to_string(port);
    return nullptr;
}

// Splits "<scheme>://[user@]host[:port][path]"; null, or why the address is refused.
const char *split(const char *text, Parts *p)
{
    // The unsigned cast lets bytes from 0x80 up pass; as a signed char they would be negative and
    // count as control characters.
    for (const char *c = text; *c; ++c)
        if ((unsigned char)*c <= ' ' || *c == 0x7f)
            return "blank or control character";
    const char *at = text;
    while (scheme_char(*at, at == text))
        ++at;
    if (at == text || strncmp(at, "://", 3) != 0)
        return "no scheme";
    p->scheme.assign(text, (size_t)(at - text));
    const char *authority = at + 3;
    size_t length = strcspn(authority, "/?#");
    std::string hostPort(authority, length);
    // The last '@' counts, so "a@b@cam" leaves "cam" and no part of the user information ends up
    // in the host.
    size_t user = hostPort.rfind('@');
    if (user != std::string::npos)
        hostPort.erase(0, user + 1);
    if (const char *why = split_host_port(hostPort, p))
        return why;
    p->path = authority + length;
    if (p->path.find('@') != std::string::npos)
        return "'@' in the path";
    // A query straight after the host gets a slash: "?x=1" becomes "/?x=1". take_address relies on
    // this slash to find where the path starts.
    if (p->path.empty() || p->path[0] != '/')
        p->path.insert(0, "/");
    return nullptr;
}

Pinned pin(const char *host, int port, AddressUse use, const char *address, std::string *out, const char **why)
{
    Parts p;
    *why = address ? split(address, &p) : "none";
    if (*why)
        return Pinned::Refused;
    const char *scheme = use == AddressUse::Stream ? "rtsp" : "http";
    if (strcasecmp(p.scheme.c_str(), scheme) != 0) {
        *why = "scheme not followed";
        return Pinned::Refused;
    }
    // Hosts are compared without case, but the device's own spelling is what gets written.
    bool same = strcasecmp(p.host.c_str(), host) == 0;
    // For device "cam" on port 80, a service address with host "other", port 8080 and path
    // "/media" becomes "cam:80/media"; a stream address would keep 8080.
    if (!same && use == AddressUse::Service)
        p.port = std::to_string(port);
    *out = std::string(scheme) + "://" + host + (p.port.empty() ? "" : ":" + p.port) + p.path;
    return same ? Pinned::Kept : Pinned::Moved;
}

}  // namespace

Pinned pin_address(const char *host, int port, AddressUse use, const char *address, char *out, size_t cap,
                   const char **why)
{
    std::string pinned;
    Pinned how = pin(host, port, use, address, &pinned, why);
    if (how == Pinned::Refused)
        return how;
    // The terminator needs a byte too, so a cap of 8 holds 7 characters.
    if (pinned.size() >= cap) {
        *why = "too long";
        return Pinned::Refused;
    }
    memcpy(out, pinned.c_str(), pinned.size() + 1);
    return how;
}

bool take_address(const tOnvifDev *dev, AddressUse use, const char *what, const char *address, char *out,
                  size_t cap)
{
    char pinned[ONVIF_ADDR_LEN];
    const char *why = nullptr;
    // Limiting to the smaller of the two buffers means a text accepted here also fits in out when
    // copied below.
    size_t fits = cap < sizeof(pinned) ? cap : sizeof(pinned);
    Pinned how = pin_address(dev->ip, dev->port, use, address, pinned, fits, &why);
    if (how == Pinned::Refused) {
        VS_LOG_ERR("%s address refused: %s\n", what, why);
        return false;
    }
    if (how == Pinned::Moved) {
        // Up to the path: the device's host and the port used; the device's text stays out
        // of the log.
        const char *path = strchr(strstr(pinned, "://") + 3, '/');
        VS_LOG_INFO("%s address names another host: used on the device, %.*s\n", what, (int)(path - pinned),
                    pinned);
    }
    memcpy(out, pinned, strlen(pinned) + 1);
    return true;
}

// The text must match exactly, so user information, a port with leading zeros or a missing path
// slash makes this false even on the right host.
bool on_device(const tOnvifDev *dev, const char *endpoint)
{
    char pinned[ONVIF_ADDR_LEN];
    const char *why = nullptr;
    return pin_address(dev->ip, dev->port, AddressUse::Service, endpoint, pinned, sizeof(pinned), &why) ==
               Pinned::Kept &&
           strcmp(pinned, endpoint) == 0;
}

}  // namespace onvif
