// Pushes one firmware file to every device the user checked and shows how many are still
// being upgraded. Each device is logged in and handed to the device SDK's firmware push on
// the dialog's own "DeviceUpdate" scheduler; the pushes run on the SDK's threads, whose
// callbacks only queue their outcome back to "DeviceUpdate". Each device's outcome goes to
// its status through the device store. The dialog closes itself 200 ms after the last
// device has finished; Esc, the close button or a close from the window system ask first
// and then stop every push. Its opener deletes it once exec() has returned.
//
// Threads: the GUI thread owns the form, the close timer and the stop. "DeviceUpdate" owns
// the entry list and the count while the scheduler lives; it never waits for the GUI
// thread (the count and the close travel as plain queued signals), so a stop that joins it
// cannot deadlock. Once the stop has begun no callback queues anything, and every push is
// freed before the dialog goes, so no callback ever reaches a destroyed dialog.
#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <mutex>

#include "devicerecord.h"
#include "devicesdk.h"
#include "qmovedialog.h"
#include "vs_scheduler.h"

class QCloseEvent;
class QTimer;

namespace Ui {
class QVexBatchUpdateDialog;
}

// One device whose push is running: from its start until its first end is handled.
struct tUpdateDeviceInfo {
    SdkUpdate *task = nullptr;
    SdkDevice *device = nullptr;
    QString id;
    int kind = -1;
};

class QVexBatchUpdateDialog : public QMoveDialog {
    Q_OBJECT

public:
    QVexBatchUpdateDialog(QList<tVBatchInformation> devices, QString user, QString password, QString firmwareFile,
                          QWidget *parent = nullptr);
    // Stops whatever still runs (a dialog deleted without a stop, by its parent say) before
    // the members the callbacks use go away.
    ~QVexBatchUpdateDialog() override;

signals:
    // From "DeviceUpdate", queued to the GUI thread: devices not yet finished, and the end
    // of the last one.
    void SetCurrentUpdateNumber(int number);
    void VCloseUpdate();

public slots:
    // Asks the user first; a confirmed cancel stops every push and closes.
    void OnButtonClose() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    struct tUpdateTaskParam;
    struct tUpdateResultParam;

    // GUI thread.
    void StartUpdate(const QList<tVBatchInformation> &devices);
    void InitConnect();
    void ShowUpdateNumber(int number);
    void StartCloseTimer();
    void FailWithoutScheduler(const QList<tVBatchInformation> &devices);
    void StopAndClose();
    void StopAllUpdates();
    // Frees the push and logs the device out (any thread; the stop frees several at once).
    void FreeEntry(const tUpdateDeviceInfo &entry);

    // "DeviceUpdate".
    static void RunUpdateTask(void *param);
    static void OnUpdateSucceeded(void *param);
    static void OnUpdateFailed(void *param);
    void StartDevice(const tVBatchInformation &record);
    void EndPush(SdkUpdate *task, int error);
    void CountFinished(const QString &deviceId, bool succeeded, int error);
    static void ReportOutcome(const QString &deviceId, bool succeeded, int error);
    SdkDevice *LoginDevice(const tVBatchInformation &record);
    void LogoutDevice(SdkDevice *device);

    // The SDK's push threads.
    static void UpdateProgressCB(void *user, void *task, int percent);
    static void UpdateErrorCB(void *user, void *task, int code);
    void PostResult(void *task, int error);

    Ui::QVexBatchUpdateDialog *ui;
    QTimer *m_pTimer = nullptr;
    tUpdateCallback m_callback{};
    vs_scheduler_t *m_pScheduler = nullptr;
    QList<tUpdateDeviceInfo> m_listUpdate;
    QString m_sUser;
    QString m_sPassword;
    QString m_sFirmwareFile;
    DeviceSdk *m_pSdk;
    int m_nRemaining = 0;  // devices not yet finished; "DeviceUpdate"

    // Set under m_postLock when the stop begins; a callback that sees it queues nothing.
    std::mutex m_postLock;
    std::atomic<bool> m_bClosing{false};

    bool m_bStopped = false;  // GUI thread: the stop has run (it runs once)
    bool m_bAsking = false;   // GUI thread: the cancel question is open
};
