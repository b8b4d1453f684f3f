#include "qvexdebugdialog.h"

#include <QFontDatabase>

#include "appdevicesdk.h"
#include "devicesdk.h"
#include "ui_qvexdebugdialog.h"
#include "vexlog.h"

namespace {

// A shell command travels as a VXP command with this prefix and one blank.
const char kShellPrefix[] = "KVT=2.0 sh ";
// The reply box's form names a Windows font; where that is missing, the CJK font that the
// install script brings, so Chinese replies show as text instead of empty boxes.
const char kCjkFallbackFamily[] = "Noto Sans CJK SC";

void UseInstalledFont(QWidget *widget) {
    QFont font = widget->font();
    if (!QFontDatabase().hasFamily(font.family())) {
        font.setFamily(kCjkFallbackFamily);
        widget->setFont(font);
    }
}

}  // namespace

QVexDebugDialog::QVexDebugDialog(const tVBatchInformation &device, QWidget *parent)
    : QVexSettingDialog(parent), ui_(new Ui::QVexDebugDialog), m_device(device) {
    ui_->setupUi(this);
    UseInstalledFont(ui_->textEdit_returnKey);
    ConnectFrameButtons();
    connect(ui_->pushButton_apply, &QPushButton::clicked, this, &QVexDebugDialog::OnButtonOK);
    ui_->pushButton_apply->setFocusPolicy(Qt::NoFocus);
    connect(ui_->lineEdit_command, &QLineEdit::returnPressed, this, &QVexDebugDialog::OnButtonOK);
}

QVexDebugDialog::~QVexDebugDialog() { delete ui_; }

bool QVexDebugDialog::ApplySetting() { return false; }

void QVexDebugDialog::OnButtonOK() {
    const QString text = ui_->lineEdit_command->text();
    if (text.isEmpty())
        return;
    QString command;
    if (ui_->radioButton_vxp->isChecked()) {
        command = text;
    } else if (ui_->radioButton_shell->isChecked()) {
        command = kShellPrefix + text;
    } else {
        VEX_LOG_ERR("OnButtonSend type:error\n");
        return;
    }
    // Without the program's SDK (not started) the command goes nowhere, as to a silent device.
    DeviceSdk *sdk = AppDeviceSdk();
    QString reply;
    const int ret = sdk != nullptr
                        ? sdk->SendVxpCommand(m_device.sDeviceID, m_device.sIP, command, &reply, kReplyCapacity)
                        : VXP_RESULT_NONE;
    VEX_LOG_TRACE("ret = %d\n", ret);
    // Plain text: a reply is shown exactly as the device sent it, markup included.
    ui_->textEdit_returnKey->setPlainText(reply);
}
