/*
 * Wraps a preview window in a fixed-size frame drawn by paintEvent. The constructor copies the
 * device and credentials, fixes the size and lets InitUI place the children and start the preview.
 * The close button goes through reject(), which closes the device before the dialog ends; the
 * destructor closes it too, for a dialog deleted without reject().
 */
#include "qpreviewdialog.h"

#include <QPainter>

#include "qbasebutton.h"
#include "qpreviewwnd.h"
#include "resourcesdir.h"

namespace {

const int kWidth = 1036;
const int kHeight = 652;
const int kBand = 38;

}  // namespace

QPreviewDialog::QPreviewDialog(const tVBatchInformation &device, const QString &user, const QString &password,
                               QWidget *parent)
    : QMoveDialog(parent), m_device(device), m_sUser(user), m_sPassword(password) {
    // The size is set before InitUI, which places the children from width() and height().
    resize(kWidth, kHeight);
    setFixedSize(kWidth, kHeight);
    setMinimumSize(kWidth, kHeight);
    setMaximumSize(kWidth, kHeight);
    setAttribute(Qt::WA_Hover);
    setWindowTitle(tr("Preview"));
    InitUI();
}

// The preview window is a child, so it still exists here; the base destructor deletes it
// afterwards.
QPreviewDialog::~QPreviewDialog() { m_pPreviewWnd->CloseDevice(); }

void QPreviewDialog::InitUI() {
    const tPreviewInfo info = MainStreamOf(m_device, m_sUser, m_sPassword);
    m_pPreviewWnd = new QPreviewWnd(this);
    // Leaves 38 pixels on each side: 1036 x 652 gives a preview of 960 x 576.
    m_pPreviewWnd->setGeometry(kBand, kBand, width() - 2 * kBand, height() - 2 * kBand);
    m_pPreviewWnd->raise();
    auto *close = new QBaseButton(this);
    close->SetButtonImage(GetResourcesDir() + "/Logo/close_normal.png", GetResourcesDir() + "/Logo/close_normal.png",
                          GetResourcesDir() + "/Logo/close_press.png");
    close->setGeometry(width() - 33, 5, 26, 26);
    close->setFocusPolicy(Qt::NoFocus);
    connect(close, &QAbstractButton::clicked, this, &QPreviewDialog::OnButtonClose);
    m_pPreviewWnd->StartPreview(info);
}

void QPreviewDialog::OnButtonClose() { reject(); }

// The preview ends at the close, not at the deletion that follows: a closed window takes
// nothing more from the camera.
void QPreviewDialog::reject() {
    m_pPreviewWnd->CloseDevice();
    QMoveDialog::reject();
}

void QPreviewDialog::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setPen(QPen(QBrush(QColor(255, 250, 250)), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(QColor(54, 171, 76));
    painter.drawRect(0, 0, width(), kBand);
    painter.setBrush(QColor(255, 255, 255));
    // Starts below the title band; its full height runs past the bottom edge, where painting is
    // clipped.
    painter.drawRect(0, kBand, width(), height());
    painter.setBrush(QColor(20, 26, 52));
    painter.drawRect(kBand, height() - 62, 100, 24);
    painter.setPen(QPen(QColor(255, 255, 255), 1.0));
    painter.drawText(QPoint(18, 20), tr("Preview"));
}
