#include "devicestore.h"

#include <QMap>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "appdevicesdk.h"
#include "appevents.h"
#include "devicesdk.h"
#include "vexlog.h"
#include "vs_scheduler.h"

namespace {

struct DeviceStore {
    QMap<QString, tVBatchInformation> devices;  // touched only on the scheduler's thread
    vs_scheduler_t *scheduler = nullptr;
    DeviceSdk *sdk = nullptr;
};

// The store's pointer with the callers using it. Destruction first closes the gate, then
// waits for the callers already through it, then stops the thread: a caller can never
// post to a scheduler being deleted, nor wait on one that will not answer.
std::mutex g_gateLock;
std::condition_variable g_gateIdle;
DeviceStore *g_store = nullptr;
int g_users = 0;

// A pass through the gate; holds no lock while the caller posts or waits, so that a task
// on the store's thread may call back into the store.
class StoreUse {
public:
    StoreUse() {
        std::lock_guard<std::mutex> hold(g_gateLock);
        store_ = g_store;
        if (store_ != nullptr)
            ++g_users;
    }
    ~StoreUse() {
        if (store_ == nullptr)
            return;
        std::lock_guard<std::mutex> hold(g_gateLock);
        if (--g_users == 0)
            g_gateIdle.notify_all();
    }
    StoreUse(const StoreUse &) = delete;
    StoreUse &operator=(const StoreUse &) = delete;

    DeviceStore *store() const { return store_; }

private:
    DeviceStore *store_;
};

void Announce(int event, const tVBatchInformation &record) {
    EmitAppEvent(event, &record, static_cast<int>(sizeof(tVBatchInformation)));
}

// ---- tasks, run on the store's thread ----

struct RecordTask {
    DeviceStore *store;
    std::unique_ptr<tVBatchInformation> record;
    void (*apply)(DeviceStore &, const tVBatchInformation &, const RecordTask &);
    eMissChange change = MISS_UNCHANGED;
    bool removeAtLimit = false;
};

void ApplyAdd(DeviceStore &store, const tVBatchInformation &r, const RecordTask &) {
    const auto found = store.devices.find(r.sDeviceID);
    if (found == store.devices.end()) {
        const auto added = store.devices.insert(r.sDeviceID, r);
        Announce(EVENT_DEVICE_ADD, *added);
        return;
    }
    // A device that is rebooting is not refreshed by search answers.
    if (found->nRebooting == 1)
        return;
    tVBatchInformation merged = *found;
    merged.Merge(r);
    *found = merged;
    Announce(EVENT_DEVICE_UPDATE, merged);
}

void ApplyUpdate(DeviceStore &store, const tVBatchInformation &u, const RecordTask &) {
    const auto found = store.devices.find(u.sDeviceID);
    if (found == store.devices.end())
        return;
    tVBatchInformation merged = *found;
    merged.Merge(u);
    *found = merged;
    Announce(EVENT_DEVICE_UPDATE, merged);
}

void ApplyRemove(DeviceStore &store, const tVBatchInformation &d, const RecordTask &) {
    const auto found = store.devices.find(d.sDeviceID);
    if (found == store.devices.end())
        return;
    // Subscribers still find the device in the store while they handle the event.
    const tVBatchInformation leaving = *found;
    Announce(EVENT_DEVICE_DEL, leaving);
    store.devices.remove(d.sDeviceID);
}

void ApplyCountMiss(DeviceStore &store, const tVBatchInformation &u, const RecordTask &task) {
    const auto found = store.devices.find(u.sDeviceID);
    if (found == store.devices.end())
        return;
    // The count as the merge leaves it, then changed.
    int counted = u.nOffLinNumber != -1 ? u.nOffLinNumber : found->nOffLinNumber;
    if (task.change == MISS_ANSWERED)
        counted = 0;
    else if (task.change == MISS_MISSED)
        counted = counted < 0 ? 1 : counted + 1;
    const bool removes = task.removeAtLimit && counted >= kDeviceMissLimit;
    // A beat answered by a camera already counted as answering changes nothing: nothing
    // is stored or copied and nobody is told, so a listed site's heartbeat costs the
    // tables and the GUI thread nothing.
    if (!removes && counted == found->nOffLinNumber && !found->Changes(u))
        return;
    tVBatchInformation merged = *found;
    merged.Merge(u);
    merged.nOffLinNumber = counted;
    if (removes) {
        *found = merged;
        Announce(EVENT_DEVICE_DEL, merged);
        store.devices.remove(u.sDeviceID);
        return;
    }
    *found = merged;
    Announce(EVENT_DEVICE_UPDATE, merged);
}

void RunRecordTask(void *user) {
    std::unique_ptr<RecordTask> task(static_cast<RecordTask *>(user));
    if (task->record->sDeviceID.isEmpty())
        return;
    task->apply(*task->store, *task->record, *task);
}

int PostRecord(tVBatchInformation *record, decltype(RecordTask::apply) apply, eMissChange change = MISS_UNCHANGED,
               bool removeAtLimit = false) {
    std::unique_ptr<tVBatchInformation> owned(record);
    StoreUse use;
    if (use.store() == nullptr || owned == nullptr)
        return -1;
    auto task = std::make_unique<RecordTask>(RecordTask{use.store(), std::move(owned), apply, change, removeAtLimit});
    if (vs_run_function(use.store()->scheduler, RunRecordTask, task.get(), 0) != 0)
        return -1;  // never queued: the task and its record die here
    task.release();
    return 0;
}

void RunClear(void *user) { static_cast<DeviceStore *>(user)->devices.clear(); }

struct QueryTask {
    DeviceStore *store;
    const tDeviceQuery *filter;
    tDeviceQueryResult *result;
};

bool Matches(const tDeviceQuery &f, const QString &id, const tVBatchInformation &d) {
    return (f.eDevicetype == -1 || f.eDevicetype == d.eDevicetype) &&
           (f.nLinkMode == -1 || f.nLinkMode == d.nLinkMode) && (f.sDeviceID.isEmpty() || f.sDeviceID == id) &&
           (f.sIP.isEmpty() || f.sIP == d.sIP);
}

void RunQuery(void *user) {
    const QueryTask &q = *static_cast<QueryTask *>(user);
    for (auto it = q.store->devices.cbegin(); it != q.store->devices.cend(); ++it) {
        ++q.result->nScanned;
        if (!Matches(*q.filter, it.key(), *it))
            continue;
        ++q.result->nMatched;
        // A plain copy: what merging the record into a new one gives, without visiting
        // every field twice (the heartbeat and the detail fetch copy the whole store).
        q.result->devices.append(*it);
        if (q.filter->nMaxCount > 0 && q.result->nMatched >= q.filter->nMaxCount)
            break;
    }
}

}  // namespace

