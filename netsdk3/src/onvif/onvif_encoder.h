// What the media and media2 encoder operations share: when an options request may go, the
// resolution to send for a stream, and the synchronization point request (a key frame).
// Internal to this folder.
#pragma once

#include "onvif_call.h"

namespace onvif {

// Profiles loaded (and more than one), the profile and its encoder token known, and the
// service address set; *p is then the profile's copy.
bool options_ready(tOnvifDev *dev, int index, tOnvifProfile *p, const char *address);

// Resolution to send for a stream: the sizes the encoder options listed replace the fixed
// ones (main stream sizes only when mainSizes), but only when an option was listed. false
// when the result would have a size of 0, which is never sent.
bool resolution_to_send(const tOnvifDev *dev, bool mainSizes, const tVideoEncStream *venc, int *w,
                        int *h);

// SetSynchronizationPoint of either media service: asks for a key frame on the profile.
template <class Req, class Resp>
int set_sync_point(tOnvifDev *dev, const char *address, const char *profileToken,
                   int (*fn)(struct soap *, const char *, const char *, Req *, Resp *))
{
    Call call(dev, address, 1000, 1000);
    if (!call)
        return -1;
    Req req;
    Resp resp;
    if (!(req.ProfileToken = dup(call.get(), profileToken)))
        return -1;
    return call.send(fn, &req, &resp);
}

}  // namespace onvif
