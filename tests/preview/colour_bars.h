// Whether a native window shows the camera's test picture: GStreamer's test source draws
// SMPTE colour bars, whose top row is white, yellow, cyan, green, magenta, red and blue
// bars of equal width over the upper two thirds. The centre of each bar is sampled in what
// the X server shows of the window, so a window covered by another, or still empty, fails.
#pragma once

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

namespace vs::test {

inline bool ShowsColourBars(QWidget *render, int tolerance = 60) {
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(render->winId()).toImage();
    if (image.width() < 70 || image.height() < 30)
        return false;
    const QColor bars[] = {{192, 192, 192}, {192, 192, 0}, {0, 192, 192}, {0, 192, 0},
                           {192, 0, 192},   {192, 0, 0},   {0, 0, 192}};
    for (int i = 0; i < 7; ++i) {
        const QColor seen = image.pixelColor((2 * i + 1) * image.width() / 14, image.height() / 3);
        const QColor &want = bars[i];
        // The levels differ between sources (75 % or 100 % bars): each channel is either
        // clearly on or clearly off, as the bar's is.
        auto on = [&](int v) { return v > 128 - tolerance / 2; };
        if (on(seen.red()) != (want.red() > 0) || on(seen.green()) != (want.green() > 0) ||
            on(seen.blue()) != (want.blue() > 0))
            return false;
    }
    return true;
}

}  // namespace vs::test
