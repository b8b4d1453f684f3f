// The NVR record shared by the NVR layer, its protocol session and the command table.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

struct tNVRDevSession;

#define NVR_DEV_TEXT_LEN 64

// One logged-in NVR, keyed by its device ID. Created value-initialised by the NVR layer
// (new tNVRDev()), which owns it and frees it at its last logout.
typedef struct tNVRDev {
    std::atomic<int32_t> max_chn;  // number of video inputs; 0 until the device information is read
    char ip[NVR_DEV_TEXT_LEN];     // address of the command port
    char key[NVR_DEV_TEXT_LEN];    // the NVR's device ID, the registry key
    int32_t port;                  // command port
    char user[NVR_DEV_TEXT_LEN];
    char pwd[NVR_DEV_TEXT_LEN];
    int32_t rtsp_option;
    tNVRDevSession* session;       // protocol session, null when none
    std::atomic<int32_t> link_count;
    // Set when the layer's stop closed the session: the record lives on only for the holders
    // that still give their links back, and is never connected again.
    std::atomic<bool> ended;
    // Guards session and the login values (address, port, user, password, option): a
    // reconnect swaps them while commands and channel opens read them. Users take the
    // session with nvr_dev_session_hold, never through the bare pointer.
    std::mutex lock;
} tNVRDev;
