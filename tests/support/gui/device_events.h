// Records what the device store announces: a synchronous subscriber of the record events
// (device added, removed, updated) on the program's bus, keeping for each delivery the
// event, a copy of the record, the payload length and the thread it ran on. Thread-safe;
// tests wait on it instead of sleeping.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "devicerecord.h"

namespace vs::test {

struct DeviceEvent {
    int event = -1;
    tVBatchInformation record;
    int length = 0;
    std::thread::id thread;
};

class DeviceEventRecorder {
public:
    // Subscribes to g_pEventMng, which must exist. onEvent, when set, also runs inside each
    // delivery (on the store's thread), after the event was recorded.
    explicit DeviceEventRecorder(std::function<void(const DeviceEvent &)> onEvent = {});
    ~DeviceEventRecorder();
    DeviceEventRecorder(const DeviceEventRecorder &) = delete;
    DeviceEventRecorder &operator=(const DeviceEventRecorder &) = delete;

    std::vector<DeviceEvent> events() const;
    // Events of one kind for one device ID ("" any device), in order.
    std::vector<DeviceEvent> events(int event, const QString &deviceId = QString()) const;
    size_t count() const;
    void clear();
    // Waits until pred holds for the recorded events; false after timeoutMs (a watchdog
    // for a hang, not a measure of speed).
    bool waitFor(const std::function<bool(const std::vector<DeviceEvent> &)> &pred, int timeoutMs = 20000) const;
    bool waitCount(size_t n, int timeoutMs = 20000) const;

private:
    static void OnEvent(int event, void *data, int len, void *user);

    std::function<void(const DeviceEvent &)> onEvent_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<DeviceEvent> events_;
};

}  // namespace vs::test
