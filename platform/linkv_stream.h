// The cloud platform's stream library as the cloud layer calls it: platform sessions,
// device lists, thing services and properties, live play, talk and video on demand.
//
// The platform itself cannot be reached from here, so this library is a stand-in with the
// same calls: every call returns at once, results come back as return values, output
// records or the two registered callbacks, and the callbacks run on threads the library
// owns. What it answers is scripted through linkv_stream_control.h.
//
// Handles are positive integers; a success flag is a nonzero byte.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t LinkV_Bool;

#define LINKV_CODE_OK 200  // result code of a successful session, list or reply

// Events of the event callback.
enum {
    LINKV_EVENT_STREAM_ERROR = 1,
    LINKV_EVENT_TALK_READY = 3,
    LINKV_EVENT_STREAM_FINISHED = 6,
    LINKV_EVENT_KEEPALIVE = 11,  // carries nothing for the caller
    LINKV_EVENT_AUTH_ERROR = 12,
};

// Session by authentication: the caller fills the texts; the call sets resultCode.
typedef struct LinkV_AuthInfo {
    char appKey[32];
    char appSecret[128];
    char host[256];
    char userName[64];
    char password[64];
    int32_t resultCode;
} LinkV_AuthInfo;

// One device of a list, 536 bytes. Texts are zero-filled to their width, which a
// misbehaving platform may not do.
typedef struct LinkV_DevEntry {
    char iotId[64];    // the device's identifier on the platform
    char id3[32];      // a third identifier, carried unchanged
    char name[192];    // sub-devices of a camera gateway carry "@ali:<channel>" here
    char id2[64];      // a second identifier, carried unchanged
    char netType[16];  // "NET_WIFI", "NET_ETHERNET", ...
    char nodeType[16]; // "DEVICE", "VIRTUAL", "VIRTUAL_SHADOW", ...
    char kind[16];     // "GATEWAY" for a recorder with channels
    int32_t status;    // 1 online
    char reserved[132];
} LinkV_DevEntry;

// A device or sub-device list, 549,128 bytes: resultCode 200 and count entries, or another
// code and errorText.
#define LINKV_LIST_MAX_ENTRIES 1023
typedef struct LinkV_DevList {
    int32_t resultCode;
    int32_t count;
    char reserved[64];
    LinkV_DevEntry entry[LINKV_LIST_MAX_ENTRIES];
    char reserved2[472];
    char errorText[256];
} LinkV_DevList;

// A frame of a live or recorded stream.
enum { LINKV_FRAME_VIDEO = 0, LINKV_FRAME_AUDIO = 1 };
enum { LINKV_VIDEO_H264 = 0, LINKV_VIDEO_H265 = 1 };
enum { LINKV_AUDIO_PCM16 = 0, LINKV_AUDIO_ALAW = 1, LINKV_AUDIO_ULAW = 3 };
typedef struct LinkV_Frame {
    uint32_t kind;      // LINKV_FRAME_*
    uint32_t codec;     // LINKV_VIDEO_* or LINKV_AUDIO_*
    uint8_t keyFrame;   // 1: a video key frame, its parameter sets in front (Annex B)
    const uint8_t *data;
    int32_t length;
    int32_t timestamp;  // ms
    int32_t bits;       // audio bits per sample
    int32_t sampleRate; // audio
} LinkV_Frame;

typedef int (*LinkV_DataCallback)(int handle, const LinkV_Frame *frame);
typedef int (*LinkV_EventCallback)(int handle, int type, const char *msg, int msgLen, int user1, int user2);

// Life of the library.
LinkV_Bool LinkV_Stream_Init(void);
void LinkV_Stream_Exit(void);  // closes everything; no callback runs after it returns

// Sessions. region 0 to 4.
LinkV_Bool LinkV_Stream_SetDomain(int region);
LinkV_Bool LinkV_Stream_CreateSessionByAuth(LinkV_AuthInfo *auth);
LinkV_Bool LinkV_Stream_SetDataCallback(LinkV_DataCallback callback, int user1, int user2);
LinkV_Bool LinkV_Stream_SetEventCallback(LinkV_EventCallback callback, int user1, int user2);

// Device lists of the session's account.
LinkV_Bool LinkV_Stream_GetDeviceList(LinkV_DevList *out);
LinkV_Bool LinkV_Stream_GetSubDeviceList(const char *gatewayIotId, LinkV_DevList *out);

// Thing services and properties: replies are JSON with "code" (200 success) and "data",
// cut to capacity (with its zero).
LinkV_Bool LinkV_Stream_ThingService(const char *iotId, const char *service, const char *json, char *reply,
                                     int capacity);
LinkV_Bool LinkV_Stream_ThingSetProperty(const char *iotId, const char *json, char *reply, int capacity);
LinkV_Bool LinkV_Stream_ThingGetProperty(const char *iotId, char *reply, int capacity);

// Live play and talk: a handle, or 0 / negative on failure. Close ends any handle; frames
// or events already under way may still arrive while it returns. A recording's handle
// reports LINKV_EVENT_STREAM_FINISHED after its last frame.
int LinkV_Stream_RealPlay(const char *iotId, int streamType, int reserved);
int LinkV_Stream_Talk(const char *iotId);
LinkV_Bool LinkV_Stream_Close(int handle);
LinkV_Bool LinkV_Stream_SetTalkFormat(int handle, int format, int bits, int sampleRate, int channels);
LinkV_Bool LinkV_Stream_SendTalkData(int handle, const uint8_t *data, int length, int64_t seconds);

// Recordings: the device's own (local, by time range) and the platform's cloud storage (by
// file name, played as an HLS address). Times are seconds; offsets and seeks milliseconds.
int LinkV_Stream_LocalVod(const char *iotId, int startTime, int endTime, int startOffsetMs, int recordType,
                          int reserved);
LinkV_Bool LinkV_Stream_CloudVod(const char *iotId, const char *fileName, int *outCode, char *url, int urlCapacity);
int LinkV_Stream_Open_HLS(const char *url, int startMs, int reserved);
LinkV_Bool LinkV_Stream_Pause(int handle, int pause);  // 1 pause, 0 resume
LinkV_Bool LinkV_Stream_Seek(int handle, int ms);
LinkV_Bool LinkV_Stream_SetSpeed(int handle, int code);  // 0 slowest to 8 fastest, 4 normal
// The play library's buffer of a handle, emptied around a seek.
void LinkV_Play_ClearBuffer(int handle);

#define LINKV_RECORD_CAPACITY 512
typedef struct LinkV_RecordQuery {
    int32_t startTime, endTime;
    int32_t recordType;  // 0, 1, 2, or 99 for every type
    int32_t capacity;    // entries the caller's list holds
} LinkV_RecordQuery;
typedef struct LinkV_RecordEntry {  // 272 bytes
    char fileName[260];
    int32_t recordType;
    int32_t startTime, endTime;
} LinkV_RecordEntry;
typedef struct LinkV_RecordList {
    int32_t resultCode;
    int32_t total;  // entries listed (at most the capacity are filled)
    LinkV_RecordEntry entry[LINKV_RECORD_CAPACITY];
} LinkV_RecordList;
LinkV_Bool LinkV_Stream_QueryRecordList(const char *iotId, const LinkV_RecordQuery *query, LinkV_RecordList *out);
LinkV_Bool LinkV_Stream_QueryCloudRecordList(const char *iotId, const LinkV_RecordQuery *query,
                                             LinkV_RecordList *out);

#ifdef __cplusplus
}
#endif
