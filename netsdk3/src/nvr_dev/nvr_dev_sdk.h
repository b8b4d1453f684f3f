// The NVR device layer: one record per logged-in NVR, shared by its device ID between its
// users with a link count, each with one binary protocol session that is logged in at
// the first login and asked for the NVR's channel count. A camera channel of the NVR
// opens as a camera record of the camera layer, streaming from the NVR's RTSP service.
//
// Links: every login takes one (the first creates the record), a reconnect one while it
// runs; logout gives one back and the last one tears the record down.
#pragma once

#include "ipc_dev_types.h"
#include "nvr_dev_def.h"

// States reported by nvr_dev_get_state.
enum {
    NVR_DEV_STATE_LOGGED_IN = 0,
    NVR_DEV_STATE_PENDING = 1,  // session created, login not finished
    NVR_DEV_STATE_FAILED = 2,   // login failed, a send or read failed, or the session was closed
};

// The NVRs' RTSP service, which serves every camera channel.
#define NVR_DEV_RTSP_PORT 554

// 0, or 1 when the layer already runs (nothing done).
int nvr_dev_sdk_init(void);
// Closes every record's session (the records stay for their holders, who log out) and
// drops the registry. 0, or -1 when the layer does not run.
int nvr_dev_sdk_uninit(void);

// Finds the record of login->key or creates it, logs in and reads the channel count. The
// login's channel field is not used. *dev receives the record whenever one exists, also
// when the login or the device information failed (then -1, and the caller still logs
// out). -1 without a record for bad arguments or a key too long for its field.
int nvr_dev_login(const tDevLoginParam* login, tNVRDev** dev);
// Gives one link back. 0; -1 for null. Also after nvr_dev_sdk_uninit, so that no
// record is lost (the layer then logs that it does not run).
int nvr_dev_logout(tNVRDev* dev);
// NVR_DEV_STATE_*; a record without session reads as pending; a null record, or any
// record while the layer does not run, as failed.
int nvr_dev_get_state(tNVRDev* dev);
// Replaces the session with a new one logged in with the login's values and reads the
// channel count again (kept when that read fails). The record keeps the key it is
// registered under. 1 on success, -1 on failure.
int nvr_dev_reconnect(tNVRDev* dev, const tDevLoginParam* login);
// Logs in to camera channel 0 .. channel count - 1 through the camera layer (key
// "<NVR key>_NVRIPC_<channel>", the NVR's address and credentials, RTSP port 554). The
// camera record, also when its login reported a failure (its state then tells); null for
// a channel out of range. The caller logs the camera record out.
tIPCDev* nvr_dev_open_channel(tNVRDev* dev, int channel);

void nvr_dev_add_link(tNVRDev* dev);
// Gives one link back; the last one tears the record down. 0, -1 for null.
int nvr_dev_release(tNVRDev* dev);

// A point in a login where a test holds its thread; none is set in the program.
typedef struct nvr_dev_test_hooks {
    void (*logging_in)(void);  // a login found the layer running, before it takes the registry's lock
} nvr_dev_test_hooks;
// hooks (null for none) must stay valid until replaced.
void nvr_dev_set_test_hooks(const nvr_dev_test_hooks* hooks);
