// The device table's rows and commands: what each command does to the rows and which
// count it reports, the check marks with the header's box, the column set from the
// setting, the column slider, sorting, and the read-backs from the device store.
#include <QCheckBox>
#include <QScrollBar>
#include <QSettings>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "event_limit.h"
#include "log_catcher.h"
#include "qsettingmanage.h"
#include "qvexbatchheaderview.h"
#include "qvexbatchtablewidget.h"
#include "screenshots.h"
#include "table_fixture.h"

using namespace vs::test;

namespace {

// One command of a data row: its code and the devices it carries, which may be none, as for
// TABLE_REMOVE_ALL.
struct Step {
    int code;
    QList<tVBatchInformation> devices;
};

// The text a cell must show once all steps are done. The column is named by its ID, not by its
// position.
struct CellIs {
    int row;
    eBatchTableType column;
    QString text;
};

// The device is taken by value, so the records that the data rows share stay as they are and only
// the returned copy is changed.
tVBatchInformation With(tVBatchInformation device, const std::function<void(tVBatchInformation &)> &set) {
    set(device);
    return device;
}

// An update record: the ID and the fields that change.
tVBatchInformation Update(const QString &id, const std::function<void(tVBatchInformation &)> &set) {
    // A new record has every other field at its default, and these defaults are what the table
    // must read as "not carried".
    tVBatchInformation device;
    device.sDeviceID = id;
    set(device);
    return device;
}

}  // namespace

// QFETCH passes its values through QVariant, which needs the type declared. Qt then accepts a
// QList of it as well.
Q_DECLARE_METATYPE(Step)
Q_DECLARE_METATYPE(CellIs)

class DeviceTableTest : public QObject {
    Q_OBJECT

private slots:
    void commands_data();
    void commands();
    void commandsForAnotherTableAreIgnored();
    void countReportsFollowTheirCommandsOnTheGuiThread();
    void burstKeepsEveryRowOnceAndEveryFrameWhole();
    void guiThreadNeverSeesHalfACommand();
    void stepsPendingInOneBatchApplyInOrder_data();
    void stepsPendingInOneBatchApplyInOrder();
    void waitingCommandReturnsOnceItsRowsAreIn();
    void waitingCommandOnTheGuiThreadIsRefused();
    void invertChecks_data();
    void invertChecks();
    void newRowsComeCheckedWhileTheHeaderBoxIs();
    void headerBoxChecksEveryRowAndFollowsSingleRows();
    void headerStyleRebuildsColumnsAndOnlyTheCameraTableSavesIt();
    void sliderScrollsTheColumnsAfterTheFrozenOnes();
    void ipColumnSortsByAddressAndRowWidgetsFollow();
    void rowsAreFoundWithoutTheLeadingColumns_data();
    void rowsAreFoundWithoutTheLeadingColumns();
    void rowsMovedDownByAnInsertAreFoundWhereTheyWent();
    void newRowsLeaveTheOtherRowsIdsUnread();
    void readBacksReturnTheStoredRecords();
    void chineseTableFindsItsRowsByTranslatedColumns();
    void cameraTableLook();
};

