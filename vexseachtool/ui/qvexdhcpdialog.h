// Switches DHCP on or off on every selected LAN camera.
#pragma once

#include "qvexswitchdialog.h"

namespace Ui {
class QVexDHCPDialog;
}

class QVexDHCPDialog : public QVexSwitchDialog {
    Q_OBJECT

public:
    QVexDHCPDialog(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexDHCPDialog() override;

private:
    Ui::QVexDHCPDialog *ui;
};
