// The live preview over the real SDK against real peers: GStreamer's RTSP server as the
// camera (1280x720 H.264 with G.711 A-law on /stream1), the fake camera's talk face on its
// port 8004, a private PulseAudio daemon as speaker and microphone, and ffprobe reading
// the snapshot and the recording. Each run takes its own loopback address, so runs in
// parallel do not meet.
//
// Started with VS_NO_SOUND_SERVER=1 it runs without a sound server and checks the
// listening path that finds no output device.
#include <QAudioOutput>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QtTest>

#include <memory>
#include <string>

#include "colour_bars.h"
#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "gst_rtsp_server.h"
#include "gui_driver.h"
#include "log_catcher.h"
#include "media_tools.h"
#include "private_pulse.h"
#include "qpredrawwidget.h"
#include "qpreviewwnd.h"
#include "qstreamwnd.h"
#include "rtsp_face.h"
#include "qvexdialogfactory.h"
#include "qvexpreviewdialog.h"
#include "run_command.h"
#include "screenshots.h"
#include "stream_setup.h"
#include "talk_face.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexdevicesdk.h"

using namespace vs::test;
using vs_test::GstRtspServer;

namespace {

const char kUser[] = "admin";
const char kPassword[] = "pass word";  // the server's protected modes

std::string Probe(const QString &path, const char *entries) {
    std::string out = run_command(vs::test::ffprobe_command("-select_streams v:0 " + std::string(entries) +
                                                            " -of csv=p=0 '" + path.toStdString() + "'") +
                                  " 2>/dev/null");
    while (!out.empty() && (out.back() == '\n' || out.back() == ','))
        out.pop_back();
    return out;
}

// Calls fn with the message box once one shows over the preview (which is modal itself),
// or with null when none showed within timeoutMs.
void WhenTip(std::function<void(QWidget *)> fn, int timeoutMs) {
    auto *poll = new QTimer;
    auto *waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, [poll, waited, fn, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool tip = modal && QByteArray(modal->metaObject()->className()) == "QVexTipDialog";
        if (!tip && waited->elapsed() < timeoutMs)
            return;
        poll->stop();
        poll->deleteLater();
        delete waited;
        fn(tip ? modal : nullptr);
    });
    poll->start(20);
}

// A 4G camera: its card's ICCID in the answer to the 4G query.
class FourGCamera : public VxpResponder {
public:
    std::string answer(const std::string &cmd) override {
        return cmd == "sim4g -act list" ? "[Success]sim4gen=1;iccid=89860012345678901234;" : "[Error]";
    }
};

bool SoundServerWanted() { return qEnvironmentVariable("VS_NO_SOUND_SERVER") != "1"; }

}  // namespace

class PreviewLanTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void previewShowsVideoListensAndTalks();
    void snapshotAndRecordingClosedWithThePane();
    void wrongPasswordIsToldAndClosesThePreview();
    void killedServerGivesAStreamErrorText();
    void audioOutputFollowsTheSampleRate();
    void talkSendsTheMicrophoneInBoundedBlocks();
    void fourGCameraWarnsAndStopsStreaming();
    void listeningWithoutAnOutputDevice();
    void openCloseCycles();

private:
    tVBatchInformation Camera(int port) const;
    std::unique_ptr<GstRtspServer> Server(const char *mode) const;

    std::unique_ptr<PrivatePulse> pulse_;
    std::unique_ptr<TestResources> resources_;
    VexDeviceSdk sdk_;
    std::unique_ptr<DialogRuntime> runtime_;
    QString address_;
};

void PreviewLanTest::initTestCase() {
    // Before anything asks Qt for an audio device.
    if (SoundServerWanted())
        pulse_ = std::make_unique<PrivatePulse>();
    else
        qputenv("PULSE_SERVER", "unix:/nonexistent/vs-no-sound-server");
    const quint32 r = QRandomGenerator::global()->bounded(1u << 16);
    address_ = QString("127.77.%1.%2").arg(r >> 8).arg(1 + (r & 0xff) % 250);
    resources_ = std::make_unique<TestResources>();
    runtime_ = std::make_unique<DialogRuntime>(&sdk_, QList<tVBatchInformation>{});
    QVERIFY(runtime_->ok());
}

