// The display interface: the narrow seam between a video pane and the code that puts
// pictures on the screen. A pane sets a display up for its native render window and a
// picture size, hands it decoded YUV 4:2:0 pictures, and closes it. Displays come only
// from CreateWinDisplay. All calls for one display come from one thread at a time (the
// pane's frame lock); it may be deleted on the GUI thread.
#pragma once

#include <stdint.h>

#include <QWindow>

// A decoded picture handed to Display; valid only during the call.
struct tDisplayFrame {
    unsigned char *data;    // start of the picture (the Y plane)
    int32_t size;           // width x height x 3 / 2
    int32_t width;
    int32_t height;
    unsigned char *planeY;
    unsigned char *planeU;  // Cb, half width and half height
    unsigned char *planeV;  // Cr, half width and half height
    int32_t strideY;        // bytes from one row to the next
    int32_t strideU;
    int32_t strideV;
};

class QDisplay {
public:
    virtual ~QDisplay();
    // 0 when set up, -1 when not (a display that failed tries again when it draws).
    virtual int Init(WId window, int width, int height);
    virtual int Close();
    // 0 when drawn, -1 when not.
    virtual int Display(tDisplayFrame *frame);
    // True when pictures are drawn straight into the native window, past Qt: the pane
    // then keeps Qt from painting the render window over them (its updates off). False
    // when the display has Qt paint the pictures, which needs the updates on.
    virtual bool DrawsIntoNativeWindow() const;
};

// A new display for this session's windowing system, owned by the caller; null when it
// cannot be allocated. On X11 pictures are drawn into the native window; elsewhere
// (Wayland, offscreen) Qt paints them on the GUI thread. Call it on the GUI thread.
QDisplay *CreateWinDisplay();
