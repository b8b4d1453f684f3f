#include "qstreamwnd.h"

#include <QAudioDeviceInfo>
#include <QAudioFormat>
#include <QAudioInput>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstring>

#include "appdevicesdk.h"
#include "devicerecord.h"
#include "qdisplay.h"
#include "vexlog.h"

const char kLowPowerProductKey[] = "a1QwZrTkVpB";

tPreviewInfo MainStreamOf(const tVBatchInformation &device, const QString &user, const QString &password) {
    tPreviewInfo info;
    info.nLinkMode = device.nLinkMode;
    info.nDevType = device.eDevicetype;
    info.nPort = device.nPort;
    info.nChannel = device.nChannel;
    info.sDeviceID = device.sDeviceID;
    info.sDeviceName = device.sName;
    info.sAddress = device.sIP;
    info.sUser = user;
    info.sPassword = password;
    info.nStreamType = 0;
    return info;
}

namespace {

const int kTalkBlockBytes = 8192;
const int kAudioOutputBuffer = 8192;
// About two seconds of 8 kHz sound (four tenths at 48 kHz) between the decoder and the
// output: enough to ride out a busy GUI thread, little enough to stay live.
const size_t kAudioRingBytes = 32768;
const int kAudioDrainMs = 20;
const int kWakePollMs = 1000;
const int kWakePolls = 3;
const int kLoginFieldBytes = 64;
const size_t kRecordPathBytes = sizeof(tRecordRequest::path);

// Copies text into a zeroed fixed field, cut to leave room for the terminating zero.
void CopyField(char *field, int size, const QByteArray &text) {
    memset(field, 0, static_cast<size_t>(size));
    memcpy(field, text.constData(), static_cast<size_t>(std::min(text.size(), size - 1)));
}

QAudioFormat PcmFormat(int sampleRate) {
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleSize(16);
    format.setCodec(QStringLiteral("audio/pcm"));
    format.setByteOrder(QAudioFormat::LittleEndian);
    format.setSampleType(QAudioFormat::SignedInt);
    return format;
}

const char *RecordOutcome(int code) {
    switch (code) {
    case RECORD_EVENT_FILE_LIMIT: return "file size limit reached, file closed";
    case RECORD_EVENT_RING_RESET: return "buffer overrun";
    case RECORD_EVENT_NO_DATA: return "no data or write error";
    case RECORD_EVENT_DISK_FULL: return "disk full";
    case RECORD_EVENT_PICTURES_LOST: return "pictures lost, resumed at a key frame";
    default: return "unknown outcome";
    }
}

}  // namespace

QStreamWnd::QStreamWnd(QWidget *parent)
    : QDrawBaseWnd(parent),
      m_audioRing(kAudioRingBytes),
      m_pAudioTimer(new QTimer(this)),
      m_pWakeTimer(new QTimer(this)) {
    m_talkBlock.reserve(kTalkBlockBytes);
    m_audioChunk.resize(static_cast<int>(kAudioRingBytes));
    m_pAudioTimer->setInterval(kAudioDrainMs);
    connect(m_pAudioTimer, &QTimer::timeout, this, &QStreamWnd::OnAudioDrain);
    m_pWakeTimer->setInterval(kWakePollMs);
    connect(m_pWakeTimer, &QTimer::timeout, this, &QStreamWnd::OnWakePoll);
    connect(this, &QStreamWnd::SendStreamEvent, this, &QStreamWnd::OnStreamEvent, Qt::QueuedConnection);
}

// Listening asked for before the stream played (at once after opening, or across a stream
// change) is asked for again once it plays. The SDK keeps such a request until the stream's
// audio comes; asking again only repeats it and starts nothing twice.
void QStreamWnd::OnStreamEvent(int code) {
    DeviceSdk *sdk = AppDeviceSdk();
    if (code == STREAM_EVENT_PLAYING && m_bListening && m_hStream && sdk)
        sdk->StreamEnableAudio(m_hStream, true);
}

