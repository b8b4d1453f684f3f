/*
 * Presents one on/off field as two radio buttons and sends the chosen state to the selected
 * cameras. The field, command and texts come from m_setting, so nothing here depends on which
 * function is switched. The form must be built before InitConnect runs, because the buttons are
 * looked up by object name.
 */
#include "qvexswitchdialog.h"

#include <QCoreApplication>
#include <QRadioButton>

#include "appdevicesdk.h"
#include "cameraset.h"

QVexSwitchDialog::QVexSwitchDialog(const QList<tVBatchInformation> &devices, const tSwitchSetting &setting,
                                   QWidget *parent)
    : QVexSettingDialog(parent), m_listDevice(devices), m_setting(setting) {}

void QVexSwitchDialog::InitConnect() {
    ConnectFrameButtons();
    if (m_listDevice.isEmpty())
        return;
    // The switch of the first camera: an NVR or ONVIF device checked before it has none.
    const tVBatchInformation *camera = FirstCamera(m_listDevice);
    const bool open = (camera != nullptr ? *camera : m_listDevice.first()).*m_setting.field == 1;
    findChild<QRadioButton *>(open ? "radioButton_Open" : "radioButton_Close")->setChecked(true);
}

bool QVexSwitchDialog::OpenChosen() const { return findChild<QRadioButton *>("radioButton_Open")->isChecked(); }

bool QVexSwitchDialog::ApplySetting() {
    const int value = OpenChosen() ? 1 : 0;
    // metaObject() is virtual, so this is the name of the derived dialog and its translations are
    // found under that name.
    const char *context = metaObject()->className();
    tCameraChange change;
    change.command = [this, value](const tVBatchInformation &) {
        return QString("%1 %2").arg(QLatin1String(m_setting.command)).arg(value);
    };
    // Runs with the value that was sent, since the lambda holds a copy of it.
    change.onSuccess = [this, value](tVBatchInformation *update) { update->*m_setting.field = value; };
    change.successText = QCoreApplication::translate(context, m_setting.successText);
    change.failureText = QCoreApplication::translate(context, m_setting.failureText);
    ApplyToCameras(AppDeviceSdk(), m_listDevice, change);
    return true;
}
