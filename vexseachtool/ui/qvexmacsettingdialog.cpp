/*
 * Checks the typed address, sends it to the camera and reports the outcome through signals. The
 * constructor copies the device record and fills the form; OK then runs ApplySetting, whose return
 * value decides whether the dialog closes. The copied record takes the new address only after the
 * camera confirmed, so the record emitted matches the device.
 */
#include "qvexmacsettingdialog.h"

#include <QRegularExpression>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "ui_qvexmacsettingdialog.h"

namespace {

// Six pairs of hexadecimal digits separated by ":" or "-"; nothing else reaches the command
// line, so no blank or separator can smuggle further parameters into it.
bool IsMacAddress(const QString &text) {
    // The anchored pattern must cover the whole text: five pairs each followed by a separator,
    // then a sixth pair. Twelve digits without separators or a trailing blank therefore fail.
    static const QRegularExpression mac(QRegularExpression::anchoredPattern("([0-9A-Fa-f]{2}[:-]){5}[0-9A-Fa-f]{2}"));
    return mac.match(text).hasMatch();
}

}  // namespace

QVexMacSettingDialog::QVexMacSettingDialog(tVBatchInformation device, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexMacSettingDialog), m_device(std::move(device)) {
    ui->setupUi(this);
    InitConnect();
}

QVexMacSettingDialog::~QVexMacSettingDialog() { delete ui; }

// These buttons carry a _MAC suffix, so ConnectFrameButtons, which looks up fixed names, does not
// connect them.
void QVexMacSettingDialog::InitConnect() {
    ConnectFrameButtons();
    connect(ui->pushButton_Cancel_MAC, &QAbstractButton::clicked, this, &QVexMacSettingDialog::OnButtonClose);
    connect(ui->pushButton_OK_MAC, &QAbstractButton::clicked, this, &QVexMacSettingDialog::OnButtonAffirm);
    ui->lineEdit_MAC->setText(m_device.sMAC);
}

bool QVexMacSettingDialog::ApplySetting() {
    // A device that is no LAN camera gets no command and no log line; the dialog just closes.
    if (!IsLanCamera(m_device))
        return true;
    const QString mac = ui->lineEdit_MAC->text();
    if (!IsMacAddress(mac)) {
        emit SendTip(tr("Please enter a MAC address such as 00:12:34:56:78:9A"));
        return false;
    }
    const QString address = "(" + m_device.sIP + ")";
    if (!SendCameraSet(AppDeviceSdk(), m_device, "ethcfg -act set -ethmac " + mac)) {
        emit SendAddlog(m_device.sDeviceID, "[Error]" + tr("Failed to set mac address") + address, true);
        return true;
    }
    m_device.sMAC = mac;
    emit SendModifyDevice(m_device);
    emit SendAddlog(m_device.sDeviceID, "[Success]" + tr("Set mac address successfully") + address, true);
    return true;
}
