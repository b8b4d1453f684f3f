// The display for sessions without X11 (Wayland, offscreen): pictures are converted on
// the caller's thread into preallocated images and painted by Qt on the GUI thread over
// the render window, which is found by its native id. Nothing here touches X.
#pragma once

#include "qdisplay.h"
#include "yuv420_rgb32.h"

class QImagePainter;

class QImageDisplay : public QDisplay {
public:
    // Call on the GUI thread: the painter lives there.
    QImageDisplay();
    ~QImageDisplay() override;
    QImageDisplay(const QImageDisplay &) = delete;
    QImageDisplay &operator=(const QImageDisplay &) = delete;

    int Init(WId window, int width, int height) override;
    int Close() override;
    int Display(tDisplayFrame *frame) override;
    bool DrawsIntoNativeWindow() const override { return false; }

private:
    QImagePainter *m_pPainter;
    Yuv420Scaler m_scaler;
    WId m_window = 0;  // as given to the last Init, for setting up again after Close
    int m_nWidth = 0;
    int m_nHeight = 0;
};
