// The live preview dialog over the scripted SDK: its form, the request it logs in with,
// the toggles, the message for each stream error and the close that follows it (once, and
// never for a dialog that is gone), keys, the factory entry that opens it, and a header that
// shows the address as typed.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <thread>

#include "dialog_kit.h"
#include "fake_device_sdk.h"
#include "gui_driver.h"
#include "qstreamwnd.h"
#include "qvexdialogfactory.h"
#include "qvexpreviewdialog.h"
#include "qvextipdialog.h"
#include "screenshots.h"
#include "scripted_app_sdk.h"
#include "shown_text.h"
#include "test_resources.h"
#include "try_checks.h"

using namespace vs::test;

namespace {

const QString kId = "IPC3001";
const QString kIp = "192.168.1.40";

tVBatchInformation Camera() {
    tVBatchInformation device = DeviceRecord(kId, kIp, 0);
    device.nPort = 8554;
    device.sName = "Gate";
    return device;
}

// Delivers code from a thread of its own, as the stream's decoder does.
void DeliverFromDecoder(FakeDeviceSdk &sdk, int code) {
    std::thread decoder([&] { sdk.DeliverEvent(code); });
    decoder.join();
}

// The text of the tip box when it shows, then closes it; "" when none showed.
struct TipWatch {
    TipWatch() {
        WhenModal([this](QWidget *tip) {
            shown = tip->findChild<QLabel *>("label_tipmsg")->text();
            tip->close();
        });
    }
    QString shown;
};

}  // namespace

class PreviewDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { scripted_ = std::make_unique<ScriptedAppSdk>(); }
    void cleanup() { scripted_.reset(); }

    void formAndRequest();
    void togglesSwitchTalkAndListening();
    void streamErrorShowsTheStateAndCloses_data();
    void streamErrorShowsTheStateAndCloses();
    void otherEventsChangeNothing();
    void closesOnceWhenEventsArriveDuringTheMessage();
    void errorWhileAnotherTipIsOpenStillCloses();
    void eventsForAClosedDialogAreDropped();
    void keys();
    void factoryOpensIt();
    void videoFollowsTheWindowAfterAFlagChange();
    void look();
    void messageInChinese();
    void headerShowsTheAddressAsTyped_data();
    void headerShowsTheAddressAsTyped();

private:
    std::unique_ptr<ScriptedAppSdk> scripted_;
};

