// The table base and its header, driven by the mouse on a shown device table: the
// three-state sort order, which presses and releases sort or check, and the look the base
// gives every table.
#include <QAbstractButton>
#include <QtTest>

#include "batchcolumns.h"
#include "event_limit.h"
#include "log_catcher.h"
#include "qvexbatchheaderview.h"
#include "qvexbatchtablewidget.h"
#include "table_fixture.h"

using namespace vs::test;

namespace {

// Presses on one section and releases on another (or the same) of a shown header.
void PressAndRelease(QHeaderView *header, int pressed, int released) {
    // Gives the middle of a section in viewport coordinates. sectionViewportPosition() takes
    // scrolling into account, and the events below are sent to the viewport, so both use the same
    // origin.
    const auto centre = [header](int section) {
        return QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                      header->height() / 2);
    };
    // Press and release are sent apart, since mouseClick() would put both on the same point and
    // could not leave the section in between.
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre(pressed));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre(released));
}

struct Click {
    int pressed;
    int released;
};

}  // namespace

// Declaring Click is enough for QList<Click> as a data column too, because Qt handles a QList of a
// declared type by itself.
Q_DECLARE_METATYPE(Click)

class TableBaseTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clicksOnTheHeader_data();
    void clicksOnTheHeader();
    void sortingConnectedAgainStillStepsOnce();
    void sortIndexZeroKeepsTheRowOrder();
    void sortOrderOutsideItsRangeIsLoggedAndKept();
    void labelsAndSortableColumns();
    void headerWidthModes();
    void deviceColumnWidths_data();
    void deviceColumnWidths();
    void rowsAndLook();

private:
    std::unique_ptr<TableFixture> fixture_;
    std::unique_ptr<QVexBatchTableWidget> table_;
};

void TableBaseTest::init() {
    fixture_ = std::make_unique<TableFixture>();
    // Built after the fixture so that the table starts from the fixture's settings. It is shown
    // and waited for because the tests send mouse events to its header and read its column widths.
    table_ = std::make_unique<QVexBatchTableWidget>();
    table_->resize(1400, 300);
    table_->show();
    QVERIFY(QTest::qWaitForWindowExposed(table_.get(), kEventLimitMs));
}

void TableBaseTest::cleanup() {
    // The table goes first, so that the fixture is still there while the table is destroyed.
    table_.reset();
    fixture_.reset();
}

void TableBaseTest::clicksOnTheHeader_data() {
    // Positions under the default setting: 0 check box, 1 IP, 2 Preview, 3 ID, 4 MAC,
    // 5 Platform, 6 Status; IP, ID, MAC and Platform sort.
    QTest::addColumn<QList<Click>>("clicks");
    // In these lists 2 is ascending and 1 is descending. The header starts at index 1 with status
    // 0, as the rows without any sorting show.
    QTest::addColumn<QList<int>>("orders");  // of each SendSetSortIndex
    QTest::addColumn<int>("sortIndex");
    QTest::addColumn<int>("sortStatus");
    QTest::addColumn<int>("checkChanges");
    // The status goes 0, 2, 1, 2: once a column is sorted, further clicks swap the two directions
    // and never return to 0.
    QTest::newRow("one column three times: ascending, descending, ascending")
        << QList<Click>{{3, 3}, {3, 3}, {3, 3}} << QList<int>{2, 1, 2} << 3 << 2 << 0;
    QTest::newRow("another column starts ascending")
        << QList<Click>{{3, 3}, {3, 3}, {4, 4}} << QList<int>{2, 1, 2} << 4 << 2 << 0;
    // Index 1 is already the current one at the start, but its status is 0, so the first click
    // gives 2 and not a swap.
    QTest::newRow("the IP column, sorted at start, goes ascending first")
        << QList<Click>{{1, 1}, {1, 1}} << QList<int>{2, 1} << 1 << 1 << 0;
    QTest::newRow("a column that does not sort does nothing")
        << QList<Click>{{2, 2}, {6, 6}} << QList<int>{} << 1 << 0 << 0;
    // Covers three cases: between two sorting columns, from the check box to a sorting column, and
    // back the other way.
    QTest::newRow("press on one section, release on another: nothing")
        << QList<Click>{{3, 4}, {0, 1}, {1, 0}} << QList<int>{} << 1 << 0 << 0;
    QTest::newRow("press and release on the box toggle it, without sorting")
        << QList<Click>{{0, 0}, {0, 0}, {0, 0}} << QList<int>{} << 1 << 0 << 3;
}

