// Switches the PTZ function on or off on every selected LAN camera. The record's nPTZ is the
// camera's "ptz=" of devappopt, so a confirmed change is stored there.
#pragma once

#include "qvexswitchdialog.h"

namespace Ui {
class QVexPTZDialog;
}

class QVexPTZDialog : public QVexSwitchDialog {
    Q_OBJECT

public:
    QVexPTZDialog(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexPTZDialog() override;

private:
    Ui::QVexPTZDialog *ui;
};