// Each data row lists one count per step, since every command sent to this table reports its row
// count, even one that changes nothing. The cells are checked only after the last step.
void DeviceTableTest::commands_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QList<CellIs>>("cells");

    const tVBatchInformation a = Camera("A", "192.168.1.21");
    const tVBatchInformation b = Camera("B", "192.168.1.22");
    const tVBatchInformation c = Camera("C", "192.168.1.23");

    // The second add finds the row of A and writes the new name into it, so the count stays at 1.
    QTest::newRow("a repeated add updates its row")
        << QList<Step>{{TABLE_ADD_DEVICES, {With(a, [](auto &d) { d.sName = "door"; })}},
                       {TABLE_ADD_DEVICES, {With(a, [](auto &d) { d.sName = "gate"; })}}}
        << QStringList{"A"} << QList<int>{1, 1} << QList<CellIs>{{0, BATCH_COLUMN_NAME, "gate"}};
    QTest::newRow("an add without ID adds nothing")
        << QList<Step>{{TABLE_ADD_DEVICES, {Camera("")}}} << QStringList{} << QList<int>{0} << QList<CellIs>{};
    QTest::newRow("an update without a row adds nothing")
        << QList<Step>{{TABLE_UPDATE_DEVICES, {b}}} << QStringList{} << QList<int>{0} << QList<CellIs>{};
    // The three steps change different fields. The sensor of the second must survive the third,
    // which does not carry one, and the CPU and the IP stay as the add wrote them.
    QTest::newRow("an update changes only what it carries")
        << QList<Step>{{TABLE_ADD_DEVICES, {With(a, [](auto &d) { d.sName = "door"; d.sSensor = "s1"; d.sCPU = "c1"; })}},
                       {TABLE_UPDATE_DEVICES, {Update("A", [](auto &d) { d.sSensor = "s2"; })}},
                       {TABLE_UPDATE_DEVICES, {Update("A", [](auto &d) { d.sName = "gate"; })}}}
        << QStringList{"A"} << QList<int>{1, 1, 1}
        << QList<CellIs>{{0, BATCH_COLUMN_NAME, "gate"}, {0, BATCH_COLUMN_SENSOR, "s2"},
                         {0, BATCH_COLUMN_CPU, "c1"}, {0, BATCH_COLUMN_IP, "192.168.1.21"}};
    // These two cells are filled when the row is made. An update that carries other values leaves
    // them alone.
    QTest::newRow("MAC and Kernel keep what the row was made with")
        << QList<Step>{{TABLE_ADD_DEVICES, {With(a, [](auto &d) { d.sMAC = "m1"; d.sKernel = "k1"; })}},
                       {TABLE_UPDATE_DEVICES, {Update("A", [](auto &d) { d.sMAC = "m2"; d.sKernel = "k2"; })}}}
        << QStringList{"A"} << QList<int>{1, 1}
        << QList<CellIs>{{0, BATCH_COLUMN_MAC, "m1"}, {0, BATCH_COLUMN_KERNEL, "k1"}};
    // The rows left over keep their order: A and C close up after B has gone.
    QTest::newRow("a removal takes only the row of its ID")
        << QList<Step>{{TABLE_ADD_DEVICES, {a, b, c}}, {TABLE_REMOVE_DEVICES, {b}}}
        << QStringList{"A", "C"} << QList<int>{3, 2} << QList<CellIs>{};
    QTest::newRow("a removal of an unknown ID changes nothing")
        << QList<Step>{{TABLE_ADD_DEVICES, {a}}, {TABLE_REMOVE_DEVICES, {Camera("Z")}}}
        << QStringList{"A"} << QList<int>{1, 1} << QList<CellIs>{};
    QTest::newRow("clear reports 0")
        << QList<Step>{{TABLE_ADD_DEVICES, {a, b}}, {TABLE_REMOVE_ALL, {}}}
        << QStringList{} << QList<int>{2, 0} << QList<CellIs>{};
    // The record sets none of these fields, and a value that is not known must not read as "Close"
    // or as a height.
    QTest::newRow("unknown values leave switch and height cells empty")
        << QList<Step>{{TABLE_ADD_DEVICES, {a}}} << QStringList{"A"} << QList<int>{1}
        << QList<CellIs>{{0, BATCH_COLUMN_AUDIO, ""}, {0, BATCH_COLUMN_PTZ, ""}, {0, BATCH_COLUMN_MAXHEIGHT, ""}};
    // The cells were empty after the add, so this also shows that an update can fill in what was
    // unknown when the row was made.
    QTest::newRow("then 1, 0 and 1080 show Open, Close and the height")
        << QList<Step>{{TABLE_ADD_DEVICES, {a}},
                       {TABLE_UPDATE_DEVICES,
                        {Update("A", [](auto &d) { d.nAudioIn = 1; d.nPTZ = 0; d.nMaxHeight = 1080; })}}}
        << QStringList{"A"} << QList<int>{1, 1}
        << QList<CellIs>{{0, BATCH_COLUMN_AUDIO, "Open"}, {0, BATCH_COLUMN_PTZ, "Close"},
                         {0, BATCH_COLUMN_MAXHEIGHT, "1080"}};
    // The 5 leaves DHCP on "Open" and the 2 leaves human detection on "Close", so an odd value
    // neither switches a cell nor empties it.
    QTest::newRow("an update with a value other than 0 and 1 keeps the switch")
        << QList<Step>{{TABLE_ADD_DEVICES, {With(a, [](auto &d) { d.nDHCP = 1; d.nHumanDetect = 0; })}},
                       {TABLE_UPDATE_DEVICES, {Update("A", [](auto &d) { d.nDHCP = 5; d.nHumanDetect = 2; })}}}
        << QStringList{"A"} << QList<int>{1, 1}
        << QList<CellIs>{{0, BATCH_COLUMN_DHCP, "Open"}, {0, BATCH_COLUMN_HUMAN, "Close"}};
    // Here the 7 comes with the add, when there is no earlier text to keep, and reads as "Close".
    // In an update it would leave the cell as it was.
    QTest::newRow("a new row reads Close for any value but 1")
        << QList<Step>{{TABLE_ADD_DEVICES, {With(a, [](auto &d) { d.nIPAdaptive = 7; })}}}
        << QStringList{"A"} << QList<int>{1} << QList<CellIs>{{0, BATCH_COLUMN_IPADAPTIVE, "Close"}};
    // The update carries only the online time. Its empty status and P2P ID must not wipe the texts
    // in the row.
    QTest::newRow("texts change only when the update has one")
        << QList<Step>{{TABLE_ADD_DEVICES, {With(a, [](auto &d) { d.sStatus = "Reboot"; d.sP2PID = "p1"; })}},
                       {TABLE_UPDATE_DEVICES, {Update("A", [](auto &d) { d.sOnlineTime = "1 days 2:03:04"; })}}}
        << QStringList{"A"} << QList<int>{1, 1}
        << QList<CellIs>{{0, BATCH_COLUMN_STATUS, "Reboot"}, {0, BATCH_COLUMN_P2PID, "p1"},
                         {0, BATCH_COLUMN_ONLINE, "1 days 2:03:04"}};
    // Code 9 comes with device B, yet no row appears. The report still comes, so a sender that
    // counts reports stays in step.
    QTest::newRow("an unknown code changes nothing and still reports")
        << QList<Step>{{TABLE_ADD_DEVICES, {a}}, {9, {b}}} << QStringList{"A"} << QList<int>{1, 1} << QList<CellIs>{};
    // In the second command the unknown Z follows the good update of B and does no harm. The third
    // removes A twice: the second removal finds nothing, so the count goes from 2 to 1 and not to
    // 0.
    QTest::newRow("the devices of one command apply in order")
        << QList<Step>{{TABLE_ADD_DEVICES, {a, b}},
                       {TABLE_UPDATE_DEVICES, {Update("B", [](auto &d) { d.sName = "x"; }), Camera("Z")}},
                       {TABLE_REMOVE_DEVICES, {a, a}}}
        << QStringList{"B"} << QList<int>{2, 2, 1} << QList<CellIs>{{0, BATCH_COLUMN_NAME, "x"}};
}

void DeviceTableTest::commands() {
    QFETCH(QList<Step>, steps);
    QFETCH(QStringList, rows);
    QFETCH(QList<int>, counts);
    QFETCH(QList<CellIs>, cells);
    // All columns are shown, because the cells checked below may lie in ones that the default
    // setting hides.
    TableFixture fixture({{"TABLE_HEAD", AllColumnsShown()}});
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    for (const Step &step : steps)
        table.RecvCommand(Command(step.code, step.devices), 0);
    // The commands are carried out after RecvCommand has returned, so the rows may be looked at
    // only once there is a report for each step.
    QVERIFY(requests.waitCounts(steps.size()));
    QCOMPARE(requests.counts(), counts);
    QCOMPARE(RowIds(table), rows);
    for (const CellIs &cell : cells)
        QCOMPARE(CellText(table, cell.row, cell.column), cell.text);
}

void DeviceTableTest::commandsForAnotherTableAreIgnored() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    // Only the third command names this table's type. The first names type 0, and the second is a
    // message just created.
    table.SetTableType(1);
    TableRequests requests(&table);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A")}, 0), 0);
    table.RecvCommand(BATCHTABLEMANAGE(), 0);  // a new message names no table
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("B")}, 1), 0);
    QVERIFY(requests.waitCounts(1));
    // Reports of the two ignored commands would arrive here. The single count of 1 then shows that
    // they were dropped without even a report.
    QCoreApplication::processEvents();
    QCOMPARE(requests.counts(), QList<int>{1});
    QCOMPARE(RowIds(table), QStringList{"B"});
    QVERIFY(requests.requests().isEmpty());

    // A read-back follows the same rule: asked with type 0, this table fills in nothing although
    // it has a row.
    BATCHTABLEMANAGE readBack = Command(TABLE_GET_ALL, {}, 0);
    table.RecvGetCommand(readBack);
    QVERIFY(readBack.devices.isEmpty());
}

