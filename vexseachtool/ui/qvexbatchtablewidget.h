// A device table: one kind of device (table type 0 cameras, 1 NVRs, 2 ONVIF devices),
// one device per row, found by the text of its ID cell. The columns shown come from the
// TABLE_HEAD setting.
//
// Commands (BATCHTABLEMANAGE) arrive from any thread and run one at a time, in order, on
// the table's worker, which hands every widget change to the GUI thread in that order;
// after each command of codes 0 to 5 the table reports its row count (code 10) on the GUI
// thread. Read-backs (codes 6 to 8) run on the GUI thread and return the devices' stored
// records. The user's gestures on a row (menus, clicks, the Preview and P2P buttons) end
// in SendCommand with codes 11 to 32 for the main window, or open the P2P code dialog.
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QVector>

#include <atomic>

#include "qvextablewidget.h"
#include "tablemessages.h"

class QAbstractItemDelegate;
class QAction;
class QCheckBox;
class QMenu;
class QVexBatchHeaderView;
class QVexTableDialogs;

class QVexBatchTableWidget : public QVEXTableWidget {
    Q_OBJECT

public:
    explicit QVexBatchTableWidget(QWidget *parent = nullptr);
    ~QVexBatchTableWidget() override;

    void SetTableType(int type);
    int TableType() const { return m_nTableType; }
    // What opens the P2P code dialog (the program's dialog factory in the main window);
    // DefaultTableDialogs() unless set.
    void SetDialogFactory(QVexTableDialogs *factory);

    void SetScrollSlider(QAbstractSlider *slider) override;
    void InitTable() override;
    void InitHeaderWidth() override;

    // Position of a shown column; -1 for a hidden one.
    int ColumnIndex(eBatchTableType id) const;
    QVexBatchHeaderView *HeaderView() const { return m_pHeaderView; }

signals:
    void SendCommand(const BATCHTABLEMANAGE &command);
    void SendAddDevice(const tVBatchInformation &device);
    void SendRemoveDevice(const tVBatchInformation &device);

public slots:
    // From any thread but the worker. sync 0 queues the command and returns; sync 1
    // returns when it has run (never from the GUI thread, for which it would wait).
    // Commands for another table type are ignored.
    void RecvCommand(const BATCHTABLEMANAGE &command, int sync);
    // GUI thread: appends the stored records of the checked rows (6), the current row (7)
    // or every row (8) to command.devices.
    void RecvGetCommand(BATCHTABLEMANAGE &command);
    void RecvAddDevice(const tVBatchInformation &device);
    void RecvModifyDevice(const tVBatchInformation &device);
    void RecvDeleteDevice(const tVBatchInformation &device);
    void RecvClearDevice();
    void RecvSelRev();
    void RecvSetHeaderStyle(const QMap<eBatchTableType, int> &style);
    void OnButtonMenu(QAction *action);
    void OnButtonFreeze(int value);
    // GUI thread: runs codes 0 to 3 at once, for any table type, then reports the count.
    void RecvSynManage(const BATCHTABLEMANAGE &command);
    void SlotSetChecked(int state);
    void OnButtonHeaderCheckBox(bool checked);

protected slots:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void RecvCurrentitemRightClicked(QPoint pos) override;
    void RecvCurrentitemClicked(int row, int column) override;
    void RecvCurrentitemDoubleClicked(int row, int column) override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Emits SendCommand(code) with the stored record of the current row's device; nothing
    // when there is none.
    void SendCurrentDeviceCommand(int code);

private:
    void InitHeaderStyle();
    void RebuildColumns();
    void InitIpcMenu();
    void InitNvrMenu();
    // A menu entry that sends code with the current row's device.
    QAction *NewRequestAction(const QString &text, int code);
    // A menu entry that opens the P2P code dialog for the current row's device.
    QAction *NewP2PAction();

    // The worker's part of one command.
    void RecvAloneCommand(const BATCHTABLEMANAGE &command, int sync);
    // Hands the count report (code 10) to the GUI thread, behind the command's changes;
    // with sync 1 it waits until the report is out.
    void ReportRowCount(int sync);
    BATCHTABLEMANAGE RowCountMessage() const;

    void AddDeviceRow(const tVBatchInformation &device);
    void UpdateDeviceRow(int row, const tVBatchInformation &device);
    QWidget *NewCellWidget(QWidget *control);
    QWidget *NewCheckBox();
    QWidget *NewPreviewButton(const QString &deviceId);
    QWidget *NewP2PButton(const QString &deviceId);

    // The first row whose ID cell reads id; -1 when none (or no ID column). Looked up in
    // an index of the ID cells, kept by WatchRowIndex and AddDeviceRow.
    int FindRow(const QString &id) const;
    void WatchRowIndex();
    // The text of the row's ID cell; "" when there is none.
    QString RowDeviceId(int row) const;
    QCheckBox *RowCheckBox(int row) const;
    // The device's stored record (at most one); none for "", which the store would read
    // as "any device".
    static QList<tVBatchInformation> StoredDevices(const QString &id);
    // The stored record of the current row's device; a record with an empty ID when none.
    tVBatchInformation LoadCurrentDevice() const;
    void OpenP2PCode(const QString &deviceId);
    void SendPreview(const QString &deviceId);
    // Emits SendCommand with the code, the devices and this table's type.
    void SendRequest(int code, const QList<tVBatchInformation> &devices);
    // Recounts the checked rows and tells the header whether all are.
    void ReportCheckedAll();

    std::atomic<int> m_nTableType{0};  // read by RecvCommand on the caller's thread
    QVexBatchHeaderView *m_pHeaderView = nullptr;
    QMap<eBatchTableType, int> m_mapHeaderStyle;
    QVector<int> columnPositions_;  // by id, from the header's labels at the last rebuild
    QVexTableDialogs *dialogs_;
    QAbstractItemDelegate *widgetCells_;  // of the check box, Preview and P2P columns
    bool settingChecks_ = false;  // many boxes change at once; one recount at the end
    mutable QHash<QString, int> rowOfId_;  // ID to its first row, while rowIndexValid_
    mutable bool rowIndexValid_ = false;
    bool fillingRow_ = false;  // AddDeviceRow fills a new row and indexes it itself

    QMenu *m_pIpcMenu = nullptr;
    QMenu *m_pNvrMenu = nullptr;
    QAction *m_pAudioTest = nullptr;
    QAction *m_pAlarmTest = nullptr;
    QAction *m_pNationalStandard = nullptr;
    QAction *m_pForcedWhiteLight = nullptr;
    QAction *m_pInfraredLight = nullptr;
    QAction *m_pLightsOff = nullptr;
    QAction *m_pDebug = nullptr;
};
