// The video pane: logs in to one device, opens one live stream of it, draws its pictures
// into the render window on the stream's decoder thread, plays its sound (listening),
// sends the microphone to the device (talk-back), takes snapshots and recordings, and
// hands the stream's events to the GUI thread as SendStreamEvent.
//
// Threads: everything but the three stream callbacks runs on the GUI thread. The video
// and event callbacks run on the stream's decoder thread, the audio callback on its audio
// decoder thread; none of them waits for the GUI thread (events are posted, audio goes
// through a ring that the GUI thread drains), so closing a stream on the GUI thread,
// which joins the decoder, never deadlocks. Locks: the device lock before the frame lock.
#pragma once

#include <QByteArray>
#include <QPair>
#include <shared_mutex>
#include <QString>

#include "devicesdk.h"
#include "pcmring.h"
#include "qdrawbasewnd.h"

class QTimer;

// A preview request: which device to log in to and which stream to open.
struct tPreviewInfo {
    int32_t nLinkMode = -1;   // eLinkMode
    int32_t nDevType = -1;    // eDevType
    int32_t nPort = 554;      // the device's stream port
    int32_t nChannel = -1;    // -1: the device itself
    QString sDeviceID;
    QString sDeviceName;      // carried, not used for the login
    QString sAddress;
    QString sUser = QStringLiteral("admin");
    QString sPassword = QStringLiteral("telos");
    int32_t nStreamType = 1;  // 0 main stream, 1 sub stream
};

struct tVBatchInformation;

// The main stream of a stored device, logged in to with the user and password typed.
tPreviewInfo MainStreamOf(const tVBatchInformation &device, const QString &user, const QString &password);

// The product key of the low-power cloud camera, which sleeps until it is woken.
extern const char kLowPowerProductKey[];

class QStreamWnd : public QDrawBaseWnd {
    Q_OBJECT

public:
    explicit QStreamWnd(QWidget *parent = nullptr);
    ~QStreamWnd() override;

    // Logs in (through OpenDevice) and opens the request's stream.
    void StartPreview(const tPreviewInfo &info);
    // Switches between the main (0) and the sub (1) stream; listening stays as it was.
    virtual void ChangePreviewStream(int streamType);
    // Starts an MP4 recording of the stream type into the path when none runs: true when one
    // runs afterwards. A path longer than the recorder takes (255 bytes) starts nothing.
    virtual bool StartRecord(QPair<int, QString> request);
    virtual void StopRecord();
    // Logs in when no device is open; the request is kept only then.
    virtual void OpenDevice(tPreviewInfo info);
    // Stops the recording, talk-back and listening, closes the stream (its queued events
    // dropped), logs out and lets go of the sound devices; safe when nothing is open.
    virtual void CloseDevice();

    bool IsDeviceOpen();
    // The device's login state (0 connected ... 5 other error); 5 with no device.
    int GetDeviceState();
    void EnableAudio(bool enable);
    void EnableTalk(bool enable);
    // Asks for the next picture as a JPEG file at path.
    void Snapshot(const QString &path);

    // The stream callbacks; user is the pane.
    static void VideoFrameCallback(const tStreamVideoFrame *frame, void *user);
    static void AudioFrameCallback(const tStreamAudioFrame *frame, void *user);
    static void StreamEventCallback(int code, void *user);
    static void RecordEventCallback(void *user, void *recordHandle, int code);

signals:
    void SendStreamEvent(int code);
    void SendRecordEvent(int code);

protected:
    // Closes the stream and drops its events still queued for the pane.
    void EndStream();

    tPreviewInfo m_previewInfo;
    std::shared_mutex m_deviceLock;
    SdkStream *m_hStream = nullptr;
    SdkRecord *m_hRecord = nullptr;
    SdkTalk *m_hTalk = nullptr;

private:
    void OpenStream(int streamType);
    void CloseStream();
    void OnStreamEvent(int code);
    void OnTalkAudioReady();
    void OnAudioDrain();
    bool MakeAudioOutput(int sampleRate);
    void DropAudioOutput();
    // Stops the microphone and the speaker and lets go of both (they are made again when
    // asked for).
    void ReleaseSoundDevices();
    static void DeleteFromEventLoop(QObject *device);
    void OnWakePoll();
    void StopWaking();

    QIODevice *m_pTalkDevice = nullptr;
    QByteArray m_talkBlock;           // one talk-back block, allocated once
    bool m_bListening = false;        // listening asked for; kept across stream changes
    PcmRing m_audioRing;              // decoded sound on its way to the GUI thread
    QByteArray m_audioChunk;          // one drain's bytes, allocated once
    QTimer *m_pAudioTimer;            // drains the ring while listening
    int m_nOutputRate = 0;            // the sample rate m_pAudioOutput was made for
    bool m_bOutputMissing = false;    // the last attempt found no output device
    QTimer *m_pWakeTimer;             // polls a low-power camera's wake state
    int m_nWakePolls = 0;
    int m_nStreamAfterWake = -1;      // the stream type to open once awake; -1 none
};
