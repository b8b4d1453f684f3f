/*
 * Asks a yes or no question and passes the answer back through a structure owned by the caller.
 * The dialog keeps only a pointer to it, so the structure must outlive the dialog's use of it.
 */
#include "qaffirmdialog.h"

#include "dialogframe.h"
#include "ui_qaffirmdialog.h"

QAffirmDialog::QAffirmDialog(tAffirmInformation *info, QWidget *parent)
    : QMoveDialog(parent), ui_(new Ui::QAffirmDialog), info_(info) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ClipRoundedCorners(this, kPanelRadius);
    connect(ui_->pushButton_Cancel, &QAbstractButton::clicked, this, &QAffirmDialog::OnButtonClose);
    connect(ui_->pushButton_OK, &QAbstractButton::clicked, this, &QAffirmDialog::OnButtonAffirm);
    ui_->pushButton_Cancel->setFocusPolicy(Qt::NoFocus);
    ui_->pushButton_OK->setFocusPolicy(Qt::NoFocus);
    ui_->label_tipmsg->setWordWrap(true);
    ui_->label_tipmsg->setText(info_->text);
}

QAffirmDialog::~QAffirmDialog() { delete ui_; }

void QAffirmDialog::OnButtonClose() {
    info_->bAffirm = false;
    reject();
}

void QAffirmDialog::OnButtonAffirm() {
    info_->bAffirm = true;
    // The answer is stored first, so a directly connected receiver already finds it set.
    emit SendAffirm();
    // Both buttons end in reject(), so exec()'s result cannot tell them apart; only bAffirm does.
    reject();
}

int ShowAffirmDialog(const QString &text) {
    tAffirmInformation info;
    // Closing the dialog without either button therefore counts as a refusal, returned as -1.
    info.bAffirm = false;
    info.text = text;
    auto *dialog = new QAffirmDialog(&info, nullptr);
    dialog->setModal(true);
    RunDialog(dialog);
    return info.bAffirm ? 0 : -1;
}
