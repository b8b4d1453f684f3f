// The scheduled reboot of LAN cameras: whether a camera reboots by itself, on which day of
// the week (or every day) and at which full hour; sysctrl's arben, arbweek and arbtm. The
// values are read from the first device; each combo box's item index is the value on the
// wire. OK sends the same schedule to every selected camera.
#pragma once

#include <QList>

#include "devicerecord.h"
#include "qvexsettingdialog.h"

namespace Ui {
class QVexMaintainDialog;
}

class QVexMaintainDialog : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexMaintainDialog(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexMaintainDialog() override;

protected:
    bool ApplySetting() override;

private:
    void InitConnect();
    void GetDeviceChannelMsg();
    void SetDeviceMsg();

    Ui::QVexMaintainDialog *ui;
    QList<tVBatchInformation> m_listDevice;
    // As read from the first camera (0 until read).
    int m_nEnable = 0;
    int m_nHour = 0;
    int m_nWeekday = 0;
};
