// The program's one top-level window: the green title bar with the branding and the frame
// buttons, the tool and search bar, the device tables, the side panel of the selected
// device and the operation log. It starts the first search 100 ms after the event loop
// starts, turns the device store's announcements into table commands, and owns the frame:
// minimise, maximise or restore, close with a question, About, the Tool menu, the log
// toggle, the controls enabled per search type and the language switch with its restart.
//
// Threads: built, shown and destroyed on the GUI thread. The bus handlers run on the
// thread that raised each event and touch no widget.
#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

#include "devicerecord.h"
#include "qmovewidget.h"
#include "tablemessages.h"

class DeviceBatch;
class DeviceSdk;
class QDeviceList;
class QVexDialogFactory;
class QAction;
class QMenu;
class QTimer;

namespace Ui {
class VexSeachToolClass;
}

// Version shown after the title in the title bar.
#define VEX_TOOL_VERSION "V2.0.0"
// The exit code of the event loop that asks main for a fresh copy of the program.
constexpr int kRestartExitCode = 888;

// The program's icon (a resource path) for a BASIC_CUSTOMIZATION value.
QString VexAppIcon(int customization);

class VexSeachTool : public QMoveWidget {
    Q_OBJECT

public:
    // sdk: the device SDK the device list and the commands use; it must outlive the window.
    // The event bus and the device store must exist already.
    explicit VexSeachTool(DeviceSdk *sdk, QWidget *parent = nullptr);
    ~VexSeachTool() override;

    // 0: the event loop ends normally; 1: the window hides and the loop ends with
    // kRestartExitCode; other modes do nothing. Returns 0.
    int Quit(int mode);

    // Deletes the dialogs it opened and the device list and leaves the bus, so no worker of
    // the window reaches the bus, the store or the SDK afterwards; main calls it before they
    // go. Safe to repeat.
    void StopWorkers();

    // The search type: the index of the device-type combo (0 cameras, 1 NVRs, 2 ONVIF).
    int SearchType() const;

    // The factory that opens the settings and preview dialogs, for the window and its
    // device tables; the program's own unless set (null restores it).
    void SetDialogFactory(QVexDialogFactory *factory);
    // The local time the time synchronisation sends; the system clock unless set.
    void SetClock(std::function<QDateTime()> clock);
    // Waits until the reboots, resets and time synchronisations asked for so far have
    // reported every device (tests and benchmarks).
    void WaitForDeviceCommands();

signals:
    void SendInputCommand(BATCHTABLEMANAGE command, int syncFlag);
    void SendGetCommand(BATCHTABLEMANAGE &command);
    void SendInputLogCommand(tLogTableManage command, int syncFlag);

public slots:
    // Frame.
    void OnButtonMin();
    void OnButtonMax();
    void OnButtonClose();
    void SetButtonStatus(int type);
    void OnButtonTool();
    void OnButtonHelp();
    void OnButtonAbout();
    void OnButtonLanguage();
    void OnButtonZoomTable();

    // Search controls, tips and log lines.
    void OnButtonSearch();
    void RecvTip(QString tip);
    void RecvAddLog(QString id, QString log);
    void RecvTimerInit();
    void RecvTimeout();
    void RecvTimeChange(int index);

    // Side panel.
    void OnButtonSetIP();
    void OnButtonSetOSD();
    void OnButtonSetBPS();
    void OnButtonSetTime();
    void OnButtonSetDeviceMsg();
    void OnButtonSetHuman();
    void RecvSelectDeviceMsg(tVBatchInformation device);

    // Tool bar, Tool menu and table requests.
    void OnButtonDHCP();
    void OnButtonIPAdaptive();
    void OnButtonAudioSet();
    void OnButtonSyncTime();
    void OnButtonUserSet();
    void OnButtonSupLight();
    void OnButtonSoundAlarm();
    void OnButtonPTZ();
    void OnButtonVideo();
    void OnButtonActionTableHaeder();
    void OnButtonHuman();
    void OnButtonSelRev();
    void OnButtonBatchSetIP();
    void OnButtonUpdate();
    void OnButtonFactory();
    void OnButtonRestart();
    void OnButtonMaintenance();
    void RecvOutputCommand(BATCHTABLEMANAGE command);
    void PreviewDevice(tVBatchInformation device);

