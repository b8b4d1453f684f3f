// Addresses as devices name them (service addresses, subscription references, stream
// URIs): any text is refused or pinned to the device, and a pinned address stays what it
// is when pinned again, holds no user part, blank or control character, and is one the
// SOAP runtime itself sends to the device's host.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "onvif_address.h"
#include "soapH.h"

namespace {

const char kHost[] = "192.168.1.10";
const int kPort = 8080;

void check(onvif::AddressUse use, const char *text)
{
    char out[ONVIF_ADDR_LEN];
    const char *why = nullptr;
    onvif::Pinned how = onvif::pin_address(kHost, kPort, use, text, out, sizeof(out), &why);
    if (how == onvif::Pinned::Refused) {
        if (!why)
            abort();
        return;
    }
    const std::string prefix = std::string(use == onvif::AddressUse::Stream ? "rtsp" : "http") + "://" + kHost;
    std::string pinned = out;
    if (pinned.compare(0, prefix.size(), prefix) != 0 || pinned.find('@') != std::string::npos)
        abort();
    for (char c : pinned)
        if ((unsigned char)c <= ' ' || c == 0x7f)
            abort();
    char again[ONVIF_ADDR_LEN];
    if (onvif::pin_address(kHost, kPort, use, out, again, sizeof(again), &why) != onvif::Pinned::Kept ||
        pinned != again)
        abort();
    if (use == onvif::AddressUse::Service) {
        static struct soap *runtime = soap_new();
        soap_set_endpoint(runtime, out);
        if (strcmp(runtime->host, kHost) != 0 || (how == onvif::Pinned::Moved && runtime->port != kPort))
            abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);  // zero-terminated copy
    check(onvif::AddressUse::Service, text.c_str());
    check(onvif::AddressUse::Stream, text.c_str());
    return 0;
}
