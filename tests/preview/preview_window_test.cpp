// The preview family over the scripted SDK: the preview window's caption, alarm icons,
// indicators and 4G check; the preview dialog around it; the tool bar; and the alarm
// video window.
#include <QButtonGroup>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <thread>

#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qalarmvideownd.h"
#include "qpredrawwidget.h"
#include "qpreviewdialog.h"
#include "qpreviewtoolbar.h"
#include "qpreviewwnd.h"
#include "qsettingmanage.h"
#include "recorders.h"
#include "screenshots.h"
#include "test_resources.h"
#include "try_checks.h"

using namespace vs::test;

namespace {

// The fake's scripts and its recorded calls are keyed by this ID, so a script and the request it
// is meant for have to name the same one.
const QString kId = "IPC4001";
// Has to match the window's own question exactly: the scripted replies are looked up by this text,
// and the 4G camera's test compares it with what was sent.
const QString kQuery = "sim4g -act list";

// Builds the request that most tests pass to StartPreview. The stream change test asks for link
// mode 1; the others take the default 0.
tPreviewInfo Request(int linkMode = 0) {
    tPreviewInfo info;
    info.nLinkMode = linkMode;
    info.nDevType = 0;
    info.nPort = 554;
    info.sDeviceID = kId;
    info.sAddress = "192.168.1.50";
    info.nStreamType = 0;
    return info;
}

// Delivers the event on a thread of its own, as a decoder would, so the window has to bring it
// over to the GUI thread itself. After the join the delivery has returned, but the window's
// reaction may still be waiting on the event loop, which is why callers poll for the result.
void DeliverFromDecoder(FakeDeviceSdk &sdk, int code) {
    std::thread decoder([&] { sdk.DeliverEvent(code); });
    decoder.join();
}

// Asks for the widget's own hidden state and not isVisible(), which is false for every child of a
// window that was never shown. Many of these tests never show the window.
bool Shown(QWidget *w) { return !w->isHidden(); }

// Threads of this process whose name starts with prefix.
int ThreadsNamed(const QString &prefix) {
    // Linux gives each thread a directory here, with its name in comm. The kernel keeps at most 15
    // characters of a name, so a longer prefix could never match; "Preview4GCheck" has 14. A
    // thread that ends between the listing and the open is simply not counted.
    int n = 0;
    for (const QString &task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm("/proc/self/task/" + task + "/comm");
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).startsWith(prefix))
            ++n;
    }
    return n;
}

// Counts the pixels whose red, green and blue each lie less than 10 from the colour. For 200, 200,
// 200 that takes in 191 to 209 in each channel, which lets in slightly blended edges of text.
int LightPixels(const QImage &image, const QColor &colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += qAbs(c.red() - colour.red()) < 10 && qAbs(c.green() - colour.green()) < 10 &&
                 qAbs(c.blue() - colour.blue()) < 10;
        }
    return n;
}

}  // namespace

// Drives the preview widgets against a scripted SDK. Each test scripts the fake, acts on a window,
// delivers events from another thread, then checks both what the window shows and which calls the
// fake recorded. QtTest runs init and cleanup around every test and every data row, so no script
// or call carries over. Reactions that pass through the event loop are polled for, and those that
// must be immediate are compared directly.
class PreviewWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The 4G check waits a quarter of its real delay, but in the test of the 4G camera.
    void init() {
        // The test is recognised by its name in a string, so renaming that slot without changing
        // this line would quietly give it the shortened delay.
        const bool realTimers = QByteArray(QTest::currentTestFunction()) == "fourGCameraHasItsStreamClosedOnTheGuiThread";
        // The percentage has to be in the ini file before Load reads it, and so before a window
        // asks for its delay.
        resources_ = std::make_unique<TestResources>(realTimers ? QVariantMap{} : QVariantMap{{"TIMER_PERCENT", 25}});
        QCOMPARE(g_SettingManage.Load(resources_->iniPath()), 0);
        // The fake comes before the scope that is given its bare pointer, and cleanup takes them
        // down in the opposite order.
        sdk_ = std::make_unique<FakeDeviceSdk>();
        appSdk_ = std::make_unique<AppSdkScope>(sdk_.get());
    }
    void cleanup() {
        appSdk_.reset();
        sdk_.reset();
        resources_.reset();
    }

    void startsWithIndicatorsHidden();
    void alarmIconsStayFiveSecondsAfterTheLast();
    void closingHidesIconsAtOnce();
    void captionFollowsTheConnection_data();
    void captionFollowsTheConnection();
    void captionIsPainted();
    void recordFlagAndStreamChange();
    void fourGCameraHasItsStreamClosedOnTheGuiThread();
    void fourGCheck_data();
    void fourGCheck();
    void sharedCheckSchedulerGoesWithTheLastWindow();
    void toolBarSwapsItsPairs();
    void previewDialog();
    void previewDialogClosedBeforeTheStream();
    void alarmVideoWindow();

