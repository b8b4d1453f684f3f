// The NVR record shared by the NVR layer, its protocol session and the command table.
#pragma once

#include <atomic>
#include <cstdint>

struct tNVRDevSession;

// One logged-in NVR, keyed by its device ID. Created value-initialised by the NVR layer
// (new tNVRDev()), which owns it and frees it at its last logout.
typedef struct tNVRDev {
    int32_t max_chn;               // number of video inputs; 0 until the device information is read
    char ip[64];                   // address of the command port
    char key[64];                  // the NVR's device ID, the registry key
    int32_t port;                  // command port
    char user[64];
    char pwd[64];
    int32_t rtsp_option;
    tNVRDevSession* session;       // protocol session, null when none
    std::atomic<int32_t> link_count;
} tNVRDev;
