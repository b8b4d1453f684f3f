// The frame every settings dialog stands on. Its form follows fixed conventions, which the
// frame relies on by object name: the title label "label_tip" in the green band, the
// title-bar close button "Close", and the buttons "pushButton_OK" and "pushButton_Cancel".
//
// - Close, Cancel and Escape close the dialog: it hides and deletes itself later, so its
//   opener keeps no pointer.
// - OK and Return apply the dialog's setting (ApplySetting), then close it. While OK is
//   disabled Return does nothing either: a dialog whose values could not be read keeps OK
//   disabled, so values that were never read are never written to a whole selection.
// - The standard look: a green band and margins around a near-white client area.
#pragma once

#include <QList>
#include <QString>

#include "devicerecord.h"
#include "devicesdk.h"
#include "qmovedialog.h"

class QVexSettingDialog : public QMoveDialog {
    Q_OBJECT

public:
    explicit QVexSettingDialog(QWidget *parent = nullptr);

signals:
    // A message for the user, shown by the opener's tip display when it connects it.
    void SendTip(QString tip);
    void SendAddlog(QString id, QString log, bool bshowstatus);
    void SendModifyDevice(tVBatchInformation device);

public slots:
    void OnButtonClose() override;
    void OnButtonAffirm() override;

protected:
    void paintEvent(QPaintEvent *event) override;

    // The dialog's action on OK or Return; returns whether the dialog closes afterwards (an
    // input refused with a tip keeps it open). The frame's own action only closes.
    virtual bool ApplySetting();

    // Connects the form's standard buttons that it has: Close and Cancel to OnButtonClose,
    // OK to OnButtonAffirm; the close button takes no focus. Call after setupUi.
    void ConnectFrameButtons();

    // Reads "<word> -act list" from device, the camera whose values the form shows: the
    // first camera of the selection (FirstCamera), null when the selection holds none. On
    // failure, or without a camera, the dialog shows the read-failure state and false comes
    // back.
    bool ReadDeviceConfig(const tVBatchInformation *device, const QString &word, QString *reply,
                          int replyCapacity = DeviceSdk::kVxpReplyCapacity);
    // The read-failure state: OK disabled and the title label saying so.
    void ShowReadFailure();
};

// The first record of a list, or null for an empty list.
const tVBatchInformation *FirstDevice(const QList<tVBatchInformation> &devices);
