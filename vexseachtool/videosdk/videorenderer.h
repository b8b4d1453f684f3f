// VideoRenderer puts decoded YUV 4:2:0 pictures into one native X11 window: it converts
// and scales each picture on the caller's thread, in one pass, straight into the
// window's shared-memory image at the window's current size, and shows it. It sets
// itself up for a window and a picture size, and rebuilds everything by itself when a
// draw fails (a destroyed window, a lost segment, a broken connection). It does not set
// up while the screen saver runs; later draws try again. One thread at a time (its
// owner's lock).
#pragma once

#include <stdint.h>

#include "vs_x11_window_image.h"
#include "yuv420_rgb32.h"

struct tVideoRect {
    int left, top, right, bottom;
};

class VideoRenderer {
public:
    typedef void (*DrawCallback)(void *user, void *deviceContext, void *param);

    explicit VideoRenderer(Yuv420Kernel kernel = Yuv420Kernel::Best);
    virtual ~VideoRenderer();
    VideoRenderer(const VideoRenderer &) = delete;
    VideoRenderer &operator=(const VideoRenderer &) = delete;

    // Sets up for the window and picture size: 1 when done, 0 otherwise. The window, size
    // and flag are remembered either way, so a later draw sets up from them.
    virtual int Init(uintptr_t hWnd, int width, int height, int flag);
    // Releases everything; the remembered window and size stay for the next draw.
    virtual void Uninit();
    // Draws one picture of the size given to Init (strides: bytes per row, at least the
    // plane's width). 1 when drawn; 0 when the planes are refused, nothing is set up and
    // setting up fails, or the draw failed (the renderer then rebuilds itself).
    virtual int DrawYuv420(void *unused, const unsigned char *Y, const unsigned char *U, const unsigned char *V,
                           int strideY, int strideU, int strideV);

    // Overlay, colour key, draw callback, crop, margins and monitors have no counterpart
    // on X11: the picture always covers the whole window. Kept for callers; all return 0.
    int SetOverlayMode(int on) { return 0; }
    int SetColorKey(uint32_t colour) { return 0; }
    int SetDrawCallback(DrawCallback callback, void *param, void *user) { return 0; }
    int SetCropRect(const tVideoRect &rect) { return 0; }
    int SetMargins(int left, int top, int right, int bottom) { return 0; }
    int FindMonitor(uintptr_t hWnd) { return 0; }

    // Tests and benchmarks: whether pictures go through shared memory (known once one
    // has been drawn), and how often a draw waited for a server far behind.
    bool UsesSharedMemory() const { return m_image.UsesSharedMemory(); }
    long SlowServerWaits() const { return m_image.SlowServerWaits(); }

private:
    bool Draw(const Yuv420Picture &picture);
    int Recreate();
    void LogFailure(const char *what);

    uintptr_t m_hWnd = 0;
    int m_nVideoWidth = 720;
    int m_nVideoHeight = 576;
    int m_nInitFlag = 1;
    bool m_bSetUp = false;
    bool m_bFailureLogged = false;  // one line per run of failures, not one per picture
    X11WindowImage m_image;
    Yuv420Scaler m_scaler;
};
