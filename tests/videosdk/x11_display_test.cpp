// The X11 display against a real X server (Xvfb): ffmpeg's colour bars drawn into a
// native child window and read back with QScreen::grabWindow. Run once on a server with
// MIT-SHM and once without (VS_EXPECT_SHM says which).
#include <stdlib.h>
#include <xcb/xcb.h>

#include <atomic>
#include <memory>
#include <thread>

#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include "display_checks.h"
#include "qdisplay.h"
#include "try_checks.h"
#include "videorenderer.h"

using namespace video_test;

namespace {

// Reads the pixels back from the X server by window id, so the checks see what really reached the
// window; the conversion gives them one fixed pixel layout whatever the screen's format is.
QImage Grab(const QWidget *w) {
    return QGuiApplication::primaryScreen()->grabWindow(w->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The test's own connection, to switch the screen saver.
class ScreenSaver {
public:
    ScreenSaver() : m_conn(xcb_connect(nullptr, nullptr)) {}
    ~ScreenSaver() { xcb_disconnect(m_conn); }
    // The round trip matters: the renderer talks to the server over another connection, and
    // without it a draw could overtake the switch.
    void Force(bool on) {
        xcb_force_screen_saver(m_conn, on ? XCB_SCREEN_SAVER_ACTIVE : XCB_SCREEN_SAVER_RESET);
        Sync();
    }
    // No saver coming on by itself while the tests run.
    void NeverByItself() {
        // A timeout of 0 turns the automatic saver off; Force can still switch it on by request.
        xcb_set_screen_saver(m_conn, 0, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_DEFAULT);
        Sync();
    }

private:
    // The server handles one connection's requests in order, so the reply to this harmless query
    // proves that the earlier ones are done. The reply is heap memory owned by the caller, and
    // free accepts the null of a broken connection.
    void Sync() { free(xcb_get_input_focus_reply(m_conn, xcb_get_input_focus(m_conn), nullptr)); }
    xcb_connection_t *m_conn;
};

}  // namespace

// The pictures are made once in initTestCase and then only read by the tests. Each test opens its
// own Pane, waits until it is exposed and draws into its render child by native window id. Tests
// that check pixels first switch off Qt's updates for that child, since a Qt repaint would cover
// the drawn picture.
class X11DisplayTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The window ids handed to the renderer are X11 ids only on the xcb platform; on another
        // one the tests would draw nowhere.
        QCOMPARE(QGuiApplication::platformName(), QString("xcb"));
        m_saver.NeverByItself();
        // FFmpeg's own line sizes for the bars: wider than the picture.
        m_bars = FfmpegPicture("smptebars", 1280, 720);
        // This also catches a failed ffmpeg run, as an empty Picture has a stride of 0.
        QVERIFY(m_bars.strideY >= 1280);
        // Tight strides at an odd size: every column and the last row alone.
        const int tight[3] = {721, 361, 361};
        // The chroma strides are the rounded-up half of the width: (721 + 1) / 2 = 361.
        m_oddBars = FfmpegPicture("smptebars", 721, 405, tight);
        QCOMPARE(m_oddBars.width, 721);
    }
    // Runs after each test, even a failed one, so a saver forced on by one test cannot make the
    // next one's Init fail.
    void cleanup() { m_saver.Force(false); }

