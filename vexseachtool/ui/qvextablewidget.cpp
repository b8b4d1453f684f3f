/*
 * Gives tables a common look and routes Qt's mouse signals to virtual slots that do nothing here.
 * The constructor makes the connections but neither columns nor style, so InitTableStyle and the
 * column setup are separate calls. InitTableStyle also installs the event filter that paints the
 * corner button with its text.
 */
#include "qvextablewidget.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStylePainter>

#include "vexlog.h"

namespace {

const int kFontPixels = 14;
const int kRowHeight = 27;
const int kHeaderHeight = 40;
const int kColumnWidth = 100;
const int kRowNumberWidth = 50;

}  // namespace

QVEXTableWidget::QVEXTableWidget(QWidget *parent) : QTableWidget(parent), worker_(this) {
    setMouseTracking(true);
    horizontalHeader()->setMouseTracking(true);
    // These slots are virtual, so a connection made here to the base method still runs a
    // subclass's override.
    connect(this, &QVEXTableWidget::hoverIndexChanged, this, &QVEXTableWidget::SetHoverIndex);
    connect(this, &QWidget::customContextMenuRequested, this, &QVEXTableWidget::RecvCurrentitemRightClicked);
    connect(this, &QTableWidget::cellDoubleClicked, this, &QVEXTableWidget::RecvCurrentitemDoubleClicked);
    connect(this, &QTableWidget::cellClicked, this, &QVEXTableWidget::RecvCurrentitemClicked);
}

// Covers a subclass that did not stop the worker itself. After a successful stop the worker holds
// no scheduler, and this call has nothing left to delete.
QVEXTableWidget::~QVEXTableWidget() { StopWorker(); }

void QVEXTableWidget::SetScrollSlider(QAbstractSlider *) {}

void QVEXTableWidget::InitTable() {}

void QVEXTableWidget::InitHeaderWidth() {}

int QVEXTableWidget::AddTableContent(int row) { return InsertEmptyRow(row, Qt::AlignCenter); }

int QVEXTableWidget::InsertEmptyRow(int row, Qt::Alignment alignment) {
    if (row == -1) {
        VEX_LOG_ERR("AddTableContent error\n");
        return -1;
    }
    insertRow(row);
    // Gives each cell an item, so later code can write to a cell without creating one. The columns
    // must exist first: with a column count of 0 the row stays without items.
    for (int column = 0; column < columnCount(); ++column) {
        auto *item = new QTableWidgetItem(QString());
        item->setTextAlignment(alignment);
        setItem(row, column, item);
    }
    return 0;
}

void QVEXTableWidget::InitTableStyle() {
    // Qt offers no accessor for the corner button, so it is found as a direct child. It does not
    // draw its own text, which is why eventFilter takes over its painting.
    if (auto *corner = findChild<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        corner->setText(tr("Index"));
        corner->installEventFilter(this);
    }
    QFont font;
    // Sized in pixels like the rows and the header, so the text keeps its proportion to them at
    // other dots-per-inch settings.
    font.setPixelSize(kFontPixels);
    font.setFamily("SimSun");

    setSelectionMode(QAbstractItemView::SingleSelection);
    setFont(font);
    setAlternatingRowColors(false);
    setShowGrid(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Selected rows read white on the brand green, also while another window is active
    // (the main window's style sheet says the same; a table shown alone keeps the look).
    QPalette colours = palette();
    // The disabled group keeps its colours, so a disabled table does not show the green.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Highlight, QColor(54, 171, 76));
        colours.setColor(group, QPalette::HighlightedText, Qt::white);
    }
    setPalette(colours);

    verticalHeader()->setDefaultSectionSize(kRowHeight);

    QHeaderView *columns = horizontalHeader();
    columns->setMinimumHeight(kHeaderHeight);
    columns->setHighlightSections(false);
    columns->setDefaultSectionSize(kColumnWidth);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setFont(font);
    horizontalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);

    QHeaderView *rows = verticalHeader();
    rows->setMinimumWidth(kRowNumberWidth);
    rows->setHighlightSections(false);
    rows->setDefaultAlignment(Qt::AlignCenter);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    verticalScrollBar()->setContextMenuPolicy(Qt::NoContextMenu);
    // With this policy Qt emits customContextMenuRequested, which the constructor connected to
    // RecvCurrentitemRightClicked.
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void QVEXTableWidget::SetHeaderWidth(int column, int width, int mode) {
    if (column < 0 || column >= columnCount())
        return;
    // The order is the meaning of the mode numbers callers pass: mode 2 with width 50 gives a
    // column fixed at 50 pixels.
    static const QHeaderView::ResizeMode modes[] = {QHeaderView::Interactive, QHeaderView::Stretch,
                                                    QHeaderView::Fixed, QHeaderView::ResizeToContents};
    if (mode < 0 || mode > 3) {
        VEX_LOG_ERR("SetHeaderWidth error\n");
        return;
    }
    // In the Stretch and ResizeToContents modes the header computes the size itself, so a width
    // given with them does not last.
    horizontalHeader()->setSectionResizeMode(column, modes[mode]);
    if (width != -1)
        setColumnWidth(column, width);
}

void QVEXTableWidget::RecvManage() {}

void QVEXTableWidget::RecvSetSortIndex(int column, eSortOrder order) {
    if (column < 0 || column >= columnCount())
        return;
    // Items that hold text compare as text, so "10" comes before "9" in ascending order.
    if (order == SORT_ORDER_DESCENDING)
        sortItems(column, Qt::DescendingOrder);
    else if (order == SORT_ORDER_ASCENDING)
        sortItems(column, Qt::AscendingOrder);
}

void QVEXTableWidget::SetHoverIndex(int) {}

void QVEXTableWidget::RecvCurrentitemRightClicked(QPoint) {}

void QVEXTableWidget::RecvCurrentitemClicked(int, int) {}

void QVEXTableWidget::RecvCurrentitemDoubleClicked(int, int) {}

bool QVEXTableWidget::eventFilter(QObject *watched, QEvent *event) {
    auto *corner = qobject_cast<QAbstractButton *>(watched);
    // Events other than a button's paint take the base path, so clicking the corner works as
    // usual.
    if (corner == nullptr || event->type() != QEvent::Paint)
        return QTableWidget::eventFilter(watched, event);
    QStyleOptionHeader option;
    option.initFrom(corner);
    QStyle::State state = QStyle::State_None;
    if (corner->isEnabled())
        state |= QStyle::State_Enabled;
    if (corner->isActiveWindow())
        state |= QStyle::State_Active;
    if (corner->isDown())
        state |= QStyle::State_Sunken;
    // Replaces the state that initFrom filled in, so hover and keyboard focus leave no mark on the
    // corner.
    option.state = state;
    option.rect = corner->rect();
    option.text = corner->text();
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::OnlyOneSection;
    QStylePainter painter(corner);
    painter.drawControl(QStyle::CE_Header, option);
    // Ends the event here; otherwise the button's own painting would follow and cover the text.
    return true;
}

void QVEXTableWidget::leaveEvent(QEvent *event) {
    // Row -1 stands for no row, so a slot that marks the hovered row can clear its mark.
    emit hoverIndexChanged(-1);
    QTableWidget::leaveEvent(event);
}
