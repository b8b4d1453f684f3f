// Asks one camera to raise a simulated alarm of the type the installer picks, to check
// that recording and notifications work. Stays open for further tests and says in the
// dialog whether the camera took the request; reports nothing to the store or the log.
#pragma once

#include "devicerecord.h"
#include "qmovedialog.h"

class DeviceSdk;

namespace Ui {
class QVexAlarmTestDialog;
}

class QVexAlarmTestDialog : public QMoveDialog {
    Q_OBJECT

public:
    // Room for the camera's reply, terminating zero included.
    static constexpr int kReplyCapacity = 2048;

    // sdk must outlive the dialog.
    QVexAlarmTestDialog(const tVBatchInformation &device, DeviceSdk *sdk, QWidget *parent = nullptr);
    ~QVexAlarmTestDialog() override;

    // The camera's alarm type number for an item of the alarm-type box (these are the
    // camera's own numbers, not the stream's event codes); 1 (motion) for any other index.
    static int AlarmTypeOfItem(int index);

signals:
    void SendTip(QString tip);

public slots:
    void OnButtonClose() override;
    // Sends one alarm test to a camera (kind 0 or 4); other kinds get nothing.
    void OnButtonSimulate();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void InitConnect();

    Ui::QVexAlarmTestDialog *ui_;
    const tVBatchInformation m_device;
    DeviceSdk *const m_pSdk;
};
