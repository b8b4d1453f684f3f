// The log table: newest line on top, at most 201 lines, the clear command, the time
// format, and its look.
#include <QRegularExpression>
#include <QtTest>

#include "event_limit.h"
#include "layout_check.h"
#include "log_catcher.h"
#include "qvexlogtablewidget.h"
#include "screenshots.h"
#include "table_fixture.h"

using namespace vs::test;

namespace {

// The default time is evaluated at each call, so a line made without a time carries the moment it
// was made.
tVLogInformation Line(const QString &text, const QDateTime &time = QDateTime::currentDateTime()) {
    tVLogInformation entry;
    entry.text = text;
    entry.time = time;
    return entry;
}

// Code 0 adds the given lines and 1 clears the table, which needs no lines. The tests send 7 as a
// code the table does not know.
tLogTableManage LogCommand(int code, const QList<tVLogInformation> &logs = {}) {
    tLogTableManage command;
    command.nCommand = code;
    command.logs = logs;
    return command;
}

// Reads column 1, the text, from the top row down, so the newest line comes first.
QStringList Texts(const QVexLogTableWidget &table) {
    QStringList texts;
    for (int row = 0; row < table.rowCount(); ++row)
        texts << table.item(row, 1)->text();
    return texts;
}

// Every command sent before has been carried out once a marker line sent after it shows.
bool Settle(QVexLogTableWidget &table) {
    // Static, so no two calls share a marker text, even across tests; an earlier marker can't end
    // the wait too soon.
    static int markers = 0;
    const QString marker = QString("marker %1").arg(++markers);
    table.RecvCommand(LogCommand(0, {Line(marker)}), 0);
    // Relies on commands being carried out in the order they were sent. The row count is tested
    // first because item(0, 1) is null in an empty table. The marker stays in row 0, so callers
    // skip it with mid(1) or count one row more.
    return QTest::qWaitFor([&] { return table.rowCount() > 0 && table.item(0, 1)->text() == marker; }, kEventLimitMs);
}

}  // namespace

class LogTableTest : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test and each data row, so every table is built on a fresh fixture. The
    // tables are locals of the test functions and are gone before cleanup() drops the fixture.
    void init() { fixture_ = std::make_unique<TableFixture>(); }
    void cleanup() { fixture_.reset(); }

    void keepsTheNewest201Lines();
    void entriesOfOneCommandStackNewestOnTop();
    void clearRemovesEveryLine();
    void unknownCodeIsLoggedAndChangesNothing();
    void lineShowsItsTimeAndText_data();
    void lineShowsItsTimeAndText();
    void columnsAndLook();
    void timeColumnHoldsAWholeTime_data();
    void timeColumnHoldsAWholeTime();

private:
    std::unique_ptr<TableFixture> fixture_;
};

void LogTableTest::keepsTheNewest201Lines() {
    QVexLogTableWidget table;
    QList<tVLogInformation> lines;
    for (int i = 1; i <= 202; ++i)
        lines << Line(QString("entry %1").arg(i));
    // Sends "entry 1" to "entry 201", which fills the table to its limit without pushing a line
    // out. "entry 202" is held back for the next step.
    table.RecvCommand(LogCommand(0, lines.mid(0, 201)), 0);
    QVERIFY(QTest::qWaitFor([&] { return table.rowCount() == 201; }, kEventLimitMs));
    QCOMPARE(table.item(0, 1)->text(), QString("entry 201"));
    QCOMPARE(table.item(200, 1)->text(), QString("entry 1"));

    table.RecvCommand(LogCommand(0, {lines.last()}), 1);  // the int changes nothing
    // Waits for the text and not for the row count, which is 201 both before and after this
    // command. The new line pushes out the bottom one, so row 200 goes from "entry 1" to "entry
    // 2".
    QVERIFY(QTest::qWaitFor([&] { return table.item(0, 1)->text() == "entry 202"; }, kEventLimitMs));
    QCOMPARE(table.rowCount(), 201);
    QCOMPARE(table.item(200, 1)->text(), QString("entry 2"));
}

void LogTableTest::entriesOfOneCommandStackNewestOnTop() {
    QVexLogTableWidget table;
    table.RecvCommand(LogCommand(0, {Line("A"), Line("B"), Line("C")}), 0);
    QVERIFY(Settle(table));
    // The lines are put on top one after another: A, then B above it, then C. Row 0 is the marker.
    QCOMPARE(Texts(table).mid(1), (QStringList{"C", "B", "A"}));
}

void LogTableTest::clearRemovesEveryLine() {
    QVexLogTableWidget table;
    table.RecvCommand(LogCommand(0, {Line("A"), Line("B")}), 0);
    table.RecvCommand(LogCommand(1), 0);
    QVERIFY(Settle(table));
    QCOMPARE(table.rowCount(), 1);  // only the marker sent after the clear
    QVERIFY(Texts(table).first().startsWith("marker"));
}

void LogTableTest::unknownCodeIsLoggedAndChangesNothing() {
    LogCatcher log("vex_log_table_test");
    QVERIFY(log.ok());
    QVexLogTableWidget table;
    table.RecvCommand(LogCommand(0, {Line("A")}), 0);
    // Carries a line on purpose: B must not appear, which shows that an unknown code does not fall
    // through to adding.
    table.RecvCommand(LogCommand(7, {Line("B")}), 0);
    QVERIFY(Settle(table));
    QVERIFY(log.wait_contains("RecvAloneCommand error command = 7"));
    QCOMPARE(Texts(table).mid(1), QStringList{"A"});
}