void DeviceTableTest::countReportsFollowTheirCommandsOnTheGuiThread() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    // Sent from another thread, as the store's event handlers do, without waiting.
    std::thread store([&] {
        table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A")}), 0);
        table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("B"), Camera("C")}), 0);
        table.RecvCommand(Command(TABLE_REMOVE_DEVICES, {Camera("A")}), 0);
        table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A")}), 0);
    });
    // Joining here blocks the GUI thread, which works only because flag 0 lets each call return
    // without waiting for the rows.
    store.join();
    QVERIFY(requests.waitCounts(4));
    // A makes 1, B and C make 3, the removal of A leaves 2 and its return makes 3 again. Each
    // report gives the count right after its own command, not the final one.
    QCOMPARE(requests.counts(), (QList<int>{1, 3, 2, 3}));
    QVERIFY(requests.allFromGuiThread());
    // A lost its old place with its row, so it comes back at the end.
    QCOMPARE(RowIds(table), (QStringList{"B", "C", "A"}));
}

namespace {

// Checks each frame the table paints against the last row count it reported: what the
// user sees (rows and the count label) must always be the state after whole commands.
class FrameWatch : public QObject {
public:
    // A QTableWidget paints its cells on the viewport, so the filter goes there and not on the
    // table. The watch has to be made before the first command, as its own count starts at 0 like
    // an empty table.
    explicit FrameWatch(QVexBatchTableWidget *table) : table_(table) {
        table->viewport()->installEventFilter(this);
        // SendCommand also carries the requests of the user's gestures, so only row counts are
        // taken. With the watch as context the connection ends when the watch does.
        QObject::connect(table, &QVexBatchTableWidget::SendCommand, this, [this](const BATCHTABLEMANAGE &report) {
            if (report.nCommand == TABLE_ROW_COUNT)
                reported_ = report.nValue;
        });
    }
    int frames = 0;
    QStringList mismatches;

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        // The filter runs before the viewport handles the event, so rowCount() is the number of
        // rows about to be painted.
        if (event->type() == QEvent::Paint) {
            ++frames;
            if (reported_ != table_->rowCount())
                mismatches << QString("%1 rows painted, %2 reported").arg(table_->rowCount()).arg(reported_);
        }
        // The paint event is passed on, otherwise the table would never be drawn.
        return false;
    }

private:
    QVexBatchTableWidget *table_;
    int reported_ = 0;
};

}  // namespace

// A site's worth of commands poured in from the store's thread, one device each, adds
// mixed with updates, repeated adds and removals: every row is there once, in order, with
// its last values; every count follows its command; no frame shows half a command.
void DeviceTableTest::burstKeepsEveryRowOnceAndEveryFrameWhole() {
    // The loop works out beside each command the rows, names and counts that must follow from it.
    // That is 865 commands: 600 adds, 60 repeated adds, 85 updates and 120 removals, which leave
    // 480 rows.
    TableFixture fixture({{"TABLE_HEAD", AllColumnsShown()}});
    QVexBatchTableWidget table;
    table.resize(900, 500);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table, kEventLimitMs));
    TableRequests requests(&table);
    FrameWatch watch(&table);

    QList<BATCHTABLEMANAGE> commands;
    QStringList rows;  // what the table must show after each command
    QList<int> counts;
    QMap<QString, QString> names;
    // Counting from 100000 gives all IDs the same length, from IPC100000 to IPC100599.
    const auto id = [](int i) { return QString("IPC%1").arg(100000 + i); };
    for (int i = 0; i < 600; ++i) {
        // Two hundred addresses go to each third number, so the last one stays within 1 to 200:
        // device 450 gets 10.0.2.51.
        tVBatchInformation device = Camera(id(i), QString("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1));
        device.sName = QString("camera %1").arg(i);
        commands << Command(TABLE_ADD_DEVICES, {device});
        rows << id(i);
        names[id(i)] = device.sName;
        counts << rows.size();
        // This meets a row that still exists: i = 9 adds IPC100005 again, and the removals below
        // take only numbers that leave 2 when divided by 5. The count therefore stays the same.
        if (i % 10 == 9) {  // a repeated add updates its row
            tVBatchInformation again = Camera(id(i - 4));
            again.sName = QString("again %1").arg(i);
            commands << Command(TABLE_ADD_DEVICES, {again});
            names[again.sDeviceID] = again.sName;
            counts << rows.size();
        }
        // The row before the newest gets a new name. At i = 13 that is IPC100012, which the next
        // round removes, so an update and a removal of one row can wait close together.
        if (i % 7 == 6) {  // an update
            tVBatchInformation update;
            update.sDeviceID = id(i - 1);
            update.sName = QString("renamed %1").arg(i);
            commands << Command(TABLE_UPDATE_DEVICES, {update});
            if (rows.contains(update.sDeviceID))
                names[update.sDeviceID] = update.sName;
            counts << rows.size();
        }
        // At i = 4 this removes IPC100002, with two newer rows behind it. Rows thus go from the
        // middle of the table, and the ones after them move up.
        if (i % 5 == 4) {  // a removal of a row a few adds back
            commands << Command(TABLE_REMOVE_DEVICES, {Camera(id(i - 2))});
            rows.removeAll(id(i - 2));
            counts << rows.size();
        }
    }
    // The commands come from a second thread while this one handles events in waitCounts(), so
    // frames can be painted in between. The list is complete before the thread starts and is only
    // read from then on.
    std::thread store([&] {
        for (const BATCHTABLEMANAGE &command : commands)
            table.RecvCommand(command, 0);
    });
    QVERIFY(requests.waitCounts(counts.size()));
    store.join();
    QCoreApplication::processEvents();
    // repaint() draws at once, so at least one frame is checked with the final rows.
    table.viewport()->repaint();

    QCOMPARE(requests.counts(), counts);
    QCOMPARE(RowIds(table), rows);
    for (int row = 0; row < table.rowCount(); ++row)
        QCOMPARE(CellText(table, row, BATCH_COLUMN_NAME), names.value(rows.at(row)));
    QVERIFY2(watch.mismatches.isEmpty(), qPrintable(watch.mismatches.join("; ")));
    // Without a single frame the empty list of mismatches would prove nothing.
    QVERIFY(watch.frames > 0);
}

// The worker stops inside a command of two adds, after handing over the first, until the
// GUI thread has taken its events: meanwhile the GUI thread (which would paint there) must
// see the rows and count of before the command, never the first row without its count.
void DeviceTableTest::guiThreadNeverSeesHalfACommand() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    int reported = 0;
    // Keeps the last reported count on the GUI thread, where it is compared with the rows the
    // table has at that moment.
    connect(&table, &QVexBatchTableWidget::SendCommand, &table, [&](const BATCHTABLEMANAGE &report) {
        if (report.nCommand == TABLE_ROW_COUNT)
            reported = report.nValue;
    });
    // The lock and the condition variable join the two threads: the GUI thread writes what it saw
    // and sets the flag, and the worker sleeps until it is set.
    std::mutex lock;
    std::condition_variable looked;
    bool guiLooked = false;
    QString seen;
    // The direct connection makes the function run on the thread that sends the signal, between
    // the first and the second add. That must not be the GUI thread, since the function waits for
    // a call that only the GUI thread can run.
    connect(
        &table, &QVexBatchTableWidget::SendAddDevice, &table,
        [&](const tVBatchInformation &device) {
            // The signal for A passes untouched. When the one for B comes, A has already been
            // handed over, which is just the half-done state to look at.
            if (device.sDeviceID != "B")
                return;
            // Queued behind whatever the first add put on the GUI thread's queue.
            QMetaObject::invokeMethod(
                &table,
                [&] {
                    std::lock_guard<std::mutex> hold(lock);
                    // Written under the lock and read by the test only after the command has
                    // reported, when the worker has long moved on.
                    seen = QString("%1 rows, %2 reported").arg(table.rowCount()).arg(reported);
                    guiLooked = true;
                    looked.notify_all();
                },
                Qt::QueuedConnection);
            std::unique_lock<std::mutex> hold(lock);
            // The condition is tested before each sleep, so a look that was finished before the
            // wait began is not missed, nor does a chance wake-up end it.
            looked.wait(hold, [&] { return guiLooked; });
        },
        Qt::DirectConnection);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A"), Camera("B")}), 0);
    QVERIFY(requests.waitCounts(1));
    // A has been handed over by then, but neither its row nor a count may show yet.
    QCOMPARE(seen, QString("0 rows, 0 reported"));
    // One report for the whole command: 2, with no 1 before it.
    QCOMPARE(requests.counts(), QList<int>{2});
    QCOMPARE(RowIds(table), (QStringList{"A", "B"}));
}