QStreamWnd::~QStreamWnd() { QStreamWnd::CloseDevice(); }

void QStreamWnd::StartPreview(const tPreviewInfo &info) {
    OpenDevice(info);
    if (m_hDevice && !m_hStream) {
        if (m_pWakeTimer->isActive())
            m_nStreamAfterWake = info.nStreamType;  // opened once the camera woke or the wait ended
        else
            OpenStream(info.nStreamType);
    }
    if (!m_pDisplay) {
        QDisplay *display = CreateWinDisplay();
        // Set on the GUI thread before any picture: a display that draws straight into the
        // native window must not have Qt paint the window over its pictures.
        if (display && display->DrawsIntoNativeWindow()) {
            m_pRenderWidget->setAttribute(Qt::WA_OpaquePaintEvent);
            m_pRenderWidget->setAttribute(Qt::WA_NoSystemBackground);
            m_pRenderWidget->setUpdatesEnabled(false);
        }
        std::unique_lock<std::shared_mutex> lock(m_frameLock);
        m_pDisplay = display;
    }
}

void QStreamWnd::OpenDevice(tPreviewInfo info) {
    std::unique_lock<std::shared_mutex> lock(m_deviceLock);
    if (m_hDevice)
        return;
    tDevLoginInfo login;
    memset(&login, 0, sizeof login);
    CopyField(login.ip, kLoginFieldBytes, info.sAddress.toLocal8Bit());
    CopyField(login.devId, kLoginFieldBytes, info.sDeviceID.toLocal8Bit());
    CopyField(login.user, kLoginFieldBytes, info.sUser.toLocal8Bit());
    CopyField(login.password, kLoginFieldBytes, info.sPassword.toLocal8Bit());
    login.channel = info.nChannel;
    login.port = info.nPort;
    login.devType = info.nDevType;
    login.linkMode = info.nLinkMode;
    DeviceSdk *sdk = AppDeviceSdk();
    m_hDevice = sdk ? sdk->Login(login) : nullptr;
    if (m_hDevice && info.sAddress == QLatin1String(kLowPowerProductKey)) {
        // A sleeping camera is woken and polled once a second, at most three times, by a
        // timer: the GUI thread goes on meanwhile. It is streamed even if it stays asleep.
        sdk->SetWakeState(m_hDevice, 1);
        if (sdk->GetWakeState(m_hDevice) == 0) {
            m_nWakePolls = 0;
            m_pWakeTimer->start();
        }
    }
    m_previewInfo = info;
}

void QStreamWnd::OnWakePoll() {
    DeviceSdk *sdk = AppDeviceSdk();
    ++m_nWakePolls;
    if (m_nWakePolls < kWakePolls && sdk && sdk->GetWakeState(m_hDevice) == 0)
        return;
    const int streamType = m_nStreamAfterWake;
    StopWaking();
    if (streamType >= 0 && m_hDevice && !m_hStream)
        OpenStream(streamType);
}

void QStreamWnd::StopWaking() {
    m_pWakeTimer->stop();
    m_nWakePolls = 0;
    m_nStreamAfterWake = -1;
}

void QStreamWnd::OpenStream(int streamType) {
    DeviceSdk *sdk = AppDeviceSdk();
    if (!sdk)
        return;
    const tStreamCallback callbacks{&QStreamWnd::VideoFrameCallback, &QStreamWnd::AudioFrameCallback,
                                    &QStreamWnd::StreamEventCallback, this};
    m_hStream = sdk->StreamOpen(m_hDevice, streamType, callbacks);
    if (m_hStream && m_bListening)
        sdk->StreamEnableAudio(m_hStream, true);
}

void QStreamWnd::CloseStream() {
    DeviceSdk *sdk = AppDeviceSdk();
    if (sdk && m_hStream)
        sdk->StreamClose(m_hStream);  // joins the decoder: no callback of it runs afterwards
    m_hStream = nullptr;
}

