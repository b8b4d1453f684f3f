// The base of the tables' horizontal headers: a check-all box in section 0, sorting by a
// click on a sortable section with a three-state order, and the header's own section
// labels. Painting the sections is left to the subclasses.
#pragma once

#include <QHeaderView>
#include <QList>
#include <QPixmap>
#include <QStringList>

// A header's sort state.
enum eSortOrder : int {  // fixed type: a stored value outside 0..2 is still a value
    SORT_ORDER_NONE = 0,
    SORT_ORDER_DESCENDING = 1,
    SORT_ORDER_ASCENDING = 2,
};

class QVexHeaderView : public QHeaderView {
    Q_OBJECT

public:
    QVexHeaderView(Qt::Orientation orientation, QWidget *parent = nullptr);

    void SetCheckBoxImages(const QString &checkedPath, const QString &uncheckedPath);
    void SetSortImages(const QString &ascendingPath, const QString &descendingPath);

    void SetLabels(const QStringList &labels);
    QStringList GetLabels() const;
    // Position of the first label equal to label; -1 when none.
    int IndexOfLabel(const QString &label) const;

    void SetSortableColumns(const QList<int> &columns);
    bool IsSortableColumn(int column) const;

    bool CheckedAll() const { return m_bCheckedAll; }
    int SortIndex() const { return m_nSortIndex; }
    int SortStatus() const { return m_nSortStatus; }

signals:
    void checkStausChange(bool checked);
    void SendSetSortIndex(int column, eSortOrder order);
    void SendSorting(int x);

public slots:
    // Sets the check-all box and repaints it, whatever it showed.
    void SetHeadCheckState(bool bChecked);
    void RecvResetSort();
    // Sets the check-all box only when it changes.
    void RecvSetCheckedAll(bool checked);
    void RecvGetCheckedAll(bool &out);
    void SetbSorting();
    void OnButtonSorting(int x);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

    // For the subclasses' painting: the grey right and bottom border of a section (the
    // pen is black afterwards), and a label drawn in black, centred in box.
    void PaintSectionBorders(QPainter *painter, const QRect &rect) const;
    void PaintLabel(QPainter *painter, const QRect &box, int logicalIndex) const;

    bool m_bCheckedAll = false;
    int m_nSortStatus = SORT_ORDER_NONE;
    QPixmap uncheckedImage_;
    QPixmap checkedImage_;
    QPixmap ascendingImage_;
    QPixmap descendingImage_;
    int m_nSortIndex = -1;
    QStringList m_listLabels;
    QList<int> m_listSortable;
    int m_nPressIndex = -1;

private:
    void RepaintSection(int logicalIndex);
};
