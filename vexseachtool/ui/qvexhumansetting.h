// One camera's human detection: the "HDetect" switch (enable) and the "HF Detect" switch
// (screenenable). The dialog reads the camera's whole human detection configuration and
// writes it back whole with the two switches as chosen, so the area grid, schedule and
// thresholds go back exactly as read; a camera that confirms has its switch stored.
//
// OK is enabled only after a complete read: every value, the whole grid and the whole
// schedule. Anything less would write made-up values over the camera's own.
#pragma once

#include "config_records.h"
#include "devicerecord.h"
#include "qvexsettingdialog.h"

namespace Ui {
class QVexHumanSetting;
}

class QVexHumanSetting : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexHumanSetting(tVBatchInformation device, QWidget *parent = nullptr);
    ~QVexHumanSetting() override;

protected:
    bool ApplySetting() override;

private:
    void InitConnect();
    bool GetDeviceChannelMsg();
    void SetDeviceMsg();

    Ui::QVexHumanSetting *ui;
    tVBatchInformation m_device;
    tHumanDetectCfg m_human{};
};
