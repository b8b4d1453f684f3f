// The stream window dressed for a full-size preview: a caption over the picture for the
// connection's state, indicators for listening and talk-back, motion and human-detection
// icons that stay 5 seconds after each alarm, and a check, some seconds after the login,
// whether the camera is on mobile data (a 4G card's ICCID), which then closes the stream
// and warns about the data it would use.
#pragma once

#include <QString>

#include <atomic>

#include "qstreamwnd.h"

class QPreDrawWidget;
class QTimer;
class Ui_QPreviewWnd;
struct vs_scheduler_s;
struct vs_timer_s;

class QPreviewWnd : public QStreamWnd {
    Q_OBJECT

public:
    explicit QPreviewWnd(QWidget *parent = nullptr);
    ~QPreviewWnd() override;

    void ChangePreviewStream(int streamType) override;
    void OpenDevice(tPreviewInfo info) override;
    void CloseDevice() override;

    QPreDrawWidget *Caption() const { return m_pDrawWidget; }
    // How long after a login the 4G check asks the camera.
    static int Check4GDelayMs();

signals:
    void SendRefreshButton(bool bOpen);
    void Send4GClose(QString iccid);
    void SendStartRecordTimer(QString sFile);

public slots:
    void OnButtonActionOpenAudio();
    void OnButtonActionOpenTalk();
    void OnButtonActionSnap();
    void OnButtonActionRecord();
    void OnButtonActionPtz();
    void OnButtonActionCloseVideo();
    void RecvAiMotionEvent();
    void RecvMoveMotionEvent();
    void RecvCheck4gIccid(QString iccid);
    void RecvStreamEvent(int nevent);
    void RecvRecordEvent(int nevent);

private:
    void OnRefresh(bool open);
    void Start4GCheck();
    void Stop4GCheck();
    // The 4G check, on the shared scheduler's thread.
    static void Check4GIccid(void *window);

    struct vs_timer_s *m_h4GTimer = nullptr;
    QPreDrawWidget *m_pDrawWidget;
    bool m_bAudioOpen = false;
    bool m_bTalkOpen = false;
    bool m_bRecording = false;
    QTimer *m_pRecordTimer = nullptr;
    int m_nAiCount = 0;
    int m_nMoveCount = 0;
    Ui_QPreviewWnd *m_pToolUi;

    // One scheduler runs the checks of every preview window; it lives while a window does.
    static struct vs_scheduler_s *s_h4GScheduler;
    static std::atomic<int> s_n4GTimerCount;
    static int s_nWindows;  // GUI thread only
};