private:
    // Declared in the order init fills them, so that even without cleanup the members would be
    // destroyed in reverse, the scope before the fake it points to.
    std::unique_ptr<TestResources> resources_;
    std::unique_ptr<FakeDeviceSdk> sdk_;
    std::unique_ptr<AppSdkScope> appSdk_;
};

// No preview is started here, so these are the states the constructor itself leaves.
void PreviewWindowTest::startsWithIndicatorsHidden() {
    QPreviewWnd wnd;
    QCOMPARE(wnd.GetToolWidget(), static_cast<QWidget *>(wnd.Caption()));
    QCOMPARE(wnd.Caption()->objectName(), QString("QPreviewWnd"));
    QVERIFY(wnd.Caption()->windowFlags() & Qt::Tool);
    QVERIFY(wnd.Caption()->testAttribute(Qt::WA_TranslucentBackground));
    for (const char *name : {"AudioButton", "AiLabel", "MoveLabel", "RecordButton", "TalkingButton"})
        QVERIFY2(wnd.Caption()->findChild<QWidget *>(name)->isHidden(), name);
    QCOMPARE(wnd.Caption()->findChild<QPushButton *>("TalkingButton")->text(), QString("Talking..."));
    QCOMPARE(wnd.Caption()->findChild<QPushButton *>("RecordButton")->text(), QString("00:00:00 "));
}

// Event 4 brings up the motion icon and event 13 the AI icon. Motion alarms come at about 0, 1000
// and 2000 ms. If the five seconds ran from the first, the icon would go at 5000, just 3000 after
// the last alarm, and the lower limit would fail.
void PreviewWindowTest::alarmIconsStayFiveSecondsAfterTheLast() {
    QPreviewWnd wnd;
    wnd.StartPreview(Request());
    auto *move = wnd.Caption()->findChild<QLabel *>("MoveLabel");
    auto *ai = wnd.Caption()->findChild<QLabel *>("AiLabel");
    // Times from just before an alarm is delivered: its icon's timer cannot start earlier.
    QElapsedTimer clock;
    clock.start();
    // Overwritten in each round, so after the loop it holds the time of the third alarm.
    qint64 lastMotion = 0;
    for (int i = 0; i < 3; ++i) {
        lastMotion = clock.elapsed();
        DeliverFromDecoder(*sdk_, 4);
        VS_TRY_VERIFY(Shown(move));
        if (i < 2)
            QTest::qWait(1000);
    }
    QVERIFY(!Shown(ai));  // each kind has its own icon
    const qint64 aiAlarm = clock.elapsed();
    DeliverFromDecoder(*sdk_, 13);
    VS_TRY_VERIFY(Shown(ai));
    // -1 means the icon has not been seen to go. The two icons vanish at different times, so one
    // polling loop watches both and notes each.
    qint64 moveGone = -1, aiGone = -1;
    VS_TRY_VERIFY(([&] {
        // Without the test for a negative value, each later poll would move the time on, and the
        // icon would seem to have stayed longer than it did.
        if (moveGone < 0 && !Shown(move))
            moveGone = clock.elapsed();
        if (aiGone < 0 && !Shown(ai))
            aiGone = clock.elapsed();
        return moveGone >= 0 && aiGone >= 0;
    }()));
    // Never sooner than 5 s; a loaded machine only runs the GUI thread later.
    for (const qint64 stayed : {moveGone - lastMotion, aiGone - aiAlarm})
        QVERIFY2(stayed >= 5000 && stayed <= 5000 + 1500,
                 qPrintable(QString("motion icon %1 ms, AI icon %2 ms after their last alarm")
                                .arg(moveGone - lastMotion)
                                .arg(aiGone - aiAlarm)));
    // The counts went back to 0: the next alarm shows the icon again for its own 5 s.
    DeliverFromDecoder(*sdk_, 4);
    VS_TRY_VERIFY(Shown(move));
}

