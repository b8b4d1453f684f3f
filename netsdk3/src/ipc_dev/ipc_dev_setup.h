// Which set-up of a camera or ONVIF record's sessions is under way: its login's first one,
// or a reconnect's replacement. Both open sessions, which waits for the RTSP threads, so
// neither holds the record's session lock meanwhile (the threads' callbacks may use the
// record): users that need the sessions in place wait here instead, with no lock held.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

enum { IPC_DEV_SETUP_NONE = 0, IPC_DEV_SETUP_LOGIN = 1, IPC_DEV_SETUP_RECONNECT = 2 };

typedef struct tIPCDevSetup tIPCDevSetup;

// A record's set-up state, starting with kind under way; null when out of memory.
tIPCDevSetup *ipc_dev_setup_new(int kind);
void ipc_dev_setup_free(tIPCDevSetup *setup);
// Waits for the set-up under way to end, then starts one of kind; -1 (nothing started) when
// *ended is set by then: the layer's stop ended the record.
int ipc_dev_setup_begin(tIPCDevSetup *setup, int kind, const int *ended);
void ipc_dev_setup_end(tIPCDevSetup *setup);
// Waits while a set-up of kind (any kind for IPC_DEV_SETUP_NONE) is under way.
void ipc_dev_setup_wait(tIPCDevSetup *setup, int kind);
// The kind under way now. Both take null (a record made without its layer) as none.
int ipc_dev_setup_kind(tIPCDevSetup *setup);

#ifdef __cplusplus
}
#endif
