// Records that modules below the flat device interface hand up through it: search results
// with their callback, and the recorder's event callback. The flat interface passes them
// on unchanged (Vex_Types.h includes this header), so the layout is part of that interface:
// fields keep their order and sizes.
#pragma once

#include <cstdint>

// Kind of device behind a login or a search result.
enum eDevType : int32_t {
    DEV_TYPE_IPC = 0,        // LAN camera
    DEV_TYPE_NVR_IPC = 1,    // camera channel of an NVR
    DEV_TYPE_NVR = 2,        // NVR
    DEV_TYPE_ONVIF = 3,      // ONVIF device
    DEV_TYPE_IPC_ZFR = 4,    // LAN camera announced with the "zfr" product code; handled like 0
};

// Which search produced a tSearchResult (its last field).
enum eSearchType : int32_t {
    SEARCH_TYPE_IPC = 0,
    SEARCH_TYPE_NVR = 1,
    SEARCH_TYPE_ONVIF = 2,
    SEARCH_TYPE_CLOUD = 3,
};

// Camera search answer (searchType 0).
struct tIpcSearchFields {
    char sDevId[64];
    char sIp[64];  // wired address, or the Wi-Fi one when the answer has no wired address
    char sWifiIp[64];
    char sName[64];
    char sMac[64];
    char sVerServer[128];
    int32_t nRtspPort;
    int32_t nNetType;
    char sGateWay[64];
    char sMask[64];
    char sProduct[32];  // left empty by the camera search
    char sDevType[32];
    int32_t nDevKind;   // DEV_TYPE_IPC, or DEV_TYPE_IPC_ZFR for the product code
};

// NVR search answer (searchType 1).
struct tNvrSearchFields {
    char sDevId[64];
    char sIp[64];        // first field of the address line
    char sName[64];
    char sIpField4[64];  // fourth field of the address line
    char sIpField3[32];  // third field of the address line
    char sMask[32];      // second field of the address line
    char sSoftVersion[128];
    char sHardwareVersion[128];
    char sCpu[64];
    int32_t nRtspPort;
    int32_t nCmdPort;
    int32_t nSystemTime;  // seconds of up-time
    int32_t nChannels;
    char sSerial[64];
    char sP2pId[64];
};

// ONVIF search answer (searchType 2).
struct tOnvifSearchFields {
    char sDevId[64];  // endpoint UUID, the text after "urn:uuid:"
    char sIp[64];
    char sName[64];
    int32_t nPort;
};

// Cloud device list entry (searchType 3): a copy of the cloud layer's registry record.
struct tCloudSearchFields {
    int32_t status;   // 1 online
    int32_t channel;  // -1 device; sub-device count of a gateway; list index of a channel
    char iotId[64];
    char sId2[64];
    char sId3[32];
    int32_t isGateway;
};

// One search result. Zero-filled before each result is written; valid only during the
// fnResult call. Which member is filled is told by searchType.
struct tSearchResult {
    union {
        tIpcSearchFields ipc;
        tNvrSearchFields nvr;
        tOnvifSearchFields onvif;
        tCloudSearchFields cloud;
    };
    int32_t searchType;  // eSearchType
};

// Copied by a search when it first starts. fnOther is kept with the record and never called.
struct tSearchCallback {
    void (*fnResult)(const tSearchResult* result, void* user);
    void (*fnOther)(void* user);
    void* user;
};

// Codes handed to tRecordCallback::fn.
enum eRecordEvent : int32_t {
    RECORD_EVENT_FILE_LIMIT = 1,  // file limit reached and file closed
    RECORD_EVENT_RING_RESET = 2,  // video ring reset under the reader
    RECORD_EVENT_NO_DATA = 3,     // no data or write error
    RECORD_EVENT_DISK_FULL = 4,
    RECORD_EVENT_PICTURES_LOST = 5,  // fell behind the stream; resumed at a key frame, file goes on
};

struct tRecordCallback {
    void (*fn)(void* user, void* recordHandle, int code);
    void* user;
};
