// Listing a site and keeping it listed: the real main window, the real SDK and a fake LAN
// of answering cameras (200, then 1,000) in a network namespace of its own.
//   listing  the Search button pressed once: from the last search answer to every camera
//            in the camera table with the count label saying so, rows per second, and the
//            GUI thread's CPU per row meanwhile;
//   idle     once every camera's details are fetched, only the heartbeat runs: CPU of the
//            program's threads over 10 s (GUI thread, the "DateBase" threads, the rest),
//            and the resident memory.
// Run by hand as root on a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/mainwindow/listing_bench [cameras...]
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "devicestore.h"
#include "lan_fixture.h"
#include "main_window_bench_kit.h"
#include "openglchoice.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"
#include "test_resources.h"

using namespace vs::test;

namespace {

const int kIdleSeconds = 10;
const char kSiteThreads[] = "fakelan";

// The real SDK, with the time of the last search answer it delivered.
class TimedSdk : public VexDeviceSdk {
public:
    int SearchStart(SdkSearch *search, int kind, const tSearchCallback &callback) override {
        inner_ = callback;
        tSearchCallback timed = callback;
        timed.fnResult = &TimedSdk::OnAnswer;
        timed.user = this;
        return VexDeviceSdk::SearchStart(search, kind, timed);
    }
    QElapsedTimer clock;
    std::atomic<qint64> lastAnswerNs{-1};
    std::atomic<int> answers{0};

private:
    static void OnAnswer(const tSearchResult *result, void *user) {
        auto *self = static_cast<TimedSdk *>(user);
        self->inner_.fnResult(result, self->inner_.user);
        self->lastAnswerNs = self->clock.nsecsElapsed();
        ++self->answers;
    }
    tSearchCallback inner_{};
};

double ThreadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// CPU ticks of each thread of this process, by thread id, with its name.
struct ThreadTicks {
    std::string name;
    long ticks;
    long systemTicks;  // of ticks, those spent in the kernel
};
std::map<int, ThreadTicks> Threads() {
    std::map<int, ThreadTicks> threads;
    const QDir tasks("/proc/self/task");
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(tasks.filePath(tid) + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int open = text.indexOf('('), close = text.lastIndexOf(')');
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        threads[tid.toInt()] = {text.mid(open + 1, close - open - 1).toStdString(),
                                fields.value(11).toLong() + fields.value(12).toLong(), fields.value(12).toLong()};
    }
    return threads;
}

long ResidentKb() {
    QFile status("/proc/self/status");
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

int FetchedCameras() {
    tDeviceQuery all;
    tDeviceQueryResult found;
    DeviceStore_Query(&all, &found);
    int fetched = 0;
    for (const tVBatchInformation &device : found.devices)
        fetched += device.nFetchCount >= 2 ? 1 : 0;
    return fetched;
}

// Runs the GUI thread's events until done, looking after each event and at least every
// pollMs: the thread sleeps while nothing happens, so its CPU time is the program's.
bool RunUntil(const std::function<bool()> &done, int timeoutMs, int pollMs = 20) {
    QTimer poll;
    poll.start(pollMs);
    QElapsedTimer guard;
    guard.start();
    while (!done()) {
        if (guard.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void Site(int cameras) {
    std::vector<FakeCamera> list;
    for (int i = 0, host = 10; i < cameras; ++i, ++host) {
        if (host_address("192.168.0.0", host) == GuiLan::kPcAddress)
            ++host;
        list.push_back(FakeCamera::wired("IPC" + std::to_string(100000 + i), host_address("192.168.0.0", host),
                                         "255.255.252.0"));
    }
    // The site's threads take their name from this one: the idle figures leave them out.
    pthread_setname_np(pthread_self(), kSiteThreads);
    GuiLan site(list, {}, {}, 22);
    pthread_setname_np(pthread_self(), "gui");
    TestResources resources;
    g_SettingManage.Load(resources.iniPath());
    TimedSdk sdk;
    sdk.clock.start();
    const long rssBefore = ResidentKb();
    WithMainWindow(&sdk, [&](VexSeachTool &window) {
        auto *table = window.findChild<QVexBatchTableWidget *>("tableWidget_seekIPC");
        auto *label = window.findChild<QLabel *>("label_ipcDeviceNumber");
        auto *search = window.findChild<QPushButton *>("SearchButton");
        const QString all = QString::number(cameras);
        const double cpu0 = ThreadCpuMs();
        const qint64 pressed = sdk.clock.nsecsElapsed();
        QTest::mouseClick(search, Qt::LeftButton);
        const bool listed =
            RunUntil([&] { return table->rowCount() == cameras && label->text() == all; }, 120000);
        const qint64 shown = sdk.clock.nsecsElapsed();
        const double cpu = ThreadCpuMs() - cpu0;
        if (!listed) {
            std::printf("%d cameras: only %d rows (label %s) after 120 s, %d answers\n", cameras, table->rowCount(),
                        qPrintable(label->text()), sdk.answers.load());
            return;
        }
        std::printf("%d cameras: listed %.0f ms after the press, %.0f ms after the last answer (%d answers); "
                    "%.0f rows/s; GUI thread %.3f ms CPU per row\n",
                    cameras, (shown - pressed) / 1e6, (shown - sdk.lastAnswerNs) / 1e6, sdk.answers.load(),
                    cameras / ((shown - pressed) / 1e9), cpu / cameras);

        QElapsedTimer fetch;
        fetch.start();
        QElapsedTimer lastLook;
        lastLook.start();
        const auto fetched = [&] {
            // A look copies the whole store: twice a second at most.
            if (lastLook.elapsed() < 500)
                return false;
            lastLook.restart();
            return FetchedCameras() == cameras;
        };
        if (!RunUntil(fetched, 300000, 500)) {
            std::printf("%d cameras: details of only %d after 300 s\n", cameras, FetchedCameras());
            return;
        }
        std::printf("%d cameras: details fetched %.1f s after the listing\n", cameras, fetch.elapsed() / 1e3);
        QTest::qWait(3000);  // the last fetch's updates shown

        const std::map<int, ThreadTicks> before = Threads();
        QElapsedTimer clock;
        clock.start();
        // The program's own event loop: QTest::qWait would wake the GUI thread every 10 ms.
        QEventLoop idle;
        QTimer::singleShot(kIdleSeconds * 1000, &idle, &QEventLoop::quit);
        idle.exec();
        const std::map<int, ThreadTicks> after = Threads();
        const double seconds = clock.nsecsElapsed() / 1e9;
        // Threads of one name apart, in the order they started: the store's "DateBase"
        // comes before the device list's.
        std::map<std::string, long> byName;
        std::map<std::string, int> seen;
        long program = 0, programSystem = 0;
        const int gui = static_cast<int>(getpid());
        for (const auto &[tid, now] : after) {
            const auto then = before.find(tid);
            const long used = now.ticks - (then != before.end() ? then->second.ticks : 0);
            if (now.name == kSiteThreads && tid != gui)
                continue;
            std::string name = tid == gui ? "GUI thread" : now.name;
            if (name == "DateBase")
                name += ++seen[name] == 1 ? " (store)" : " (device list)";
            byName[name] += used;
            program += used;
            programSystem += now.systemTicks - (then != before.end() ? then->second.systemTicks : 0);
        }
        const double perTick = 100.0 / sysconf(_SC_CLK_TCK) / seconds;
        // The kernel's share includes handing each heartbeat broadcast to every fake camera
        // on this host, which a real LAN does not charge the sender.
        std::printf("%d cameras idle (heartbeat only), %.0f s: program %.2f %% of one core (%.2f %% in the kernel);",
                    cameras, seconds, program * perTick, programSystem * perTick);
        for (const auto &[name, used] : byName) {
            if (used > 0)
                std::printf(" %s %.2f %%;", name.c_str(), used * perTick);
        }
        std::printf(" RSS %ld MB (%ld MB more than before the window)\n", ResidentKb() / 1024,
                    (ResidentKb() - rssBefore) / 1024);
    });
}

}  // namespace

int main(int argc, char *argv[]) {
    std::string why;
    if (!netns_available(&why)) {
        std::printf("listing_bench: skipped, needs network namespaces: %s\n", why.c_str());
        return 0;
    }
    LeaveOutUnusedOpenGl();
    QApplication app(argc, argv);
    RegisterRecordMetaTypes();
    std::vector<int> sites;
    for (int i = 1; i < argc; ++i)
        sites.push_back(atoi(argv[i]));
    if (sites.empty())
        sites = {200, 1000};
    for (int cameras : sites)
        Site(cameras);
    return 0;
}
