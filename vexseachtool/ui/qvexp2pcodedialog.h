// Shows one device's ID and P2P text and draws its P2P identifier as a QR code, so the
// installer can let a customer's phone scan it. Sends nothing and changes nothing; the
// close button, Escape, Return and Enter all close it.
#pragma once

#include "devicerecord.h"
#include "qvexsettingdialog.h"

namespace Ui {
class QVexP2PCodeDialog;
}

class QVexP2PCodeDialog : public QVexSettingDialog {
    Q_OBJECT

public:
    QVexP2PCodeDialog(const tVBatchInformation &device, QWidget *parent = nullptr);
    ~QVexP2PCodeDialog() override;

    // The identifier inside a P2P text "status(identifier)": everything after the first
    // "(", without the closing ")". Empty when the text has no "(".
    static QString QRText(const QString &p2pId);

protected:
    // The standard frame with the code on top.
    void paintEvent(QPaintEvent *event) override;

private:
    void InitConnect();

    Ui::QVexP2PCodeDialog *ui_;
    const tVBatchInformation m_device;
};
