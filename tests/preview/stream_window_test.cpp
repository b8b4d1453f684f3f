// The video pane over the scripted SDK: the login record and the stream it opens, closing
// (recording, talk-back, listening, stream, logout), stream changes, pictures drawn into
// the native render window, events handed over without waiting, talk-back, recordings,
// the low-power camera's wake-up, and the placeholder's painting.
#include <QAudioInput>
#include <QAudioOutput>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "log_catcher.h"
#include "pcmring.h"
#include "qstreamwnd.h"
#include "recorders.h"
#include "screenshots.h"
#include "scripted_app_sdk.h"
#include "test_resources.h"
#include "try_checks.h"

using namespace vs::test;

namespace {

// The id Request fills in by default. The start test expects it back in the login's devId and uses
// it to name the device whose state it changes.
const QString kId = "IPC2001";

// Builds a request for stream 0 of a device of type 0 over link mode 0, with channel -1. Tests
// overwrite single fields afterwards to reach another branch, such as nDevType = 2 for a device
// that logs in but opens no stream.
tPreviewInfo Request(const QString &id = kId, const QString &address = "192.168.1.30", int streamType = 0) {
    tPreviewInfo info;
    info.nLinkMode = 0;
    info.nDevType = 0;
    info.nPort = 8554;
    info.nChannel = -1;
    info.sDeviceID = id;
    info.sAddress = address;
    info.sUser = "admin";
    info.sPassword = "secret";
    info.nStreamType = streamType;
    return info;
}

// A w x h picture of one colour (its Y, U and V values), with strides wider than the rows.
struct SolidPicture {
    // The strides are w + 32 for Y and w / 2 + 16 for U and V. For 320 x 240 that is 352 * 240 =
    // 84480 bytes of Y and 176 * 240 / 2 = 21120 bytes for each of U and V. The chroma sizes
    // expect an even width and height.
    SolidPicture(int w, int h, uint8_t y, uint8_t u, uint8_t v)
        : planeY(static_cast<size_t>((w + 32) * h), y), planeU(static_cast<size_t>((w / 2 + 16) * h / 2), u),
          planeV(static_cast<size_t>((w / 2 + 16) * h / 2), v) {
        // Clears the fields that are not set below, so the receiver sees zeros there and not stack
        // contents.
        memset(&frame, 0, sizeof frame);
        frame.width = w;
        frame.height = h;
        // The frame borrows the vectors' memory. The picture must stay alive until its delivery is
        // over, and a copied SolidPicture would still point into the planes of the one it was
        // copied from.
        frame.data[0] = planeY.data();
        frame.data[1] = planeU.data();
        frame.data[2] = planeV.data();
        frame.linesize[0] = w + 32;
        frame.linesize[1] = w / 2 + 16;
        frame.linesize[2] = w / 2 + 16;
    }
    std::vector<uint8_t> planeY, planeU, planeV;
    tStreamVideoFrame frame;
};

// What the X server shows in the pane's native render window.
QImage NativeGrab(QStreamWnd &pane) {
    // Grabbing by window id reads the pixels from the screen, so it sees what was drawn without
    // Qt. Coordinates are the render window's own: it starts at (3, 3) in the pane, so pixel (198,
    // 148) here is (201, 151) there.
    return QGuiApplication::primaryScreen()->grabWindow(pane.RenderWidget()->winId()).toImage();
}

// Filters the SDK's call list and keeps its order, so a test can compare sequences. A call's
// detail follows its name after a space, as in "StreamOpen 0"; a call without detail is the bare
// name, as in "Logout".
QStringList Operations(const FakeDeviceSdk &sdk, const QStringList &of) {
    QStringList seen;
    for (const FakeSdkCall &call : sdk.Calls())
        if (of.contains(call.operation))
            seen << call.operation + (call.detail.isEmpty() ? "" : " " + call.detail);
    return seen;
}

// Compares the three channels one by one and ignores alpha. The tolerance is inclusive: a red of
// 235 passes against 255 with 20, and 0 asks for the exact colour. Pictures that went through YUV
// conversion need the slack, while plain Qt fills do not.
bool Near(QRgb pixel, const QColor &expected, int tolerance = 12) {
    return qAbs(qRed(pixel) - expected.red()) <= tolerance && qAbs(qGreen(pixel) - expected.green()) <= tolerance &&
           qAbs(qBlue(pixel) - expected.blue()) <= tolerance;
}

}  // namespace

