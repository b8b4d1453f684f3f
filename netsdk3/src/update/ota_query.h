// The over-the-air query: asks the maker's update server (HTTP/1.1 on port 9520) for
// the download address of newer firmware for a device, described by its firmware
// information. Two requests on one connection: the firmware query, whose answer holds
// the upgrade address, and the download permission, whose answer holds a token.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ota_answer.h"

#define OTA_SERVER_PORT 9520
#define OTA_DEFAULT_SERVER "ota.vexdevice.com"

// Results of the query (and of the device layers' OTA calls).
enum eOtaResult {
    OTA_RESULT_OK = 0,
    OTA_RESULT_FAILED = 3,           // device query failed, server unreachable, send or receive failed
    OTA_RESULT_LATEST = 10,          // the firmware is the newest
    OTA_RESULT_NO_DEVICE_CLASS = 12, // the device reported no device class
    OTA_RESULT_BAD_ANSWER = 13,      // the answer lacks a usable address or token
    OTA_RESULT_NO_DEVICE = 20,       // no device record
};

// The update server's host name (or address) for the queries from now on; null or empty
// restores OTA_DEFAULT_SERVER.
void ota_set_server(const char* host);

// The query text "name=value&..." of the fields in order. Values are percent-encoded
// where they hold anything but letters, digits and "-._~:/", so that no device text can
// end the request line or add a field.
std::string ota_query_text(const std::vector<std::pair<const char*, std::string>>& fields);

// Runs the two requests for query and fills url ("<upgrade address>&token=<token>") and
// file_name (the text after "fileName=" in the address), OTA_TEXT_LEN bytes each. who
// ("ipc" or "nvr") names the caller in the log. An eOtaResult.
int ota_query_download_url(const char* who, const std::string& query, char* url, char* file_name);
