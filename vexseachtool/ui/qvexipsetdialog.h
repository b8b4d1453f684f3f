// Gives the selected devices new network settings in one pass: the first device the typed
// address, each later one the next free host address of the gateway's network, all of
// them the typed mask and gateway. LAN cameras get "ethcfg -act set" with their DHCP and
// IP adaptation switches; NVRs get the SETIP text command by multicast.
//
// Input is checked before anything is sent (a refusal shows a tip and keeps the dialog
// open): the gateway, the mask and the address as dotted decimal, the address a host of
// the gateway's network. When the network has no address left for a device, it and the
// devices after it are left as they are, with one tip.
#pragma once

#include <QList>

#include "devicerecord.h"
#include "ipv4numbering.h"
#include "qvexsettingdialog.h"

namespace Ui {
class QVexIPSetDialog;
}

class QVexIPSetDialog : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexIPSetDialog(QList<tVBatchInformation> devices, QWidget *parent = nullptr);
    ~QVexIPSetDialog() override;

    // The address after ip for the next device, with the form's gateway and mask; "" with a
    // tip when ip, the gateway or the mask is refused or the network has no next address.
    QString GetNextIP(QString ip);

protected:
    bool ApplySetting() override;

private:
    void InitConnect();
    // Emits the tip that tells the user why the input was refused; false for ADDRESS_ACCEPTED.
    bool Refused(eAddressRefusal refusal);
    void SetCameraAddress(const tVBatchInformation &device, quint32 address);
    void SetNvrAddress(const tVBatchInformation &device, quint32 address);

    Ui::QVexIPSetDialog *ui;
    QList<tVBatchInformation> m_listDevice;
    // The DHCP and IP adaptation rows are shown only when the first device is a camera;
    // hidden rows are not applied, so cameras keep their own switches.
    bool m_bSwitchesShown = false;
    IPv4Numbering m_numbering;
};