// QtTest runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class StreamWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test and every data row, so call lists and counts start afresh. The tests
    // hold their panes as locals, which are destroyed before cleanup() takes away the SDK that a
    // closing pane still calls.
    void init() { scripted_ = std::make_unique<ScriptedAppSdk>(); }
    void cleanup() { scripted_.reset(); }

    void pcmRingKeepsOrderAndDropsWhatDoesNotFit();
    void startPreviewLogsInWithTheRequestAndOpensItsStream();
    void longLoginTextsAreCutToTheirFields();
    void secondStartPreviewIsIgnored();
    void deviceThatCannotStreamLeavesThePaneIdle();
    void closeDeviceStopsEverythingAndFinishesTheRecording();
    void closeDeviceOnAnIdlePaneIsHarmless();
    void changePreviewStream_data();
    void changePreviewStream();
    void listeningStaysOnAcrossAStreamChange();
    void picturesAreDrawnIntoTheNativeWindow();
    void aNewPictureSizeSetsTheDisplayUpAgain();
    void pictureBeforeTheDisplayIsDropped();
    void eventsArePostedWithoutWaiting();
    void recordingPathsAndRepeatedStarts();
    void recorderOutcomesReachTheLog();
    void talkWithoutAChannelLeavesTheMicrophoneOff();
    void talkSwitchedRepeatedlyReusesOneInput();
    void lowPowerCameraIsPolledWithoutBlocking();
    void sleepingCameraIsStreamedAfterThreePolls();
    void placeholderFontSize_data();
    void placeholderFontSize();
    void idlePaneLook();

private:
    std::unique_ptr<ScriptedAppSdk> scripted_;
};

// With 10 bytes of room, 6 written and 4 read leave "ef" and 8 free bytes. Of the next 11 bytes
// "ghijklmn" goes in and "opq" is lost, and Write returns the 8 it took.
void StreamWindowTest::pcmRingKeepsOrderAndDropsWhatDoesNotFit() {
    PcmRing ring(10);
    QCOMPARE(ring.SampleRate(), 0);
    QCOMPARE(ring.Write("abcdef", 6, 8000), size_t(6));
    char out[16] = {};
    QCOMPARE(ring.Read(out, 4), size_t(4));
    QCOMPARE(QByteArray(out, 4), QByteArray("abcd"));
    // Wraps past the end; what does not fit is dropped, the rest keeps its order.
    QCOMPARE(ring.Write("ghijklmnopq", 11, 16000), size_t(8));
    // The rate is that of the latest write, even though "ef", written at 8000, is still waiting to
    // be read.
    QCOMPARE(ring.SampleRate(), 16000);
    QCOMPARE(ring.Available(), size_t(10));
    // Asking for 16 bytes gives the 10 there are: a read comes back short and does not wait for
    // more.
    QCOMPARE(ring.Read(out, sizeof out), size_t(10));
    QCOMPARE(QByteArray(out, 10), QByteArray("efghijklmn"));
    ring.Write("xy", 2, 8000);
    ring.Discard();
    QCOMPARE(ring.Available(), size_t(0));
    // The ring is empty and has room, so the 0 comes from the null source alone.
    QCOMPARE(ring.Write(nullptr, 4, 8000), size_t(0));
}

