#include "qvexbatchupdatedialog.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTimer>

#include <cstring>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "appdevicesdk.h"
#include "dialogframe.h"
#include "devicestore.h"
#include "qaffirmdialog.h"
#include "qsettingmanage.h"
#include "ui_qvexbatchupdatedialog.h"
#include "utf8text.h"
#include "vexlog.h"

namespace {

const int kCloseDelayMs = 200;
// A lost connection as some pushes report it apart from a failed send; shown alike.
const int kUpdateErrorConnectionLost = 4;

// The device SDK pushes firmware to LAN cameras (both product families) and NVRs only; any
// other record would wait for callbacks that never come.
bool HasFirmwarePush(const tVBatchInformation &record) {
    return record.nLinkMode == LINK_MODE_LAN &&
           (record.eDevicetype == DEV_TYPE_IPC || record.eDevicetype == DEV_TYPE_IPC_ZFR ||
            record.eDevicetype == DEV_TYPE_NVR);
}

}  // namespace

// Handed to "DeviceUpdate" once: the devices to start.
struct QVexBatchUpdateDialog::tUpdateTaskParam {
    QList<tVBatchInformation> devices;
    QVexBatchUpdateDialog *dialog;
};

// One end of a push, queued by a callback to "DeviceUpdate".
struct QVexBatchUpdateDialog::tUpdateResultParam {
    SdkUpdate *task;
    int error;  // 0 for a success
    QVexBatchUpdateDialog *dialog;
};

QVexBatchUpdateDialog::QVexBatchUpdateDialog(QList<tVBatchInformation> devices, QString user, QString password,
                                             QString firmwareFile, QWidget *parent)
    : QMoveDialog(parent), ui(new Ui::QVexBatchUpdateDialog), m_sUser(std::move(user)),
      m_sPassword(std::move(password)), m_sFirmwareFile(std::move(firmwareFile)), m_pSdk(AppDeviceSdk()) {
    ui->setupUi(this);
    // Only the rounded panel shows, as with the confirm and tip boxes: its corners were the
    // dialog's grey ground.
    setAttribute(Qt::WA_TranslucentBackground);
    ClipRoundedCorners(this, kPanelRadius);
    m_pScheduler = vs_create_scheduler("DeviceUpdate");
    StartUpdate(devices);
}

QVexBatchUpdateDialog::~QVexBatchUpdateDialog() {
    StopAllUpdates();
    delete ui;
}

void QVexBatchUpdateDialog::StartUpdate(const QList<tVBatchInformation> &devices) {
    InitConnect();
    m_callback = {&QVexBatchUpdateDialog::UpdateProgressCB, &QVexBatchUpdateDialog::UpdateErrorCB, this};
    ShowUpdateNumber(devices.size());
    auto *task = new tUpdateTaskParam{devices, this};
    if (m_pScheduler == nullptr || vs_run_function(m_pScheduler, &QVexBatchUpdateDialog::RunUpdateTask, task, 0) != 0) {
        delete task;
        FailWithoutScheduler(devices);
    }
}

void QVexBatchUpdateDialog::InitConnect() {
    connect(ui->pushButton_close, &QAbstractButton::clicked, this, &QVexBatchUpdateDialog::OnButtonClose);
    ui->pushButton_close->setFocusPolicy(Qt::NoFocus);
    // Queued, never blocking: "DeviceUpdate" must not wait for a GUI thread that may be
    // joining it.
    connect(this, &QVexBatchUpdateDialog::SetCurrentUpdateNumber, this, &QVexBatchUpdateDialog::ShowUpdateNumber,
            Qt::QueuedConnection);
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        m_pTimer->stop();
        StopAndClose();
    });
    connect(this, &QVexBatchUpdateDialog::VCloseUpdate, this, &QVexBatchUpdateDialog::StartCloseTimer,
            Qt::QueuedConnection);
}

// A count or close queued before the stop arrives after it: the stopped dialog ignores it.
void QVexBatchUpdateDialog::ShowUpdateNumber(int number) {
    if (m_bStopped)
        return;
    ui->label_tipmsg->setText(tr("The number of devices is being upgraded ") + "<font color = #4177ef>" +
                              QString::number(number) + "</font>");
}

void QVexBatchUpdateDialog::StartCloseTimer() {
    if (!m_bStopped)
        m_pTimer->start(g_SettingManage.TimerMs(kCloseDelayMs));
}

// Without "DeviceUpdate" nothing can be pushed: every device fails at once and the dialog
// closes as after a normal end.
void QVexBatchUpdateDialog::FailWithoutScheduler(const QList<tVBatchInformation> &devices) {
    VEX_LOG_ERR("QVexBatchUpdateDialog: no DeviceUpdate scheduler, %d devices not updated\n", devices.size());
    for (const tVBatchInformation &record : devices)
        ReportOutcome(record.sDeviceID, false, 0);
    ShowUpdateNumber(0);
    if (!devices.isEmpty())
        StartCloseTimer();
}