void PreviewDialogTest::formAndRequest() {
    auto *dialog = new QVexPreviewDialog(Camera(), "operator", "pw 1");
    QPointer<QVexPreviewDialog> alive(dialog);
    QCOMPARE(dialog->objectName(), QString("QVexPreviewDialog"));
    QCOMPARE(dialog->size(), QSize(1000, 719));
    auto *pane = dialog->findChild<QStreamWnd *>("widget_preciew");
    QVERIFY(pane);
    // ends at the dialog's bottom edge (661 px high it ran 2 px past it)
    QCOMPARE(pane->geometry(), QRect(0, 60, 1000, 659));
    auto *label = dialog->findChild<QLabel *>("label_IP");
    QCOMPARE(label->text(), kIp);
    // centred as before, clear of the close button
    QCOMPARE(label->geometry(), QRect(40, 10, 920, 41));
    QCOMPARE(int(label->alignment()), int(Qt::AlignCenter));
    for (const char *name : {"TalkingButton", "AudioButton"}) {
        auto *toggle = dialog->findChild<QPushButton *>(name);
        QVERIFY(toggle);
        QCOMPARE(toggle->parentWidget(), static_cast<QWidget *>(pane));
        QVERIFY(toggle->isCheckable());
        QVERIFY(!toggle->isChecked());
        QCOMPARE(toggle->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(dialog->findChild<QPushButton *>("TalkingButton")->geometry(), QRect(20, 610, 30, 30));
    QCOMPARE(dialog->findChild<QPushButton *>("AudioButton")->geometry(), QRect(60, 610, 30, 30));
    QCOMPARE(dialog->findChild<QPushButton *>("pushButton_close")->geometry(), QRect(960, 10, 30, 30));
    // Logged in with the record and the credentials, main stream.
    QCOMPARE(scripted_->sdk.Logins().size(), 1);
    const tDevLoginInfo login = scripted_->sdk.Logins().first();
    QCOMPARE(QString(login.ip), kIp);
    QCOMPARE(QString(login.devId), kId);
    QCOMPARE(QString(login.user), QString("operator"));
    QCOMPARE(QString(login.password), QString("pw 1"));
    QCOMPARE(login.port, 8554);
    QCOMPARE(login.devType, 0);
    QCOMPARE(login.linkMode, 0);
    QCOMPARE(scripted_->sdk.Calls("StreamOpen").first().detail, QString("0"));
    // The close button hides the dialog; its deletion closes the stream and logs out.
    QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_close"), Qt::LeftButton);
    QVERIFY(GoneAfterDeferredDelete(alive));
    QCOMPARE(scripted_->sdk.OpenStreams(), 0);
    QCOMPARE(scripted_->sdk.LiveDevices(), 0);
}

void PreviewDialogTest::togglesSwitchTalkAndListening() {
    QVexPreviewDialog dialog(Camera(), "admin", "pw");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventLimitMs));
    auto *talk = dialog.findChild<QPushButton *>("TalkingButton");
    auto *listen = dialog.findChild<QPushButton *>("AudioButton");
    QTest::mouseClick(listen, Qt::LeftButton);
    QVERIFY(listen->isChecked());
    QVERIFY(scripted_->sdk.NewestStreamAudio());
    QTest::mouseClick(talk, Qt::LeftButton);
    QCOMPARE(scripted_->sdk.OpenTalks(), 1);
    QTest::mouseClick(talk, Qt::LeftButton);
    QCOMPARE(scripted_->sdk.OpenTalks(), 0);
    QTest::mouseClick(listen, Qt::LeftButton);
    QVERIFY(!scripted_->sdk.NewestStreamAudio());
}

void PreviewDialogTest::streamErrorShowsTheStateAndCloses_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    QTest::newRow("not yet connected") << 1 << "Connect timeout";
    QTest::newRow("connection failed") << 2 << "Connecting fail";
    QTest::newRow("authentication refused") << 3 << "User or password erro";
    QTest::newRow("timed out") << 4 << "Connect timeout";
    QTest::newRow("other error") << 5 << "Connect err";
}

void PreviewDialogTest::streamErrorShowsTheStateAndCloses() {
    QFETCH(int, state);
    QFETCH(QString, text);
    scripted_->sdk.ScriptLogin(kId, state);
    QPointer<QVexPreviewDialog> dialog(new QVexPreviewDialog(Camera(), "admin", "pw"));
    dialog->show();
    TipWatch tip;
    DeliverFromDecoder(scripted_->sdk, 1);
    VS_TRY_COMPARE(tip.shown.section('\n', 0, 0), text);
    VS_TRY_VERIFY(GoneAfterDeferredDelete(dialog));
    QCOMPARE(scripted_->sdk.LiveDevices(), 0);
}

void PreviewDialogTest::otherEventsChangeNothing() {
    QPointer<QVexPreviewDialog> dialog(new QVexPreviewDialog(Camera(), "admin", "pw"));
    dialog->show();
    // A stream error while connected, playing, alarms, snapshot outcomes, codes nobody knows.
    for (int code : {1, 0, 4, 13, 2, 100, 101, -1, 25})
        DeliverFromDecoder(scripted_->sdk, code);
    QTest::qWait(200);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(!GoneAfterDeferredDelete(dialog));
    QVERIFY(dialog->isVisible());
    delete dialog;
}