void StreamWindowTest::startPreviewLogsInWithTheRequestAndOpensItsStream() {
    QStreamWnd pane;
    pane.StartPreview(Request(kId, "192.168.1.30", 0));
    QVERIFY(pane.IsDeviceOpen());
    QCOMPARE(scripted_->sdk.Logins().size(), 1);
    const tDevLoginInfo login = scripted_->sdk.Logins().first();
    QCOMPARE(QString(login.ip), QString("192.168.1.30"));
    QCOMPARE(QString(login.devId), kId);
    QCOMPARE(QString(login.user), QString("admin"));
    QCOMPARE(QString(login.password), QString("secret"));
    QCOMPARE(login.port, 8554);
    QCOMPARE(login.channel, -1);
    QCOMPARE(login.devType, 0);
    QCOMPARE(login.linkMode, 0);
    QCOMPARE(Operations(scripted_->sdk, {"StreamOpen"}), QStringList{"StreamOpen 0"});
    QCOMPARE(scripted_->sdk.OpenStreams(), 1);
    // The state is changed after the login, so the pane has to pass on the SDK's present value and
    // not one remembered from the start.
    scripted_->sdk.SetDeviceState(kId, 3);
    QCOMPARE(pane.GetDeviceState(), 3);
}

// The text fields take 63 characters and a closing zero. The user name is far too long at 100, and
// the password is one character too long at 64, which is the boundary where the terminator would
// be lost.
void StreamWindowTest::longLoginTextsAreCutToTheirFields() {
    QStreamWnd pane;
    tPreviewInfo info = Request();
    info.sUser = QString(100, 'u');
    info.sPassword = QString(64, 'p');
    pane.StartPreview(info);
    const tDevLoginInfo login = scripted_->sdk.Logins().first();
    // Searches the whole field as raw bytes. Without a zero in it the result would be -1 and the
    // test would fail here, before the next line reads the field as a C string.
    QCOMPARE(QByteArray(login.user, sizeof login.user).indexOf('\0'), 63);
    QCOMPARE(QString(login.user), QString(63, 'u'));
    QCOMPARE(QString(login.password), QString(63, 'p'));
    QCOMPARE(QString(login.ip), QString("192.168.1.30"));  // the fields after them are intact
}

void StreamWindowTest::secondStartPreviewIsIgnored() {
    QStreamWnd pane;
    pane.StartPreview(Request(kId));
    // Differs from the first request in id, address and stream type. Had its type 1 been taken
    // over, the change to stream 0 below would count as a real change and reopen the stream.
    pane.StartPreview(Request("OTHER", "192.168.1.99", 1));
    QCOMPARE(scripted_->sdk.Logins().size(), 1);
    QCOMPARE(scripted_->sdk.Calls("StreamOpen").size(), 1);
    // The request kept is the first one: a change to its own stream type does nothing.
    pane.ChangePreviewStream(0);
    QCOMPARE(scripted_->sdk.Calls("StreamOpen").size(), 1);
}

// Being logged in and having a stream are separate states. A device of type 2 reaches the first
// without the second, and sound and snapshots, which need a stream, must then make no SDK call.
void StreamWindowTest::deviceThatCannotStreamLeavesThePaneIdle() {
    QStreamWnd pane;
    tPreviewInfo nvr = Request();
    nvr.nDevType = 2;
    pane.StartPreview(nvr);
    QVERIFY(pane.IsDeviceOpen());
    QCOMPARE(scripted_->sdk.OpenStreams(), 0);
    pane.EnableAudio(true);
    pane.Snapshot("/tmp/none.jpg");
    QCOMPARE(scripted_->sdk.Calls("StreamEnableAudio").size(), 0);
    QCOMPARE(scripted_->sdk.Calls("StreamCaptureJpg").size(), 0);
}

