#include "screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace vs::test {

namespace {

QImage Save(const QImage &image, const QString &suite, const QString &name) {
    const QString dir = QString(VS_GUI_SCREENSHOT_DIR) + "/" + suite;
    QDir().mkpath(dir);
    image.save(dir + "/" + name + ".png");
    return image;
}

}  // namespace

QImage SaveScreenshot(QWidget *w, const QString &suite, const QString &name) {
    return Save(w->grab().toImage(), suite, name);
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
