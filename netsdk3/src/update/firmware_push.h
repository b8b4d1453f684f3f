// One firmware push: a file streamed as plain bytes over one TCP connection to a device's
// port 8006, on a scheduler of its own, with progress and error callbacks. The camera push
// and the NVR push are this one transfer with their own settings (tFirmwarePushKind).
//
// Callbacks, all on the push's thread: progress 0 first; then the rising percentage of
// the file sent; then 100 only when every byte went out and the device took the end of
// the transfer: it closed the connection in turn, with every byte acknowledged (a device
// learns that the file ended only by reading the end). Any failure gives exactly one error callback and no 100:
// UPDATE_ERROR_STAT (the file's status cannot be read), UPDATE_ERROR_OPEN (the file cannot
// be opened or read whole, also when it shrinks during the push), UPDATE_ERROR_SEND (no
// connection, a failed send, a device that stops reading, closes or resets).
#pragma once

#include "Vex_Types.h"

#define FIRMWARE_PUSH_PORT 8006

// What sets the camera push and the NVR push apart.
typedef struct tFirmwarePushKind {
    const char* name;       // "ipc" or "nvr": names the push in its log lines
    const char* scheduler;  // name of every push's scheduler
    // The percentage is reported as after blocks of this many bytes: after each block,
    // the bytes sent before it x 100 / file size, when that is more than the last value.
    int progress_block;
    int send_buffer;  // socket buffer sizes; 0 leaves the system's own
    int recv_buffer;
} tFirmwarePushKind;

// Time limits of a push, so that neither a dead address nor a device that stops reading
// holds a push (and whoever deletes it) for minutes.
typedef struct tFirmwarePushLimits {
    int connect_timeout_ms;  // 5,000
    int stall_timeout_ms;    // longest time without a byte moving (5,000)
    // Longest wait for the device to close after the end of the file (30,000): it may
    // still be reading what its buffers hold, at the pace it writes its flash.
    int end_timeout_ms;
} tFirmwarePushLimits;

tFirmwarePushLimits firmware_push_default_limits(void);
// Limits of the pushes started from now on; null restores the defaults. Values that are
// not positive are replaced by their defaults.
void firmware_push_set_limits(const tFirmwarePushLimits* limits);

typedef struct tFirmwarePush tFirmwarePush;

// Copies the address (dotted IPv4), the path and the callbacks and starts the push.
// self is handed back in every callback. Null when the push cannot be started (logged).
tFirmwarePush* firmware_push_start(const tFirmwarePushKind* kind, const char* address, const char* path,
                                   void* self, const tUpdateCallback* callback);
// Stops a running push at its next wait (no callback comes once this returns), waits for
// its thread and frees it. Null is ignored. Never call it from the push's callbacks: there
// it frees nothing (-1, logged). 0 once freed.
int firmware_push_delete(tFirmwarePush* push);
