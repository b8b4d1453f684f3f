/*
 * Keeps what is drawn over the picture in step with the device and its stream, and runs a delayed
 * SIM query after a login. OpenDevice and CloseDevice wrap the base class's login and logout and
 * emit SendRefreshButton, whose slot sets the caption and indicators. The query runs on a
 * scheduler thread shared by the windows and sends its answer to RecvCheck4gIccid as a queued
 * signal. Stream events reach RecvStreamEvent, which changes the caption or shows an alarm icon.
 * Stop4GCheck has to run before the device or the window goes.
 */
#include "qpreviewwnd.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "appdevicesdk.h"
#include "qpredrawwidget.h"
#include "qsettingmanage.h"
#include "replyvalue.h"
#include "ui_qpreviewwnd.h"
#include "vexlog.h"
#include "vs_scheduler.h"

namespace {

const int kAlarmIconMs = 5000;
const int kCheck4GDelayMs = 2000;  // the camera's session is up by then
const int k4GReplyBytes = 1204;

}  // namespace

vs_scheduler_t *QPreviewWnd::s_h4GScheduler = nullptr;
std::atomic<int> QPreviewWnd::s_n4GTimerCount{0};
int QPreviewWnd::s_nWindows = 0;

int QPreviewWnd::Check4GDelayMs() { return g_SettingManage.TimerMs(kCheck4GDelayMs); }

QPreviewWnd::QPreviewWnd(QWidget *parent)
    : QStreamWnd(parent), m_pDrawWidget(nullptr), m_pToolUi(new Ui_QPreviewWnd) {
    ++s_nWindows;
    m_pDrawWidget = new QPreDrawWidget(this);
    SetToolWidget(m_pDrawWidget);
    m_pToolUi->setupUi(GetToolWidget());
    m_pToolUi->AudioButton->hide();
    m_pToolUi->AiLabel->hide();
    m_pToolUi->MoveLabel->hide();
    m_pToolUi->RecordButton->setVisible(m_bRecording);
    m_pToolUi->TalkingButton->setVisible(m_bTalkOpen);
    connect(this, &QStreamWnd::SendStreamEvent, this, &QPreviewWnd::RecvStreamEvent);
    connect(this, &QStreamWnd::SendRecordEvent, this, &QPreviewWnd::RecvRecordEvent);
    connect(this, &QPreviewWnd::Send4GClose, this, &QPreviewWnd::RecvCheck4gIccid);
    // Resumes a stream that the 4G check closed. The device is still logged in and EndStream left
    // no stream, so StartPreview only opens the stream again; the timer handle is still set, so no
    // second check closes it. The request is copied because StartPreview takes a reference and
    // m_previewInfo can be written during the call.
    connect(m_pDrawWidget, &QPreDrawWidget::SendButtonBeClick, this, [this] {
        m_pDrawWidget->SetText("");
        const tPreviewInfo request = m_previewInfo;
        StartPreview(request);
    });
    connect(this, &QPreviewWnd::SendRefreshButton, this, &QPreviewWnd::OnRefresh);
}

QPreviewWnd::~QPreviewWnd() {
    // The base destructor calls its own CloseDevice, not the override here, so the check has to be
    // stopped in this place. Otherwise the scheduler thread could call Check4GIccid with a
    // destroyed window.
    Stop4GCheck();
    // The shared scheduler goes with the last window, after that window's own timer.
    // A window is deleted on the GUI thread; the check only reads a card and emits.
    if (--s_nWindows == 0 && s_h4GScheduler) {
        // On failure the pointer is kept, so a window made later uses this scheduler instead of
        // creating another.
        if (vs_delete_scheduler(s_h4GScheduler) == -1)
            VEX_LOG_ERR("QPreviewWnd: Preview4GCheck did not end\n");
        else
            s_h4GScheduler = nullptr;
    }
    if (m_pRecordTimer) {
        m_pRecordTimer->stop();
        delete m_pRecordTimer;
        m_pRecordTimer = nullptr;
    }
    delete m_pToolUi;
}

