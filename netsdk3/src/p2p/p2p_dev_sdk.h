// The cloud device layer: the devices the cloud platform lists for the logged-in account
// (kept fresh every 25 s on the scheduler "p2pDevScher" and reported as cloud search
// results), one tP2pDev per logged-in device or gateway channel, its state, and its live
// stream. Frames of the stream are handled by p2p_dev_stream; configuration, properties
// and VXP text by p2p_dev_config.
//
// The platform session must exist (p2p_dev_session_open) before anything here is used.
#pragma once

#include "Vex_Types.h"
#include "p2p_dev_types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Registry keys of gateway channels: the gateway's iotId and the channel number.
#define P2P_CHANNEL_KEY_FORMAT "%s_NVRIPC_%d"
#define P2P_MAX_RECORDS 1024      // records reported and freed
#define P2P_MAX_SUBDEVICES 128    // gateway channels numbered by ChannelInfo
#define P2P_LIST_FIRST_MS 1000
#define P2P_LIST_EVERY_MS 25000

// 1 (also when already started), -1 when the scheduler cannot be made.
int p2p_dev_sdk_init(void);
// Stops the refresh, frees every registry record and ends the library. 1; -1 (nothing
// done) on the layer's own thread.
int p2p_dev_sdk_uninit(void);

// Refreshes the list once on the caller's thread (and from then on every 25 s), then reports
// every device and gateway (not their channels) to callback->fnResult as a search result of
// searchType 3 starting with the registry record. 1, or -1 for a null callback.
int p2p_dev_search(const tSearchCallback *callback);
// One refresh of the registry from the platform's lists; 0, or -1 when the list failed (the
// alarm callback then gets code 25, raised with no lock of the layer held: its handler may
// search again). Devices missing from a successful list leave it.
int p2p_dev_refresh(void);
// Copies the registry record under key; 0, or -1 when absent.
int p2p_dev_find_record(const char *key, tP2pDevRecord *out);

// A new device record for iotId (at most 63 characters), or null.
tP2pDev *p2p_dev_create(const char *iotId);
// The device of channel of a gateway that the registry lists, or null.
tP2pDev *p2p_dev_create_channel(const char *gatewayIotId, int channel);
// Frees the device on "p2pDevScher" after the work already queued there, first ending a live
// stream it still has. 0, or -1 for null.
int p2p_dev_delete(tP2pDev *dev);

// 0 online and streaming without error, 5 otherwise, 2 for null.
int p2p_dev_get_state(const tP2pDev *dev);
// Stores vQuality (0 or 1) and, when it changed, sets the stream quality property. 0 or -1.
int p2p_dev_set_stream_type(tP2pDev *dev, int vQuality);
// Queues the opening of the live stream (vQuality 0 or 1) to "p2pDevScher". 0 or -1.
int p2p_dev_stream_start(tP2pDev *dev, int vQuality);
// Ends the live stream, or cancels an opening still queued; waits for frame callbacks that
// are still running for it. 0, or -1 for null.
int p2p_dev_stream_stop(tP2pDev *dev);

// Points in the layer's start and stop where a test holds a thread; none is set in the
// program.
typedef struct p2p_dev_test_hooks {
    void (*stopping)(void);  // a stop has begun (no new refresh timer), the scheduler still runs
    void (*waiting)(void);   // a start or stop waits for another one under way
} p2p_dev_test_hooks;
// hooks (null for none) must stay valid until replaced.
void p2p_dev_set_test_hooks(const p2p_dev_test_hooks *hooks);

#ifdef __cplusplus
}
#endif
