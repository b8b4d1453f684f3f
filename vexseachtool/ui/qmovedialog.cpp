#include "qmovedialog.h"

#include <QKeyEvent>

namespace {

const int kDragBand = 38;
// A resize is applied only to at least this size; every dialog of the program is smaller,
// so in practice dialogs are only moved.
const int kMinResizeWidth = 1260;
const int kMinResizeHeight = 840;

}  // namespace

QMoveDialog::QMoveDialog(QWidget *parent)
    : QDialog(parent, Qt::WindowFlags()), gesture_(kDragBand, [](const QRect &r) {
          return r.width() >= kMinResizeWidth && r.height() >= kMinResizeHeight;
      }) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setMouseTracking(true);
}

void QMoveDialog::reject() {
    hide();
    deleteLater();
}

void QMoveDialog::OnButtonClose() {}

void QMoveDialog::OnButtonAffirm() {}

void QMoveDialog::mousePressEvent(QMouseEvent *event) { gesture_.Press(this, event); }

// The dialog never sets a cursor of its own, so a release leaves the cursor alone (taking
// back the application's override cursor here would undo another window's busy cursor).
void QMoveDialog::mouseReleaseEvent(QMouseEvent *) { gesture_.Release(); }

void QMoveDialog::mouseMoveEvent(QMouseEvent *event) { gesture_.Move(this, event); }

void QMoveDialog::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        OnButtonClose();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnButtonAffirm();
        break;
    default:
        break;
    }
}
