/*
 * Shows one message; the constructor builds the form first, because InitConnect wires its buttons
 * and writes the text into its label.
 */
#include "qvextipwindowdialog.h"

#include "ui_qvextipwindowdialog.h"

QVexTipWindowDialog::QVexTipWindowDialog(QString text, QWidget *parent)
    : QVexSettingDialog(parent), ui(new Ui::QVexTipWindowDialog), m_sText(std::move(text)) {
    ui->setupUi(this);
    InitConnect();
}

QVexTipWindowDialog::~QVexTipWindowDialog() { delete ui; }

void QVexTipWindowDialog::InitConnect() {
    ConnectFrameButtons();
    ui->label_tipmsg->setWordWrap(true);
    ui->label_tipmsg->setText(m_sText);
}