void PreviewDialogTest::closesOnceWhenEventsArriveDuringTheMessage() {
    scripted_->sdk.ScriptLogin(kId, 3);
    QPointer<QVexPreviewDialog> dialog(new QVexPreviewDialog(Camera(), "admin", "pw"));
    dialog->show();
    int tips = 0;
    std::function<void(QWidget *)> onTip = [&](QWidget *tip) {
        ++tips;
        // More errors and a conflict arrive while the message is up.
        DeliverFromDecoder(scripted_->sdk, 1);
        DeliverFromDecoder(scripted_->sdk, 8);
        QTimer::singleShot(300, tip, [tip] { tip->close(); });
    };
    WhenModal(onTip);
    DeliverFromDecoder(scripted_->sdk, 1);
    DeliverFromDecoder(scripted_->sdk, 1);
    VS_TRY_VERIFY(GoneAfterDeferredDelete(dialog));
    QTest::qWait(300);
    QCOMPARE(tips, 1);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void PreviewDialogTest::errorWhileAnotherTipIsOpenStillCloses() {
    scripted_->sdk.ScriptLogin(kId, 2);
    QPointer<QVexPreviewDialog> dialog(new QVexPreviewDialog(Camera(), "admin", "pw"));
    dialog->show();
    bool closedMeanwhile = false;
    WhenModal([&](QWidget *tip) {
        // The error arrives while another tip shows: no second message, yet the preview
        // closes.
        DeliverFromDecoder(scripted_->sdk, 1);
        VS_TRY_VERIFY(GoneAfterDeferredDelete(dialog));
        closedMeanwhile = true;
        tip->close();
    });
    tTipInformation other;
    other.text = "another tip";
    ShowTipDialog(other);
    QVERIFY(closedMeanwhile);
}

void PreviewDialogTest::eventsForAClosedDialogAreDropped() {
    // A decoder delivering without pause while the dialog closes: the stream is closed
    // on this thread (joining it), and events already posted go with the dialog.
    for (int round = 0; round < 20; ++round) {
        scripted_->sdk.ScriptLogin(kId, 3);
        auto *dialog = new QVexPreviewDialog(Camera(), "admin", "pw");
        std::atomic<bool> stop{false};
        std::thread decoder([&] {
            while (!stop)
                scripted_->sdk.DeliverEvent(1);
        });
        VS_TRY_VERIFY(scripted_->sdk.Calls("StreamOpen").size() > round);
        delete dialog;  // without running the loop: the posted errors are still queued
        stop = true;
        decoder.join();
        QCoreApplication::processEvents();
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
    QCOMPARE(scripted_->sdk.LiveDevices(), 0);
}

void PreviewDialogTest::keys() {
    QPointer<QVexPreviewDialog> dialog(new QVexPreviewDialog(Camera(), "admin", "pw"));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog, kEventLimitMs));
    QTest::keyClick(dialog, Qt::Key_Return);
    QTest::keyClick(dialog, Qt::Key_Enter);
    QVERIFY(!GoneAfterDeferredDelete(dialog));
    QVERIFY(dialog->isVisible());
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(GoneAfterDeferredDelete(dialog));
    QCOMPARE(scripted_->sdk.LiveDevices(), 0);
}

