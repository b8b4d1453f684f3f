// Records of the ONVIF client: the device record, its service addresses and its media
// profiles, shared by the SOAP operations and the ONVIF device layer.
#pragma once

#include <pthread.h>
#include <stdint.h>

#define ONVIF_ADDR_LEN 256
#define ONVIF_TOKEN_LEN 64
#define ONVIF_STREAM_URL_LEN 128

// Video codec codes of the encoder records (tVideoEncStream.codec).
enum eOnvifVideoCodec {
    ONVIF_CODEC_H264 = 2,
    ONVIF_CODEC_MPEG4 = 4,
    ONVIF_CODEC_H265 = 7,
};

// tOnvifDev.vendorType: device families that need handling of their own.
enum eOnvifVendor {
    ONVIF_VENDOR_NONE = 0,
    // Every service at the one ".../device_service" address.
    ONVIF_VENDOR_SINGLE_ENDPOINT = 1,
    // Model text holds "MSF50": its media2 encoder is addressed by the encoder's own token.
    ONVIF_VENDOR_MSF50 = 2,
    // Manufacturer text holds "IP CAMERA", or the host name is "HT_HD_IPNC".
    ONVIF_VENDOR_IP_CAMERA = 3,
};

// Service addresses of one device; an empty address means the device reported no such
// service.
typedef struct tOnvifCapabilities {
    int32_t category;  // category asked for in GetCapabilities; 0 = all
    char analytics[ONVIF_ADDR_LEN];
    char device[ONVIF_ADDR_LEN];
    char events[ONVIF_ADDR_LEN];
    char imaging[ONVIF_ADDR_LEN];
    char media[ONVIF_ADDR_LEN];
    char ptz[ONVIF_ADDR_LEN];
    char media2[ONVIF_ADDR_LEN];
} tOnvifCapabilities;

// One media profile as GetProfiles (and media2 GetProfiles) found it.
typedef struct tOnvifProfile {
    char token[ONVIF_TOKEN_LEN];
    char media2Token[ONVIF_TOKEN_LEN];
    char media2EncoderToken[ONVIF_TOKEN_LEN];
    char vscToken[ONVIF_TOKEN_LEN];
    char vscName[ONVIF_TOKEN_LEN];
    char vscSourceToken[ONVIF_TOKEN_LEN];
    char ascToken[ONVIF_TOKEN_LEN];
    char ascName[ONVIF_TOKEN_LEN];
    char ascSourceToken[ONVIF_TOKEN_LEN];
    char vecToken[ONVIF_TOKEN_LEN];
    char vecName[ONVIF_TOKEN_LEN];
    int32_t width;
    int32_t height;
    int32_t audioCodec;  // G.711 1, G.726 4, AAC 10, other 0
    int32_t videoCodec;  // onvif_map_encoding(0, encoding): 0 H.264, 1 H.265, 2 MPEG-4, -1 other
    int32_t fps;
    int32_t extEncoding;  // 1 = encoding carried by one <ExtVEncoding> extension element
    char aecToken[ONVIF_TOKEN_LEN];
    char aecName[ONVIF_TOKEN_LEN];
    char vacToken[ONVIF_TOKEN_LEN];
    char vacName[ONVIF_TOKEN_LEN];
    char ptzToken[ONVIF_TOKEN_LEN];
    char ptzNodeToken[ONVIF_TOKEN_LEN];
    char metaToken[ONVIF_TOKEN_LEN];
    char metaName[ONVIF_TOKEN_LEN];
    char aoutToken[ONVIF_TOKEN_LEN];
    char aoutName[ONVIF_TOKEN_LEN];
    char aoutOutputToken[ONVIF_TOKEN_LEN];
    char adecToken[ONVIF_TOKEN_LEN];
    char adecName[ONVIF_TOKEN_LEN];
    float panMax;
    float tiltMax;
    float zoomMax;
} tOnvifProfile;

// PTZ presets of a device, as GetPresets read them. Presets are addressed by number: the
// entry whose token, read as a decimal number, equals it.
#define MAX_PRESET_NUM 255

typedef struct tOnvifPreset {
    char name[64];
    char token[64];
    float panX;   // 1.0 when the preset's position has no pan-tilt part
    float panY;
    float zoomX;  // 1.0 when it has no zoom part
    int32_t spare;
} tOnvifPreset;

typedef struct tOnvifPresetList {
    int32_t size;  // at most MAX_PRESET_NUM
    tOnvifPreset preset[MAX_PRESET_NUM];
} tOnvifPresetList;

