// The ONVIF device layer: one record (tOnvifDev, also the handle) per device key, shared
// by its users with a link count. A login runs the connect sequence of SOAP requests that
// learns the device's services, profiles and options, subscribes to its events (renewed
// on the layer's scheduler "onvifMsgScher"), and opens one camera session per stream
// (main and sub) on the stream address the device names.
//
// Links: every login takes one (the first creates the record), every stream start one, a
// reconnect one while it runs; logout and stream close give one back; the last one tears
// the record down (unsubscribes, closes the sessions, frees the record). A handle is valid
// for as long as its holder keeps a link.
//
// Results follow one convention: 0 success, -1 failure, states as IPC_DEV_STATE_*.
#pragma once

#include "ipc_dev_types.h"
#include "onvif_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Renewal period of the event subscription (each renewal asks for 60 s).
#define ONVIF_RENEW_PERIOD_MS 58000
#define ONVIF_UNINIT_MAX_RECORDS 1024

// 0 (also when already running); -1 when the scheduler cannot be made.
int onvif_dev_sdk_init(void);
// Stops every record's renewals and sessions; records still held stay valid for their
// holders, who free them with their last logout. 0.
int onvif_dev_sdk_uninit(void);

// Finds the record of the login's key (one more link, no request sent) or creates it and
// runs the connect sequence. 0 with *dev set also when the device did not answer (the
// stream states then tell: IPC_DEV_STATE_CONNECT_FAILED, or IPC_DEV_STATE_AUTH_FAILED when
// it refused the credentials). -1 (and *dev null) for a null argument, a channel outside
// -1..64, a key that does not fit, memory running out, or the layer not running.
int onvif_dev_login(const tDevLoginParam *login, tOnvifDev **dev);
// Gives one link back. 0; -1 for null.
int onvif_dev_logout(tOnvifDev *dev);
// One more link for a holder that already has one (a decode manager keeps the record for
// its decoders' threads); given back with onvif_dev_logout.
void onvif_dev_add_link(tOnvifDev *dev);
// Takes a link and plays stream 0 (main) or 1 (sub). -1 (the link given back) when the
// stream has no session or play fails.
int onvif_dev_stream_start(tOnvifDev *dev, int streamType);
// Gives the stream's link back; the stream keeps running while the record lives. 0; -1 for
// null.
int onvif_dev_close_stream(tOnvifDev *dev, int streamType);
// Replaces both sessions after re-running the connect sequence with the login's address
// and credentials (the record keeps its key). 0 when both play; -1 otherwise.
int onvif_dev_stream_reconnect(tOnvifDev *dev, const tDevLoginParam *login);
// IPC_DEV_STATE_* of the stream's session. A stream without session (the set-up ended at
// an earlier stream) shows IPC_DEV_STATE_AUTH_FAILED when the device refused the
// credentials there, else IPC_DEV_STATE_CONNECT_FAILED. IPC_DEV_STATE_NOT_YET while a login
// or reconnect is setting the sessions up, IPC_DEV_STATE_OTHER for null, a stream other
// than 0 and 1, or a layer shut down.
int onvif_dev_get_state(tOnvifDev *dev, int streamType);
// The failure a stream's decoder reports: the serial of the session whose failed state the
// stream shows (its own, or for a stream without session the one that ended the set-up),
// else 0. Logs nothing: the decoder asks on every tick.
uint32_t onvif_dev_stream_failure(tOnvifDev *dev, int streamType);
// The video (kind 0) or audio (kind 1) ring of a stream; null without session or before
// the stream's description.
shm_buf_t *onvif_dev_get_shmbuf(tOnvifDev *dev, int streamType, int kind);

// Runs fn(dev, user) on the layer's scheduler and waits for it: configuration calls and
// renewals never overlap. fn's result, or -1 when the layer is not running.
int onvif_dev_run_on_scheduler(tOnvifDev *dev, int (*fn)(tOnvifDev *dev, void *user), void *user);

// Renewal period of subscriptions made from now on (ONVIF_RENEW_PERIOD_MS unless a test
// shortens it).
void onvif_dev_set_renew_period(int ms);

#ifdef __cplusplus
}
#endif