void QVexBatchUpdateDialog::OnButtonClose() {
    if (m_bStopped || m_bAsking)
        return;
    m_bAsking = true;
    QPointer<QVexBatchUpdateDialog> alive(this);
    const int answer =
        ShowAffirmDialog(tr("Are you sure you want to cancel the upgrade? This can lead to serious consequences!"));
    if (alive.isNull())
        return;
    m_bAsking = false;
    // The close timer may have stopped the dialog while the question was open; it was only
    // hidden then, and is released now that no frame of the question is left.
    if (m_bStopped)
        reject();
    else if (answer != -1)
        StopAndClose();
}

// A close from the window system must not end exec() while pushes run: it asks like Esc.
void QVexBatchUpdateDialog::closeEvent(QCloseEvent *event) {
    event->ignore();
    OnButtonClose();
}

// While the cancel question is open the dialog only hides: its deletion waits until the
// question has returned (OnButtonClose), so no deferred deletion run by the question's
// event loop removes a dialog whose frames are still on the stack.
void QVexBatchUpdateDialog::StopAndClose() {
    if (m_bStopped)
        return;
    StopAllUpdates();
    if (m_bAsking)
        hide();
    else
        reject();
}

void QVexBatchUpdateDialog::StopAllUpdates() {
    if (m_bStopped)
        return;
    m_bStopped = true;
    disconnect(this, &QVexBatchUpdateDialog::SetCurrentUpdateNumber, nullptr, nullptr);
    disconnect(this, &QVexBatchUpdateDialog::VCloseUpdate, nullptr, nullptr);
    if (m_pTimer != nullptr)
        m_pTimer->stop();
    {
        std::lock_guard<std::mutex> hold(m_postLock);
        m_bClosing = true;
    }
    // Runs what was queued before the stop (the ends already reported are handled and
    // freed there), then joins the thread. The GUI thread's call: "DeviceUpdate" only emits
    // queued signals, so it never stops itself.
    if (m_pScheduler != nullptr) {
        if (vs_delete_scheduler(m_pScheduler) == -1) {
            VEX_LOG_ERR("QVexBatchUpdateDialog: DeviceUpdate did not end, its pushes are kept\n");
            return;
        }
        m_pScheduler = nullptr;
    }
    // The pushes still running: the SDK stops each at its next wait and joins its thread,
    // so no callback comes after this. Their devices keep their status. They are freed side
    // by side, so the GUI thread waits about as long as for one of them, not for their sum.
    std::vector<std::thread> frees;
    for (const tUpdateDeviceInfo &entry : m_listUpdate) {
        try {
            frees.emplace_back([this, entry] { FreeEntry(entry); });
        } catch (const std::system_error &) {
            FreeEntry(entry);
        }
    }
    for (std::thread &free : frees)
        free.join();
    m_listUpdate.clear();
}

void QVexBatchUpdateDialog::FreeEntry(const tUpdateDeviceInfo &entry) {
    if (entry.task != nullptr)
        m_pSdk->UpdateFree(entry.task);
    LogoutDevice(entry.device);
}

void QVexBatchUpdateDialog::RunUpdateTask(void *param) {
    std::unique_ptr<tUpdateTaskParam> task(static_cast<tUpdateTaskParam *>(param));
    if (!task || task->dialog == nullptr)
        return;
    QVexBatchUpdateDialog *dialog = task->dialog;
    dialog->m_nRemaining = task->devices.size();
    for (const tVBatchInformation &record : task->devices) {
        // A stop while logins are under way starts no more of them.
        if (dialog->m_bClosing)
            break;
        dialog->StartDevice(record);
    }
}

// Logs in and starts the push; a device that cannot have one is finished at once as a
// failure, so the count still reaches 0.
void QVexBatchUpdateDialog::StartDevice(const tVBatchInformation &record) {
    SdkDevice *device = HasFirmwarePush(record) ? LoginDevice(record) : nullptr;
    SdkUpdate *task = device != nullptr ? m_pSdk->UpdateCreate(device, m_sFirmwareFile, m_callback) : nullptr;
    if (task == nullptr) {
        VEX_LOG_ERR("QVexBatchUpdateDialog: no push for %s (kind %d, link mode %d)\n",
                    record.sDeviceID.toUtf8().constData(), record.eDevicetype, record.nLinkMode);
        LogoutDevice(device);
        CountFinished(record.sDeviceID, false, 0);
        return;
    }
    m_listUpdate.append({task, device, record.sDeviceID, record.eDevicetype});
}