int DeviceStore_Create(DeviceSdk *sdk) {
    std::lock_guard<std::mutex> hold(g_gateLock);
    if (g_store != nullptr || sdk == nullptr)
        return -1;
    auto store = std::make_unique<DeviceStore>();
    store->sdk = sdk;
    // A store over an SDK that did not start would only ever report devices as absent.
    if (sdk->Init() < 0) {
        VEX_LOG_ERR("DeviceStore_Create: the device SDK could not start\n");
        return -1;
    }
    store->scheduler = vs_create_scheduler("DateBase");
    if (store->scheduler == nullptr) {
        VEX_LOG_ERR("DeviceStore_Create: no scheduler\n");
        sdk->UnInit();
        return -1;
    }
    vs_dbg_on(store->scheduler);
    g_store = store.release();
    // The SDK the store started is the program's for as long as the store lives.
    SetAppDeviceSdk(sdk);
    return 0;
}

int DeviceStore_Destroy() {
    DeviceStore *store = nullptr;
    {
        std::unique_lock<std::mutex> hold(g_gateLock);
        store = g_store;
        // The store's own thread cannot wait for itself to end.
        if (store == nullptr || vs_scheduler_is_self(store->scheduler))
            return -1;
        g_store = nullptr;
        g_gateIdle.wait(hold, [] { return g_users == 0; });
    }
    // Tasks posted before the gate closed still run, in order, before the thread ends. Its
    // own thread was refused above: the store stays only when the stop found no room.
    if (vs_delete_scheduler(store->scheduler) == -1) {
        VEX_LOG_ERR("DeviceStore_Destroy: the store's thread did not end\n");
        std::lock_guard<std::mutex> hold(g_gateLock);
        g_store = store;
        return -1;
    }
    SetAppDeviceSdk(nullptr);
    store->sdk->UnInit();
    delete store;
    return 0;
}

int DeviceStore_Add(tVBatchInformation *record) { return PostRecord(record, ApplyAdd); }

int DeviceStore_Update(tVBatchInformation *record) { return PostRecord(record, ApplyUpdate); }

int DeviceStore_Remove(tVBatchInformation *record) { return PostRecord(record, ApplyRemove); }

int DeviceStore_CountMiss(tVBatchInformation *record, eMissChange change, bool removeAtLimit) {
    return PostRecord(record, ApplyCountMiss, change, removeAtLimit);
}

int DeviceStore_Clear() {
    StoreUse use;
    if (use.store() == nullptr)
        return -1;
    return vs_run_function(use.store()->scheduler, RunClear, use.store(), 0);
}

int DeviceStore_Query(const tDeviceQuery *filter, tDeviceQueryResult *result) {
    StoreUse use;
    if (use.store() == nullptr)
        return -1;
    if (filter == nullptr || result == nullptr)
        return 0;
    QueryTask task{use.store(), filter, result};
    return vs_run_function(use.store()->scheduler, RunQuery, &task, 1);
}
