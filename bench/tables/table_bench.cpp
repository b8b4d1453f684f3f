// Device and log table figures, run by hand on a display:
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench/tables/table_bench
// Commands come from another thread, as the device store's events do, one device per
// command as the main window sends them; the table is shown, so painting is counted.
//  - inserting 1,000 rows: wall time, GUI-thread CPU per row, and the longest the GUI
//    thread left a 10 ms timer waiting meanwhile;
//  - updates on a 1,000-row table (a changed status and running time each): updates/s,
//    GUI-thread CPU per update, the share of the GUI thread that a heartbeat of 1,000
//    devices every 3 s takes, and the longest the GUI thread left a 10 ms timer waiting;
//  - the header's check-all over 1,000 rows (one recount), beside 1,000 single boxes
//    ticked one by one (a recount each);
//  - log lines per second into the GUI;
//  - destroying a table whose worker has 1,000 commands queued and is waiting in a
//    hand-over to the GUI thread.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <stdio.h>
#include <time.h>

#include <atomic>
#include <thread>

#include "openglchoice.h"
#include "qsettingmanage.h"
#include "qvexbatchheaderview.h"
#include "qvexbatchtablewidget.h"
#include "qvexlogtablewidget.h"

namespace {

const int kRows = 1000;
const int kUpdateRounds = 5;
const int kLogLines = 10000;
const int kHeartbeatSeconds = 3;

double GuiCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

tVBatchInformation Device(int i) {
    tVBatchInformation device;
    device.sDeviceID = QString("IPC%1").arg(100000 + i);
    device.sIP = QString("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1);
    device.sMAC = QString("00:12:41:00:%1:%2").arg(i / 256, 2, 16, QChar('0')).arg(i % 256, 2, 16, QChar('0'));
    device.sPlatform = "V7.1.12.2403";
    device.sName = QString("camera %1").arg(i);
    device.nHumanDetect = i % 2;
    device.nIPAdaptive = 1;
    device.nDHCP = 0;
    return device;
}

BATCHTABLEMANAGE Command(int code, const tVBatchInformation &device) {
    BATCHTABLEMANAGE command;
    command.nCommand = code;
    command.devices << device;
    command.nTableType = 0;
    return command;
}

// Counts the table's row-count reports and runs the GUI until enough arrived.
class Reports {
public:
    explicit Reports(QVexBatchTableWidget *table) {
        QObject::connect(table, &QVexBatchTableWidget::SendCommand, [this](const BATCHTABLEMANAGE &message) {
            if (message.nCommand == TABLE_ROW_COUNT)
                ++count;
        });
    }
    void RunUntil(int n) {
        while (count < n)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    int count = 0;
};

// The longest gap between the ticks of a 10 ms timer while it runs.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (clock_.isValid())
                longestMs = qMax(longestMs, clock_.nsecsElapsed() / 1e6);
            clock_.restart();
        });
        timer_.start();
    }
    double longestMs = 0;

private:
    QTimer timer_;
    QElapsedTimer clock_;
};

// Sends each command from a thread of its own, as the store's events do.
template <class Table, class Message>
void SendFromThread(Table *table, const QList<Message> &commands) {
    std::thread store([&] {
        for (const Message &command : commands)
            table->RecvCommand(command, 0);
    });
    store.join();
}