// Preset tours as GetPresetTours read them and ModifyPresetTour sends one.
#define ONVIF_MAX_TOURS 16
#define ONVIF_MAX_TOUR_SPOTS 16

typedef struct tOnvifTourSpot {
    int32_t preset;  // preset number (the preset token read as a number)
    int32_t stayMs;  // stay time in milliseconds; 3000 when the device gave none
} tOnvifTourSpot;

typedef struct tOnvifTour {
    int32_t num;         // tour spots in use
    int32_t state;       // 0 idle, 1 touring, 2 paused, 3 other
    int32_t tour_token;  // the tour token read as a number
    tOnvifTourSpot spot[ONVIF_MAX_TOUR_SPOTS];
} tOnvifTour;

typedef struct tOnvifTourList {
    int32_t count;  // at most ONVIF_MAX_TOURS
    tOnvifTour preset_tour[ONVIF_MAX_TOURS];
} tOnvifTourList;

// Event codes of a notification.
enum eOnvifEventCode {
    ONVIF_EVENT_NONE = 0,
    ONVIF_EVENT_MOTION = 3,
    ONVIF_EVENT_PEOPLE = 8,
};

// One received notification: its code and the text of its UtcTime attribute.
typedef struct tOnvifEventResult {
    int32_t code;  // eOnvifEventCode
    char utcTime[64];
} tOnvifEventResult;

struct tIPCDevSession;
struct tIPCDevSetup;

// One logged-in ONVIF device. Made by onvif_dev_record_init and released by
// onvif_dev_record_free. The sessions and the timer belong to the device layer; the SOAP
// operations never touch them.
typedef struct tOnvifDev {
    int32_t chn;
    char ip[64];
    char devId[64];
    int32_t port;
    char user[64];
    char password[64];
    int32_t rtspOption;
    char streamUrl[2][ONVIF_STREAM_URL_LEN];
    struct tIPCDevSession *session[2];  // camera sessions of stream 0 and 1, null when none
    volatile int32_t linkCount;  // changed only with atomic add and subtract
    int32_t ended;  // set (atomically) by the layer's stop: never connected again
    tOnvifCapabilities *capa;
    int32_t profileNum;
    tOnvifProfile *profile_tn;
    char ptzPanTiltSpace[1024];
    char ptzZoomSpace[1024];
    tOnvifPresetList *preset;  // allocated with the record
    int32_t imgOptions[10];  // brightness, contrast, saturation, fixed, sharpness: max, min
    int32_t subscribed;
    char devInfo[256];
    void *renewTimer;
    int32_t useWsse;
    char *subscribeAddr;  // 256 bytes
    int32_t slowDevice;
    int32_t vendorType;  // eOnvifVendor
    int32_t sub576Width;
    int32_t sub640x480;
    int32_t main2kWidth, main2kHeight;
    int32_t main4mWidth, main4mHeight;
    int32_t main5mWidth, main5mHeight;
    // Guards profileNum and profile_tn: GetProfiles swaps in a new array while stream and
    // configuration calls on other threads read profiles.
    pthread_rwlock_t profileLock;
    // The device layer's: shared by everyone who uses the sessions, exclusive while a
    // login, reconnect or teardown puts them in place or takes them away.
    pthread_rwlock_t sessLock;
    // The device layer's: the login's or a reconnect's set-up of the sessions under way.
    struct tIPCDevSetup *setup;
} tOnvifDev;

// UTC time handed to SetSystemDateAndTime.
typedef struct tOnvifDateTime {
    int32_t year, month, day, hour, minute, second;
} tOnvifDateTime;

#ifdef __cplusplus
extern "C" {
#endif

// Fills a zeroed record with its starting values (capabilities record, preset list,
// subscription address buffer, sub576Width 720, useWsse 1 when user and password are both
// set) and makes its lock. Returns 0, or -1 when memory runs out (nothing left allocated).
int onvif_dev_record_init(tOnvifDev *dev);
// Releases what onvif_dev_record_init and the operations allocated (not the record).
void onvif_dev_record_free(tOnvifDev *dev);
// Drops the profile array (after a failed GetProfiles).
void onvif_dev_clear_profiles(tOnvifDev *dev);
// Copies profile `index` under the profile lock; 0, or -1 when there is no such profile.
int onvif_dev_profile_copy(tOnvifDev *dev, int index, tOnvifProfile *out);

#ifdef __cplusplus
}
#endif
