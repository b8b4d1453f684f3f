// The device table's columns, rows and commands. Its menus and row actions are in
// qvexbatchtablemenus.cpp.
#include "qvexbatchtablewidget.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyledItemDelegate>
#include <QThread>

#include "batchcolumns.h"
#include "devicestore.h"
#include "ipv4text.h"
#include "qvexbatchheaderview.h"
#include "qvextabledialogs.h"
#include "vexlog.h"

namespace {

const char kCheckedImage[] = ":/VexSeachTool/Resources/Logo/Check.png";
const char kUncheckedImage[] = ":/VexSeachTool/Resources/Logo/unCheck.png";
const char kAscendingImage[] = ":/VexSeachTool/Resources/Logo/TreeUp.png";
const char kDescendingImage[] = ":/VexSeachTool/Resources/Logo/TreeDown.png";

// The looks of the row's check box and buttons, given once to the viewport that holds
// them rather than to each (a style sheet of its own is parsed again for every widget,
// which made adding a row take three times as long).
const char kCellWidgetStyle[] =
    "QCheckBox#Checked::indicator{width:20px;height:20px;}"
    "QCheckBox#Checked::indicator:unchecked{image:url(:/VexSeachTool/Resources/Logo/unCheck.png);}"
    "QCheckBox#Checked::indicator:checked{image:url(:/VexSeachTool/Resources/Logo/Check.png);}"
    "QPushButton#Preview,QPushButton#Preview:hover,QPushButton#Preview:pressed"
    "{border:none;border-image:url(:/VexSeachTool/Resources/Logo/preview.png);}"
    "QPushButton#P2PCode,QPushButton#P2PCode:hover,QPushButton#P2PCode:pressed"
    "{border:none;background-image:url(:/VexSeachTool/Resources/Logo/P2PCode.PNG);}";

// The frozen columns at the left (check box, IP, Preview) that the column slider keeps.
const int kFrozenColumns = 2;

// What a column shows of a device record, when the row is made and when it is updated.
enum class Content {
    CheckBox,    // the row's check box
    Preview,     // the Preview button
    P2P,         // the P2P code button
    Text,        // the text field; an update changes it when the new text is not ""
    FixedText,   // the text field, kept as the row was made
    Blank,       // nothing
    Switch,      // "Open" for 1, "Close" otherwise; -1 empty. An update changes it for 0 and 1.
    Number,      // the value in decimal unless -1
};

struct ColumnContent {
    Content content;
    QString tVBatchInformation::*text;
    int tVBatchInformation::*value;
};

const ColumnContent kContents[BATCH_COLUMN_COUNT] = {
    {Content::CheckBox, nullptr, nullptr},
    {Content::Text, &tVBatchInformation::sIP, nullptr},
    {Content::Preview, nullptr, nullptr},
    {Content::FixedText, &tVBatchInformation::sDeviceID, nullptr},
    {Content::FixedText, &tVBatchInformation::sMAC, nullptr},
    {Content::Text, &tVBatchInformation::sPlatform, nullptr},
    {Content::Text, &tVBatchInformation::sStatus, nullptr},
    {Content::P2P, nullptr, nullptr},
    {Content::Text, &tVBatchInformation::sP2PID, nullptr},
    {Content::Text, &tVBatchInformation::sName, nullptr},
    {Content::Text, &tVBatchInformation::sSensor, nullptr},
    {Content::Text, &tVBatchInformation::sCPU, nullptr},
    {Content::Blank, nullptr, nullptr},
    {Content::Text, &tVBatchInformation::sWifiIP, nullptr},
    {Content::Text, &tVBatchInformation::sOnlineTime, nullptr},
    {Content::Switch, nullptr, &tVBatchInformation::nHumanDetect},
    {Content::Switch, nullptr, &tVBatchInformation::nIPAdaptive},
    {Content::Switch, nullptr, &tVBatchInformation::nAudioIn},
    {Content::Blank, nullptr, nullptr},
    {Content::Blank, nullptr, nullptr},
    {Content::FixedText, &tVBatchInformation::sKernel, nullptr},
    {Content::Blank, nullptr, nullptr},
    {Content::Switch, nullptr, &tVBatchInformation::nPTZ},
    {Content::Number, nullptr, &tVBatchInformation::nMaxHeight},
    {Content::Switch, nullptr, &tVBatchInformation::nDHCP},
};

// Widths and resize modes (SetHeaderWidth's) of the columns that do not keep the default.
struct ColumnWidth {
    eBatchTableType id;
    int width;
    int mode;
};
const ColumnWidth kWidths[] = {
    {BATCH_COLUMN_CHECK, 50, 2},    {BATCH_COLUMN_IP, 150, 2},      {BATCH_COLUMN_PREVIEW, 50, 2},
    {BATCH_COLUMN_MAC, 140, 0},     {BATCH_COLUMN_PLATFORM, 300, 0}, {BATCH_COLUMN_STATUS, 280, 0},
    {BATCH_COLUMN_P2P, 50, 2},      {BATCH_COLUMN_P2PID, 400, 0},   {BATCH_COLUMN_NAME, 200, 0},
    {BATCH_COLUMN_ONLINE, 140, 0},  {BATCH_COLUMN_HUMAN, 80, 0},    {BATCH_COLUMN_IPADAPTIVE, 80, 0},
    {BATCH_COLUMN_DHCP, 100, 1},
};
const int kDefaultWidth = 100;
const int kDhcpExtraWidth = 100;

}  // namespace

