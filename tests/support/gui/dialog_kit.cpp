/*
 * Builds and tears down the runtime that dialog tests work in, and reads back what a dialog left
 * behind. DialogRuntime creates the event bus, then the log recorder, then the device store, and
 * fills the store; its flags note which steps succeeded so that the destructor undoes just those.
 * The Stored functions query the store, and LogLineRecorder collects log lines from the bus under
 * its own lock.
 */
#include "dialog_kit.h"

#include "appdevicesdk.h"
#include "appevents.h"
#include "devicestore.h"
#include "screenshots.h"

namespace vs::test {

AppSdkScope::AppSdkScope(DeviceSdk *sdk) : previous_(AppDeviceSdk()) { SetAppDeviceSdk(sdk); }

AppSdkScope::~AppSdkScope() { SetAppDeviceSdk(previous_); }

LogLineRecorder::LogLineRecorder() {
    vs_event_subscribe_sync(g_pEventMng, EVENT_ADD_LOG, &LogLineRecorder::OnLine, this);
}

LogLineRecorder::~LogLineRecorder() {
    vs_event_unsubscribe(g_pEventMng, EVENT_ADD_LOG, &LogLineRecorder::OnLine, this);
}

void LogLineRecorder::OnLine(int, void *data, int len, void *user) {
    auto *self = static_cast<LogLineRecorder *>(user);
    // A null payload is kept as an empty line, so lines_ and lengths_ stay the same length and one
    // index in both belongs to one delivery.
    const QString line = data != nullptr ? *static_cast<const QString *>(data) : QString();
    std::lock_guard<std::mutex> hold(self->lock_);
    self->lines_ << line;
    self->lengths_ << len;
}

QStringList LogLineRecorder::lines() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lines_;
}

QStringList LogLineRecorder::linesOf(const QString &address) const {
    QStringList matching;
    for (const QString &line : lines()) {
        if (line.endsWith("(" + address + ")"))
            matching << line;
    }
    return matching;
}

QList<int> LogLineRecorder::lengths() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lengths_;
}

void LogLineRecorder::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    lines_.clear();
    lengths_.clear();
}

QList<tVBatchInformation> StoredRecordsOf(const QString &deviceId) {
    tDeviceQuery filter;
    filter.sDeviceID = deviceId;
    tDeviceQueryResult result;
    if (DeviceStore_Query(&filter, &result) != 0)
        return {};
    return result.devices;
}

tVBatchInformation StoredDevice(const QString &deviceId) {
    if (deviceId.isEmpty())
        return tVBatchInformation();  // an empty ID would match every record
    const QList<tVBatchInformation> found = StoredRecordsOf(deviceId);
    return found.isEmpty() ? tVBatchInformation() : found.first();
}

QString StoredStatus(const QString &deviceId) { return StoredDevice(deviceId).sStatus; }

DialogRuntime::DialogRuntime(DeviceSdk *sdk, const QList<tVBatchInformation> &devices) {
    ownsBus_ = CreateAppEventBus() == 0;
    if (!ownsBus_)
        return;
    // The recorder subscribes before the store exists, so lines raised while the store starts or
    // fills are recorded too.
    log_ = std::make_unique<LogLineRecorder>();
    ownsStore_ = DeviceStore_Create(sdk) == 0;
    if (!ownsStore_)
        return;
    for (const tVBatchInformation &device : devices)
        DeviceStore_Add(new tVBatchInformation(device));
    // The query runs after the additions, so the devices are stored once it returns.
    tDeviceQuery all;
    tDeviceQueryResult stored;
    // ok_ needs an exact match of the counts: three devices given and two stored leave it false.
    ok_ = DeviceStore_Query(&all, &stored) == 0 && stored.devices.size() == devices.size();
}

DialogRuntime::~DialogRuntime() {
    if (ownsStore_)
        DeviceStore_Destroy();
    // The recorder unsubscribes through g_pEventMng, so it must go before the bus is deleted.
    // After a failed store creation the store step is skipped, but this one still runs.
    log_.reset();
    if (ownsBus_)
        DeleteAppEventBus();
}

tVBatchInformation DeviceRecord(const QString &id, const QString &ip, int kind) {
    tVBatchInformation device;
    device.nLinkMode = 0;
    device.eDevicetype = kind;
    device.sDeviceID = id;
    device.sIP = ip;
    return device;
}

QImage SaveDialogScreenshot(QWidget *dialog, const QString &name) { return SaveScreenshot(dialog, "p3", name); }

// Stops at the first difference, so a wrong band hides what the client area shows.
QString FrameMismatch(const QImage &image) {
    const QString band = PixelMismatch(image, QPoint(5, 5), QColor(54, 171, 76));
    if (!band.isEmpty())
        return "green band: " + band;
    const QString client = PixelMismatch(image, QPoint(20, 40), QColor(255, 250, 250));
    return client.isEmpty() ? QString() : "client area: " + client;
}

}  // namespace vs::test
