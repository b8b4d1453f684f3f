// Live preview figures, run by hand inside an X server:
//   xvfb-run -a -s "-screen 0 1920x1080x24" preview_bench [quick]
// against GStreamer's RTSP server as the camera (a child process, whose work is not
// counted), through the real device SDK:
//  - time from making the live preview dialog to its first picture on the screen (the
//    first open starts the server's pipeline; the later ones find it running);
//  - CPU of this process per 720p and per 1080p main stream drawn in a 960x540 pane,
//    above the idle process;
//  - how long CloseDevice holds the GUI thread while a stream plays with listening on;
//  - heap calls per picture on the pane's path (video callback, display, renderer), and
//    of the whole process per picture while a stream plays.
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "../common/bench_cpu.h"
#include "appdevicesdk.h"
#include "gst_rtsp_server.h"
#include "heap_calls.h"
#include "openglchoice.h"
#include "qstreamwnd.h"
#include "qvexpreviewdialog.h"
#include "vexdevicesdk.h"

namespace {

bool ShowsPicture(QWidget *render) {
    const QImage image = QGuiApplication::primaryScreen()->grabWindow(render->winId()).toImage();
    int coloured = 0, all = 0;
    for (int y = 0; y < image.height(); y += 16)
        for (int x = 0; x < image.width(); x += 16, ++all) {
            const QRgb p = image.pixel(x, y);
            coloured += qRed(p) + qGreen(p) + qBlue(p) > 60 && !(qRed(p) == 102 && qGreen(p) == 102);
        }
    return all > 0 && coloured * 2 > all;
}

// Runs the event loop until done() or timeoutMs; the elapsed milliseconds, -1 on time-out.
template <class Done>
double WaitFor(Done done, int timeoutMs, int stepMs = 2) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
        QThread::msleep(static_cast<unsigned long>(stepMs));
    }
    return clock.nsecsElapsed() / 1e6;
}

void Pump(int ms) { WaitFor([] { return false; }, ms, 5); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

tPreviewInfo Request(int port) {
    tPreviewInfo info;
    info.nLinkMode = 0;
    info.nDevType = 0;
    info.nPort = port;
    info.sDeviceID = "IPC-BENCH";
    info.sAddress = "127.0.0.1";
    info.sUser = "admin";
    info.sPassword = "pass word";
    info.nStreamType = 0;
    return info;
}

void OpenToFirstPicture(int port, int runs) {
    tVBatchInformation device;
    device.nLinkMode = 0;
    device.eDevicetype = 0;
    device.nPort = port;
    device.sDeviceID = "IPC-BENCH";
    device.sIP = "127.0.0.1";
    std::vector<double> warm;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        auto *dialog = new QVexPreviewDialog(device, "admin", "pass word");
        dialog->setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
        dialog->show();
        QWidget *render = dialog->findChild<QStreamWnd *>("widget_preciew")->RenderWidget();
        const double ms = WaitFor([&] { return ShowsPicture(render); }, 15000) < 0 ? -1 : clock.nsecsElapsed() / 1e6;
        if (i == 0)
            printf("open to first picture, server pipeline starting: %.0f ms\n", ms);
        else
            warm.push_back(ms);
        delete dialog;
        Pump(300);
    }
    if (!warm.empty())
        printf("open to first picture, pipeline running: median %.0f ms, worst %.0f ms (%zu opens)\n", Median(warm),
               *std::max_element(warm.begin(), warm.end()), warm.size());
}

void CpuPerStream(double seconds) {
    const double idleStart = cpu_seconds(RUSAGE_SELF);
    Pump(static_cast<int>(seconds * 1000));
    const double idle = (cpu_seconds(RUSAGE_SELF) - idleStart) / seconds;
    for (auto size : {std::make_pair(1280, 720), std::make_pair(1920, 1080)}) {
        vs_test::GstRtspServer::Options options;
        options.main_width = size.first;
        options.main_height = size.second;
        options.key_interval = 25;
        vs_test::GstRtspServer server(options);
        QStreamWnd pane;
        pane.resize(960, 540);
        pane.show();
        pane.StartPreview(Request(server.port()));
        if (WaitFor([&] { return ShowsPicture(pane.RenderWidget()); }, 15000) < 0) {
            printf("%dx%d: no picture\n", size.first, size.second);
            continue;
        }
        const long heap = g_heap_calls.load();
        const double start = cpu_seconds(RUSAGE_SELF);
        Pump(static_cast<int>(seconds * 1000));
        const double busy = (cpu_seconds(RUSAGE_SELF) - start) / seconds;
        const double pictures = 25 * seconds;
        printf("%dx%d main stream at 25 pictures/s in a 960x540 pane: %.1f %% of one core (idle process %.1f %%); "
               "whole process %.0f heap calls per picture\n",
               size.first, size.second, 100 * (busy - idle), 100 * idle, (g_heap_calls.load() - heap) / pictures);
        pane.CloseDevice();
    }
}