void QPreviewWnd::OpenDevice(tPreviewInfo info) {
    QStreamWnd::OpenDevice(info);
    // StartPreview logs in through this override and opens the stream afterwards. The signal is
    // delivered directly on the GUI thread, so the caption is set before the stream is opened.
    emit SendRefreshButton(true);
    if (IsDeviceOpen())
        Start4GCheck();
}

void QPreviewWnd::CloseDevice() {
    // Has to come before the base call, which holds the device lock exclusively: a running check
    // needs that lock shared, so waiting for it under the exclusive lock would deadlock. An answer
    // the check has already queued is then dropped by EndStream.
    Stop4GCheck();
    QStreamWnd::CloseDevice();
    emit SendRefreshButton(false);
}

void QPreviewWnd::Start4GCheck() {
    // Only Stop4GCheck clears the handle, so it stays set after the check has run and marks this
    // login as checked.
    if (m_h4GTimer)
        return;
    if (!s_h4GScheduler)
        s_h4GScheduler = vs_create_scheduler("Preview4GCheck");
    // The preview goes on without the check; the next login tries to create the scheduler again.
    if (!s_h4GScheduler)
        return;
    m_h4GTimer = vs_create_timer(s_h4GScheduler, Check4GDelayMs(), 0, &QPreviewWnd::Check4GIccid, this);
    if (m_h4GTimer)
        ++s_n4GTimerCount;
}

// Waits for a check that is running: once it returns the check never touches the window.
void QPreviewWnd::Stop4GCheck() {
    if (!m_h4GTimer)
        return;
    --s_n4GTimerCount;
    vs_delete_timer(m_h4GTimer);
    m_h4GTimer = nullptr;
}

// Scheduler thread. It only asks the camera (the device lock keeps the device open for
// the exchange); what follows from the answer is done on the GUI thread.
void QPreviewWnd::Check4GIccid(void *window) {
    auto *self = static_cast<QPreviewWnd *>(window);
    if (!self)
        return;
    QString reply;
    {
        std::shared_lock<std::shared_mutex> lock(self->m_deviceLock);
        DeviceSdk *sdk = AppDeviceSdk();
        if (!self->m_hDevice || !sdk)
            return;
        sdk->SendVxpText(self->m_hDevice, QStringLiteral("sim4g -act list"), &reply, k4GReplyBytes);
    }
    const QString iccid = ExtractReplyValue(reply, QStringLiteral("iccid="), QStringLiteral(";"));
    VS_LOG_DBG("Get_Iccid [%s]\n", iccid.toUtf8().constData());
    emit self->Send4GClose(iccid);  // queued to the GUI thread
}

void QPreviewWnd::RecvCheck4gIccid(QString iccid) {
    // The answer was queued, so the device may have been closed meanwhile. An ICCID of fewer than
    // two characters counts as no card, and the stream goes on.
    if (!IsDeviceOpen() || iccid.size() < 2)
        return;
    // A camera on mobile data: its stream is closed, the device stays logged in.
    m_pRenderWidget->setUpdatesEnabled(true);
    EndStream();
    if (m_bRecording)
        OnButtonActionRecord();
    // The slot is a toggle, so it is called only while listening is on; without the test it would
    // switch listening on.
    if (m_bAudioOpen)
        OnButtonActionOpenAudio();
    m_pDrawWidget->SetText(tr("It is a 4G device,please pay attention to the data consumption."));
}

void QPreviewWnd::ChangePreviewStream(int streamType) {
    if (m_previewInfo.nLinkMode == LINK_MODE_CLOUD && m_bRecording)
        OnButtonActionRecord();
    // Listening is toggled off before the switch and on after it, which also discards sound still
    // waiting in the ring. If the base class ignores the request, for example because that stream
    // type is already set, the second toggle still restores listening.
    const bool listening = m_bAudioOpen;
    if (listening)
        OnButtonActionOpenAudio();
    QStreamWnd::ChangePreviewStream(streamType);
    if (listening)
        OnButtonActionOpenAudio();
}