namespace {

// The cells of the check box and the two buttons: painted as every other cell, their
// widget given the whole cell. The view places every row's widgets on each layout pass;
// the plain delegate would lay out the (empty) text of each cell to find the same place.
class WidgetCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &) const override {
        editor->setGeometry(option.rect);
    }
};

}  // namespace

QVexBatchTableWidget::QVexBatchTableWidget(QWidget *parent)
    : QVEXTableWidget(parent), dialogs_(&DefaultTableDialogs()), widgetCells_(new WidgetCellDelegate(this)) {
    InitHeaderStyle();
    InitTable();
    InitTableStyle();
    InitHeaderWidth();
    InitIpcMenu();
    InitNvrMenu();
    WatchRowIndex();
    // Rows come and go on the GUI thread, in the order the worker hands them over.
    connect(
        this, &QVexBatchTableWidget::SendAddDevice, this,
        [this](const tVBatchInformation &device) { worker_.HandOver([this, device] { RecvAddDevice(device); }); },
        Qt::DirectConnection);
    connect(
        this, &QVexBatchTableWidget::SendRemoveDevice, this,
        [this](const tVBatchInformation &device) {
            worker_.HandOver([this, device] { RecvDeleteDevice(device); });
        },
        Qt::DirectConnection);
}

QVexBatchTableWidget::~QVexBatchTableWidget() {
    StopWorker();
    // The base class deletes the model after this part of the object is gone, and the
    // rows it removes then would reach the row index's handlers.
    disconnect(model(), nullptr, this, nullptr);
}

void QVexBatchTableWidget::SetTableType(int type) { m_nTableType = type; }

void QVexBatchTableWidget::SetDialogFactory(QVexTableDialogs *factory) {
    dialogs_ = factory != nullptr ? factory : &DefaultTableDialogs();
}

// ---- columns ----

void QVexBatchTableWidget::InitHeaderStyle() { m_mapHeaderStyle = ReadTableHead(); }

void QVexBatchTableWidget::InitTable() {
    m_pHeaderView = new QVexBatchHeaderView(Qt::Horizontal, this);
    m_pHeaderView->SetCheckBoxImages(kCheckedImage, kUncheckedImage);
    m_pHeaderView->SetSortImages(kAscendingImage, kDescendingImage);
    viewport()->setStyleSheet(kCellWidgetStyle);
    connect(m_pHeaderView, &QVexHeaderView::checkStausChange, this, &QVexBatchTableWidget::OnButtonHeaderCheckBox);
    connect(m_pHeaderView, &QVexHeaderView::SendSetSortIndex, this, &QVexBatchTableWidget::RecvSetSortIndex);
    connect(this, &QVEXTableWidget::SendSetCheckedAll, m_pHeaderView, &QVexHeaderView::RecvSetCheckedAll);
    connect(this, &QVEXTableWidget::SendGetCheckedAll, m_pHeaderView, &QVexHeaderView::RecvGetCheckedAll);
    RebuildColumns();
}

