/*
 * Paints each header section from the state kept by the base class: borders first, then the
 * check-all box in section 0, the label, and the arrow of the sorted column. The painter's state
 * is saved and restored around it, so no section affects the next.
 */
#include "qvexbatchheaderview.h"

#include <QPainter>

#include "vexlog.h"

namespace {

const int kBoxSize = 20;
const int kTop = 7;

}  // namespace

QVexBatchHeaderView::QVexBatchHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QVexHeaderView(orientation, parent) {
    // Column 1 is the sort column from the start, but gets no arrow until an order is set.
    m_nSortStatus = SORT_ORDER_NONE;
    m_nSortIndex = 1;
}

void QVexBatchHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    painter->save();
    PaintSectionBorders(painter, rect);
    if (logicalIndex == 0) {
        const QPixmap &box = m_bCheckedAll ? checkedImage_ : uncheckedImage_;
        style()->drawItemPixmap(painter, QRect(rect.left() + 10, kTop, kBoxSize, kBoxSize),
                                Qt::AlignRight | Qt::AlignVCenter, box);
    }
    // Centres the 100-pixel label box in its section: with left 200 and width 150 it starts at 200
    // + 75 - 50 = 225.
    const int labelLeft = logicalIndex == 0 ? rect.left() + 10 : rect.left() + rect.width() / 2 - 50;
    PaintLabel(painter, QRect(labelLeft, kTop, 100, kBoxSize), logicalIndex);
    if (logicalIndex == m_nSortIndex) {
        const QPixmap *arrow = nullptr;
        switch (m_nSortStatus) {
        case SORT_ORDER_NONE:
            break;
        case SORT_ORDER_DESCENDING:
            arrow = &descendingImage_;
            break;
        case SORT_ORDER_ASCENDING:
            arrow = &ascendingImage_;
            break;
        default:
            VEX_LOG_ERR("paintSection error m_nSortStatus = %d\n", m_nSortStatus);
            break;
        }
        if (arrow != nullptr)
            style()->drawItemPixmap(painter, QRect(rect.right() - 20, rect.height() / 2 - 8, kBoxSize, kBoxSize),
                                    Qt::AlignRight | Qt::AlignVCenter, *arrow);
    }
    painter->restore();
}