void PreviewLanTest::cleanupTestCase() {
    runtime_.reset();
    resources_.reset();
    pulse_.reset();
}

void PreviewLanTest::init() {
    if (QByteArray(QTest::currentTestFunction()) == "listeningWithoutAnOutputDevice") {
        if (SoundServerWanted())
            QSKIP("runs in the program's run without a sound server");
    } else if (!SoundServerWanted()) {
        QSKIP("runs in the program's run with a sound server");
    }
}

void PreviewLanTest::cleanup() {}

tVBatchInformation PreviewLanTest::Camera(int port) const {
    tVBatchInformation device = DeviceRecord("IPC-PREVIEW", address_, 0);
    device.nPort = port;
    return device;
}

std::unique_ptr<GstRtspServer> PreviewLanTest::Server(const char *mode) const {
    GstRtspServer::Options options;
    options.mode = mode;
    options.address = address_.toStdString();
    options.key_interval = 25;
    return std::make_unique<GstRtspServer>(options);
}

void PreviewLanTest::previewShowsVideoListensAndTalks() {
    auto server = Server("open");
    if (server->port() == 0)
        QSKIP("needs the GStreamer RTSP server (python3-gi)");
    // This run has its private sound server; one that could not start would leave
    // listening and talk-back unchecked, so it fails (after the video is checked).
    const bool sound = pulse_ && pulse_->ok();
    TalkFace talk(true, address_.toStdString(), TalkFace::kPort);
    QVERIFY(talk.port() == TalkFace::kPort);

    bool shown = false;
    QStringList setUp;  // of the main stream, when the first picture showed
    double heard = 0, heardAgain = 0, sent = 0;
    QByteArray talked;
    WhenModal([&](QWidget *dialog) {
        auto *pane = dialog->findChild<QStreamWnd *>("widget_preciew");
        shown = QTest::qWaitFor([&] { return ShowsColourBars(pane->RenderWidget()); }, kEventLimitMs);
        setUp = MainStreamSetUp(*server);
        SaveScreenGrab(dialog, "preview", "live_preview_video");
        if (!sound) {
            QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_close"), Qt::LeftButton);
            return;
        }
        // Listening: the stream's 440 Hz test tone comes out of the speaker.
        QTest::mouseClick(dialog->findChild<QPushButton *>("AudioButton"), Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return pane->findChild<QAudioOutput *>() != nullptr; }, kEventLimitMs);
        QTest::qWait(500);
        std::vector<int16_t> speaker;
        (void)QTest::qWaitFor([&] {
            speaker = pulse_->RecordSpeaker(1.0);
            return TonePower(speaker, 440, 8000) > 1e9;
        }, kEventLimitMs);
        heard = StrongestTone(speaker, {250, 440, 700, 1000, 1500, 2500}, 8000);
        // Listening stays on across a stream change (the sub stream has no sound; the
        // main stream's comes back).
        pane->ChangePreviewStream(1);
        pane->ChangePreviewStream(0);
        speaker.clear();
        (void)QTest::qWaitFor([&] {
            speaker = pulse_->RecordSpeaker(1.0);
            return TonePower(speaker, 440, 8000) > 1e9;
        }, kEventLimitMs);
        heardAgain = StrongestTone(speaker, {250, 440, 700, 1000, 1500, 2500}, 8000);
        // Talk-back: a 1 kHz tone at the microphone reaches the camera's talk port.
        pulse_->StartTone(1000);
        QTest::mouseClick(dialog->findChild<QPushButton *>("TalkingButton"), Qt::LeftButton);
        (void)QTest::qWaitFor([&] { return talk.wait_bytes(16000, 0).size() >= 16000; }, kEventLimitMs);
        const std::vector<uint8_t> bytes = talk.wait_bytes(16000, 0);
        std::vector<int16_t> pcm(bytes.size() / 2);
        memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
        sent = StrongestTone(std::vector<int16_t>(pcm.begin() + pcm.size() / 4, pcm.end()),
                             {250, 440, 700, 1000, 1500, 2500}, 8000);
        talked = QByteArray(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
        pulse_->StopTone();
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_close"), Qt::LeftButton);
    });
    QVexDialogFactory factory;
    QWidget parent;
    factory.OpenPreviewDialog(Camera(server->port()), kUser, kPassword, &parent);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(shown, "the preview showed no picture");
    // The first picture came from the first try: no request sat out its time-out and went
    // again.
    QCOMPARE(setUp.join(", "), kMainStreamSetUp.join(", "));
    QVERIFY2(sound, "no PulseAudio daemon could start: listening and talk-back went unchecked");
    QCOMPARE(heard, 440.0);
    QCOMPARE(heardAgain, 440.0);
    QVERIFY2(talked.size() >= 16000, qPrintable(QString::number(talked.size())));
    QCOMPARE(sent, 1000.0);
}