void StreamWindowTest::closeDeviceStopsEverythingAndFinishesTheRecording() {
    QStreamWnd pane;
    pane.StartPreview(Request());
    QVERIFY(pane.StartRecord(qMakePair(0, QString("/tmp/pane.mp4"))));
    pane.EnableTalk(true);
    pane.EnableAudio(true);
    QCOMPARE(scripted_->sdk.OpenTalks(), 1);
    pane.CloseDevice();
    // The first entry comes from EnableAudio(true) above, the other five from CloseDevice. What
    // runs over the login is ended first, the sound is switched off while its stream still exists,
    // and the logout comes last.
    QCOMPARE(Operations(scripted_->sdk, {"RecordStop", "TalkClose", "StreamEnableAudio", "StreamClose", "Logout"}),
             (QStringList{"StreamEnableAudio 1", "RecordStop", "TalkClose", "StreamEnableAudio 0", "StreamClose",
                          "Logout"}));
    QCOMPARE(scripted_->sdk.OpenRecordings(), 0);
    QCOMPARE(scripted_->sdk.OpenStreams(), 0);
    QCOMPARE(scripted_->sdk.LiveDevices(), 0);
    QVERIFY(!pane.IsDeviceOpen());
    // 5 is what a pane without a device reports; the idle pane test expects the same value.
    QCOMPARE(pane.GetDeviceState(), 5);
    // StartPreview switched off Qt's painting of the render window. Closing must switch it on
    // again, or Qt would no longer repaint that area.
    QVERIFY(pane.RenderWidget()->updatesEnabled());
    // A recording left running when the pane goes is finished by its destructor too.
    {
        // Lives only to the end of this block, so the two counts checked after it show what the
        // destructor did without a CloseDevice.
        QStreamWnd other;
        other.StartPreview(Request("IPC2002"));
        QVERIFY(other.StartRecord(qMakePair(1, QString("/tmp/other.mp4"))));
    }
    QCOMPARE(scripted_->sdk.OpenRecordings(), 0);
    QCOMPARE(scripted_->sdk.LiveDevices(), 0);
}

void StreamWindowTest::closeDeviceOnAnIdlePaneIsHarmless() {
    QStreamWnd pane;
    // A new widget has updates enabled, so they are switched off by hand here; otherwise the check
    // after the two closes would pass even if CloseDevice did nothing.
    pane.RenderWidget()->setUpdatesEnabled(false);
    pane.CloseDevice();
    pane.CloseDevice();
    QVERIFY(pane.RenderWidget()->updatesEnabled());
    QVERIFY(scripted_->sdk.Calls().isEmpty());
    QVERIFY(!pane.StartRecord(qMakePair(0, QString("/tmp/idle.mp4"))));
    pane.StopRecord();
    pane.EnableTalk(true);
    pane.EnableTalk(false);
    QCOMPARE(pane.GetDeviceState(), 5);
}

// The columns give the request's link mode and device type, whether a device is opened at all, the
// stream to change to, and the SDK calls that the change alone must cause.
void StreamWindowTest::changePreviewStream_data() {
    QTest::addColumn<int>("linkMode");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("open");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("main to sub") << 0 << 0 << true << 1 << QStringList{"StreamClose", "StreamOpen 1"};
    QTest::newRow("same stream") << 0 << 0 << true << 0 << QStringList{};
    QTest::newRow("no device") << 0 << 0 << false << 1 << QStringList{};
    // Device type 4 ignores a stream change over link mode 0 but follows it over link mode 1, as
    // the next row shows, so the decision needs both values.
    QTest::newRow("LAN kind 4") << 0 << 4 << true << 1 << QStringList{};
    QTest::newRow("cloud kind 4") << 1 << 4 << true << 1 << QStringList{"StreamClose", "StreamOpen 1"};
}

void StreamWindowTest::changePreviewStream() {
    QFETCH(int, linkMode);
    QFETCH(int, kind);
    QFETCH(bool, open);
    QFETCH(int, to);
    QFETCH(QStringList, calls);
    QStreamWnd pane;
    tPreviewInfo info = Request();
    info.nLinkMode = linkMode;
    info.nDevType = kind;
    if (open)
        pane.StartPreview(info);
    // Marks where the call list stands after the login and the first StreamOpen, so that only
    // calls made by the change are compared.
    const int before = scripted_->sdk.Calls().size();
    pane.ChangePreviewStream(to);
    QStringList made;
    // Takes in every call after the mark, not just the stream's, so an unexpected extra operation
    // fails the row too. Only StreamOpen keeps its detail, because the stream number matters
    // there.
    for (const FakeSdkCall &call : scripted_->sdk.Calls().mid(before))
        made << call.operation + (call.operation == "StreamOpen" ? " " + call.detail : "");
    QCOMPARE(made, calls);
    // A change replaces the stream: the old one is closed before the new one opens, so the count
    // stays at 1.
    QCOMPARE(scripted_->sdk.OpenStreams(), open ? 1 : 0);
}

