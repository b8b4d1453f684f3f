// One camera's GB/T 28181 registration: the function's switch and eleven texts (codes,
// the SIP server, intervals and the account), read from the camera and written back as
// typed when Apply is pressed; the dialog stays open afterwards. Return does not apply.
//
// A text the camera did not list has its field hidden and is left out of the command, so
// the camera keeps it; a switch the camera did not report as on or off checks neither
// button and is left out until the user picks one. A text holding a blank, ";" or "#" is
// refused with a tip, since the camera would read it as more than one value.
#pragma once

#include <QMap>
#include <QString>

#include "devicerecord.h"
#include "qvexsettingdialog.h"

class QLabel;
class QLineEdit;

namespace Ui {
class QVexGuoBiaoCfgDialog;
}

class QVexGuoBiaoCfgDialog : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexGuoBiaoCfgDialog(tVBatchInformation device, QWidget *parent = nullptr);
    ~QVexGuoBiaoCfgDialog() override;

public slots:
    void OnButtonOK();
    // Return and Enter do nothing in this dialog: only Apply writes.
    void OnButtonAffirm() override;

private:
    struct tTextField {
        QLabel *label;
        QLineEdit *edit;
        bool listed;  // the camera listed the key, so the command carries it
    };

    void InitConnect();
    void GetDeviceChannelMsg();
    // The set command, or an empty text after a tip about a field it cannot carry.
    QString SetCommand();

    Ui::QVexGuoBiaoCfgDialog *ui;
    tVBatchInformation m_device;
    QMap<QString, tTextField> m_fields;  // by key
};
