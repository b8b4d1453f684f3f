// The log table's header: grey borders and black labels, no check box and no sorting.
#pragma once

#include "qvexheaderview.h"

class QVexLogHeaderView : public QVexHeaderView {
    Q_OBJECT

public:
    QVexLogHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