// Listening is a setting of the pane, not of one stream. It has to be applied again to the stream
// a change opens, and once switched off it must not come back with the next change.
void StreamWindowTest::listeningStaysOnAcrossAStreamChange() {
    QStreamWnd pane;
    pane.StartPreview(Request());
    pane.EnableAudio(true);
    QVERIFY(scripted_->sdk.NewestStreamAudio());
    pane.ChangePreviewStream(1);
    QVERIFY(scripted_->sdk.NewestStreamAudio());
    pane.EnableAudio(false);
    pane.ChangePreviewStream(0);
    QVERIFY(!scripted_->sdk.NewestStreamAudio());
}

void StreamWindowTest::picturesAreDrawnIntoTheNativeWindow() {
    QStreamWnd pane;
    pane.resize(400, 300);
    pane.show();
    // The window has to be on the screen before its pixels can be grabbed.
    QVERIFY(QTest::qWaitForWindowExposed(&pane, kEventLimitMs));
    pane.StartPreview(Request());
    // The render window's Qt painting is switched off on this thread, before any picture.
    QVERIFY(!pane.RenderWidget()->updatesEnabled());
    SolidPicture red(320, 240, 81, 90, 240);  // BT.601 red
    // Delivers from a thread of its own, as a decoder would. The join blocks the GUI thread, so a
    // delivery that needed the GUI thread's event loop would hang the test here.
    std::thread decoder([&] {
        for (int i = 0; i < 3; ++i)
            scripted_->sdk.DeliverPicture(red.frame);
    });
    decoder.join();
    // Repeats the grab until the colour shows, since the X server may display the picture some
    // time after the delivery returned. The pixel is about the middle of the 395 x 295 render
    // window.
    VS_TRY_VERIFY2(Near(NativeGrab(pane).pixel(198, 148), QColor(255, 0, 0), 20),
                 qPrintable(QColor(NativeGrab(pane).pixel(198, 148)).name()));
    // The border around the render window keeps the pane's grey.
    const QImage pane_ = pane.grab().toImage();
    // Column 1 lies left of the render window, which begins at column 3, so a picture drawn beyond
    // its window would show up here.
    QVERIFY(Near(pane_.pixel(1, 150), QColor(102, 102, 102), 0));
    const QImage shown = SaveScreenGrab(&pane, "preview", "stream_window_pane");
    QVERIFY(Near(shown.pixel(1, 150), QColor(102, 102, 102), 0));
    QVERIFY(Near(shown.pixel(200, 150), QColor(255, 0, 0), 20));
}

void StreamWindowTest::aNewPictureSizeSetsTheDisplayUpAgain() {
    QStreamWnd pane;
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane, kEventLimitMs));
    pane.StartPreview(Request());
    // The two pictures differ in size and in colour, so the colour on the screen tells which size
    // was drawn last. The sequence goes up to 640 x 480 and back down to 320 x 240, and waits for
    // each colour before the next delivery.
    SolidPicture red(320, 240, 81, 90, 240);
    SolidPicture blue(640, 480, 41, 240, 110);  // BT.601 blue
    scripted_->sdk.DeliverPicture(red.frame);
    VS_TRY_VERIFY(Near(NativeGrab(pane).pixel(100, 100), QColor(255, 0, 0), 20));
    scripted_->sdk.DeliverPicture(blue.frame);
    VS_TRY_VERIFY(Near(NativeGrab(pane).pixel(100, 100), QColor(0, 0, 255), 20));
    scripted_->sdk.DeliverPicture(red.frame);
    VS_TRY_VERIFY(Near(NativeGrab(pane).pixel(300, 200), QColor(255, 0, 0), 20));
}

