// Base of every dialog: frameless and on top, moved by dragging the 38-pixel band at its
// top. Escape calls OnButtonClose and Return or Enter OnButtonAffirm; every other key is
// swallowed, so QDialog's own Escape and default-button handling never run.
//
// The contract of every dialog built on it: OnButtonClose closes (through reject), the
// title bar's close button and Escape reach it; OnButtonAffirm performs the dialog's
// action, the OK button and Return reach it; a closed dialog hides and deletes itself, so
// its opener keeps no pointer.
#pragma once

#include <QDialog>

#include "framelessgesture.h"

class QMoveDialog : public QDialog {
    Q_OBJECT

public:
    explicit QMoveDialog(QWidget *parent = nullptr);

    // Hides the dialog and schedules its deletion; harmless when called again before the
    // deletion has run. (Still QDialog's slot; not declared again so the class's own slots
    // stay the two below.)
    void reject() override;

public slots:
    virtual void OnButtonClose();
    virtual void OnButtonAffirm();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    FramelessGesture gesture_;
};