void PreviewWindowTest::closingHidesIconsAtOnce() {
    QPreviewWnd wnd;
    wnd.StartPreview(Request());
    auto *move = wnd.Caption()->findChild<QLabel *>("MoveLabel");
    DeliverFromDecoder(*sdk_, 4);
    VS_TRY_VERIFY(Shown(move));
    // Has to exist before the window is closed, or the signal would be missed.
    QueuedRecorder refresh(&wnd, &QPreviewWnd::SendRefreshButton);
    wnd.OnButtonActionCloseVideo();
    QVERIFY(!Shown(move));
    QCOMPARE(refresh.count(), 0);  // recorded later, on the loop
    VS_TRY_COMPARE(refresh.count(), 1);
    QCOMPARE(refresh.arguments(0).first().toBool(), false);
    QCOMPARE(sdk_->LiveDevices(), 0);
    // The pending timer still counts the alarm down; the icon stays hidden.
    QTest::qWait(5300);
    QVERIFY(!Shown(move));
}

// The state is the scripted login result and the event is the code the decoder delivers. Event 1
// picks its caption by the state; event 0 clears the caption.
void PreviewWindowTest::captionFollowsTheConnection_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("event");
    QTest::addColumn<QString>("caption");
    QTest::newRow("playing") << 0 << 0 << "";
    QTest::newRow("error, refused") << 3 << 1 << "User or password erro";
    QTest::newRow("error, failed") << 2 << 1 << "Connecting fail";
    QTest::newRow("error, other") << 5 << 1 << "Connect err";
    QTest::newRow("error, pending") << 1 << 1 << "Connect timeout";
    QTest::newRow("error, timed out") << 4 << 1 << "Connect timeout";
    // With a login in state 0, event 1 has no failure to report and the caption stays as it was.
    QTest::newRow("error, connected") << 0 << 1 << "Connecting";
    QTest::newRow("address conflict") << 0 << 8 << "Ip confilct";
    // State 3 would give the password caption under event 1, so this row shows that an unknown
    // code does not look at the state at all.
    QTest::newRow("unknown code") << 3 << 25 << "Connecting";
}

void PreviewWindowTest::captionFollowsTheConnection() {
    QFETCH(int, state);
    QFETCH(int, event);
    QFETCH(QString, caption);
    // Scripted before StartPreview, so the result is in place when the window logs in.
    sdk_->ScriptLogin(kId, state);
    QPreviewWnd wnd;
    wnd.StartPreview(Request());
    VS_TRY_COMPARE(wnd.Caption()->Text(), QString("Connecting"));
    DeliverFromDecoder(*sdk_, event);
    // Rows that expect "Connecting" match even before the event is handled. This wait lets the
    // loop handle it first, so that a wrong change of caption would show.
    QTest::qWait(50);
    VS_TRY_COMPARE(wnd.Caption()->Text(), caption);
}

void PreviewWindowTest::captionIsPainted() {
    QPreviewWnd wnd;
    wnd.resize(800, 450);
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd, kEventLimitMs));
    // The size does not simply follow its argument: five times 400 gives 25 and not 75, and half
    // of it gives 12 and not 7.
    QCOMPARE(CaptionPixelSize(400), 15);
    QCOMPARE(CaptionPixelSize(200), 12);
    QCOMPARE(CaptionPixelSize(2000), 25);
    wnd.Caption()->SetText("");
    QTest::qWait(50);
    // The baseline: pixels of the text's colour that are there without any text. Only the surplus
    // over this count shows that the caption was painted.
    const int blank = LightPixels(wnd.Caption()->grab().toImage(), QColor(200, 200, 200));
    wnd.StartPreview(Request());
    VS_TRY_COMPARE(wnd.Caption()->Text(), QString("Connecting"));
    const QImage caption = SaveScreenshot(wnd.Caption(), "preview", "preview_window_caption");
    QVERIFY2(LightPixels(caption, QColor(200, 200, 200)) > blank + 50,
             qPrintable(QString("%1 %2").arg(LightPixels(caption, QColor(200, 200, 200))).arg(blank)));
    QCOMPARE(wnd.Caption()->size(), wnd.size());
}

