/*
 * Paints, clips, places and runs dialogs. The two run functions share one path: RunDialog sets
 * position and flags and blocks in exec(), and RunAndDeleteDialog adds the deletion afterwards.
 * Clipping is separate and lasts as long as the window, through an event filter that renews the
 * mask at each resize.
 */
#include "dialogframe.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRegion>

#include "vs_x11_compositing.h"

namespace {

// Keeps the window's mask a rounded rectangle of its size.
class RoundedMask : public QObject {
public:
    // The window becomes the parent, so Qt deletes the filter with it. The first Apply covers the
    // current size, since a resize event may not follow.
    RoundedMask(QWidget *window, int radius) : QObject(window), radius_(radius) {
        window->installEventFilter(this);
        Apply(window);
    }

    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize)
            Apply(static_cast<QWidget *>(watched));
        // Returning false lets the window still handle its own resize.
        return false;
    }

private:
    void Apply(QWidget *window) const {
        QPainterPath path;
        path.addRoundedRect(QRectF(window->rect()), radius_, radius_);
        window->setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    int radius_;
};

}  // namespace

const char kActionButtonStyle[] =
    "QPushButton{border-radius:5px;font-size:14px;font-weight:400;color:#FFFFFF;line-height:19px;"
    "background-color:rgb(54,171,76);border-style:outset;}"
    "QPushButton:hover{background-color:rgb(62,198,87);}"
    "QPushButton:pressed{background-color:rgb(48,153,67);}"
    "QPushButton:disabled{border:1px solid #CDCDCD;background-color:#CDCDCD;color:#B4B4B4;}";

void PaintStandardFrame(QWidget *dialog) {
    const QColor green(54, 171, 76);
    const QColor client(255, 250, 250);
    QPainter painter(dialog);
    painter.setPen(QPen(client, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(green);
    painter.drawRect(0, 0, dialog->width(), dialog->height());
    painter.setBrush(client);
    // The client area is drawn over the green: in a 400 by 300 dialog it starts at (10, 30) and
    // measures 380 by 260, which leaves 10 pixels at the right and bottom.
    painter.drawRect(10, 30, dialog->width() - 20, dialog->height() - 40);
}

void ClipRoundedCorners(QWidget *window, int radius) {
    if (QGuiApplication::platformName() != "xcb" || vs_x11_compositing_manager_running())
        return;
    new RoundedMask(window, radius);
}

int RunDialog(QDialog *dialog) {
    const QDesktopWidget *desktop = QApplication::desktop();
    // Uses the size the dialog has now, so it must be sized before this call.
    dialog->move((desktop->width() - dialog->width()) / 2, (desktop->height() - dialog->height()) / 2);
    dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    return dialog->exec();
}

int RunAndDeleteDialog(QDialog *dialog) {
    QPointer<QDialog> alive(dialog);
    const int result = RunDialog(dialog);
    // The pointer is null if the dialog was destroyed during exec(), and deleting null does
    // nothing.
    delete alive.data();
    return result;
}
