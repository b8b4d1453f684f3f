// What the main window does with the requests of its device tables: the row count of a
// table, the side panel, the preview, the workers of the batch commands, the audio test,
// the dialogs of one camera and its forced lights.
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include "audiotest.h"
#include "devicecommands.h"
#include "qvexdialogfactory.h"
#include "resourcesdir.h"
#include "ui_vexseachtool.h"
#include "vexseachtool.h"

namespace {

// These are device kinds as held in eDevicetype, not table numbers: an NVR is kind 2 but table 1,
// an ONVIF device kind 3 but table 2.
enum eKind { KIND_NVR = 2, KIND_ONVIF = 3 };

}  // namespace

// Only the row count allows for a call from another thread. Showing a selection writes widgets
// directly, so that command has to arrive on the GUI thread.
void VexSeachTool::RecvOutputCommand(BATCHTABLEMANAGE command) {
    if (command.nCommand == TABLE_ROW_COUNT) {
        QLabel *label = nullptr;
        switch (command.nTableType) {
        case 0: label = ui->label_ipcDeviceNumber; break;
        case 1: label = ui->label_nvrDeviceNumber; break;
        case 2: label = ui->label_onvifDeviceNumber; break;
        // Leaving here for an unknown table keeps the null label from being used below.
        default: return;
        }
        // Built before the thread check and captured by value, so the queued call still has its
        // text after command is gone.
        const QString count = QString::number(command.nValue);
        // The label belongs to the GUI thread; a table's worker hands the count over.
        if (QThread::currentThread() == thread())
            label->setText(count);
        else
            QMetaObject::invokeMethod(label, [label, count] { label->setText(count); }, Qt::QueuedConnection);
        return;
    }
    // The range test relies on the numeric order of the TABLE_ constants, and the empty test must
    // come before devices.first(), which needs at least one element.
    if (command.nCommand < TABLE_SHOW_SETTINGS || command.nCommand > TABLE_DEBUG || command.devices.isEmpty())
        return;
    const QList<tVBatchInformation> &devices = command.devices;
    // Single-device commands act on this one alone: with three rows selected, a preview opens for
    // the first, while a restart receives all three.
    const tVBatchInformation first = devices.first();
    switch (command.nCommand) {
    // Also stores the device's ID, which the side panel's Apply buttons later use to find their
    // target.
    case TABLE_SHOW_SETTINGS: RecvSelectDeviceMsg(first); break;
    case TABLE_PREVIEW: PreviewDevice(first); break;
    case TABLE_SET_IP: BatchSetIP(devices); break;
    case TABLE_SET_DHCP: SetDHCP(devices); break;
    case TABLE_UPDATE_FIRMWARE: SetUpdate(devices); break;
    case TABLE_FACTORY_RESET: SetFactory(devices); break;
    case TABLE_RESTART: SetRestart(devices); break;
    case TABLE_SET_IP_ADAPTIVE: SetIPAdaptive(devices); break;
    case TABLE_SET_AUDIO: SetAudioSet(devices); break;
    case TABLE_SET_VIDEO: SetVideo(devices); break;
    case TABLE_SYNC_TIME: SetSyncTime(devices); break;
    case TABLE_USER_SET: SetUserSet(devices); break;
    case TABLE_SET_SUPPLEMENTARY_LIGHT: SetSupLight(devices); break;
    case TABLE_AUDIO_TEST: SendAudioTest(first); break;
    case TABLE_ALARM_TEST: m_pDialogs->OpenAlarmTestDialog(first, this); break;
    case TABLE_SOUND_ALARM: SetSoundAlarm(devices); break;
    case TABLE_NATIONAL_STANDARD: m_pDialogs->OpenGuoBiaoCfgDialog(first, this); break;
    case TABLE_SYSTEM_MAINTENANCE: SetMaintenance(devices); break;
    // The three codes share one call, so the command number itself is passed on to tell them
    // apart.
    case TABLE_FORCED_WHITE_LIGHT:
    case TABLE_FORCED_INFRARED_LIGHT:
    case TABLE_FORCED_LIGHTS_OFF: SendForcedLight(command.nCommand, first); break;
    case TABLE_DEBUG: m_pDialogs->OpenDebugDialog(first, this); break;
    default: break;
    }
}

void VexSeachTool::PreviewDevice(tVBatchInformation device) {
    // Both refusals return before a dialog is opened; every other kind goes on to the preview.
    if (device.eDevicetype == KIND_NVR) {
        RecvTip(tr("NVR does not support this function"));
        return;
    }
    if (device.eDevicetype == KIND_ONVIF) {
        RecvTip(tr("ONVIF does not support this function"));
        return;
    }
    m_pDialogs->OpenPreviewDialog(device, User(), Password(), this);
}

// The leading :: in the body is needed: inside the class the plain name finds this member, which
// takes no SDK argument.
void VexSeachTool::SendForcedLight(int code, const tVBatchInformation &device) {
    ::SendForcedLight(m_pSdk, code, device);
}

void VexSeachTool::SendAudioTest(tVBatchInformation device) {
    switch (SendAudioFile(m_pSdk, device, GetResourcesDir() + "/format.pcm")) {
    case AUDIO_TEST_SENT: RecvTip(tr("Audio transmission success")); break;
    case AUDIO_TEST_OFFLINE: RecvTip(tr("The device is offline")); break;
    // Both failures give the user the same tip.
    case AUDIO_TEST_NOT_CONNECTED:
    case AUDIO_TEST_SEND_FAILED: RecvTip(tr("Audio transmission error")); break;
    case AUDIO_TEST_FILE_UNREADABLE: RecvTip(tr("Failed to read the audio file. Please check audio file")); break;
    }
}