// A short form of Step for tests that need only an ID and a name. An empty ID makes a command
// without devices, as TABLE_REMOVE_ALL needs.
struct PendingStep {
    int code;
    QString id;
    QString name;  // "" none
};
Q_DECLARE_METATYPE(QList<PendingStep>)

void DeviceTableTest::stepsPendingInOneBatchApplyInOrder_data() {
    QTest::addColumn<QList<PendingStep>>("steps");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("shownNames");
    QTest::addColumn<QList<int>>("counts");
    // If the steps were merged by ID into one last state, the counts 1, 1 and 0 would be lost:
    // each step needs its own.
    QTest::newRow("an added row updated, then removed")
        << QList<PendingStep>{{TABLE_ADD_DEVICES, "A", "a"}, {TABLE_UPDATE_DEVICES, "A", "a2"},
                              {TABLE_REMOVE_DEVICES, "A", ""}}
        << QStringList{} << QStringList{} << QList<int>{1, 1, 0};
    // A goes behind B and must show "a3". The "a" of its first add must not come back from the
    // waiting batch.
    QTest::newRow("removed and added again comes last with its new values")
        << QList<PendingStep>{{TABLE_ADD_DEVICES, "A", "a"}, {TABLE_ADD_DEVICES, "B", "b"},
                              {TABLE_REMOVE_DEVICES, "A", ""}, {TABLE_ADD_DEVICES, "A", "a3"}}
        << QStringList{"B", "A"} << QStringList{"b", "a3"} << QList<int>{1, 2, 1, 2};
    // The update finds no row and is dropped, not kept for the add after it: the counts are 0 and
    // 1 and the name is "a".
    QTest::newRow("an update before its add changes nothing")
        << QList<PendingStep>{{TABLE_UPDATE_DEVICES, "A", "early"}, {TABLE_ADD_DEVICES, "A", "a"}}
        << QStringList{"A"} << QStringList{"a"} << QList<int>{0, 1};
    // The third add has no name, so the row keeps "a2" from the second.
    QTest::newRow("a repeated add is one row")
        << QList<PendingStep>{{TABLE_ADD_DEVICES, "A", "a"}, {TABLE_ADD_DEVICES, "A", "a2"},
                              {TABLE_ADD_DEVICES, "A", ""}}
        << QStringList{"A"} << QStringList{"a2"} << QList<int>{1, 1, 1};
    // After the clear only B is added. The last update names A, which no longer exists, so it must
    // not bring the row back.
    QTest::newRow("cleared in the middle")
        << QList<PendingStep>{{TABLE_ADD_DEVICES, "A", "a"}, {TABLE_REMOVE_ALL, "", ""},
                              {TABLE_ADD_DEVICES, "B", "b"}, {TABLE_UPDATE_DEVICES, "A", "a2"}}
        << QStringList{"B"} << QStringList{"b"} << QList<int>{1, 0, 1, 1};
}

// Commands handed over while the GUI thread takes no events wait for it together (as one
// batch, or a few): each still runs on the rows the ones before it left.
void DeviceTableTest::stepsPendingInOneBatchApplyInOrder() {
    QFETCH(QList<PendingStep>, steps);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, shownNames);
    QFETCH(QList<int>, counts);
    TableFixture fixture({{"TABLE_HEAD", AllColumnsShown()}});
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    // The GUI thread takes no event until every command has been sent.
    std::thread store([&] {
        for (const PendingStep &step : steps) {
            tVBatchInformation device;
            device.sDeviceID = step.id;
            device.sName = step.name;
            table.RecvCommand(Command(step.code, step.id.isEmpty() ? QList<tVBatchInformation>{}
                                                                   : QList<tVBatchInformation>{device}),
                              0);
        }
    });
    // This thread handles no events while it waits here, which is what makes the commands pile up.
    // They are taken in only by the wait that follows.
    store.join();
    QVERIFY(requests.waitCounts(steps.size()));
    QCOMPARE(requests.counts(), counts);
    QCOMPARE(RowIds(table), rows);
    // The names are read in row order, so a value that landed in the wrong row is caught as well.
    QStringList names;
    for (int row = 0; row < table.rowCount(); ++row)
        names << CellText(table, row, BATCH_COLUMN_NAME);
    QCOMPARE(names, shownNames);
}

