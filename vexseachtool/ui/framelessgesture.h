// What the frameless window and dialog bases share: the press zones of a window's edges,
// the rectangle a resize asks for, keeping the cursor off the task bar, and the state of
// one press-move-release gesture.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

#include <functional>

class QMouseEvent;
class QWidget;

// Width of the border in which a press grabs an edge or a corner.
constexpr int kFrameEdge = 10;

// Zone code of a point: row (10 top edge, 20 inside, 30 bottom edge) plus column (1 left
// edge, 2 inside, 3 right edge); 22 is the inside of the window.
int PressZone(const QPoint &pos, const QSize &size);
constexpr int kZoneInside = 22;

// start with the edges that zone names moved by delta (22 moves nothing).
QRect ResizedRect(const QRect &start, int zone, const QPoint &delta);

// One screen: its whole geometry and the part the task bars leave free.
struct ScreenArea {
    QRect geometry;
    QRect available;
};

// The cursor kept inside the free part of the screen under it, so it never rests on a
// task bar on any side of any screen; unchanged when no screen holds it.
QPoint ConfineCursor(const QPoint &cursor, const QVector<ScreenArea> &screens);
// The screens of the running application.
QVector<ScreenArea> CurrentScreenAreas();

// Press, move and release of the left button on a frameless window: a press inside the
// drag band (from the top, in zone 22) drags the window, a press on an edge resizes it.
class FramelessGesture {
public:
    // dragBand: a press less than this far below the top drags; acceptResize: whether a
    // resized rectangle may be applied.
    FramelessGesture(int dragBand, std::function<bool(const QRect &)> acceptResize);

    void Press(QWidget *window, const QMouseEvent *event);
    void Move(QWidget *window, const QMouseEvent *event);
    void Release();

    int zone() const { return zone_; }

private:
    int dragBand_;
    std::function<bool(const QRect &)> acceptResize_;
    int zone_ = 0;
    bool resizing_ = false;
    bool dragging_ = false;
    QRect pressGeometry_;
    QPoint pressGlobal_;
    QPoint pressPos_;
    QPoint lastGlobal_;
};
