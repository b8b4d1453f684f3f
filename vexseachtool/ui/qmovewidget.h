// Base of the main window: a frameless, translucent top-level widget that the user moves
// by dragging the 60-pixel band at its top and resizes by dragging its edges, with a
// cursor that shows which edge a press would grab. It fades in when first shown.
#pragma once

#include <QWidget>

#include "framelessgesture.h"

class QMoveWidget : public QWidget {
    Q_OBJECT

public:
    explicit QMoveWidget(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    // Swallows every key: the window has no keyboard behaviour of its own.
    void keyPressEvent(QKeyEvent *event) override;
    // Paints nothing: only the child widgets show on the translucent background.
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    FramelessGesture gesture_;
    bool faded_ = false;
};
