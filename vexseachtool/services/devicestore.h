// The device store: one record per device ID, kept on the store's own scheduler thread
// ("DateBase"), the only way into it being the functions below, from any thread. It
// announces on the event bus every device that enters (EVENT_DEVICE_ADD), changes
// (EVENT_DEVICE_UPDATE) or is about to leave (EVENT_DEVICE_DEL), with a pointer to the
// record and sizeof(tVBatchInformation). Those events are raised on the store's thread;
// a synchronous subscriber that calls back into the store runs its call at once.
//
// Ownership: a record handed to Add, Update, Remove or CountMiss is a heap object that
// belongs to the store from the call on, also when the call fails (it is destroyed then).
//
// Creating the store starts the device SDK and destroying it stops the SDK, so the store's
// life brackets the SDK's; meanwhile that SDK is the program's (AppDeviceSdk).
#pragma once

#include <QList>
#include <QString>

#include "devicerecord.h"

class DeviceSdk;

// The filter of a query: each set field must equal the stored value.
struct tDeviceQuery {
    int nLinkMode = -1;    // -1 any
    int eDevicetype = -1;  // -1 any
    QString sIP;           // "" any
    QString sDeviceID;     // "" any
    int nMaxCount = 0;     // stop after this many matches; 0 no limit
};

// What a query found. The counters are added to: pass a fresh result.
struct tDeviceQueryResult {
    int nMatched = 0;
    int nScanned = 0;                   // entries visited, in ascending ID order
    QList<tVBatchInformation> devices;  // copies of the matches, in ascending ID order
};

// How one beat or search changes a device's count of missed answers (nOffLinNumber).
enum eMissChange {
    MISS_UNCHANGED = 0,
    MISS_ANSWERED = 1,  // back to 0
    MISS_MISSED = 2,    // one more (a negative count becomes 1)
};

// The third consecutive miss removes a device.
constexpr int kDeviceMissLimit = 3;

// 0; -1 when a store exists already, the SDK cannot start, or the store cannot be made
// (the SDK is stopped again then). sdk must outlive the store.
int DeviceStore_Create(DeviceSdk *sdk);
// Refuses every later call (-1), runs the tasks already posted, stops the store's thread
// and the SDK. 0; -1 when there is no store.
int DeviceStore_Destroy();

// Each posts one task and returns 0, or -1 (record destroyed) when there is no store or
// it is being destroyed. Tasks run one at a time in posting order.
// Add: a search answer; inserted when its ID is new, else merged unless the stored device
// is rebooting.
int DeviceStore_Add(tVBatchInformation *record);
// Update: merges an update record into the stored device of its ID; never creates one.
int DeviceStore_Update(tVBatchInformation *record);
// Remove: the device of the record's ID leaves (after EVENT_DEVICE_DEL).
int DeviceStore_Remove(tVBatchInformation *record);
// Clear: empties the store without events.
int DeviceStore_Clear();
// CountMiss: one read-modify-write of the stored device of the record's ID: merges the
// record, applies change to the count as it is stored at that moment, then removes the
// device when removeAtLimit and the count has reached kDeviceMissLimit, else raises
// EVENT_DEVICE_UPDATE when the stored device changed (nothing when it did not). An answer
// stored in between is never overwritten.
int DeviceStore_CountMiss(tVBatchInformation *record, eMissChange change, bool removeAtLimit);

// Runs the query on the store's thread after every task posted before it, and waits for
// it. 0; -1 for null arguments, without a store, or once destruction has begun.
int DeviceStore_Query(const tDeviceQuery *filter, tDeviceQueryResult *result);