void QVexBatchTableWidget::RebuildColumns() {
    if (m_pHeaderView == nullptr)
        return;
    QStringList labels;
    for (int id = 0; id < BATCH_COLUMN_COUNT; ++id) {
        const auto column = static_cast<eBatchTableType>(id);
        if (m_mapHeaderStyle.value(column, 0) == 1)
            labels << tr(BatchColumnName(column));
    }
    setColumnCount(labels.size());
    m_pHeaderView->SetLabels(labels);
    setHorizontalHeader(m_pHeaderView);

    // Positions as the labels give them; a hidden column has none.
    rowIndexValid_ = false;
    columnPositions_.fill(-1, BATCH_COLUMN_COUNT);
    for (int id = 0; id < BATCH_COLUMN_COUNT; ++id)
        columnPositions_[id] = m_pHeaderView->IndexOfLabel(tr(BatchColumnName(static_cast<eBatchTableType>(id))));
    QList<int> sortable;
    for (eBatchTableType id : {BATCH_COLUMN_IP, BATCH_COLUMN_ID, BATCH_COLUMN_MAC, BATCH_COLUMN_PLATFORM}) {
        if (ColumnIndex(id) >= 0)
            sortable << ColumnIndex(id);
    }
    m_pHeaderView->SetSortableColumns(sortable);
    for (int column = 0; column < columnCount(); ++column)
        setItemDelegateForColumn(column, nullptr);
    for (eBatchTableType id : {BATCH_COLUMN_CHECK, BATCH_COLUMN_PREVIEW, BATCH_COLUMN_P2P}) {
        if (ColumnIndex(id) >= 0)
            setItemDelegateForColumn(ColumnIndex(id), widgetCells_);
    }
}

int QVexBatchTableWidget::ColumnIndex(eBatchTableType id) const {
    if (m_pHeaderView == nullptr || id < 0 || id >= columnPositions_.size())
        return -1;
    return columnPositions_.at(id);
}

void QVexBatchTableWidget::InitHeaderWidth() {
    // A rebuild moves columns: every position starts again from the default.
    for (int column = 0; column < columnCount(); ++column)
        SetHeaderWidth(column, kDefaultWidth, 0);
    for (const ColumnWidth &entry : kWidths)
        SetHeaderWidth(ColumnIndex(entry.id), entry.width, entry.mode);
}

void QVexBatchTableWidget::RecvSetHeaderStyle(const QMap<eBatchTableType, int> &style) {
    m_mapHeaderStyle = style;
    // All three tables receive the style; the setting is written once.
    if (m_nTableType == 0)
        WriteTableHead(style);
    RebuildColumns();
    InitHeaderWidth();
    if (m_pScrollSlider != nullptr)
        SetScrollSlider(m_pScrollSlider);
}

void QVexBatchTableWidget::SetScrollSlider(QAbstractSlider *slider) {
    m_nFrozenColumns = kFrozenColumns;
    m_pScrollSlider = slider;
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (slider == nullptr)
        return;
    slider->setRange(0, m_pHeaderView->GetLabels().size() - 5);
    connect(slider, &QAbstractSlider::valueChanged, this, &QVexBatchTableWidget::OnButtonFreeze,
            Qt::UniqueConnection);
}

void QVexBatchTableWidget::OnButtonFreeze(int value) {
    if (m_pScrollSlider == nullptr)
        return;
    VEX_LOG_TRACE("value = %d\n", value);
    const int shown = m_pHeaderView->GetLabels().size();
    if (value + m_nFrozenColumns >= shown)
        return;
    for (int column = m_nFrozenColumns + 1; column < shown; ++column)
        setColumnHidden(column, column <= value + m_nFrozenColumns);
}