void TableBaseTest::clicksOnTheHeader() {
    QFETCH(QList<Click>, clicks);
    QFETCH(QList<int>, orders);
    QFETCH(int, sortIndex);
    QFETCH(int, sortStatus);
    QFETCH(int, checkChanges);
    QVexBatchHeaderView *header = table_->HeaderView();
    QList<int> seenOrders;
    QList<bool> seenChecks;
    connect(header, &QVexHeaderView::SendSetSortIndex, this, [&](int, eSortOrder order) { seenOrders << order; });
    connect(header, &QVexHeaderView::checkStausChange, this, [&](bool checked) { seenChecks << checked; });
    for (const Click &click : clicks)
        PressAndRelease(header, click.pressed, click.released);
    QCOMPARE(seenOrders, orders);
    QCOMPARE(header->SortIndex(), sortIndex);
    QCOMPARE(header->SortStatus(), sortStatus);
    QCOMPARE(seenChecks.size(), checkChanges);
    // The box starts unchecked, so the changes alternate from true. Three clicks give true, false,
    // true, and an odd number leaves the box checked.
    for (int i = 0; i < seenChecks.size(); ++i)
        QCOMPARE(seenChecks.at(i), i % 2 == 0);
    QCOMPARE(header->CheckedAll(), checkChanges % 2 == 1);
}

void TableBaseTest::sortingConnectedAgainStillStepsOnce() {
    QVexBatchHeaderView *header = table_->HeaderView();
    // Sorting is already set up in the table's header. If each call added another connection, one
    // click would step more than once; a single 2 in the list shows that it does not.
    header->SetbSorting();
    header->SetbSorting();
    QList<int> seenOrders;
    connect(header, &QVexHeaderView::SendSetSortIndex, this, [&](int, eSortOrder order) { seenOrders << order; });
    PressAndRelease(header, 3, 3);
    QCOMPARE(seenOrders, QList<int>{2});
}

void TableBaseTest::sortIndexZeroKeepsTheRowOrder() {
    TableRequests requests(table_.get());
    table_->RecvCommand(Command(TABLE_ADD_DEVICES, {Camera("B"), Camera("C"), Camera("A")}), 0);
    QVERIFY(requests.waitCounts(1));
    // The slot is looked up by name at run time, so renaming it or changing a parameter type still
    // compiles but makes invokeMethod return false. Called from the object's own thread it runs at
    // once, so RowIds() can be checked without waiting.
    QMetaObject::invokeMethod(table_.get(), "RecvSetSortIndex", Q_ARG(int, 3), Q_ARG(eSortOrder, SORT_ORDER_NONE));
    QMetaObject::invokeMethod(table_.get(), "RecvSetSortIndex", Q_ARG(int, 3), Q_ARG(eSortOrder, eSortOrder(7)));
    // Neither SORT_ORDER_NONE nor the unknown order 7 moves a row, so B, C, A stays as it was
    // added. Only the descending call below changes it.
    QCOMPARE(RowIds(*table_), (QStringList{"B", "C", "A"}));
    QMetaObject::invokeMethod(table_.get(), "RecvSetSortIndex", Q_ARG(int, 3),
                              Q_ARG(eSortOrder, SORT_ORDER_DESCENDING));
    QCOMPARE(RowIds(*table_), (QStringList{"C", "B", "A"}));
}

