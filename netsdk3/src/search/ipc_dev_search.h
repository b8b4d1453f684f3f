// Camera search: one text request to UDP 8002 through every local adapter (group
// 230.230.230.230 and the limited broadcast) names the local port to answer on; each
// camera's answer becomes one tSearchResult of searchType 0, delivered on the search's own
// thread "IPCSearchScher". The object listens from creation to deletion; each start sends
// the requests once more. Duplicates are not suppressed (merging by ID is the caller's).
#pragma once

#include "vs_base_types.h"

typedef struct tIPCDevSearchMng tIPCDevSearchMng;

#define IPC_SEARCH_PORT 8002
#define IPC_SEARCH_GROUP "230.230.230.230"

// Null for a null record or when the socket, scheduler or reader cannot be made.
tIPCDevSearchMng *ipc_dev_search_create(const tSearchCallback *callback);
// Runs one send pass on the search thread and returns when it is over; 0, or -1 for null.
int ipc_dev_search_start(tIPCDevSearchMng *search);
// Stops listening and frees the object; 0, or -1 for null and from the result callback
// (the search keeps running then).
int ipc_dev_search_delete(tIPCDevSearchMng *search);

// The UDP port on which the search's answers arrive (the request's LOCALPORT).
int ipc_dev_search_local_port(const tIPCDevSearchMng *search);

// Fills result (zeroed by the caller, searchType and nDevKind set) from one answer text;
// 0 accepted, -1 dropped (no "SEARCH", neither a wired nor a Wi-Fi address, or an address,
// mask or gateway that is no dotted IPv4 address; mask and gateway may be empty).
int ipc_dev_search_parse_reply(const char *text, tSearchResult *result);
// The product-code rule: DEV_TYPE_IPC_ZFR when "Device-Product:" starts with "zfr".
int ipc_dev_search_device_kind(const char *text);
