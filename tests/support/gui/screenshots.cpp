#include "screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdlib>

#include "event_limit.h"
#include "layout_check.h"

namespace vs::test {

namespace {

QImage Save(const QImage &image, const QString &suite, const QString &name) {
    const QString dir = QString(VS_GUI_SCREENSHOT_DIR) + "/" + suite;
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
    return image;
}

}  // namespace

QImage ScreenImage(QWidget *w) {
    // the layouts settle before anything is drawn
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (QGuiApplication::platformName() != "xcb" || !w->isVisible())
        return w->grab().toImage();
    if (!QTest::qWaitForWindowExposed(w->window(), kEventLimitMs))
        qWarning("%s is not on the screen", qPrintable(w->window()->objectName()));
    // painted and handed to the server before the server's picture is read, on the same
    // connection
    w->repaint();
    const QPoint origin = w->mapToGlobal(QPoint(0, 0));
    QScreen *screen = w->window()->windowHandle() != nullptr ? w->window()->windowHandle()->screen()
                                                              : QGuiApplication::primaryScreen();
    return screen->grabWindow(0, origin.x(), origin.y(), w->width(), w->height()).toImage();
}

QImage SaveScreenshot(QWidget *w, const QString &suite, const QString &name) {
    const QImage image = Save(ScreenImage(w), suite, name);
    CheckLayout(w, suite + "/" + name);
    return image;
}

QImage SaveScreenGrab(QWidget *w, const QString &suite, const QString &name) {
    return Save(QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage(), suite, name);
}

QString PixelMismatch(const QImage &image, const QPoint &p, const QColor &expected, int tolerance) {
    if (!image.rect().contains(p))
        return QString("(%1,%2) lies outside the %3x%4 image").arg(p.x()).arg(p.y()).arg(image.width()).arg(image.height());
    const QColor actual = image.pixelColor(p);
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return QString();
    return QString("(%1,%2) is (%3,%4,%5), expected (%6,%7,%8)")
        .arg(p.x()).arg(p.y())
        .arg(actual.red()).arg(actual.green()).arg(actual.blue())
        .arg(expected.red()).arg(expected.green()).arg(expected.blue());
}

}  // namespace vs::test
