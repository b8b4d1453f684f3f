#include "qvexp2pcodedialog.h"

#include <QPainter>
#include <QPixmap>

#include "qrcodeimage.h"
#include "ui_qvexp2pcodedialog.h"

namespace {

// Where the code is drawn: the symbol is scaled into this square.
const QRect kCodeRect(100, 90, 180, 180);

}  // namespace

QVexP2PCodeDialog::QVexP2PCodeDialog(const tVBatchInformation &device, QWidget *parent)
    : QVexSettingDialog(parent), ui_(new Ui::QVexP2PCodeDialog), m_device(device) {
    ui_->setupUi(this);
    InitConnect();
}

QVexP2PCodeDialog::~QVexP2PCodeDialog() { delete ui_; }

QString QVexP2PCodeDialog::QRText(const QString &p2pId) {
    const int open = p2pId.indexOf('(');
    if (open < 0)
        return QString();
    QString text = p2pId.mid(open + 1);
    // Only a closing parenthesis is dropped: cutting any other last character would show a
    // code that differs from the identifier on the screen.
    if (text.endsWith(')'))
        text.chop(1);
    return text;
}

void QVexP2PCodeDialog::InitConnect() {
    ConnectFrameButtons();
    ui_->label_ID->setText(m_device.sDeviceID);
    ui_->label_P2PID->setText(m_device.sP2PID);
}

void QVexP2PCodeDialog::paintEvent(QPaintEvent *event) {
    QVexSettingDialog::paintEvent(event);
    QPixmap code;
    if (!GenerateQRCodePixmap(QRText(m_device.sP2PID), &code))
        return;
    // Scaled without smoothing, so every module stays a sharp black or white block.
    QPainter(this).drawPixmap(kCodeRect, code);
}
