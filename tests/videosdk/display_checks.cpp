/*
 * Compares a grab of a render window with the colours ReferencePixel computes from the picture
 * that was drawn. FrameOf turns a picture into the frame a display takes; after drawing,
 * CheckColourFields samples a few flat areas within a tolerance, while CheckEveryPixel demands
 * equality everywhere. Both stop at the first mismatch and return its text, or an empty string on
 * success.
 */
#include "display_checks.h"

#include <QDir>

namespace video_test {

Pane::Pane(int width, int height) {
    top.resize(width + 40, height + 40);
    render = new QWidget(&top);
    render->setGeometry(20, 20, width, height);
    render->winId();  // makes it a native window, as the pane's render child is
}

// The frame borrows the picture's buffers, so the picture must outlive each use of it. The size
// counts samples without stride padding: 1280x720 gives 1382400.
tDisplayFrame FrameOf(Picture &p) {
    tDisplayFrame f{};
    f.data = p.y.data();
    f.size = p.width * p.height * 3 / 2;
    f.width = p.width;
    f.height = p.height;
    f.planeY = p.y.data();
    f.planeU = p.u.data();
    f.planeV = p.v.data();
    f.strideY = p.strideY;
    f.strideU = p.strideU;
    f.strideV = p.strideV;
    return f;
}

namespace {

bool SameSample(const Picture &p, int x1, int x2, int row) {
    return p.Y(x1, row) == p.Y(x2, row) && p.U(x1, row) == p.U(x2, row) && p.V(x1, row) == p.V(x2, row);
}

QString Mismatch(int x, int y, uint32_t got, uint32_t want) {
    return QString("pixel %1,%2 is %3, want %4")
        .arg(x)
        .arg(y)
        .arg(got & 0xFFFFFF, 6, 16, QChar('0'))
        .arg(want & 0xFFFFFF, 6, 16, QChar('0'));
}

}  // namespace

QString CheckColourFields(const QImage &grab, const Picture &p, int tolerance) {
    if (grab.isNull()) return "no grab";
    const int minRun = 8;
    int fields = 0;
    // The bars' three bands: the seven bars, the narrow middle row, the bottom blocks.
    for (int row : {p.height / 3, p.height * 71 / 100, p.height * 7 / 8}) {
        for (int start = 0; start < p.width;) {
            int end = start + 1;
            while (end < p.width && SameSample(p, start, end, row)) ++end;
            if (end - start >= minRun) {
                int sx = (start + end - 1) / 2;
                // Scales the sample's centre, not its left edge: a run from 0 up to 180 has sx 89,
                // and 89.5 * 960 / 1280 = 67.125 picks grab column 67.
                int gx = static_cast<int>((sx + 0.5) * grab.width() / p.width);
                int gy = static_cast<int>((row + 0.5) * grab.height() / p.height);
                uint32_t want = ReferencePixel(p, sx, row);
                uint32_t got = grab.pixel(gx, gy);
                if (ChannelDistance(got, want) > tolerance) return Mismatch(gx, gy, got, want);
                ++fields;
            }
            start = end;
        }
    }
    // Without this minimum a blank or single-coloured picture would pass, since a uniform one
    // yields just three fields, one per row.
    return fields >= 7 ? QString() : QString("only %1 colour fields in the picture").arg(fields);
}

QString CheckEveryPixel(const QImage &grab, const Picture &p) {
    if (grab.isNull()) return "no grab";
    for (int y = 0; y < grab.height(); ++y)
        for (int x = 0; x < grab.width(); ++x) {
            uint32_t want = ReferencePixel(p, CentreOf(x, p.width, grab.width()), CentreOf(y, p.height, grab.height()));
            uint32_t got = grab.pixel(x, y);
            // ChannelDistance ignores the top byte, so alpha can't cause a mismatch.
            if (ChannelDistance(got, want) != 0) return Mismatch(x, y, got, want);
        }
    return QString();
}

void SaveScreenshot(const QImage &grab, const QString &name) {
    QDir().mkpath(VS_SCREENSHOT_DIR);
    grab.save(QString(VS_SCREENSHOT_DIR) + "/" + name + ".png");
}

}  // namespace video_test

#if defined(VS_THREAD_SANITIZER)
// Qt 5 synchronises its image thread pool, wait conditions, X event reader and test
// watchdog with futexes that ThreadSanitizer cannot see; races it reports inside those
// libraries are theirs.
extern "C" const char *__tsan_default_suppressions() {
    return "race:libQt5Core.so\nrace:libQt5Gui.so\nrace:libQt5XcbQpa.so\nrace:libQt5Test.so\n";
}
#endif
