// A notification as a device posts it to the consumer: any bytes on the connection are
// read without fault, and a message yields a known event code.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "onvif_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 60000)  // what one socket buffer holds without a reader
        return 0;
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return 0;
    if (size && write(sv[1], data, size) != (ssize_t)size)
        abort();
    shutdown(sv[1], SHUT_WR);
    tOnvifEventResult result;
    int count = 0;
    if (onvif_event_recv_notify(sv[0], &result, &count) == 0 && result.code != ONVIF_EVENT_NONE &&
        result.code != ONVIF_EVENT_MOTION && result.code != ONVIF_EVENT_PEOPLE)
        abort();
    close(sv[0]);
    close(sv[1]);
    return 0;
}
