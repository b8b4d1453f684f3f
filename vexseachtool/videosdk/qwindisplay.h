// The display that draws through VideoRenderer into a native X11 window.
#pragma once

#include "qdisplay.h"

class VideoRenderer;

class QWinDisplay : public QDisplay {
public:
    QWinDisplay();
    // Takes the renderer (null: none); for tests that script one.
    explicit QWinDisplay(VideoRenderer *renderer);
    ~QWinDisplay() override;
    QWinDisplay(const QWinDisplay &) = delete;
    QWinDisplay &operator=(const QWinDisplay &) = delete;

    int Init(WId window, int width, int height) override;
    int Close() override;
    int Display(tDisplayFrame *frame) override;
    bool DrawsIntoNativeWindow() const override { return true; }

private:
    VideoRenderer *m_pRenderer;
};
