// A settings dialog that switches one camera function on or off on every selected camera:
// an exclusive pair "radioButton_Open" / "radioButton_Close" that starts from the first
// camera's field (1 shows Open; 0 and the unset -1 show Close; without a camera in the
// selection, from the first record's), and on OK one set command
// per LAN camera ending in " 1" or " 0". A camera that confirms gets the field stored, so
// the dialog opened again shows what the camera now has.
#pragma once

#include <QList>

#include "devicerecord.h"
#include "qvexsettingdialog.h"

// What a switch dialog changes; the texts are translated in the dialog's own context.
struct tSwitchSetting {
    const char *command;             // the set command without its value
    int tVBatchInformation::*field;  // the field the switch shows and a success stores
    const char *successText;         // status and log texts
    const char *failureText;
};

class QVexSwitchDialog : public QVexSettingDialog {
    Q_OBJECT

protected:
    QVexSwitchDialog(const QList<tVBatchInformation> &devices, const tSwitchSetting &setting, QWidget *parent);

    // The connection step, after setupUi: the frame's buttons, then the switch's start state.
    void InitConnect();
    bool ApplySetting() override;

private:
    bool OpenChosen() const;

    QList<tVBatchInformation> m_listDevice;
    tSwitchSetting m_setting;
};
