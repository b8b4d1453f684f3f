// The batch firmware update dialog end to end: opened through the program's factory with
// the real SDK, pushing a 64 MiB file to 1, 10 and 50 fake cameras' firmware faces on a
// private LAN (veth between two network namespaces). For each batch: the wall time from
// opening to the dialog's close, the aggregate MB/s over the pushing time (the wall time
// less the 200 ms the dialog waits before it closes), and the longest stall of the GUI
// thread (the gap between ticks of a 1 ms timer). Then a cancel while slow readers hold
// 10 and 50 pushes: how long the confirmed cancel takes and the longest GUI stall during it.
// Run by hand as root: QT_QPA_PLATFORM=offscreen ./batch_update_dialog_bench
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "dialog_kit.h"
#include "firmware_face.h"
#include "gui_driver.h"
#include "openglchoice.h"
#include "qvexdialogfactory.h"
#include "test_lan.h"
#include "test_resources.h"
#include "vexdevicesdk.h"

using namespace vs::test;

namespace {

const int kDevices = 50;
const qint64 kFileSize = 64ll << 20;

// The longest gap between ticks of a 1 ms timer on the GUI thread since the last reset.
class StallMeter {
public:
    StallMeter() {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
        timer_.start(1);
        clock_.start();
    }
    void Reset() {
        clock_.restart();
        longest_ = 0;
    }
    qint64 LongestMs() { return std::max(longest_, clock_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

QString MakeFile(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 2654435761u >> 24);
    for (qint64 left = kFileSize; left > 0; left -= block.size())
        file.write(block);
    return path;
}

int WholeTransfers(const std::vector<std::unique_ptr<FirmwareFace>> &faces, int n) {
    int whole = 0;
    for (int i = 0; i < n; ++i) {
        const auto transfers = faces[i]->transfers();
        whole += !transfers.empty() && transfers.back().whole ? 1 : 0;
    }
    return whole;
}

}  // namespace

int main(int argc, char **argv) {
    LeaveOutUnusedOpenGl();
    QApplication app(argc, argv);
    TestResources resources;
    TestLan lan;
    std::vector<std::string> peers;
    for (int i = 0; i < kDevices; ++i)
        peers.push_back(host_address("192.168.1.0", 100 + i) + "/24");
    lan.add_adapter("eth0", "192.168.1.5/24", "02:00:00:00:01:05", "lan0", peers);
    std::vector<std::unique_ptr<FirmwareFace>> faces;
    lan.lan.run([&] {
        for (int i = 0; i < kDevices; ++i) {
            FirmwareFace::Options options;
            options.ip = host_address("192.168.1.0", 100 + i);
            faces.push_back(std::make_unique<FirmwareFace>(options));
        }
    });
    QList<tVBatchInformation> records;
    for (int i = 0; i < kDevices; ++i)
        records << DeviceRecord(QString("IPC%1").arg(2000 + i), QString::fromStdString(peers[i]).section('/', 0, 0), 0);
    QTemporaryDir dir;
    const QString firmware = MakeFile(dir.path() + "/firmware.tgz");
    if (firmware.isEmpty()) {
        std::fprintf(stderr, "cannot write the firmware file\n");
        return 1;
    }

    NetNamespace::Scope inPc(lan.pc);
    VexDeviceSdk sdk;
    DialogRuntime runtime(&sdk, records);
    if (!runtime.ok()) {
        std::fprintf(stderr, "no device store\n");
        return 1;
    }
    QWidget mainWindow;
    StallMeter stalls;

    // The dialog closes 200 ms after the last push: MB/s counts the pushing time only.
    std::printf("%-8s %10s %10s %12s %18s\n", "devices", "wall ms", "MB/s", "whole files", "longest GUI stall");
    for (int n : {1, 10, 50}) {
        const QList<tVBatchInformation> batch = records.mid(0, n);
        stalls.Reset();
        QElapsedTimer wall;
        wall.start();
        QVexDialogFactory().OpenBatchUpdateDialog(batch, "admin", "123456", firmware, &mainWindow);
        const qint64 ms = wall.elapsed();
        std::printf("%-8d %10lld %10.1f %9d/%-2d %15lld ms\n", n, static_cast<long long>(ms),
                    n * (kFileSize / 1e6) / ((ms - 200) / 1000.0), WholeTransfers(faces, n), n,
                    static_cast<long long>(stalls.LongestMs()));
    }

    // 10, then 50 pushes held by slow readers (about 1.6 MB/s each), cancelled after a second.
    for (int i = 0; i < kDevices; ++i)
        faces[i]->read_slowly(32 * 1024, 20);
    for (int n : {10, 50}) {
        QElapsedTimer cancelClock;
        WhenModal([&](QWidget *dialog) {
            QTest::qWait(1000);
            WhenModalOf("QAffirmDialog", [&](QWidget *question) {
                stalls.Reset();
                cancelClock.start();
                QTest::mouseClick(question->findChild<QPushButton *>("pushButton_OK"), Qt::LeftButton);
            });
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        QVexDialogFactory().OpenBatchUpdateDialog(records.mid(0, n), "admin", "123456", firmware, &mainWindow);
        const qint64 cancelMs = cancelClock.elapsed();
        std::printf("cancel of %d held pushes: %lld ms until the dialog was gone, longest GUI stall %lld ms\n", n,
                    static_cast<long long>(cancelMs), static_cast<long long>(stalls.LongestMs()));
    }
    return 0;
}
