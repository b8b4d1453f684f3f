/*
 * Sets up the settings and the device store that table tests run on, and reads back what a device
 * table shows and sends. The fixture loads the settings before it creates the store on the
 * scripted SDK, and destroys the store while that SDK still exists. Store and Forget end with a
 * read of the store, so the change is in place when they return. The row helpers find a cell
 * through the table's own column index, and TableRequests sorts the recorded SendCommand signals
 * by command code.
 */
#include "table_fixture.h"

#include <QCheckBox>
#include <QThread>
#include <QtTest>

#include "batchcolumns.h"
#include "dialog_kit.h"
#include "devicestore.h"
#include "event_limit.h"
#include "qsettingmanage.h"
#include "qvexbatchtablewidget.h"

namespace vs::test {

TableFixture::TableFixture(const QVariantMap &keys) : resources_(keys) {
    RegisterRecordMetaTypes();
    g_SettingManage.Load(resources_.iniPath());
    DeviceStore_Create(&sdk_);
}

TableFixture::~TableFixture() { DeviceStore_Destroy(); }

void TableFixture::Store(const tVBatchInformation &device) {
    DeviceStore_Add(new tVBatchInformation(device));
    StoredRecordsOf(device.sDeviceID);  // runs after the add
}

void TableFixture::Forget(const QString &id) {
    auto *record = new tVBatchInformation;
    record->sDeviceID = id;
    DeviceStore_Remove(record);
    // The result is unused: the read stands behind the removal as it does behind the add in Store.
    StoredRecordsOf(id);
}

tVBatchInformation TableFixture::Stored(const QString &id) const {
    const QList<tVBatchInformation> found = StoredRecordsOf(id);
    // An unknown ID gives a default record, not a failure.
    return found.isEmpty() ? tVBatchInformation() : found.first();
}

QVariantMap AllColumnsShown(const QStringList &hidden) {
    QVariantMap head;
    for (int id = 0; id < BATCH_COLUMN_COUNT; ++id) {
        const QString name = BatchColumnName(static_cast<eBatchTableType>(id));
        // A hidden column stays in the map with the value 0; a hidden name that matches no column
        // has no effect.
        head.insert(name, hidden.contains(name) ? 0 : 1);
    }
    return head;
}

tVBatchInformation Camera(const QString &id, const QString &ip) {
    tVBatchInformation device;
    device.sDeviceID = id;
    device.sIP = ip;
    device.eDevicetype = 0;
    return device;
}

BATCHTABLEMANAGE Command(int code, const QList<tVBatchInformation> &devices, int tableType) {
    BATCHTABLEMANAGE command;
    command.nCommand = code;
    command.devices = devices;
    command.nTableType = tableType;
    return command;
}

QStringList RowIds(const QVexBatchTableWidget &table) {
    QStringList ids;
    for (int row = 0; row < table.rowCount(); ++row)
        ids << CellText(table, row, BATCH_COLUMN_ID);
    return ids;
}

QString CellText(const QVexBatchTableWidget &table, int row, eBatchTableType id) {
    const int column = table.ColumnIndex(id);
    // A negative index means the table lacks the column, and the cell is then not looked up.
    const QTableWidgetItem *cell = column >= 0 ? table.item(row, column) : nullptr;
    return cell != nullptr ? cell->text() : QString("<none>");
}

static QCheckBox *RowBox(const QVexBatchTableWidget &table, int row) {
    QWidget *cell = table.cellWidget(row, table.ColumnIndex(BATCH_COLUMN_CHECK));
    return cell != nullptr ? cell->findChild<QCheckBox *>("Checked") : nullptr;
}

bool RowChecked(const QVexBatchTableWidget &table, int row) {
    const QCheckBox *box = RowBox(table, row);
    // A row without a box counts as unchecked, and SetRowChecked leaves such a row alone.
    return box != nullptr && box->isChecked();
}

void SetRowChecked(QVexBatchTableWidget &table, int row, bool checked) {
    if (QCheckBox *box = RowBox(table, row))
        box->setChecked(checked);
}

TableRequests::TableRequests(const QVexBatchTableWidget *table)
    : recorder_(table, &QVexBatchTableWidget::SendCommand) {}

QList<int> TableRequests::counts() const {
    QList<int> values;
    for (int i = 0; i < recorder_.count(); ++i) {
        const auto message = qvariant_cast<BATCHTABLEMANAGE>(recorder_.arguments(i).at(0));
        if (message.nCommand == TABLE_ROW_COUNT)
            values << message.nValue;
    }
    return values;
}

QList<BATCHTABLEMANAGE> TableRequests::requests() const {
    QList<BATCHTABLEMANAGE> values;
    for (int i = 0; i < recorder_.count(); ++i) {
        const auto message = qvariant_cast<BATCHTABLEMANAGE>(recorder_.arguments(i).at(0));
        if (message.nCommand != TABLE_ROW_COUNT)
            values << message;
    }
    return values;
}

bool TableRequests::allFromGuiThread() const {
    for (int i = 0; i < recorder_.count(); ++i) {
        // With no request recorded the loop finds no mismatch and the answer is true.
        if (recorder_.at(i).sender != QCoreApplication::instance()->thread())
            return false;
    }
    return true;
}

bool TableRequests::waitCounts(int n) const {
    // The count runs from the recorder's construction: with one report already in, waitCounts(1)
    // returns at once, and waiting for the next one takes waitCounts(2).
    return QTest::qWaitFor([&] { return counts().size() >= n; }, kEventLimitMs);
}

}  // namespace vs::test