void PreviewLanTest::snapshotAndRecordingClosedWithThePane() {
    auto server = Server("open");
    if (server->port() == 0)
        QSKIP("needs the GStreamer RTSP server (python3-gi)");
    const QString dir = QDir::tempPath() + QString("/vs-preview-%1").arg(QCoreApplication::applicationPid());
    QDir().mkpath(dir);
    const QString jpeg = dir + "/snap.jpg", mp4 = dir + "/record.mp4";
    QFile::remove(jpeg);
    QFile::remove(mp4);
    {
        QStreamWnd pane;
        pane.resize(640, 360);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane, kEventLimitMs));
        tPreviewInfo info;
        info.nLinkMode = 0;
        info.nDevType = 0;
        info.nPort = server->port();
        info.sDeviceID = "IPC-SNAP";
        info.sAddress = address_;
        info.sUser = kUser;
        info.sPassword = kPassword;
        info.nStreamType = 0;
        pane.StartPreview(info);
        VS_TRY_VERIFY(ShowsColourBars(pane.RenderWidget()));
        pane.Snapshot(jpeg);
        QVERIFY(pane.StartRecord(qMakePair(0, mp4)));
        VS_TRY_VERIFY(QFile::exists(jpeg) && QFile(jpeg).size() > 0);
        QTest::qWait(3000);
        // The pane goes without StopRecord: closing it finishes the file.
    }
    QCOMPARE(Probe(jpeg, "-show_entries stream=codec_name,width,height"), std::string("mjpeg,1280,720"));
    // The file is closed on the recorder's thread after the close.
    std::string frames;
    VS_TRY_VERIFY(
        (frames = Probe(mp4, "-count_frames -show_entries stream=codec_name,nb_read_frames")).rfind("h264,", 0) == 0);
    QVERIFY2(std::stoi(frames.substr(5)) > 0, frames.c_str());
    QDir(dir).removeRecursively();
}

void PreviewLanTest::wrongPasswordIsToldAndClosesThePreview() {
    auto server = Server("basic");
    if (server->port() == 0)
        QSKIP("needs the GStreamer RTSP server (python3-gi)");
    QString tip;
    QPointer<QWidget> preview;
    WhenModal([&](QWidget *dialog) {
        preview = dialog;
        WhenTip([&, dialog](QWidget *message) {
            if (!message) {  // ends the preview's loop; the check below fails
                dialog->close();
                return;
            }
            tip = message->findChild<QLabel *>("label_tipmsg")->text();
            SaveScreenGrab(message, "preview", "live_preview_wrong_password");
        }, kEventLimitMs);
    });
    QVexDialogFactory factory;
    QWidget parent;
    factory.OpenPreviewDialog(Camera(server->port()), kUser, "wrong", &parent);
    // exec() returned: the message was shown and the preview closed itself.
    QCOMPARE(tip.section('\n', 0, 0), QString("User or password erro"));
    QVERIFY(GoneAfterDeferredDelete(preview));
}

