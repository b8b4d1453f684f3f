/*
 * Shows a message that counts down once a second and closes itself. ShowTipDialog builds the
 * dialog, waits in RunDialog until OnButtonClose rejects it, then deletes it and clears
 * s_showingTip, the pointer that turns away a second tip meanwhile.
 */
#include "qvextipdialog.h"

#include <QPointer>
#include <QTimer>

#include "dialogframe.h"
#include "ui_qvextipdialog.h"
#include "vexlog.h"

namespace {

const int kTickMs = 1000;

// The tip on screen; the program shows one at a time.
QVexTipDialog *s_showingTip = nullptr;

}  // namespace

QVexTipDialog::QVexTipDialog(tTipInformation info, QWidget *parent)
    : QMoveDialog(parent), ui_(new Ui::QVexTipDialog), info_(std::move(info)), timer_(new QTimer(this)) {
    ui_->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    ClipRoundedCorners(this, kPanelRadius);
    ui_->label_tipmsg->setWordWrap(true);
    ShowMessage();
    connect(ui_->pushButton_OK, &QAbstractButton::clicked, this, &QVexTipDialog::OnButtonClose);
    connect(timer_, &QTimer::timeout, this, &QVexTipDialog::OnUpdate);
    timer_->start(kTickMs);
}

QVexTipDialog::~QVexTipDialog() {
    timer_->stop();
    delete ui_;
}

void QVexTipDialog::OnButtonClose() { reject(); }

void QVexTipDialog::OnUpdate() {
    // Zero is still displayed for a second: a start of 2 shows 2, 1 and 0, then closes on the
    // third tick, about three seconds after the timer started.
    if (--info_.nSeconds < 0) {
        OnButtonClose();
        return;
    }
    ShowMessage();
}

void QVexTipDialog::ShowMessage() {
    ui_->label_tipmsg->setText(info_.text + "\n" + QString("( %1 s").arg(info_.nSeconds) +
                               tr(" The window automatically closes)"));
}

int ShowTipDialog(tTipInformation info) {
    if (s_showingTip != nullptr) {
        VEX_LOG_ERR("ShowTipDialog: another tip is showing, dropped \"%s\"\n", qUtf8Printable(info.text));
        return -1;
    }
    // The guarded pointer turns null if the dialog is deleted during the nested loop, and the
    // delete below then does nothing.
    QPointer<QVexTipDialog> dialog = new QVexTipDialog(std::move(info), nullptr);
    s_showingTip = dialog;
    dialog->setModal(true);
    RunDialog(dialog);
    // Deleted at once: the next tip may show now, and the pending deferred deletion goes
    // with the dialog.
    delete dialog.data();
    s_showingTip = nullptr;
    return 0;
}