void DeviceTableTest::waitingCommandReturnsOnceItsRowsAreIn() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    // Both values are atomic because the calling thread sets the first while the GUI thread polls
    // it.
    std::atomic<bool> returned{false};
    // The -1 means not read yet, which differs from an empty table's 0.
    std::atomic<int> rowsSeen{-1};
    std::thread caller([&] {
        // Flag 1 makes the call wait for its rows. It has to come from another thread, since the
        // GUI thread must be free to put them in.
        table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A"), Camera("B")}), 1);
        returned = true;
    });
    // The GUI thread takes the hand-overs; the row count is read on it when the call is
    // back, before anything else could change the rows.
    QVERIFY(QTest::qWaitFor([&] {
        // The count is taken on the first pass that finds the call finished, and only then. Had
        // the call returned too early, fewer than two rows would be seen here.
        if (returned && rowsSeen < 0)
            rowsSeen = table.rowCount();
        return returned.load();
    }, kEventLimitMs));
    caller.join();
    QCOMPARE(rowsSeen.load(), 2);
}

void DeviceTableTest::waitingCommandOnTheGuiThreadIsRefused() {
    LogCatcher log("vex_device_table_test");
    QVERIFY(log.ok());
    TableFixture fixture;
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    // It would wait for the worker, which waits for this very thread.
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A")}), 1);
    // A flag other than 0 and 1 is refused too, and the log names its value.
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A")}), 2);
    QVERIFY(log.wait_contains("RecvCommand error syncFlag = 2"));
    // An ordinary command afterwards shows that the refusals left the table working. Only B may
    // appear, as neither command for A was taken.
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("B")}), 0);
    QVERIFY(requests.waitCounts(1));
    QCOMPARE(RowIds(table), QStringList{"B"});
}

// The header's box ends checked when no row is left unchecked. With no rows at all that holds too,
// so the empty table ends with it checked.
void DeviceTableTest::invertChecks_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("checkedBefore");
    QTest::addColumn<QList<int>>("checkedAfter");
    QTest::addColumn<bool>("headerAfter");
    QTest::newRow("one of three") << 3 << QList<int>{1} << QList<int>{0, 2} << false;
    QTest::newRow("none of three") << 3 << QList<int>{} << QList<int>{0, 1, 2} << true;
    QTest::newRow("all of two") << 2 << QList<int>{0, 1} << QList<int>{} << false;
    QTest::newRow("an empty table") << 0 << QList<int>{} << QList<int>{} << true;
}

void DeviceTableTest::invertChecks() {
    QFETCH(int, rows);
    QFETCH(QList<int>, checkedBefore);
    QFETCH(QList<int>, checkedAfter);
    QFETCH(bool, headerAfter);
    TableFixture fixture;
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    QList<tVBatchInformation> devices;
    for (int i = 0; i < rows; ++i)
        devices << Camera(QString("D%1").arg(i));
    table.RecvCommand(Command(TABLE_ADD_DEVICES, devices), 0);
    QVERIFY(requests.waitCounts(1));
    for (int row : checkedBefore)
        SetRowChecked(table, row, true);
    // Set only so that the last check can show the command taking the current cell away.
    table.setCurrentCell(0, 1);

    table.RecvCommand(Command(TABLE_INVERT_CHECKS), 0);
    // Inverting adds and removes no row but still reports a count, so this is the second report.
    QVERIFY(requests.waitCounts(2));
    QList<int> checked;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (RowChecked(table, row))
            checked << row;
    }
    QCOMPARE(checked, checkedAfter);
    QCOMPARE(table.HeaderView()->CheckedAll(), headerAfter);
    QCOMPARE(table.currentItem(), nullptr);
}

void DeviceTableTest::newRowsComeCheckedWhileTheHeaderBoxIs() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    // The box is set before the device is sent, because a new row takes its check mark from it
    // when it is made.
    table.HeaderView()->SetHeadCheckState(true);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A")}), 0);
    QVERIFY(requests.waitCounts(1));
    QVERIFY(RowChecked(table, 0));
    table.HeaderView()->SetHeadCheckState(false);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("B")}), 0);
    QVERIFY(requests.waitCounts(2));
    // The first row was made while the box was on. Now that it is off, a new row has to come
    // unchecked.
    QVERIFY(!RowChecked(table, 1));
}

void DeviceTableTest::headerBoxChecksEveryRowAndFollowsSingleRows() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    table.resize(1200, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table, kEventLimitMs));
    TableRequests requests(&table);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A"), Camera("B"), Camera("C")}), 0);
    QVERIFY(requests.waitCounts(1));
    QHeaderView *header = table.horizontalHeader();
    // The box is drawn by the header and is no widget of its own, so the click goes to a point 20
    // pixels into the first section, at half height.
    const QPoint box(header->sectionViewportPosition(0) + 20, header->height() / 2);

    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QVERIFY(table.HeaderView()->CheckedAll());
    QVERIFY(RowChecked(table, 0) && RowChecked(table, 1) && RowChecked(table, 2));

    // One row unchecked by the user: the header box follows.
    QCheckBox *second = table.cellWidget(1, 0)->findChild<QCheckBox *>("Checked");
    // A real click on the row's own check box is used, so the header learns of it as it does from
    // the user.
    QTest::mouseClick(second, Qt::LeftButton);
    QVERIFY(!second->isChecked());
    QVERIFY(!table.HeaderView()->CheckedAll());
    // With this row checked again all three are, so the header's box must come back without being
    // clicked.
    QTest::mouseClick(second, Qt::LeftButton);
    QVERIFY(table.HeaderView()->CheckedAll());

    // The box is checked at this point, so the click clears it and every row with it.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    QVERIFY(!table.HeaderView()->CheckedAll());
    QVERIFY(!RowChecked(table, 0) && !RowChecked(table, 1) && !RowChecked(table, 2));
}

