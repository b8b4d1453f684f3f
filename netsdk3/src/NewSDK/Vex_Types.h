// Records and codes that cross the flat device interface: what the user interface hands
// to the device SDK (logins, callbacks, requests) and what the SDK hands back (search
// results, decoded frames). Plain records without behaviour; the layout is part of the
// interface, so fields keep their order and sizes.
#pragma once

#include <cstddef>
#include <cstdint>

// How a device is reached.
enum eLinkMode : int32_t {
    LINK_MODE_LAN = 0,
    LINK_MODE_CLOUD = 1,
};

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

// Login record, filled by the caller and copied by value into the device object.
struct tDevLoginInfo {
    int32_t linkMode;  // eLinkMode
    int32_t devType;   // eDevType
    int32_t port;      // camera RTSP port, NVR command port
    int32_t channel;   // -1 the device itself; NVR channel number; channel count of an NVR
    char devId[64];    // for an NVR channel: the NVR's ID, optionally "_NVRIPC_<n>" after it
    char ip[64];
    char user[64];
    char password[64];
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

// Stream type of a stream open: 0 main, 1 sub (the requested quality for cloud devices).
enum eStreamType : int32_t {
    STREAM_TYPE_MAIN = 0,
    STREAM_TYPE_SUB = 1,
};

// One decoded YUV 4:2:0 picture, valid only during the call.
struct tStreamVideoFrame {
    int32_t width;
    int32_t height;
    uint8_t* data[4];  // Y, U, V and the decoder's fourth plane
    int32_t linesize[4];
    const char* text;  // null for pictures
};

// One decoded audio block, valid only during the call.
struct tStreamAudioFrame {
    int16_t* pcm;
    int32_t bytes;
    int32_t sampleRate;     // 8000 when the stream reports none
    uint8_t bitsPerSample;  // 16 unless the stream says otherwise
};

// Stream event codes handed to fnEvent (device alarm codes come as their eAlarmType).
enum eStreamEvent : int32_t {
    STREAM_EVENT_UNPARSED = -1,
    STREAM_EVENT_PLAYING = 0,
    STREAM_EVENT_ERROR = 1,
};

// Copied by the decode manager when the stream opens; any function may be null.
struct tStreamCallback {
    void (*fnVideo)(const tStreamVideoFrame* frame, void* user);
    void (*fnAudio)(const tStreamAudioFrame* frame, void* user);
    void (*fnEvent)(int code, void* user);
    void* user;
};

// Request of a local recording.
struct tRecordRequest {
    int32_t streamType;  // eStreamType
    char path[256];      // MP4 file path, at most 255 characters used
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

// Error codes handed to tUpdateCallback::fnError.
enum eUpdateError : int32_t {
    UPDATE_ERROR_STAT = 1,  // the file's status cannot be read
    UPDATE_ERROR_OPEN = 2,  // the file cannot be opened
    UPDATE_ERROR_SEND = 3,  // socket or send failure
};

struct tUpdateCallback {
    void (*fnProgress)(void* user, void* updateHandle, int percent);
    void (*fnError)(void* user, void* updateHandle, int code);
    void* user;
};

// Handle of a talk channel or a firmware push. The device field holds one reference on
// the device handle until the record is freed.
struct _tDevHandleInfo {
    void* subHandle;  // the layer's talk or push object, may be null
    void* device;     // device handle of the flat interface
};

// Firmware push requests; a path longer than its field is refused.
struct tIpcUpdateRequest {
    char address[32];
    char path[512];
    _tDevHandleInfo* self;
};

struct tNvrUpdateRequest {
    void* nvrHandle;
    char path[256];
    _tDevHandleInfo* self;
};
