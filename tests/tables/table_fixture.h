// What the table tests share: a Resources folder with its settings loaded, a device store
// on the scripted SDK, device records, and the count reports (code 10) of a device table.
#pragma once

#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <memory>

#include "devicerecord.h"
#include "fake_device_sdk.h"
#include "recorders.h"
#include "tablemessages.h"
#include "test_resources.h"

class QVexBatchTableWidget;

namespace vs::test {

// Settings from keys (TABLE_HEAD, BASIC_CUSTOMIZATION ...) and an empty device store,
// for the life of the object.
class TableFixture {
public:
    explicit TableFixture(const QVariantMap &keys = {});
    ~TableFixture();
    TableFixture(const TableFixture &) = delete;
    TableFixture &operator=(const TableFixture &) = delete;

    QString iniPath() const { return resources_.iniPath(); }
    // Installs the program's translation ("zh" or "en") until the fixture ends.
    bool InstallTranslation(const QString &language) { return resources_.InstallTranslation(language); }
    // Adds the record to the store (or merges it into the stored one), and returns once
    // the store holds it.
    void Store(const tVBatchInformation &device);
    void Forget(const QString &id);
    tVBatchInformation Stored(const QString &id) const;

private:
    TestResources resources_;
    FakeDeviceSdk sdk_;
};

// TABLE_HEAD with every column shown, or with the named columns hidden.
QVariantMap AllColumnsShown(const QStringList &hidden = {});

// A camera record with an ID and an address; the rest unset.
tVBatchInformation Camera(const QString &id, const QString &ip = "192.168.1.20");
BATCHTABLEMANAGE Command(int code, const QList<tVBatchInformation> &devices = {}, int tableType = 0);

// The IDs of the table's rows, top to bottom.
QStringList RowIds(const QVexBatchTableWidget &table);
// The text of a row's cell in the column of id; "<none>" when the column or cell is missing.
QString CellText(const QVexBatchTableWidget &table, int row, eBatchTableType id);
bool RowChecked(const QVexBatchTableWidget &table, int row);
void SetRowChecked(QVexBatchTableWidget &table, int row, bool checked);

// The table's outgoing requests, on the GUI thread: count reports apart from the rest.
class TableRequests {
public:
    explicit TableRequests(const QVexBatchTableWidget *table);
    // nValue of each count report so far.
    QList<int> counts() const;
    // The requests that are no count report.
    QList<BATCHTABLEMANAGE> requests() const;
    // Whether each request was emitted on the GUI thread.
    bool allFromGuiThread() const;
    // Waits (processing events) until n count reports arrived; false after the event limit.
    bool waitCounts(int n) const;

private:
    QueuedRecorder recorder_;
};

}  // namespace vs::test