    // Workers: what the table's context menu and the openers hand the chosen devices to.
    void BatchSetIP(QList<tVBatchInformation> devices);
    void SetDHCP(QList<tVBatchInformation> devices);
    void SetUpdate(QList<tVBatchInformation> devices);
    void SetFactory(QList<tVBatchInformation> devices);
    void SetRestart(QList<tVBatchInformation> devices);
    void SetIPAdaptive(QList<tVBatchInformation> devices);
    void SetAudioSet(QList<tVBatchInformation> devices);
    void SetVideo(QList<tVBatchInformation> devices);
    void SetSyncTime(QList<tVBatchInformation> devices);
    void SetUserSet(QList<tVBatchInformation> devices);
    void SetSupLight(QList<tVBatchInformation> devices);
    void SetSoundAlarm(QList<tVBatchInformation> devices);
    void SetMaintenance(QList<tVBatchInformation> devices);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void Init();
    void InitUi();
    void InitMenu();
    void InitTableConnect();
    void InitButtonConnect();
    void InitBatchConnect();
    void InitEvent();
    void UninitEvent();
    // Stores the chosen language and offers the restart that applies it.
    void OnLanguageChosen(int index);
    // Keeps the copy of the typed credentials that the bus handler answers from.
    void RememberCredentials();

    static void OnDeviceAddEvent(int event, void *data, int len, void *user);
    static void OnDeviceDelEvent(int event, void *data, int len, void *user);
    static void OnDeviceUpdateEvent(int event, void *data, int len, void *user);
    static void OnAddLogEvent(int event, void *data, int len, void *user);
    static void OnGetPasswordEvent(int event, void *data, int len, void *user);
    static void OnHeaderStyleEvent(int event, void *data, int len, void *user);
    void SendDeviceCommand(int command, const tVBatchInformation &device);

    // Side panel: the stored record of the camera the panel shows, for an Apply button;
    // false, after the tip, when the page or the selection rules it out.
    bool PanelDevice(tVBatchInformation *device);
    // Sends command to the panel's camera and reports the outcome in its status column and
    // the log; onSuccess writes what the camera now has into the update record.
    void ApplyPanelCommand(const tVBatchInformation &device, const QString &command, const QString &successText,
                           const QString &failureText, const QString &failureLog,
                           std::function<void(tVBatchInformation *update)> onSuccess = {});
    // Sends one overlay's switch and corner; the name overlay also its text.
    void ApplyOverlay(int overlay);
    // The audio test of one camera: its talk-back port gets the program's sample sound.
    void SendAudioTest(tVBatchInformation device);
    // Codes 29 to 31: the forced light of a dual-light camera.
    void SendForcedLight(int code, const tVBatchInformation &device);
    // The checked rows of the table the search type shows, after refusing the search types
    // refused (1 NVRs, 2 ONVIF) with their tips; false, with the tip shown, when there is
    // nothing to hand on.
    bool CheckedDevices(QList<tVBatchInformation> *devices, bool refuseNvr, bool refuseOnvif);
    // The User and Code texts as typed.
    QString User() const;
    QString Password() const;

    Ui::VexSeachToolClass *ui;
    QDeviceList *m_pDeviceList = nullptr;
    QTimer *m_pAutoSearchTimer = nullptr;
    QAction *m_pSupLightAction = nullptr;
    QMap<int, QMenu *> m_mapMenu;
    QDateTime m_lastSearchTime;
    int m_nCustomization = 0;
    DeviceSdk *m_pSdk;
    QVexDialogFactory *m_pDialogs;
    std::function<QDateTime()> m_clock;
    std::unique_ptr<DeviceBatch> m_pBatch;

    // The device the side panel shows (kept when it was selected, so Apply never acts on a
    // row the user moved to later) and the overlay block it was shown with.
    QString m_panelDeviceId;
    tOsdCfg m_panelOsd{};

    // "user,code" as typed, refreshed on the GUI thread whenever either field changes, so
    // the credentials request answers without waiting for the GUI thread.
    mutable QMutex m_credentialsLock;
    QString m_credentials;
};
