// Cameras report alarms and stream states as short text frames inside their streams
// ("TYPE=MOTIONDETECT", "TYPE=KVT_STREAMERR;DEV_ERR=3;STREAM_STATE=0;"). This module turns
// such a text into an alarm code and keeps the one process-wide alarm registration through
// which camera alarms (and the cloud layer's own codes) reach the application, on a thread
// of their own: the thread that read an alarm never runs the application's callback.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Alarm codes. 3, 17 and 24 are never produced.
typedef enum eAlarmType {
    ALARM_TYPE_KVT_PLAYING = 0,  // stream playing (stream state, not an alarm)
    ALARM_TYPE_KVT_STREAMERR = 1,  // stream error (stream state, not an alarm)
    ALARM_TYPE_VIDEOLOSS = 2,
    ALARM_TYPE_MOTIONDETECT = 4,
    ALARM_TYPE_ALARMIN = 5,
    ALARM_TYPE_VIDEOSHIELD = 6,
    ALARM_TYPE_CABDIS = 7,
    ALARM_TYPE_IPCONFLICT = 8,
    ALARM_TYPE_DISKFULL = 9,
    ALARM_TYPE_DISKERR = 10,
    ALARM_TYPE_VGLINEDETECT = 11,
    ALARM_TYPE_VGRECTDETECT = 12,
    ALARM_TYPE_HUMANDETECT = 13,
    ALARM_TYPE_FACEDEDETECT = 14,
    ALARM_TYPE_PLATEDEDETECT = 15,
    ALARM_TYPE_PLATEDETECT = 16,
    ALARM_TYPE_EBIKEDETECT = 18,
    ALARM_TYPE_THROWDETECT = 19,
    ALARM_TYPE_CIGARETTEDETECT = 20,
    ALARM_TYPE_PASSENGERDETECT = 21,
    ALARM_TYPE_FALLDETECT = 22,
    ALARM_TYPE_FACERECOGDETECT = 23,
    ALARM_TYPE_CLOUD_AUTH = 25,  // raised by the cloud layer: authentication or device-list failure
} eAlarmType;

// deviceId: the camera's device key; ip: its address; both null for a code the cloud layer
// raises. Runs on the alarm delivery thread ("alarmDeliver"), one alarm at a time in the order
// they came, so it may wait for any device's answer: no session waits for it meanwhile.
typedef void (*tAlarmCallback)(const char *deviceId, const char *ip, int alarmCode, void *user);

// The text frame's code: 0 with *code set, or -1 (logged, *code untouched) when the frame
// names no known type. Each type text is looked for anywhere in the frame, in code order, so
// a frame naming two types gets the earlier one and the fields around it are ignored.
int _alarm_parse_type(const char *frame, int *code);

// Stores the callback and its user value; returns 1. While one is registered a second
// registration is logged and ignored (the first stays).
int ipc_dev_alarm_register(tAlarmCallback cb, void *user);
// Clears callback and user value together and drops the alarms not delivered yet; returns 1.
// After the return no alarm call with the cleared pair runs or starts, so its user value may
// be freed (a clear made from inside the alarm callback does not wait for itself).
int ipc_dev_alarm_clear(void);
// A camera stream's text frame (zero-terminated): alarm codes above 1 are queued for the
// callback with copies of the camera's key and address, and the call returns. Without a
// callback the frame is not even decoded. Up to 1024 alarms wait; beyond that they are
// dropped, logged once per overflow ("alarm queue full ...") and counted when there is room
// again. Returns 1.
int ipc_dev_alarm_on_frame(const char *deviceId, const char *ip, const char *frame);
// A code without a camera (the cloud layer's): queued as above, delivered with null texts.
// Returns 0.
int ipc_dev_alarm_raise(int code);
// The SDK's shutdown, once its gate is closed (no alarm is queued and no callback runs any
// more): drops what waits and ends the delivery thread. The next alarm queued after a new
// start makes it again. Not from the alarm callback (the shutdown is refused there).
void ipc_dev_alarm_end_deliveries(void);
// Tests: fn (null for none) runs on the reading thread once a frame was decoded for the
// registration of that moment, before its alarm is queued.
void ipc_dev_alarm_set_decoded_hook(void (*fn)(void));

#ifdef __cplusplus
}
#endif
