// The end of every window of the program that takes the device SDK's deliveries, as a
// table: each window, each way it ends, with listening and talk-back on and off where it
// has them, and with the camera delivering after the end began from a thread of its own,
// as the SDK's decoder does (before the end, right after it, and while the stream is being
// closed). The contract: the stream ends and its decoder is joined, the sound devices are
// released, what was queued for the window is dropped, and only then do the widgets go;
// the event loop never runs while a window is half-destroyed, nothing queued reaches one,
// and a window that was closed shows nothing the camera says afterwards. Under ASan and
// UBSan the sanitizers check the same; the watch below checks it in every build.
#include <QAudioInput>
#include <QAudioOutput>
#include <QComboBox>
#include <QHash>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "appevents.h"
#include "appglobal.h"
#include "dialog_kit.h"
#include "devicestore.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "private_pulse.h"
#include "qalarmvideownd.h"
#include "qpredrawwidget.h"
#include "qpreviewdialog.h"
#include "qpreviewwnd.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "qvexbatchupdatedialog.h"
#include "qvexdialogfactory.h"
#include "qvexlogtablewidget.h"
#include "qvexpreviewdialog.h"
#include "test_resources.h"
#include "try_checks.h"
#include "vexseachtool.h"

using namespace vs::test;

namespace {

const QString kId = "IPC6401";
const QString kIp = "192.168.1.64";
const char kFourGReply[] = "[Success]sim4gen=1;iccid=89860012345678901234;";
const char kFourGText[] = "It is a 4G device,please pay attention to the data consumption.";

// Goes last of its object's children: the object is gone for the watch once it goes (a
// widget says it is destroyed before it deletes its children, too early for the watch).
class LastChild : public QObject {
public:
    LastChild(QObject *object, std::function<void()> gone) : QObject(object), gone_(std::move(gone)) {}
    ~LastChild() override { gone_(); }
    // Moves it behind the children made since.
    void MoveLast() {
        QObject *object = parent();
        setParent(nullptr);
        setParent(object);
    }

private:
    std::function<void()> gone_;
};

// Watches windows through their end. A window is half-destroyed once its own class's
// destructor has finished while the object still exists (its base classes are being torn
// down); the event loop must not run then, and no queued call or timer may reach it. While
// armed, the watch keeps an event of its own queued, so that whenever the event loop runs
// it looks at the windows. The findings are kept in the order they were seen.
class EndWatch : public QObject {
public:
    EndWatch() { qApp->installEventFilter(this); }
    ~EndWatch() override { qApp->removeEventFilter(this); }

    void Watch(QObject *object) {
        classes_.insert(object, object->metaObject());
        QPointer<EndWatch> watch(this);
        lastChildren_ << new LastChild(object, [watch, object] {
            if (watch)
                watch->classes_.remove(object);
        });
    }
    // The sound backend runs the event loop while it deletes a device: a device deleted
    // while a window is half-destroyed ran the loop there, whatever the loop found queued.
    void WatchSoundDevice(QObject *device) {
        connect(device, &QObject::destroyed, this, [this] { LookAtWindows("a sound device was deleted"); });
    }
    void Arm() {
        for (const QPointer<LastChild> &last : lastChildren_)
            if (last)
                last->MoveLast();
        armed_ = true;
        Queue();
    }
    // Once the windows are gone.
    void Disarm() { armed_ = false; }
    QStringList findings() const { return findings_; }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override {
        if (event->type() == QEvent::MetaCall || event->type() == QEvent::Timer) {
            const QString half = HalfDestroyed(receiver);
            if (!half.isEmpty())
                findings_ << QString("event %1 reached %2").arg(int(event->type())).arg(half);
        }
        return false;
    }
    bool event(QEvent *event) override {
        if (event->type() != kLoopProbe)
            return QObject::event(event);
        queued_ = false;
        LookAtWindows("the event loop ran");
        if (armed_)
            Queue();
        return true;
    }

private:
    static constexpr QEvent::Type kLoopProbe = QEvent::User;

