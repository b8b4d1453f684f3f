#include "qvexipsetdialog.h"

#include <QButtonGroup>

#include <memory>

#include "appdevicesdk.h"
#include "cameraset.h"
#include "ui_qvexipsetdialog.h"

namespace {

enum eSwitchId { SWITCH_OPEN = 0, SWITCH_CLOSE = 1 };

// The form's radio buttons are not auto-exclusive: a button group makes each pair an
// either-or. Open shows a field of 1; 0 and the unset -1 show Close.
void ExclusivePair(QWidget *owner, QRadioButton *open, QRadioButton *close, int field) {
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    group->addButton(open, SWITCH_OPEN);
    group->addButton(close, SWITCH_CLOSE);
    (field == 1 ? open : close)->setChecked(true);
}

}  // namespace

QVexIPSetDialog::QVexIPSetDialog(QList<tVBatchInformation> devices, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexIPSetDialog), m_listDevice(std::move(devices)) {
    ui->setupUi(this);
    InitConnect();
}

QVexIPSetDialog::~QVexIPSetDialog() { delete ui; }

void QVexIPSetDialog::InitConnect() {
    ConnectFrameButtons();
    ui->pushButton_OK->setFocusPolicy(Qt::NoFocus);
    ui->pushButton_Cancel->setFocusPolicy(Qt::NoFocus);
    const tVBatchInformation *first = FirstDevice(m_listDevice);
    ExclusivePair(this, ui->radioButton_DHCP_Open, ui->radioButton_DHCP_Close, first != nullptr ? first->nDHCP : -1);
    ExclusivePair(this, ui->radioButton_IP_Open, ui->radioButton_IP_Close, first != nullptr ? first->nIPAdaptive : -1);
    if (first == nullptr)
        return;
    m_bSwitchesShown = IsLanCamera(*first);
    if (!m_bSwitchesShown) {
        const QList<QWidget *> rows = {ui->label_DHCP,        ui->radioButton_DHCP_Open, ui->radioButton_DHCP_Close,
                                       ui->label_IP_adaptive, ui->radioButton_IP_Open,   ui->radioButton_IP_Close};
        for (QWidget *row : rows)
            row->hide();
    }
    ui->lineEdit_IP->setText(first->sIP);
    ui->lineEdit_Mask->setText(first->sMask);
    ui->lineEdit_Gate->setText(first->sGateway);
}

bool QVexIPSetDialog::Refused(eAddressRefusal refusal) {
    switch (refusal) {
    case ADDRESS_ACCEPTED:
        return false;
    case ADDRESS_BAD_GATEWAY:
        emit SendTip(tr("Please enter the correct gataway address"));
        break;
    case ADDRESS_BAD_MASK:
        emit SendTip(tr("Please enter the correct mask address"));
        break;
    case ADDRESS_BAD_IP:
        emit SendTip(tr("Please enter the correct IP address"));
        break;
    case ADDRESS_INCOMPLETE_IP:
        emit SendTip(tr("Please enter the full IP address"));
        break;
    case ADDRESS_OUTSIDE_GATEWAY_NET:
        emit SendTip(tr("The ip address is inconsistent with the gateway"));
        break;
    }
    return true;
}

QString QVexIPSetDialog::GetNextIP(QString ip) {
    quint32 address = 0;
    quint32 next = 0;
    if (Refused(m_numbering.SetNetwork(ui->lineEdit_Gate->text(), ui->lineEdit_Mask->text())) ||
        Refused(m_numbering.CheckAddress(ip, &address)) || Refused(m_numbering.NextAddress(address, &next)))
        return QString();
    return IPv4Text(next);
}

bool QVexIPSetDialog::ApplySetting() {
    quint32 address = 0;
    if (Refused(m_numbering.SetNetwork(ui->lineEdit_Gate->text(), ui->lineEdit_Mask->text())) ||
        Refused(m_numbering.CheckAddress(ui->lineEdit_IP->text(), &address)))
        return false;
    // Numbering goes on from the last address handed out, never from a passed-over
    // device's own address, so no two devices are given one address.
    bool handedOut = false;
    for (const tVBatchInformation &device : m_listDevice) {
        const bool nvr = device.eDevicetype == DEV_TYPE_NVR;
        if (!nvr && !IsLanCamera(device))
            continue;
        // Once the network has run out of addresses it stays out: one tip, and this device
        // and the rest keep their addresses.
        if (handedOut && Refused(m_numbering.NextAddress(address, &address)))
            break;
        handedOut = true;
        if (nvr)
            SetNvrAddress(device, address);
        else
            SetCameraAddress(device, address);
    }
    return true;
}

void QVexIPSetDialog::SetCameraAddress(const tVBatchInformation &device, quint32 address) {
    const QString ip = IPv4Text(address);
    const QString mask = IPv4Text(m_numbering.mask());
    const QString gateway = IPv4Text(m_numbering.gateway());
    const int dhcp = ui->radioButton_DHCP_Open->isChecked() ? 1 : 0;
    const int adaptive = ui->radioButton_IP_Open->isChecked() ? 1 : 0;
    QString command = QString("ethcfg -act set -ethip %1 -ethmask %2 -ethgw %3").arg(ip, mask, gateway);
    if (m_bSwitchesShown)
        command += QString(" -ethdhcp %1 -ipadaen %2").arg(dhcp).arg(adaptive);
    // The record still holds the address the camera has now, which picks the local
    // adapter that reaches it; the camera itself is found by its ID.
    const bool ok = SendCameraSet(AppDeviceSdk(), device, command);
    auto update = std::make_unique<tVBatchInformation>();
    if (ok) {
        update->sIP = ip;
        update->sMask = mask;
        update->sGateway = gateway;
        if (m_bSwitchesShown) {
            update->nDHCP = dhcp;
            update->nIPAdaptive = adaptive;
        }
    }
    const QString status = ok ? tr("IP address changed successfully") : tr("Failed to change IP address");
    const QString log = ok ? tr("Modify Ethernet information successfully") : tr("Failed to modify Ethernet information");
    ReportOutcome(std::move(update), device.sDeviceID, status, OutcomeLogLine(log, ip));
}

// The NVR takes the command by multicast and never answers it, so a sent datagram is not a
// confirmed change: the stored address changes only when a later search finds the NVR there.
void QVexIPSetDialog::SetNvrAddress(const tVBatchInformation &device, quint32 address) {
    const QString ip = IPv4Text(address);
    const QString command = QString("METHOD ID=%1#CMD=SETIP#PARAM=%2,%3,%4#")
                                .arg(device.sDeviceID, ip, IPv4Text(m_numbering.mask()),
                                     IPv4Text(m_numbering.gateway()));
    DeviceSdk *sdk = AppDeviceSdk();
    const bool sent = sdk != nullptr && sdk->SendNvrCommand(command) == 1;
    const QString status = sent ? tr("IP address change sent") : tr("Failed to change IP address");
    const QString log = sent ? status : tr("Failed to modify Ethernet information");
    ReportOutcome(std::make_unique<tVBatchInformation>(), device.sDeviceID, status, OutcomeLogLine(log, ip));
}
