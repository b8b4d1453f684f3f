/*
 * Turns mouse events of a frameless window into moves and resizes. Press records the zone, the
 * geometry and the cursor, Move reads them to drag or resize, and Release ends both. Resizes are
 * computed from the geometry at the press, while drags advance step by step from the last cursor
 * position.
 */
#include "framelessgesture.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <utility>

int PressZone(const QPoint &pos, const QSize &size) {
    // In a 200 by 100 window, (5, 50) gives 20 + 1 = 21, the left edge, and (195, 95) gives 30 + 3
    // = 33, the bottom right corner.
    const int column = pos.x() < kFrameEdge ? 1 : pos.x() > size.width() - kFrameEdge ? 3 : 2;
    const int row = pos.y() < kFrameEdge ? 10 : pos.y() > size.height() - kFrameEdge ? 30 : 20;
    return row + column;
}

// A corner moves two edges, one per switch. The result may have a negative size when an edge
// passes its opposite, so acceptResize has to judge it.
QRect ResizedRect(const QRect &start, int zone, const QPoint &delta) {
    QRect r = start;
    switch (zone / 10) {
    case 1: r.setTop(r.top() + delta.y()); break;
    case 3: r.setBottom(r.bottom() + delta.y()); break;
    }
    switch (zone % 10) {
    case 1: r.setLeft(r.left() + delta.x()); break;
    case 3: r.setRight(r.right() + delta.x()); break;
    }
    return r;
}

QPoint ConfineCursor(const QPoint &cursor, const QVector<ScreenArea> &screens) {
    for (const ScreenArea &screen : screens) {
        if (!screen.geometry.contains(cursor))
            continue;
        const QRect &free = screen.available;
        return QPoint(qBound(free.left(), cursor.x(), free.right()), qBound(free.top(), cursor.y(), free.bottom()));
    }
    return cursor;
}

QVector<ScreenArea> CurrentScreenAreas() {
    QVector<ScreenArea> areas;
    for (const QScreen *screen : QGuiApplication::screens())
        areas.push_back({screen->geometry(), screen->availableGeometry()});
    return areas;
}

FramelessGesture::FramelessGesture(int dragBand, std::function<bool(const QRect &)> acceptResize)
    : dragBand_(dragBand), acceptResize_(std::move(acceptResize)) {}

void FramelessGesture::Press(QWidget *window, const QMouseEvent *event) {
    lastGlobal_ = event->globalPos();
    zone_ = PressZone(event->pos(), window->size());
    // Other buttons and a maximized window leave both flags as they were.
    if (event->button() == Qt::LeftButton && !window->isMaximized()) {
        dragging_ = zone_ == kZoneInside;
        resizing_ = !dragging_;
    }
    pressGeometry_ = window->geometry();
    pressGlobal_ = event->globalPos();
    pressPos_ = event->pos();
}

void FramelessGesture::Move(QWidget *window, const QMouseEvent *event) {
    const QPoint cursor = ConfineCursor(event->globalPos(), CurrentScreenAreas());
    // Puts the real cursor where the calculation below assumes it to be.
    if (cursor != event->globalPos())
        QCursor::setPos(cursor);
    // Zone 22 starts at y = 10, so with a band of 30 only presses at y 10 to 29 drag; lower ones
    // inside do nothing.
    if (dragging_ && pressPos_.y() > 0 && pressPos_.y() < dragBand_) {
        window->move(window->pos() + cursor - lastGlobal_);
        // Without this the next move would add the same distance again.
        lastGlobal_ = cursor;
        return;
    }
    if (resizing_) {
        const QRect r = ResizedRect(pressGeometry_, zone_, cursor - pressGlobal_);
        if (acceptResize_(r))
            window->setGeometry(r);
    }
}

void FramelessGesture::Release() {
    resizing_ = false;
    dragging_ = false;
}
