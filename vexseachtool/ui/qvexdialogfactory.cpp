/*
 * Opens the settings dialogs for the devices passed in, one method per dialog. Six of the methods
 * construct their dialog on the heap with the caller's parent and pass it to RunDialog or
 * RunAndDeleteDialog. The IP and user dialogs go through ShowTips first, so that their refusal
 * tips have a receiver. The remaining methods ignore their arguments, show no window and only
 * write an error line with the dialog's name.
 */
#include "qvexdialogfactory.h"

#include "dialogframe.h"
#include "qvexdhcpdialog.h"
#include "qvexipadaptivedialog.h"
#include "qvexipsetdialog.h"
#include "qvexmaintaindialog.h"
#include "qvexptzdialog.h"
#include "qvextipdialog.h"
#include "qvexusersetting.h"
#include "vexlog.h"

namespace {

// The text passed in is only printed, so it has to be kept in step with the dialog's class name by
// hand.
void NotBuilt(const char *dialog) { VEX_LOG_ERR("%s: this dialog is not built yet\n", dialog); }

// A dialog that refuses input says why in a tip, which the program shows one at a time.
void ShowTips(QVexSettingDialog *dialog) {
    // The dialog is both sender and context object, so the connection ends with the dialog. The
    // lambda captures nothing and so holds no reference that could outlive it.
    QObject::connect(dialog, &QVexSettingDialog::SendTip, dialog, [](const QString &tip) {
        tTipInformation info;
        info.text = tip;
        ShowTipDialog(info);
    });
}

}  // namespace

void QVexDialogFactory::OpenIPSetDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    auto *dialog = new QVexIPSetDialog(devices, parent);
    // Connected before the dialog runs, because a signal emitted without a receiver is lost; a tip
    // sent from the dialog's constructor would still go unseen.
    ShowTips(dialog);
    RunDialog(dialog);
}

void QVexDialogFactory::OpenDHCPDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    RunDialog(new QVexDHCPDialog(devices, parent));
}

void QVexDialogFactory::OpenIPAdaptiveDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    RunDialog(new QVexIPAdaptiveDialog(devices, parent));
}

void QVexDialogFactory::OpenMaintainDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    // The one dialog handed to RunAndDeleteDialog; the other five go through RunDialog.
    RunAndDeleteDialog(new QVexMaintainDialog(devices, parent));
}

void QVexDialogFactory::OpenUserSetting(const QList<tVBatchInformation> &devices, QWidget *parent) {
    auto *dialog = new QVexUserSetting(devices, parent);
    ShowTips(dialog);
    RunDialog(dialog);
}

void QVexDialogFactory::OpenDebugDialog(const tVBatchInformation &, QWidget *) { NotBuilt("QVexDebugDialog"); }

void QVexDialogFactory::OpenBatchUpdateDialog(const QList<tVBatchInformation> &, const QString &, const QString &,
                                              const QString &, QWidget *) {
    NotBuilt("QVexBatchUpdateDialog");
}

void QVexDialogFactory::OpenP2PCodeDialog(const tVBatchInformation &, QWidget *) { NotBuilt("QVexP2PCodeDialog"); }

void QVexDialogFactory::OpenAlarmTestDialog(const tVBatchInformation &, QWidget *) {
    NotBuilt("QVexAlarmTestDialog");
}

void QVexDialogFactory::OpenGuoBiaoCfgDialog(const tVBatchInformation &, QWidget *) {
    NotBuilt("QVexGuoBiaoCfgDialog");
}

void QVexDialogFactory::OpenHumanSetting(const tVBatchInformation &, QWidget *) { NotBuilt("QVexHumanSetting"); }

void QVexDialogFactory::OpenAudioSetting(const QList<tVBatchInformation> &, QWidget *) {
    NotBuilt("QVexAudioSetting");
}

void QVexDialogFactory::OpenChannelSetting(const QList<tVBatchInformation> &, QWidget *) {
    NotBuilt("QVexChannelSetting");
}

void QVexDialogFactory::OpenPTZDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    RunDialog(new QVexPTZDialog(devices, parent));
}

void QVexDialogFactory::OpenSoundLightDialog(const QList<tVBatchInformation> &, QWidget *) {
    NotBuilt("QVexSoundLightDialog");
}

void QVexDialogFactory::OpenSupLight(const QList<tVBatchInformation> &, QWidget *) { NotBuilt("QVexSupLight"); }

void QVexDialogFactory::OpenPreviewDialog(const tVBatchInformation &, const QString &, const QString &, QWidget *) {
    NotBuilt("QVexPreviewDialog");
}