void DeviceTableTest::headerStyleRebuildsColumnsAndOnlyTheCameraTableSavesIt() {
    TableFixture fixture;
    QVexBatchTableWidget cameras;
    QVexBatchTableWidget nvrs;
    nvrs.SetTableType(1);
    TableRequests cameraRequests(&cameras);
    TableRequests nvrRequests(&nvrs);
    nvrs.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("N")}, 1), 0);
    QVERIFY(nvrRequests.waitCounts(1));

    BATCHTABLEMANAGE style = Command(TABLE_SET_HEADER_STYLE, {}, 1);
    // Every column is switched on except Status, so one column fewer than the full number must
    // result.
    for (int id = 0; id < BATCH_COLUMN_COUNT; ++id)
        style.headerStyle.insert(static_cast<eBatchTableType>(id), id == BATCH_COLUMN_STATUS ? 0 : 1);
    // Reads what is stored in the fixture's settings file, not what a table holds. A missing entry
    // would read as 0, so the check for 1 below also shows that the entry exists before the camera
    // table changes it.
    const auto storedStatus = [&] {
        QSettings ini(fixture.iniPath(), QSettings::IniFormat);
        return ini.value("VSearchTool/TABLE_HEAD").toMap().value("Status").toInt();
    };

    nvrs.RecvCommand(style, 0);
    QVERIFY(nvrRequests.waitCounts(2));
    QCOMPARE(nvrRequests.counts().last(), 0);  // the rows went with the old columns
    QCOMPARE(nvrs.ColumnIndex(BATCH_COLUMN_STATUS), -1);
    QCOMPARE(nvrs.columnCount(), BATCH_COLUMN_COUNT - 1);
    // The NVR table has rebuilt its own columns, but the stored setting still shows Status.
    QCOMPARE(storedStatus(), 1);

    // The same style is now sent under the camera table's type, as each table takes only commands
    // of its own.
    style.nTableType = 0;
    cameras.RecvCommand(style, 0);
    QVERIFY(cameraRequests.waitCounts(1));
    QCOMPARE(cameras.ColumnIndex(BATCH_COLUMN_STATUS), -1);
    // P2P comes after Status, so it moves one place to the left when that column is gone.
    QCOMPARE(cameras.ColumnIndex(BATCH_COLUMN_P2P), BATCH_COLUMN_P2P - 1);
    QCOMPARE(storedStatus(), 0);
    QCOMPARE(cameras.HeaderView()->GetLabels().size(), BATCH_COLUMN_COUNT - 1);
}

void DeviceTableTest::sliderScrollsTheColumnsAfterTheFrozenOnes() {
    TableFixture fixture;  // the default setting shows 16 columns
    QVexBatchTableWidget table;
    QScrollBar slider(Qt::Horizontal);
    QCOMPARE(table.columnCount(), 16);
    table.SetScrollSlider(&slider);
    // The slider counts columns to skip, not pixels: 0 shows them all, and with 16 columns the
    // last step is 11.
    QCOMPARE(slider.minimum(), 0);
    QCOMPARE(slider.maximum(), 11);
    // The slider takes the place of the table's own scroll bar, which would move the frozen
    // columns too.
    QCOMPARE(table.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    slider.setValue(3);
    QList<int> hidden;
    for (int column = 0; column < table.columnCount(); ++column) {
        if (table.isColumnHidden(column))
            hidden << column;
    }
    // Columns 0 to 2 are frozen. The value 3 hides the next three, which brings column 6 up beside
    // them.
    QCOMPARE(hidden, (QList<int>{3, 4, 5}));
    slider.setValue(0);
    QVERIFY(!table.isColumnHidden(3));

    // After a rebuild with fewer columns the range follows.
    QMap<eBatchTableType, int> fewer;
    for (int id = 0; id <= BATCH_COLUMN_STATUS; ++id)
        fewer.insert(static_cast<eBatchTableType>(id), 1);
    // Called directly and not as a command, so the columns are rebuilt by the time the range is
    // checked.
    table.RecvSetHeaderStyle(fewer);
    QCOMPARE(slider.maximum(), 2);
}

void DeviceTableTest::ipColumnSortsByAddressAndRowWidgetsFollow() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    table.resize(1200, 300);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table, kEventLimitMs));
    TableRequests requests(&table);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("ten", "192.168.1.10"), Camera("nine", "192.168.1.9"),
                                                  Camera("far", "10.0.0.200"), Camera("odd", "unknown")}),
                      0);
    QVERIFY(requests.waitCounts(1));
    // The mark serves as a label on the row, to see whether the cell widgets move along when the
    // rows are sorted.
    SetRowChecked(table, 0, true);  // the row of "ten"

    QHeaderView *header = table.horizontalHeader();
    const int ip = table.ColumnIndex(BATCH_COLUMN_IP);
    const QPoint onIp(header->sectionViewportPosition(ip) + header->sectionSize(ip) / 2, header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, onIp);
    QCOMPARE(table.HeaderView()->SortStatus(), int(SORT_ORDER_ASCENDING));
    // The order goes by number, 9 before 10, with the text that is no address after all of them.
    QCOMPARE(RowIds(table), (QStringList{"far", "nine", "ten", "odd"}));
    QVERIFY(RowChecked(table, 2));  // the check box moved with its row
    QVERIFY(!RowChecked(table, 0));

    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, onIp);
    // The second click reverses the whole order, so "odd" now comes first and the checked "ten"
    // moves from row 2 to row 1.
    QCOMPARE(RowIds(table), (QStringList{"odd", "ten", "nine", "far"}));
    QVERIFY(RowChecked(table, 1));
}

// Each data row leaves out columns that normally stand at the front, which moves the ID and name
// columns. Code that counted on fixed positions would look for the ID in the wrong cell.
void DeviceTableTest::rowsAreFoundWithoutTheLeadingColumns_data() {
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("no IP") << QStringList{"IP"};
    QTest::newRow("no Preview") << QStringList{"Preview"};
    QTest::newRow("no check box") << QStringList{""};
    QTest::newRow("none of the three") << QStringList{"", "IP", "Preview"};
}

void DeviceTableTest::rowsAreFoundWithoutTheLeadingColumns() {
    QFETCH(QStringList, hidden);
    TableFixture fixture({{"TABLE_HEAD", AllColumnsShown(hidden)}});
    // The stored name differs from the "door" the row gets below, so the read-back at the end
    // shows which of the two it was taken from.
    fixture.Store(With(Camera("A"), [](auto &d) { d.sName = "stored"; }));
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A"), Camera("B")}), 0);
    // If the row of A were not found, this add would make a third row and the count would not stay
    // at 2.
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A")}), 0);
    table.RecvCommand(Command(TABLE_UPDATE_DEVICES, {Update("A", [](auto &d) { d.sName = "door"; })}), 0);
    table.RecvCommand(Command(TABLE_REMOVE_DEVICES, {Camera("B")}), 0);
    QVERIFY(requests.waitCounts(4));
    QCOMPARE(requests.counts(), (QList<int>{2, 2, 2, 1}));
    QCOMPARE(RowIds(table), QStringList{"A"});
    QCOMPARE(CellText(table, 0, BATCH_COLUMN_NAME), QString("door"));

    // The current cell is in the name column, so the table has to find the ID from the row and not
    // from the cell itself.
    table.setCurrentCell(0, table.ColumnIndex(BATCH_COLUMN_NAME));
    BATCHTABLEMANAGE current = Command(TABLE_GET_CURRENT);
    table.RecvGetCommand(current);
    QCOMPARE(current.devices.size(), 1);
    QCOMPARE(current.devices.first().sName, QString("stored"));
}