// A device's texts that do not fit the login record whole are refused: a cut address,
// user name or password would reach another device or account.
SdkDevice *QVexBatchUpdateDialog::LoginDevice(const tVBatchInformation &record) {
    if (m_pSdk == nullptr)
        return nullptr;
    tDevLoginInfo login;
    memset(&login, 0, sizeof login);
    login.linkMode = record.nLinkMode;
    login.devType = record.eDevicetype;
    login.port = record.nPort;
    login.channel = record.nChannel;
    if (!CopyUtf8Whole(login.devId, record.sDeviceID) || !CopyUtf8Whole(login.ip, record.sIP) ||
        !CopyUtf8Whole(login.user, m_sUser) || !CopyUtf8Whole(login.password, m_sPassword)) {
        VEX_LOG_ERR("QVexBatchUpdateDialog: a login text of %s is longer than 63 bytes\n",
                    record.sDeviceID.toUtf8().constData());
        return nullptr;
    }
    return m_pSdk->Login(login);
}

void QVexBatchUpdateDialog::LogoutDevice(SdkDevice *device) {
    if (device != nullptr)
        m_pSdk->Logout(device);
}

void QVexBatchUpdateDialog::UpdateProgressCB(void *user, void *task, int percent) {
    if (user == nullptr || task == nullptr)
        return;
    if (percent == 100)
        static_cast<QVexBatchUpdateDialog *>(user)->PostResult(task, 0);
    VEX_LOG_TRACE("UpdateProgressCB selfHandle[%p] percent[%d]\n", task, percent);
}

void QVexBatchUpdateDialog::UpdateErrorCB(void *user, void *task, int code) {
    if (user == nullptr)
        return;
    // 0 stands for a success in the result: an error callback never counts as one.
    static_cast<QVexBatchUpdateDialog *>(user)->PostResult(task, code != 0 ? code : -1);
    VS_LOG(DEBUG_LOG_INFO, "UpdateErrorCB selfHandle[%p] err[%d]\n", task, code);
}

// Queues the end of a push to "DeviceUpdate" without waiting; nothing once the stop began,
// so nothing is queued to a scheduler being deleted.
void QVexBatchUpdateDialog::PostResult(void *task, int error) {
    std::lock_guard<std::mutex> hold(m_postLock);
    if (m_bClosing)
        return;
    auto *result = new tUpdateResultParam{static_cast<SdkUpdate *>(task), error, this};
    if (vs_run_function(m_pScheduler, error == 0 ? &QVexBatchUpdateDialog::OnUpdateSucceeded
                                                 : &QVexBatchUpdateDialog::OnUpdateFailed,
                        result, 0) != 0)
        delete result;
}

void QVexBatchUpdateDialog::OnUpdateSucceeded(void *param) {
    std::unique_ptr<tUpdateResultParam> result(static_cast<tUpdateResultParam *>(param));
    if (result && result->dialog != nullptr)
        result->dialog->EndPush(result->task, 0);
}

void QVexBatchUpdateDialog::OnUpdateFailed(void *param) {
    std::unique_ptr<tUpdateResultParam> result(static_cast<tUpdateResultParam *>(param));
    if (result && result->dialog != nullptr)
        result->dialog->EndPush(result->task, result->error);
}

// The first end of a push finishes its device; a later one (a 100 after an error) finds
// no entry and changes nothing.
void QVexBatchUpdateDialog::EndPush(SdkUpdate *task, int error) {
    for (int i = 0; i < m_listUpdate.size(); ++i) {
        if (m_listUpdate.at(i).task != task)
            continue;
        // Taken by position: two entries of one device ID must each be freed once.
        const tUpdateDeviceInfo entry = m_listUpdate.takeAt(i);
        FreeEntry(entry);
        CountFinished(entry.id, error == 0, error);
        return;
    }
}

void QVexBatchUpdateDialog::CountFinished(const QString &deviceId, bool succeeded, int error) {
    ReportOutcome(deviceId, succeeded, error);
    --m_nRemaining;
    emit SetCurrentUpdateNumber(m_nRemaining);
    if (m_nRemaining == 0)
        emit VCloseUpdate();
}

// The device's status; a success also marks it as rebooting into the new firmware.
void QVexBatchUpdateDialog::ReportOutcome(const QString &deviceId, bool succeeded, int error) {
    auto *update = new tVBatchInformation;
    update->sDeviceID = deviceId;
    if (succeeded) {
        update->sStatus = tr("File transfer successful");
        update->nRebooting = 1;
    } else if (error == UPDATE_ERROR_SEND || error == kUpdateErrorConnectionLost) {
        update->sStatus = tr("File transfer failure, Network connection exception");
    } else {
        update->sStatus = tr("File transfer failure");
    }
    DeviceStore_Update(update);  // the store's from here on, also when it refuses it
}