void QPreviewWnd::OnRefresh(bool open) {
    if (open) {
        m_pDrawWidget->SetText(tr("Connecting"));
    } else {
        m_pDrawWidget->SetText("");
        // The flags are cleared directly, not through the toggling slots, because the base
        // CloseDevice has already switched sound and talk-back off.
        m_bAudioOpen = false;
        m_bTalkOpen = false;
        m_bRecording = false;
        m_pToolUi->AudioButton->hide();
        m_pToolUi->RecordButton->hide();
        m_pToolUi->TalkingButton->hide();
        // The icons are hidden but their counts are kept, since the pending single shots still
        // count them down. Zeroing a count with one shot pending would take it to -1, and the next
        // alarm's icon would not be hidden by its own shot.
        m_pToolUi->AiLabel->hide();
        m_pToolUi->MoveLabel->hide();
    }
    update();
}

void QPreviewWnd::OnButtonActionOpenAudio() {
    m_bAudioOpen = !m_bAudioOpen;
    m_pToolUi->AudioButton->setVisible(m_bAudioOpen);
    EnableAudio(m_bAudioOpen);
}

void QPreviewWnd::OnButtonActionOpenTalk() {
    m_bTalkOpen = !m_bTalkOpen;
    m_pToolUi->TalkingButton->setVisible(m_bTalkOpen);
    EnableTalk(m_bTalkOpen);
}

void QPreviewWnd::OnButtonActionSnap() {}

void QPreviewWnd::OnButtonActionRecord() { m_bRecording = !m_bRecording; }

void QPreviewWnd::OnButtonActionPtz() {}

void QPreviewWnd::OnButtonActionCloseVideo() { CloseDevice(); }

void QPreviewWnd::RecvAiMotionEvent() {
    // The icon goes with the last pending alarm. With alarms at 0 s and 3 s the count is 2; the
    // shot at 5 s leaves 1 and the icon stays, and the one at 8 s reaches 0 and hides it.
    if (--m_nAiCount == 0)
        m_pToolUi->AiLabel->hide();
}

void QPreviewWnd::RecvMoveMotionEvent() {
    if (--m_nMoveCount == 0)
        m_pToolUi->MoveLabel->hide();
}

void QPreviewWnd::RecvRecordEvent(int) {}

void QPreviewWnd::RecvStreamEvent(int nevent) {
    switch (nevent) {
    case STREAM_EVENT_PLAYING:
        m_pDrawWidget->SetText("");
        break;
    case STREAM_EVENT_ERROR:
        // The event only says that something failed; the login state picks the caption. State 5 is
        // also what GetDeviceState returns when no device is open.
        switch (GetDeviceState()) {
        case 0: m_pRenderWidget->setUpdatesEnabled(false); break;
        case 2:
            m_pRenderWidget->setUpdatesEnabled(true);
            m_pDrawWidget->SetText(tr("Connecting fail"));
            break;
        case 3: m_pDrawWidget->SetText(tr("User or password erro")); break;
        case 5: m_pDrawWidget->SetText(tr("Connect err")); break;
        case 1:
        case 4: m_pDrawWidget->SetText(tr("Connect timeout")); break;
        default: break;
        }
        break;
    case 4:  // motion
        ++m_nMoveCount;
        m_pToolUi->MoveLabel->show();
        // Every alarm starts its own shot, so each increment is matched by one decrement. The
        // window is the shot's context, so a shot still pending when the window is destroyed is
        // not delivered.
        QTimer::singleShot(kAlarmIconMs, Qt::PreciseTimer, this, &QPreviewWnd::RecvMoveMotionEvent);
        break;
    case 8:  // address conflict
        m_pDrawWidget->SetText(tr("Ip confilct"));
        break;
    case 13:  // human detection
        ++m_nAiCount;
        m_pToolUi->AiLabel->show();
        QTimer::singleShot(kAlarmIconMs, Qt::PreciseTimer, this, &QPreviewWnd::RecvAiMotionEvent);
        break;
    default:
        break;
    }
}