    void barsFillAScaledWindow() {
        Pane pane(960, 540);
        pane.top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane.top, vs::test::kEventLimitMs));
        pane.render->setUpdatesEnabled(false);
        VideoRenderer renderer;
        QCOMPARE(renderer.Init(pane.window(), 1280, 720, 1), 1);
        QCOMPARE(renderer.DrawYuv420(nullptr, m_bars.y.data(), m_bars.u.data(), m_bars.v.data(), m_bars.strideY,
                                     m_bars.strideU, m_bars.strideV),
                 1);
        // Only the value "0" expects plain transfers; with the variable unset the test expects
        // shared memory.
        QCOMPARE(renderer.UsesSharedMemory(), qgetenv("VS_EXPECT_SHM") != "0");
        VS_TRY_COMPARE(CheckColourFields(Grab(pane.render), m_bars, 2), QString());
        QCOMPARE(CheckEveryPixel(Grab(pane.render), m_bars), QString());
        SaveScreenshot(Grab(pane.render), "x11_bars_960x540");
    }

    void oneToOneEqualsTheFormulaExactly_data() {
        QTest::addColumn<bool>("odd");
        QTest::newRow("1280x720, FFmpeg's line sizes") << false;
        QTest::newRow("721x405, tight strides") << true;
    }
    void oneToOneEqualsTheFormulaExactly() {
        QFETCH(bool, odd);
        Picture &picture = odd ? m_oddBars : m_bars;
        // The window is as large as the picture, so no scaling comes between a picture pixel and
        // the window pixel it is compared with.
        Pane pane(picture.width, picture.height);
        pane.top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane.top, vs::test::kEventLimitMs));
        pane.render->setUpdatesEnabled(false);
        std::unique_ptr<QDisplay> display(CreateWinDisplay());
        QVERIFY(display->DrawsIntoNativeWindow());
        QCOMPARE(display->Init(pane.window(), picture.width, picture.height), 0);
        tDisplayFrame frame = FrameOf(picture);
        QCOMPARE(display->Display(&frame), 0);
        VS_TRY_COMPARE(CheckEveryPixel(Grab(pane.render), picture), QString());
    }

    // The size is the X window's, followed from frame to frame.
    void resizedWindowIsFilledAtItsNewSize() {
        Pane pane(960, 540);
        pane.top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane.top, vs::test::kEventLimitMs));
        pane.render->setUpdatesEnabled(false);
        std::unique_ptr<QDisplay> display(CreateWinDisplay());
        // The size given to Init is the picture's, 1280x720, while the window is 960x540: the
        // scaling target has to come from the window itself.
        QCOMPARE(display->Init(pane.window(), 1280, 720), 0);
        tDisplayFrame frame = FrameOf(m_bars);
        QCOMPARE(display->Display(&frame), 0);
        VS_TRY_COMPARE(CheckColourFields(Grab(pane.render), m_bars, 2), QString());

        pane.render->resize(640, 360);
        // The grab asks the server, so this waits until the new size is known there and not just
        // in Qt.
        VS_TRY_COMPARE(Grab(pane.render).size(), QSize(640, 360));
        // Draws a new frame on each call before reading back, so a picture still drawn for the old
        // size can be replaced by the next attempt.
        auto drawAndCheck = [&] {
            display->Display(&frame);
            return CheckEveryPixel(Grab(pane.render), m_bars);
        };
        VS_TRY_COMPARE(drawAndCheck(), QString());
        SaveScreenshot(Grab(pane.render), "x11_bars_resized_640x360");
    }

    void destroyedWindowFailsWithoutEndingTheProcess() {
        auto doomed = std::make_unique<Pane>(640, 360);
        doomed->top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&doomed->top, vs::test::kEventLimitMs));
        std::unique_ptr<QDisplay> display(CreateWinDisplay());
        QCOMPARE(display->Init(doomed->window(), 1280, 720), 0);

        // A decoder thread draws while the GUI thread destroys the window under it.
        tDisplayFrame frame = FrameOf(m_bars);
        // Both values are shared between the decoder thread and the GUI thread, hence atomic; the
        // first failed draw ends the loop.
        std::atomic<int> drawn{0};
        std::atomic<bool> failed{false};
        std::thread decoder([&] {
            while (!failed) {
                if (display->Display(&frame) == 0)
                    ++drawn;
                else
                    failed = true;
            }
        });
        // At least one picture must have succeeded first, or the later failure would say nothing
        // about the destroyed window.
        VS_TRY_VERIFY(drawn > 0);
        // Only the render child goes; the top-level window stays open.
        delete doomed->render;
        VS_TRY_VERIFY(failed);
        decoder.join();
        // The failure is lasting: a further draw into the dead window is refused as well.
        QCOMPARE(display->Display(&frame), -1);

        Pane next(640, 360);
        next.top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&next.top, vs::test::kEventLimitMs));
        next.render->setUpdatesEnabled(false);
        // The same display object must recover, so it is closed and set up for a new window
        // instead of being replaced.
        QCOMPARE(display->Close(), 0);
        QCOMPARE(display->Init(next.window(), 1280, 720), 0);
        QCOMPARE(display->Display(&frame), 0);
        VS_TRY_COMPARE(CheckColourFields(Grab(next.render), m_bars, 2), QString());
    }

    // Init for another window without Uninit keeps the connection; the end of the first
    // window must not fail a single picture in the second (the renderer itself, since the
    // display's retry would hide one failure).
    void earlierWindowEndingLeavesTheLaterOneDrawing() {
        auto first = std::make_unique<Pane>(640, 360);
        Pane second(640, 360);
        first->top.show();
        second.top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first->top, vs::test::kEventLimitMs));
        QVERIFY(QTest::qWaitForWindowExposed(&second.top, vs::test::kEventLimitMs));
        second.render->setUpdatesEnabled(false);
        VideoRenderer renderer;
        auto draw = [&] {
            return renderer.DrawYuv420(nullptr, m_bars.y.data(), m_bars.u.data(), m_bars.v.data(), m_bars.strideY,
                                       m_bars.strideU, m_bars.strideV);
        };
        QCOMPARE(renderer.Init(first->window(), 1280, 720, 1), 1);
        QCOMPARE(draw(), 1);
        QCOMPARE(renderer.Init(second.window(), 1280, 720, 1), 1);
        first.reset();
        // Makes sure the server has destroyed the first window before the draws begin.
        QGuiApplication::sync();
        // Repeated because the news of the first window's end may reach the renderer at any of
        // several draws; each one must succeed.
        for (int i = 0; i < 20; ++i) QCOMPARE(draw(), 1);
        VS_TRY_COMPARE(CheckColourFields(Grab(second.render), m_bars, 2), QString());
    }

    // After Close the next picture sets the display up again for the window and size it
    // remembers: the odd bars replace the bars without another Init.
    void closeThenDisplayDrawsAgainFromTheRememberedWindow() {
        Pane pane(721, 405);
        pane.top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane.top, vs::test::kEventLimitMs));
        pane.render->setUpdatesEnabled(false);
        std::unique_ptr<QDisplay> display(CreateWinDisplay());
        QCOMPARE(display->Init(pane.window(), 1280, 720), 0);
        tDisplayFrame bars = FrameOf(m_bars);
        QCOMPARE(display->Display(&bars), 0);
        VS_TRY_COMPARE(CheckEveryPixel(Grab(pane.render), m_bars), QString());
        QCOMPARE(display->Close(), 0);
        // This second Init replaces the remembered 1280x720 by 721x405, and Close follows at once,
        // so the odd picture can only be drawn if the last values given survive Close.
        QCOMPARE(display->Init(pane.window(), 721, 405), 0);
        QCOMPARE(display->Close(), 0);
        tDisplayFrame odd = FrameOf(m_oddBars);
        QCOMPARE(display->Display(&odd), 0);
        VS_TRY_COMPARE(CheckEveryPixel(Grab(pane.render), m_oddBars), QString());
    }

    void screenSaverRefusesSetUpUntilReset() {
        Pane pane(640, 360);
        pane.top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane.top, vs::test::kEventLimitMs));
        pane.render->setUpdatesEnabled(false);
        std::unique_ptr<QDisplay> display(CreateWinDisplay());
        tDisplayFrame frame = FrameOf(m_bars);
        m_saver.Force(true);
        // The refused Init must still keep the window and size: the Display after the reset
        // succeeds without another Init.
        QCOMPARE(display->Init(pane.window(), 1280, 720), -1);
        QCOMPARE(display->Display(&frame), -1);
        m_saver.Force(false);
        QCOMPARE(display->Display(&frame), 0);
        VS_TRY_COMPARE(CheckColourFields(Grab(pane.render), m_bars, 2), QString());
    }

    void missingWindowsFailCleanly_data() {
        QTest::addColumn<quintptr>("window");
        QTest::addColumn<int>("width");
        QTest::newRow("no window") << quintptr(0) << 1280;
        QTest::newRow("window that never existed") << quintptr(0x7FFFFF0) << 1280;
        // With 64-bit pointers this is 0xFFFFFFFFFFFFFFFF, which no X window id can hold; cutting
        // it to 32 bits would hide the mistake.
        QTest::newRow("id beyond X's 32 bits") << quintptr(~quintptr(0)) << 1280;
        QTest::newRow("no picture size") << quintptr(0x7FFFFF0) << 0;
    }
    void missingWindowsFailCleanly() {
        QFETCH(quintptr, window);
        QFETCH(int, width);
        // Uses the renderer directly, where failure is 0 rather than the display's -1. The draw
        // after the failed Init must fail as well, not crash.
        VideoRenderer renderer;
        QCOMPARE(renderer.Init(window, width, 720, 1), 0);
        QCOMPARE(renderer.DrawYuv420(nullptr, m_bars.y.data(), m_bars.u.data(), m_bars.v.data(), m_bars.strideY,
                                     m_bars.strideU, m_bars.strideV),
                 0);
    }

private:
    ScreenSaver m_saver;
    Picture m_bars, m_oddBars;
};

// The class with Q_OBJECT is defined in this source file, so moc's output has to be included after
// it.
QTEST_MAIN(X11DisplayTest)
#include "x11_display_test.moc"
