// The kit of the settings dialogs' tests: the runtime a dialog works in (the event bus, the
// device store over a given SDK, that SDK as the program's), readers of what a dialog
// reported (a device's stored record and status, the operation log lines), and the
// dialogs' screenshots with the frame's pixel checks. Every GUI test program of the kit
// runs under the harness's watchdog (vs_gui_test: QTEST_FUNCTION_TIMEOUT and a CTest
// time-out).
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

#include "devicerecord.h"

class DeviceSdk;
class QWidget;

namespace vs::test {

// Makes sdk the program's SDK while it lives; the one before comes back afterwards.
class AppSdkScope {
public:
    explicit AppSdkScope(DeviceSdk *sdk);
    ~AppSdkScope();
    AppSdkScope(const AppSdkScope &) = delete;
    AppSdkScope &operator=(const AppSdkScope &) = delete;

private:
    DeviceSdk *previous_;
};

// Records the operation log lines raised as EVENT_ADD_LOG, in order, without taking them
// from their subscriber. Subscribe it before a subscriber that takes (and frees) the line,
// such as the main window. Thread-safe.
class LogLineRecorder {
public:
    LogLineRecorder();  // g_pEventMng must exist
    ~LogLineRecorder();
    LogLineRecorder(const LogLineRecorder &) = delete;
    LogLineRecorder &operator=(const LogLineRecorder &) = delete;

    QStringList lines() const;
    // The lines that end in "(address)": the log rows of one device.
    QStringList linesOf(const QString &address) const;
    // The payload lengths the lines were raised with.
    QList<int> lengths() const;
    void clear();

private:
    static void OnLine(int event, void *data, int len, void *user);

    mutable std::mutex lock_;
    QStringList lines_;
    QList<int> lengths_;
};

// Every record the store holds under the ID (more than one would be a duplicate), after
// every store task posted before the call has run.
QList<tVBatchInformation> StoredRecordsOf(const QString &deviceId);
// The stored record of a device, likewise; a record with an empty ID when the store does
// not hold it.
tVBatchInformation StoredDevice(const QString &deviceId);
// Its status column text.
QString StoredStatus(const QString &deviceId);

// The runtime of a dialog or of the main window: the event bus, the device store over sdk
// holding devices (the store makes sdk the program's SDK, as at start-up), and a log
// recorder. Torn down in the reverse order.
class DialogRuntime {
public:
    DialogRuntime(DeviceSdk *sdk, const QList<tVBatchInformation> &devices);
    ~DialogRuntime();
    DialogRuntime(const DialogRuntime &) = delete;
    DialogRuntime &operator=(const DialogRuntime &) = delete;

    // False when the bus or the store could not be made.
    bool ok() const { return ok_; }
    LogLineRecorder &log() { return *log_; }

private:
    bool ok_ = false;
    bool ownsBus_ = false;
    bool ownsStore_ = false;
    std::unique_ptr<LogLineRecorder> log_;
};

// A device record as the store holds it after a search: ID, address and kind (0 and 4
// cameras, 2 NVR, 3 ONVIF device), on the LAN.
tVBatchInformation DeviceRecord(const QString &id, const QString &ip, int kind);

// SaveScreenshot of a dialog (what the screen shows, its layout checked) as
// <build>/screenshots/p3/<name>.png.
QImage SaveDialogScreenshot(QWidget *dialog, const QString &name);
// "" when image shows the standard frame: the green band at (5, 5) and the near-white client
// at (20, 40); else what differs, for QVERIFY2.
QString FrameMismatch(const QImage &image);

}  // namespace vs::test