void TableBaseTest::sortOrderOutsideItsRangeIsLoggedAndKept() {
    LogCatcher log("vex_table_base_test");
    QVERIFY(log.ok());
    // A header whose stored order was damaged: the click keeps and reports it.
    class Damaged : public QVexBatchHeaderView {
    public:
        using QVexBatchHeaderView::QVexBatchHeaderView;
        // Reaches the stored order through inheritance. The value 5 is none of the orders 0, 1 and
        // 2 that the header steps through.
        void Damage() { m_nSortStatus = 5; }
    };
    QTableWidget plain(1, 4);
    auto *header = new Damaged(Qt::Horizontal);
    // The table takes ownership of the header, so the header is not deleted here.
    plain.setHorizontalHeader(header);
    header->SetLabels({"", "IP", "Preview", "ID"});
    // Section 1 has to be sortable, or the click below would be ignored before the stored order is
    // looked at.
    header->SetSortableColumns({1, 3});
    plain.resize(600, 200);
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain, kEventLimitMs));
    QList<int> seenOrders;
    connect(header, &QVexHeaderView::SendSetSortIndex, this, [&](int, eSortOrder order) { seenOrders << order; });
    header->Damage();
    PressAndRelease(header, 1, 1);
    // The damaged value is passed on unchanged: the click neither steps it nor resets it to a
    // valid order.
    QCOMPARE(seenOrders, QList<int>{5});
    QVERIFY(log.wait_contains("mousePressEvent error m_nSortStatus = 5"));
    // repaint() paints at once, which runs paintSection() with the damaged order and gives the
    // second log line.
    header->viewport()->repaint();
    QVERIFY(log.wait_contains("paintSection error m_nSortStatus = 5"));
}

void TableBaseTest::labelsAndSortableColumns() {
    QVexHeaderView header(Qt::Horizontal);
    header.SetLabels({"", "IP", "", "ID"});
    // The empty label stands at 0 and at 2; the first match is returned. A label that is not there
    // gives -1.
    QCOMPARE(header.IndexOfLabel(""), 0);
    QCOMPARE(header.IndexOfLabel("ID"), 3);
    QCOMPARE(header.IndexOfLabel("Name"), -1);
    header.SetSortableColumns({1, 3});
    QVERIFY(header.IsSortableColumn(3));
    QVERIFY(!header.IsSortableColumn(2));

    header.RecvSetCheckedAll(true);
    bool checked = false;
    header.RecvGetCheckedAll(checked);
    QVERIFY(checked);
    // After a reset the index is -1, no column, unlike the device table's header, which starts at
    // 1.
    header.RecvResetSort();
    QCOMPARE(header.SortIndex(), -1);
    QCOMPARE(header.SortStatus(), 0);
}

void TableBaseTest::headerWidthModes() {
    LogCatcher log("vex_table_base_test");
    QVERIFY(log.ok());
    QHeaderView *header = table_->horizontalHeader();
    const int id = table_->ColumnIndex(BATCH_COLUMN_ID);
    const int before = table_->columnWidth(id);
    // A width of -1 changes only the resize mode. The modes are QHeaderView's own values: 2 is
    // Fixed and 0 is Interactive.
    table_->SetHeaderWidth(id, -1, 2);
    QCOMPARE(header->sectionResizeMode(id), QHeaderView::Fixed);
    QCOMPARE(table_->columnWidth(id), before);
    table_->SetHeaderWidth(id, 123, 0);
    QCOMPARE(header->sectionResizeMode(id), QHeaderView::Interactive);
    QCOMPARE(table_->columnWidth(id), 123);
    // Mode 4 is out of range, so the whole call is refused: the width stays at 123 and does not
    // become 77.
    table_->SetHeaderWidth(id, 77, 4);
    QVERIFY(log.wait_contains("SetHeaderWidth error"));
    QCOMPARE(table_->columnWidth(id), 123);
    // columnCount() is one past the last column, the smallest index that is out of range.
    table_->SetHeaderWidth(table_->columnCount(), 77, 0);  // no such column: nothing
    // A negative row is refused with -1 and a log line, and the row count shows that nothing was
    // added.
    QCOMPARE(table_->AddTableContent(-1), -1);
    QVERIFY(log.wait_contains("AddTableContent error"));
    QCOMPARE(table_->rowCount(), 0);
}

