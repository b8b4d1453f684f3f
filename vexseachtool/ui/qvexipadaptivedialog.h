// Switches IP adaptation (the camera's ipadaen) on or off on every selected LAN camera.
#pragma once

#include "qvexswitchdialog.h"

namespace Ui {
class QVexIPAdaptiveDialog;
}

class QVexIPAdaptiveDialog : public QVexSwitchDialog {
    Q_OBJECT

public:
    QVexIPAdaptiveDialog(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexIPAdaptiveDialog() override;

private:
    Ui::QVexIPAdaptiveDialog *ui;
};