// Follows the recording flag, the sound and the talk channel through a change of stream.
void PreviewWindowTest::recordFlagAndStreamChange() {
    QPreviewWnd wnd;
    wnd.StartPreview(Request(1));
    auto *audio = wnd.Caption()->findChild<QPushButton *>("AudioButton");
    auto *record = wnd.Caption()->findChild<QPushButton *>("RecordButton");
    // Each call flips the flag, so two calls bring it back to where it began and the indicator
    // stays hidden.
    wnd.OnButtonActionRecord();
    wnd.OnButtonActionRecord();
    QVERIFY(!Shown(record));
    wnd.OnButtonActionOpenAudio();
    QVERIFY(Shown(audio));
    QVERIFY(sdk_->NewestStreamAudio());
    wnd.OnButtonActionRecord();  // the flag is set
    wnd.ChangePreviewStream(1);
    // Listening was switched off and on again around the change, and its indicator shows.
    QVERIFY(Shown(audio));
    QVERIFY(sdk_->NewestStreamAudio());
    // The first "1" is the user's own switch. The "0" and second "1" come from
    // ChangePreviewStream, which silences the old stream and then turns the sound on for the new
    // one.
    QStringList audioCalls;
    for (const FakeSdkCall &call : sdk_->Calls("StreamEnableAudio"))
        audioCalls << call.detail;
    QCOMPARE(audioCalls, (QStringList{"1", "0", "1"}));
    // The cloud device's recording flag was cleared: one more flip sets it, a change clears it.
    wnd.OnButtonActionOpenTalk();
    QVERIFY(Shown(wnd.Caption()->findChild<QPushButton *>("TalkingButton")));
    QCOMPARE(sdk_->OpenTalks(), 1);
    // The same action opens and closes talk, so the second call must bring the count back to 0.
    wnd.OnButtonActionOpenTalk();
    QCOMPARE(sdk_->OpenTalks(), 0);
}

// The scripted reply has a full iccid closed by a semicolon, which the window takes as a 4G
// camera. It then closes the stream to save data but keeps the login, so the device count stays at
// 1 while the stream count falls to 0.
void PreviewWindowTest::fourGCameraHasItsStreamClosedOnTheGuiThread() {
    sdk_->ScriptVxp(kId, kQuery, {"[Success]iccid=89860012345678901234;imei=1;", 1});
    QPreviewWnd wnd;
    wnd.StartPreview(Request());
    wnd.OnButtonActionOpenAudio();
    QCOMPARE(sdk_->OpenStreams(), 1);
    // The limit is built from the window's own delay, so it holds whatever timer percentage the
    // settings give; 3000 ms are left for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(sdk_->OpenStreams(), 0, QPreviewWnd::Check4GDelayMs() + 3000);
    const FakeSdkCall query = sdk_->Calls("SendVxpText").first();
    QCOMPARE(query.detail, kQuery);
    QVERIFY(query.thread != std::this_thread::get_id());  // asked on the check's own thread
    // The question goes out on another thread, but the stream has to be closed on this one, where
    // the window's widgets live.
    QCOMPARE(sdk_->Calls("StreamClose").first().thread, std::this_thread::get_id());
    QVERIFY(wnd.IsDeviceOpen());  // logged in still
    QCOMPARE(sdk_->LiveDevices(), 1);
    QCOMPARE(wnd.Caption()->Text(), QString("It is a 4G device,please pay attention to the data consumption."));
    QVERIFY(!Shown(wnd.Caption()->findChild<QPushButton *>("AudioButton")));
    QVERIFY(wnd.RenderWidget()->updatesEnabled());
    // The check runs once.
    QTest::qWait(QPreviewWnd::Check4GDelayMs() + 200);
    QCOMPARE(sdk_->Calls("SendVxpText").size(), 1);
}

// Replies that must not be taken for a 4G camera: none at all, an iccid of a single character, no
// iccid field, and an iccid without its closing semicolon.
void PreviewWindowTest::fourGCheck_data() {
    QTest::addColumn<QString>("reply");
    QTest::newRow("no answer") << "";
    QTest::newRow("one character") << "[Success]iccid=8;";
    QTest::newRow("no iccid") << "[Success]imei=86;";
    QTest::newRow("no end marker") << "[Success]iccid=898600";
}