void StreamWindowTest::pictureBeforeTheDisplayIsDropped() {
    QStreamWnd pane;
    SolidPicture red(64, 48, 81, 90, 240);
    QStreamWnd::VideoFrameCallback(&red.frame, &pane);  // no display yet: nothing happens
    // From here on the callbacks get a null picture, a null pane or both. They have to return
    // quietly: a crash is what would fail this test, besides the pane no longer being idle.
    QStreamWnd::VideoFrameCallback(&red.frame, nullptr);
    QStreamWnd::VideoFrameCallback(nullptr, &pane);
    QStreamWnd::StreamEventCallback(0, nullptr);
    QStreamWnd::AudioFrameCallback(nullptr, &pane);
    QStreamWnd::RecordEventCallback(nullptr, nullptr, 4);
    QVERIFY(!pane.IsDeviceOpen());
}

void StreamWindowTest::eventsArePostedWithoutWaiting() {
    QStreamWnd pane;
    pane.StartPreview(Request());
    QueuedRecorder events(&pane, &QStreamWnd::SendStreamEvent);
    int received = 0;
    // The signal is emitted on the decoder's thread while the pane lives on this one, so Qt queues
    // the call. The counter can only move once this thread runs its event loop.
    connect(&pane, &QStreamWnd::SendStreamEvent, &pane, [&](int) { ++received; });
    // The GUI thread does not run its loop while the "decoder" delivers: a delivery that
    // waited for it would never return and the join would hang.
    std::thread decoder([&] {
        for (int code : {0, 4, 13, -1, 25})
            scripted_->sdk.DeliverEvent(code);
    });
    decoder.join();
    // Still 0 after all five deliveries have returned: the events were posted, not handled on the
    // decoder's thread.
    QCOMPARE(received, 0);
    VS_TRY_COMPARE(events.count(), 5);
    QCOMPARE(received, 5);
    // The second event carries the second code sent, so the order survives the queue.
    QCOMPARE(events.arguments(1).first().toInt(), 4);
    QVERIFY(events.at(0).sender != QThread::currentThread());
}

void StreamWindowTest::recordingPathsAndRepeatedStarts() {
    QStreamWnd pane;
    pane.StartPreview(Request());
    // The recorder takes at most 255 bytes of path: a longer one starts nothing.
    QVERIFY(!pane.StartRecord(qMakePair(0, "/tmp/" + QString(251, 'a'))));
    QCOMPARE(scripted_->sdk.Calls("RecordStart").size(), 0);
    const QString longest = "/tmp/" + QString(250, 'b');
    QVERIFY(pane.StartRecord(qMakePair(1, longest)));
    QCOMPARE(scripted_->sdk.Calls("RecordStart").first().detail, "1 " + longest);
    // Starting while a recording runs returns true but leaves the first recording and its path in
    // place, as the single RecordStart shows. The second StopRecord below likewise reaches no SDK
    // call.
    QVERIFY(pane.StartRecord(qMakePair(0, QString("/tmp/again.mp4"))));
    QCOMPARE(scripted_->sdk.Calls("RecordStart").size(), 1);
    pane.StopRecord();
    pane.StopRecord();
    QCOMPARE(scripted_->sdk.Calls("RecordStop").size(), 1);
}

void StreamWindowTest::recorderOutcomesReachTheLog() {
    LogCatcher log("stream_window");
    QVERIFY(log.ok());
    QStreamWnd pane;
    pane.StartPreview(Request());
    QVERIFY(pane.StartRecord(qMakePair(0, QString("/tmp/outcome.mp4"))));
    // Reports the outcomes from another thread. The checks after the join wait for the text, as
    // the lines may reach the log later than the calls return.
    std::thread recorder([&] {
        scripted_->sdk.DeliverRecordEvent(4);
        scripted_->sdk.DeliverRecordEvent(3);
    });
    recorder.join();
    QVERIFY(log.wait_contains("disk full (4)"));
    QVERIFY(log.wait_contains("no data or write error (3)"));
}