void CloseBlocks(int port, int runs) {
    std::vector<double> blocked;
    QStreamWnd pane;
    pane.resize(640, 360);
    pane.show();
    for (int i = 0; i < runs; ++i) {
        pane.StartPreview(Request(port));
        pane.EnableAudio(true);
        if (WaitFor([&] { return ShowsPicture(pane.RenderWidget()); }, 15000) < 0)
            continue;
        Pump(300);
        QElapsedTimer clock;
        clock.start();
        pane.CloseDevice();
        blocked.push_back(clock.nsecsElapsed() / 1e6);
    }
    if (!blocked.empty())
        printf("CloseDevice on the GUI thread while playing with listening on: median %.1f ms, worst %.1f ms "
               "(%zu closes)\n", Median(blocked), *std::max_element(blocked.begin(), blocked.end()), blocked.size());
}

void HeapPerPicture(int pictures) {
    // The pane's own path: a display made by StartPreview (no SDK: no device, the display
    // all the same), pictures handed to the video callback from a thread of their own.
    DeviceSdk *sdk = AppDeviceSdk();
    SetAppDeviceSdk(nullptr);
    QStreamWnd pane;
    pane.resize(960, 540);
    pane.show();
    Pump(200);
    pane.StartPreview(Request(554));
    std::vector<uint8_t> y(1280 * 720, 120), u(640 * 360, 100), v(640 * 360, 160);
    tStreamVideoFrame frame{};
    frame.width = 1280;
    frame.height = 720;
    frame.data[0] = y.data();
    frame.data[1] = u.data();
    frame.data[2] = v.data();
    frame.linesize[0] = 1280;
    frame.linesize[1] = frame.linesize[2] = 640;
    long calls = 0;
    std::thread decoder([&] {
        for (int i = 0; i < 5; ++i)
            QStreamWnd::VideoFrameCallback(&frame, &pane);
        const long before = g_heap_calls.load();
        for (int i = 0; i < pictures; ++i)
            QStreamWnd::VideoFrameCallback(&frame, &pane);
        calls = g_heap_calls.load() - before;
    });
    decoder.join();
    printf("pane's video path: %.2f heap calls per picture (%d pictures of 1280x720)\n",
           double(calls) / pictures, pictures);
    pane.CloseDevice();
    SetAppDeviceSdk(sdk);
}

}  // namespace

int main(int argc, char **argv) {
    const bool quick = argc > 1 && strcmp(argv[1], "quick") == 0;
    LeaveOutUnusedOpenGl();
    QApplication app(argc, argv);
    if (QGuiApplication::platformName() != "xcb") {
        printf("run under X (xvfb-run): the pane draws into X windows\n");
        return 1;
    }
    VexDeviceSdk sdk;
    if (sdk.Init() < 0) {
        printf("the device SDK did not start\n");
        return 1;
    }
    SetAppDeviceSdk(&sdk);
    HeapPerPicture(quick ? 200 : 1000);
    {
        vs_test::GstRtspServer::Options options;
        options.key_interval = 25;
        vs_test::GstRtspServer server(options);
        if (server.port() == 0) {
            printf("GStreamer RTSP server (python3-gi) not available\n");
            return 1;
        }
        OpenToFirstPicture(server.port(), quick ? 3 : 8);
        CloseBlocks(server.port(), quick ? 3 : 10);
    }
    CpuPerStream(quick ? 3 : 10);
    SetAppDeviceSdk(nullptr);
    sdk.UnInit();
    return 0;
}
