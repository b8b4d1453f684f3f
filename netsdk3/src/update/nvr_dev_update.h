// Firmware for an NVR: the push of a firmware file to the NVR's port 8006, and the
// over-the-air query through the maker's update server.
#pragma once

#include "Vex_Types.h"
#include "firmware_push.h"
#include "nvr_dev_def.h"
#include "ota_query.h"

typedef tFirmwarePush tNvrUpdateMng;

// Starts the push of request->path to the address of the NVR record
// request->nvrHandle (a tNVRDev), read now: the record may go while the push runs (see
// firmware_push.h for the callbacks). Null for a request without record, a path with no
// end inside its field, or a push that cannot be started.
tNvrUpdateMng* nvr_dev_update_create(const tNvrUpdateRequest* request, const tUpdateCallback* callback);
// Stops a running push and frees it (0); null is ignored. -1 from the push's own thread.
int nvr_dev_update_delete(tNvrUpdateMng* push);

// Reads the NVR's firmware information (command 281) and asks the update server for
// newer firmware, as ipc_dev_ota_download_file does for a camera. An eOtaResult.
int nvr_dev_ota_download_file(tNVRDev* dev, char* url, char* file_name);
