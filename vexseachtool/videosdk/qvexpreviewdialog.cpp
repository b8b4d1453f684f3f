#include "qvexpreviewdialog.h"

#include <QPointer>

#include "qstreamwnd.h"
#include "qvextipdialog.h"
#include "ui_qvexpreviewdialog.h"

namespace {

// The message for a stream error by the device's login state; null for none.
const char *StreamErrorText(int state) {
    switch (state) {
    case 1: return QT_TRANSLATE_NOOP("QVexPreviewDialog", "Connect timeout");
    case 2: return QT_TRANSLATE_NOOP("QVexPreviewDialog", "Connecting fail");
    case 3: return QT_TRANSLATE_NOOP("QVexPreviewDialog", "User or password erro");
    case 4: return QT_TRANSLATE_NOOP("QVexPreviewDialog", "Connect timeout");
    case 5: return QT_TRANSLATE_NOOP("QVexPreviewDialog", "Connect err");
    default: return nullptr;  // 0: connected; nothing to say
    }
}

const char kIpConflictText[] = QT_TRANSLATE_NOOP("QVexPreviewDialog", "Ip confilct");

}  // namespace

QVexPreviewDialog::QVexPreviewDialog(const tVBatchInformation &device, const QString &user,
                                     const QString &password, QWidget *parent)
    : QMoveDialog(parent), ui(new Ui::QVexPreviewDialog), m_device(device), m_sUser(user), m_sPassword(password) {
    ui->setupUi(this);
    setAttribute(Qt::WA_Hover);
    ConnectSignals();
    OpenPreview();
}

QVexPreviewDialog::~QVexPreviewDialog() {
    EndPreview();
    delete ui;
}

// The preview ends in one order, at its close or else at its deletion, before the widgets
// go: the pane closes the stream (joining its decoder), talk-back and listening with their
// sound devices, and drops what was queued for it. Events already queued for this dialog
// find it closing and change nothing, so a closed preview shows nothing the camera says
// afterwards; they can only run while it is whole (no event loop runs in its teardown, and
// Qt drops its queue with it).
void QVexPreviewDialog::EndPreview() {
    m_bClosing = true;
    ui->widget_preciew->CloseDevice();
}

void QVexPreviewDialog::ConnectSignals() {
    ui->label_IP->setText(m_device.sIP);
    ui->pushButton_close->setFocusPolicy(Qt::NoFocus);
    connect(ui->pushButton_close, &QAbstractButton::clicked, this, &QVexPreviewDialog::OnButtonClose);
    ui->TalkingButton->setFocusPolicy(Qt::NoFocus);
    connect(ui->TalkingButton, &QPushButton::clicked, this,
            [this] { ui->widget_preciew->EnableTalk(ui->TalkingButton->isChecked()); });
    ui->AudioButton->setFocusPolicy(Qt::NoFocus);
    connect(ui->AudioButton, &QPushButton::clicked, this,
            [this] { ui->widget_preciew->EnableAudio(ui->AudioButton->isChecked()); });
    // The pane's render window is native and covers the picture area; the toggles are
    // native windows too, above it, or the video would be drawn over them.
    for (QWidget *toggle : {static_cast<QWidget *>(ui->TalkingButton), static_cast<QWidget *>(ui->AudioButton)}) {
        toggle->setAttribute(Qt::WA_NativeWindow);
        toggle->raise();
    }
}

void QVexPreviewDialog::OpenPreview() {
    const tPreviewInfo info = MainStreamOf(m_device, m_sUser, m_sPassword);
    m_pStreamWnd = ui->widget_preciew;
    // Emitted on the decoder thread, which must never wait for this thread (it may be
    // joining the decoder): the event is posted.
    connect(m_pStreamWnd, &QStreamWnd::SendStreamEvent, this, &QVexPreviewDialog::RecvStreamEvent,
            Qt::QueuedConnection);
    m_pStreamWnd->lower();
    m_pStreamWnd->StartPreview(info);
}

void QVexPreviewDialog::OnButtonClose() { reject(); }

void QVexPreviewDialog::reject() {
    EndPreview();
    QMoveDialog::reject();
}

void QVexPreviewDialog::RecvStreamEvent(int nevent) {
    if (m_bClosing)
        return;
    const char *text = nullptr;
    if (nevent == 1)
        text = StreamErrorText(m_pStreamWnd->GetDeviceState());
    else if (nevent == 8)
        text = kIpConflictText;
    if (!text)
        return;  // playing, alarms, snapshot outcomes and codes it does not know
    // The message's own event loop delivers further events meanwhile: the preview closes
    // once, after this message.
    m_bClosing = true;
    tTipInformation tip;
    tip.text = tr(text);
    tip.bFlag = false;
    tip.nSeconds = 2;
    QPointer<QVexPreviewDialog> alive(this);
    ShowTipDialog(tip);
    if (alive)
        OnButtonClose();
}
