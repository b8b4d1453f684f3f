// The raw command console for one device: the installer types a command line, chooses
// whether it is a VXP command or a shell command, applies it and reads the device's reply
// as it came back. The escape hatch for any setting that has no dialog of its own: it
// checks no device kind, stays open for further commands and reports nothing to the store
// or the operation log.
#pragma once

#include "devicerecord.h"
#include "qvexsettingdialog.h"

namespace Ui {
class QVexDebugDialog;
}

class QVexDebugDialog : public QVexSettingDialog {
    Q_OBJECT

public:
    // Room for the reply of one command, terminating zero included.
    static constexpr int kReplyCapacity = 4096;

    QVexDebugDialog(const tVBatchInformation &device, QWidget *parent = nullptr);
    ~QVexDebugDialog() override;

public slots:
    // Sends the typed line (Apply, or Return in the command line); nothing when it is empty.
    void OnButtonOK();

protected:
    // Return outside the command line does nothing, and the console never closes itself.
    bool ApplySetting() override;

private:
    Ui::QVexDebugDialog *ui_;
    const tVBatchInformation m_device;
};