void LogTableTest::lineShowsItsTimeAndText_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shownTime");
    QTest::newRow("afternoon") << QDateTime(QDate(2024, 3, 7), QTime(15, 4, 5)) << "Reboot successful(192.168.1.20)"
                               << "2024-03-07 15:04:05";
    // Midnight must show as 00 with each part padded to two digits.
    QTest::newRow("an empty text still gets its time")
        << QDateTime(QDate(1999, 12, 31), QTime(0, 0, 9)) << "" << "1999-12-31 00:00:09";
}

void LogTableTest::lineShowsItsTimeAndText() {
    QFETCH(QDateTime, time);
    QFETCH(QString, text);
    QFETCH(QString, shownTime);
    QVexLogTableWidget table;
    table.RecvCommand(LogCommand(0, {Line(text, time)}), 0);
    QVERIFY(Settle(table));
    // Row 0 is the marker from Settle() and row 1 the line under test.
    QCOMPARE(table.rowCount(), 2);
    QCOMPARE(table.item(1, 0)->text(), shownTime);
    QCOMPARE(table.item(1, 1)->text(), text);
    QCOMPARE(table.item(1, 1)->textAlignment(), int(Qt::AlignLeft | Qt::AlignVCenter));
    // A line made now shows today's date and time in the same form.
    QVERIFY(QRegularExpression("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$").match(table.item(0, 0)->text()).hasMatch());
}

void LogTableTest::columnsAndLook() {
    QVexLogTableWidget table;
    table.resize(900, 150);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table, kEventLimitMs));
    QCOMPARE(table.columnCount(), 2);
    QCOMPARE(table.columnWidth(0), 150);
    QCOMPARE(table.horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    QVERIFY(!table.verticalHeader()->isVisible());
    QList<tVLogInformation> lines;
    for (const char *text : {"A new device is found(192.168.1.20)", "Reboot reset was successful(192.168.1.21)",
                             "Sync time successfully(192.168.1.22)"})
        lines << Line(text, QDateTime(QDate(2024, 3, 7), QTime(9, 30, 0)));
    table.RecvCommand(LogCommand(0, lines), 0);
    QVERIFY(QTest::qWaitFor([&] { return table.rowCount() == 3; }, kEventLimitMs));
    // The three lines stand in reverse order, so row 1 is the middle one. Selecting it gives the
    // last pixel check a highlighted cell.
    table.setCurrentCell(1, 1);

    const QImage shot = SaveScreenshot(&table, "tables", "log_table");
    QHeaderView *header = table.horizontalHeader();
    // The last pixel row of the header, where its bottom border is drawn. Points are mapped to the
    // table because the screenshot is taken of the whole table, not of the header.
    const QPoint bottomBorder = header->mapTo(&table, QPoint(40, header->height() - 1));
    // With the 150 px column checked above, this is x = 149 in the header, the last pixel of the
    // first section.
    const QPoint rightBorder = header->mapTo(&table, QPoint(header->sectionSize(0) - 1, 3));
    VS_VERIFY_PIXEL(shot, bottomBorder.x(), bottomBorder.y(), 190, 190, 190);  // under "Time"
    VS_VERIFY_PIXEL(shot, rightBorder.x(), rightBorder.y(), 190, 190, 190);    // right of "Time"
    const QRect cell = table.visualRect(table.model()->index(1, 1));
    // visualRect() gives viewport coordinates, hence the mapping through the viewport. The point
    // lies 5 px from the right edge, clear of the left-aligned text.
    const QPoint selected = table.viewport()->mapTo(&table, QPoint(cell.right() - 5, cell.center().y()));
    VS_VERIFY_PIXEL(shot, selected.x(), selected.y(), 54, 171, 76);
}

// The time column is 150 px wide, or as wide as a whole time needs in the table's font: in a
// font wider than the one those 150 px were chosen for, the seconds were cut.
void LogTableTest::timeColumnHoldsAWholeTime_data() {
    QTest::addColumn<int>("pixels");
    QTest::newRow("the program's 14 px") << 14;
    QTest::newRow("18 px") << 18;
    QTest::newRow("24 px") << 24;
}

void LogTableTest::timeColumnHoldsAWholeTime() {
    QFETCH(int, pixels);
    QVexLogTableWidget table;
    // The font is set before the table is shown and filled, so the column has to be sized for this
    // font and not for the default one.
    table.setStyleSheet(QString("QTableWidget{font-size:%1px;}").arg(pixels));
    table.resize(900, 150);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table, kEventLimitMs));
    table.RecvCommand(LogCommand(0, {Line("Reboot successful(192.168.1.20)", QDateTime(QDate(2024, 12, 28), QTime(20, 58, 58)))}), 0);
    QVERIFY(QTest::qWaitFor([&] { return table.rowCount() == 1; }, kEventLimitMs));
    // A lower bound and not an exact width, since the larger fonts may need more than 150 px for
    // the 19 characters of a time.
    QVERIFY(table.columnWidth(0) >= 150);
    // An empty list means no fault was found; otherwise the faults are joined into the failure
    // message.
    const QStringList faults = LayoutFaults(&table);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

QTEST_MAIN(LogTableTest)
#include "log_table_test.moc"
