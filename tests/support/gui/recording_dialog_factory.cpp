/*
 * Each Open method packs its arguments into an OpenedDialog through For and passes it to Run,
 * which shows an empty QDialog under that kind's name. Run notes how the dialog appeared while
 * RunDialog was running it, and only then appends the record to opened_. A caller therefore finds
 * the record in opened() once its Open call has returned. No input is taken from the dialog: it
 * ends as rejected.
 */
#include "recording_dialog_factory.h"

#include <QDialog>
#include <QTimer>

#include "dialogframe.h"

namespace vs::test {

namespace {

// Fields that are not set here keep their defaults: empty user, password and firmware, and
// ranModal false until the timer in Run has looked at the dialog.
OpenedDialog For(const char *kind, const QList<tVBatchInformation> &devices, QWidget *parent) {
    OpenedDialog opened;
    opened.kind = kind;
    opened.devices = devices;
    opened.parent = parent;
    return opened;
}

}  // namespace

// opened is taken by value, so the timer fills in this call's own copy, which is then what gets
// stored.
void RecordingDialogFactory::Run(OpenedDialog opened) {
    auto *dialog = new QDialog(opened.parent);
    dialog->setObjectName(opened.kind);
    dialog->resize(320, 200);
    // A zero timer waits for the next pass of an event loop, which is the one that runs while the
    // dialog is up. With dialog as its context, a timer still pending when the dialog is deleted
    // is dropped, so the reference to opened cannot be used after Run returns.
    QTimer::singleShot(0, dialog, [&opened, dialog] {
        // Read before reject(), which hides the dialog and would make isVisible() false.
        opened.ranModal = dialog->isVisible() && dialog->isModal();
        opened.position = dialog->pos();
        opened.flags = dialog->windowFlags();
        dialog->reject();
    });
    RunDialog(dialog);
    // Without this the parent would keep the finished dialog as a child, where a later search by
    // object name could find it.
    delete dialog;
    opened_.push_back(opened);
}

void RecordingDialogFactory::OpenIPSetDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexIPSetDialog", devices, parent));
}

void RecordingDialogFactory::OpenDHCPDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexDHCPDialog", devices, parent));
}

void RecordingDialogFactory::OpenIPAdaptiveDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexIPAdaptiveDialog", devices, parent));
}

void RecordingDialogFactory::OpenMaintainDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexMaintainDialog", devices, parent));
}

void RecordingDialogFactory::OpenUserSetting(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexUserSetting", devices, parent));
}

void RecordingDialogFactory::OpenDebugDialog(const tVBatchInformation &device, QWidget *parent) {
    // The braces make a list of one, so a test reads devices the same way for every kind.
    Run(For("QVexDebugDialog", {device}, parent));
}

void RecordingDialogFactory::OpenBatchUpdateDialog(const QList<tVBatchInformation> &devices, const QString &user,
                                                   const QString &password, const QString &firmware,
                                                   QWidget *parent) {
    // The extra texts must be set before Run, since Run works on a copy.
    OpenedDialog opened = For("QVexBatchUpdateDialog", devices, parent);
    opened.user = user;
    opened.password = password;
    opened.firmware = firmware;
    Run(opened);
}

void RecordingDialogFactory::OpenP2PCodeDialog(const tVBatchInformation &device, QWidget *parent) {
    Run(For("QVexP2PCodeDialog", {device}, parent));
}

void RecordingDialogFactory::OpenAlarmTestDialog(const tVBatchInformation &device, QWidget *parent) {
    Run(For("QVexAlarmTestDialog", {device}, parent));
}

void RecordingDialogFactory::OpenGuoBiaoCfgDialog(const tVBatchInformation &device, QWidget *parent) {
    Run(For("QVexGuoBiaoCfgDialog", {device}, parent));
}

void RecordingDialogFactory::OpenHumanSetting(const tVBatchInformation &device, QWidget *parent) {
    Run(For("QVexHumanSetting", {device}, parent));
}

void RecordingDialogFactory::OpenAudioSetting(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexAudioSetting", devices, parent));
}

void RecordingDialogFactory::OpenChannelSetting(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexChannelSetting", devices, parent));
}

void RecordingDialogFactory::OpenPTZDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexPTZDialog", devices, parent));
}

void RecordingDialogFactory::OpenSoundLightDialog(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexSoundLightDialog", devices, parent));
}

void RecordingDialogFactory::OpenSupLight(const QList<tVBatchInformation> &devices, QWidget *parent) {
    Run(For("QVexSupLight", devices, parent));
}

void RecordingDialogFactory::OpenPreviewDialog(const tVBatchInformation &device, const QString &user,
                                               const QString &password, QWidget *parent) {
    OpenedDialog opened = For("QVexPreviewDialog", {device}, parent);
    opened.user = user;
    opened.password = password;
    Run(opened);
}

}  // namespace vs::test
