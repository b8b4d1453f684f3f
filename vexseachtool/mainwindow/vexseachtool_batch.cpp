// The tool-bar buttons and Tool menu entries that act on the checked devices (openers),
// and the workers they and the table's context menu hand the devices to: a settings dialog,
// or the reboot, factory reset, time synchronisation and firmware update the window runs.
#include <QApplication>
#include <QDesktopWidget>
#include <QFileDialog>
#include <QLineEdit>

#include "cameraset.h"
#include "devicebatch.h"
#include "openerchecks.h"
#include "qaffirmdialog.h"
#include "qsettingmanage.h"
#include "qvexdialogfactory.h"
#include "qvextableheaderstyledialog.h"
#include "ui_vexseachtool.h"
#include "vexlog.h"
#include "vexseachtool.h"

namespace {

// The kind stored in a device record and the index of the search combo are numbered differently:
// an NVR is 2 as a kind but 1 as a search type, where 2 means ONVIF. Compare eDevicetype with this
// enum and SearchType() with the next one.
enum eKind { KIND_NVR = 2 };
enum eSearchType { SEARCH_NVR = 1, SEARCH_ONVIF = 2 };

}  // namespace

// The text is read straight from the widget, so this and Password belong on the GUI thread; the
// bus handler uses the locked copy m_credentials instead.
QString VexSeachTool::User() const { return ui->lineEdit_username->text(); }

QString VexSeachTool::Password() const { return ui->lineEdit_password->text(); }

// The refusals come first, so an unsupported type gets its own tip even when no row is checked. On
// false the caller's list is left untouched; on true it holds at least one device.
bool VexSeachTool::CheckedDevices(QList<tVBatchInformation> *devices, bool refuseNvr, bool refuseOnvif) {
    const int type = SearchType();
    if (refuseNvr && type == SEARCH_NVR) {
        RecvTip(tr("NVR does not support this function"));
        return false;
    }
    if (refuseOnvif && type == SEARCH_ONVIF) {
        RecvTip(tr("ONVIF does not support this function"));
        return false;
    }
    BATCHTABLEMANAGE request;
    request.nCommand = TABLE_GET_CHECKED;
    request.nTableType = type;
    // The connection is direct, so the table has filled request.devices by the time emit returns.
    emit SendGetCommand(request);
    if (request.devices.isEmpty()) {
        RecvTip(tr("please check some devices first"));
        return false;
    }
    *devices = request.devices;
    return true;
}

// --- openers -------------------------------------------------------------------------------

#define VEX_OPENER(opener, worker, refuseNvr, refuseOnvif)        \
    void VexSeachTool::opener() {                                 \
        QList<tVBatchInformation> devices;                        \
        if (CheckedDevices(&devices, (refuseNvr), (refuseOnvif))) \
            worker(devices);                                      \
    }

// The first flag refuses NVRs, the second ONVIF. The tool-bar openers refuse ONVIF, and the video
// one NVRs as well. The entries from OnButtonDHCP on pass false twice because OnButtonTool does
// not open their menu for those types.
VEX_OPENER(OnButtonBatchSetIP, BatchSetIP, false, true)
VEX_OPENER(OnButtonUpdate, SetUpdate, false, true)
VEX_OPENER(OnButtonFactory, SetFactory, false, true)
VEX_OPENER(OnButtonVideo, SetVideo, true, true)
VEX_OPENER(OnButtonRestart, SetRestart, false, true)
VEX_OPENER(OnButtonMaintenance, SetMaintenance, false, true)
VEX_OPENER(OnButtonDHCP, SetDHCP, false, false)
VEX_OPENER(OnButtonIPAdaptive, SetIPAdaptive, false, false)
VEX_OPENER(OnButtonAudioSet, SetAudioSet, false, false)
VEX_OPENER(OnButtonSyncTime, SetSyncTime, false, false)
VEX_OPENER(OnButtonUserSet, SetUserSet, false, false)
VEX_OPENER(OnButtonSoundAlarm, SetSoundAlarm, false, false)

#undef VEX_OPENER

void VexSeachTool::OnButtonSupLight() {
    QList<tVBatchInformation> devices;
    if (!CheckedDevices(&devices, false, false))
        return;
    // A camera whose listing shows no lamp, or only the cloud product's key, is told here;
    // the dialog's own probe then reads the light it has.
    const QString refusal = FillLightOpenerTip(m_pSdk, devices);
    // An empty string means there is no objection. The check belongs to this opener, so devices
    // handed directly to SetSupLight do not pass through it.
    if (!refusal.isEmpty()) {
        RecvTip(refusal);
        return;
    }
    SetSupLight(devices);
}

void VexSeachTool::OnButtonPTZ() {
    QList<tVBatchInformation> devices;
    if (CheckedDevices(&devices, false, false))
        m_pDialogs->OpenPTZDialog(devices, this);
}

// The dialog takes one device, so with several rows checked the first is used and the others are
// ignored. first() needs a non-empty list, which CheckedDevices guarantees when it returns true.
void VexSeachTool::OnButtonHuman() {
    QList<tVBatchInformation> devices;
    if (CheckedDevices(&devices, true, true))
        m_pDialogs->OpenHumanSetting(devices.first(), this);
}

