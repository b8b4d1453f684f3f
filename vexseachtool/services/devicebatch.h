// Runs the window's reboots, factory resets and time synchronisations on a thread of
// their own ("DeviceBatch"), in the order they were asked for, so that a batch of devices
// that do not answer (about 400 ms each) never freezes the window. The devices report
// their outcomes through the device store and the log as each is done.
#pragma once

#include <QList>

#include <atomic>
#include <memory>

#include "devicecommands.h"

struct vs_scheduler_s;
typedef struct vs_scheduler_s vs_scheduler_t;

class DeviceBatch {
public:
    // sdk must outlive the batch, or Stop() must be called before it goes.
    explicit DeviceBatch(DeviceSdk *sdk);
    ~DeviceBatch();
    DeviceBatch(const DeviceBatch &) = delete;
    DeviceBatch &operator=(const DeviceBatch &) = delete;

    // Queues the command and returns at once; false when stopped (nothing queued).
    bool Post(eDeviceCommand command, const QList<tVBatchInformation> &devices,
              const tDeviceCredentials &credentials, tLocalClock clock);
    // Waits until everything queued before the call has run. Never from the batch's thread.
    void Wait();
    // Leaves the devices not reached yet, waits for the one in progress and ends the
    // thread. Afterwards nothing is run and nothing touches the SDK. A second call does
    // nothing.
    void Stop();

private:
    DeviceSdk *sdk_;
    std::atomic<bool> stop_{false};
    vs_scheduler_t *scheduler_;
};
