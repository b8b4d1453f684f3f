/*
 * Paints each section as borders and a label, without a box or sort arrow.
 */
#include "qvexlogheaderview.h"

#include <QPainter>

QVexLogHeaderView::QVexLogHeaderView(Qt::Orientation orientation, QWidget *parent)
    : QVexHeaderView(orientation, parent) {
    m_nSortStatus = SORT_ORDER_ASCENDING;
    m_nSortIndex = 1;
}

void QVexLogHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const {
    painter->save();
    PaintSectionBorders(painter, rect);
    // Centred box, 100 wide: x 150 and width 200 give 200 to 300.
    PaintLabel(painter, QRect(rect.x() + rect.width() / 2 - 50, 7, 100, 20), logicalIndex);
    painter->restore();
}