void PreviewDialogTest::factoryOpensIt() {
    QPointer<QWidget> seen;
    QString header;
    WhenModal([&](QWidget *dialog) {
        seen = dialog;
        header = dialog->findChild<QLabel *>("label_IP")->text();
        QTest::mouseClick(dialog->findChild<QPushButton *>("pushButton_close"), Qt::LeftButton);
    });
    QVexDialogFactory factory;
    QWidget parent;
    factory.OpenPreviewDialog(Camera(), "admin", "pw", &parent);
    QVERIFY(seen != nullptr);
    QCOMPARE(seen->metaObject()->className(), "QVexPreviewDialog");
    QCOMPARE(header, kIp);
    QVERIFY(seen->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(GoneAfterDeferredDelete(seen));
    QCOMPARE(scripted_->sdk.LiveDevices(), 0);
}

void PreviewDialogTest::videoFollowsTheWindowAfterAFlagChange() {
    // The opener sets the window flags after construction, which moves the native
    // windows under a new top-level window: the pictures must still show.
    QVexPreviewDialog dialog(Camera(), "admin", "pw");
    dialog.setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventLimitMs));
    std::vector<uint8_t> y(320 * 240, 81), u(160 * 120, 90), v(160 * 120, 240);  // red
    tStreamVideoFrame red{};
    red.width = 320;
    red.height = 240;
    red.data[0] = y.data();
    red.data[1] = u.data();
    red.data[2] = v.data();
    red.linesize[0] = 320;
    red.linesize[1] = red.linesize[2] = 160;
    std::thread decoder([&] { scripted_->sdk.DeliverPicture(red); });
    decoder.join();
    VS_TRY_VERIFY(PixelMismatch(SaveScreenGrab(&dialog, "preview", "live_preview_red"), QPoint(500, 300),
                              QColor(255, 0, 0), 20).isEmpty());
}

void PreviewDialogTest::look() {
    QVexPreviewDialog dialog(Camera(), "admin", "pw");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventLimitMs));
    dialog.findChild<QPushButton *>("AudioButton")->setChecked(true);
    QTest::qWait(100);
    const QImage image = SaveScreenGrab(&dialog, "preview", "live_preview_connecting");
    // White header, the pane's grey below it with the toggles over its lower left corner.
    VS_VERIFY_PIXEL(image, 500, 5, 255, 255, 255);
    VS_VERIFY_PIXEL(image, 500, 62, 102, 102, 102);
    QVERIFY(PixelMismatch(image, QPoint(35, 60 + 625), QColor(102, 102, 102), 10) != QString());
}

void PreviewDialogTest::messageInChinese() {
    QVERIFY(scripted_->resources.InstallTranslation("zh"));
    scripted_->sdk.ScriptLogin(kId, 3);
    QPointer<QVexPreviewDialog> dialog(new QVexPreviewDialog(Camera(), "admin", "pw"));
    dialog->show();
    QString shown;
    WhenModal([&](QWidget *tip) {
        shown = tip->findChild<QLabel *>("label_tipmsg")->text();
        SaveScreenshot(tip, "preview", "live_preview_message_zh");
        tip->close();
    });
    DeliverFromDecoder(scripted_->sdk, 1);
    VS_TRY_VERIFY(GoneAfterDeferredDelete(dialog));
    QCOMPARE(shown.section('\n', 0, 0), QString::fromUtf8("用户名或密码错误"));
}

void PreviewDialogTest::headerShowsTheAddressAsTyped_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("screenshot");
    QTest::newRow("large red address") << "<font color=red size=7>192.168.1.99</font>"
                                       << "live_preview_header_font";
    const QStringList samples = MarkupSamples();
    for (int i = 0; i < samples.size(); ++i)
        QTest::newRow(qPrintable(samples[i])) << samples[i] << QString("live_preview_header_markup_%1").arg(i);
}

// Whatever the record holds, the header shows its characters: never a large red false
// address, a picture or a link.
void PreviewDialogTest::headerShowsTheAddressAsTyped() {
    QFETCH(QString, address);
    QFETCH(QString, screenshot);
    tVBatchInformation camera = Camera();
    camera.sIP = address;
    QVexPreviewDialog dialog(camera, "admin", "pw");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, kEventLimitMs));
    auto *header = dialog.findChild<QLabel *>("label_IP");
    QCOMPARE(DisplayedText(header), address);
    const QImage shot = SaveScreenshot(&dialog, "preview", screenshot);
    // Drawn in the label's black on white: no red of a font tag anywhere in the header.
    const QRect band = header->geometry();
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            QVERIFY2(!(c.red() > 180 && c.green() < 100 && c.blue() < 100),
                     qPrintable(QString("red at (%1, %2)").arg(x).arg(y)));
        }
}

QTEST_MAIN(PreviewDialogTest)
#include "preview_dialog_test.moc"