void TableBaseTest::deviceColumnWidths_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("width");  // -1: stretched to what is left
    QTest::addColumn<int>("mode");
    const struct {
        eBatchTableType id;
        int width;
        QHeaderView::ResizeMode mode;
    } columns[] = {{BATCH_COLUMN_CHECK, 50, QHeaderView::Fixed},        {BATCH_COLUMN_IP, 150, QHeaderView::Fixed},
                   {BATCH_COLUMN_PREVIEW, 50, QHeaderView::Fixed},      {BATCH_COLUMN_ID, 100, QHeaderView::Interactive},
                   {BATCH_COLUMN_MAC, 140, QHeaderView::Interactive},   {BATCH_COLUMN_PLATFORM, 300, QHeaderView::Interactive},
                   {BATCH_COLUMN_STATUS, 280, QHeaderView::Interactive}, {BATCH_COLUMN_P2P, 50, QHeaderView::Fixed},
                   {BATCH_COLUMN_P2PID, 400, QHeaderView::Interactive}, {BATCH_COLUMN_NAME, 200, QHeaderView::Interactive},
                   {BATCH_COLUMN_CHANNEL, 100, QHeaderView::Interactive}, {BATCH_COLUMN_ONLINE, 140, QHeaderView::Interactive},
                   {BATCH_COLUMN_HUMAN, 80, QHeaderView::Interactive},  {BATCH_COLUMN_IPADAPTIVE, 80, QHeaderView::Interactive},
                   {BATCH_COLUMN_DHCP, -1, QHeaderView::Stretch}};
    // The check box column has an empty name, so its first character is the terminating zero and
    // the row is called "check box" instead.
    for (const auto &column : columns)
        QTest::newRow(BatchColumnName(column.id)[0] ? BatchColumnName(column.id) : "check box")
            << int(column.id) << column.width << int(column.mode);
}

void TableBaseTest::deviceColumnWidths() {
    QFETCH(int, id);
    QFETCH(int, width);
    QFETCH(int, mode);
    const int column = table_->ColumnIndex(static_cast<eBatchTableType>(id));
    // Makes sure the column is present before its index is used below; a hidden column would
    // otherwise be looked up with a bad index.
    QVERIFY(column >= 0);
    QCOMPARE(int(table_->horizontalHeader()->sectionResizeMode(column)), mode);
    // The stretched column has no fixed width, as it takes what the others leave, so only its mode
    // is checked.
    if (width >= 0)
        QCOMPARE(table_->columnWidth(column), width);
}

void TableBaseTest::rowsAndLook() {
    QCOMPARE(table_->verticalHeader()->defaultSectionSize(), 27);
    QCOMPARE(table_->horizontalHeader()->minimumHeight(), 40);
    QCOMPARE(table_->font().pixelSize(), 14);
    QCOMPARE(table_->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table_->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table_->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table_->contextMenuPolicy(), Qt::CustomContextMenu);
    // The corner button has no object name, so it is found by type: the empty QString matches any
    // name. Only direct children are searched, which leaves out buttons placed deeper in the
    // table.
    auto *corner = table_->findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(corner != nullptr);
    QCOMPARE(corner->text(), QString("Index"));

    // The return value is the row that was added. Each cell must get an item of its own, because
    // item() would be null otherwise and code that sets a text through it would fail.
    QCOMPARE(table_->AddTableContent(0), 0);
    QCOMPARE(table_->rowCount(), 1);
    for (int column = 0; column < table_->columnCount(); ++column) {
        QVERIFY(table_->item(0, column) != nullptr);
        QCOMPARE(table_->item(0, column)->text(), QString());
        QCOMPARE(table_->item(0, column)->textAlignment(), int(Qt::AlignCenter));
    }
}

// The test class is declared in this .cpp file, so the moc output for its Q_OBJECT has to be
// included after it.
QTEST_MAIN(TableBaseTest)
#include "table_base_test.moc"
