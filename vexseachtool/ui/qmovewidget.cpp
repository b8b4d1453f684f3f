#include "qmovewidget.h"

#include <QMouseEvent>
#include <QPropertyAnimation>

namespace {

const int kDragBand = 60;
const int kFadeInMs = 220;

Qt::CursorShape ZoneCursor(int zone) {
    switch (zone) {
    case 11: case 33: return Qt::SizeFDiagCursor;
    case 13: case 31: return Qt::SizeBDiagCursor;
    case 12: case 32: return Qt::SizeVerCursor;
    case 21: case 23: return Qt::SizeHorCursor;
    default: return Qt::ArrowCursor;
    }
}

}  // namespace

QMoveWidget::QMoveWidget(QWidget *parent)
    : QWidget(parent), gesture_(kDragBand, [](const QRect &) { return true; }) {
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);
    setMouseTracking(true);
    setMinimumSize(300, 182);
}

void QMoveWidget::mousePressEvent(QMouseEvent *event) { gesture_.Press(this, event); }

void QMoveWidget::mouseReleaseEvent(QMouseEvent *) {
    gesture_.Release();
    setCursor(Qt::ArrowCursor);
}

void QMoveWidget::mouseMoveEvent(QMouseEvent *event) {
    if (!isMaximized())
        setCursor(ZoneCursor(PressZone(event->pos(), size())));
    gesture_.Move(this, event);
}

void QMoveWidget::keyPressEvent(QKeyEvent *) {}

void QMoveWidget::paintEvent(QPaintEvent *) {}

// The fade-in starts with the first show rather than at construction, so a window built
// long before it is shown still fades in. The window owns the animation: one closed
// during the fade would otherwise leave it behind.
void QMoveWidget::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (faded_)
        return;
    faded_ = true;
    auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(kFadeInMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