void QVexBatchTableWidget::resizeEvent(QResizeEvent *event) {
    QVEXTableWidget::resizeEvent(event);
    // One width for the three tables: the first that any of them was given.
    static int firstWidth = -1;
    if (firstWidth < 0)
        firstWidth = event->size().width();
    const int dhcp = ColumnIndex(BATCH_COLUMN_DHCP);
    if (dhcp >= 0)
        SetHeaderWidth(dhcp, event->size().width() - firstWidth + kDhcpExtraWidth, 1);
}

// ---- commands ----

void QVexBatchTableWidget::RecvCommand(const BATCHTABLEMANAGE &command, int sync) {
    if (command.nTableType != m_nTableType)
        return;
    if (sync != 0 && sync != 1) {
        VEX_LOG_ERR("RecvCommand error syncFlag = %d\n", sync);
        return;
    }
    if (sync == 1 && QThread::currentThread() == thread()) {
        VEX_LOG_ERR("RecvCommand error: a waiting command from the GUI thread would wait for itself\n");
        return;
    }
    auto task = [this, command, sync] { RecvAloneCommand(command, sync); };
    if (sync == 0)
        worker_.Post(task);
    else
        worker_.Run(task);
}

void QVexBatchTableWidget::RecvAloneCommand(const BATCHTABLEMANAGE &command, int sync) {
    worker_.BeginCommand();
    switch (command.nCommand) {
    case TABLE_ADD_DEVICES:
        for (const tVBatchInformation &device : command.devices) {
            if (worker_.Stopping())
                break;
            emit SendAddDevice(device);
        }
        break;
    case TABLE_UPDATE_DEVICES:
        for (const tVBatchInformation &device : command.devices) {
            if (!worker_.HandOver([this, device] { RecvModifyDevice(device); }))
                break;
        }
        break;
    case TABLE_REMOVE_DEVICES:
        for (const tVBatchInformation &device : command.devices) {
            if (worker_.Stopping())
                break;
            emit SendRemoveDevice(device);
        }
        break;
    case TABLE_REMOVE_ALL:
        worker_.HandOver([this] { RecvClearDevice(); });
        break;
    case TABLE_SET_HEADER_STYLE:
        if (sync == 1) {
            VEX_LOG_ERR("RecvAloneCommand error command = %d\n", command.nCommand);
            break;
        }
        worker_.HandOver([this, style = command.headerStyle] {
            RecvClearDevice();
            RecvSetHeaderStyle(style);
        });
        break;
    case TABLE_INVERT_CHECKS:
        if (sync == 1) {
            VEX_LOG_ERR("RecvAloneCommand error command = %d\n", command.nCommand);
            break;
        }
        worker_.HandOver([this] { RecvSelRev(); });
        break;
    default:
        VEX_LOG_ERR("RecvAloneCommand error command = %d\n", command.nCommand);
        break;
    }
    ReportRowCount(sync);
    worker_.EndCommand();
}

void QVexBatchTableWidget::ReportRowCount(int sync) {
    // Handed over behind the command's own steps and ahead of the next command's, so the
    // count is that of the rows after this command. A waiting caller returns once it is
    // out, and with it every step before it.
    const auto report = [this] { emit SendCommand(RowCountMessage()); };
    if (sync == 1)
        worker_.HandOverAndWait(report, true);
    else
        worker_.HandOver(report, true);
}

BATCHTABLEMANAGE QVexBatchTableWidget::RowCountMessage() const {
    BATCHTABLEMANAGE report;
    report.nCommand = TABLE_ROW_COUNT;
    report.nValue = rowCount();
    report.nTableType = m_nTableType;
    return report;
}

void QVexBatchTableWidget::RecvSynManage(const BATCHTABLEMANAGE &command) {
    switch (command.nCommand) {
    case TABLE_ADD_DEVICES:
        for (const tVBatchInformation &device : command.devices)
            RecvAddDevice(device);
        break;
    case TABLE_UPDATE_DEVICES:
        for (const tVBatchInformation &device : command.devices)
            RecvModifyDevice(device);
        break;
    case TABLE_REMOVE_DEVICES:
        for (const tVBatchInformation &device : command.devices)
            RecvDeleteDevice(device);
        break;
    case TABLE_REMOVE_ALL:
        RecvClearDevice();
        break;
    default:
        VEX_LOG_ERR("RecvAloneCommand error command = %d\n", command.nCommand);
        break;
    }
    emit SendCommand(RowCountMessage());
}

