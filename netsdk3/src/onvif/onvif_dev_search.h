// ONVIF search: each start sends one WS-Discovery Probe for network video transmitters
// through every local IPv4 address and collects the answers for a window on the search's
// own thread "onvifSearchScher". Each device found becomes one tSearchResult of searchType
// 2, delivered on that thread once per start, however many adapters it answered through.
// Answers of devices that are no video transmitters are not delivered. Nothing runs
// between windows.
#pragma once

#include "vs_base_types.h"

typedef struct tOnvifDevSearchMng tOnvifDevSearchMng;

// How long a start collects answers: devices answer within half a second, some later.
#define ONVIF_SEARCH_WINDOW_MS 3000

// Null for a null record, or when memory or the scheduler cannot be had.
tOnvifDevSearchMng *onvif_dev_search_create(const tSearchCallback *callback);
// Ends a collection still running and probes afresh. 0; -1 for null. From a result callback
// the new probe goes out once that callback's reading is over.
int onvif_dev_search(tOnvifDevSearchMng *search);
// Stops and frees the search. 0; -1 for null and from the result callback (the search
// keeps running then).
int onvif_dev_search_delete(tOnvifDevSearchMng *search);