    QString HalfDestroyed(QObject *object) const {
        const auto it = classes_.constFind(object);
        if (it == classes_.cend() || object->metaObject() == *it)
            return QString();
        return QString("%1 torn down to %2").arg((*it)->className()).arg(object->metaObject()->className());
    }
    void LookAtWindows(const QString &what) {
        for (auto it = classes_.cbegin(); it != classes_.cend(); ++it) {
            const QString half = HalfDestroyed(it.key());
            if (!half.isEmpty())
                findings_ << what + " with " + half;
        }
    }
    void Queue() {
        if (queued_)
            return;
        queued_ = true;
        QCoreApplication::postEvent(this, new QEvent(kLoopProbe));
    }

    QHash<QObject *, const QMetaObject *> classes_;
    QList<QPointer<LastChild>> lastChildren_;
    QStringList findings_;
    bool armed_ = false;
    bool queued_ = false;
};

// The parent of the windows under test, a class of its own so that the watch sees it
// half-destroyed; it holds a queued call of its own, as a busy parent does.
class Host : public QWidget {
    Q_OBJECT
public:
    Host() {
        resize(1100, 760);
        QMetaObject::invokeMethod(this, [this] { ++calls; }, Qt::QueuedConnection);
    }
    int calls = 0;
};

// A camera's decoder at work: an event, a block of sound and a picture, each delivered from
// a thread of its own to every open stream. The number of streams the event reached.
class Camera {
public:
    Camera() : sound_(160, 3000), luma_(64 * 48, 81), chroma_(32 * 24, 128) {
        block_.pcm = sound_.data();
        block_.bytes = int32_t(sound_.size() * sizeof(int16_t));
        block_.sampleRate = 8000;
        block_.bitsPerSample = 16;
        picture_.width = 64;
        picture_.height = 48;
        picture_.data[0] = luma_.data();
        picture_.data[1] = picture_.data[2] = chroma_.data();
        picture_.linesize[0] = 64;
        picture_.linesize[1] = picture_.linesize[2] = 32;
    }

    int Deliver(FakeDeviceSdk &sdk, int code) {
        int reached = 0;
        std::thread decoder([&] {
            reached = sdk.DeliverEvent(code);
            sdk.DeliverAudio(block_);
            sdk.DeliverPicture(picture_);
        });
        decoder.join();
        return reached;
    }
    // Sound until the pane has made its output, as a listening stream brings it.
    bool SoundReaches(FakeDeviceSdk &sdk, QStreamWnd *pane) {
        return QTest::qWaitFor(
            [&] {
                std::thread decoder([&] { sdk.DeliverAudio(block_); });
                decoder.join();
                return pane->findChild<QAudioOutput *>() != nullptr;
            },
            kEventLimitMs);
    }

private:
    std::vector<int16_t> sound_;
    std::vector<uint8_t> luma_, chroma_;
    tStreamAudioFrame block_{};
    tStreamVideoFrame picture_{};
};

tVBatchInformation CameraRecord() {
    tVBatchInformation device;
    device.nLinkMode = 0;
    device.eDevicetype = 0;
    device.nPort = 8554;
    device.sDeviceID = kId;
    device.sIP = kIp;
    device.sName = "Gate";
    return device;
}

tPreviewInfo Request() { return MainStreamOf(CameraRecord(), "admin", "pw"); }

// The program's start-up short of the window, in main's order: its Resources, the settings,
// the bus and the store over the scripted SDK; undone in main's order too, unless the row
// did it itself.
struct Program {
    explicit Program(const QVariantMap &keys)
        : resources(keys), loaded(g_SettingManage.Load(resources.iniPath()) == 0), up(InitGlobal(&sdk) == 0) {}
    ~Program() { UninitGlobal(); }