void QVexBatchTableWidget::RecvGetCommand(BATCHTABLEMANAGE &command) {
    if (command.nTableType != m_nTableType)
        return;
    switch (command.nCommand) {
    case TABLE_GET_CHECKED:
        for (int row = 0; row < rowCount(); ++row) {
            const QCheckBox *box = RowCheckBox(row);
            if (box != nullptr && box->isChecked())
                command.devices += StoredDevices(RowDeviceId(row));
        }
        break;
    case TABLE_GET_CURRENT:
        if (currentRow() >= 0)
            command.devices += StoredDevices(RowDeviceId(currentRow()));
        break;
    case TABLE_GET_ALL:
        for (int row = 0; row < rowCount(); ++row)
            command.devices += StoredDevices(RowDeviceId(row));
        break;
    default:
        break;
    }
}

QList<tVBatchInformation> QVexBatchTableWidget::StoredDevices(const QString &id) {
    if (id.isEmpty())
        return {};  // the store reads an empty ID as "any device"
    tDeviceQuery filter;
    filter.sDeviceID = id;
    filter.nMaxCount = 1;
    tDeviceQueryResult result;
    if (DeviceStore_Query(&filter, &result) != 0)
        return {};
    return result.devices;
}

// ---- rows ----

void QVexBatchTableWidget::RecvAddDevice(const tVBatchInformation &device) {
    if (device.sDeviceID.isEmpty())
        return;
    const int row = FindRow(device.sDeviceID);
    if (row >= 0)
        UpdateDeviceRow(row, device);
    else
        AddDeviceRow(device);
}

void QVexBatchTableWidget::RecvModifyDevice(const tVBatchInformation &device) {
    const int row = FindRow(device.sDeviceID);
    if (row >= 0)
        UpdateDeviceRow(row, device);
}

void QVexBatchTableWidget::RecvDeleteDevice(const tVBatchInformation &device) {
    const int row = FindRow(device.sDeviceID);
    if (row >= 0)
        removeRow(row);
}

void QVexBatchTableWidget::RecvClearDevice() {
    clearContents();
    setRowCount(0);
}

int QVexBatchTableWidget::FindRow(const QString &id) const {
    const int column = ColumnIndex(BATCH_COLUMN_ID);
    if (id.isEmpty() || column < 0)
        return -1;
    if (!rowIndexValid_) {
        // The first row of each ID, as a scan from the top finds it.
        rowOfId_.clear();
        for (int row = 0; row < rowCount(); ++row) {
            const QTableWidgetItem *cell = item(row, column);
            const QString text = cell != nullptr ? cell->text() : QString();
            if (!text.isEmpty() && !rowOfId_.contains(text))
                rowOfId_.insert(text, row);
        }
        rowIndexValid_ = true;
    }
    return rowOfId_.value(id, -1);
}

void QVexBatchTableWidget::WatchRowIndex() {
    // Any change that moves rows or touches an ID cell sends the next look-up through one
    // scan; a row appended by AddDeviceRow enters the index itself.
    const auto invalidate = [this] { rowIndexValid_ = false; };
    QAbstractItemModel *rows = model();
    connect(rows, &QAbstractItemModel::rowsRemoved, this, invalidate);
    connect(rows, &QAbstractItemModel::rowsMoved, this, invalidate);
    connect(rows, &QAbstractItemModel::layoutChanged, this, invalidate);
    connect(rows, &QAbstractItemModel::modelReset, this, invalidate);
    connect(rows, &QAbstractItemModel::columnsInserted, this, invalidate);
    connect(rows, &QAbstractItemModel::columnsRemoved, this, invalidate);
    connect(rows, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int, int end) {
        if (end + 1 != rowCount())
            rowIndexValid_ = false;  // rows below moved down
    });
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                const int column = ColumnIndex(BATCH_COLUMN_ID);
                if (!fillingRow_ && column >= topLeft.column() && column <= bottomRight.column())
                    rowIndexValid_ = false;
            });
}