void PreviewWindowTest::fourGCheck() {
    QFETCH(QString, reply);
    // An empty reply stands for a camera that does not answer, so nothing is scripted for it.
    if (!reply.isEmpty())
        sdk_->ScriptVxp(kId, kQuery, {reply, 1});
    QPreviewWnd wnd;
    // The check's verdict reaches the window on the GUI thread before anything it could
    // close; recorded once the window has had it.
    QueuedRecorder verdict(&wnd, &QPreviewWnd::Send4GClose);
    wnd.StartPreview(Request());
    // The stream is open from the start, so checking it before the question was asked and judged
    // would prove nothing. Hence the wait for the call and then for the verdict.
    QVERIFY(sdk_->WaitForCalls("SendVxpText", 1, QPreviewWnd::Check4GDelayMs() + 3000));
    VS_TRY_COMPARE(verdict.count(), 1);
    QCOMPARE(sdk_->OpenStreams(), 1);
    QCOMPARE(wnd.Caption()->Text(), QString("Connecting"));
}

void PreviewWindowTest::sharedCheckSchedulerGoesWithTheLastWindow() {
    {
        QPreviewWnd first;
        QPreviewWnd second;
        first.StartPreview(Request());
        second.StartPreview(Request());
        // Two windows with a check pending, yet one thread: the scheduler is shared.
        QCOMPARE(ThreadsNamed("Preview4GCheck"), 1);
        first.CloseDevice();  // its timer goes; the scheduler stays for the second window
        QVERIFY(sdk_->WaitForCalls("SendVxpText", 1, QPreviewWnd::Check4GDelayMs() + 3000));
        QCOMPARE(ThreadsNamed("Preview4GCheck"), 1);
    }
    // Counted with no wait after the scope, so the thread must have ended by the time the last
    // window's destructor returns.
    QCOMPARE(ThreadsNamed("Preview4GCheck"), 0);
    // Deleted while its check waits: the check never runs.
    sdk_ = std::make_unique<FakeDeviceSdk>();
    appSdk_ = std::make_unique<AppSdkScope>(sdk_.get());
    {
        QPreviewWnd wnd;
        wnd.StartPreview(Request());
    }
    QTest::qWait(QPreviewWnd::Check4GDelayMs() + 300);
    // The fake was replaced above, so the question asked in the first half is not in this record.
    QCOMPARE(sdk_->Calls("SendVxpText").size(), 0);
}

void PreviewWindowTest::toolBarSwapsItsPairs() {
    QPreviewToolBar bar;
    bar.resize(80, 24);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar, kEventLimitMs));
    QVERIFY(bar.findChild<QButtonGroup *>()->exclusive());
    QueuedRecorder clicked(&bar, &QPreviewToolBar::SendButtonClicked);
    // One digit for each id from 0 to 3, 1 for shown. Ids 0 and 1 are the audio pair, 2 and 3 the
    // talk pair, so "0101" means that ids 1 and 3 show.
    auto visible = [&] {
        QString v;
        for (int id = 0; id < 4; ++id)
            v += Shown(bar.Button(eToolButtonType(id))) ? '1' : '0';
        return v;
    };
    QCOMPARE(visible(), QString("0101"));
    QCOMPARE(bar.Button(TOOL_BUTTON_CLOSE_AUDIO)->geometry(), QRect(8, 2, 20, 20));
    QCOMPARE(bar.Button(TOOL_BUTTON_OPEN_TALK)->geometry(), QRect(36, 2, 20, 20));
    QVERIFY(bar.Button(TOOL_BUTTON_OPEN_AUDIO)->styleSheet().contains(resources_->dir() + "/Logo/openaudio_normal.png"));
    // A clicked button gives way to its partner: id 1 hides and id 0 shows, which turns "0101"
    // into "1001" and leaves the talk pair alone.
    QTest::mouseClick(bar.Button(TOOL_BUTTON_CLOSE_AUDIO), Qt::LeftButton);
    QCOMPARE(visible(), QString("1001"));
    QTest::mouseClick(bar.Button(TOOL_BUTTON_OPEN_AUDIO), Qt::LeftButton);
    QCOMPARE(visible(), QString("0101"));
    QTest::mouseClick(bar.Button(TOOL_BUTTON_CLOSE_TALK), Qt::LeftButton);
    QCOMPARE(visible(), QString("0110"));
    bar.OnButtonClicked(7);  // outside the ids: no button changes, the signal still comes
    QCOMPARE(visible(), QString("0110"));
    // Three mouse clicks and the direct call with 7. The recorder gets them on the event loop, so
    // the count is polled for.
    VS_TRY_COMPARE(clicked.count(), 4);
    QList<int> ids;
    for (int i = 0; i < clicked.count(); ++i)
        ids << clicked.arguments(i).first().value<eToolButtonType>();
    QCOMPARE(ids, (QList<int>{1, 0, 3, 7}));
    SaveScreenshot(&bar, "preview", "preview_tool_bar");
}

