// Sets the MAC address of one LAN camera (ethcfg's ethmac). It reports through its own
// signals instead of the device store and the operation log: SendModifyDevice with the
// record holding the new address when the camera confirmed, and SendAddlog with the
// outcome's log text in either case. A text that is no MAC address is refused with a tip
// before anything is sent.
#pragma once

#include "devicerecord.h"
#include "qvexsettingdialog.h"

namespace Ui {
class QVexMacSettingDialog;
}

class QVexMacSettingDialog : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexMacSettingDialog(tVBatchInformation device, QWidget *parent = nullptr);
    ~QVexMacSettingDialog() override;

protected:
    bool ApplySetting() override;

private:
    void InitConnect();

    Ui::QVexMacSettingDialog *ui;
    tVBatchInformation m_device;
};
