#include "ipc_dev_alarm.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

#include "debug_log.h"
#include "delivery_gate.h"
#include "lock_check.h"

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
// callback may itself register or clear. A clear waits for the deliveries that took the pair
// before it, so the application may free its user value once the clear returned.
struct AlarmMng {
    void *userdata;
    tAlarmCallback callback;
};

std::mutex gAlarmLock;
std::condition_variable gAlarmIdle;
AlarmMng gAlarmMng = {nullptr, nullptr};
// Bumped by every clear. Deliveries are counted by the parity of the generation they took the
// pair in, so a clear waits only for those before it, never for later ones.
unsigned gGeneration = 0;
int gRunning[2] = {0, 0};
// Deliveries on this thread: a clear from inside a callback cannot wait for its own caller.
thread_local int tDelivering = 0;

// Calls call(registration) when a callback is registered, counted as running meanwhile.
// Through the SDK's gate: no alarm reaches the caller once the SDK is shut down.
template <typename Call>
void deliver(Call &&call)
{
    vex::GatePass pass(vex::PassKind::Delivery);
    if (!pass)
        return;
    AlarmMng reg;
    unsigned gen;
    {
        std::lock_guard<std::mutex> lk(gAlarmLock);
        reg = gAlarmMng;
        if (!reg.callback)
            return;
        gen = gGeneration;
        gRunning[gen & 1]++;
    }
    tDelivering++;
    call(reg);
    tDelivering--;
    std::lock_guard<std::mutex> lk(gAlarmLock);
    if (--gRunning[gen & 1] == 0)
        gAlarmIdle.notify_all();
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
        VS_LOG_UI_TRACE("gAlarmMng.userdata != NULL");
        return 1;
    }
    gAlarmMng = {user, cb};
    return 1;
}

int ipc_dev_alarm_clear(void)
{
    std::unique_lock<std::mutex> lk(gAlarmLock);
    gAlarmMng = {nullptr, nullptr};
    unsigned gen = gGeneration++;
    if (tDelivering == 0)
        gAlarmIdle.wait(lk, [gen] { return gRunning[gen & 1] == 0; });
    return 1;
}

int ipc_dev_alarm_on_frame(const char *deviceId, const char *ip, const char *frame)
{
    deliver([&](const AlarmMng &reg) {
        int code = 0;
        if (_alarm_parse_type(frame, &code) == 0 && code > ALARM_TYPE_KVT_STREAMERR)
            vex::CallOut("the alarm callback", reg.callback, deviceId, ip, code, reg.userdata);
    });
    return 1;
}

int ipc_dev_alarm_raise(int code)
{
    deliver([code](const AlarmMng &reg) { vex::CallOut("the alarm callback", reg.callback, nullptr, nullptr, code, reg.userdata); });
    return 0;
}
