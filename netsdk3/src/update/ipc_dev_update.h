// Firmware for a LAN camera: the push of a firmware file to the camera's port 8006, and
// the over-the-air query and update through the maker's update server.
#pragma once

#include "Vex_Types.h"
#include "firmware_push.h"
#include "ipc_dev_types.h"
#include "ota_query.h"

typedef tFirmwarePush tIpcUpdateMng;

// Starts the push of request->path to request->address (see firmware_push.h for the
// callbacks). Null when a text of the request has no end inside its field or the push
// cannot be started.
tIpcUpdateMng* ipc_dev_update_create(const tIpcUpdateRequest* request, const tUpdateCallback* callback);
// Stops a running push and frees it (0); null is ignored. -1 from the push's own thread.
int ipc_dev_update_delete(tIpcUpdateMng* push);

// Reads the camera's firmware information and asks the update server for newer
// firmware: url and file_name (OTA_TEXT_LEN bytes each) get the download address with
// its token and the file name. An eOtaResult.
int ipc_dev_ota_download_file(tIPCDev* dev, char* url, char* file_name);
// Runs the query and, when it finds newer firmware, hands its address to the camera,
// which downloads and installs it. 0 when the camera took the address; otherwise the
// query's result (nothing is sent to the camera then), or OTA_RESULT_FAILED when the
// camera did not take it.
int ipc_dev_ota_update(tIPCDev* dev);