QString QVexBatchTableWidget::RowDeviceId(int row) const {
    const int column = ColumnIndex(BATCH_COLUMN_ID);
    const QTableWidgetItem *cell = column >= 0 ? item(row, column) : nullptr;
    return cell != nullptr ? cell->text() : QString();
}

QCheckBox *QVexBatchTableWidget::RowCheckBox(int row) const {
    const int column = ColumnIndex(BATCH_COLUMN_CHECK);
    QWidget *cell = column >= 0 ? cellWidget(row, column) : nullptr;
    return cell != nullptr ? cell->findChild<QCheckBox *>("Checked") : nullptr;
}

void QVexBatchTableWidget::AddDeviceRow(const tVBatchInformation &device) {
    const int row = rowCount();
    // The new row's empty items, too, are its own filling: the index of rows by ID stays
    // valid and takes the row at the end, instead of a scan of the whole table per row.
    fillingRow_ = true;
    if (AddTableContent(row) != 0) {
        fillingRow_ = false;
        VEX_LOG_ERR("AddTableContent error addrow error\n");
        return;
    }
    for (int id = 0; id < BATCH_COLUMN_COUNT; ++id) {
        const int column = ColumnIndex(static_cast<eBatchTableType>(id));
        QTableWidgetItem *cell = column >= 0 ? item(row, column) : nullptr;
        if (cell == nullptr)
            continue;
        const ColumnContent &content = kContents[id];
        switch (content.content) {
        case Content::CheckBox:
            setCellWidget(row, column, NewCheckBox());
            break;
        case Content::Preview:
            setCellWidget(row, column, NewPreviewButton(device.sDeviceID));
            break;
        case Content::P2P:
            setCellWidget(row, column, NewP2PButton(device.sDeviceID));
            break;
        case Content::Text:
        case Content::FixedText:
            cell->setText(device.*content.text);
            break;
        case Content::Blank:
            break;
        case Content::Switch:
            if (device.*content.value != -1)
                cell->setText(device.*content.value == 1 ? tr("Open") : tr("Close"));
            break;
        case Content::Number:
            if (device.*content.value != -1)
                cell->setText(QString::number(device.*content.value));
            break;
        }
    }
    // Addresses sort as numbers, so ".9" comes before ".10".
    const int ip = ColumnIndex(BATCH_COLUMN_IP);
    if (ip >= 0) {
        auto *address = new QVexAddressItem(device.sIP);
        address->setTextAlignment(Qt::AlignCenter);
        setItem(row, ip, address);
    }
    fillingRow_ = false;
    const int id = ColumnIndex(BATCH_COLUMN_ID);
    const QTableWidgetItem *idCell = id >= 0 ? item(row, id) : nullptr;
    if (rowIndexValid_ && idCell != nullptr && !idCell->text().isEmpty() && !rowOfId_.contains(idCell->text()))
        rowOfId_.insert(idCell->text(), row);
}

void QVexBatchTableWidget::UpdateDeviceRow(int row, const tVBatchInformation &device) {
    if (row >= rowCount()) {
        VEX_LOG_TRACE("AddTableContent error addrow error\n");
        return;
    }
    for (int id = 0; id < BATCH_COLUMN_COUNT; ++id) {
        const int column = ColumnIndex(static_cast<eBatchTableType>(id));
        QTableWidgetItem *cell = column >= 0 ? item(row, column) : nullptr;
        if (cell == nullptr)
            continue;
        const ColumnContent &content = kContents[id];
        switch (content.content) {
        case Content::Text:
            if (!(device.*content.text).isEmpty())
                cell->setText(device.*content.text);
            break;
        case Content::Switch:
            if (device.*content.value == 1)
                cell->setText(tr("Open"));
            else if (device.*content.value == 0)
                cell->setText(tr("Close"));
            break;
        case Content::Number:
            if (device.*content.value != -1)
                cell->setText(QString::number(device.*content.value));
            break;
        default:
            break;  // kept as the row was made
        }
    }
}

