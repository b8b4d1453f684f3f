// Asks one camera to raise a simulated alarm of the type the installer picks, to check
// that recording and notifications work. "Simulate" sends one test and the dialog stays
// open for more; Return does nothing. It says in the dialog whether the camera took the
// request and reports nothing to the store or the log.
#pragma once

#include "devicerecord.h"
#include "qvexsettingdialog.h"

namespace Ui {
class QVexAlarmTestDialog;
}

class QVexAlarmTestDialog : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexAlarmTestDialog(const tVBatchInformation &device, QWidget *parent = nullptr);
    ~QVexAlarmTestDialog() override;

    // The camera's alarm type number for an item of the alarm-type box (these are the
    // camera's own numbers, not the stream's event codes); 1 (motion) for any other index.
    static int AlarmTypeOfItem(int index);

public slots:
    // Sends one alarm test to a camera (kind 0 or 4); other kinds get nothing.
    void OnButtonSimulate();

protected:
    // Return and Enter do nothing: a test goes out only when "Simulate" is pressed.
    bool ApplySetting() override;

private:
    void InitConnect();

    Ui::QVexAlarmTestDialog *ui_;
    const tVBatchInformation m_device;
};
