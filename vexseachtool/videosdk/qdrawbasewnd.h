// The drawing surface of a video pane: a native child window that the display draws the
// pictures into, the grey placeholder with "KVT" while no device is open, the red frame
// of a selected pane, and an optional frameless tool window that floats over the pane.
// It also keeps the members of the picture path, guarded by the frame lock: the decoder
// thread draws under its shared side, every change of the display pointer takes the
// exclusive side.
#pragma once

#include <mutex>
#include <shared_mutex>
#include <QWidget>

class QAudioInput;
class QAudioOutput;
class QDisplay;
class QIODevice;
struct SdkDevice;

class QDrawBaseWnd : public QWidget {
    Q_OBJECT

public:
    explicit QDrawBaseWnd(QWidget *parent = nullptr);
    ~QDrawBaseWnd() override;

    // Stores the selection and repaints the pane.
    virtual void SetSelected(bool selected);
    bool IsSelected() const { return m_bSelected; }
    // Installs widget as the tool window: frameless, translucent, kept over the pane.
    void SetToolWidget(QWidget *widget);
    // The tool window; a plain one is made and installed first when none is.
    QWidget *GetToolWidget();
    // The child window the pictures are drawn into.
    QWidget *RenderWidget() const { return m_pRenderWidget; }

signals:
    void SendBeClick();
    void SendBeDoubleClick();
    void SendFreshWidget();

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Takes the render window's handle whenever Qt makes the window.
    bool eventFilter(QObject *watched, QEvent *event) override;

    QWidget *m_pRenderWidget;
    QWidget *m_pToolWidget = nullptr;
    bool m_bSelected = false;
    SdkDevice *m_hDevice = nullptr;
    QAudioInput *m_pAudioInput = nullptr;
    QAudioOutput *m_pAudioOutput = nullptr;
    QIODevice *m_pAudioOutputDevice = nullptr;
    QDisplay *m_pDisplay = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    WId m_nWndId = 0;
    bool m_bDisplayInit = false;
    // A lock the thread checkers see (the C library's), unlike Qt's own.
    std::shared_mutex m_frameLock;

private:
    void KeepToolOverPane(bool resize);
};

// The placeholder's font size for a pane of this width: 30 pixels at 400, within 15..50.
int PlaceholderPixelSize(int width);