// A row inserted above others (the table's own insertRow; no command does it) moves them
// down: a command afterwards finds them where they went.
void DeviceTableTest::rowsMovedDownByAnInsertAreFoundWhereTheyWent() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A"), Camera("B"), Camera("C")}), 0);
    // A look-up, so the rows are known by ID before the insert however the adds left them.
    table.RecvCommand(Command(TABLE_UPDATE_DEVICES, {Update("A", [](auto &d) { d.sName = "door"; })}), 0);
    QVERIFY(requests.waitCounts(2));
    table.insertRow(1);
    table.RecvCommand(Command(TABLE_REMOVE_DEVICES, {Camera("B")}), 0);
    QVERIFY(requests.waitCounts(3));
    QCOMPARE(RowIds(table), (QStringList{"A", "<none>", "C"}));
}

namespace {

// An ID cell that counts the reads of its text.
class CountedIdCell : public QTableWidgetItem {
public:
    CountedIdCell(const QString &id, int *reads) : QTableWidgetItem(id), reads_(reads) {}
    // QTableWidgetItem::text() gets its text through this virtual function with the display role,
    // so reads made that way are counted here.
    QVariant data(int role) const override {
        if (role == Qt::DisplayRole)
            ++*reads_;
        return QTableWidgetItem::data(role);
    }

private:
    // Points at the test's counter, which all the cells share and which must outlive them.
    int *reads_;
};

}  // namespace

// Listing adds rows one at a time, each looked up by its ID first. A new row must not make
// the next look-up read every row's ID again: that made listing 1,000 cameras quadratic.
void DeviceTableTest::newRowsLeaveTheOtherRowsIdsUnread() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A"), Camera("B"), Camera("C")}), 0);
    QVERIFY(requests.waitCounts(1));
    // The IDs are taken before the counting cells go in, as RowIds reads them itself. The table is
    // never shown, so painting adds no reads either.
    const QStringList ids = RowIds(table);
    const int idColumn = table.ColumnIndex(BATCH_COLUMN_ID);
    int reads = 0;
    for (int row = 0; row < ids.size(); ++row)
        table.setItem(row, idColumn, new CountedIdCell(ids.at(row), &reads));
    // The ID cells changed: the next look-up reads each of them once.
    table.RecvCommand(Command(TABLE_UPDATE_DEVICES, {Update("A", [](auto &d) { d.sName = "door"; })}), 0);
    QVERIFY(requests.waitCounts(2));
    QCOMPARE(reads, ids.size());

    // Starting again from 0 leaves only the reads that the three adds cause.
    reads = 0;
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("D"), Camera("E"), Camera("F")}), 0);
    QVERIFY(requests.waitCounts(3));
    // Checked before RowIds runs on the next line, since that reads the counted cells. The cells
    // of D, E and F are ordinary ones and do not count.
    QCOMPARE(reads, 0);
    QCOMPARE(RowIds(table), (QStringList{"A", "B", "C", "D", "E", "F"}));
}

void DeviceTableTest::readBacksReturnTheStoredRecords() {
    TableFixture fixture;
    for (const char *id : {"A", "B", "C"})
        fixture.Store(With(Camera(id), [](auto &d) { d.sName = "as found"; }));
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A"), Camera("B"), Camera("C")}), 0);
    QVERIFY(requests.waitCounts(1));

    // The store moves on after the rows were made: A is renamed, B leaves.
    fixture.Store(With(Camera("A"), [](auto &d) { d.sName = "renamed"; d.sKernel = "k9"; }));
    // The row of B stays in the table, so the read-backs below have to cope with an ID the store
    // no longer knows.
    fixture.Forget("B");

    // RecvGetCommand fills in the message it is given before it returns, so the result can be read
    // at once. Each device becomes "ID:name", which shows both which record came back and how
    // recent it is.
    const auto readBack = [&](int code) {
        BATCHTABLEMANAGE command = Command(code);
        table.RecvGetCommand(command);
        QStringList seen;
        for (const tVBatchInformation &device : command.devices)
            seen << device.sDeviceID + ":" + device.sName;
        return seen;
    };
    QCOMPARE(readBack(TABLE_GET_CHECKED), QStringList{});
    SetRowChecked(table, 0, true);
    SetRowChecked(table, 1, true);
    // Rows A and B are both checked, but B has left the store and is passed over. A comes back
    // with its new name, which no command has written into the table.
    QCOMPARE(readBack(TABLE_GET_CHECKED), QStringList{"A:renamed"});
    QCOMPARE(readBack(TABLE_GET_ALL), (QStringList{"A:renamed", "C:as found"}));
    QCOMPARE(readBack(TABLE_GET_CURRENT), QStringList{});
    table.setCurrentCell(1, 1);
    // The current row is that of B, so there is a row but no record for it.
    QCOMPARE(readBack(TABLE_GET_CURRENT), QStringList{});
    table.setCurrentCell(0, 1);
    QCOMPARE(readBack(TABLE_GET_CURRENT), QStringList{"A:renamed"});
    // A code that asks for nothing leaves the message without devices.
    QCOMPARE(readBack(TABLE_REMOVE_ALL), QStringList{});  // not a read-back
}

void DeviceTableTest::chineseTableFindsItsRowsByTranslatedColumns() {
    TableFixture fixture;
    // The translation has to be in place before the table is made, as the header's labels are
    // checked right after that.
    QVERIFY(fixture.InstallTranslation("zh"));
    QVexBatchTableWidget table;
    TableRequests requests(&table);
    QVERIFY(table.HeaderView()->GetLabels().contains(QString::fromUtf8("预览")));
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {With(Camera("A"), [](auto &d) { d.nDHCP = 1; })}), 0);
    table.RecvCommand(Command(TABLE_UPDATE_DEVICES, {Update("A", [](auto &d) { d.sName = "door"; })}), 0);
    // This add must find the row made by the first command, although the column labels are no
    // longer the English ones. Otherwise there would be two rows.
    table.RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("A")}), 0);
    QVERIFY(requests.waitCounts(3));
    QCOMPARE(RowIds(table), QStringList{"A"});
    QCOMPARE(CellText(table, 0, BATCH_COLUMN_NAME), QString("door"));
    // The cell's value is translated as well: this is what an English table shows as "Open".
    QCOMPARE(CellText(table, 0, BATCH_COLUMN_DHCP), QString::fromUtf8("开启"));
}

