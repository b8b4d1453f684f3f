// Checks shared by the display tests: a native render window inside a top-level widget,
// as a video pane has it, the frame a pane hands to a display, and the colour fields of
// ffmpeg's bars looked up in a grab of the window.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "qdisplay.h"
#include "test_pictures.h"

namespace video_test {

// A top-level widget holding a native child of the given size: the render window.
struct Pane {
    QWidget top;
    QWidget *render;
    Pane(int width, int height);
    WId window() const { return render->winId(); }
};

tDisplayFrame FrameOf(Picture &picture);

// Compares the centre of every uniform colour field of the picture (runs of at least
// 8 equal samples on rows in each band of the bars) with the pixel at the matching
// place of the grab, which must be the window's size. Empty when all are within
// `tolerance` of the formula; else the first mismatch.
QString CheckColourFields(const QImage &grab, const Picture &picture, int tolerance);

// Empty when every pixel of the grab equals the formula's colour of the picture's pixel
// under its centre (the grab being of any size); else the first mismatch.
QString CheckEveryPixel(const QImage &grab, const Picture &picture);

// Saves a grab as <build>/screenshots/videosdk/<name>.png.
void SaveScreenshot(const QImage &grab, const QString &name);

}  // namespace video_test