void StreamWindowTest::talkWithoutAChannelLeavesTheMicrophoneOff() {
    QStreamWnd pane;
    pane.StartPreview(Request());
    scripted_->sdk.SetTalkOpens(false);
    pane.EnableTalk(true);
    QCOMPARE(scripted_->sdk.Calls("TalkOpen").size(), 1);
    // The audio input is created as a child of the pane only once the talk channel is open, so its
    // absence shows that the microphone was left alone. With no channel opened there is also
    // nothing to close.
    QVERIFY(pane.findChild<QAudioInput *>() == nullptr);
    pane.EnableTalk(false);
    QCOMPARE(scripted_->sdk.Calls("TalkSend").size(), 0);
    QCOMPARE(scripted_->sdk.Calls("TalkClose").size(), 0);
}

void StreamWindowTest::talkSwitchedRepeatedlyReusesOneInput() {
    QStreamWnd pane;
    pane.StartPreview(Request());
    for (int i = 0; i < 3; ++i) {
        pane.EnableTalk(true);
        QCOMPARE(scripted_->sdk.OpenTalks(), 1);
        pane.EnableTalk(false);
        QCOMPARE(scripted_->sdk.OpenTalks(), 0);
    }
    // The input from the first round is kept and used again, while the SDK's channel is opened and
    // closed in each of the three rounds. An input made per round would leave three children here.
    QCOMPARE(pane.findChildren<QAudioInput *>().size(), 1);
    QCOMPARE(scripted_->sdk.Calls("TalkOpen").size(), 3);
    QCOMPARE(scripted_->sdk.Calls("TalkClose").size(), 3);
}