void QVexBatchTableWidget::rowsInserted(const QModelIndex &, int, int) {
    // The base places every row's widgets again after each new row, so adding n rows
    // would move n * n / 2 widgets. A new row goes below the others, which stay where they
    // are; its own widgets are placed as they are set, the rest with the next layout.
    scheduleDelayedItemsLayout();
}

namespace {

// The cell widget of a check box or button: holds its one control centred, as a layout of
// no margin would, without a layout to build and run for every row.
class CellHolder : public QWidget {
public:
    CellHolder(QWidget *parent, QWidget *control) : QWidget(parent), control_(control) {
        control->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        control_->move((width() - control_->width()) / 2, (height() - control_->height()) / 2);
    }

private:
    QWidget *control_;
};

}  // namespace

QWidget *QVexBatchTableWidget::NewCellWidget(QWidget *control) {
    auto *container = new CellHolder(this, control);
    container->setMinimumSize(40, 27);
    container->setMouseTracking(true);
    return container;
}

QWidget *QVexBatchTableWidget::NewCheckBox() {
    auto *box = new QCheckBox;
    box->setObjectName("Checked");
    box->setFixedSize(20, 20);
    box->setMouseTracking(true);
    bool checkedAll = false;
    emit SendGetCheckedAll(checkedAll);
    box->setChecked(checkedAll);
    connect(box, &QCheckBox::stateChanged, this, &QVexBatchTableWidget::SlotSetChecked);
    return NewCellWidget(box);
}

QWidget *QVexBatchTableWidget::NewPreviewButton(const QString &deviceId) {
    auto *button = new QPushButton;
    button->setObjectName("Preview");
    button->setFixedSize(33, 27);
    connect(button, &QPushButton::clicked, this, [this, deviceId] { SendPreview(deviceId); });
    return NewCellWidget(button);
}

QWidget *QVexBatchTableWidget::NewP2PButton(const QString &deviceId) {
    auto *button = new QPushButton;
    button->setObjectName("P2PCode");
    button->setFixedSize(20, 20);
    connect(button, &QPushButton::clicked, this, [this, deviceId] { OpenP2PCode(deviceId); });
    return NewCellWidget(button);
}

// ---- check marks ----

void QVexBatchTableWidget::SlotSetChecked(int) {
    if (!settingChecks_)
        ReportCheckedAll();
}

void QVexBatchTableWidget::ReportCheckedAll() {
    int checked = 0;
    for (int row = 0; row < rowCount(); ++row) {
        const QCheckBox *box = RowCheckBox(row);
        if (box != nullptr && box->isChecked())
            ++checked;
    }
    emit SendSetCheckedAll(checked == rowCount());
}

void QVexBatchTableWidget::OnButtonHeaderCheckBox(bool checked) {
    // One recount after all boxes changed, not one per box: the header ends in the same
    // state, and 1,000 rows take 1,000 cell visits instead of a million.
    settingChecks_ = true;
    bool changed = false;
    for (int row = 0; row < rowCount(); ++row) {
        QCheckBox *box = RowCheckBox(row);
        if (box != nullptr && box->isChecked() != checked) {
            box->setChecked(checked);
            changed = true;
        }
    }
    settingChecks_ = false;
    if (changed)
        ReportCheckedAll();
}

void QVexBatchTableWidget::RecvSelRev() {
    setCurrentItem(nullptr);
    settingChecks_ = true;
    int nowChecked = 0;
    for (int row = 0; row < rowCount(); ++row) {
        QCheckBox *box = RowCheckBox(row);
        if (box == nullptr)
            continue;
        box->setChecked(!box->isChecked());
        if (box->isChecked())
            ++nowChecked;
    }
    settingChecks_ = false;
    // Checked exactly when every row was unchecked before (also for no rows at all).
    emit SendSetCheckedAll(rowCount() == nowChecked);
}
