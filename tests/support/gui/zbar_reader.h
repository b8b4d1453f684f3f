// Reading QR and bar codes off pictures with zbarimg, the decoder a phone or a hand
// scanner stands in for: pictures drawn one pixel per module get the quiet zone a reader
// needs and are scaled up (nearest neighbour, so modules stay sharp) before they are read.
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

namespace vs::test {

// code surrounded by quietModules white modules on every side, then every pixel made a
// scale x scale block.
QImage WithQuietZone(const QImage &code, int quietModules, int scale);

// A code image cut from a larger picture (a grab) at rect, scaled by scale (nearest
// neighbour) and laid on a white margin of marginPixels.
QImage CropForReading(const QImage &picture, const QRect &rect, int scale, int marginPixels);

// What `zbarimg -q` prints for image (with --raw: the data alone, else "TYPE:data"), the
// last line end removed; "" when it finds no code or cannot run.
QString ZbarRead(const QImage &image, bool raw = true);

// ZbarRead of every image, in order, from one run of zbarimg (a test that reads a hundred
// symbols starts one process, not a hundred); all "" when it cannot run.
QStringList ZbarReadEach(const QVector<QImage> &images, bool raw = true);

}  // namespace vs::test