// The constructor alone logs in and opens the stream: both calls are checked before show(). The
// QPointer turns null when the dialog deletes itself, which is how its end is noticed.
void PreviewWindowTest::previewDialog() {
    tVBatchInformation device = DeviceRecord(kId, "192.168.1.50", 0);
    device.nPort = 554;
    QPointer<QPreviewDialog> dialog(new QPreviewDialog(device, "operator", "pw"));
    QCOMPARE(dialog->size(), QSize(1036, 652));
    QCOMPARE(dialog->minimumSize(), QSize(1036, 652));
    QCOMPARE(dialog->maximumSize(), QSize(1036, 652));
    // The pane leaves 38 pixels on every side: 38 + 960 + 38 = 1036 and 38 + 576 + 38 = 652.
    QCOMPARE(dialog->PreviewWnd()->geometry(), QRect(38, 38, 960, 576));
    QCOMPARE(sdk_->Logins().size(), 1);
    QCOMPARE(QString(sdk_->Logins().first().user), QString("operator"));
    QCOMPARE(sdk_->Calls("StreamOpen").first().detail, QString("0"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    SaveScreenshot(dialog, "preview", "preview_dialog");
    // The dialog's own drawing: on this display without a compositing manager the pane's
    // see-through tool overlay (a window of its own) shows black over the pane on screen.
    const QImage image = dialog->grab().toImage();
    VS_VERIFY_PIXEL(image, 500, 20, 54, 171, 76);  // the 38-pixel green band
    VS_VERIFY_PIXEL(image, 200, 36, 54, 171, 76);
    // The pane ends at 38 + 576 = 614, so row 630 lies in the white margin below it.
    VS_VERIFY_PIXEL(image, 500, 630, 255, 255, 255);
    VS_VERIFY_PIXEL(image, 10, 300, 255, 255, 255);
    VS_VERIFY_PIXEL(image, 39, 300, 102, 102, 102);  // the preview window's border
    auto *close = dialog->findChild<QPushButton *>();
    QVERIFY(close);
    // Ends at y = 31, inside the green band, and at x = 1029, 7 pixels from the right edge.
    QCOMPARE(close->geometry(), QRect(1003, 5, 26, 26));
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(GoneAfterDeferredDelete(dialog));
    // Closing the dialog has to give back the login as well as the stream.
    QCOMPARE(sdk_->LiveDevices(), 0);
    QCOMPARE(sdk_->OpenStreams(), 0);
}

// With device type 2 the dialog holds a login but no stream, so closing it must cope with having
// no stream to close. Escape has to end it just as the button does.
void PreviewWindowTest::previewDialogClosedBeforeTheStream() {
    tVBatchInformation nvr = DeviceRecord("NVR1", "192.168.1.60", 2);  // logs in, streams nothing
    QPointer<QPreviewDialog> dialog(new QPreviewDialog(nvr, "admin", "pw"));
    QCOMPARE(sdk_->OpenStreams(), 0);
    dialog->show();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(GoneAfterDeferredDelete(dialog));
    QCOMPARE(sdk_->LiveDevices(), 0);
}

void PreviewWindowTest::alarmVideoWindow() {
    QAlarmVideoWnd wnd;
    QCOMPARE(wnd.size(), QSize(400, 300));
    QCOMPARE(wnd.objectName(), QString("QAlarmVideoWnd"));
    QCOMPARE(wnd.windowTitle(), QString("QAlarmVideoWnd"));
    wnd.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wnd, kEventLimitMs));
    const QImage image = SaveScreenshot(&wnd, "preview", "alarm_video_window");
    VS_VERIFY_PIXEL(image, 10, 10, 102, 102, 102);
    // The text's grey is matched from 179 to 197, well clear of the background's 102, so the
    // background adds nothing to the count.
    QVERIFY(LightPixels(image, QColor(188, 188, 188)) > 40);  // "KVT"
    QWidget holder;
    QAlarmVideoWnd *own = new QAlarmVideoWnd(&holder);
    own->StartPreview(Request());
    QCOMPARE(sdk_->OpenStreams(), 1);
    // Deleting a child takes it off its parent's list, so holder does not delete it a second time
    // when the test ends.
    delete own;  // its destructor closes the device
    QCOMPARE(sdk_->LiveDevices(), 0);
}

QTEST_MAIN(PreviewWindowTest)
#include "preview_window_test.moc"
