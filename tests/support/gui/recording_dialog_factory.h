// A stand-in for the program's dialog factory: every dialog asked for is recorded with
// its kind and arguments, then a plain dialog of that kind (its object name) is run the
// way the program runs its dialogs (centred, frameless, exec()) and closed by a timer as
// soon as it runs, so the opener goes on as after a real dialog.
#pragma once

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "devicerecord.h"
#include "qvexdialogfactory.h"

namespace vs::test {

struct OpenedDialog {
    QString kind;                       // the dialog class, e.g. "QVexP2PCodeDialog"
    QList<tVBatchInformation> devices;  // the one device or the list it was opened for
    QString user, password, firmware;   // of the firmware update and the preview
    QWidget *parent = nullptr;
    // Seen while the stand-in ran.
    bool ranModal = false;
    QPoint position;
    Qt::WindowFlags flags;
};

class RecordingDialogFactory : public QVexDialogFactory {
public:
    QList<OpenedDialog> opened() const { return opened_; }

    void OpenIPSetDialog(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenDHCPDialog(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenIPAdaptiveDialog(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenMaintainDialog(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenUserSetting(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenDebugDialog(const tVBatchInformation &device, QWidget *parent) override;
    void OpenBatchUpdateDialog(const QList<tVBatchInformation> &devices, const QString &user,
                               const QString &password, const QString &firmware, QWidget *parent) override;
    void OpenP2PCodeDialog(const tVBatchInformation &device, QWidget *parent) override;
    void OpenAlarmTestDialog(const tVBatchInformation &device, QWidget *parent) override;
    void OpenGuoBiaoCfgDialog(const tVBatchInformation &device, QWidget *parent) override;
    void OpenHumanSetting(const tVBatchInformation &device, QWidget *parent) override;
    void OpenAudioSetting(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenChannelSetting(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenPTZDialog(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenSoundLightDialog(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenSupLight(const QList<tVBatchInformation> &devices, QWidget *parent) override;
    void OpenPreviewDialog(const tVBatchInformation &device, const QString &user, const QString &password,
                           QWidget *parent) override;

private:
    void Run(OpenedDialog opened);

    QList<OpenedDialog> opened_;
};

}  // namespace vs::test
