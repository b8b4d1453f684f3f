#include "videorenderer.h"

#include "debug_log.h"

VideoRenderer::VideoRenderer(Yuv420Kernel kernel) : m_scaler(kernel) {}

VideoRenderer::~VideoRenderer() { Uninit(); }

void VideoRenderer::LogFailure(const char *what) {
    if (m_bFailureLogged) return;
    m_bFailureLogged = true;
    VS_LOG_UI_ERR("video renderer: %s (window 0x%lx, %dx%d): %s\n", what, static_cast<unsigned long>(m_hWnd),
                  m_nVideoWidth, m_nVideoHeight, m_image.LastError());
}

int VideoRenderer::Init(uintptr_t hWnd, int width, int height, int flag) {
    // Remembered even when the set-up fails, so that each later draw tries again for
    // this window and this size (a picture size changed while the screen saver ran
    // must not be drawn on an image set up for the old one).
    m_hWnd = hWnd;
    m_nVideoWidth = width;
    m_nVideoHeight = height;
    m_nInitFlag = flag;
    m_bSetUp = false;
    m_image.Detach();
    if (width <= 0 || height <= 0 || hWnd == 0 || hWnd > UINT32_MAX) {
        LogFailure("no window or no picture size");
        return 0;
    }
    if (!m_image.Connect()) {
        LogFailure("no display");
        return 0;
    }
    if (m_image.ScreenSaverActive()) {
        LogFailure("screen saver on, waiting");
        return 0;
    }
    if (!m_image.Attach(static_cast<uint32_t>(hWnd))) {
        LogFailure("cannot draw into the window");
        return 0;
    }
    m_bSetUp = true;
    m_bFailureLogged = false;
    return 1;
}

void VideoRenderer::Uninit() {
    m_image.Release();
    m_scaler.Release();
    m_bSetUp = false;
}

// Everything goes and is set up again for the remembered window and size.
int VideoRenderer::Recreate() { return Init(m_hWnd, m_nVideoWidth, m_nVideoHeight, m_nInitFlag); }

bool VideoRenderer::Draw(const Yuv420Picture &picture) {
    X11WindowImage::Pixels pixels;
    if (!m_image.BeginPicture(&pixels)) return false;
    m_scaler.Convert(picture, Rgb32Image{pixels.data, pixels.strideBytes, pixels.width, pixels.height});
    return m_image.ShowPicture();
}

int VideoRenderer::DrawYuv420(void *, const unsigned char *Y, const unsigned char *U, const unsigned char *V,
                              int strideY, int strideU, int strideV) {
    Yuv420Picture picture;
    picture.y = Y;
    picture.u = U;
    picture.v = V;
    picture.strideY = strideY;
    picture.strideU = strideU;
    picture.strideV = strideV;
    picture.width = m_nVideoWidth;
    picture.height = m_nVideoHeight;
    // A bad picture says nothing about the window: refuse it without rebuilding.
    if (!Yuv420PictureValid(picture)) return 0;
    if (!m_bSetUp && !Init(m_hWnd, m_nVideoWidth, m_nVideoHeight, m_nInitFlag)) return 0;
    if (Draw(picture)) return 1;
    LogFailure("picture not drawn, rebuilding");
    Recreate();
    return 0;
}