void InsertAndUpdate() {
    QVexBatchTableWidget table;
    table.resize(1800, 900);
    table.show();
    Reports reports(&table);

    QList<BATCHTABLEMANAGE> adds;
    for (int i = 0; i < kRows; ++i)
        adds << Command(TABLE_ADD_DEVICES, Device(i));
    QElapsedTimer wall;
    wall.start();
    double cpu = GuiCpuMs();
    {
        StallMeter stalls;
        SendFromThread(&table, adds);
        reports.RunUntil(kRows);
        QCoreApplication::processEvents();
        printf("insert %d rows: %.0f ms wall, GUI thread %.3f ms CPU per row; longest wait of a 10 ms timer: "
               "%.1f ms\n",
               kRows, wall.nsecsElapsed() / 1e6, (GuiCpuMs() - cpu) / kRows, stalls.longestMs);
    }

    {
        QElapsedTimer paint;
        paint.start();
        for (int i = 0; i < 10; ++i)
            table.viewport()->repaint();
        const double repaintMs = paint.nsecsElapsed() / 1e6 / 10;
        paint.restart();
        for (int i = 0; i < 10; ++i) {
            table.verticalScrollBar()->setValue(table.verticalScrollBar()->value() + 20);
            QCoreApplication::processEvents();
        }
        printf("a 1,000-row table: %.1f ms per repaint, %.1f ms per scroll step\n", repaintMs,
               paint.nsecsElapsed() / 1e6 / 10);
    }
    double worstStall = 0;
    double wallMs = 0;
    double cpuMs = 0;
    for (int round = 1; round <= kUpdateRounds; ++round) {
        QList<BATCHTABLEMANAGE> updates;
        for (int i = 0; i < kRows; ++i) {
            tVBatchInformation update;
            update.sDeviceID = Device(i).sDeviceID;
            update.sStatus = QString("Heartbeat %1").arg(round);
            update.sOnlineTime = QString("%1 days 02:03:%2").arg(round).arg(i % 60, 2, 10, QChar('0'));
            update.nOffLinNumber = 0;
            updates << Command(TABLE_UPDATE_DEVICES, update);
        }
        StallMeter stalls;
        const int before = reports.count;
        wall.restart();
        cpu = GuiCpuMs();
        SendFromThread(&table, updates);
        reports.RunUntil(before + kRows);
        QCoreApplication::processEvents();
        wallMs += wall.nsecsElapsed() / 1e6;
        cpuMs += GuiCpuMs() - cpu;
        worstStall = qMax(worstStall, stalls.longestMs);
    }
    const int updates = kUpdateRounds * kRows;
    printf("updates on %d rows: %.0f updates/s, GUI thread %.3f ms CPU per update; a heartbeat of %d devices "
           "every %d s takes %.1f%% of the GUI thread; longest wait of a 10 ms timer: %.1f ms\n",
           kRows, updates / (wallMs / 1e3), cpuMs / updates, kRows, kHeartbeatSeconds,
           100.0 * (cpuMs / kUpdateRounds) / (kHeartbeatSeconds * 1e3), worstStall);

    QVexBatchHeaderView *header = table.HeaderView();
    wall.restart();
    header->SetHeadCheckState(true);
    table.OnButtonHeaderCheckBox(true);
    QCoreApplication::processEvents();
    const double allMs = wall.nsecsElapsed() / 1e6;
    table.OnButtonHeaderCheckBox(false);
    header->SetHeadCheckState(false);
    QCoreApplication::processEvents();
    wall.restart();
    for (int row = 0; row < table.rowCount(); ++row)
        table.cellWidget(row, 0)->findChild<QCheckBox *>("Checked")->setChecked(true);
    QCoreApplication::processEvents();
    printf("check all %d rows: %.1f ms from the header box; %.1f ms ticking each box (a recount each)\n", kRows,
           allMs, wall.nsecsElapsed() / 1e6);
}

void LogLines() {
    QVexLogTableWidget table;
    table.resize(1200, 300);
    table.show();
    QList<tLogTableManage> commands;
    for (int i = 0; i < kLogLines; ++i) {
        tLogTableManage command;
        command.nCommand = 0;
        tVLogInformation line;
        line.text = QString("Reboot reset was successful(10.1.0.%1)").arg(i);
        command.logs << line;
        commands << command;
    }
    const QString last = commands.last().logs.first().text;
    QElapsedTimer wall;
    wall.start();
    const double cpu = GuiCpuMs();
    SendFromThread(&table, commands);
    while (table.rowCount() == 0 || table.item(0, 1)->text() != last)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double ms = wall.nsecsElapsed() / 1e6;
    printf("log: %.0f lines/s into the GUI, GUI thread %.3f ms CPU per line\n", kLogLines / (ms / 1e3),
           (GuiCpuMs() - cpu) / kLogLines);
}

// The GUI thread sends the commands and then takes no hand-over before it destroys the
// table: the worker waits in its first one.
template <class Table, class Message>
double DestroyWithQueued(const std::function<Message(int)> &make) {
    auto *table = new Table;
    for (int i = 0; i < kRows; ++i)
        table->RecvCommand(make(i), 0);
    QElapsedTimer wall;
    wall.start();
    delete table;
    const double ms = wall.nsecsElapsed() / 1e6;
    QCoreApplication::processEvents();
    return ms;
}

void Destroy() {
    const double device = DestroyWithQueued<QVexBatchTableWidget, BATCHTABLEMANAGE>(
        [](int i) { return Command(TABLE_ADD_DEVICES, Device(i)); });
    const double log = DestroyWithQueued<QVexLogTableWidget, tLogTableManage>([](int i) {
        tLogTableManage command;
        command.nCommand = 0;
        tVLogInformation line;
        line.text = QString::number(i);
        command.logs << line;
        return command;
    });
    printf("destroy with %d commands queued: device table %.2f ms, log table %.2f ms\n", kRows, device, log);
}

}  // namespace

int main(int argc, char **argv) {
    LeaveOutUnusedOpenGl();
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    RegisterRecordMetaTypes();
    QTemporaryDir folder;
    g_SettingManage.Load(folder.path() + "/VSearchTool.ini");  // the default columns
    InsertAndUpdate();
    LogLines();
    Destroy();
    return 0;
}