void PreviewLanTest::killedServerGivesAStreamErrorText() {
    auto server = Server("open");
    if (server->port() == 0)
        QSKIP("needs the GStreamer RTSP server (python3-gi)");
    QString tip;
    bool playing = false;
    WhenModal([&](QWidget *dialog) {
        auto *pane = dialog->findChild<QStreamWnd *>("widget_preciew");
        playing = QTest::qWaitFor([&] { return ShowsColourBars(pane->RenderWidget()); }, kEventLimitMs);
        WhenTip([&, dialog, pane](QWidget *message) {
            if (message) {
                tip = message->findChild<QLabel *>("label_tipmsg")->text();
            } else {  // ends the preview's loop; the check below fails
                tip = QString("no message; device state %1").arg(pane->GetDeviceState());
                dialog->close();
            }
        }, kEventLimitMs);
        server->kill_now();
    });
    QVexDialogFactory factory;
    QWidget parent;
    factory.OpenPreviewDialog(Camera(server->port()), kUser, kPassword, &parent);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(playing, "the stream did not play before the server was killed");
    const QString text = tip.section('\n', 0, 0);
    QVERIFY2(QStringList({"Connect timeout", "Connecting fail", "Connect err"}).contains(text), qPrintable(tip));
}

void PreviewLanTest::audioOutputFollowsTheSampleRate() {
    QVERIFY2(pulse_ && pulse_->ok(), "the private PulseAudio daemon did not start");
    FakeDeviceSdk fake;
    AppSdkScope scope(&fake);
    QStreamWnd pane;
    tPreviewInfo info;
    info.nLinkMode = 0;
    info.nDevType = 0;
    info.sDeviceID = "IPC-RATES";
    pane.StartPreview(info);
    pane.EnableAudio(true);
    std::vector<int16_t> pcm(1600, 0);
    auto deliver = [&](int rate) {
        tStreamAudioFrame block{pcm.data(), int32_t(pcm.size() * 2), rate, 16};
        std::thread decoder([&] { fake.DeliverAudio(block); });
        decoder.join();
    };
    auto rateOf = [&] {
        const QList<QAudioOutput *> outputs = pane.findChildren<QAudioOutput *>();
        return outputs.size() == 1 ? outputs.first()->format().sampleRate() : -outputs.size();
    };
    deliver(8000);
    VS_TRY_COMPARE(rateOf(), 8000);
    // A stream that changes its rate gets an output for the new one, not the old one's.
    deliver(16000);
    VS_TRY_COMPARE(rateOf(), 16000);
    deliver(16000);
    QTest::qWait(100);
    QCOMPARE(rateOf(), 16000);
    pane.CloseDevice();
}

void PreviewLanTest::talkSendsTheMicrophoneInBoundedBlocks() {
    QVERIFY2(pulse_ && pulse_->ok(), "the private PulseAudio daemon did not start");
    FakeDeviceSdk fake;
    AppSdkScope scope(&fake);
    QStreamWnd pane;
    tPreviewInfo info;
    info.nLinkMode = 0;
    info.nDevType = 0;
    info.sDeviceID = "IPC-TALK";
    pane.StartPreview(info);
    pulse_->StartTone(1000);
    pane.EnableTalk(true);
    VS_TRY_VERIFY(fake.TalkBytes().size() >= 24000);
    pane.EnableTalk(false);
    pulse_->StopTone();
    // 8 kHz mono 16-bit: a second of the tone is 16000 bytes; each send at most 8192.
    for (const FakeSdkCall &call : fake.Calls("TalkSend"))
        QVERIFY2(call.detail.toInt() > 0 && call.detail.toInt() <= 8192, qPrintable(call.detail));
    QCOMPARE(fake.Calls("TalkSend").first().thread, std::this_thread::get_id());
    const QByteArray bytes = fake.TalkBytes();
    std::vector<int16_t> pcm(static_cast<size_t>(bytes.size() / 2));
    memcpy(pcm.data(), bytes.constData(), pcm.size() * 2);
    QCOMPARE(StrongestTone(std::vector<int16_t>(pcm.begin() + pcm.size() / 3, pcm.end()),
                           {250, 440, 700, 1000, 1500, 2500}, 8000),
             1000.0);
    const int sends = fake.Calls("TalkSend").size();
    QTest::qWait(200);
    QCOMPARE(fake.Calls("TalkSend").size(), sends);  // off: nothing more is sent
    pane.CloseDevice();
}

