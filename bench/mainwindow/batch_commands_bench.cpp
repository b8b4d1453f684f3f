// The main window's device commands with the real SDK on the fake LAN:
//   reboot batch  wall time of a reboot of 50 answering and 50 silent cameras, and the
//                 longest stall of the window's event loop while it runs;
//   audio test    time to send a 1 MB sound to a camera's talk-back port (the final
//                 1.5 s pause shown apart).
// Run by hand as root on a display: xvfb-run -a -s "-screen 0 1920x1080x24" ...
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "appevents.h"
#include "appglobal.h"
#include "gui_driver.h"
#include "lan_fixture.h"
#include "openglchoice.h"
#include "qsettingmanage.h"
#include "table_fixture.h"
#include "talk_face.h"
#include "test_resources.h"
#include "vexseachtool.h"

using namespace vs::test;

namespace {

const int kAnswering = 50;
const int kSilent = 50;
const int kSoundBytes = 1024 * 1024;

// The longest gap between the ticks of a 5 ms timer on the GUI thread.
class StallMeter {
public:
    StallMeter() {
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
        });
    }
    void Start() {
        longest_ = 0;
        since_.start();
        tick_.start(5);
    }
    qint64 Stop() {
        tick_.stop();
        return longest_;
    }

private:
    QTimer tick_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

}  // namespace

int main(int argc, char *argv[]) {
    LeaveOutUnusedOpenGl();
    QApplication app(argc, argv);
    RegisterRecordMetaTypes();

    std::vector<FakeCamera> cameras;
    QList<tVBatchInformation> devices;
    for (int i = 0; i < kAnswering + kSilent; ++i) {
        const std::string id = "IPC" + std::to_string(3000 + i);
        const std::string ip = host_address("192.168.1.0", 20 + i);
        FakeCamera camera = FakeCamera::wired(id, ip);
        if (i >= kAnswering)
            camera.responder = std::make_shared<FixedVxpResponder>("");  // never answers
        cameras.push_back(camera);
        devices << Camera(QString::fromStdString(id), QString::fromStdString(ip));
    }
    GuiLan site(cameras, {});
    TestResources resources;
    g_SettingManage.Load(resources.iniPath());
    if (InitGlobal(&site.sdk) != 0) {
        std::fprintf(stderr, "the services did not start\n");
        return 1;
    }
    auto window = std::make_unique<VexSeachTool>(&site.sdk);
    window->show();
    MessageBoxAnswers boxes;  // OK to every question, closes every tip
    StallMeter stall;

    // Reboot: the question is answered, then the batch runs while the loop is timed.
    QElapsedTimer wall;
    wall.start();
    window->RecvOutputCommand(Command(TABLE_RESTART, devices));
    stall.Start();
    std::atomic<bool> done{false};
    std::thread waiter([&] {
        window->WaitForDeviceCommands();
        done = true;
    });
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    const qint64 rebootMs = wall.elapsed();
    const qint64 rebootStall = stall.Stop();
    waiter.join();
    std::printf("reboot of %d answering + %d silent cameras: %lld ms wall, longest GUI stall %lld ms\n", kAnswering,
                kSilent, static_cast<long long>(rebootMs), static_cast<long long>(rebootStall));

    // Audio: 1 MB to the first camera's talk-back port.
    QFile sound(resources.dir() + "/format.pcm");
    sound.open(QIODevice::WriteOnly);
    sound.write(QByteArray(kSoundBytes, 'a'));
    sound.close();
    std::unique_ptr<TalkFace> talk;
    site.lan.lan.run([&] { talk = std::make_unique<TalkFace>(true, cameras.front().ip, TalkFace::kPort); });
    wall.restart();
    window->RecvOutputCommand(Command(TABLE_AUDIO_TEST, {devices.front()}));
    const qint64 audioMs = wall.elapsed();
    const size_t received = talk->wait_closed(5000).size();
    std::printf("audio test of %d bytes: %lld ms (of which 1500 ms final pause), %zu bytes received, tip \"%s\"\n",
                kSoundBytes, static_cast<long long>(audioMs), received,
                boxes.texts.isEmpty() ? "" : qPrintable(boxes.texts.last().section('\n', 0, 0)));

    window->StopWorkers();
    UninitGlobal();
    window.reset();
    return 0;
}