void StreamWindowTest::lowPowerCameraIsPolledWithoutBlocking() {
    scripted_->sdk.ScriptWake("LOWPOWER", 3);  // asleep at the first check and the first poll
    QStreamWnd pane;
    tPreviewInfo info = Request("LOWPOWER", kLowPowerProductKey);
    info.nLinkMode = 1;
    // The low-power product key goes in the request's address field. StartPreview asks for the
    // wake-up, checks once and returns; later checks need the event loop, which the timed wait
    // below runs.
    pane.StartPreview(info);
    // StartPreview has returned at once; the stream waits for the camera.
    QCOMPARE(Operations(scripted_->sdk, {"SetWakeState", "GetWakeState"}), (QStringList{"SetWakeState 1", "GetWakeState"}));
    QCOMPARE(scripted_->sdk.OpenStreams(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scripted_->sdk.OpenStreams(), 1, 5000);
    // One check inside StartPreview and two polls. The third answer is the first to say awake, and
    // the stream opens on it.
    QCOMPARE(scripted_->sdk.Calls("GetWakeState").size(), 3);
    QCOMPARE(Operations(scripted_->sdk, {"StreamOpen"}), QStringList{"StreamOpen 0"});
}

void StreamWindowTest::sleepingCameraIsStreamedAfterThreePolls() {
    QStreamWnd pane;
    tPreviewInfo info = Request("SLEEPER", kLowPowerProductKey);
    // No wake-up is scripted for this camera, and its stream still opens after three GetWakeState
    // calls in all.
    info.nLinkMode = 1;
    pane.StartPreview(info);
    QCOMPARE(scripted_->sdk.OpenStreams(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(scripted_->sdk.OpenStreams(), 1, 6000);
    QCOMPARE(scripted_->sdk.Calls("GetWakeState").size(), 3);
    // Closed while waking: nothing opens later.
    QStreamWnd other;
    other.StartPreview(Request("SLEEPER2", kLowPowerProductKey));
    other.CloseDevice();
    // Keeps the event loop running long enough for a leftover poll to fire. The one stream counted
    // afterwards belongs to the first pane, which is still open.
    QTest::qWait(1200);
    QCOMPARE(scripted_->sdk.OpenStreams(), 1);
}

// The rows fit 7.5 % of the width, rounded down and held between 15 and 50. 214 gives 16.05, so
// 16; 666 gives 49.95, so 49; 100 would give 7.5 and is raised to 15; 1920 would give 144 and is
// cut to 50.
void StreamWindowTest::placeholderFontSize_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("pixels");
    QTest::newRow("400") << 400 << 30;
    QTest::newRow("100") << 100 << 15;
    QTest::newRow("213") << 213 << 15;
    QTest::newRow("214") << 214 << 16;
    QTest::newRow("666") << 666 << 49;
    QTest::newRow("667") << 667 << 50;
    QTest::newRow("1920") << 1920 << 50;
}

void StreamWindowTest::placeholderFontSize() {
    QFETCH(int, width);
    QFETCH(int, pixels);
    QCOMPARE(PlaceholderPixelSize(width), pixels);
}

void StreamWindowTest::idlePaneLook() {
    const QColor placeholder(188, 188, 188);
    // Pixels of the placeholder's grey where its text is drawn.
    auto placeholderPixels = [&placeholder](const QImage &image) {
        int count = 0;
        // Scans the 100 x 40 pixels around the centre of a 400 x 300 pane. The background's 102 is
        // 86 away from the text's 188, far outside the tolerance of 8, so only text pixels are
        // counted.
        for (int x = 150; x < 250; ++x)
            for (int y = 130; y < 170; ++y)
                count += Near(image.pixel(x, y), placeholder, 8);
        return count;
    };
    QStreamWnd pane;
    pane.resize(400, 300);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane, kEventLimitMs));
    // Leaves a border of 3 pixels on the left and top and 2 on the right and bottom, where the
    // selection colour is drawn.
    QCOMPARE(pane.RenderWidget()->geometry(), QRect(3, 3, 395, 295));
    QImage idle = SaveScreenshot(&pane, "preview", "stream_window_idle");
    VS_VERIFY_PIXEL(idle, 10, 10, 102, 102, 102);
    VS_VERIFY_PIXEL(idle, 1, 1, 102, 102, 102);
    // "KVT" in the placeholder's light grey, centred.
    const int idleLight = placeholderPixels(idle);
    // A lower bound and not an exact count, because the number of full-grey pixels depends on the
    // font and its smoothing.
    QVERIFY2(idleLight > 40, qPrintable(QString::number(idleLight)));
    // Connected before SetSelected, so that the repaint request it causes is not missed.
    QueuedRecorder fresh(static_cast<QDrawBaseWnd *>(&pane), &QDrawBaseWnd::SendFreshWidget);
    pane.SetSelected(true);
    VS_TRY_COMPARE(fresh.count(), 1);
    QImage selected = SaveScreenshot(&pane, "preview", "stream_window_selected");
    VS_VERIFY_PIXEL(selected, 1, 150, 255, 0, 0);
    VS_VERIFY_PIXEL(selected, 200, 1, 255, 0, 0);
    VS_VERIFY_PIXEL(selected, 10, 10, 102, 102, 102);
    // With a device open the placeholder goes. The pane's own painting is read, its
    // children left out: the render window is opaque to Qt now that the display draws into
    // it, so a grab would leave its area as whatever the image's memory last held (on a
    // loaded machine, now and then an earlier picture of this very placeholder).
    pane.StartPreview(Request());
    pane.SetSelected(false);
    QImage open(pane.size(), QImage::Format_RGB32);
    // Filled with the very grey that is counted. If the pane left the area unpainted, all 4000
    // pixels would count, so a low number shows that it painted its background there and no text.
    open.fill(placeholder);
    pane.render(&open, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const int openLight = placeholderPixels(open);
    QVERIFY2(openLight < 5, qPrintable(QString::number(openLight)));
    // Clicks are reported.
    QDrawBaseWnd *base = &pane;
    QueuedRecorder clicks(base, &QDrawBaseWnd::SendBeClick);
    QueuedRecorder doubles(base, &QDrawBaseWnd::SendBeDoubleClick);
    QTest::mouseClick(&pane, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseDClick(&pane, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    // The double click must be reported exactly once. For plain clicks one is enough, as the
    // double click may add some of its own.
    VS_TRY_COMPARE(doubles.count(), 1);
    QVERIFY(clicks.count() >= 1);
}

// The test class is declared in this source and not in a header, so the moc output has to be
// included after it for the signals and slots to link.
QTEST_MAIN(StreamWindowTest)
#include "stream_window_test.moc"
