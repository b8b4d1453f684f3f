// Opens the settings, maintenance and preview dialogs for the devices the user chose. The
// main window and the device tables open them only through this factory, so a test can
// put a recording stand-in in its place. It stands above the dialogs (ui/) and the video
// panes (videosdk/), which never include it. Each method builds the dialog, runs it modally
// (the dialog deletes itself when closed; the scheduled reboot and firmware update dialogs
// are deleted here once exec() has returned) and returns nothing.
#pragma once

#include <QList>
#include <QString>

#include "qvextabledialogs.h"

class QVexDialogFactory : public QVexTableDialogs {
public:

    // Network and maintenance dialogs.
    virtual void OpenIPSetDialog(const QList<tVBatchInformation> &devices, QWidget *parent);
    virtual void OpenDHCPDialog(const QList<tVBatchInformation> &devices, QWidget *parent);
    virtual void OpenIPAdaptiveDialog(const QList<tVBatchInformation> &devices, QWidget *parent);
    virtual void OpenMaintainDialog(const QList<tVBatchInformation> &devices, QWidget *parent);
    virtual void OpenUserSetting(const QList<tVBatchInformation> &devices, QWidget *parent);
    virtual void OpenDebugDialog(const tVBatchInformation &device, QWidget *parent);
    virtual void OpenBatchUpdateDialog(const QList<tVBatchInformation> &devices, const QString &user,
                                       const QString &password, const QString &firmware, QWidget *parent);
    // OpenP2PCodeDialog, the one the device tables open, comes from QVexTableDialogs.

    // Camera feature dialogs.
    virtual void OpenAlarmTestDialog(const tVBatchInformation &device, QWidget *parent);
    virtual void OpenGuoBiaoCfgDialog(const tVBatchInformation &device, QWidget *parent);
    virtual void OpenHumanSetting(const tVBatchInformation &device, QWidget *parent);
    virtual void OpenAudioSetting(const QList<tVBatchInformation> &devices, QWidget *parent);
    virtual void OpenChannelSetting(const QList<tVBatchInformation> &devices, QWidget *parent);
    virtual void OpenPTZDialog(const QList<tVBatchInformation> &devices, QWidget *parent);
    // Asks the first camera of the selection for its sound alarm first; a selection without
    // a camera, a camera without the alarm, or one that does not answer gets the opener's
    // tip instead of the dialog.
    virtual void OpenSoundLightDialog(const QList<tVBatchInformation> &devices, QWidget *parent);
    // Probes the first camera of the selection first; runs the dialog only when it has the
    // function, else the probe's tip is shown.
    virtual void OpenSupLight(const QList<tVBatchInformation> &devices, QWidget *parent);

    // Live preview of one camera with the user name and password typed in the main window.
    virtual void OpenPreviewDialog(const tVBatchInformation &device, const QString &user, const QString &password,
                                   QWidget *parent);
};

// The program's own factory, which the windows use unless a test gives them another.
QVexDialogFactory &ProgramDialogFactory();
