// The display of sessions without X11, on Qt's offscreen platform with no X display at
// all: the X path fails cleanly, and the display that CreateWinDisplay gives converts on
// the decoder's thread and has the GUI thread paint the pictures over the render window.
#include <memory>
#include <thread>

#include <QApplication>
#include <QPointer>
#include <QtTest>

#include "display_checks.h"
#include "qdisplay.h"
#include "qwindisplay.h"
#include "try_checks.h"
#include "videorenderer.h"

using namespace video_test;

namespace {

QImage Grab(QWidget *w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Runs the calls of a display on a thread of their own, as the stream's decoder does.
template <typename F>
void OnDecoderThread(F calls) {
    std::thread decoder(calls);
    decoder.join();
}

}  // namespace

class FallbackDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QCOMPARE(QApplication::platformName(), QString("offscreen"));
        QVERIFY(qgetenv("DISPLAY").isEmpty());
        m_bars = FfmpegPicture("smptebars", 1280, 720);
        m_testsrc = FfmpegPicture("testsrc", 1280, 720);
        QCOMPARE(m_testsrc.width, 1280);
    }

    void xPathFailsCleanly() {
        Pane pane(960, 540);
        pane.top.show();
        VideoRenderer renderer;
        QCOMPARE(renderer.Init(pane.window(), 1280, 720, 1), 0);
        QCOMPARE(renderer.DrawYuv420(nullptr, m_bars.y.data(), m_bars.u.data(), m_bars.v.data(), m_bars.strideY,
                                     m_bars.strideU, m_bars.strideV),
                 0);
        QWinDisplay display;
        tDisplayFrame frame = FrameOf(m_bars);
        QCOMPARE(display.Init(pane.window(), 1280, 720), -1);
        QCOMPARE(display.Display(&frame), -1);
    }

    void barsArePaintedByTheGuiThread() {
        Pane pane(960, 540);
        pane.top.show();
        std::unique_ptr<QDisplay> display(CreateWinDisplay());
        QVERIFY(!display->DrawsIntoNativeWindow());
        tDisplayFrame frame = FrameOf(m_bars);
        int init = 1, shown = 1;
        OnDecoderThread([&] {
            init = display->Init(pane.window(), 1280, 720);
            shown = display->Display(&frame);
        });
        QCOMPARE(init, 0);
        QCOMPARE(shown, 0);
        VS_TRY_COMPARE(CheckColourFields(Grab(pane.render), m_bars, 2), QString());
        SaveScreenshot(Grab(pane.render), "fallback_bars_960x540");
    }

    void closeThenDisplayPaintsAgainAtTheRememberedSize() {
        Pane pane(1280, 720);
        pane.top.show();
        std::unique_ptr<QDisplay> display(CreateWinDisplay());
        tDisplayFrame bars = FrameOf(m_bars), testsrc = FrameOf(m_testsrc);
        int results[3] = {1, 1, 1};
        OnDecoderThread([&] {
            results[0] = display->Init(pane.window(), 1280, 720);
            results[1] = display->Display(&bars);
        });
        VS_TRY_COMPARE(CheckEveryPixel(Grab(pane.render), m_bars), QString());
        OnDecoderThread([&] {
            display->Close();
            results[2] = display->Display(&testsrc);
        });
        QCOMPARE(results[0], 0);
        QCOMPARE(results[1], 0);
        QCOMPARE(results[2], 0);
        VS_TRY_COMPARE(CheckEveryPixel(Grab(pane.render), m_testsrc), QString());
    }

    // The pane deletes its display on the GUI thread while wake-ups from the decoder
    // thread are still pending; they must come to nothing.
    void deletedWithWakeUpsPending() {
        Pane pane(640, 360);
        pane.top.show();
        QDisplay *display = CreateWinDisplay();
        tDisplayFrame frame = FrameOf(m_bars);
        OnDecoderThread([&] {
            display->Init(pane.window(), 1280, 720);
            for (int i = 0; i < 5; ++i) display->Display(&frame);
        });
        delete display;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QVERIFY(!Grab(pane.render).isNull());
    }

private:
    Picture m_bars, m_testsrc;
};

// Whatever session the test runner gives, this test is about one without X.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("DISPLAY");
    QApplication app(argc, argv);
    FallbackDisplayTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "fallback_display_test.moc"
