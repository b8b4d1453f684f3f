#include "ipc_dev_alarm.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include "debug_log.h"
#include "delivery_gate.h"
#include "lock_check.h"
#include "vs_scheduler.h"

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

// One alarm on its way to the callback. Copies: the camera's record may be gone by the time
// it is delivered.
struct Pending {
    bool fromCamera;  // false: a code of the cloud layer, delivered with null texts
    std::string deviceId, ip;
    int code;
};

// Alarms waiting for the delivery thread. A camera sends its alarm texts at will, and a
// handler may wait seconds in a device call (an NVR command up to 3 s): 1024 holds a burst
// from every camera of a large site meanwhile and stays near a quarter of a megabyte (keys
// and addresses are at most 63 characters). A flood beyond it is dropped, not kept.
constexpr size_t kQueueMax = 1024;

// The process-wide registration. The pair is read and written only together under the lock,
// and callbacks run on a copy outside it, so a clear never leaves a half-cleared pair and a
// callback may itself register or clear. A clear waits for the delivery that took the pair
// before it, so the application may free its user value once the clear returned.
struct AlarmMng {
    void *userdata;
    tAlarmCallback callback;
};

// Everything below is read and written under gAlarmLock.
std::mutex gAlarmLock;
std::condition_variable gAlarmIdle;
AlarmMng gAlarmMng = {nullptr, nullptr};
// Bumped by every clear: an alarm decoded before a clear is not queued after it, and a clear
// waits only for a delivery of the pair it cleared.
unsigned gGeneration = 0;
std::deque<Pending> gQueue;
// The delivery thread: made by the first alarm queued, ended by the SDK's shutdown.
vs_scheduler_t *gDeliverer = nullptr;
// A drain is queued on the delivery thread or runs there: the next alarm needs no other.
bool gDraining = false;
// A callback runs, with the pair of generation gDeliveringGen.
bool gDelivering = false;
unsigned gDeliveringGen = 0;
// Alarms dropped since the queue was last found full.
int gDropped = 0;
// The owner of every alarm delivery, for the waits of the SDK's threads on each other.
const void *const kAlarmDeliveries = &gAlarmMng;

std::atomic<void (*)(void)> gDecodedHook{nullptr};

// The registration's generation, or false when no callback is registered.
bool registered(unsigned *generation)
{
    std::lock_guard<std::mutex> lk(gAlarmLock);
    *generation = gGeneration;
    return gAlarmMng.callback != nullptr;
}

// Runs on the delivery thread: hands the queued alarms to the callback one by one, in the
// order they came, each through the SDK's gate, with no lock of ours held.
void drain(void *)
{
    for (;;) {
        vex::GatePass pass(vex::PassKind::Delivery);
        Pending alarm;
        AlarmMng reg;
        {
            std::lock_guard<std::mutex> lk(gAlarmLock);
            if (gQueue.empty()) {
                gDraining = false;
                return;
            }
            alarm = std::move(gQueue.front());
            gQueue.pop_front();
            reg = gAlarmMng;
            if (!pass || !reg.callback)
                continue;  // shut down or cleared: dropped
            gDelivering = true;
            gDeliveringGen = gGeneration;
        }
        vex::CallOut("the alarm callback", kAlarmDeliveries, reg.callback, alarm.fromCamera ? alarm.deviceId.c_str() : nullptr,
                     alarm.fromCamera ? alarm.ip.c_str() : nullptr, alarm.code, reg.userdata);
        std::lock_guard<std::mutex> lk(gAlarmLock);
        gDelivering = false;
        gAlarmIdle.notify_all();
    }
}