// The stream's last events may still wait in the queue: they go with it, so nothing the
// camera said reaches a pane that has stopped streaming, nor one on its way out (a queued
// slot call reaches the object before any check of the slot could refuse it).
void QStreamWnd::EndStream() {
    CloseStream();
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void QStreamWnd::CloseDevice() {
    std::unique_lock<std::shared_mutex> lock(m_deviceLock);
    m_pRenderWidget->setUpdatesEnabled(true);
    StopWaking();
    if (m_hDevice) {
        // A recording is finished here, so its file is complete even when the pane goes
        // without StopRecord.
        StopRecord();
        EnableTalk(false);
        EnableAudio(false);
        EndStream();
        if (DeviceSdk *sdk = AppDeviceSdk())
            sdk->Logout(m_hDevice);
        m_hDevice = nullptr;
    }
    ReleaseSoundDevices();
    if (m_pDisplay) {
        std::unique_lock<std::shared_mutex> frameLock(m_frameLock);
        m_pDisplay->Close();
        delete m_pDisplay;
        m_pDisplay = nullptr;
        m_bDisplayInit = false;
        m_nWidth = 0;
        m_nHeight = 0;
        m_pRenderWidget->setUpdatesEnabled(true);
    }
    m_previewInfo = tPreviewInfo();
}

void QStreamWnd::ChangePreviewStream(int streamType) {
    if (m_previewInfo.nLinkMode == LINK_MODE_LAN && m_previewInfo.nDevType == 4)
        return;
    VEX_LOG_TRACE("ChangePreviewStream %d\n", streamType);
    if (streamType == m_previewInfo.nStreamType || !IsDeviceOpen())
        return;
    m_previewInfo.nStreamType = streamType;
    CloseStream();
    OpenStream(streamType);  // listening is switched on again for the new stream
}

bool QStreamWnd::StartRecord(QPair<int, QString> request) {
    if (m_hRecord)
        return true;
    const QByteArray path = QFile::encodeName(request.second);
    if (static_cast<size_t>(path.size()) >= kRecordPathBytes) {
        VEX_LOG_ERR("StartRecord: path of %d bytes is longer than the recorder takes\n", path.size());
        return false;
    }
    tRecordRequest record;
    memset(&record, 0, sizeof record);
    record.streamType = request.first;
    memcpy(record.path, path.constData(), static_cast<size_t>(path.size()));
    VEX_LOG_TRACE("StartRecord file %s\n", record.path);
    DeviceSdk *sdk = AppDeviceSdk();
    if (!sdk || !m_hDevice)
        return false;
    const tRecordCallback callback{&QStreamWnd::RecordEventCallback, this};
    m_hRecord = sdk->RecordStart(m_hDevice, record, callback);
    return m_hRecord != nullptr;
}

void QStreamWnd::StopRecord() {
    if (!m_hRecord)
        return;
    if (DeviceSdk *sdk = AppDeviceSdk())
        sdk->RecordStop(m_hRecord);  // the file is finished on the recorder's thread
    m_hRecord = nullptr;
}

bool QStreamWnd::IsDeviceOpen() {
    std::shared_lock<std::shared_mutex> lock(m_deviceLock);
    return m_hDevice != nullptr;
}

int QStreamWnd::GetDeviceState() {
    DeviceSdk *sdk = AppDeviceSdk();
    if (!sdk || !m_hDevice)
        return 5;
    return sdk->GetState(m_hDevice);
}

void QStreamWnd::EnableAudio(bool enable) {
    m_bListening = enable;
    if (DeviceSdk *sdk = AppDeviceSdk())
        if (m_hStream)
            sdk->StreamEnableAudio(m_hStream, enable);
    if (enable) {
        m_pAudioTimer->start();
    } else {
        m_pAudioTimer->stop();
        m_audioRing.Discard();
    }
}

void QStreamWnd::EnableTalk(bool enable) {
    DeviceSdk *sdk = AppDeviceSdk();
    if (enable) {
        if (!m_hTalk && sdk && m_hDevice)
            m_hTalk = sdk->TalkOpen(m_hDevice);
        // Without a talk channel the microphone stays off: there is nowhere to send it.
        if (!m_hTalk) {
            VEX_LOG_ERR("EnableTalk: no talk channel to the device\n");
            return;
        }
        if (!m_pAudioInput)
            m_pAudioInput = new QAudioInput(QAudioDeviceInfo::defaultInputDevice(), PcmFormat(8000), this);
        if (m_pTalkDevice)
            return;  // already running
        m_pTalkDevice = m_pAudioInput->start();
        if (m_pTalkDevice)
            connect(m_pTalkDevice, &QIODevice::readyRead, this, &QStreamWnd::OnTalkAudioReady);
        else
            VEX_LOG_ERR("EnableTalk: the microphone could not start\n");
        return;
    }
    if (m_pAudioInput) {
        if (m_pTalkDevice)
            disconnect(m_pTalkDevice, nullptr, this, nullptr);
        m_pAudioInput->stop();
        m_pTalkDevice = nullptr;
    }
    if (m_hTalk) {
        if (sdk)
            sdk->TalkClose(m_hTalk);
        m_hTalk = nullptr;
    }
}

void QStreamWnd::OnTalkAudioReady() {
    if (!m_pTalkDevice || !m_pAudioInput)
        return;
    // bytesReady can lag behind what the device holds; what it holds is read either way.
    const int ready = std::max<qint64>(m_pAudioInput->bytesReady(), m_pTalkDevice->bytesAvailable());
    const int n = std::min(ready > 0 ? ready : kTalkBlockBytes, kTalkBlockBytes);
    m_talkBlock.resize(kTalkBlockBytes);
    const qint64 got = m_pTalkDevice->read(m_talkBlock.data(), n);
    if (got <= 0 || !m_hTalk)
        return;
    m_talkBlock.resize(static_cast<int>(got));
    if (DeviceSdk *sdk = AppDeviceSdk())
        sdk->TalkSend(m_hTalk, m_talkBlock);
}

void QStreamWnd::Snapshot(const QString &path) {
    if (DeviceSdk *sdk = AppDeviceSdk())
        if (m_hStream)
            sdk->StreamCaptureJpg(m_hStream, path);
    VEX_LOG_TRACE("snap file %s\n", QFile::encodeName(path).constData());
}

bool QStreamWnd::MakeAudioOutput(int sampleRate) {
    const QAudioFormat format = PcmFormat(sampleRate);
    const QAudioDeviceInfo device = QAudioDeviceInfo::defaultOutputDevice();
    if (device.isNull() || !device.isFormatSupported(format)) {
        if (!m_bOutputMissing)
            VEX_LOG_ERR("no audio output device for %d Hz mono\n", sampleRate);
        m_bOutputMissing = true;
        return false;
    }
    m_bOutputMissing = false;
    m_pAudioOutput = new QAudioOutput(device, format, this);
    m_pAudioOutput->setBufferSize(kAudioOutputBuffer);
    m_pAudioOutputDevice = m_pAudioOutput->start();
    m_nOutputRate = sampleRate;
    VEX_LOG_TRACE("m_pAudioOutputDevice = %p\n", static_cast<void *>(m_pAudioOutputDevice));
    return m_pAudioOutputDevice != nullptr;
}

void QStreamWnd::DropAudioOutput() {
    if (!m_pAudioOutput)
        return;
    m_pAudioOutput->stop();
    DeleteFromEventLoop(m_pAudioOutput);
    m_pAudioOutput = nullptr;
    m_pAudioOutputDevice = nullptr;
    m_nOutputRate = 0;
}

void QStreamWnd::ReleaseSoundDevices() {
    if (m_pAudioInput) {
        m_pAudioInput->stop();
        DeleteFromEventLoop(m_pAudioInput);
        m_pAudioInput = nullptr;
        m_pTalkDevice = nullptr;
    }
    DropAudioOutput();
}

// The sound backend runs the event loop while it deletes a device. Inside a destructor (the
// pane's, as a child of it, or a parent's) that loop would hand queued events to windows
// half torn down; so a device leaves the pane at once, stopped, and is deleted by the event
// loop itself.
void QStreamWnd::DeleteFromEventLoop(QObject *device) {
    device->setParent(nullptr);
    device->deleteLater();
}

// GUI thread: hands the decoded sound to the output, making the output for the stream's
// sample rate first (again when the rate changed). Without an output device the sound is
// dropped and the next drain tries again.
void QStreamWnd::OnAudioDrain() {
    if (m_audioRing.Available() == 0)
        return;
    const int rate = m_audioRing.SampleRate();
    if (m_pAudioOutput && rate != m_nOutputRate)
        DropAudioOutput();
    if (!m_pAudioOutput && !MakeAudioOutput(rate)) {
        m_audioRing.Discard();
        return;
    }
    if (!m_pAudioOutputDevice)
        return;
    const qint64 room = m_pAudioOutput->bytesFree();
    const size_t n = m_audioRing.Read(m_audioChunk.data(),
                                      static_cast<size_t>(std::min<qint64>(room, m_audioChunk.size())));
    if (n > 0)
        m_pAudioOutputDevice->write(m_audioChunk.constData(), static_cast<qint64>(n));
}

void QStreamWnd::VideoFrameCallback(const tStreamVideoFrame *frame, void *user) {
    auto *self = static_cast<QStreamWnd *>(user);
    if (!self || !frame)
        return;
    std::shared_lock<std::shared_mutex> lock(self->m_frameLock);
    if (!self->m_pDisplay || !self->m_nWndId)
        return;  // pictures before the display or its window exist are dropped
    tDisplayFrame picture;
    picture.data = frame->data[0];
    picture.size = static_cast<int32_t>(static_cast<uint32_t>(frame->width) * static_cast<uint32_t>(frame->height) *
                                        3u / 2u);
    picture.width = frame->width;
    picture.height = frame->height;
    picture.planeY = frame->data[0];
    picture.planeU = frame->data[1];
    picture.planeV = frame->data[2];
    picture.strideY = frame->linesize[0];
    picture.strideU = frame->linesize[1];
    picture.strideV = frame->linesize[2];
    // One decoder thread per stream, and a stream change joins the old one before the new
    // one starts: the size and the set-up flag have one writer at a time.
    if (frame->width != self->m_nWidth || frame->height != self->m_nHeight) {
        self->m_bDisplayInit = false;
        self->m_nWidth = frame->width;
        self->m_nHeight = frame->height;
        self->m_pDisplay->Close();
    }
    if (!self->m_bDisplayInit) {
        VEX_LOG_TRACE("m_pDisplay Init,m_nWndId = %d,width = %d,height = %d\n", static_cast<int>(self->m_nWndId),
                      self->m_nWidth, self->m_nHeight);
        self->m_pDisplay->Init(self->m_nWndId, frame->width, frame->height);
        self->m_bDisplayInit = true;  // a display that failed sets itself up when it draws
    }
    self->m_pDisplay->Display(&picture);
}

void QStreamWnd::AudioFrameCallback(const tStreamAudioFrame *frame, void *user) {
    auto *self = static_cast<QStreamWnd *>(user);
    if (!self || !frame || !frame->pcm || frame->bytes <= 0)
        return;
    self->m_audioRing.Write(frame->pcm, static_cast<size_t>(frame->bytes), frame->sampleRate);
}

// Posted, never waited for: the GUI thread may be joining this very thread.
void QStreamWnd::StreamEventCallback(int code, void *user) {
    auto *self = static_cast<QStreamWnd *>(user);
    if (!self)
        return;
    emit self->SendStreamEvent(code);
}

// Runs on the recorder's thread, possibly after the pane has stopped the recording: it
// reports the outcome and touches nothing of the pane.
void QStreamWnd::RecordEventCallback(void *user, void *recordHandle, int code) {
    if (!user)
        return;
    VEX_LOG_ERR("recording %p: %s (%d)\n", recordHandle, RecordOutcome(code), code);
}
