// Records and codes that cross the flat device interface: what the user interface hands
// to the device SDK (logins, callbacks, requests) and what the SDK hands back (search
// results, decoded frames). Plain records without behaviour; the layout is part of the
// interface, so fields keep their order and sizes. The records that the search and the
// recorder produce themselves are in vs_base_types.h, below both.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vs_base_types.h"

// How a device is reached.
enum eLinkMode : int32_t {
    LINK_MODE_LAN = 0,
    LINK_MODE_CLOUD = 1,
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

// Stream event codes handed to fnEvent (device alarm codes come as their eAlarmType, 2 to
// 25). The outcome of each snapshot request comes as one of the two snapshot codes.
enum eStreamEvent : int32_t {
    STREAM_EVENT_UNPARSED = -1,
    STREAM_EVENT_PLAYING = 0,
    STREAM_EVENT_ERROR = 1,
    STREAM_EVENT_SNAPSHOT_WRITTEN = 100,  // the JPEG file of a snapshot request is written
    STREAM_EVENT_SNAPSHOT_FAILED = 101,   // a snapshot request failed or was refused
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