// Queues alarm for the delivery thread (made when none runs), unless the registration it was
// decoded for was cleared meanwhile. Never runs the callback: the thread that read the alarm
// goes back to its sessions at once.
void enqueue(Pending &&alarm, unsigned generation)
{
    // Refused once the SDK's shutdown closed the gate: no alarm is queued and no delivery
    // thread made until the next start, so the shutdown's end of the thread holds.
    vex::GatePass pass(vex::PassKind::Start);
    if (!pass)
        return;
    vs_scheduler_t *kick = nullptr;
    int droppedBefore = 0;
    bool full = false, noThread = false;
    {
        std::lock_guard<std::mutex> lk(gAlarmLock);
        if (!gAlarmMng.callback || gGeneration != generation)
            return;
        if (gQueue.size() >= kQueueMax) {
            full = gDropped++ == 0;
        } else {
            droppedBefore = gDropped;
            gDropped = 0;
            if (!gDeliverer)
                gDeliverer = vs_create_scheduler("alarmDeliver");
            noThread = !gDeliverer;
            if (gDeliverer) {
                gQueue.push_back(std::move(alarm));
                if (!gDraining) {
                    gDraining = true;
                    kick = gDeliverer;
                }
            }
        }
    }
    if (full)
        VS_LOG_ERR("alarm queue full (%zu waiting): alarm %d dropped\n", kQueueMax, alarm.code);
    if (droppedBefore > 0)
        VS_LOG_ERR("%d alarms dropped while the alarm queue was full\n", droppedBefore);
    if (noThread)
        VS_LOG_ERR("alarm delivery thread cannot be started: alarm %d dropped\n", alarm.code);
    // Outside the lock: the drain takes it. The thread outlives this call, as the shutdown
    // ends it only once the gate has no pass left.
    if (kick && vs_run_function(kick, drain, nullptr, 0) != 0) {
        std::lock_guard<std::mutex> lk(gAlarmLock);
        gDraining = false;
        gQueue.clear();
        VS_LOG_ERR("alarm delivery cannot be queued: alarms dropped\n");
    }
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
    // From inside the alarm callback, at any depth, the clear cannot wait for that callback.
    const bool waits = gDelivering && !vex::DeliveringFor(kAlarmDeliveries);
    vex::CrossWait crossing("Vex_ClearAlarmCallback", waits ? kAlarmDeliveries : nullptr);
    if (!crossing)
        return 0;
    gAlarmMng = {nullptr, nullptr};
    gQueue.clear();
    const unsigned cleared = gGeneration++;
    if (waits)
        gAlarmIdle.wait(lk, [cleared] { return !gDelivering || gDeliveringGen != cleared; });
    return 1;
}

int ipc_dev_alarm_on_frame(const char *deviceId, const char *ip, const char *frame)
{
    unsigned generation;
    if (!registered(&generation))
        return 1;
    int code = 0;
    if (_alarm_parse_type(frame, &code) == 0 && code > ALARM_TYPE_KVT_STREAMERR) {
        if (void (*hook)(void) = gDecodedHook.load())
            hook();
        enqueue({true, deviceId ? deviceId : "", ip ? ip : "", code}, generation);
    }
    return 1;
}

void ipc_dev_alarm_set_decoded_hook(void (*fn)(void)) { gDecodedHook.store(fn); }

int ipc_dev_alarm_raise(int code)
{
    unsigned generation;
    if (registered(&generation))
        enqueue({false, "", "", code}, generation);
    return 0;
}

void ipc_dev_alarm_end_deliveries(void)
{
    vs_scheduler_t *deliverer;
    int dropped;
    {
        std::lock_guard<std::mutex> lk(gAlarmLock);
        gQueue.clear();
        // Said now, and counted afresh from the next start on.
        dropped = gDropped;
        gDropped = 0;
        deliverer = gDeliverer;
        gDeliverer = nullptr;
    }
    if (dropped > 0)
        VS_LOG_ERR("%d alarms dropped while the alarm queue was full\n", dropped);
    if (!deliverer)
        return;
    // Joins the thread: a drain under way finds nothing more to deliver.
    if (vs_delete_scheduler(deliverer) == -1) {
        VS_LOG_ERR("alarm delivery thread left running\n");
        std::lock_guard<std::mutex> lk(gAlarmLock);
        gDeliverer = deliverer;
        return;
    }
    std::lock_guard<std::mutex> lk(gAlarmLock);
    gDraining = false;  // a drain queued but never run went with the thread
}
