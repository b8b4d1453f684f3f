#include "screenshots.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <optional>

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

// Where the X server has a window's top-left corner on the screen, asked on a connection of
// its own (the one Qt reads its events from stays Qt's).
class ServerPlaces {
public:
    ServerPlaces() : x_(xcb_connect(nullptr, nullptr)) {}
    ~ServerPlaces() { xcb_disconnect(x_); }
    ServerPlaces(const ServerPlaces &) = delete;
    ServerPlaces &operator=(const ServerPlaces &) = delete;

    // Nothing when the server cannot say.
    std::optional<QPoint> origin(WId window) {
        if (xcb_connection_has_error(x_))
            return std::nullopt;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x_)).data->root;
        xcb_translate_coordinates_reply_t *at = xcb_translate_coordinates_reply(
            x_, xcb_translate_coordinates(x_, static_cast<xcb_window_t>(window), root, 0, 0), nullptr);
        if (at == nullptr)
            return std::nullopt;
        const QPoint origin(at->dst_x, at->dst_y);
        std::free(at);
        return origin;
    }

private:
    xcb_connection_t *x_;
};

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
    // A move asked of a window lands on the server later (after a resize, say): the screen
    // is read once the server has the window where Qt has it.
    QWidget *window = w->window();
    ServerPlaces server;
    if (!QTest::qWaitFor([&] { return server.origin(window->winId()) == window->mapToGlobal(QPoint(0, 0)); },
                         kEventLimitMs))
        qWarning("%s is not where Qt has it on the screen", qPrintable(window->objectName()));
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

QImage SaveForeignWindow(unsigned long window, const QString &suite, const QString &name) {
    return Save(QGuiApplication::primaryScreen()->grabWindow(static_cast<WId>(window)).toImage(), suite, name);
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
