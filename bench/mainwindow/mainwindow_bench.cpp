// Start-up and idle cost of the main window, inside a network namespace of its own (one
// adapter onto an empty LAN), so its searches reach nobody:
//   in process   from the start of the services to the window shown, and to the first
//                search request reaching the SDK (the real SDK, timed at its door);
//   as a program from starting the binary to its window mapped on the display;
//   idle         CPU time of the running program over 10 s with no devices.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "appevents.h"
#include "main_window_bench_kit.h"
#include "netns.h"
#include "openglchoice.h"
#include "qsettingmanage.h"
#include "test_resources.h"
#include "vexdevicesdk.h"
#include "vexseachtool.h"

namespace {

const int kRounds = 5;
const int kIdleSeconds = 10;

// The real SDK, with the time its first search request arrived.
class TimedSdk : public VexDeviceSdk {
public:
    int SearchStart(SdkSearch *search, int kind, const tSearchCallback &callback) override {
        qint64 unset = -1;
        firstSearchNs.compare_exchange_strong(unset, clock.nsecsElapsed());
        return VexDeviceSdk::SearchStart(search, kind, callback);
    }
    QElapsedTimer clock;
    std::atomic<qint64> firstSearchNs{-1};
};

void InProcess() {
    std::vector<double> shown, searched;
    for (int round = 0; round < kRounds; ++round) {
        vs::test::TestResources resources;
        g_SettingManage.Load(resources.iniPath());
        TimedSdk sdk;
        sdk.clock.start();
        const bool ran = WithMainWindow(&sdk, [&](VexSeachTool &) {
            shown.push_back(sdk.clock.nsecsElapsed() / 1e6);
            QElapsedTimer guard;
            guard.start();
            while (sdk.firstSearchNs < 0 && guard.elapsed() < 10000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            searched.push_back(sdk.firstSearchNs / 1e6);
        });
        if (!ran)
            return;
    }
    std::printf("in process, median of %d: window shown %.1f ms, first search request %.1f ms "
                "(of which the fixed delay is 100 ms)\n",
                kRounds, Summary(shown).median, Summary(searched).median);
}

// Waits for a visible window of pid; false after 30 s.
bool WaitWindow(pid_t pid) {
    QProcess xdo;
    xdo.start("timeout", {"30", "xdotool", "search", "--sync", "--onlyvisible", "--pid", QString::number(pid)});
    xdo.waitForFinished(40000);
    return !xdo.readAllStandardOutput().trimmed().isEmpty();
}

pid_t StartProgram() {
    const pid_t pid = fork();
    if (pid == 0) {
        execl(VS_PROGRAM, VS_PROGRAM, static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

// Starts the program and returns when the display maps its first window (MapNotify on the
// root window); the time from the start is in *ms, or -1 when none came within 30 s.
pid_t StartProgramUntilMapped(double *ms) {
    xcb_connection_t *conn = xcb_connect(nullptr, nullptr);
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn, screen->root, XCB_CW_EVENT_MASK, &mask);
    free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = StartProgram();
    *ms = -1;
    while (*ms < 0 && clock.elapsed() < 30000) {
        xcb_generic_event_t *event = xcb_poll_for_event(conn);
        if (event == nullptr) {
            usleep(200);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY)
            *ms = clock.nsecsElapsed() / 1e6;
        free(event);
    }
    xcb_disconnect(conn);
    return pid;
}


void Stop(pid_t pid) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// utime + stime of pid in clock ticks.
long CpuTicks(pid_t pid) {
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = stat.readAll().split(')').last().trimmed().split(' ');
    return fields.value(11).toLong() + fields.value(12).toLong();
}

void AsProgram() {
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    vs::test::TestResources resources;
    std::vector<double> mapped;
    for (int round = 0; round < kRounds; ++round) {
        double ms = -1;
        const pid_t pid = StartProgramUntilMapped(&ms);
        Stop(pid);
        if (ms < 0) {
            std::printf("the program mapped no window\n");
            return;
        }
        mapped.push_back(ms);
    }
    std::printf("as a program, median of %d: start to window mapped %.1f ms\n",
                kRounds, Summary(mapped).median);

    const pid_t pid = StartProgram();
    WaitWindow(pid);
    QTest::qWait(2000);  // past the start-up, the fade-in and the first search
    const long before = CpuTicks(pid);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(kIdleSeconds * 1000);
    const long used = CpuTicks(pid) - before;
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("idle with no devices: %.2f %% of one core over %.0f s (%ld ticks of %ld per second)\n",
                100.0 * used / sysconf(_SC_CLK_TCK) / seconds, seconds, used, sysconf(_SC_CLK_TCK));
    Stop(pid);
}

}  // namespace

int main(int argc, char *argv[]) {
    // The PC's side of a link to an empty LAN: searches leave through it and nobody answers.
    vs::test::NetNamespace pc("mwbench");
    vs::test::NetNamespace empty("mwlan");
    vs::test::veth_link(pc, "eth0", empty, "eth0");
    pc.add_address("eth0", "192.168.77.5/24");
    vs::test::NetNamespace::Scope inside(pc);
    LeaveOutUnusedOpenGl();
    QApplication app(argc, argv);
    RegisterRecordMetaTypes();
    InProcess();
    AsProgram();
    return 0;
}