void PreviewLanTest::fourGCameraWarnsAndStopsStreaming() {
    CameraRtspFace camera(std::make_shared<FourGCamera>());  // on the loopback
    QVERIFY(camera.port() > 0);
    QPreviewWnd wnd;
    wnd.resize(640, 360);
    wnd.show();
    tPreviewInfo info;
    info.nLinkMode = 0;
    info.nDevType = 0;
    info.nPort = camera.port();
    info.sDeviceID = "IPC-4G";
    info.sAddress = "127.0.0.1";
    info.sUser = kUser;
    info.sPassword = kPassword;
    info.nStreamType = 0;
    wnd.StartPreview(info);
    QTRY_COMPARE_WITH_TIMEOUT(wnd.Caption()->Text(),
                              QString("It is a 4G device,please pay attention to the data consumption."),
                              QPreviewWnd::Check4GDelayMs() + 8000);
    const std::vector<std::string> asked = camera.commands();
    QVERIFY(std::find(asked.begin(), asked.end(), "sim4g -act list") != asked.end());
    QVERIFY(wnd.IsDeviceOpen());  // the stream closed, the camera still logged in
    SaveScreenshot(wnd.Caption(), "preview", "preview_window_4g");
    wnd.CloseDevice();
}

void PreviewLanTest::listeningWithoutAnOutputDevice() {
    auto server = Server("open");
    if (server->port() == 0)
        QSKIP("needs the GStreamer RTSP server (python3-gi)");
    LogCatcher log("preview_lan");
    QStreamWnd pane;
    pane.resize(320, 240);
    pane.show();
    tPreviewInfo info;
    info.nLinkMode = 0;
    info.nDevType = 0;
    info.nPort = server->port();
    info.sDeviceID = "IPC-MUTE";
    info.sAddress = address_;
    info.sUser = kUser;
    info.sPassword = kPassword;
    info.nStreamType = 0;
    pane.StartPreview(info);
    pane.EnableAudio(true);  // before the stream plays
    QVERIFY(log.ok());
    VS_TRY_VERIFY(log.any_contains("no audio output device for 8000 Hz mono"));
    QTest::qWait(1000);  // more blocks come and are dropped
    QVERIFY(pane.findChild<QAudioOutput *>() == nullptr);
    pane.CloseDevice();
}

void PreviewLanTest::openCloseCycles() {
    auto server = Server("open");
    if (server->port() == 0)
        QSKIP("needs the GStreamer RTSP server (python3-gi)");
    QStreamWnd pane;
    pane.resize(320, 240);
    pane.show();
    tPreviewInfo info;
    info.nLinkMode = 0;
    info.nDevType = 0;
    info.nPort = server->port();
    info.sDeviceID = "IPC-CYCLE";
    info.sAddress = address_;
    info.sUser = kUser;
    info.sPassword = kPassword;
    const int cycles = qEnvironmentVariableIntValue("VS_PREVIEW_CYCLES") > 0
                           ? qEnvironmentVariableIntValue("VS_PREVIEW_CYCLES") : 200;
    for (int i = 0; i < cycles; ++i) {
        info.nStreamType = i % 2;
        pane.StartPreview(info);
        pane.EnableAudio(i % 3 == 0);
        // Let some cycles run until the stream plays; close the others at once.
        if (i % 20 == 0)
            (void)QTest::qWaitFor([&] { return ShowsColourBars(pane.RenderWidget()); }, 5000);
        else
            QTest::qWait(i % 5);
        pane.CloseDevice();
        QVERIFY(!pane.IsDeviceOpen());
    }
}

QTEST_MAIN(PreviewLanTest)
#include "preview_lan_test.moc"
