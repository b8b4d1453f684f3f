/*
 * Subscribes static functions to the program's event bus with the object as user pointer, so that
 * tests can watch device events and supply credentials. Each delivery runs OnEvent, which copies
 * the payload into a DeviceEvent, appends it under lock_ and wakes waiters on changed_; readers
 * take copies under the same lock. CredentialsAnswer writes its text straight into the QString
 * that the request passes. Both classes need g_pEventMng from construction to destruction.
 */
#include "device_events.h"

#include <chrono>

#include "appevents.h"

namespace vs::test {

namespace {
constexpr int kRecordEvents[] = {EVENT_DEVICE_ADD, EVENT_DEVICE_DEL, EVENT_DEVICE_UPDATE};
}

DeviceEventRecorder::DeviceEventRecorder(std::function<void(const DeviceEvent &)> onEvent)
    : onEvent_(std::move(onEvent)) {
    for (int event : kRecordEvents)
        vs_event_subscribe_sync(g_pEventMng, event, &DeviceEventRecorder::OnEvent, this);
}

DeviceEventRecorder::~DeviceEventRecorder() {
    for (int event : kRecordEvents)
        vs_event_unsubscribe(g_pEventMng, event, &DeviceEventRecorder::OnEvent, this);
}

void DeviceEventRecorder::OnEvent(int event, void *data, int len, void *user) {
    auto *self = static_cast<DeviceEventRecorder *>(user);
    DeviceEvent seen;
    seen.event = event;
    if (data != nullptr)
        seen.record = *static_cast<const tVBatchInformation *>(data);
    seen.length = len;
    seen.thread = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> hold(self->lock_);
        self->events_.push_back(seen);
    }
    self->changed_.notify_all();
    // The lock is released before onEvent_ runs, so the callback may call events() or count()
    // without deadlocking on lock_.
    if (self->onEvent_)
        self->onEvent_(seen);
}

std::vector<DeviceEvent> DeviceEventRecorder::events() const {
    std::lock_guard<std::mutex> hold(lock_);
    return events_;
}

std::vector<DeviceEvent> DeviceEventRecorder::events(int event, const QString &deviceId) const {
    std::vector<DeviceEvent> matching;
    // Filters a snapshot, so lock_ is not held while the IDs are compared.
    for (const DeviceEvent &e : events()) {
        if (e.event == event && (deviceId.isEmpty() || e.record.sDeviceID == deviceId))
            matching.push_back(e);
    }
    return matching;
}

size_t DeviceEventRecorder::count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return events_.size();
}

void DeviceEventRecorder::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    events_.clear();
}

bool DeviceEventRecorder::waitFor(const std::function<bool(const std::vector<DeviceEvent> &)> &pred,
                                  int timeoutMs) const {
    std::unique_lock<std::mutex> hold(lock_);
    // pred runs with lock_ held and must use the vector it is given: calling events() or count()
    // from it would lock the mutex twice. It is also checked once before waiting, so events
    // already recorded count.
    return changed_.wait_for(hold, std::chrono::milliseconds(timeoutMs), [&] { return pred(events_); });
}

bool DeviceEventRecorder::waitCount(size_t n, int timeoutMs) const {
    return waitFor([n](const std::vector<DeviceEvent> &events) { return events.size() >= n; }, timeoutMs);
}

CredentialsAnswer::CredentialsAnswer(const QString &text) : text_(text) {
    vs_event_subscribe_sync(g_pEventMng, EVENT_GET_PASSWORD, &CredentialsAnswer::Answer, this);
}

CredentialsAnswer::~CredentialsAnswer() {
    vs_event_unsubscribe(g_pEventMng, EVENT_GET_PASSWORD, &CredentialsAnswer::Answer, this);
}

void CredentialsAnswer::Set(const QString &text) {
    std::lock_guard<std::mutex> hold(lock_);
    text_ = text;
}

void CredentialsAnswer::Answer(int, void *data, int, void *user) {
    auto *self = static_cast<CredentialsAnswer *>(user);
    if (data == nullptr)
        return;
    std::lock_guard<std::mutex> hold(self->lock_);
    *static_cast<QString *>(data) = self->text_;
}

}  // namespace vs::test
