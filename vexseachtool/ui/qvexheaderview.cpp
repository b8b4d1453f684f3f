/*
 * Turns clicks on a table header into check-all toggles and sort changes, and keeps the state the
 * subclasses paint. A press records its section, and a release counts only on that same section.
 * Section 0 flips the box and emits checkStausChange; a sortable section emits SendSorting, which
 * the header's own OnButtonSorting receives. That slot moves the order on and announces it with
 * SendSetSortIndex.
 */
#include "qvexheaderview.h"

#include <QMouseEvent>
#include <QPainter>

#include "vexlog.h"

QVexHeaderView::QVexHeaderView(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent) {
    connect(this, &QVexHeaderView::SendSorting, this, &QVexHeaderView::OnButtonSorting, Qt::UniqueConnection);
}

void QVexHeaderView::SetCheckBoxImages(const QString &checkedPath, const QString &uncheckedPath) {
    checkedImage_.load(checkedPath);
    uncheckedImage_.load(uncheckedPath);
}

void QVexHeaderView::SetSortImages(const QString &ascendingPath, const QString &descendingPath) {
    ascendingImage_.load(ascendingPath);
    descendingImage_.load(descendingPath);
}

void QVexHeaderView::SetLabels(const QStringList &labels) { m_listLabels = labels; }

QStringList QVexHeaderView::GetLabels() const { return m_listLabels; }

int QVexHeaderView::IndexOfLabel(const QString &label) const { return m_listLabels.indexOf(label); }

void QVexHeaderView::SetSortableColumns(const QList<int> &columns) { m_listSortable = columns; }

bool QVexHeaderView::IsSortableColumn(int column) const { return m_listSortable.contains(column); }

void QVexHeaderView::SetHeadCheckState(bool bChecked) {
    m_bCheckedAll = bChecked;
    RepaintSection(0);
}

void QVexHeaderView::RecvResetSort() {
    setSortIndicatorShown(false);
    m_nSortStatus = SORT_ORDER_NONE;
    m_nSortIndex = -1;
    RepaintSection(0);
}

// Emits no checkStausChange: that signal is kept for the user's click, so setting the box from
// outside causes no echo.
void QVexHeaderView::RecvSetCheckedAll(bool checked) {
    if (checked == m_bCheckedAll)
        return;
    m_bCheckedAll = checked;
    RepaintSection(0);
}

void QVexHeaderView::RecvGetCheckedAll(bool &out) { out = m_bCheckedAll; }

void QVexHeaderView::SetbSorting() {
    // Unique: a second call must not make one click advance the order twice.
    connect(this, &QVexHeaderView::SendSorting, this, &QVexHeaderView::OnButtonSorting, Qt::UniqueConnection);
}

void QVexHeaderView::OnButtonSorting(int x) {
    // Disconnected until SetbSorting at the end, so a receiver of SendSetSortIndex that triggers
    // SendSorting again cannot re-enter this slot.
    disconnect(this, &QVexHeaderView::SendSorting, this, &QVexHeaderView::OnButtonSorting);
    setSortIndicatorShown(false);  // the subclasses paint their own arrow
    const int column = logicalIndexAt(x);
    // Three clicks on column 3 after a reset give ascending, descending, ascending: the first
    // differs from index -1 and takes the else branch. Clicking never leads back to
    // SORT_ORDER_NONE.
    if (column == m_nSortIndex) {
        switch (m_nSortStatus) {
        case SORT_ORDER_NONE:
        case SORT_ORDER_DESCENDING:
            m_nSortStatus = SORT_ORDER_ASCENDING;
            break;
        case SORT_ORDER_ASCENDING:
            m_nSortStatus = SORT_ORDER_DESCENDING;
            break;
        default:
            VEX_LOG_ERR("mousePressEvent error m_nSortStatus = %d \n", m_nSortStatus);
            break;
        }
    } else {
        m_nSortStatus = SORT_ORDER_ASCENDING;
    }
    m_nSortIndex = column;
    RepaintSection(m_nSortIndex);
    emit SendSetSortIndex(m_nSortIndex, static_cast<eSortOrder>(m_nSortStatus));
    SetbSorting();
}

void QVexHeaderView::mousePressEvent(QMouseEvent *event) {
    QHeaderView::mousePressEvent(event);
    // Holds -1 for a press beyond the last section.
    m_nPressIndex = logicalIndexAt(event->pos().x());
}

void QVexHeaderView::mouseReleaseEvent(QMouseEvent *event) {
    QHeaderView::mouseReleaseEvent(event);
    const int column = logicalIndexAt(event->pos().x());
    // Returns before the sort test, so a click never sorts by section 0, even when it is among the
    // sortable columns.
    if (column == 0 && m_nPressIndex == 0) {
        m_bCheckedAll = !m_bCheckedAll;
        RepaintSection(0);
        emit checkStausChange(m_bCheckedAll);
        return;
    }
    // A press on one section and a release on another does nothing. The test for column >= 0 is
    // needed because two positions outside the sections would match as -1.
    if (column >= 0 && column == m_nPressIndex && IsSortableColumn(column))
        emit SendSorting(event->pos().x());
}

void QVexHeaderView::paintSection(QPainter *, const QRect &, int) const {}

void QVexHeaderView::PaintSectionBorders(QPainter *painter, const QRect &rect) const {
    painter->setPen(QColor(190, 190, 190));
    // The last pixel inside the section: x 100 and width 50 give 149. The bottom line goes by the
    // header's height instead of the rectangle's.
    const int right = rect.x() + rect.width() - 1;
    const int bottom = rect.y() + height() - 1;
    painter->drawLine(right, rect.y(), right, rect.y() + height());
    painter->drawLine(rect.x(), bottom, rect.x() + rect.width(), bottom);
    painter->setPen(Qt::black);
}

void QVexHeaderView::PaintLabel(QPainter *painter, const QRect &box, int logicalIndex) const {
    // Labels come from SetLabels and not from the model, so a section without one stays blank.
    if (logicalIndex < 0 || logicalIndex >= m_listLabels.size())
        return;
    // Not enabled and without a colour role, so the painter's black pen draws it.
    style()->drawItemText(painter, box, Qt::AlignCenter, palette(), false, m_listLabels.at(logicalIndex),
                          QPalette::NoRole);
}

void QVexHeaderView::RepaintSection(int logicalIndex) {
    // Takes -1, the index of no sorted column, without harm.
    if (logicalIndex >= 0 && logicalIndex < count())
        updateSection(logicalIndex);
}
