// Screenshots of the program's windows for a person to look at, and pixel samples that
// check their structure (band colours, borders, frames) without golden images.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QString>

class QWidget;

namespace vs::test {

// What the screen shows of w: its region of the root window once it is exposed and
// painted, with whatever lies over it and the desktop behind its see-through parts (on a
// platform without a screen to read, and for a widget not shown, QWidget::grab()).
QImage ScreenImage(QWidget *w);
// ScreenImage(w) saved as <build>/screenshots/<suite>/<name>.png (never committed);
// returns the image. The form's layout is checked in the same state (CheckLayout of
// layout_check.h): a fault fails the running test function.
QImage SaveScreenshot(QWidget *w, const QString &suite, const QString &name);
// What the X server shows of w's window, native child windows included (where video is
// drawn past Qt, which grab() cannot see), saved the same way; returns the image.
QImage SaveScreenGrab(QWidget *w, const QString &suite, const QString &name);
// What the screen shows of a window of another process (the program started as a process),
// saved the same way; returns the image.
QImage SaveForeignWindow(unsigned long window, const QString &suite, const QString &name);

// "" when the pixel at p is expected (each channel within tolerance); otherwise a text
// naming the point, the expected and the actual colour, for QVERIFY2.
QString PixelMismatch(const QImage &image, const QPoint &p, const QColor &expected, int tolerance = 0);

}  // namespace vs::test

// Checks one pixel of an image inside a Qt Test function.
#define VS_VERIFY_PIXEL(image, x, y, r, g, b)                                                         \
    do {                                                                                            \
        const QString vs_mismatch_ = ::vs::test::PixelMismatch((image), QPoint((x), (y)), QColor((r), (g), (b))); \
        QVERIFY2(vs_mismatch_.isEmpty(), qPrintable(vs_mismatch_));                                 \
    } while (0)
