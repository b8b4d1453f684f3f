// The device tables' header: grey borders, black labels, the check-all box in section 0
// and the sort arrow of the sorted column, all painted here.
#pragma once

#include "qvexheaderview.h"

class QVexBatchHeaderView : public QVexHeaderView {
    Q_OBJECT

public:
    QVexBatchHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