void VexSeachTool::OnButtonActionTableHaeder() {
    auto *dialog = new QVexTableHeaderStyleDialog(this);
    const QRect desktop = QApplication::desktop()->geometry();
    dialog->move((desktop.width() - dialog->width()) / 2, (desktop.height() - dialog->height()) / 2);
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->LoadHeaderStyle();
    dialog->exec();  // it deletes itself when closed
    // Runs however the dialog was closed. The dialog pointer must not be used from here on, since
    // the object may already be gone.
    OnButtonSearch();
}

void VexSeachTool::OnButtonSelRev() {
    BATCHTABLEMANAGE command;
    command.nCommand = TABLE_INVERT_CHECKS;
    command.nTableType = SearchType();
    emit SendInputCommand(command, 0);
}

// --- workers that open a dialog ------------------------------------------------------------

void VexSeachTool::BatchSetIP(QList<tVBatchInformation> devices) { m_pDialogs->OpenIPSetDialog(devices, this); }

// Like the other workers that open a dialog, it passes the list on without checking it; the test
// for an empty selection is made in CheckedDevices, on the openers' side.
void VexSeachTool::SetDHCP(QList<tVBatchInformation> devices) { m_pDialogs->OpenDHCPDialog(devices, this); }

void VexSeachTool::SetIPAdaptive(QList<tVBatchInformation> devices) {
    m_pDialogs->OpenIPAdaptiveDialog(devices, this);
}

void VexSeachTool::SetAudioSet(QList<tVBatchInformation> devices) { m_pDialogs->OpenAudioSetting(devices, this); }

void VexSeachTool::SetVideo(QList<tVBatchInformation> devices) { m_pDialogs->OpenChannelSetting(devices, this); }

void VexSeachTool::SetUserSet(QList<tVBatchInformation> devices) { m_pDialogs->OpenUserSetting(devices, this); }

// The dialog's probe decides; its refusal reaches the user through RecvTip.
void VexSeachTool::SetSupLight(QList<tVBatchInformation> devices) { m_pDialogs->OpenSupLight(devices, this); }

// A device other than a camera, or a camera without the sound alarm, gets the tip instead.
void VexSeachTool::SetSoundAlarm(QList<tVBatchInformation> devices) {
    m_pDialogs->OpenSoundLightDialog(devices, this);
}

void VexSeachTool::SetMaintenance(QList<tVBatchInformation> devices) {
    m_pDialogs->OpenMaintainDialog(devices, this);
}

// --- workers that act themselves -----------------------------------------------------------

void VexSeachTool::SetRestart(QList<tVBatchInformation> devices) {
    // Here an answer other than 0 cancels, whereas OnButtonClose cancels on -1 alone.
    if (ShowAffirmDialog(tr("Make sure to restart the device?")) != 0)
        return;
    // The credentials are read after the question is answered and handed over as values, so a
    // later edit of the fields does not change this job. The clock goes with every job, though it
    // is the time synchronisation that sends a time.
    m_pBatch->Post(DEVICE_REBOOT, devices, {User(), Password()}, m_clock);
}

void VexSeachTool::SetFactory(QList<tVBatchInformation> devices) {
    if (ShowAffirmDialog(tr("Identify the initialization device?")) != 0)
        return;
    m_pBatch->Post(DEVICE_FACTORY_RESET, devices, {User(), Password()}, m_clock);
}

void VexSeachTool::SetSyncTime(QList<tVBatchInformation> devices) {
    if (ShowAffirmDialog(tr("Are you sure about synchronization time?")) != 0)
        return;
    m_pBatch->Post(DEVICE_SYNC_TIME, devices, {User(), Password()}, m_clock);
}

void VexSeachTool::SetUpdate(QList<tVBatchInformation> devices) {
    if (devices.isEmpty())
        return;
    // The cameras restart with the new firmware; their clocks are set first.
    m_pBatch->Post(DEVICE_SYNC_TIME, devices, {User(), Password()}, m_clock);

    // The first device decides for the whole list which setting key is used. Cameras and NVRs
    // remember their firmware paths under separate keys. The initial -1 never reaches the
    // settings, because the remaining branch returns. The time synchronisation has been posted by
    // now, so that return, or a cancel further down, does not take it back.
    const tVBatchInformation &first = devices.first();
    int key = -1;
    if (IsLanCamera(first)) {
        key = UPDATE_IPC;
    } else if (first.eDevicetype == KIND_NVR) {
        key = UPDATE_NVR;
    } else {
        VEX_LOG_ERR("ONVIF does not support this function\n");
        return;
    }
    // Starting from the stored path opens the chooser where the last firmware of this kind was
    // picked. A cancelled chooser returns an empty path and leaves the setting as it was.
    const QString path = QFileDialog::getOpenFileName(this, tr("Open Directory"),
                                                      g_SettingManage.GetValue(key).toString(), "*.tgz");
    if (path.isEmpty())
        return;
    // Stored before the last question, so the path is remembered even if the upgrade is then
    // declined.
    g_SettingManage.SetValue(key, path);
    if (ShowAffirmDialog(tr("Sure to use") + "(" + path + ")" + tr("to upgrade equipment?")) != 0)
        return;
    m_pDialogs->OpenBatchUpdateDialog(devices, User(), Password(), path, this);
}
