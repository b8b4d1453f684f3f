#include "qwindisplay.h"

#include <new>

#include "videorenderer.h"

QWinDisplay::QWinDisplay() : m_pRenderer(new (std::nothrow) VideoRenderer) {}

QWinDisplay::QWinDisplay(VideoRenderer *renderer) : m_pRenderer(renderer) {}

QWinDisplay::~QWinDisplay() {
    if (m_pRenderer) m_pRenderer->Uninit();
    delete m_pRenderer;
}

int QWinDisplay::Init(WId window, int width, int height) {
    if (!m_pRenderer) return -1;
    return m_pRenderer->Init(static_cast<uintptr_t>(window), width, height, 1) ? 0 : -1;
}

int QWinDisplay::Close() {
    if (m_pRenderer) m_pRenderer->Uninit();
    return 0;
}

// The first failure is usually a resized or lost window that the renderer answers by
// rebuilding itself; the second call draws the same picture on the rebuilt image.
int QWinDisplay::Display(tDisplayFrame *frame) {
    if (!m_pRenderer || !frame) return -1;
    for (int attempt = 0; attempt < 2; ++attempt)
        if (m_pRenderer->DrawYuv420(nullptr, frame->planeY, frame->planeU, frame->planeV, frame->strideY,
                                    frame->strideU, frame->strideV))
            return 0;
    return -1;
}
