// Stand-ins for the main window's side of the program's bus: a recorder of what the device
// store announces, and an answer to the credentials request.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "devicerecord.h"
#include "event_limit.h"

namespace vs::test {

struct DeviceEvent {
    int event = -1;
    tVBatchInformation record;
    int length = 0;
    std::thread::id thread;
};

// A synchronous subscriber of the record events (device added, removed, updated), keeping
// for each delivery the event, a copy of the record, the payload length and the thread it
// ran on. Thread-safe; tests wait on it instead of sleeping.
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
    bool waitFor(const std::function<bool(const std::vector<DeviceEvent> &)> &pred,
                 int timeoutMs = kEventLimitMs) const;
    bool waitCount(size_t n, int timeoutMs = kEventLimitMs) const;

private:
    static void OnEvent(int event, void *data, int len, void *user);

    std::function<void(const DeviceEvent &)> onEvent_;
    mutable std::mutex lock_;
    mutable std::condition_variable changed_;
    std::vector<DeviceEvent> events_;
};

// Answers EVENT_GET_PASSWORD with "user,password" from the text it holds, without waiting
// for any other thread, as the main window must.
class CredentialsAnswer {
public:
    explicit CredentialsAnswer(const QString &text = "admin,123456");
    ~CredentialsAnswer();
    CredentialsAnswer(const CredentialsAnswer &) = delete;
    CredentialsAnswer &operator=(const CredentialsAnswer &) = delete;

    void Set(const QString &text);

private:
    static void Answer(int event, void *data, int len, void *user);

    std::mutex lock_;
    QString text_;
};

}  // namespace vs::test