// Pixels of image inside rect (in the table's coordinates) close to colour.
int CountNear(const QImage &image, const QRect &rect, const QColor &colour, int tolerance = 40) {
    // Each of the three channels may differ by the tolerance: with 10, a red of 54 matches from 44
    // to 64. Both edges of the rectangle are included, as QRect's right() and bottom() still lie
    // inside it, and the whole of it must lie within the image.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (qAbs(pixel.red() - colour.red()) <= tolerance && qAbs(pixel.green() - colour.green()) <= tolerance &&
                qAbs(pixel.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

void DeviceTableTest::cameraTableLook() {
    TableFixture fixture;
    QVexBatchTableWidget table;
    table.resize(1500, 260);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table, kEventLimitMs));
    TableRequests requests(&table);
    QList<tVBatchInformation> devices;
    const char *const names[] = {"Front door", "Car park", "Lobby", "Warehouse", "Back gate"};
    for (int i = 0; i < 5; ++i) {
        tVBatchInformation device = Camera(QString("IPC%1").arg(1001 + i), QString("192.168.1.%1").arg(12 - 2 * i));
        device.sMAC = QString("00:12:41:5A:3C:%1").arg(10 + i);
        device.sPlatform = "V7.1.12.2403";
        device.sName = names[i];
        device.nHumanDetect = i % 2;
        device.nIPAdaptive = 1;
        device.nDHCP = 0;
        // Only the first device has a P2P ID, so the picture has both filled and empty cells in
        // that column.
        device.sP2PID = i == 0 ? "Device Online(VXA0012345)" : "";
        devices << device;
    }
    table.RecvCommand(Command(TABLE_ADD_DEVICES, devices), 0);
    QVERIFY(requests.waitCounts(1));
    SetRowChecked(table, 4, true);  // 192.168.1.4, first once sorted
    QHeaderView *header = table.horizontalHeader();
    const int ip = table.ColumnIndex(BATCH_COLUMN_IP);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(ip) + 20, header->height() / 2));
    // This shows that the click has sorted the table. The pixel checks below count on the new row
    // numbers.
    QCOMPARE(CellText(table, 0, BATCH_COLUMN_IP), QString("192.168.1.4"));
    // Row 2 becomes the selected one. It is the middle of five, so it is the same device before
    // and after sorting.
    table.setCurrentCell(2, table.ColumnIndex(BATCH_COLUMN_ID));

    const QImage shot = SaveScreenshot(&table, "tables", "camera_table");
    // The picture is of the whole table, while positions in the header and the viewport start at
    // their own corners, so each point is moved into the table's coordinates first.
    const auto inTable = [&](QWidget *w, const QPoint &p) { return w->mapTo(&table, p); };
    const auto cellRect = [&](int row, eBatchTableType id) {
        const QRect cell = table.visualRect(table.model()->index(row, table.ColumnIndex(id)));
        return QRect(inTable(table.viewport(), cell.topLeft()), cell.size());
    };
    // Header: grey right and bottom borders.
    const QPoint border = inTable(header, QPoint(header->sectionViewportPosition(3) + header->sectionSize(3) - 1, 5));
    VS_VERIFY_PIXEL(shot, border.x(), border.y(), 190, 190, 190);
    const QPoint bottom = inTable(header, QPoint(header->sectionViewportPosition(3) + 10, header->height() - 1));
    VS_VERIFY_PIXEL(shot, bottom.x(), bottom.y(), 190, 190, 190);
    // The sort arrow of the IP column and the unchecked check-all box.
    const int ipRight = header->sectionViewportPosition(ip) + header->sectionSize(ip);
    // The arrow is looked for in the last 20 pixels of the section, by its colour. Asking for more
    // than 20 matching pixels leaves room for small differences in drawing.
    QVERIFY(CountNear(shot, QRect(inTable(header, QPoint(ipRight - 20, 12)), QSize(20, 16)), QColor(88, 102, 126), 10) > 20);
    QVERIFY(CountNear(shot, QRect(inTable(header, QPoint(10, 7)), QSize(20, 20)), QColor(190, 190, 190), 10) > 20);
    // The selected row: green ground, white text; another row: white ground, dark text.
    const QRect selectedStatus = cellRect(2, BATCH_COLUMN_STATUS);
    VS_VERIFY_PIXEL(shot, selectedStatus.center().x(), selectedStatus.center().y(), 54, 171, 76);
    // The rectangle is drawn in by two pixels on each side, so that the cell's borders are not
    // counted as text.
    QVERIFY(CountNear(shot, cellRect(2, BATCH_COLUMN_ID).adjusted(2, 2, -2, -2), Qt::white, 30) > 15);
    const QRect plain = cellRect(1, BATCH_COLUMN_STATUS);
    VS_VERIFY_PIXEL(shot, plain.center().x(), plain.center().y(), 255, 255, 255);
    QVERIFY(CountNear(shot, cellRect(1, BATCH_COLUMN_ID).adjusted(2, 2, -2, -2), Qt::black, 80) > 15);
    // Icon cells: the checked box of row 0, the unchecked box of row 1, the Preview and P2P buttons.
    const QRect checked = cellRect(0, BATCH_COLUMN_CHECK);
    // Six pixels up and left of the middle lies the box's green ground, clear of the tick. The
    // unchecked box is tested at its middle, which must be white.
    VS_VERIFY_PIXEL(shot, checked.center().x() - 6, checked.center().y() - 6, 54, 171, 76);
    const QRect unchecked = cellRect(1, BATCH_COLUMN_CHECK);
    VS_VERIFY_PIXEL(shot, unchecked.center().x(), unchecked.center().y(), 255, 255, 255);
    // The buttons are checked by the amount of green in their cells and not by single pixels, so a
    // small shift of an icon does not matter.
    QVERIFY(CountNear(shot, cellRect(1, BATCH_COLUMN_PREVIEW), QColor(54, 171, 76), 10) > 200);
    QVERIFY(CountNear(shot, cellRect(1, BATCH_COLUMN_P2P), QColor(54, 171, 76), 10) > 80);
}

QTEST_MAIN(DeviceTableTest)
#include "device_table_test.moc"