    TestResources resources;
    bool loaded;
    FakeDeviceSdk sdk;
    bool up;
};

enum eSubject { LIVE_PREVIEW, PREVIEW_DIALOG, PREVIEW_WINDOW, STREAM_WINDOW, ALARM_VIDEO_WINDOW };
enum eEnd {
    END_CLOSE,
    END_FOUR_G_CLOSE,
    END_PARENT_DELETED,
    END_DELETED_WHILE_SHOWN,
    END_DEVICE_GONE,
    END_PROGRAM_CLOSED,
    END_LANGUAGE_RESTART,
};

const char *SubjectName(int subject) {
    switch (subject) {
    case LIVE_PREVIEW: return "live preview";
    case PREVIEW_DIALOG: return "preview dialog";
    case PREVIEW_WINDOW: return "preview window";
    case STREAM_WINDOW: return "stream window";
    default: return "alarm video window";
    }
}

const char *EndName(int end) {
    switch (end) {
    case END_CLOSE: return "its close";
    case END_FOUR_G_CLOSE: return "its 4G close";
    case END_PARENT_DELETED: return "parent deleted";
    case END_DELETED_WHILE_SHOWN: return "deleted while shown";
    case END_DEVICE_GONE: return "device gone";
    case END_PROGRAM_CLOSED: return "program closed";
    default: return "language restart";
    }
}

// The rows of a window without sound: one per way it ends.
void AddEndRows(const char *window, std::initializer_list<int> ends) {
    QTest::addColumn<int>("end");
    for (int end : ends)
        QTest::addRow("%s, %s", window, EndName(end)) << end;
}

// Every sound object a pane holds, to see each of them go.
QList<QPointer<QObject>> SoundObjects(QStreamWnd *pane) {
    QList<QPointer<QObject>> found;
    for (QObject *input : pane->findChildren<QAudioInput *>())
        found << QPointer<QObject>(input);
    for (QObject *output : pane->findChildren<QAudioOutput *>())
        found << QPointer<QObject>(output);
    return found;
}

bool AllGone(const QList<QPointer<QObject>> &objects) {
    for (const QPointer<QObject> &object : objects)
        if (object)
            return false;
    return true;
}

// The stored devices, once every store task posted before the call has run.
int StoredDevices() {
    tDeviceQuery all;
    tDeviceQueryResult found;
    return DeviceStore_Query(&all, &found) == 0 ? found.nMatched : -1;
}

// Calls made after the SDK was stopped; none may come.
QStringList CallsAfterUnInit(const FakeDeviceSdk &sdk) {
    QStringList after;
    bool stopped = false;
    for (const FakeSdkCall &call : sdk.Calls()) {
        if (stopped)
            after << call.operation;
        stopped = stopped || call.operation == "UnInit";
    }
    return after;
}

// What the SDK's threads keep raising while the program ends: log lines and store updates,
// until stopped after the teardown (the bus and the store refuse them once gone).
class Feeder {
public:
    explicit Feeder(const QString &deviceId)
        : thread_([this, deviceId] {
              for (int i = 0; running_; ++i) {
                  EmitAddLog(QString("line %1").arg(i));
                  auto *update = new tVBatchInformation;
                  update->sDeviceID = deviceId;
                  update->sStatus = QString("update %1").arg(i);
                  DeviceStore_Update(update);
                  // Paced, so the tables take each in turn rather than a flood.
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~Feeder() { Stop(); }
    void Stop() {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// Holds a command in flight on the SDK's caller thread until released; it then gets its
// scripted answer (none unless one was scripted).
class HeldCommand {
public:
    HeldCommand(FakeDeviceSdk &sdk, const QString &command) {
        sdk.SetVxpHook([this, command](const QString &, const QString &sent) {
            if (sent != command)
                return;
            std::unique_lock<std::mutex> hold(lock_);
            inFlight_ = true;
            changed_.wait_for(hold, kEventLimit, [this] { return released_; });
        });
    }
    bool InFlight() {
        std::lock_guard<std::mutex> hold(lock_);
        return inFlight_;
    }
    void Release() {
        std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool inFlight_ = false;
    bool released_ = false;
};

void WatchWindowAndTables(EndWatch &watch, QWidget *window) {
    watch.Watch(window);
    for (QWidget *table : window->findChildren<QVexBatchTableWidget *>())
        watch.Watch(table);
    for (QWidget *log : window->findChildren<QVexLogTableWidget *>())
        watch.Watch(log);
}

QList<tVBatchInformation> FirmwareCameras() {
    QList<tVBatchInformation> devices;
    for (int i = 1; i <= 3; ++i) {
        tVBatchInformation device = CameraRecord();
        device.sDeviceID = QString("FW%1").arg(i);
        device.sIP = QString("192.168.1.%1").arg(70 + i);
        devices << device;
    }
    return devices;
}

// The deletions asked for so far, each run on its own as the event loop runs it, outside
// any other event: an event loop started inside one of them delivers what is queued.
void RunDeferredDeletions() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The program's event loop, run as main runs it. A main window deleted while it runs asks
// the application to quit once more, as the last window closed: that request is dropped
// with the loop, or it would end every modal loop the test program runs later.
int RunEventLoop() {
    const int code = QCoreApplication::exec();
    QCoreApplication::removePostedEvents(qApp, QEvent::Quit);
    return code;
}

}  // namespace

class EndOrderTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void previewEnds_data();
    void previewEnds();
    void mainWindowEnds_data();
    void mainWindowEnds();
    void firmwareDialogEnds_data();
    void firmwareDialogEnds();

private:
    // One row of previewEnds, the window made and its sound switched as the row says.
    struct PreviewRow {
        int subject;
        int end;
        bool listening;
        bool talk;
        Program *program;
        EndWatch *watch;
        Camera camera;
        QPointer<Host> host;
        QPointer<QWidget> window;  // the dialog, or the pane itself
        QPointer<QStreamWnd> pane;
        QList<QPointer<QObject>> sound;
        int reachedAfterEnd = -1;
    };
    void MakeWindow(PreviewRow &row);
    void SwitchSound(PreviewRow &row);
    void EndWindow(PreviewRow &row);
    void CheckAfterEnd(PreviewRow &row, const QStringList &tips);
    void LivePreviewOfTheProgram(PreviewRow &row);

    std::unique_ptr<PrivatePulse> pulse_;
};

void EndOrderTest::initTestCase() {
    RegisterRecordMetaTypes();
    // Before anything asks for a sound device.
    pulse_ = std::make_unique<PrivatePulse>();
}

void EndOrderTest::cleanupTestCase() { pulse_.reset(); }

void EndOrderTest::previewEnds_data() {
    QTest::addColumn<int>("subject");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("listening");
    QTest::addColumn<bool>("talk");
    const QList<int> ends[] = {
        {END_CLOSE, END_PARENT_DELETED, END_DELETED_WHILE_SHOWN, END_DEVICE_GONE, END_PROGRAM_CLOSED},
        {END_CLOSE, END_PARENT_DELETED, END_DELETED_WHILE_SHOWN, END_DEVICE_GONE},
        {END_CLOSE, END_FOUR_G_CLOSE, END_PARENT_DELETED, END_DELETED_WHILE_SHOWN, END_DEVICE_GONE},
        {END_CLOSE, END_PARENT_DELETED, END_DELETED_WHILE_SHOWN, END_DEVICE_GONE},
        {END_CLOSE, END_PARENT_DELETED, END_DELETED_WHILE_SHOWN, END_DEVICE_GONE},
    };
    for (int subject = LIVE_PREVIEW; subject <= ALARM_VIDEO_WINDOW; ++subject) {
        for (int end : ends[subject]) {
            for (int sound = 0; sound < 4; ++sound) {
                const bool listening = (sound & 1) != 0;
                const bool talk = (sound & 2) != 0;
                QTest::addRow("%s, %s, listening %s, talk-back %s", SubjectName(subject), EndName(end),
                              listening ? "on" : "off", talk ? "on" : "off")
                    << subject << end << listening << talk;
            }
        }
    }
}

void EndOrderTest::previewEnds() {
    QFETCH(int, subject);
    QFETCH(int, end);
    QFETCH(bool, listening);
    QFETCH(bool, talk);
    if ((listening || talk) && !pulse_->ok())
        QSKIP("needs a PulseAudio daemon (pulseaudio) for listening and talk-back");
    Program program({{"TIMER_PERCENT", 25}});
    QVERIFY(program.loaded && program.up);
    // The 4G check's answer is held until the row has switched its sound: the close it brings
    // must find listening and talk-back as the row set them, however late a loaded machine
    // gets there.
    std::unique_ptr<HeldCommand> fourGAnswer;
    if (end == END_FOUR_G_CLOSE) {
        program.sdk.ScriptVxp(kId, "sim4g -act list", {kFourGReply});
        fourGAnswer = std::make_unique<HeldCommand>(program.sdk, "sim4g -act list");
    }
    const auto releaseFourGAnswer = [&] {
        if (fourGAnswer)
            fourGAnswer->Release();
    };
    EndWatch watch;
    MessageBoxAnswers tips;
    PreviewRow row{subject, end, listening, talk, &program, &watch, {}, {}, {}, {}, {}, -1};
    // A row that failed half-way still leaves nothing of its own to the next one.
    const auto leftovers = qScopeGuard([&] {
        releaseFourGAnswer();
        program.sdk.SetVxpHook({});
        program.sdk.SetStreamCloseHook({});
        delete row.window;
        delete row.host;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    // While the stream is being closed its decoder delivers once more, the camera having
    // dropped out: the window would show it if it were delivered.
    program.sdk.SetStreamCloseHook([&program, &row] {
        program.sdk.SetDeviceState(kId, DEVICE_STATE_FAILED);
        row.camera.Deliver(program.sdk, STREAM_EVENT_ERROR);
    });

    if (subject == LIVE_PREVIEW && end == END_PROGRAM_CLOSED) {
        LivePreviewOfTheProgram(row);
    } else if (subject == LIVE_PREVIEW) {
        // Opened as the program opens it: modal, through its factory.
        row.host = new Host;
        watch.Watch(row.host);
        bool ran = false;
        WhenModal([&](QWidget *modal) {
            QPointer<QWidget> dialog(modal);
            row.window = modal;
            watch.Watch(modal);
            row.pane = modal->findChild<QStreamWnd *>("widget_preciew");
            watch.Watch(row.pane);
            SwitchSound(row);
            releaseFourGAnswer();
            if (!QTest::currentTestFailed())
                EndWindow(row);
            ran = true;
            // A row that failed before its end still lets the modal loop return.
            if (dialog)
                dialog->deleteLater();
        });
        ProgramDialogFactory().OpenPreviewDialog(CameraRecord(), "admin", "pw", row.host);
        QVERIFY(ran);
    } else {
        MakeWindow(row);
        SwitchSound(row);
        releaseFourGAnswer();
        if (!QTest::currentTestFailed())
            EndWindow(row);
    }
    if (QTest::currentTestFailed())
        return;
    CheckAfterEnd(row, tips.texts);
    delete row.host;
    QVERIFY2(watch.findings().isEmpty(), qPrintable(watch.findings().join("; ")));
}

void EndOrderTest::MakeWindow(PreviewRow &row) {
    row.host = new Host;
    row.watch->Watch(row.host);
    switch (row.subject) {
    case PREVIEW_DIALOG: {
        auto *dialog = new QPreviewDialog(CameraRecord(), "admin", "pw", row.host);
        dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
        row.window = dialog;
        row.pane = dialog->PreviewWnd();
        break;
    }
    case PREVIEW_WINDOW:
        row.window = row.pane = new QPreviewWnd(row.host);
        break;
    case STREAM_WINDOW:
        row.window = row.pane = new QStreamWnd(row.host);
        break;
    default:
        row.window = row.pane = new QAlarmVideoWnd(row.host);
        break;
    }
    row.watch->Watch(row.window);
    row.watch->Watch(row.pane);
    if (row.window != row.pane) {
        row.window->show();
    } else {
        row.pane->setGeometry(20, 20, 640, 480);
        row.pane->StartPreview(Request());
        row.host->show();
    }
    QVERIFY(QTest::qWaitForWindowExposed(row.window, kEventLimitMs));
    QCOMPARE(row.program->sdk.OpenStreams(), 1);
}

void EndOrderTest::SwitchSound(PreviewRow &row) {
    QVERIFY(row.pane);
    auto *dialog = qobject_cast<QVexPreviewDialog *>(row.window.data());
    auto *preview = qobject_cast<QPreviewWnd *>(row.pane.data());
    if (row.listening) {
        if (dialog)
            dialog->findChild<QPushButton *>("AudioButton")->click();
        else if (preview)
            preview->OnButtonActionOpenAudio();
        else
            row.pane->EnableAudio(true);
        QVERIFY(row.camera.SoundReaches(row.program->sdk, row.pane));
    }
    if (row.talk) {
        if (dialog)
            dialog->findChild<QPushButton *>("TalkingButton")->click();
        else if (preview)
            preview->OnButtonActionOpenTalk();
        else
            row.pane->EnableTalk(true);
        QCOMPARE(row.program->sdk.OpenTalks(), 1);
        QVERIFY(row.pane->findChild<QAudioInput *>() != nullptr);
    }
    row.sound = SoundObjects(row.pane);
    QCOMPARE(row.sound.size(), int(row.listening) + int(row.talk));
    for (const QPointer<QObject> &device : row.sound)
        row.watch->WatchSoundDevice(device);
}

// The end the row names, with the camera's last event still queued when it begins; then
// the camera goes on delivering right after it.
void EndOrderTest::EndWindow(PreviewRow &row) {
    row.watch->Arm();
    FakeDeviceSdk &sdk = row.program->sdk;
    auto *preview = qobject_cast<QPreviewWnd *>(row.pane.data());
    if (row.end != END_DEVICE_GONE && row.end != END_FOUR_G_CLOSE) {
        sdk.SetDeviceState(kId, DEVICE_STATE_FAILED);
        QCOMPARE(row.camera.Deliver(sdk, STREAM_EVENT_ERROR), 1);  // queued, not yet delivered
    }
    switch (row.end) {
    case END_CLOSE:
        if (auto *dialog = qobject_cast<QMoveDialog *>(row.window.data())) {
            if (auto *button = dialog->findChild<QPushButton *>("pushButton_close"))
                button->click();
            else
                dialog->OnButtonClose();
        } else if (preview) {
            preview->OnButtonActionCloseVideo();
        } else {
            row.pane->CloseDevice();
        }
        break;
    case END_FOUR_G_CLOSE:
        VS_TRY_COMPARE(preview->Caption()->Text(), QString(kFourGText));
        break;
    case END_PARENT_DELETED:
        delete row.host;
        break;
    case END_DELETED_WHILE_SHOWN:
        delete row.window;
        break;
    case END_DEVICE_GONE:
        sdk.SetDeviceState(kId, DEVICE_STATE_FAILED);
        QCOMPARE(row.camera.Deliver(sdk, STREAM_EVENT_ERROR), 1);
        if (qobject_cast<QVexPreviewDialog *>(row.window.data())) {
            // It says so and closes itself.
            VS_TRY_VERIFY(row.window.isNull() || !row.window->isVisible());
            break;
        }
        // A pane shows it; its owner closes it then.
        if (preview)
            VS_TRY_COMPARE(preview->Caption()->Text(), QString("Connecting fail"));
        if (auto *dialog = qobject_cast<QMoveDialog *>(row.window.data()))
            dialog->OnButtonClose();
        else if (preview)
            preview->OnButtonActionCloseVideo();
        else
            row.pane->CloseDevice();
        break;
    default:
        break;
    }
    row.reachedAfterEnd = row.camera.Deliver(sdk, STREAM_EVENT_ERROR);
}

void EndOrderTest::CheckAfterEnd(PreviewRow &row, const QStringList &tips) {
    FakeDeviceSdk &sdk = row.program->sdk;
    // A closed window takes nothing more from the camera.
    QCOMPARE(row.reachedAfterEnd, 0);
    const bool paneStays = (row.subject == PREVIEW_WINDOW || row.subject == STREAM_WINDOW ||
                            row.subject == ALARM_VIDEO_WINDOW) &&
                           (row.end == END_CLOSE || row.end == END_DEVICE_GONE || row.end == END_FOUR_G_CLOSE);
    if (paneStays) {
        QVERIFY(row.pane);
        if (row.end != END_FOUR_G_CLOSE)
            QCOMPARE(SoundObjects(row.pane).size(), 0);
        QCoreApplication::sendPostedEvents();
        if (auto *preview = qobject_cast<QPreviewWnd *>(row.pane.data())) {
            // Nothing the camera said after the close shows over the closed pane.
            const QString expected = row.end == END_FOUR_G_CLOSE ? QString(kFourGText) : QString();
            QCOMPARE(preview->Caption()->Text(), expected);
        }
        delete row.pane;
    }
    RunDeferredDeletions();
    VS_TRY_VERIFY(row.window.isNull());
    VS_TRY_VERIFY(AllGone(row.sound));
    row.watch->Disarm();
    QCoreApplication::sendPostedEvents();
    // The live preview that lost its camera said so once; nothing else was said.
    const QStringList expected =
        row.subject == LIVE_PREVIEW && row.end == END_DEVICE_GONE ? QStringList{"Connecting fail"} : QStringList();
    QStringList said;
    for (const QString &tip : tips)
        said << tip.section('\n', 0, 0);
    QCOMPARE(said, expected);
    QCOMPARE(sdk.OpenStreams(), 0);
    QCOMPARE(sdk.OpenTalks(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
}

// The live preview opened from the main window's table, when the program closes under
// it: the event loop ends and main tears down in its order.
void EndOrderTest::LivePreviewOfTheProgram(PreviewRow &row) {
    FakeDeviceSdk &sdk = row.program->sdk;
    auto *window = new VexSeachTool(&sdk);
    row.watch->Watch(window);
    window->show();
    bool ran = false;
    WhenModal([&](QWidget *modal) {
        row.window = modal;
        row.watch->Watch(modal);
        row.pane = modal->findChild<QStreamWnd *>("widget_preciew");
        row.watch->Watch(row.pane);
        SwitchSound(row);
        sdk.SetDeviceState(kId, DEVICE_STATE_FAILED);
        ran = row.camera.Deliver(sdk, STREAM_EVENT_ERROR) == 1;  // queued as the program closes
        row.watch->Arm();
        window->Quit(0);
    });
    QTimer::singleShot(0, window, [window] { window->PreviewDevice(CameraRecord()); });
    QCOMPARE(RunEventLoop(), 0);
    QVERIFY(ran);
    // main's teardown; the camera still delivers as it begins.
    row.camera.Deliver(sdk, STREAM_EVENT_ERROR);
    window->StopWorkers();
    row.reachedAfterEnd = row.camera.Deliver(sdk, STREAM_EVENT_ERROR);
    // Every device the window's dialogs held is let go before the SDK stops.
    QCOMPARE(sdk.OpenStreams(), 0);
    QCOMPARE(sdk.OpenTalks(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
    QCOMPARE(UninitGlobal(), 0);
    delete window;
}

void EndOrderTest::mainWindowEnds_data() {
    AddEndRows("main window", {END_CLOSE, END_LANGUAGE_RESTART, END_PROGRAM_CLOSED, END_DELETED_WHILE_SHOWN});
}

// The main window with its workers busy: the device list searching and beating, a reboot
// of cameras that do not answer under way on the batch thread, and log lines and store
// updates raised from another thread, on through the end. The program ends as main ends
// it; the reboot in flight reports its outcome after the end began.
void EndOrderTest::mainWindowEnds() {
    QFETCH(int, end);
    Program program({{"TIMER_PERCENT", 25}});
    QVERIFY(program.loaded && program.up);
    FakeDeviceSdk &sdk = program.sdk;
    QVector<tSearchResult> site;
    QList<tVBatchInformation> cameras;
    for (int i = 1; i <= 3; ++i) {
        const QString id = QString("IPC65%1").arg(i);
        const QString ip = QString("192.168.1.%1").arg(80 + i);
        site << FakeCameraResult(id, ip);
        cameras << DeviceRecord(id, ip, 0);
    }
    sdk.ScriptSearch(SEARCH_TYPE_IPC, site);
    HeldCommand reboot(sdk, "sysctrl -act set -cmd 0");
    EndWatch watch;
    MessageBoxAnswers questions;  // every question answered OK
    QPointer<VexSeachTool> window(new VexSeachTool(&sdk));
    WatchWindowAndTables(watch, window);
    window->show();
    VS_TRY_COMPARE(StoredDevices(), 3);
    Feeder feeder(cameras.first().sDeviceID);
    window->SetRestart(cameras);
    VS_TRY_VERIFY(reboot.InFlight());

    QTimer::singleShot(0, window, [&] {
        watch.Arm();
        reboot.Release();
        switch (end) {
        case END_CLOSE:
            window->findChild<QPushButton *>("pushButton_Close")->click();
            break;
        case END_LANGUAGE_RESTART:
            window->findChild<QComboBox *>("comboBox_Language")->setCurrentIndex(0);
            break;
        case END_PROGRAM_CLOSED:
            QCoreApplication::quit();
            break;
        default:
            delete window;
            QCoreApplication::quit();
            break;
        }
    });
    const int code = RunEventLoop();
    QCOMPARE(code, end == END_LANGUAGE_RESTART ? kRestartExitCode : 0);
    // main's teardown, while the feeder still raises.
    if (window)
        window->StopWorkers();
    QCOMPARE(UninitGlobal(), 0);
    delete window;
    watch.Disarm();
    feeder.Stop();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(CallsAfterUnInit(sdk), QStringList());
    QCOMPARE(sdk.LiveSearches(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
    QVERIFY2(watch.findings().isEmpty(), qPrintable(watch.findings().join("; ")));
}

void EndOrderTest::firmwareDialogEnds_data() {
    AddEndRows("firmware update dialog",
               {END_CLOSE, END_PARENT_DELETED, END_DELETED_WHILE_SHOWN, END_DEVICE_GONE, END_PROGRAM_CLOSED});
}

// The batch firmware update with every push reporting progress from its own thread; one
// push ends just before the end, and another reports its end while the stop frees the
// pushes.
void EndOrderTest::firmwareDialogEnds() {
    QFETCH(int, end);
    Program program({{"TIMER_PERCENT", 25}});
    QVERIFY(program.loaded && program.up);
    FakeDeviceSdk &sdk = program.sdk;
    const QList<tVBatchInformation> devices = FirmwareCameras();
    for (const tVBatchInformation &device : devices)
        DeviceStore_Add(new tVBatchInformation(device));
    QCOMPARE(StoredDevices(), devices.size());
    sdk.AcceptPushes(true);
    sdk.SetPushTicking(true);
    // Once the end began, the first free of another push has the last camera report a
    // failure from its push's thread.
    std::atomic<bool> armed{false};
    sdk.SetUpdateFreeHook([&](const QString &deviceId) {
        if (deviceId != "FW3" && armed.exchange(false))
            sdk.EndPush("FW3", {{true, 4}}, 2000);
    });
    EndWatch watch;
    QPointer<QWidget> parent(end == END_PROGRAM_CLOSED ? static_cast<QWidget *>(new VexSeachTool(&sdk)) : new Host);
    watch.Watch(parent);
    QPointer<QWidget> dialog;
    bool ran = false;
    WhenModal([&](QWidget *modal) {
        dialog = modal;
        watch.Watch(modal);
        const auto endAnyway = qScopeGuard([&] {
            ran = true;
            if (end == END_PROGRAM_CLOSED)
                QCoreApplication::quit();
        });
        VS_TRY_COMPARE(sdk.LivePushes(), 3);
        QVERIFY(sdk.EndPush("FW1", {{false, 100}}));  // its count is queued as the end begins
        armed = true;
        watch.Arm();
        switch (end) {
        case END_CLOSE:
            WhenModalOf("QAffirmDialog", [](QWidget *question) {
                QTest::mouseClick(question->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
            });
            modal->findChild<QPushButton *>("pushButton_close")->click();
            break;
        case END_PARENT_DELETED:
            delete parent;
            break;
        case END_DELETED_WHILE_SHOWN:
            delete modal;
            break;
        case END_DEVICE_GONE:
            // The cameras reset: each push fails (the last one as the first is freed), and
            // the dialog closes by itself.
            QVERIFY(sdk.EndPush("FW2", {{true, 4}}));
            VS_TRY_VERIFY(dialog.isNull() || !dialog->isVisible());
            break;
        default:
            break;
        }
    });
    if (end == END_PROGRAM_CLOSED) {
        auto *window = static_cast<VexSeachTool *>(parent.data());
        QTimer::singleShot(0, window, [window, &devices] {
            ProgramDialogFactory().OpenBatchUpdateDialog(devices, "admin", "pw", "/tmp/firmware.tgz", window);
        });
        QCOMPARE(RunEventLoop(), 0);
        window->StopWorkers();
        QCOMPARE(sdk.LivePushes(), 0);
        QCOMPARE(UninitGlobal(), 0);
    } else {
        ProgramDialogFactory().OpenBatchUpdateDialog(devices, "admin", "pw", "/tmp/firmware.tgz", parent);
    }
    QVERIFY(ran);
    RunDeferredDeletions();
    VS_TRY_VERIFY(dialog.isNull());
    delete parent;
    watch.Disarm();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(sdk.LivePushes(), 0);
    QCOMPARE(sdk.StaleFrees(), 0);
    QCOMPARE(sdk.LiveDevices(), 0);
    QVERIFY2(watch.findings().isEmpty(), qPrintable(watch.findings().join("; ")));
}

QTEST_MAIN(EndOrderTest)
#include "end_order_test.moc"
