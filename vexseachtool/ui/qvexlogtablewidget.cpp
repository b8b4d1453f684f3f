/*
 * Shows log lines in a two-column table, newest on top. RecvCommand copies each command to the
 * worker, which emits SendAddDevice per line or hands over a clear. The direct connection made in
 * the constructor runs on the worker and hands each line to the GUI thread, where RecvAddDevice
 * inserts it. The widgets are therefore touched only in the handed-over calls, never in the posted
 * one.
 */
#include "qvexlogtablewidget.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>

#include "qvexlogheaderview.h"
#include "vexlog.h"

namespace {

// With more rows than this, the oldest goes before a new one comes: 201 at most.
const int kKeptRows = 200;
const char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

}  // namespace

QVexLogTableWidget::QVexLogTableWidget(QWidget *parent) : QVEXTableWidget(parent) {
    // The columns must exist before InitHeaderWidth sets and measures their widths.
    InitTable();
    InitTableStyle();
    InitHeaderWidth();
    // Lines come onto the GUI thread in the order the worker hands them over.
    connect(
        this, &QVexLogTableWidget::SendAddDevice, this,
        [this](const tVLogInformation &entry) { worker_.HandOver([this, entry] { RecvAddDevice(entry); }, true); },
        Qt::DirectConnection);
}

// Stops the worker while this object is still whole, since the posted work captures it.
QVexLogTableWidget::~QVexLogTableWidget() { StopWorker(); }

void QVexLogTableWidget::InitTable() {
    auto *header = new QVexLogHeaderView(Qt::Horizontal, this);
    setHorizontalHeader(header);
    const QStringList labels = {tr("Time"), tr("Log")};
    setColumnCount(labels.size());
    header->SetLabels(labels);
    verticalHeader()->hide();
}

void QVexLogTableWidget::InitHeaderWidth() {
    horizontalHeader()->setMinimumSectionSize(50);
    SetHeaderWidth(0, 150, 0);
    SetHeaderWidth(1, 2000, 1);
    FitTimeColumn();
}

void QVexLogTableWidget::changeEvent(QEvent *event) {
    QVEXTableWidget::changeEvent(event);
    // the style sheet's font arrives after construction
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        FitTimeColumn();
}

void QVexLogTableWidget::FitTimeColumn() {
    const QFontMetrics metrics = fontMetrics();
    // Digits may differ in width, so the widest one stands for all of them. If that is 0, the
    // sample is "0000-00-00 00:00:00".
    QChar widest = '0';
    for (QChar digit = '0'; digit <= '9'; digit = QChar(digit.unicode() + 1))
        if (metrics.horizontalAdvance(digit) > metrics.horizontalAdvance(widest))
            widest = digit;
    QString sample = kTimeFormat;
    for (QChar &c : sample)
        if (c.isLetter())
            c = widest;
    // the cell's text margins on both sides and the grid line
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // A sample of 155 with margins of 3 and a grid line needs 155 + 6 + 1 = 162, so a column of
    // 150 is widened. A wider column is never narrowed.
    const int needed = metrics.horizontalAdvance(sample) + 2 * margin + (showGrid() ? 1 : 0);
    if (columnWidth(0) < needed)
        setColumnWidth(0, needed);
}

int QVexLogTableWidget::AddTableContent(int row) { return InsertEmptyRow(row, Qt::AlignLeft | Qt::AlignVCenter); }

void QVexLogTableWidget::RecvCommand(const tLogTableManage &command, int) {
    // Captured by copy, because the caller's command may be gone when the worker gets to it.
    worker_.Post([this, command] {
        worker_.BeginCommand();
        switch (command.nCommand) {
        case 0:
            for (const tVLogInformation &entry : command.logs) {
                // Checked before each line so that a long batch ends early; the break leaves only
                // the loop, and EndCommand still runs.
                if (worker_.Stopping())
                    break;
                emit SendAddDevice(entry);
            }
            break;
        case 1:
            // Handed over the same way as the lines, so a clear keeps its place among them.
            worker_.HandOver([this] { RecvClearDevice(); }, true);
            break;
        default:
            VEX_LOG_ERR("RecvAloneCommand error command = %d\n", command.nCommand);
            break;
        }
        worker_.EndCommand();
    });
}

void QVexLogTableWidget::RecvAddDevice(const tVLogInformation &entry) {
    // New lines enter at row 0, so the last row is the oldest.
    if (rowCount() > kKeptRows)
        removeRow(rowCount() - 1);
    if (AddTableContent(0) != 0)
        return;
    item(0, 0)->setText(entry.time.toString(kTimeFormat));
    item(0, 1)->setText(entry.text);
}

void QVexLogTableWidget::RecvClearDevice() {
    // Empties the cells and then drops the rows; the header and column widths stay.
    clearContents();
    setRowCount(0);
}
