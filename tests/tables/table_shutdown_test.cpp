// A table destroyed while its worker still has 3,000 commands queued and waits for the GUI
// thread, which takes no hand-over (it is busy destroying the table): the destruction
// returns (the watchdog would stop a hang), the commands left are dropped, and nothing
// handed over to the table runs after it. And an idle table with rows goes without
// anything reaching the part of it already destroyed.
#include <QtTest>

#include <atomic>
#include <memory>

#include "qvexbatchtablewidget.h"
#include "qvexlogtablewidget.h"
#include "table_fixture.h"

using namespace vs::test;

namespace {

// More commands than the steps a worker may queue for the GUI thread (1,024), so that it
// ends up waiting in a hand-over.
const int kQueued = 3000;

enum class Kind { DeviceTable, LogTable };
enum class Moment { Queued, HandOverWaiting };

// Holds back the hand-overs posted to a table, so its worker stays waiting in one.
class HandOverCatcher : public QObject {
public:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::MetaCall)
            return false;
        caught = true;
        return true;
    }
    bool caught = false;
};

QVEXTableWidget *NewTable(Kind kind, std::atomic<int> *rowsShown) {
    if (kind == Kind::DeviceTable) {
        auto *table = new QVexBatchTableWidget;
        QObject::connect(table, &QVexBatchTableWidget::SendAddDevice, [rowsShown] { ++*rowsShown; });
        for (int i = 0; i < kQueued; ++i)
            table->RecvCommand(Command(TABLE_ADD_DEVICES, {Camera(QString("D%1").arg(i))}), 0);
        return table;
    }
    auto *table = new QVexLogTableWidget;
    QObject::connect(table, &QVexLogTableWidget::SendAddDevice, [rowsShown] { ++*rowsShown; });
    for (int i = 0; i < kQueued; ++i) {
        tLogTableManage command;
        command.nCommand = 0;
        command.logs << tVLogInformation();
        table->RecvCommand(command, 0);
    }
    return table;
}

}  // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Moment)

class TableShutdownTest : public QObject {
    Q_OBJECT

private slots:
    void destroyingWithCommandsQueuedReturns_data();
    void destroyingWithCommandsQueuedReturns();
    void destroyingAnIdleDeviceTableWithRows();
};

void TableShutdownTest::destroyingWithCommandsQueuedReturns_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Moment>("moment");
    QTest::newRow("device table, commands queued") << Kind::DeviceTable << Moment::Queued;
    QTest::newRow("device table, worker in a hand-over") << Kind::DeviceTable << Moment::HandOverWaiting;
    QTest::newRow("log table, commands queued") << Kind::LogTable << Moment::Queued;
    QTest::newRow("log table, worker in a hand-over") << Kind::LogTable << Moment::HandOverWaiting;
}

void TableShutdownTest::destroyingWithCommandsQueuedReturns() {
    QFETCH(Kind, kind);
    QFETCH(Moment, moment);
    TableFixture fixture;
    std::atomic<int> rowsShown{0};
    HandOverCatcher catcher;
    QVEXTableWidget *table = NewTable(kind, &rowsShown);
    if (moment == Moment::HandOverWaiting) {
        // The GUI thread takes no hand-over from here on, as while it destroys the table.
        table->installEventFilter(&catcher);
        while (!catcher.caught)
            QCoreApplication::sendPostedEvents(table, QEvent::MetaCall);
    }
    delete table;
    // The worker stopped waiting and dropped what was left.
    QVERIFY2(rowsShown < kQueued, qPrintable(QString("%1 commands carried out").arg(rowsShown.load())));
    QCoreApplication::processEvents();  // what was posted for the table went with it
}

// How a device table usually goes, at the program's end: its worker idle, rows in it.
// The base class deletes the model after the device table's own part is gone, and the
// model's last signals must not reach that part's handlers. Only the sanitizers see such
// a call (the program carries their label).
void TableShutdownTest::destroyingAnIdleDeviceTableWithRows() {
    TableFixture fixture;
    auto table = std::make_unique<QVexBatchTableWidget>();
    TableRequests requests(table.get());
    table->RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A"), Camera("B"), Camera("C")}), 0);
    QVERIFY(requests.waitCounts(1));
    QCOMPARE(table->rowCount(), 3);
    table.reset();
}

QTEST_MAIN(TableShutdownTest)
#include "table_shutdown_test.moc"
