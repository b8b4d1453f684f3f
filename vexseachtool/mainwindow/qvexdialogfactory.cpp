#include "qvexdialogfactory.h"

#include <QPointer>

#include "appdevicesdk.h"
#include "dialogframe.h"
#include "openerchecks.h"
#include "qvexalarmtestdialog.h"
#include "qvexbatchupdatedialog.h"
#include "qvexaudiosetting.h"
#include "qvexchannelsetting.h"
#include "qvexdebugdialog.h"
#include "qvexdhcpdialog.h"
#include "qvexguobiaocfgdialog.h"
#include "qvexhumansetting.h"
#include "qvexipadaptivedialog.h"
#include "qvexipsetdialog.h"
#include "qvexmaintaindialog.h"
#include "qvexpreviewdialog.h"
#include "qvexptzdialog.h"
#include "qvexsoundlightdialog.h"
#include "qvexsuplight.h"
#include "qvextipdialog.h"
#include "qvexusersetting.h"

namespace {

// A tip for the user: through the parent's tip display (the main window's RecvTip) when it
// has one, else in the program's tip box; either way one tip shows at a time.
void ShowTip(QWidget *parent, const QString &tip) {
    if (parent != nullptr && parent->metaObject()->indexOfSlot("RecvTip(QString)") >= 0) {
        QMetaObject::invokeMethod(parent, "RecvTip", Qt::DirectConnection, Q_ARG(QString, tip));
        return;
    }
    tTipInformation info;
    info.text = tip;
    info.bFlag = false;
    ShowTipDialog(info);
}

// A dialog that refuses input, or finds its device without the function, says why in a tip.
void ShowTips(QVexSettingDialog *dialog, QWidget *parent) {
    QPointer<QWidget> display(parent);
    QObject::connect(dialog, &QVexSettingDialog::SendTip, dialog,
                     [display](const QString &tip) { ShowTip(display, tip); });
}

}  // namespace

QVexDialogFactory &ProgramDialogFactory() {
    static QVexDialogFactory factory;
    return factory;
}

void QVexDialogFactory::OpenIPSetDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    auto *dialog = new QVexIPSetDialog(devices, parent);
    ShowTips(dialog, parent);
    RunDialog(dialog);
}

void QVexDialogFactory::OpenDHCPDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    RunDialog(new QVexDHCPDialog(devices, parent));
}

void QVexDialogFactory::OpenIPAdaptiveDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    RunDialog(new QVexIPAdaptiveDialog(devices, parent));
}

void QVexDialogFactory::OpenMaintainDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    RunAndDeleteDialog(new QVexMaintainDialog(devices, parent));
}

void QVexDialogFactory::OpenUserSetting(const QList<tVBatchInformation> &devices, QWidget *parent) {
    auto *dialog = new QVexUserSetting(devices, parent);
    ShowTips(dialog, parent);
    RunDialog(dialog);
}

void QVexDialogFactory::OpenDebugDialog(const tVBatchInformation &device, QWidget *parent) {
    RunDialog(new QVexDebugDialog(device, parent));
}

// The pushes start while the dialog is built; it hides once they all ended or the user
// cancelled, and only then is it deleted here.
void QVexDialogFactory::OpenBatchUpdateDialog(const QList<tVBatchInformation> &devices, const QString &user,
                                              const QString &password, const QString &firmware, QWidget *parent) {
    RunAndDeleteDialog(new QVexBatchUpdateDialog(devices, user, password, firmware, parent));
}

void QVexDialogFactory::OpenAlarmTestDialog(const tVBatchInformation &device, QWidget *parent) {
    RunDialog(new QVexAlarmTestDialog(device, parent));
}

void QVexDialogFactory::OpenGuoBiaoCfgDialog(const tVBatchInformation &device, QWidget *parent) {
    auto *dialog = new QVexGuoBiaoCfgDialog(device, parent);
    ShowTips(dialog, parent);
    RunDialog(dialog);
}

void QVexDialogFactory::OpenHumanSetting(const tVBatchInformation &device, QWidget *parent) {
    RunDialog(new QVexHumanSetting(device, parent));
}

void QVexDialogFactory::OpenAudioSetting(const QList<tVBatchInformation> &devices, QWidget *parent) {
    RunDialog(new QVexAudioSetting(devices, parent));
}

void QVexDialogFactory::OpenChannelSetting(const QList<tVBatchInformation> &devices, QWidget *parent) {
    auto *dialog = new QVexChannelSetting(devices, parent);
    ShowTips(dialog, parent);
    RunDialog(dialog);
}

void QVexDialogFactory::OpenPTZDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    RunDialog(new QVexPTZDialog(devices, parent));
}

void QVexDialogFactory::OpenSoundLightDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    const QString refusal = devices.isEmpty() ? QString() : SoundAlarmOpenerTip(AppDeviceSdk(), devices);
    if (!refusal.isEmpty()) {
        ShowTip(parent, refusal);
        return;
    }
    RunDialog(new QVexSoundLightDialog(devices, parent));
}

void QVexDialogFactory::OpenSupLight(const QList<tVBatchInformation> &devices, QWidget *parent) {
    QPointer<QVexSupLight> dialog = new QVexSupLight(devices, parent);
    // The probe's refusal is the only thing the user learns of a camera without the light.
    ShowTips(dialog, parent);
    // A dialog the probe ended has hidden itself and asked for its deletion: leave it be.
    if (!dialog->CheckLightType() || dialog.isNull())
        return;
    RunDialog(dialog);
}

void QVexDialogFactory::OpenPreviewDialog(const tVBatchInformation &device, const QString &user,
                                          const QString &password, QWidget *parent) {
    RunDialog(new QVexPreviewDialog(device, user, password, parent));
}
