#include "ipc_dev_alarm.h"

#include <cstring>
#include <mutex>

#include "debug_log.h"

namespace {

struct AlarmText {
    const char *text;
    int code;
};

// Searched in this order: the first text found gives the code, so "TYPE=PLATEDEDETECT" is
// recognised before "TYPE=PLATEDETECT" (which is not a substring of it anyway) and the stream
// states come before every alarm.
const AlarmText kAlarmTexts[] = {
    {"TYPE=KVT_PLAYING", ALARM_TYPE_KVT_PLAYING},
    {"TYPE=KVT_STREAMERR", ALARM_TYPE_KVT_STREAMERR},
    {"TYPE=VIDEOLOSS", ALARM_TYPE_VIDEOLOSS},
    {"TYPE=MOTIONDETECT", ALARM_TYPE_MOTIONDETECT},
    {"TYPE=ALARMIN", ALARM_TYPE_ALARMIN},
    {"TYPE=VIDEOSHIELD", ALARM_TYPE_VIDEOSHIELD},
    {"TYPE=CABDIS", ALARM_TYPE_CABDIS},
    {"TYPE=IPCONFLICT", ALARM_TYPE_IPCONFLICT},
    {"TYPE=DISKFULL", ALARM_TYPE_DISKFULL},
    {"TYPE=DISKERR", ALARM_TYPE_DISKERR},
    {"TYPE=VGLINEDETECT", ALARM_TYPE_VGLINEDETECT},
    {"TYPE=VGRECTDETECT", ALARM_TYPE_VGRECTDETECT},
    {"TYPE=HUMANDETECT", ALARM_TYPE_HUMANDETECT},
    {"TYPE=FACEDEDETECT", ALARM_TYPE_FACEDEDETECT},
    {"TYPE=PLATEDEDETECT", ALARM_TYPE_PLATEDEDETECT},
    {"TYPE=PLATEDETECT", ALARM_TYPE_PLATEDETECT},
    {"TYPE=EBIKEDETECT", ALARM_TYPE_EBIKEDETECT},
    {"TYPE=THROWDETECT", ALARM_TYPE_THROWDETECT},
    {"TYPE=CIGARETTEDETECT", ALARM_TYPE_CIGARETTEDETECT},
    {"TYPE=PASSENGERDETECT", ALARM_TYPE_PASSENGERDETECT},
    {"TYPE=FALLDETECT", ALARM_TYPE_FALLDETECT},
    {"TYPE=FACERECOGDETECT", ALARM_TYPE_FACERECOGDETECT},
};

// The process-wide registration. The pair is read and written only together under the lock,
// and callbacks run on a copy outside it, so a clear never leaves a half-cleared pair and a
// callback may itself register or clear.
struct AlarmMng {
    void *userdata;
    tAlarmCallback callback;
};

std::mutex gAlarmLock;
AlarmMng gAlarmMng = {nullptr, nullptr};

AlarmMng current_registration()
{
    std::lock_guard<std::mutex> lk(gAlarmLock);
    return gAlarmMng;
}

}  // namespace

int _alarm_parse_type(const char *frame, int *code)
{
    if (frame && code) {
        for (const AlarmText &t : kAlarmTexts) {
            if (strstr(frame, t.text)) {
                *code = t.code;
                return 0;
            }
        }
    }
    VS_LOG_ERR("_alarm_parse_type error! frame:%s\n", frame ? frame : "(null)");
    return -1;
}

int ipc_dev_alarm_register(tAlarmCallback cb, void *user)
{
    std::lock_guard<std::mutex> lk(gAlarmLock);
    if (gAlarmMng.callback) {
        VS_LOG(DEBUG_LOG_UI_TRACE, "gAlarmMng.userdata != NULL");
        return 1;
    }
    gAlarmMng = {user, cb};
    return 1;
}

int ipc_dev_alarm_clear(void)
{
    std::lock_guard<std::mutex> lk(gAlarmLock);
    gAlarmMng = {nullptr, nullptr};
    return 1;
}

int ipc_dev_alarm_on_frame(const char *deviceId, const char *ip, const char *frame)
{
    AlarmMng reg = current_registration();
    if (!reg.callback)
        return 1;
    int code = 0;
    if (_alarm_parse_type(frame, &code) == 0 && code > ALARM_TYPE_KVT_STREAMERR)
        reg.callback(deviceId, ip, code, reg.userdata);
    return 1;
}

int ipc_dev_alarm_raise(int code)
{
    AlarmMng reg = current_registration();
    if (reg.callback)
        reg.callback(nullptr, nullptr, code, reg.userdata);
    return 0;
}
