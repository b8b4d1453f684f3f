/*
 * Supplies base methods that do nothing and picks the display by Qt's platform name: only "xcb"
 * gets the native-window one, and a failed allocation yields null.
 */
#include "qdisplay.h"

#include <new>

#include <QGuiApplication>

#include "qimagedisplay.h"
#include "qwindisplay.h"

QDisplay::~QDisplay() = default;

int QDisplay::Init(WId, int, int) { return 0; }

int QDisplay::Close() { return 0; }

int QDisplay::Display(tDisplayFrame *) { return 0; }

bool QDisplay::DrawsIntoNativeWindow() const { return false; }

QDisplay *CreateWinDisplay() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return new (std::nothrow) QWinDisplay;
    return new (std::nothrow) QImageDisplay;
}
